// The runtime presentation accessors: the stored fire presentation choice, the ready weapon of the
// active tumbet on a prepared match, and the settling of the presentation's motion.
#include "zk/presentation/runtime_accessors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/ui/ui_context.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::presentation::runtime_accessors_test {
namespace {

// One pixel in 16.16 fixed point, so 3 * kPx stands for 3.0 pixels.
constexpr std::int32_t kPx = 0x10000;
// These are weapon ids, which also index the recipe's starting_inventory. They are not positions
// in the engine's weapon table; grenade_index() turns the one into the other.
constexpr std::uint8_t kBazooka = 1;
constexpr std::uint8_t kGrenade = 5;

// With nothing stored the reader answers {2, 0}, and a lone byte under the same key gives that
// same answer. Each write sits in its own block, so its guard is destroyed before the next read.
TEST(FirePresentationChoice, ReadsTheStoredBytesOrNothingStored) {
  const ui::UiContext context;
  EXPECT_EQ(read_fire_presentation_choice(context), (FirePresentationChoice{2, 0}));
  const ui::WidgetId key = ui::widget_id_from_key("zk-normal-fire-presentation");
  {
    // A value of another type under the key is not the choice.
    const ui::WidgetMemoryGuard guard(context);
    ui::widget_state_put_byte(guard.memory(), key, 1);
  }
  EXPECT_EQ(read_fire_presentation_choice(context), (FirePresentationChoice{2, 0}));
  {
    const ui::WidgetMemoryGuard guard(context);
    // Replaces the byte left under the key, so a value of the wrong type does not block a later
    // valid one.
    guard.memory().put(key, FirePresentationChoice{1, 0});
  }
  EXPECT_EQ(read_fire_presentation_choice(context), (FirePresentationChoice{1, 0}));
  {
    const ui::WidgetMemoryGuard guard(context);
    guard.memory().put(key, FirePresentationChoice{0, 1});
  }
  EXPECT_EQ(read_fire_presentation_choice(context), (FirePresentationChoice{0, 1}));
}

// A prepared two-team match whose turn belongs to team 1's first tumbet, idle, holding the Grenade;
// team 2 is a computer team.
class ActiveWeaponTest : public ::testing::Test {
 public:
  void SetUp() override {
    match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
    recipe.starting_inventory[kBazooka] = 3;
    recipe.starting_inventory[kGrenade] = 5;
    // The index counts teams from 0: entry 1 is team 2, the one the "computer team" case hands the
    // turn to.
    recipe.computer_difficulty[1] = -3;
    auto prepared = match_testkit::build_prepared_match(recipe);
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    engine_ = engine::build_match_engine(std::move(*prepared));
    // Must come after engine_ is built, since it writes the turn and the controls through that
    // pointer and searches the engine's weapon table.
    give_turn(1, 1);
    runtime_.run_state_ready = true;
  }

  // The turn passes to (team, member), whose tumbet selects the Grenade.
  void give_turn(std::uint8_t team, std::uint8_t member) {
    engine_->turn.owner_present = 1;
    engine_->turn.owner_team = team;
    engine_->turn.owner_member = member;
    engine_->turn.phase = sim::TurnPhase::Active;
    // Eight slots to a team, with team and member counted from 1: (1, 1) is slot 0, (1, 5) slot 4
    // and (2, 1) slot 8. A 0 in either place would wrap around as unsigned, which is why the "team
    // 0" and "member 0" cases write the turn's owner directly.
    const std::size_t slot = (team - 1u) * 8u + (member - 1u);
    engine::ActorControls& controls = engine_->inventory.actor_controls[slot];
    controls.selection_present = 1;
    // A position in the weapon table, not an id; the accessor's answer is the id found there.
    controls.selected_weapon = grenade_index();
  }

  [[nodiscard]] std::uint32_t grenade_index() const {
    const auto& weapons = engine_->configuration.weapons;
    for (std::uint32_t i = 0; i < weapons.size(); ++i) {
      if (weapons[i].id == kGrenade) return i;
    }
    // Records the failure and carries on, because the ASSERT macros cannot be used in a function
    // that returns a value. The 0 below only gives it something to return.
    ADD_FAILURE() << "the recipe holds no Grenade";
    return 0;
  }

  sim::MatchActorSlot& slot(std::size_t index) { return engine_->actors.edit(index); }

  // The members are public because the case table's lambdas reach them through an
  // ActiveWeaponTest&, and a test class derived from the fixture could not use protected members
  // through a reference to its base.
  std::unique_ptr<engine::MatchEngine> engine_;
  RuntimeWeaponFacts runtime_;
};

TEST_F(ActiveWeaponTest, AnswersTheSelectedWeaponOfAReadyHumanTumbet) {
  ASSERT_TRUE(engine_->actors[0].occupied());
  EXPECT_EQ(active_weapon_option(runtime_, *engine_), kGrenade);
  for (const sim::MovementMode mode : {sim::MovementMode::kWalking, sim::MovementMode::kAiming}) {
    slot(0).movement.mode = mode;
    EXPECT_EQ(active_weapon_option(runtime_, *engine_), kGrenade);
  }
  // A network display does not ask the run state.
  runtime_.run_state_ready = false;
  // The run state alone would now make the answer absent, as the "run state" case shows; the
  // network display lifts that condition.
  runtime_.network_display = true;
  EXPECT_EQ(active_weapon_option(runtime_, *engine_), kGrenade);
}

TEST_F(ActiveWeaponTest, IsAbsentWhenAnyConditionFails) {
  struct Case {
    const char* name;
    void (*change)(ActiveWeaponTest&);
  };
  // Index 0 in these changes is the slot of tumbet (1, 1), to whom SetUp gives the turn.
  const std::vector<Case> cases = {
      {"run state", [](ActiveWeaponTest& t) { t.runtime_.run_state_ready = false; }},
      {"no active tumbet", [](ActiveWeaponTest& t) { t.engine_->turn.owner_present = 0; }},
      {"team 0", [](ActiveWeaponTest& t) { t.engine_->turn.owner_team = 0; }},
      {"computer team", [](ActiveWeaponTest& t) { t.give_turn(2, 1); }},
      {"pending action", [](ActiveWeaponTest& t) { t.runtime_.pending_action = true; }},
      {"retreat", [](ActiveWeaponTest& t) { t.engine_->turn.phase = sim::TurnPhase::Retreat; }},
      {"queued input", [](ActiveWeaponTest& t) { t.runtime_.queued_input_pending = true; }},
      {"member 0", [](ActiveWeaponTest& t) { t.engine_->turn.owner_member = 0; }},
      {"empty slot", [](ActiveWeaponTest& t) { t.give_turn(1, 5); }},
      {"no selection",
       [](ActiveWeaponTest& t) { t.engine_->inventory.actor_controls[0].selection_present = 0; }},
      {"weapon past the table",
       [](ActiveWeaponTest& t) {
         // The table's size is the smallest index past its end: with n weapons the last valid one
         // is n - 1.
         t.engine_->inventory.actor_controls[0].selected_weapon =
             static_cast<std::uint32_t>(t.engine_->configuration.weapons.size());
       }},
      {"dead", [](ActiveWeaponTest& t) { t.slot(0).health.record.health = 0; }},
      {"pending request", [](ActiveWeaponTest& t) { ASSERT_TRUE(t.slot(0).append_request(1, 0, 0, 0)); }},
      {"charging", [](ActiveWeaponTest& t) { t.slot(0).movement.mode = sim::MovementMode{104}; }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.change(*this);
    EXPECT_EQ(active_weapon_option(runtime_, *engine_), std::nullopt) << c.name;
  }
}

TEST_F(ActiveWeaponTest, TeamsBeyondTheTableCountAsHuman) {
  // Team 7 is human but has no slots: the slot rule refuses it, not the computer test.
  give_turn(1, 2);
  // Shows that team 1's second tumbet gets an answer, so the absence below comes from the owner's
  // team alone.
  EXPECT_EQ(active_weapon_option(runtime_, *engine_), kGrenade);
  // Set directly rather than through give_turn, which would also write controls, at slot (7 - 1) x
  // 8 + 1 = 49.
  engine_->turn.owner_team = 7;
  EXPECT_EQ(active_weapon_option(runtime_, *engine_), std::nullopt);
}

TEST(SettlePresentationMotion, MakesThePreviousTickTheCurrentOne) {
  PresentationMotion motion;
  // Each entry lists its key, reference, previous and current position. Previous and current
  // differ in both, so the copy made by settling shows.
  motion.interpolated_positions = {
      {MotionKey::actor(2), {5, 5}, {1 * kPx, 2 * kPx}, {3 * kPx, 4 * kPx}},
      {MotionKey::entity(MotionTag::Grave, 1, 9), {0, 0}, {7, 7}, {8, 9}},
  };
  motion.point_list_table = {{4, {{{10 * kPx, 0}}, {{0, 0}, {3, 5}}}, {{{0, 0}}, {{0, 0}, {0, 0}}}}};
  motion.followed_previous = {1, 1};
  motion.followed_current = {2, 3};
  motion.tick_fraction = 0.25;

  settle_presentation_motion(motion);
  EXPECT_EQ(motion.interpolated_positions[0].previous, (sim::FixedPair{3 * kPx, 4 * kPx}));
  // The reference is no part of the settling and keeps its value.
  EXPECT_EQ(motion.interpolated_positions[0].reference, (sim::FixedPair{5, 5}));
  EXPECT_EQ(motion.interpolated_positions[1].previous, (sim::FixedPair{8, 9}));
  EXPECT_EQ(motion.point_list_table[0].previous, motion.point_list_table[0].current);
  EXPECT_EQ(motion.followed_previous, (sim::FixedPair{2, 3}));
  EXPECT_TRUE(motion.motion_settled);
  EXPECT_EQ(motion.tick_fraction, 1.0);

  // Nothing is interpolated any more, whatever the factor.
  for (const double factor : {0.0, 0.5, -3.0}) {
    const PointList points = {{0, 0}, {3, 5}};
    EXPECT_EQ(interpolate_point_list(motion.point_list_table, 4, points, factor), points);
    EXPECT_DOUBLE_EQ(
        interpolate_motion(motion.interpolated_positions, MotionKey::actor(2), factor)->position[0], 3.0);
  }
}

}  // namespace
}  // namespace zk::presentation::runtime_accessors_test
