// The targeting facts read from a prepared match's engine and the side records beside it, and the
// engine's target cursor behind the resolver.
#include "zk/presentation/targeting_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/target_cursor.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::presentation::targeting_engine_test {
namespace {

// Builds a match engine from a small recipe and checks the snapshot that targeting_engine_facts
// takes of it, together with side records kept outside the engine. The fixture makes a new engine
// for each test, and a test sets the turn and controls directly before it reads the facts. The
// resolver is checked against the same engine, and the mapping from team and member to slot is
// checked on plain facts.
constexpr std::int32_t kPixel = 0x10000;

// Two teams of three tumbets holding the Girder and the Air Strike; team 2 is a computer team.
class TargetingEngineFactsTest : public ::testing::Test {
 public:
  // The fatal assertion keeps a failed build from reaching the dereference below; GoogleTest then
  // skips the test body as well.
  void SetUp() override {
    match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 3);
    recipe.starting_inventory[kGirderWeapon] = 2;
    recipe.starting_inventory[kAirStrikeWeapon] = 1;
    // Index 1 is team 2. A nonzero difficulty marks the team as a computer team, and the snapshot
    // reports it as 1, not as -3.
    recipe.computer_difficulty[1] = -3;
    auto prepared = match_testkit::build_prepared_match(recipe);
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    engine_ = engine::build_match_engine(std::move(*prepared));
  }

  // Turns a weapon id into its row, the number by which selections, ammunition and weapon facts
  // are indexed. Pass an id the configuration holds: for another the test fails but goes on with a
  // row one past the end. The check is non-fatal because a fatal one cannot be used in a function
  // that returns a value.
  [[nodiscard]] std::uint64_t weapon_row(std::uint8_t id) const {
    const auto& weapons = engine_->configuration.weapons;
    const auto found = std::ranges::find_if(weapons, [&](const auto& w) { return w.id == id; });
    EXPECT_NE(found, weapons.end());
    return static_cast<std::uint64_t>(found - weapons.begin());
  }

 protected:
  std::unique_ptr<engine::MatchEngine> engine_;
};

TEST_F(TargetingEngineFactsTest, ReadsTheTurnTheSlotsTheWeaponsAndTheSideRecords) {
  // Team 1, member 2 is slot (1 - 1) x 8 + (2 - 1) = 1, so the controls and side records below are
  // all filled at index 1.
  engine_->turn.owner_present = 1;
  engine_->turn.owner_team = 1;
  engine_->turn.owner_member = 2;
  engine_->turn.phase = sim::TurnPhase::Active;
  const std::uint64_t girder = weapon_row(kGirderWeapon);
  engine::ActorControls& controls = engine_->inventory.actor_controls[1];
  controls.selection_present = 1;
  controls.selected_weapon = static_cast<std::uint32_t>(girder);
  // This count comes back as the slot's girder_count.
  controls.terrain_tool.remaining = 40;

  std::vector<engine::StrikeAim> aims(sim::kActorSlots);
  // In order: the target flag, x, y and the strike direction. The values differ from one another,
  // so a swapped field would show.
  aims[1] = engine::StrikeAim{1, 100 * kPixel, 20 * kPixel, -1};
  std::vector<std::int32_t> variants(sim::kActorSlots, 0);
  variants[1] = 13;
  const TargetingEngineFacts facts = targeting_engine_facts(*engine_, TargetingSideRecords{aims, variants});

  EXPECT_TRUE(facts.turn_active);
  EXPECT_TRUE(facts.turn_running);
  EXPECT_EQ(facts.team, 1);
  EXPECT_EQ(facts.member, 2);
  EXPECT_EQ(facts.turn_phase, kTargetingTurnPhase);
  EXPECT_EQ(targeting_active_slot(facts), 1u);

  const TargetingSlotFacts& slot = facts.slots[1];
  EXPECT_TRUE(slot.occupied);
  EXPECT_TRUE(slot.weapon_selected);
  EXPECT_EQ(slot.weapon_index, girder);
  EXPECT_TRUE(slot.has_target());
  EXPECT_EQ(slot.target, (sim::FixedPair{100 * kPixel, 20 * kPixel}));
  EXPECT_EQ(slot.strike_direction, -1);
  EXPECT_EQ(slot.girder_variant, 13);
  EXPECT_EQ(slot.girder_count, 40);
  EXPECT_FALSE(slot.busy);
  // Slot 0 got no selection, so slot 1's weapon must not spill over to its neighbour.
  EXPECT_FALSE(facts.slots[0].weapon_selected);
  // Slot 47 is team 6, member 8, and this match has two teams.
  EXPECT_FALSE(facts.slots[47].occupied);

  ASSERT_EQ(facts.weapons.size(), engine_->configuration.weapons.size());
  EXPECT_EQ(selected_weapon_facts(facts, slot)->id, kGirderWeapon);
  EXPECT_FALSE(facts.weapons[girder].strike());
  const TargetingWeaponFacts& strike = facts.weapons[weapon_row(kAirStrikeWeapon)];
  EXPECT_TRUE(strike.strike());
  EXPECT_TRUE(targeted_weapon(strike));
  EXPECT_EQ(facts.ammunition[girder][0], engine_->inventory.ammo[girder][0]);
  // Rules out a match of two zeros in the comparison above.
  EXPECT_NE(facts.ammunition[girder][0], 0);

  EXPECT_EQ(facts.computer_teams, (std::array<std::uint8_t, 6>{0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(facts.world_width, 1920);
  EXPECT_EQ(facts.world_height, 696);
  // The snapshot leaves the image sizes empty, and the cursor then draws without a footprint.
  EXPECT_FALSE(facts.girder_images.has_value());
}

// Empty records are valid input: the slots fall back to no target, direction 0 and variant 0, and
// no record is read by index.
TEST_F(TargetingEngineFactsTest, WithoutSideRecordsNothingIsChosen) {
  const TargetingEngineFacts facts = targeting_engine_facts(*engine_, TargetingSideRecords{});
  for (const TargetingSlotFacts& slot : facts.slots) {
    EXPECT_FALSE(slot.has_target());
    EXPECT_EQ(slot.strike_direction, 0);
    EXPECT_EQ(slot.girder_variant, 0);
  }
}

TEST_F(TargetingEngineFactsTest, EngineResolverHandsAPlainPointBackUnchanged) {
  const engine::TargetCursorWorld world{};
  const EngineTargetResolver resolver(*engine_, world);
  std::optional<std::string> refusal;
  // With both flags false the point passes through exactly and the refusal stays unset.
  EXPECT_EQ(resolver.resolve_target(refusal, 5 * kPixel, 6 * kPixel, false, false),
            (sim::FixedPair{5 * kPixel, 6 * kPixel}));
  EXPECT_FALSE(refusal.has_value());
  // The girder needs an active turn.
  EXPECT_FALSE(resolver.resolve_target(refusal, 5 * kPixel, 6 * kPixel, false, true).has_value());
  EXPECT_EQ(refusal, "There is no active Girder target owner.");
}

// The slot is (team - 1) x 8 + (member - 1): 2/3 gives 10 and 6/8 gives 47, the last one. Numbers
// start at 1, so a zero in either place, or team 7, must give no slot instead of an index outside
// the array.
TEST(TargetingActiveSlot, TeamAndMemberZeroNameNoSlot) {
  TargetingEngineFacts facts;
  struct Case {
    std::uint8_t team, member;
    std::optional<std::size_t> slot;
  };
  for (const Case& c : {Case{1, 1, 0}, Case{6, 8, 47}, Case{2, 3, 10}, Case{0, 1, std::nullopt},
                        Case{1, 0, std::nullopt}, Case{7, 1, std::nullopt}}) {
    facts.team = c.team;
    facts.member = c.member;
    // The casts make the message print numbers, since a stream writes a std::uint8_t as a
    // character.
    EXPECT_EQ(targeting_active_slot(facts), c.slot) << int(c.team) << "/" << int(c.member);
  }
}

}  // namespace
}  // namespace zk::presentation::targeting_engine_test
