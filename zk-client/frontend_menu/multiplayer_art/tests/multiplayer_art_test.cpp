// The multiplayer artwork group: the bitmap profile, the strip transparency, the import's presence
// rule and the record's order.
#include "zk/multiplayer_art/multiplayer_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "zk/formats/pe32.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/testkit/menu_bundle_writer.h"

namespace zk::multiplayer_art {
namespace {

// The tests build small DIBs and whole synthetic executables with the testkit, then compare
// pixels, exact refusal messages and the position the reader leaves. This helper makes a valid 8
// by 2 four-bit picture, which the profile tests alter to provoke one outcome each. Two further
// helpers turn a check or an import into a string, so success and failure are compared alike. The
// record tests take their bytes from a full import and then change a few of them.
testkit::DibSpec strip_spec(testkit::Rgb last) {
  testkit::DibSpec spec;
  spec.width = 8;
  spec.height = 2;
  spec.bits = 4;
  for (std::uint8_t i = 0; i < 15; ++i) spec.palette.push_back({i, i, i});
  spec.palette.push_back(last);
  // The first row alternates index 15, the caller's colour, with index 1, a grey, so neighbouring
  // pixels show keyed and unkeyed results.
  spec.pixels = {15, 1, 15, 1, 15, 1, 15, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  return spec;
}

// The id is fixed at 341 only for the message. Its table row is 968 by 18, but the check compares
// with the sizes passed in, so an 8 by 2 picture can be accepted.
std::string check_error(const std::vector<std::uint8_t>& dib, std::uint16_t width = 8,
                        std::uint16_t height = 2, std::uint16_t bits = 4) {
  const auto bitmap = check_multiplayer_bitmap(341, width, height, bits, dib);
  return bitmap ? std::string("accepted") : bitmap.error().message();
}

TEST(MultiplayerArt, StripColourKey) {
  const auto keyed = check_multiplayer_bitmap(341, 8, 2, 4, testkit::write_dib(strip_spec({128, 0, 128})));
  ASSERT_TRUE(keyed) << keyed.error().message();
  // Pixels are four bytes each with alpha last: offset 3 belongs to the first pixel, index 15, and
  // offset 7 to the second, index 1.
  EXPECT_EQ(keyed->rgba[3], 0) << "palette colour (128, 0, 128) is transparent";
  EXPECT_EQ(keyed->rgba[7], 255);
  // One step away from the key in a single channel must stay visible, which shows that the match
  // is exact.
  const auto opaque = check_multiplayer_bitmap(341, 8, 2, 4, testkit::write_dib(strip_spec({128, 0, 129})));
  ASSERT_TRUE(opaque);
  EXPECT_EQ(opaque->rgba[3], 255) << "(128, 0, 129) stays opaque";
}

TEST(MultiplayerArt, BitmapProfile) {
  testkit::DibSpec seventeen = strip_spec({1, 2, 3});
  // Four bits allow 16 colours, so 17 is the first count refused; that happens before the length
  // is compared.
  seventeen.colours_used = 17;
  testkit::DibSpec zero_used = strip_spec({1, 2, 3});
  // Zero stands for 16 entries, which is what the palette holds, so the length still adds up.
  zero_used.colours_used = 0;
  testkit::DibSpec top_down = strip_spec({1, 2, 3});
  top_down.height = -2;
  testkit::DibSpec wrong_size = strip_spec({1, 2, 3});
  // The true size is 8: 8 pixels at 4 bits fill one 4-byte row, times 2 rows. Only 0 or 8 would
  // pass.
  wrong_size.image_size = 7;
  testkit::DibSpec no_size = strip_spec({1, 2, 3});
  no_size.image_size = 0;
  std::vector<std::uint8_t> trailing = testkit::write_dib(strip_spec({1, 2, 3}));
  trailing.insert(trailing.end(), {0, 0});
  testkit::DibSpec short_palette = strip_spec({1, 2, 3});
  // With two colours left, indices 0 and 1 are valid. The single 9 set below is the only one
  // outside, so the failure comes from decoding and not from the length.
  short_palette.palette.resize(2);
  short_palette.pixels.assign(16, 1);
  short_palette.pixels[0] = 9;

  EXPECT_EQ(check_error(testkit::write_dib(zero_used)), "accepted");
  EXPECT_EQ(check_error(testkit::write_dib(no_size)), "accepted");
  EXPECT_EQ(check_error(testkit::write_dib(seventeen)), "Multiplayer bitmap 341 palette exceeds its depth.");
  EXPECT_EQ(check_error(testkit::write_dib(top_down)),
            "Multiplayer bitmap 341 does not match its selected bottom-up indexed DIB profile.");
  EXPECT_EQ(check_error(testkit::write_dib(wrong_size)),
            "Multiplayer bitmap 341 contains truncated or trailing indexed-DIB bytes.");
  EXPECT_EQ(check_error(trailing),
            "Multiplayer bitmap 341 contains truncated or trailing indexed-DIB bytes.");
  EXPECT_EQ(check_error(testkit::write_dib(short_palette)),
            "Multiplayer bitmap 341 indexes outside its palette.");
  // Two bytes cannot hold even the four-byte header size, so this is truncation and not a profile
  // mismatch.
  EXPECT_EQ(check_error({1, 2}), "Truncated original menu resource.");
}

std::string import_error(testkit::ResourceTreeSpec tree, std::vector<std::uint8_t>* out = nullptr) {
  const std::vector<std::uint8_t> exe = testkit::write_full_frontend_exe(tree);
  const auto image = formats::open_frontend_image(exe);
  if (!image) return image.error().message();
  std::vector<std::uint8_t> bundle;
  const auto done = import_multiplayer_artwork(*image, bundle);
  // The bundle is copied out after a failed import as well; `out` stays untouched only when the
  // executable cannot be opened.
  if (out != nullptr) *out = bundle;
  return done ? std::string("imported") : done.error().message();
}

void drop_bitmaps(testkit::ResourceTreeSpec& tree, const std::function<bool(std::uint32_t)>& drop) {
  for (auto& type : tree.types) {
    // Resource type 2 is the Windows bitmap type. The predicate gets numeric ids, so each bitmap
    // in the tree must be named by number.
    if (type.name == testkit::ResourceName{std::uint32_t{2}})
      std::erase_if(type.resources, [&](const auto& r) { return drop(std::get<std::uint32_t>(r.name)); });
  }
}

TEST(MultiplayerArt, ImportAndReadBack) {
  std::vector<std::uint8_t> record;
  ASSERT_EQ(import_error(testkit::full_frontend_resources(), &record), "imported");
  EXPECT_LE(record.size(), kMultiplayerArtworkBudget);
  std::size_t position = 0;
  const auto bitmaps = read_multiplayer_artwork(record, position);
  ASSERT_TRUE(bitmaps && *bitmaps) << (bitmaps ? "" : bitmaps.error().message());
  EXPECT_EQ((*bitmaps)->size(), kMultiplayerBitmapCount);
  EXPECT_EQ(position, record.size());
  // The 4 + 3 + 1 + 12 = 20 eight-bit rows come first, so index 20 is the first strip.
  EXPECT_EQ((*bitmaps)->at(20).id, 340);
  EXPECT_EQ((*bitmaps)->at(20).rgba.size(), 572U * 18U * 4U);
}

TEST(MultiplayerArt, ImportPresence) {
  testkit::ResourceTreeSpec none = testkit::full_frontend_resources();
  const auto& table = multiplayer_bitmap_table();
  const auto in_table = [&](std::uint32_t id) {
    return std::ranges::any_of(table, [&](const MultiplayerBitmapRow& row) { return row.id == id; });
  };
  drop_bitmaps(none, in_table);
  // The starting byte makes the emptiness test meaningful: the vector can only end empty if the
  // import's bundle replaced it.
  std::vector<std::uint8_t> record{1};
  EXPECT_EQ(import_error(none, &record), "imported");
  EXPECT_TRUE(record.empty());

  testkit::ResourceTreeSpec no_341 = testkit::full_frontend_resources();
  drop_bitmaps(no_341, [](std::uint32_t id) { return id == 341; });
  EXPECT_EQ(import_error(no_341), "Multiplayer artwork is incomplete: original bitmap 341 is missing.");

  testkit::ResourceTreeSpec uk_387 = testkit::full_frontend_resources();
  for (auto& type : uk_387.types) {
    for (auto& r : type.resources) {
      if (type.name == testkit::ResourceName{std::uint32_t{2}} &&
          r.name == testkit::ResourceName{std::uint32_t{387}})
        r.languages.front().language = 2057;
    }
  }
  // The lookup's own error about language 1033 comes through, not the "incomplete" message,
  // because it ends the import before presence is judged.
  EXPECT_EQ(import_error(uk_387), "Missing original frontend resource 1033.");
}

TEST(MultiplayerArt, RecordOrder) {
  std::vector<std::uint8_t> record;
  ASSERT_EQ(import_error(testkit::full_frontend_resources(), &record), "imported");
  // Swap the first two items' ids (233 and 234 have the same size).
  const std::size_t second = 6 + 6 + base::read_u32_le(record, 8);
  // Each item starts with a two-byte id and a four-byte length, so the next one lies 6 bytes plus
  // that length further on.
  const std::size_t third = second + 6 + base::read_u32_le(record, second + 2);
  std::vector<std::uint8_t> swapped = record;
  // Both id bytes of the third item, 234, are written over those of the second, so the reader
  // meets 234 where its table expects 233.
  swapped[second] = record[third];
  swapped[second + 1] = record[third + 1];
  std::size_t position = 0;
  EXPECT_EQ(read_multiplayer_artwork(swapped, position).error().message(),
            "Multiplayer artwork is incomplete, duplicated or unordered.");
  EXPECT_EQ(position, 0U);

  std::vector<std::uint8_t> other;
  // A well-formed record under another tag must read as absent: success, no bitmaps and an unmoved
  // position.
  frontend_menu::append_bundle_record(other, 0x7FF7, std::vector<std::uint8_t>{});
  const auto absent = read_multiplayer_artwork(other, position);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
  EXPECT_EQ(position, 0U);

  std::vector<std::uint8_t> padded = record;
  padded.push_back(0);
  // The length's low byte grows with the added byte. The payload is 1182830 - 6 = 1182824 bytes,
  // whose low byte is 104, so adding one needs no carry.
  padded[2] = static_cast<std::uint8_t>(padded[2] + 1);
  // Every fixture bitmap carries its full palette, so the record is exactly at its budget.
  EXPECT_EQ(record.size(), kMultiplayerArtworkBudget);
  EXPECT_EQ(read_multiplayer_artwork(padded, position).error().message(),
            "Multiplayer artwork exceeds its exact wire budget.");
}

}  // namespace
}  // namespace zk::multiplayer_art
