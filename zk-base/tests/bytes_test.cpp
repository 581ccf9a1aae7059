// The bounded byte reader and the little-endian writer.
#include "zk/base/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

#include "zk/base/byte_text.h"

namespace zk::base {
namespace {

// Covers the views between text and bytes, the bounded reader and the little-endian writer. The
// reader tests follow its position through successful and failed reads. The writer test compares
// the whole output and then reads fields back at their offsets.
TEST(ByteText, BothViewsShareTheMemory) {
  // The explicit length keeps the embedded zero byte; without it the view would end after the
  // first letter.
  constexpr std::string_view kText("A\0\xE9z", 4);
  const Bytes bytes = text_bytes(kText);
  ASSERT_EQ(bytes.size(), 4U);
  EXPECT_EQ(static_cast<const void*>(bytes.data()), static_cast<const void*>(kText.data()));
  EXPECT_EQ(bytes[1], 0U);
  EXPECT_EQ(bytes[2], 0xE9U);
  EXPECT_EQ(bytes_text(bytes), kText);
  EXPECT_TRUE(text_bytes({}).empty());
  EXPECT_TRUE(bytes_text({}).empty());
}

TEST(ByteReader, ShortReadReportsAndKeepsPosition) {
  const std::vector<std::uint8_t> six = {1, 2, 3, 4, 5, 6};
  ByteReader reader(six);
  ASSERT_EQ(*reader.read_u32_le(), 0x04030201u);
  const auto failed = reader.read_u32_le();
  ASSERT_FALSE(failed);
  // Four of the six bytes are consumed, so the error holds offset 4, 4 bytes requested and 2
  // remaining.
  EXPECT_EQ(failed.error(), (Truncated{4, 4, 2}));
  EXPECT_EQ(failed.error().debug_string(), "Truncated { offset: 4, requested: 4, remaining: 2 }");
  EXPECT_EQ(reader.position(), 4u);
  // The failed read consumed nothing, so the last two bytes, 5 and 6, can still be read as 0x0605.
  EXPECT_EQ(*reader.read_u16_le(), 0x0605u);
}

TEST(ByteReader, TakeZeroAlwaysSucceeds) {
  const std::vector<std::uint8_t> two = {1, 2};
  ByteReader reader(two);
  EXPECT_TRUE(reader.take(0));
  EXPECT_TRUE(reader.take(2));
  // An empty take succeeds even with nothing left.
  EXPECT_TRUE(reader.take(0));
  EXPECT_EQ(reader.take(1).error(), (Truncated{2, 1, 0}));
}

TEST(ByteWriter, WritesLittleEndianAndPatchesInPlace) {
  ByteWriter writer;
  writer.u8(0xAB).u16_le(0x0102).u32_le(0x03040506).i32_le(-2).text("hi").zeros(2);
  // The fields start at offsets 0, 1, 3, 7, 11 and 13, so this overwrites just the 32-bit value
  // written at 3.
  writer.patch_u32_le(3, 0x0A0B0C0D);
  const std::vector<std::uint8_t> expected = {0xAB, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 0xFE,
                                              0xFF, 0xFF, 0xFF, 'h',  'i',  0,    0};
  EXPECT_EQ(writer.bytes(), expected);
  // -2 is stored in two's complement as FE FF FF FF.
  EXPECT_EQ(read_i32_le(writer.bytes(), 7), -2);
  EXPECT_EQ(read_u16_le(writer.bytes(), 1), 0x0102u);

  std::array<std::uint8_t, 6> fixed{};
  put_u16_le(fixed, 0, 0xBEEF);
  put_u32_le(fixed, 2, 0xDEADC0DE);
  EXPECT_EQ(read_u16_le(fixed, 0), 0xBEEFu);
  EXPECT_EQ(read_u32_le(fixed, 2), 0xDEADC0DEu);
}

}  // namespace
}  // namespace zk::base
