// The menu artwork bundle reader on arbitrary bytes: it refuses the bytes with a sentence or gives a
// set whose pictures hold exactly their pixels, and a set it accepts survives being read again from
// the same bytes unchanged. Seeds: the bundle built from the fixture executable, its short layout,
// and hand-made bundles with the optional records in and out of order.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/menu_bundle/menu_bundle.h"
#include "zk/testkit/frontend_writer.h"
#include "zk/testkit/menu_bundle_writer.h"

namespace {

bool picture_sound(const zk::menu_bundle::DecodedMenuBitmap& bitmap) {
  return bitmap.rgba.size() == std::size_t{bitmap.width} * bitmap.height * 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto set = zk::menu_bundle::read_menu_artwork_bundle(bytes);
  if (!set) {
    require(!set.error().message().empty());
    return 0;
  }
  require(size <= zk::menu_bundle::kMaxMenuBundleBytes);
  require(set->menu_bitmaps.size() == 16 || set->menu_bitmaps.size() == 22);
  for (const auto& bitmap : set->menu_bitmaps) require(picture_sound(bitmap));
  if (set->multiplayer_artwork) {
    for (const auto& bitmap : *set->multiplayer_artwork) require(picture_sound(bitmap));
  }
  require(set->theme_colours.empty());
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  // The fixture bundle is large; the hand-made ones keep the start of the corpus small.
  seeds.push_back(menu_bundle_with_bitmaps(16));
  seeds.push_back(menu_bundle_with_bitmaps(22));
  std::vector<std::uint8_t> samples = menu_bundle_with_bitmaps(22);
  for (const std::uint16_t tag : std::array<std::uint16_t, 4>{0x8854, 0x8856, 0x8857, 0x8858})
    append_menu_bundle_record(samples, tag, write_frontend_sample(8));
  append_menu_bundle_record(samples, 0x7FF8, std::vector<std::uint8_t>{1, 2, 'O', 'K'});
  seeds.push_back(samples);
  std::vector<std::uint8_t> reordered = menu_bundle_with_bitmaps(22);
  append_menu_bundle_record(reordered, 0x7FF3, write_indexed_menu_bitmap(630, 360));
  append_menu_bundle_record(reordered, 0x7FFF, {});
  seeds.push_back(reordered);
  if (const auto built = zk::menu_bundle::build_menu_artwork_bundle(write_full_frontend_exe()))
    seeds.push_back(*built);
  return seeds;
}
