/*
 * Checks where a girder may go: a test sets a cursor state, asks for the placement of a tumbet's
 * slot and compares the answer with a rectangle. The fixture owns the terrain, slots, girder bank
 * and change log and hands their addresses to one world value, so a test edits an input in place
 * and the next check sees it. Two negative answers are kept apart: an empty optional means that no
 * girder goes there, an error means that an input was unusable.
 */
#include "zk/terrain_tools/girder_placement.h"

#include <gtest/gtest.h>

#include <memory>

#include "girder_test_data.h"
#include "zk/engine/target_cursor.h"
#include "zk/engine/terrain_changes.h"
#include "zk/masks/footprints.h"
#include "zk/sim/actor_slot.h"
#include "zk/terrain_tools/terrain_stamps.h"

namespace zk::terrain_tools {
namespace {

// Turns whole pixels into the 16.16 fixed-point form of actor and cursor positions. Values must
// stay below 32768, or the product overflows a signed 32-bit integer.
constexpr std::int32_t px(std::int32_t v) {
  return v * 65536;
}

class FixedPlacements final : public GirderPlacementSource {
 public:
  GirderPlacementState state{};
  GirderPlacementState girder_placement_state(std::uint64_t) const override { return state; }
};

masks::OwnedFootprint dot() {
  masks::OwnedFootprint f = *masks::new_mask_plane(1, 1);
  f.set_pixel(0, 0);
  return f;
}

struct PlacementFixture : ::testing::Test {
  // The landscape: solid from row 600 down, and one solid pixel at (1000, 300).
  test::TestTerrain terrain = test::test_terrain(
      1920, 696, [](int x, int y) { return y >= 600 || (x == 1000 && y == 300); }, false,
      [](int, int) { return false; });
  std::unique_ptr<sim::ActorSlotArray> slots = std::make_unique<sim::ActorSlotArray>();
  masks::MatchFootprints footprints{dot(), dot(), {}, {}};
  // Built from footprints, so it must stay declared after it: members are initialised in
  // declaration order.
  masks::MatchHolderFootprints holder_footprints{footprints};
  GirderBank bank;
  MatchGirderBank girders{TerrainStampSources{&bank, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}};
  engine::TerrainChangeLog changes;
  FixedPlacements placements;
  GirderPlacementWorld world;

  PlacementFixture() {
    slots->fill(sim::vacant_actor_slot());
    (*slots)[3] = sim::new_actor_slot(1, 4, 100, px(900), px(500));
    for (GirderCell& cell : bank.cells) {
      cell.width = 100;
      cell.height = 20;
      // The count must equal width times height, 100 * 20 = 2000. Index 1 makes the whole cell
      // opaque, since index 0 is transparent.
      cell.indices.assign(2000, 1);
      cell.bound = true;
    }
    bank.cells[5].width = 7;
    bank.cells[5].height = 3;
    bank.cells[5].indices.assign(21, 1);
    world.placements = &placements;
    world.bank = &bank;
    // Far beyond the distance from (900, 500) to the landscape's corners, so the reach refuses
    // nothing until a test lowers it.
    world.girder_restrict_word = 4000;
    world.clearance = engine::GirderToolContext{
        engine::HolderProfileInputs{&terrain.source, slots.get(), {}, {}, &holder_footprints}, &changes,
        &girders, &girders};
    placements.state = GirderPlacementState{true, 0, px(900), px(200)};
  }

  // Puts the cursor at the fixed-point position (x, y) and checks it for slot 3. An error fails
  // the test here and is then folded into an empty result, so callers can read a missing value as
  // a refused place.
  std::optional<engine::GirderPlacement> place(std::int32_t x, std::int32_t y, std::uint32_t cell = 0) {
    placements.state = GirderPlacementState{true, cell, x, y};
    const auto placed = check_girder_placement(world, 3);
    EXPECT_TRUE(placed.has_value()) << placed.error().message();
    return placed.value_or(std::nullopt);
  }
};

TEST_F(PlacementFixture, CentresTheGirderOnTheCursor) {
  // The fraction 0xFFFF is just under one pixel and is dropped, so the left edge is still 900 - 50
  // = 850.
  const auto placed = place(px(900) + 0xFFFF, px(200));
  ASSERT_TRUE(placed.has_value());
  // An even width w on cursor x = c has its left edge at c - w / 2.
  EXPECT_EQ(*placed, (engine::GirderPlacement{850, 190, 100, 20, 0}));
  const auto odd = place(px(900), px(200), 5);
  ASSERT_TRUE(odd.has_value());
  // Halves of odd sizes round down: 7 / 2 is 3, giving 900 - 3 = 897, and 3 / 2 is 1, giving 200 -
  // 1 = 199.
  EXPECT_EQ(*odd, (engine::GirderPlacement{897, 199, 7, 3, 5}));
}

TEST_F(PlacementFixture, MustLieWhollyInsideTheLandscape) {
  struct Case {
    std::int32_t cursor_x, cursor_y;
    bool placed;
  };
  // Width 100, height 20: the left edge is cursor - 50, the top edge cursor - 10.
  const Case cases[] = {
      {1870, 200, true},                      // touches x = 1920 - width exactly
      {1871, 200, false},                     // one pixel further
      {50, 200, true},                        // left edge at 0
      {49, 200, false},   {900, 10, true},    // top edge at 0
      {900, 9, false},    {900, 687, false},  // bottom edge beyond 696
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cursor_x << ", " << c.cursor_y);
    world.girder_restrict_word = 4000;
    EXPECT_EQ(place(px(c.cursor_x), px(c.cursor_y)).has_value(), c.placed);
  }
}

TEST_F(PlacementFixture, StaysWithinTheConfiguredReach) {
  // The tumbet stands at (900, 500); the girder's top-left corner is (850, 190): 50 + 310 = 360.
  world.girder_restrict_word = 400;
  EXPECT_TRUE(place(px(900), px(200)).has_value());
  // The reach is inclusive: a distance of 360 passes with 360 and is refused with 359.
  world.girder_restrict_word = 360;
  EXPECT_TRUE(place(px(900), px(200)).has_value());
  world.girder_restrict_word = 359;
  EXPECT_FALSE(place(px(900), px(200)).has_value());
}

TEST_F(PlacementFixture, MayNotOverlapTheTerrainOrTheChangedTerrain) {
  // The solid pixel at (1000, 300) lies inside a girder centred on (1000, 305).
  EXPECT_FALSE(place(px(1000), px(305)).has_value());
  EXPECT_TRUE(place(px(1000), px(200)).has_value());
  // A girder placed earlier this turn blocks the same place through the change log.
  ASSERT_TRUE(
      queue_girder_stamp(&bank, changes, false, engine::GirderPlacement{950, 190, 100, 20, 0}).has_value());
  // The base terrain is unchanged; the check meets rows 190 to 209 through the log. Moving the
  // cursor to 150 gives rows 140 to 159, which are clear again.
  EXPECT_FALSE(place(px(1000), px(200)).has_value());
  EXPECT_TRUE(place(px(1000), px(150)).has_value());
}

TEST_F(PlacementFixture, GivesNoPlacementWithoutAnAdmittedOneOrAnActor) {
  placements.state = GirderPlacementState{false, 0, px(900), px(200)};
  EXPECT_EQ(check_girder_placement(world, 3).value(), std::nullopt);
  placements.state = GirderPlacementState{true, 0, px(900), px(200)};
  EXPECT_EQ(check_girder_placement(world, 4).value(), std::nullopt);  // a vacant slot
  // Unlike a vacant slot, which is an ordinary "no placement", slot 48 is an error.
  EXPECT_FALSE(check_girder_placement(world, 48).has_value());
}

TEST_F(PlacementFixture, RefusesAMissingImageBankOrSize) {
  // Cells are numbered 0 to 17, so 18 is the first one without an image.
  placements.state = GirderPlacementState{true, 18, px(900), px(200)};
  EXPECT_EQ(check_girder_placement(world, 3).error().message(), engine::kGirderSourceImageUnavailable);
  placements.state.cell = 1;
  bank.cells[1].width = 0;
  EXPECT_EQ(check_girder_placement(world, 3).error().message(), engine::kGirderSourceDimensionsInvalid);
  world.bank = nullptr;
  EXPECT_EQ(check_girder_placement(world, 3).error().message(), kGirderBankUnavailable);
}

TEST_F(PlacementFixture, AnswersTheEngineThroughItsInterface) {
  MatchGirderPlacementCheck check(world);
  engine::GirderPlacementCheck& engine_check = check;
  const auto placed = engine_check.check_girder_placement(3);
  ASSERT_TRUE(placed.has_value());
  EXPECT_EQ(*placed, (engine::GirderPlacement{850, 190, 100, 20, 0}));
}

TEST_F(PlacementFixture, TheCursorReadsTheCellSizes) {
  const engine::CursorGirderImages images = cursor_girder_images(&bank, &girders);
  EXPECT_EQ(images.bank, &girders);
  EXPECT_EQ(images.sizes[0], (engine::GirderImageSize{100, 20}));
  EXPECT_EQ(images.sizes[5], (engine::GirderImageSize{7, 3}));
  // Without image data the cursor gets no bank at all, even though an overlap bank is passed in.
  const engine::CursorGirderImages none = cursor_girder_images(nullptr, &girders);
  EXPECT_EQ(none.bank, nullptr);
}

}  // namespace
}  // namespace zk::terrain_tools
