// The menu art's decoders on arbitrary bytes: one input serves as a weapon icon's IMG record and as
// the title font of a sprite archive. An icon that converts holds exactly width × height opaque or
// fully transparent pixels; an atlas that builds stays within its bounds and has one texture
// rectangle inside 0..1 per glyph.
#include <cstdint>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/dir_archive.h"
#include "zk/menu/bitmap_title.h"
#include "zk/menu/menu_art.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/font_writer.h"
#include "zk/testkit/img_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes input(data, size);
  if (const auto icon = zk::menu::convert_weapon_icon(input)) {
    require(icon->pixels.size() == std::size_t{icon->width} * icon->height * 4);
    for (std::size_t p = 3; p < icon->pixels.size(); p += 4)
      require(icon->pixels[p] == 0 || icon->pixels[p] == 255);
  }
  zk::testkit::DirWriter writer;
  writer.add(zk::menu::kTitleFontEntry, input);
  writer.add("data\\icons\\hi\\rope.img", input);
  const auto bytes = writer.bytes();
  const auto archive = zk::formats::parse_dir_archive(bytes);
  if (!archive) return 0;
  require(zk::menu::load_weapon_icons(*archive).size() <= 1);
  if (const auto atlas = zk::menu::build_title_glyph_atlas(*archive)) {
    require(atlas->image.width <= 16 * 256);
    require(atlas->image.height <= zk::menu::kMaxTitleAtlasHeight);
    require(atlas->image.pixels.size() == std::size_t{atlas->image.width} * atlas->image.height * 4);
    for (const zk::ui::Rect& r : atlas->glyph_rects) {
      require(r.min.x >= 0.0F && r.min.y >= 0.0F && r.max.x <= 1.0F && r.max.y <= 1.0F);
      require(r.min.x <= r.max.x && r.min.y <= r.max.y);
    }
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  zk::testkit::ImgSpec icon;
  icon.name = "rope";
  icon.has_palette = true;
  icon.palette = {10, 20, 30, 40, 50, 60};
  icon.width = 3;
  icon.height = 2;
  icon.pixels = {0, 1, 2, 2, 1, 0};
  return {zk::testkit::write_img(icon), zk::testkit::write_sample_img8(16, 16, 12),
          zk::testkit::write_sample_img1(8, 8),
          zk::testkit::write_font(zk::testkit::legible_font_spec({255, 255, 255, 0, 0, 0})),
          zk::testkit::write_font(zk::testkit::sample_font_spec({1, 2, 3}))};
}
