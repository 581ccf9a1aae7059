// Pixel reads, mask overlap, holder comparison, row copies and the mover probes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sim_test_support.h"
#include "zk/sim/bit_plane.h"

namespace zk::sim {
namespace {

using test::blank_plane;
using test::filled_plane;
using test::OwnedPlane;
using test::plane_from_rows;

TEST(SimBitPlane, LayoutOfCollisionPlanes) {
  // Nine one-bit pixels need 2 bytes, and the stride is rounded up to whole 4-byte words, so 3
  // rows take 4 * 3 = 12 bytes.
  const PlaneLayout l = *monochrome_plane_layout(9, 3);
  EXPECT_EQ(l.stride, 4u);
  EXPECT_EQ(l.valid_len, 12u);
  EXPECT_EQ(l.clip_x1, 9);
  EXPECT_EQ(l.clip_y1, 3);
  EXPECT_EQ(monochrome_plane_layout(0, 3).error().cause, MonochromeStorageError::Cause::EmptyDimensions);
  // A row of this width takes 8,192 bytes and the plane 8,192 * 65,535 = 536,862,720, which is
  // over the limit of the layout.
  EXPECT_EQ(monochrome_plane_layout(65535, 65535).error().cause, MonochromeStorageError::Cause::TooLarge);
}

TEST(SimBitPlane, PixelReadEdges) {
  OwnedPlane p = plane_from_rows({"#..", ".#."});
  FootprintView v = p.view();
  EXPECT_TRUE(plane_bit_at(v.plane, 0, 0));
  EXPECT_TRUE(plane_bit_at(v.plane, 1, 1));
  EXPECT_FALSE(plane_bit_at(v.plane, 2, 1));
  // The wider clip puts column -1 inside it, so the next read is turned down for its sign and not
  // by the clip.
  v.plane.clip_x0 = -5;
  EXPECT_FALSE(plane_bit_at(v.plane, -1, 0));  // negative is never set
  v.plane.valid_len = 4;                       // row 1 lies beyond the valid bytes
  EXPECT_FALSE(plane_bit_at(v.plane, 1, 1));
}

TEST(SimBitPlane, MaskOverlapPlacementAndEmptyMask) {
  OwnedPlane plane = blank_plane(20, 20);
  plane.set(7, 5);
  OwnedPlane dot = plane_from_rows({"#"});
  BodyMask mask = BodyMask::of(dot.view());
  // The hotspot is the mask pixel that stands at the given position. From (10, 10) the dot lands
  // on column 10 - 3 = 7 and row 10 - 5 = 5, the set pixel; from x = 11 it lands on column 8,
  // which is clear.
  mask.hotspot_x = 3;
  mask.hotspot_y = 5;
  EXPECT_TRUE(mask_overlaps_plane(plane.view().plane, mask, 10, 10));
  EXPECT_FALSE(mask_overlaps_plane(plane.view().plane, mask, 11, 10));
  // Without a width there is no pixel to compare, although the footprint behind the mask still
  // holds its dot.
  mask.width = 0;
  EXPECT_FALSE(mask_overlaps_plane(plane.view().plane, mask, 10, 10));
}

TEST(SimBitPlane, ChunkStraddlingTwoBytes) {
  // The only set mask pixel is column 12, reached by a chunk that starts at column 5.
  OwnedPlane mask_plane = blank_plane(16, 1);
  // Column 5 lies in the first mask byte and column 12 in the second, so the chunk must join bits
  // of both bytes. A read that stopped at the byte boundary would lose this pixel.
  mask_plane.set(12, 0);
  OwnedPlane plane = blank_plane(32, 1);
  plane.set(15, 0);
  const BodyMask mask = BodyMask::of(mask_plane.view());
  FootprintView pv = plane.view();
  pv.plane.clip_x0 = 8;  // the window starts at mask column 5 when the mask stands at x = 3
  // Mask column 12 falls on plane column 3 + 12 = 15, the set one; from x = 4 it falls on 16.
  EXPECT_TRUE(mask_overlaps_plane(pv.plane, mask, 3, 0));
  EXPECT_FALSE(mask_overlaps_plane(pv.plane, mask, 4, 0));
}

// A plane with random pixels, row padding and clip, stored in exactly its valid bytes so that a read
// past the end of the plane would leave the buffer.
struct RandomPlane {
  std::vector<std::uint8_t> bytes;
  // Points into bytes. Moving the struct keeps that buffer and the pointer valid, but a copy would
  // still point at the buffer of the plane it was copied from.
  BitPlane plane{};
  // The full size in pixels; the clip of the plane may be smaller.
  std::int32_t width = 0;
  std::int32_t height = 0;
};

RandomPlane random_plane(std::mt19937& rng, std::int32_t max_width, std::int32_t max_height) {
  const auto pick = [&](std::int32_t lo, std::int32_t hi) {
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
  };
  RandomPlane p;
  p.width = pick(1, max_width);
  p.height = pick(1, max_height);
  // The row bytes are rounded up and then padded by 0 to 9 bytes, so a width of 9 with a padding
  // of 3 gives a stride of 5. Strides that are no multiple of 4 are therefore common here.
  const auto stride = static_cast<std::uint64_t>((p.width + 7) / 8 + pick(0, 9));
  p.bytes.resize(stride * static_cast<std::uint64_t>(p.height));
  // Sparse, dense or mixed pixels, so that both hits and misses are common.
  const std::int32_t density = pick(0, 3);
  // Density 0 keeps a bit only if three random bytes agree, one in eight; density 1 sets three in
  // four; density 2 leaves about one byte in 16 with a single pixel; density 3 sets half.
  for (std::uint8_t& b : p.bytes) {
    const auto v = static_cast<std::uint8_t>(rng());
    b = density == 0   ? static_cast<std::uint8_t>(v & static_cast<std::uint8_t>(rng()) &
                                                 static_cast<std::uint8_t>(rng()))
        : density == 1 ? static_cast<std::uint8_t>(v | static_cast<std::uint8_t>(rng()))
        : density == 2 ? (pick(0, 15) == 0 ? static_cast<std::uint8_t>(1u << pick(0, 7)) : std::uint8_t{0})
                       : v;
  }
  // One time in four an edge of the clip is drawn at random. The near edge may be negative or
  // equal to the width, which leaves an empty clip.
  const std::int32_t x0 = pick(0, 3) == 0 ? pick(-4, p.width) : 0;
  const std::int32_t y0 = pick(0, 3) == 0 ? pick(-4, p.height) : 0;
  // The lower bound follows the near edge, so the far edge cannot come before it and the
  // distribution gets an ordered range.
  const std::int32_t x1 = pick(0, 3) == 0 ? pick(std::max(x0, 0), p.width) : p.width;
  const std::int32_t y1 = pick(0, 3) == 0 ? pick(std::max(y0, 0), p.height) : p.height;
  p.plane = BitPlane{p.bytes.data(), p.bytes.size(), x0, y0, x1, y1, stride, p.bytes.size()};
  return p;
}

// The overlap read one mask pixel at a time with the plain pixel read.
bool overlap_pixel_by_pixel(const BitPlane& plane, const BodyMask& mask, std::int32_t x, std::int32_t y) {
  const BitPlane& m = mask.footprint.plane;
  for (std::int32_t r = 0; r < mask.height; ++r) {
    for (std::int32_t c = 0; c < mask.width; ++c) {
      // The clip also turns away the rows and columns that a mask larger than its footprint would
      // add, since these lie past the far edges.
      const bool in_clip = c >= m.clip_x0 && c < m.clip_x1 && r >= m.clip_y0 && r < m.clip_y1;
      if (!in_clip || !plane_bit_at(m, c, r)) continue;
      // The sum is done in unsigned words because signed overflow is undefined. A column past
      // INT32_MAX wraps to a negative one, which the pixel read reports as clear.
      const auto px = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) -
                                                static_cast<std::uint32_t>(mask.hotspot_x) +
                                                static_cast<std::uint32_t>(c));
      const auto py = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) -
                                                static_cast<std::uint32_t>(mask.hotspot_y) +
                                                static_cast<std::uint32_t>(r));
      if (plane_bit_at(plane, px, py)) return true;
    }
  }
  return false;
}

TEST(SimBitPlane, MaskOverlapAgreesWithPixelByPixelReads) {
  // A fixed seed repeats the same planes on each run with the same standard library, so a failing
  // round can be reproduced.
  std::mt19937 rng(20240611);
  const auto pick = [&](std::int32_t lo, std::int32_t hi) {
    return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
  };
  int hits = 0;
  int misses = 0;
  // 400 pairs of planes at 60 positions each give 24,000 comparisons.
  for (int round = 0; round < 400; ++round) {
    const RandomPlane terrain = random_plane(rng, 200, 60);
    // Half of the masks are at most 16 pixels wide and the others up to 130, so that short rows
    // and rows of many bytes both occur. The mask below points into the bytes of foot, which has
    // to outlive it.
    const RandomPlane foot = random_plane(rng, pick(0, 1) == 0 ? 16 : 130, 24);
    BodyMask mask;
    mask.footprint = FootprintView{foot.plane, static_cast<std::uint16_t>(foot.width),
                                   static_cast<std::uint16_t>(foot.height), 0};
    // Mostly the footprint's own size; sometimes narrower or wider than its pixels.
    mask.width = pick(0, 2) == 0 ? pick(0, foot.width + 3) : foot.width;
    mask.height = pick(0, 2) == 0 ? pick(0, foot.height + 3) : foot.height;
    // The hotspot may lie up to 8 pixels outside the mask, on either side.
    mask.hotspot_x = pick(-8, foot.width + 8);
    mask.hotspot_y = pick(-8, foot.height + 8);
    for (int place = 0; place < 60; ++place) {
      // Inside, straddling every edge, and wholly outside on every side.
      const std::int32_t x = pick(-foot.width - 20, terrain.width + 20);
      const std::int32_t y = pick(-foot.height - 20, terrain.height + 20);
      const bool expected = overlap_pixel_by_pixel(terrain.plane, mask, x, y);
      ASSERT_EQ(mask_overlaps_plane(terrain.plane, mask, x, y), expected)
          << "round " << round << " at (" << x << ", " << y << ")";
      (expected ? hits : misses) += 1;
    }
  }
  // Both outcomes occur often enough for the comparison to mean something.
  EXPECT_GT(hits, 1000);
  EXPECT_GT(misses, 1000);
}

TEST(SimBitPlane, FarEdgeOverflowComparesPixelByPixel) {
  OwnedPlane plane = filled_plane(8, 8);
  OwnedPlane m = filled_plane(4, 4);
  BodyMask mask = BodyMask::of(m.view());
  // Columns 0 and 1 of the mask still fit below INT32_MAX, but column 2 wraps. A far edge computed
  // as x + 4 would come out negative, so it can't be used to bound the window.
  EXPECT_FALSE(mask_overlaps_plane(plane.view().plane, mask, INT32_MAX - 1, 0));
  EXPECT_FALSE(mask_overlaps_plane(plane.view().plane, mask, 0, INT32_MAX - 2));
  // Only the last mask pixel, (3, 3), reaches the plane, at (0, 0).
  EXPECT_TRUE(mask_overlaps_plane(plane.view().plane, mask, -3, -3));
}

TEST(SimBitPlane, HolderOverlap) {
  OwnedPlane holder = blank_plane(64, 2);
  holder.set(0, 1);
  OwnedPlane mask = blank_plane(64, 2);
  mask.set(32, 1);
  EXPECT_EQ(holder_overlap(holder.view(), mask.view(), 16, 0).error().cause,
            HolderOverlapError::Cause::UnalignedColumn);
  EXPECT_EQ(holder_overlap(holder.view(), mask.view(), 16, 0).error().message(),
            "Holder offset 16 is not aligned to 32 bits");
  // The offset is added to the mask's column: 32 - 32 = 0 meets the holder's pixel, while 0 leaves
  // it at 32 and -64 moves it to -32, outside the holder.
  EXPECT_TRUE(holder_overlap(holder.view(), mask.view(), -32, 0).value());
  EXPECT_FALSE(holder_overlap(holder.view(), mask.view(), 0, 0).value());
  EXPECT_FALSE(holder_overlap(holder.view(), mask.view(), -64, 0).value());

  FootprintView partial = mask.view();
  // A clipped image is refused, not compared within its clip.
  partial.plane.clip_x1 = 10;
  const auto e = holder_overlap(holder.view(), partial, 0, 0).error();
  EXPECT_EQ(e.message(), "ShiftedSource holder overlap requires a full image clip");
  FootprintView odd = holder.view();
  // Rows are compared in 4-byte words, and 6 bytes would end in half a word.
  odd.plane.stride = 6;
  EXPECT_EQ(holder_overlap(odd, mask.view(), 0, 0).error().message(),
            "Target row stride 6 does not contain complete dwords");
}

TEST(SimBitPlane, HolderWorkLimit) {
  OwnedPlane wide_holder = blank_plane(65504, 513);  // 2,047 words x 513 rows
  OwnedPlane wide_mask = blank_plane(65504, 513);
  const auto e = holder_overlap(wide_holder.view(), wide_mask.view(), 0, 0);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error().message(), "Holder overlap needs 1050111 word comparisons; maximum is 1048576");
  // The limit counts the rows that really meet. Shifted by 2 rows, 511 remain, and 2,047 * 511 =
  // 1,046,017 comparisons are within it.
  EXPECT_FALSE(holder_overlap(wide_holder.view(), wide_mask.view(), 0, 2).value());
}

TEST(SimBitPlane, CopyPlaneRows) {
  const PlaneLayout layout = *monochrome_plane_layout(9, 2);
  std::vector<std::uint8_t> storage(layout.valid_len, 0xEE);
  // Two packed bytes for each row, without padding. The lowest bit is the leftmost pixel, so 0x01
  // in the second byte is column 8 and 0x80 in the first is column 7.
  const std::vector<std::uint8_t> packed{0x01, 0x01, 0x80, 0x00};
  const FootprintView v = copy_plane_rows(layout, packed, storage).value();
  // The padding of each row keeps its 0xEE, as only the packed bytes are written.
  EXPECT_EQ(storage, (std::vector<std::uint8_t>{0x01, 0x01, 0xEE, 0xEE, 0x80, 0x00, 0xEE, 0xEE}));
  EXPECT_TRUE(plane_bit_at(v.plane, 8, 0));
  EXPECT_TRUE(plane_bit_at(v.plane, 7, 1));

  std::vector<std::uint8_t> before = storage;
  const std::vector<std::uint8_t> short_packed{0x01, 0x01, 0x80};
  EXPECT_EQ(copy_plane_rows(layout, short_packed, storage).error(),
            (MonochromeStorageError{MonochromeStorageError::Cause::WrongPackedStorageLength, 4, 3}));
  // The lengths are checked before the first write, so a refused copy doesn't leave half a plane.
  EXPECT_EQ(storage, before);
  std::vector<std::uint8_t> wrong(7);
  EXPECT_EQ(copy_plane_rows(layout, packed, wrong).error(),
            (MonochromeStorageError{MonochromeStorageError::Cause::WrongStorageLength, 8, 7}));
  // Both buffers have the lengths that were accepted above, and the zero width is reported first.
  PlaneLayout empty = layout;
  empty.width = 0;
  EXPECT_EQ(copy_plane_rows(empty, packed, storage).error().cause,
            MonochromeStorageError::Cause::EmptyDimensions);
}

// A 4 x 4 mover standing on a terrain floor at row 20 of a 40 x 30 plane.
struct Ground {
  OwnedPlane terrain = blank_plane(40, 30);
  OwnedPlane footprint = filled_plane(4, 4);
  MoverCollisionView view;
  Ground() {
    for (int x = 0; x < 40; ++x)
      for (int y = 20; y < 30; ++y) terrain.set(x, y);
    // The view reads the pixels of the terrain member, so pixels that a test sets later count for
    // the view too.
    view.terrain = terrain.view().plane;
    view.footprint = footprint.view();
    view.category_mask = 0xFFFFFFFF;
  }
};

using test::px;

TEST(SimBitPlane, SettleWalkStep) {
  Ground g;
  // Standing with its bottom row at 19: origin y 16.
  EXPECT_EQ(settle_walk_step(g.view, px(5), px(16), px(1), 65).error(),
            (WalkStepError{WalkStepError::Cause::TooManySteps, 0, 65, 64}));
  // The floor is right below, so the step moves one pixel to the right at the same height.
  EXPECT_EQ(settle_walk_step(g.view, px(5), px(16), px(1), 8).value(), (WalkStep{1, px(6), px(16)}));
  // A ledge 3 pixels high in front of the mover.
  for (int x = 8; x < 40; ++x)
    for (int y = 17; y < 20; ++y) g.terrain.set(x, y);
  // At x = 5 the mover covers columns 5 to 8 and meets the ledge in column 8. It climbs 3 of the 8
  // allowed pixels, from y 16 to 13, and its bottom row is then 16, on top of the ledge.
  EXPECT_EQ(settle_walk_step(g.view, px(4), px(16), px(1), 8).value(), (WalkStep{1, px(5), px(13)}));
  // Without any climb allowed the ledge stops it, and it keeps its old position.
  EXPECT_EQ(settle_walk_step(g.view, px(4), px(16), px(1), 0).value(), (WalkStep{0, px(4), px(16)}));
  // In the air with no steps: no ground within reach.
  EXPECT_EQ(settle_walk_step(g.view, px(1), px(2), px(1), 0).value(), (WalkStep{-1, px(2), px(2)}));
  // The error byte in place of a footprint comes back unchanged from both calls.
  g.view.footprint = std::unexpected(std::uint8_t{3});
  EXPECT_EQ(settle_walk_step(g.view, px(1), px(2), px(1), 1).error().code, 3);
  EXPECT_EQ(mover_blocked_at(g.view, px(1), px(2)).error(), 3);
}

TEST(SimBitPlane, NewBodyContactSkipsBodiesAlreadyTouched) {
  Ground g;
  OwnedPlane body_shape = filled_plane(4, 4);
  std::vector<MoverBody> bodies(2);
  for (auto& b : bodies) {
    b.footprint = body_shape.view();
    b.active = true;
    b.category = 9;
  }
  bodies[0].x = px(10);  // touched at the current position and at the candidate
  bodies[1].x = px(14);  // touched only at the candidate
  g.view.bodies = bodies;
  // At x = 8 the mover covers columns 8 to 11 and touches only the first body, at 10 to 13. At 11
  // it covers 11 to 14 and also reaches the second, at 14 to 17, so index 1 is the new contact.
  g.view.x = px(8);
  const BodyMask mask = BodyMask::of(*g.view.footprint);
  EXPECT_EQ(first_new_body_contact(g.view, mask, px(11), 0), std::optional<std::size_t>{1});
  // Both bodies are of category 9, so asking for category 10 finds neither.
  EXPECT_EQ(first_new_body_contact(g.view, mask, px(11), 0, std::uint8_t{10}), std::nullopt);
  g.view.category_mask = 0;
  EXPECT_EQ(first_new_body_contact(g.view, mask, px(11), 0), std::nullopt);
  g.view.category_mask = 1u << 9;
  EXPECT_TRUE(mover_blocked_at(g.view, px(11), 0).value());
  EXPECT_FALSE(mover_blocked_at(g.view, px(30), 0).value());
  // Rows 18 to 21 reach the floor at row 20. The terrain blocks here although the mask holds only
  // the bit of category 9.
  EXPECT_TRUE(mover_blocked_at(g.view, px(30), px(18)).value());  // the terrain
}

}  // namespace
}  // namespace zk::sim
