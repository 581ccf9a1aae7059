// The results artwork group and the Credits background.
#include "zk/frontend_results/results_artwork.h"

#include <gtest/gtest.h>

#include <functional>

#include "zk/formats/pe32.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/testkit/menu_bundle_writer.h"

namespace zk::frontend_results {
namespace {

// Exercises the results group with generated bitmaps, and the import of the Credits background.
// results_record builds a bundle with entries in the order asked for, without checking it, so
// tests can form incomplete or misordered records. import_error runs the importer on an executable
// with chosen bitmaps removed, and its bundle can then go through read_error to show that what was
// written can be read.
std::vector<std::uint8_t> results_record(std::initializer_list<std::uint16_t> ids) {
  std::vector<std::uint8_t> payload;
  for (const std::uint16_t id : ids) {
    // The table supplies the size for the id; an id without a row adds nothing.
    for (const ResultsBitmapRow& row : kResultsBitmapTable) {
      if (row.id == id)
        testkit::append_menu_bundle_record(payload, id,
                                           testkit::write_indexed_menu_bitmap(row.width, row.height));
    }
  }
  std::vector<std::uint8_t> bundle;
  frontend_menu::append_bundle_record(bundle, kResultsArtworkTag, payload);
  return bundle;
}

std::string read_error(const std::vector<std::uint8_t>& bundle, std::size_t* count = nullptr) {
  std::size_t position = 0;
  const auto bitmaps = read_results_artwork(bundle, position);
  if (!bitmaps) return bitmaps.error().message();
  // An absent record also counts as accepted, with a count of 0.
  if (count != nullptr) *count = *bitmaps ? (*bitmaps)->size() : 0;
  return "accepted";
}

TEST(ResultsArtwork, RecordRows) {
  std::size_t count = 0;
  EXPECT_EQ(read_error(results_record({250, 262, 265}), &count), "accepted");
  EXPECT_EQ(count, 3U);
  EXPECT_EQ(read_error(results_record({250, 262, 264, 265, 266}), &count), "accepted");
  EXPECT_EQ(count, 5U);
  // After 265 only optional row 266 is left; 264 does not match it, so the table runs out.
  EXPECT_EQ(read_error(results_record({250, 262, 265, 264})),
            "Results artwork contains trailing rows or bytes.");
  // Row 262 is required and cannot be skipped, so meeting 265 there is an ordering error.
  EXPECT_EQ(read_error(results_record({250, 265})),
            "Results artwork is incomplete, duplicated or unordered.");
  EXPECT_EQ(read_error(results_record({250, 262})), "Truncated original menu resource.");
}

TEST(ResultsArtwork, BitmapPalette) {
  std::vector<std::uint8_t> dib = testkit::write_indexed_menu_bitmap(72, 91);
  EXPECT_TRUE(check_results_bitmap(262, 72, 91, dib)) << "colours used 0: a 1024-byte palette";
  // The little-endian count becomes 1 + 1 * 256. The palette check comes before the length check,
  // so its message is the one reported.
  dib[32] = 1;
  dib[33] = 1;  // 257
  EXPECT_EQ(check_results_bitmap(262, 72, 91, dib).error().message(),
            "Results bitmap palette exceeds256 colours.");
  dib[33] = 0;
  dib[32] = 0;
  // With the count back at 0 the size fits again, so this extra byte is the sole mismatch.
  dib.push_back(0);
  EXPECT_EQ(check_results_bitmap(262, 72, 91, dib).error().message(),
            "Results bitmap contains truncated or trailing indexed-DIB bytes.");
}

std::string import_error(const std::function<bool(std::uint32_t)>& drop,
                         std::vector<std::uint8_t>* out = nullptr) {
  testkit::ResourceTreeSpec tree = testkit::full_frontend_resources();
  for (auto& type : tree.types) {
    // Type 2 holds the bitmaps. std::get throws on a resource named by text, so the tree must give
    // its bitmaps numeric ids.
    if (type.name == testkit::ResourceName{std::uint32_t{2}})
      std::erase_if(type.resources, [&](const auto& r) { return drop(std::get<std::uint32_t>(r.name)); });
  }
  const std::vector<std::uint8_t> exe = testkit::write_full_frontend_exe(tree);
  const auto image = formats::open_frontend_image(exe);
  if (!image) return image.error().message();
  std::vector<std::uint8_t> bundle;
  const auto done = import_results_artwork(*image, bundle);
  if (out != nullptr) *out = bundle;
  return done ? std::string("imported") : done.error().message();
}

TEST(ResultsArtwork, ImportPresence) {
  std::vector<std::uint8_t> record;
  ASSERT_EQ(import_error([](std::uint32_t id) { return id == 264 || id == 266; }, &record), "imported");
  std::size_t count = 0;
  EXPECT_EQ(read_error(record, &count), "accepted");
  EXPECT_EQ(count, 3U);
  EXPECT_EQ(import_error([](std::uint32_t id) { return id == 265; }),
            "Results artwork requires the battle background and both normal award images.");
  // With all five table rows gone, import succeeds and leaves the bundle empty.
  ASSERT_EQ(import_error([](std::uint32_t id) { return id >= 250 && id <= 266; }, &record), "imported");
  EXPECT_TRUE(record.empty());
}

TEST(CreditsBackground, ImportChecksItsSize) {
  const std::vector<std::uint8_t> exe = testkit::write_full_frontend_exe();
  const auto image = formats::open_frontend_image(exe);
  ASSERT_TRUE(image);
  std::vector<std::uint8_t> bundle;
  ASSERT_TRUE(import_credits_background(*image, bundle));
  EXPECT_EQ(base::read_u16_le(bundle, 0), kCreditsBackgroundTag);
  // The 6 bytes are the record header: a 2-byte tag and a 4-byte length.
  EXPECT_EQ(bundle.size(), 6U + testkit::write_indexed_menu_bitmap(630, 360).size());
}

}  // namespace
}  // namespace zk::frontend_results
