/*
 * Exercises footprints, which are one-bit pixel planes carrying a draw offset, from the making of
 * a plane to its use in collision. Test images and planes are built in memory, so each expected
 * size, offset and error sentence can be worked out from the numbers in the test. The checks
 * follow the data: allocate a plane, cut footprints out of an 8-bit image, grow one, pick one by
 * selector, then hand them to the collision rows, the entry list and the overlap check. Later
 * tests start from one small fixture and add or replace footprints to reach the refused cases.
 */
#include "zk/masks/footprints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zk/engine/projectile_record.h"
#include "zk/testkit/img_writer.h"

namespace zk::masks {
namespace {

// An 8-bit masks image `width` x `height` whose pixel (x, y) is `solid(x, y)` (1) or 0.
template <typename Solid>
std::vector<std::uint8_t> masks_image(std::uint16_t width, std::uint16_t height, Solid solid) {
  testkit::ImgSpec image;
  image.name = "masks";
  image.width = width;
  image.height = height;
  // Pixels are stored row by row without padding, so (x, y) lies at y * width + x. The product is
  // formed in std::size_t because two 16-bit sides multiplied as int could overflow.
  image.pixels.resize(std::size_t{width} * height);
  for (std::uint16_t y = 0; y < height; ++y) {
    for (std::uint16_t x = 0; x < width; ++x) image.pixels[std::size_t{y} * width + x] = solid(x, y) ? 1 : 0;
  }
  return testkit::write_img(image);
}

OwnedFootprint solid_footprint(std::uint16_t width, std::uint16_t height, std::int32_t ox, std::int32_t oy) {
  // The result is dereferenced without a check, so both sides must be non-zero: new_mask_plane
  // refuses an empty side.
  OwnedFootprint f = *new_mask_plane(width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) f.set_pixel(x, y);
  }
  // The offset is the top left corner relative to the body's position. With -3, a body at x 100
  // has its first column at 97.
  f.offset_x = ox;
  f.offset_y = oy;
  return f;
}

TEST(MatchFootprints, NewPlanesHaveTheirStrideAndValidLength) {
  struct Case {
    std::uint16_t width, height;
    std::uint64_t stride, valid;
  };
  // Rows are padded to whole 4-byte words: 9 pixels fit in one word (stride 4) and 33 need two
  // (stride 8). The valid length is stride times height, so 9 by 16 gives 4 * 16 = 64 bytes.
  for (const Case c : {Case{9, 16, 4, 64}, Case{33, 1, 8, 8}, Case{1, 1, 4, 4}}) {
    const auto f = new_mask_plane(c.width, c.height);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->stride, c.stride);
    EXPECT_EQ(f->valid_length, c.valid);
    EXPECT_EQ(f->rows.size(), c.valid);
    // Both sides share one 32-bit word, height in the upper half and width in the lower, which is
    // why a side has to fit in 16 bits.
    EXPECT_EQ(f->size, std::uint32_t{c.height} << 16 | c.width);
    EXPECT_EQ(f->clip_x1, c.width);
    EXPECT_EQ(f->clip_y1, c.height);
    EXPECT_EQ(f->offset_x, 0);
  }
  // A plane with no columns or no rows is refused instead of being made empty.
  EXPECT_FALSE(new_mask_plane(0, 5).has_value());
  EXPECT_FALSE(new_mask_plane(5, 0).has_value());
}

TEST(MatchFootprints, TheTumbetAndProjectileFootprintsAreCutFromTheMasksImage) {
  // Solid everywhere but one hole at (14, 11): the tumbet footprint's pixel (1, 1).
  const auto image = masks_image(60, 30, [](int x, int y) { return !(x == 14 && y == 11); });
  // The hole at image pixel (14, 11) shows up as footprint pixel (1, 1), so this also pins the
  // rectangle's top left corner to (13, 10). A cut shifted by one pixel would move the hole and
  // fail the checks below.
  const auto tumbet = extract_mask_footprint(image, kTumbetMaskRectangle, kTumbetMaskHotspot);
  ASSERT_TRUE(tumbet.has_value()) << tumbet.error().message();
  EXPECT_EQ(tumbet->width(), 9);
  EXPECT_EQ(tumbet->height(), 16);
  // The hotspot comes back negated as the offset: the footprint begins 4 pixels left of and 9
  // above the position.
  EXPECT_EQ(tumbet->offset_x, -4);
  EXPECT_EQ(tumbet->offset_y, -9);
  EXPECT_TRUE(tumbet->pixel(0, 0));
  EXPECT_FALSE(tumbet->pixel(1, 1));
  // The last pixel of the 9 by 16 footprint, so the far edges are covered as well as the near
  // ones.
  EXPECT_TRUE(tumbet->pixel(8, 15));
  const auto projectile = extract_mask_footprint(image, kProjectileMaskRectangle, kProjectileMaskHotspot);
  ASSERT_TRUE(projectile.has_value());
  EXPECT_EQ(projectile->width(), 7);
  EXPECT_EQ(projectile->height(), 5);
  EXPECT_EQ(projectile->offset_x, -3);
  EXPECT_EQ(projectile->offset_y, -2);
}

TEST(MatchFootprints, AMasksImageTooNarrowOrNotIndexedIsRefused) {
  // Width 51 still holds the tumbet rectangle but not the projectile one, so a single image shows
  // that the bounds are tested against the rectangle asked for and not against one fixed image
  // size.
  const auto narrow = masks_image(51, 30, [](int, int) { return true; });
  EXPECT_TRUE(extract_mask_footprint(narrow, kTumbetMaskRectangle, kTumbetMaskHotspot).has_value());
  const auto refused = extract_mask_footprint(narrow, kProjectileMaskRectangle, kProjectileMaskHotspot);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kMasksImageUnsupported);

  // Large enough for the rectangle, so the refusal comes from the pixel depth alone.
  testkit::ImgSpec one_bit;
  one_bit.eight_bits = false;
  one_bit.width = 60;
  one_bit.height = 30;
  const auto bits = testkit::write_img(one_bit);
  EXPECT_EQ(extract_mask_footprint(bits, kTumbetMaskRectangle, kTumbetMaskHotspot).error().message(),
            kMasksImageUnsupported);

  // One extra byte after an otherwise accepted record is enough for a refusal, so the record has
  // to fill its buffer exactly.
  auto trailing = narrow;
  trailing.push_back(0);
  const auto with_tail = extract_mask_footprint(trailing, kTumbetMaskRectangle, kTumbetMaskHotspot);
  ASSERT_FALSE(with_tail.has_value());
  // rfind with start 0 can match at the front alone, so this asks whether the message begins with
  // the prefix and leaves its ending free.
  EXPECT_EQ(with_tail.error().message().rfind("invalid or unsupported IMG record: ", 0), 0u) << with_tail.error().message();

  const std::vector<std::uint8_t> garbage{'N', 'O', 'P', 'E'};
  EXPECT_EQ(extract_mask_footprint(garbage, kTumbetMaskRectangle, kTumbetMaskHotspot).error().message().rfind(
                "invalid or unsupported IMG record: ", 0),
            0u);
}

TEST(MatchFootprints, GrowingASinglePixelGivesAnElevenSquareBlock) {
  OwnedFootprint dot = *new_mask_plane(1, 1);
  dot.set_pixel(0, 0);
  // Growing by 5 on each side adds 10 to width and height, and the offset moves by -5 so that the
  // block stays centred on the source pixel: 1 + 10 = 11, 0 - 5 = -5.
  const auto grown = dilate_holder_footprint(dot);
  ASSERT_TRUE(grown.has_value());
  EXPECT_EQ(grown->width(), 11);
  EXPECT_EQ(grown->height(), 11);
  EXPECT_EQ(grown->offset_x, -5);
  EXPECT_EQ(grown->offset_y, -5);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 11; ++x) EXPECT_TRUE(grown->pixel(x, y)) << x << "," << y;
  }
  // A hole stays only where no set pixel lies within 5 pixels.
  OwnedFootprint pair = *new_mask_plane(20, 1);
  pair.set_pixel(0, 0);
  pair.set_pixel(19, 0);
  // The 20 by 1 strip grows to 30 by 11. In output columns the pixel at 0 covers 0 to 10 and the
  // one at 19 covers 19 to 29, so exactly columns 11 to 18 stay empty; the checks sit on both
  // edges of that gap.
  const auto ring = dilate_holder_footprint(pair);
  ASSERT_TRUE(ring.has_value());
  EXPECT_TRUE(ring->pixel(10, 5));
  EXPECT_FALSE(ring->pixel(11, 5));
  EXPECT_FALSE(ring->pixel(18, 5));
  EXPECT_TRUE(ring->pixel(19, 5));
}

// Pixels in clusters, runs and gaps of every width near the square's: the grown footprint holds a
// pixel exactly where a set pixel lies at most 10 to its left and 10 above it.
TEST(MatchFootprints, GrowingSetsTheSquareBelowAndRightOfEverySetPixel) {
  constexpr int kWidth = 43;
  constexpr int kHeight = 29;
  OwnedFootprint shape = *new_mask_plane(kWidth, kHeight);
  // A fixed seed and wrapping 32-bit arithmetic give the same pattern on every run, so a failure
  // can be repeated.
  std::uint32_t bits = 0x2545F491U;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      bits = bits * 1664525U + 1013904223U;
      // Sparse in the top half, dense in the bottom rows, a long run in row 20.
      const std::uint32_t threshold = y < kHeight / 2 ? 8U : 90U;
      // The top byte ranges over 0 to 255, so threshold 8 sets about 3 percent of the pixels and
      // 90 about 35 percent. The run in row 20 covers x 7 to 30.
      if ((bits >> 24) % 256U < threshold || (y == 20 && x >= 7 && x < 31)) shape.set_pixel(x, y);
    }
  }
  const auto grown = dilate_holder_footprint(shape);
  ASSERT_TRUE(grown.has_value());
  ASSERT_EQ(grown->width(), kWidth + 10);
  ASSERT_EQ(grown->height(), kHeight + 10);
  for (int y = 0; y < kHeight + 10; ++y) {
    for (int x = 0; x < kWidth + 10; ++x) {
      bool near = false;
      // A plain search serves as the reference. It also asks for pixels outside the shape, such as
      // (-10, -10) for output (0, 0), and counts on pixel() giving false there.
      for (int i = y - 10; i <= y && !near; ++i)
        for (int j = x - 10; j <= x && !near; ++j) near = shape.pixel(j, i);
      EXPECT_EQ(grown->pixel(x, y), near) << x << "," << y;
    }
  }
}

TEST(MatchFootprints, GrowingIsBoundedBySide) {
  // The grown side must still fit in 16 bits: 65,525 + 10 = 65,535 is the largest that does, and
  // 65,526 + 10 = 65,536 is refused. The planes are left blank, as the limit depends on the sides
  // and not on the pixels.
  OwnedFootprint wide = *new_mask_plane(65'525, 1);
  EXPECT_TRUE(dilate_holder_footprint(wide).has_value());
  OwnedFootprint wider = *new_mask_plane(65'526, 1);
  EXPECT_EQ(dilate_holder_footprint(wider).error().message(), kHolderWidthOverflow);
  OwnedFootprint taller = *new_mask_plane(1, 65'526);
  EXPECT_EQ(dilate_holder_footprint(taller).error().message(), kHolderHeightOverflow);
}

TEST(MatchFootprintsDeathTest, ABufferOfTheWrongLengthIsABrokenInvariant) {
  OwnedFootprint f = *new_mask_plane(8, 8);
  // An 8 by 8 plane needs 4 * 8 = 32 bytes, and now holds 31. This ends the process instead of
  // returning an error, hence the death test.
  f.rows.pop_back();
  EXPECT_DEATH((void)owned_footprint_view(f), "valid length");
}

MatchFootprints match_footprints() {
  // The optional footprints (selector5 and world_objects) stay unset, so tests begin in the state
  // where those selectors are refused.
  MatchFootprints f;
  f.tumbet = solid_footprint(9, 16, -4, -9);
  f.projectile = solid_footprint(7, 5, -3, -2);
  return f;
}

TEST(MatchFootprints, SelectorsResolveToTheirFootprintsOrAreRefused) {
  MatchFootprints f = match_footprints();
  // The result is compared by address: the selector hands out a pointer into `f`, not a copy, so
  // it is good for as long as that footprint stays in place.
  EXPECT_EQ(*select_projectile_footprint(f, 3), &f.projectile);
  EXPECT_EQ(select_projectile_footprint(f, 5).error().message(), kSelector5Unavailable);
  EXPECT_EQ(select_projectile_footprint(f, 4).error().message(), kWorldObjectFootprintUnavailable);
  EXPECT_EQ(select_projectile_footprint(f, 6).error().message(), kWorldObjectFootprintUnavailable);
  // Selectors 2 and 7 lie just outside the range 3 to 6 and get a different sentence from known
  // selectors whose footprint is absent.
  EXPECT_EQ(select_projectile_footprint(f, 2).error().message(), "The projectile footprint selector 2 is unsupported.");
  EXPECT_EQ(select_projectile_footprint(f, 7).error().message(), "The projectile footprint selector 7 is unsupported.");
  f.selector5 = solid_footprint(3, 3, -1, -1);
  f.world_objects = std::array<OwnedFootprint, 2>{solid_footprint(10, 10, -5, -5), solid_footprint(12, 14, -6, -7)};
  EXPECT_EQ(*select_projectile_footprint(f, 5), &*f.selector5);
  EXPECT_EQ(*select_projectile_footprint(f, 4), &(*f.world_objects)[0]);
  EXPECT_EQ(*select_projectile_footprint(f, 6), &(*f.world_objects)[1]);

  const MatchHolderFootprints holders(f);
  EXPECT_EQ(holders.actor_footprint()->offset_y, -9);
  // The grave footprint is 7 wide like the projectile's, not 9 like the tumbet's.
  EXPECT_EQ(holders.grave_footprint()->footprint.width, 7);
  const auto six = holders.select_projectile_footprint(6);
  ASSERT_TRUE(six.has_value());
  EXPECT_EQ(six->offset_x, -6);
  EXPECT_EQ(six->footprint.height, 14);
}

TEST(MatchFootprints, CheckedCollisionFootprintsCarryTheRowsAndBothFootprints) {
  MatchFootprints f = match_footprints();
  sim::ActorSlotArray slots;
  slots.fill(sim::vacant_actor_slot());
  slots[3] = sim::new_actor_slot(1, 4, 100, 640 << 16, 200 << 16);
  // Speeds and positions are 16.16 fixed point, so 0x18000 is 1.5 pixels.
  slots[3].movement.vx = 0x18000;
  slots[5] = sim::new_actor_slot(1, 6, 100, 10 << 16, 20 << 16);
  // An occupied slot whose body is switched off, to tell it apart from the vacant ones: its row
  // state must be 0.
  slots[5].movement.body_active = 0;
  const sim::BitPlane terrain{};
  const auto checked = checked_collision_footprints(f, slots, terrain);
  ASSERT_TRUE(checked.has_value());
  EXPECT_EQ(checked->rows[0].state, engine::kActorRowEmpty);
  EXPECT_EQ(checked->rows[3].state, engine::kActorRowActive);
  EXPECT_EQ(checked->rows[3].x, 640 << 16);
  EXPECT_EQ(checked->rows[3].vx, 0x18000);
  EXPECT_EQ(checked->rows[3].mode, 101u);
  EXPECT_EQ(checked->rows[3].category, 9u);
  EXPECT_EQ(checked->rows[5].state, 0u);
  EXPECT_EQ(checked->projectile_width, 7u);
  EXPECT_EQ(checked->projectile_height, 5u);
  // The projectile's origin is its offset with the sign turned (-3 becomes 3), while the tumbet's
  // offset is passed on with its sign. Mixing the two up would shift a footprint by twice its
  // offset.
  EXPECT_EQ(checked->projectile_origin_x, 3);
  EXPECT_EQ(checked->projectile_origin_y, 2);
  EXPECT_EQ(checked->tumbet_offset_x, -4);
  EXPECT_EQ(checked->tumbet_offset_y, -9);

  // A plane of 1024 by 1024 pixels still passes, and one more column is refused.
  f.projectile = *new_mask_plane(1024, 1024);
  EXPECT_TRUE(checked_collision_footprints(f, slots, terrain).has_value());
  f.projectile = *new_mask_plane(1025, 1024);
  EXPECT_EQ(checked_collision_footprints(f, slots, terrain).error().message(),
            "The checked collision footprints are unavailable: stamp extent exceeds the pixel-query limit");
}

engine::ProjectileRecord body_at(std::int32_t kind, std::int32_t x, std::int32_t y) {
  // Takes whole pixels and stores them as 16.16 fixed point; every other field keeps its default,
  // so callers set the mine and detonating flags themselves.
  engine::ProjectileRecord r;
  r.world.present = kind;
  r.body.x = x << 16;
  r.body.y = y << 16;
  return r;
}

TEST(MatchFootprints, WorldBodiesHaveCollisionEntriesByKind) {
  MatchFootprints f = match_footprints();
  f.world_objects = std::array<OwnedFootprint, 2>{solid_footprint(10, 10, -5, -5), solid_footprint(12, 14, -6, -7)};
  engine::ProjectileTable table(6, engine::vacant_projectile_record());
  table[0] = body_at(2, 100, 50);  // crate
  table[1] = body_at(-1, 10, 10);  // weapon body without a mine part: no entry
  table[2] = body_at(-1, 20, 20);
  table[2].mine.present = 1;
  table[2].body.detonating = 1;
  table[4] = body_at(3, 30, 30);
  // Entries are packed while `index` keeps the table slot: slots 0, 2 and 4 give three entries,
  // and slots 1, 3 and 5 are skipped.
  const auto entries = projectile_collision_entries(table, f);
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].index, 0u);
  EXPECT_EQ((*entries)[0].category, 14u);
  // Kind 2 takes world object footprint 0 (offset -5), and kind 3 below takes footprint 1 (width
  // 12).
  EXPECT_EQ((*entries)[0].offset_x, -5);
  EXPECT_EQ((*entries)[0].active, 1u);
  EXPECT_EQ((*entries)[0].weapon_task, 0u);
  EXPECT_EQ((*entries)[1].index, 2u);
  EXPECT_EQ((*entries)[1].category, 13u);
  EXPECT_EQ((*entries)[1].weapon_task, 1u);
  EXPECT_EQ((*entries)[1].active, 0u);  // its second flag is set
  EXPECT_EQ((*entries)[2].category, 23u);
  EXPECT_EQ((*entries)[2].footprint.width, 12);

  // One body without its footprint fails the whole call, so no partial list comes back.
  f.world_objects.reset();
  EXPECT_EQ(projectile_collision_entries(table, f).error().message(), kWorldObjectFootprintUnavailable);
}

TEST(MatchFootprints, SelectorFootprintsOverlapATargetAtItsPosition) {
  MatchFootprints f = match_footprints();
  const engine::ProjectileRecord target = body_at(1, 100, 100);  // selector 3: x 97..103, y 98..102
  struct Case {
    std::int32_t x, y;
    bool overlaps;
  };
  // The moving footprint is 7 by 5 as well. At x 106 it covers 103 to 109 and shares column 103
  // with the target; at 107 it starts at 104 and misses. Downward, y 104 covers 102 to 106 and
  // shares row 102, and 105 misses.
  for (const Case c : {Case{100, 100, true}, Case{106, 100, true}, Case{107, 100, false}, Case{93, 100, false},
                       Case{94, 100, true}, Case{100, 104, true}, Case{100, 105, false}}) {
    const auto hit = footprint_overlaps_task(f, 3, c.x << 16, c.y << 16, target);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(*hit, c.overlaps) << c.x << "," << c.y;
  }
  // Positions round toward minus infinity.
  EXPECT_FALSE(*footprint_overlaps_task(f, 3, (107 << 16) - 1 + 1, 100 << 16, target));
  // One fixed-point unit below 107 rounds down to 106, which still touches; rounding to nearest
  // would give 107 and a miss.
  EXPECT_TRUE(*footprint_overlaps_task(f, 3, (107 << 16) - 1, 100 << 16, target));
  EXPECT_EQ(footprint_overlaps_task(f, 4, 0, 0, target).error().message(), kWorldObjectFootprintUnavailable);
  // The size limit holds for this check too, here with the bare sentence and no collision prefix.
  f.projectile = *new_mask_plane(1025, 1024);
  EXPECT_EQ(footprint_overlaps_task(f, 3, 0, 0, target).error().message(), "stamp extent exceeds the pixel-query limit");
}

}  // namespace
}  // namespace zk::masks
