// IMG records on arbitrary bytes: a parsed record's views lie inside the input, every accessor stays
// inside the pixel rows, and the palette conversions either succeed or refuse with a sentence.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/img.h"
#include "zk/formats/palette.h"
#include "zk/formats/palette_registry.h"
#include "zk/testkit/img_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  const zk::base::Bytes input(data, size);
  const auto parsed = parse_img_record(input);
  // Both readers get the same bytes: parse_img_record reports what follows the record as trailing,
  // while read_img_exact must accept only when nothing follows.
  const auto exact = read_img_exact(input);
  if (!parsed) {
    require(!exact);
    require(!parsed.error().message().empty());
    return 0;
  }
  const ImgRecord& record = parsed->record;
  require(inside(record.name, input) && inside(record.pixels, input) && inside(parsed->trailing, input));
  require(record.width > 0 && record.height > 0);
  require(record.pixels.size() == record.row_bytes * record.height);
  require(exact.has_value() == parsed->trailing.empty());
  // Runs one row past the end on purpose: with height 3, rows 0 to 2 must give bytes and row 3
  // none.
  for (std::size_t row = 0; row <= record.height; ++row) {
    const auto bytes = img_row_bytes(record, row);
    require(bytes.has_value() == (row < record.height));
    if (bytes) require(inside(*bytes, record.pixels) && bytes->size() == record.row_bytes);
  }
  // Stops after 64 columns to bound the work, so the column just past the edge is tried only for
  // widths below 64. Row 0 exists because the height was required to be above zero.
  for (std::size_t x = 0; x <= record.width && x < 64; ++x) {
    const auto pixel = img_pixel_at(record, x, 0);
    const auto bit = img_bit_at(record, x, 0);
    // A pixel is readable as an index or as a bit, but never as both.
    require(!(pixel && bit));
    if (x == record.width) require(!pixel && !bit);
  }
  // A new registry for each input keeps colours from one run out of the next.
  auto registry = new_terrain_palette_registry();
  require(registry.has_value());
  const auto slots = build_theme_palette(*registry, record);
  if (slots) {
    require(slots->size() == record.pixels.size());
    // The colour table is taken after build_theme_palette has worked on the same registry, so the
    // slots are looked up in its resulting state. Each slot becomes four bytes: 6 slots give 24.
    const auto rgba = indexed_to_rgba(*slots, registry_colour_table(*registry));
    if (rgba) require(rgba->size() == 4 * slots->size());
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using zk::testkit::ImgSpec;
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(zk::testkit::write_sample_img8(5, 3, 4));
  seeds.push_back(zk::testkit::write_sample_img1(9, 4));
  ImgSpec plain;
  plain.name = "plain";
  plain.width = 3;
  plain.height = 2;
  // Six values for 3 by 2 pixels, with both ends of the byte range among them and no palette.
  plain.pixels = {0, 255, 254, 1, 2, 3};
  seeds.push_back(zk::testkit::write_img(plain));
  ImgSpec mask;
  mask.eight_bits = false;
  mask.has_palette = true;
  mask.palette = {0, 0, 0, 255, 255, 255};
  // At one bit per pixel, 17 columns need two full bytes and one more bit, so the rows don't end
  // on a byte boundary.
  mask.width = 17;
  mask.height = 2;
  seeds.push_back(zk::testkit::write_img(mask));
  auto trailing = zk::testkit::write_sample_img8(2, 2, 2);
  // One extra byte after the record exercises the case where the two readers must differ.
  trailing.push_back(7);
  seeds.push_back(trailing);
  return seeds;
}
