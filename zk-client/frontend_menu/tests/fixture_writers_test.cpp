// The layout of the fixture writers' DIBs, icon groups and trees, checked against the byte
// positions the readers rely on, so that a reader and its writer cannot agree on a mistake.
#include <gtest/gtest.h>

#include <vector>

#include "zk/base/bytes.h"
#include "zk/testkit/frontend_writer.h"

namespace zk::frontend_menu {
namespace {

using testkit::DibSpec;

TEST(FrontendFixtureWriters, DibRowsOfEveryDepthAndOrder) {
  // row_bytes is the padded length of a stored row: 3 pixels of 24 bits are 9 bytes, rounded up to
  // 12, while the 1, 4 and 8-bit rows each fill one group of four.
  struct Case {
    std::uint16_t bits;
    std::int32_t height;
    std::size_t row_bytes;
    std::vector<std::uint8_t> first_stored_row;  // the bottom row unless the height is negative
  };
  // A 3 × 2 picture: top row values 1, 0, 1; bottom row 0x0A0B0C, 0, 0.
  const std::vector<Case> cases = {
      {1, 2, 4, {0x00, 0, 0, 0}},
      {1, -2, 4, {0xA0, 0, 0, 0}},
      {4, 2, 4, {0xC0, 0, 0, 0}},
      {8, -2, 4, {1, 0, 1, 0}},
      {24, 2, 12, {0x0C, 0x0B, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {32, -2, 12, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The value 0x0A0B0C shows how a pixel is cut to its depth. One bit keeps 0, four bits keep
    // 0xC in the high half of the byte, and 24 bits store 0C 0B 0A, lowest byte first. The top row
    // 1, 0, 1 becomes 0xA0 at one bit.
    DibSpec spec{.width = 3,
                 .height = c.height,
                 .bits = c.bits,
                 .palette = {},
                 .pixels = {1, 0, 1, 0x0A0B0C, 0, 0},
                 .colours_used = {},
                 .image_size = {}};
    // Depths up to 8 get a full palette of 2, 16 or 256 entries; 24 and 32 bits store colours
    // directly and keep it empty.
    if (c.bits <= 8) spec.palette.resize(std::size_t{1} << c.bits);
    const std::vector<std::uint8_t> dib = testkit::write_dib(spec);
    const std::size_t palette = 4 * spec.palette.size();
    // A 4-bit case, for example, takes 40 + 64 + 2 × 4 = 112 bytes. The check must stop the test
    // on failure, because the row compared below is cut out by these offsets.
    ASSERT_EQ(dib.size(), 40 + palette + 2 * c.row_bytes) << c.bits;
    EXPECT_EQ(base::read_u32_le(dib, 0), 40u);
    EXPECT_EQ(base::read_i32_le(dib, 8), c.height);
    EXPECT_EQ(base::read_u16_le(dib, 14), c.bits);
    EXPECT_EQ(base::read_u32_le(dib, 20), 2 * c.row_bytes);
    EXPECT_EQ(base::read_u32_le(dib, 32), spec.palette.size());
    // The pixels start right after the palette, so with one bit the first stored row is at 40 + 8
    // = 48.
    EXPECT_EQ(std::vector<std::uint8_t>(dib.begin() + 40 + palette, dib.begin() + 40 + palette + c.row_bytes),
              c.first_stored_row)
        << c.bits << " " << c.height;
  }
}

TEST(FrontendFixtureWriters, IconGroupAndTreeLayout) {
  const testkit::IconFaceSpec face = testkit::sample_icon_face(32, 16, 4);
  const testkit::IconGroupEntrySpec entry = testkit::icon_group_entry(face, 7);
  const std::vector<std::uint8_t> group =
      testkit::write_icon_group(std::vector<testkit::IconGroupEntrySpec>{entry});
  // A 6-byte group header and one 14-byte entry.
  ASSERT_EQ(group.size(), 20u);
  EXPECT_EQ(std::vector<std::uint8_t>(group.begin(), group.begin() + 10),
            (std::vector<std::uint8_t>{0, 0, 1, 0, 1, 0, 32, 16, 16, 0}));
  // The entry's size field covers the whole face: 40 header + 64 palette + 16 rows of 16 colour
  // bytes + 16 rows of 4 mask bytes = 424.
  EXPECT_EQ(base::read_u32_le(group, 14), 424u);
  EXPECT_EQ(base::read_u16_le(group, 18), 7);

  testkit::ResourceTreeSpec spec;
  spec.types = {{testkit::utf16("AB"), {{std::uint32_t{9}, {{1033, {5, 6}, 0}}}}}};
  const testkit::ResourceTree tree = testkit::write_resource_tree(spec, 0x2000);
  // Root: one named entry whose name and child carry the high bit.
  EXPECT_EQ(base::read_u16_le(tree.bytes, 12), 1);
  EXPECT_EQ(base::read_u16_le(tree.bytes, 14), 0);
  const std::uint32_t name = base::read_u32_le(tree.bytes, 16);
  ASSERT_NE(name & 0x80000000U, 0u);
  EXPECT_EQ(base::read_u16_le(tree.bytes, name & 0x7FFFFFFFU), 2);
  EXPECT_EQ(base::read_u32_le(tree.bytes, 20), 0x80000000U | tree.type_directories[0]);
  const std::uint32_t leaf = tree.leaves[0][0][0];
  // Below the language level the child word has no high bit, which marks a data leaf instead of
  // another directory.
  EXPECT_EQ(base::read_u32_le(tree.bytes, tree.language_directories[0][0] + 16), 1033u);
  EXPECT_EQ(base::read_u32_le(tree.bytes, tree.language_directories[0][0] + 20), leaf);
  // A leaf stores an address, the base 0x2000 plus the payload's offset, while links inside the
  // tree are plain offsets from its start.
  EXPECT_EQ(base::read_u32_le(tree.bytes, leaf), 0x2000 + tree.payloads[0][0][0]);
  EXPECT_EQ(base::read_u32_le(tree.bytes, leaf + 4), 2u);
}

}  // namespace
}  // namespace zk::frontend_menu
