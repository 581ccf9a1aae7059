// The menu picture decoders on arbitrary bytes: the first byte picks IMG or one of the three sprite
// modes, the rest goes through the decoders, the scene themes' MenuArtDecoders and, for sprites, the
// atlas packer, directly and through decode_sprite_atlas, which must agree. Accepted pictures and
// frames hold exactly four bytes a pixel, and an atlas keeps its size invariant and stays within a
// texture's sides.
#include <vector>

#include "fuzz_seeds.h"
#include "zk/menu_art_frontend/menu_pictures.h"
#include "zk/menu_sprites/menu_sprites.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::menu_art_frontend;
  if (size == 0) return 0;
  const std::uint8_t selector = data[0] % 4;
  const zk::base::Bytes bytes(data + 1, size - 1);
  const MenuArtSceneDecoders decoders;
  if (selector == 3) {
    auto picture = decode_img_rgba(bytes);
    if (picture) require(picture->rgba.size() == std::size_t{picture->width} * picture->height * 4);
    auto through = decoders.decode_picture(bytes);
    require(through.has_value() == picture.has_value());
    return 0;
  }
  const auto mode = static_cast<SpriteDecodeMode>(selector);
  auto frames = decode_theme_sprite_frames(bytes, mode);
  auto sprite = decoders.decode_sprite(bytes, selector);
  require(sprite.has_value() == frames.has_value());
  if (!frames) return 0;
  for (const SpriteFrame& frame : frames->frames)
    require(frame.rgba.size() == std::size_t{frame.width} * frame.height * 4);
  auto atlas = zk::menu_sprites::pack_sprite_atlas(*frames);
  auto decoded = zk::menu_sprites::decode_sprite_atlas(bytes, mode);
  require(decoded.has_value() == atlas.has_value());
  if (atlas) {
    require(decoded->pixels == atlas->pixels && decoded->frames.size() == atlas->frames.size());
    require(atlas->atlas_width <= zk::menu_sprites::kMaxMenuAtlasSide &&
            atlas->atlas_height <= zk::menu_sprites::kMaxMenuAtlasSide);
    require(atlas->pixels.size() == atlas->atlas_width * atlas->atlas_height * 4);
    require(atlas->frames.size() == frames->frames.size());
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using zk::formats::SprProfile;
  const std::vector<zk::testkit::SprFrameImage> frames = {zk::testkit::sample_spr_frame(6, 4, 5, 1),
                                                          zk::testkit::sample_spr_frame(4, 3, 3, 2)};
  auto with = [](std::uint8_t selector, std::vector<std::uint8_t> body) {
    body.insert(body.begin(), selector);
    return body;
  };
  return {
      with(0,
           zk::testkit::write_spr(zk::testkit::packed_spr_spec(SprProfile::Packed80, 12, 8, 2, frames, 1))),
      with(0,
           zk::testkit::write_spr(zk::testkit::packed_spr_spec(SprProfile::Packed16, 12, 8, 0, frames, 2))),
      with(1, zk::testkit::write_plain_theme_spr(6, 20, 10, 1, frames)),
      with(2, zk::testkit::write_spr(zk::testkit::theme_spr_spec(SprProfile::Theme32, 20, 10, 0, frames))),
      with(3, zk::testkit::write_sample_img8(9, 5, 7)),
      with(3, zk::testkit::write_sample_img1(17, 3)),
  };
}
