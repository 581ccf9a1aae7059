// The target cursor: the admission of an aimed point, the teleport's free-row search and the girder's
// slide into the playfield with its reach and placement checks, on a prepared match.
#include "zk/engine/target_cursor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sim_test_support.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/terrain_adapters.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/contact_registry.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine::target_cursor_test {
namespace {

using base::TextError;
using sim::FixedPair;
using sim::test::px;

std::unique_ptr<MatchEngine> match_with_turn(bool roof = false) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 3);
  recipe.roof = roof;
  auto prepared = match_testkit::build_prepared_match(recipe);
  EXPECT_TRUE(prepared.has_value()) << prepared.error();
  auto engine = build_match_engine(std::move(*prepared));
  // Team 1's first tumbet (slot 0) acts; it stands at pixel (300, 200).
  engine->turn.owner_present = 1;
  engine->turn.owner_team = 1;
  engine->turn.owner_member = 1;
  sim::MatchActorSlot& actor = engine->actors.edit(0);
  actor.movement.x = px(300);
  actor.movement.y = px(200);
  return engine;
}

class FakeControls final : public TargetingControls {
 public:
  SlotTargeting targeting{1, 0, 0};
  mutable std::vector<std::uint64_t> asked;
  SlotTargeting slot_targeting(std::uint64_t slot) const override {
    asked.push_back(slot);
    return targeting;
  }
};

// A registry in which one body of category 9 covers the column `column` from row `first` to row
// `last` (inclusive); the query mask is one pixel.
class ColumnHolders final : public HolderConstraints {
 public:
  sim::test::OwnedPlane dot = sim::test::filled_plane(1, 1);
  sim::test::OwnedPlane column_shape{};
  std::int32_t column = 0;
  std::int32_t first = 0;
  bool blocked = false;
  bool missing_shape = false;
  std::optional<std::string> failure;
  mutable std::vector<std::uint32_t> identities, selections;

  void block(std::int32_t x, std::int32_t from, std::int32_t to) {
    column = x;
    first = from;
    column_shape = sim::test::filled_plane(1, static_cast<std::uint16_t>(to - from + 1));
    blocked = true;
  }

  std::expected<sim::ContactRegistry, TextError> build_holder_constraints(
      const terrain_source::TerrainLayoutView&, std::span<const std::uint8_t>, std::uint32_t own_identity,
      std::uint32_t selected) const override {
    identities.push_back(own_identity);
    selections.push_back(selected);
    if (failure) return std::unexpected(TextError(*failure));
    sim::ContactRegistry r;
    r.query_mask = sim::BodyMask::of(dot.view());
    r.self_identity = own_identity;
    r.category_mask = selected;
    // The acting tumbet itself stands in the registry too; its identity keeps it out of the answers.
    r.bodies.push_back(sim::ContactBody{own_identity, px(column), px(first), true});
    r.shapes.push_back(sim::ContactShape::at(dot.view(), 0, 0));
    r.categories[9].push_back(0u);
    if (blocked) {
      r.bodies.push_back(sim::ContactBody{100, px(column), px(first), true});
      r.shapes.push_back(missing_shape ? sim::ContactShape::missing("no footprint for this holder")
                                       : sim::ContactShape::at(column_shape.view(), 0, 0));
      r.categories[9].push_back(1u);
    }
    return r;
  }
};

struct TeleportFixture : ::testing::Test {
  std::unique_ptr<MatchEngine> engine = match_with_turn();
  FakeControls controls;
  ColumnHolders holders;
  TargetCursorWorld world{&controls, &holders, {}, {}, nullptr, nullptr};
  std::optional<std::string> refusal;

  CursorPoint teleport(std::int32_t x, std::int32_t y) {
    return resolve_target_cursor(refusal, *engine, world, x, y, true, false);
  }
};

TEST_F(TeleportFixture, AFreePointIsTakenWithItsFractionsCleared) {
  const CursorPoint p = teleport(px(500) + 0x8000, px(300) + 0x4321);
  ASSERT_TRUE(p.has_value()) << refusal.value_or("");
  EXPECT_EQ(*p, (FixedPair{px(500), px(300)}));
  EXPECT_FALSE(refusal.has_value());
  // One registry, for the acting slot and the teleport's categories.
  EXPECT_EQ(holders.identities, std::vector<std::uint32_t>{0});
  EXPECT_EQ(holders.selections, std::vector<std::uint32_t>{kTeleportHolderCategories});
}

TEST_F(TeleportFixture, SearchesUpwardFirstThenDownward) {
  struct Case {
    std::int32_t from, to;  // blocked rows of the clicked column
    std::int32_t row;       // the row found
  };
  const Case cases[] = {
      {300, 300, 299},  // the row above
      {270, 300, 269},  // the last row tried above
      {269, 300, 301},  // all 31 rows above blocked: the row below
      {269, 330, 331},  // the last row tried below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    holders.block(500, c.from, c.to);
    const CursorPoint p = teleport(px(500), px(300));
    ASSERT_TRUE(p.has_value()) << refusal.value_or("");
    EXPECT_EQ(*p, (FixedPair{px(500), px(c.row)}));
  }
}

TEST_F(TeleportFixture, NothingFreeWithin31RowsIsRefused) {
  holders.block(500, 269, 331);
  refusal = "an earlier text";
  EXPECT_FALSE(teleport(px(500), px(300)).has_value());
  EXPECT_EQ(refusal, std::string(kNoFreeTeleportPosition));
  EXPECT_EQ(holders.identities.size(), 1u);  // built once for all 63 queries
}

TEST_F(TeleportFixture, UnderARoofRowsZeroToSevenAreNeverTried) {
  holders.block(500, 8, 39);
  // Without a roof row 7 is free above the click at row 9.
  ASSERT_EQ(teleport(px(500), px(9)), (CursorPoint{FixedPair{px(500), px(7)}}));
  // Under a roof only row 8 is tried upward, then rows 10 to 40 downward.
  engine->terrain.roof = true;
  EXPECT_EQ(teleport(px(500), px(9)), (CursorPoint{FixedPair{px(500), px(40)}}));
  holders.block(500, 8, 40);
  EXPECT_FALSE(teleport(px(500), px(9)).has_value());
  EXPECT_EQ(refusal, std::string(kNoFreeTeleportPosition));
}

TEST_F(TeleportFixture, WithoutARoofTheUpwardSearchMayGiveANegativeRow) {
  holders.block(500, 0, 36);
  EXPECT_EQ(teleport(px(500), px(5)), (CursorPoint{FixedPair{px(500), px(-1)}}));
}

TEST_F(TeleportFixture, RefusalsCarryTheirTexts) {
  {
    engine->turn.owner_present = 0;
    EXPECT_FALSE(teleport(px(500), px(300)).has_value());
    EXPECT_EQ(refusal, std::string(kNoClickedTargetOwner));
    engine->turn.owner_present = 1;
  }
  {
    engine->turn.owner_member = 8;  // slot 7: no tumbet there
    EXPECT_FALSE(teleport(px(500), px(300)).has_value());
    EXPECT_EQ(refusal, std::string(kClickedTargetActorUnavailable));
    EXPECT_TRUE(holders.identities.empty());
    engine->turn.owner_member = 1;
  }
  {
    holders.failure = "FC has no checked strike payload holder profile.";
    EXPECT_FALSE(teleport(px(500), px(300)).has_value());
    EXPECT_EQ(refusal, std::string("FC has no checked strike payload holder profile."));
    holders.failure.reset();
  }
  {
    holders.block(500, 300, 300);
    holders.missing_shape = true;
    EXPECT_FALSE(teleport(px(500), px(300)).has_value());
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->find("no footprint for this holder"), std::string::npos) << *refusal;
  }
}

TEST_F(TeleportFixture, TheTeleportFlagWinsOverTheGirderFlag) {
  holders.block(500, 300, 300);
  EXPECT_EQ(resolve_target_cursor(refusal, *engine, world, px(500), px(300), true, true),
            (CursorPoint{FixedPair{px(500), px(299)}}));
}

TEST(TargetCursor, WithBothFlagsClearAnyPointIsReturnedUnchanged) {
  auto engine = match_with_turn();
  engine->turn.owner_present = 0;
  std::optional<std::string> refusal;
  const TargetCursorWorld world{};
  for (const FixedPair p :
       {FixedPair{-5, -7}, FixedPair{px(30000) + 3, px(-2000)}, FixedPair{px(10), px(10)}}) {
    EXPECT_EQ(resolve_target_cursor(refusal, *engine, world, p.x, p.y, false, false), CursorPoint{p});
  }
  EXPECT_FALSE(refusal.has_value());
}

TEST(TargetCursorDeathTest, AnActiveTurnBeyondTheSlotTableIsABrokenInvariant) {
  auto engine = match_with_turn();
  engine->turn.owner_team = 0;  // (0 - 1) as a byte is 255
  FakeControls controls;
  ColumnHolders holders;
  const TargetCursorWorld world{&controls, &holders, {}, {}, nullptr, nullptr};
  std::optional<std::string> refusal;
  EXPECT_DEATH(static_cast<void>(resolve_target_cursor(refusal, *engine, world, 0, 0, true, false)),
               "active turn names an actor slot");
  EXPECT_DEATH(static_cast<void>(resolve_target_cursor(refusal, *engine, world, 0, 0, false, true)),
               "active turn names an actor slot");
}

// ---------------------------------------------------------------------------------------------
// The admission query.

TEST(QueryTargetCursor, AnOrdinaryWeaponTakesPointsOnTheTerrain) {
  auto engine = match_with_turn();
  FakeControls controls;
  const std::int32_t w = engine->terrain.dimensions() & 0xFFFF;
  const std::int32_t h = static_cast<std::int32_t>(engine->terrain.dimensions() >> 16);
  ASSERT_GT(w, 0);
  struct Case {
    std::int32_t x, y;
    bool admitted;
  };
  const Case cases[] = {
      {px(100) + 77, px(50) + 3, true},
      {0, 0, true},
      {px(w) - 1, px(h) - 1, true},
      {px(w), px(10), false},
      {px(10), px(h), false},
      {-1, px(10), false},
      {px(10), -1, false},
      {px(100), px(-10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    const CursorPoint p = query_target_cursor(*engine, controls, c.x, c.y);
    const CursorPoint expected = c.admitted ? CursorPoint{FixedPair{c.x, c.y}} : CursorPoint{};
    EXPECT_EQ(p, expected);
  }
  EXPECT_EQ(controls.asked.front(), 0u);
}

TEST(QueryTargetCursor, TheTeleportTakesTheAcceptedWorldPosition) {
  auto engine = match_with_turn();
  engine->configuration.weapons.resize(3);
  engine->configuration.weapons[2].id = kTeleportWeaponId;
  FakeControls controls;
  controls.targeting.selected_weapon = 2;
  // A whole-pixel point above the open terrain is a teleport target; with a fraction it is not.
  for (const auto& [x, y] :
       {std::pair{px(100), px(-10)}, std::pair{px(100) + 1, px(-10)}, std::pair{px(100), px(50) + 9}}) {
    const CursorPoint expected = checked_world_position(engine->terrain, x, y);
    EXPECT_EQ(query_target_cursor(*engine, controls, x, y), expected);
  }
  EXPECT_TRUE(query_target_cursor(*engine, controls, px(100), px(-10)).has_value());
  // Another weapon refuses the point above the terrain; so does an entry beyond the weapon list.
  controls.targeting.selected_weapon = 1;
  EXPECT_FALSE(query_target_cursor(*engine, controls, px(100), px(-10)).has_value());
  controls.targeting.selected_weapon = 3;
  EXPECT_FALSE(query_target_cursor(*engine, controls, px(100), px(-10)).has_value());
}

TEST(QueryTargetCursor, NothingIsAdmittedWithoutATargetingActor) {
  auto engine = match_with_turn();
  FakeControls controls;
  controls.targeting.targeting = 0;
  EXPECT_FALSE(query_target_cursor(*engine, controls, px(10), px(10)).has_value());
  controls.targeting.targeting = 1;
  controls.asked.clear();
  engine->turn.owner_present = 0;
  EXPECT_FALSE(query_target_cursor(*engine, controls, px(10), px(10)).has_value());
  // An acting slot beyond the table is no target owner (the query does not end the program).
  engine->turn.owner_present = 1;
  engine->turn.owner_team = 7;  // slot 48
  EXPECT_FALSE(query_target_cursor(*engine, controls, px(10), px(10)).has_value());
  EXPECT_TRUE(controls.asked.empty());
}

// ---------------------------------------------------------------------------------------------
// The girder.

// Answers whether the image's rectangle, top-left at the position, covers a set pixel of the plane.
class RectangleBank final : public GirderBank {
 public:
  std::array<GirderImageSize, kGirderImages> sizes{};
  std::optional<std::string> failure;
  mutable std::vector<std::pair<std::uint32_t, FixedPair>> asked;

  std::expected<bool, TextError> girder_overlaps_plane(std::uint32_t image, const sim::BitPlane& plane,
                                                       FixedPair position) const override {
    asked.emplace_back(image, position);
    if (failure) return std::unexpected(TextError(*failure));
    const GirderImageSize s = sizes[image];
    for (std::int32_t y = 0; y < s.height; ++y)
      for (std::int32_t x = 0; x < s.width; ++x)
        if (sim::plane_bit_at(plane, (position.x >> 16) + x, (position.y >> 16) + y)) return true;
    return false;
  }
};

class DotFootprints final : public HolderFootprints {
 public:
  sim::test::OwnedPlane dot = sim::test::filled_plane(1, 1);
  HolderFootprint footprint{dot.view(), 0, 0};
  const HolderFootprint* actor_footprint() const override { return &footprint; }
  const HolderFootprint* grave_footprint() const override { return &footprint; }
  std::expected<HolderFootprint, TextError> select_projectile_footprint(std::uint32_t) const override {
    return footprint;
  }
};

struct GirderFixture : ::testing::Test {
  std::unique_ptr<MatchEngine> engine = match_with_turn();
  FakeControls controls;
  RectangleBank bank;
  CursorGirderImages images{&bank, {}};
  DotFootprints footprints;
  TargetCursorWorld world{&controls, nullptr, {}, {}, &footprints, &images};
  std::optional<std::string> refusal;

  GirderFixture() {
    bank.sizes.fill(GirderImageSize{100, 20});
    images.sizes = bank.sizes;
  }
  CursorPoint girder(std::int32_t x, std::int32_t y) {
    return resolve_target_cursor(refusal, *engine, world, x, y, false, true);
  }
};

// The generated landscape leaves open sky along its top rows, where a girder touches nothing.
TEST_F(GirderFixture, IsSlidInsideThePlayfield) {
  struct Case {
    std::int32_t x, y;    // the click, 16.16
    std::int32_t sx, sy;  // the slid point
  };
  const Case cases[] = {
      {px(10), px(30), px(50), px(30)},                     // left edge at 0
      {px(1900), px(30), px(1870), px(30)},                 // right edge at 1,920
      {px(400) + 0x1234, px(5), px(400) + 0x1234, px(10)},  // top edge at 0, the fraction kept
      {px(-300), px(30), px(50), px(30)},                   // far off to the left
  };
  engine->configuration.girder_restrict_word = 4000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.x >> 16) << ", " << (c.y >> 16));
    bank.asked.clear();
    const CursorPoint p = girder(c.x, c.y);
    ASSERT_TRUE(p.has_value()) << refusal.value_or("");
    EXPECT_EQ(*p, (FixedPair{c.sx, c.sy}));
    // The image is tested with its top-left corner at the slid point less half its size.
    ASSERT_EQ(bank.asked.size(), 1u);
    EXPECT_EQ(bank.asked[0].second, (FixedPair{px((c.sx >> 16) - 50), px((c.sy >> 16) - 10)}));
  }
}

TEST_F(GirderFixture, TheBottomEdgeIsKeptInsideThePlayfield) {
  // Clicked at row 690 a girder 20 high ends at row 696; there it lies in the ground.
  const CursorPoint p = girder(px(400), px(690));
  EXPECT_FALSE(p.has_value());
  EXPECT_EQ(refusal, std::string(kGirderCannotBePlaced));
  ASSERT_EQ(bank.asked.size(), 1u);
  EXPECT_EQ(bank.asked[0].second, (FixedPair{px(350), px(676)}));
}

TEST_F(GirderFixture, IsRefusedBeyondTheGirderReachEvenOnOpenSky) {
  // The actor stands at (300, 200); the top-left corner (350, 20) is 50 + 180 = 230 pixels away.
  engine->configuration.girder_restrict_word = 230;
  EXPECT_TRUE(girder(px(400), px(30)).has_value());
  engine->configuration.girder_restrict_word = 229;
  EXPECT_FALSE(girder(px(400), px(30)).has_value());
  EXPECT_EQ(refusal, std::string(kGirderCannotBePlaced));
  EXPECT_EQ(bank.asked.size(), 1u);  // the refused one never reached the bank
}

TEST_F(GirderFixture, TouchingTheHolderProfileIsRefused) {
  // Another tumbet hanging in the open sky is stamped into the profile: a girder over it is blocked,
  // the same girder beside it is not.
  sim::MatchActorSlot& other = engine->actors.edit(1);
  other.movement.x = px(800);
  other.movement.y = px(30);
  ASSERT_NE(other.movement.body_active, 0);
  EXPECT_FALSE(girder(px(800), px(30)).has_value());
  EXPECT_EQ(refusal, std::string(kGirderCannotBePlaced));
  EXPECT_EQ(girder(px(1100), px(30)), (CursorPoint{FixedPair{px(1100), px(30)}}));
}

TEST_F(GirderFixture, RefusalsBeforeThePlacementCheck) {
  {
    engine->turn.owner_present = 0;
    EXPECT_FALSE(girder(px(400), px(30)).has_value());
    EXPECT_EQ(refusal, std::string(kNoGirderTargetOwner));
    engine->turn.owner_present = 1;
  }
  {
    // Image 18 is refused before the bank is looked at.
    controls.targeting.girder_image = 18;
    world.girders = nullptr;
    EXPECT_FALSE(girder(px(400), px(30)).has_value());
    EXPECT_EQ(refusal, std::string(kGirderSourceImageUnavailable));
    controls.targeting.girder_image = 17;
    EXPECT_FALSE(girder(px(400), px(30)).has_value());
    EXPECT_EQ(refusal, std::string(kGirderBankUnavailable));
    world.girders = &images;
  }
  {
    images.sizes[17] = GirderImageSize{0, 20};
    EXPECT_FALSE(girder(px(400), px(30)).has_value());
    EXPECT_EQ(refusal, std::string(kGirderSourceDimensionsInvalid));
    images.sizes[17] = GirderImageSize{100, -1};
    EXPECT_FALSE(girder(px(400), px(30)).has_value());
    EXPECT_EQ(refusal, std::string(kGirderSourceDimensionsInvalid));
    images.sizes[17] = GirderImageSize{100, 20};
  }
  {
    // Wider than the playfield: slid from both sides, it still cannot fit.
    images.sizes[17] = GirderImageSize{2000, 20};
    EXPECT_FALSE(girder(px(400), px(30)).has_value());
    EXPECT_EQ(refusal, std::string(kGirderCannotBePlaced));
    images.sizes[17] = GirderImageSize{100, 20};
  }
  {
    engine->turn.owner_member = 8;  // slot 7 holds no tumbet
    EXPECT_FALSE(girder(px(400), px(30)).has_value());
    EXPECT_EQ(refusal, std::string(kGirderCannotBePlaced));
    engine->turn.owner_member = 1;
  }
  EXPECT_TRUE(bank.asked.empty());
}

TEST_F(GirderFixture, APointOffASmallTerrainIsRefused) {
  const auto layout = terrain::monochrome_plane_layout(200, 100);
  ASSERT_TRUE(layout.has_value());
  auto small =
      terrain_source::TerrainSource::from_plane(std::vector<std::uint8_t>(layout->valid_len, 0), *layout);
  ASSERT_TRUE(small.has_value());
  engine->terrain = std::move(*small);
  EXPECT_TRUE(girder(px(100), px(30)).has_value());
  EXPECT_FALSE(girder(px(400), px(30)).has_value());  // slid x stays at 400, beyond 200 pixels
  EXPECT_EQ(refusal, std::string(kGirderCannotBePlaced));
  EXPECT_FALSE(girder(px(100), px(100)).has_value());
}

TEST_F(GirderFixture, TheBanksTextIsTheRefusal) {
  bank.failure = "The Girder image palette is not bound to this match.";
  EXPECT_FALSE(girder(px(400), px(30)).has_value());
  EXPECT_EQ(refusal, bank.failure);
}

}  // namespace
}  // namespace zk::engine::target_cursor_test
