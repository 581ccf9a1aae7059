// Index plane limits and packing, and the palette coverage of indexed images.
#include "zk/ui/index_plane.h"

#include <gtest/gtest.h>

namespace zk::ui {
namespace {

// Compared word for word below, so an oversized plane and a byte count that does not fit its
// extent must both give this text.
constexpr const char* kExtent = "Indexed image exceeds its bounded pixel extent.";

TEST(IndexPlane, ByteSizesWithinTheLimitsAreAccepted) {
  // 8192 x 1024 is 8,388,608 pixels and passes. One more row is refused although its byte count
  // matches, so the extent itself is at fault.
  const std::vector<std::uint8_t> big(8192ULL * 1024, 1);
  EXPECT_TRUE(index_plane_from_bytes({8192, 1024}, big).has_value());
  const std::vector<std::uint8_t> bigger(8192ULL * 1025, 1);
  const auto refused = index_plane_from_bytes({8192, 1025}, bigger);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kExtent);
  // 2 x 3 needs six bytes and gets four.
  const std::vector<std::uint8_t> four(4, 0);
  EXPECT_EQ(index_plane_from_bytes({2, 3}, four).error().message(), kExtent);
  EXPECT_FALSE(index_plane_from_bytes({0, 4}, {}).has_value());
  // 8193 pixels are far fewer than the plane accepted above, so this refusal comes from the width,
  // not the area.
  const std::vector<std::uint8_t> wide(8193, 0);
  EXPECT_FALSE(index_plane_from_bytes({8193, 1}, wide).has_value());
}

TEST(IndexPlane, BytesArePaddedToWholeWords) {
  const std::vector<std::uint8_t> three{1, 2, 3};
  const auto plane = index_plane_from_bytes({3, 1}, three);
  ASSERT_TRUE(plane.has_value());
  EXPECT_EQ((*plane)->data, (std::vector<std::uint8_t>{1, 2, 3, 0}));
  EXPECT_EQ((*plane)->largest_index, 255U);  // not scanned
  EXPECT_EQ((*plane)->bits, 8);
}

TEST(IndexPlane, SixteenBitValuesAreLittleEndianWithTheirLargest) {
  const std::vector<std::uint16_t> one{700};
  const auto plane = index_plane_from_u16({1, 1}, one);
  ASSERT_TRUE(plane.has_value());
  // 700 is 0x02BC: the low byte BC comes first, then 02, then two zeros fill the four-byte word.
  EXPECT_EQ((*plane)->data, (std::vector<std::uint8_t>{0xBC, 0x02, 0, 0}));
  EXPECT_EQ((*plane)->largest_index, 700U);
  EXPECT_EQ((*plane)->bits, 16);
  const std::vector<std::uint16_t> two{1, 2};
  const auto pair = index_plane_from_u16({2, 1}, two);
  ASSERT_TRUE(pair.has_value());
  // Two 16-bit values already fill a word, so nothing is padded.
  EXPECT_EQ((*pair)->data, (std::vector<std::uint8_t>{1, 0, 2, 0}));
}

TEST(IndexedImage, PaletteMustCoverTheLargestIndex) {
  const std::vector<std::uint16_t> values{15, 3};
  const auto plane = *index_plane_from_u16({2, 1}, values);
  // The largest index is 15, so 16 colours just suffice; index 16 below would need a 17th.
  EXPECT_TRUE(indexed_image_new(plane, std::vector<Color32>(16)).has_value());
  const std::vector<std::uint16_t> sixteen{16};
  const auto refused = indexed_image_new(*index_plane_from_u16({1, 1}, sixteen), std::vector<Color32>(16));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Indexed image palette does not cover its checked indices.");
  const std::vector<std::uint8_t> bytes{0};
  // An 8-bit plane reports 255 as its largest index whatever it holds, so 255 colours fall one
  // short even though the only byte is 0.
  EXPECT_FALSE(
      indexed_image_new(*index_plane_from_bytes({1, 1}, bytes), std::vector<Color32>(255)).has_value());
  // These colours more than cover index 15; the count is refused for being one above the 65,536
  // that 16 bits can address.
  EXPECT_FALSE(indexed_image_new(plane, std::vector<Color32>(65'537)).has_value());
  // A 16-bit 2 x 1 image with index bytes 01 00 02 00 expands to palette colours 1 and 2.
  std::vector<Color32> palette{Color32{10}, Color32{11}, Color32{12}};
  const std::vector<std::uint16_t> onetwo{1, 2};
  const auto image = indexed_image_new(*index_plane_from_u16({2, 1}, onetwo), palette);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(expand_indexed_image(**image).pixels, (std::vector<Color32>{Color32{11}, Color32{12}}));
}

}  // namespace
}  // namespace zk::ui
