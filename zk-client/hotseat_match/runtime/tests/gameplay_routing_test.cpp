// Gameplay action routing and the classic shortcuts through a running match: the pause gate, the
// per-kind refusals in their order (each leaving the match as it was), the fire check, the
// duplicate surrender, and that what they admit never makes the engine tick fail.
#include "zk/runtime/gameplay_routing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime_test_support.h"
#include "turn_match.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/runtime/classic_shortcuts.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

using testing::kBazookaCode;
using testing::kGirderWeaponCode;
using testing::kGrenadeCode;
using testing::kTeleportWeaponCode;
using testing::TurnMatch;

struct RoutingMatch : TurnMatch {
  // Nothing is chosen yet in the turn these tests play.
  RoutingMatch() {
    EXPECT_EQ(engine_turn_phase(engine()), 1);
    clear_turn_selection();
  }
  [[nodiscard]] std::string route(GameplayKind kind, std::uint8_t byte = 0, std::int32_t value = 0) {
    const auto routed = runtime->submit_gameplay_action(GameplayAction{kind, byte, value});
    return routed ? std::string("accepted") : routed.error().message();
  }
  [[nodiscard]] std::string classic(std::uint8_t kind, std::uint8_t code) {
    const LocalControlView view = *runtime->local_control_view();
    const auto applied =
        runtime->submit_control_input(ControlInput{view.tick, view.epoch, ++ordinal, kind, code});
    return applied ? std::string("accepted") : applied.error().message();
  }
  [[nodiscard]] std::uint64_t slot() { return *active_slot(engine()); }
  [[nodiscard]] std::uint64_t digest() { return match_testkit::engine_digest(engine()).whole; }
  void select(std::uint8_t code) {
    ASSERT_EQ(route(GameplayKind::kSelectWeapon, code), "accepted");
    step();
  }
  std::uint64_t ordinal = 0;
};

TEST(GameplayRouting, WhilePausedOnlyPauseDrawAndSuddenDeathReachAdmission) {
  RoutingMatch m;
  m.state().pacing.requested_pause = true;
  const std::uint64_t digest = m.digest();
  const std::size_t pending = m.state().pending.size();
  EXPECT_EQ(m.route(GameplayKind::kStartCharge), kPausedText);
  EXPECT_EQ(m.route(GameplayKind::kSelectWeapon, kBazookaCode), kPausedText);
  EXPECT_EQ(m.route(GameplayKind::kSelectNextTumbet), kPausedText);
  EXPECT_EQ(m.digest(), digest);
  EXPECT_EQ(m.state().pending.size(), pending);
  EXPECT_EQ(m.route(GameplayKind::kPause, 0), "accepted");
  EXPECT_FALSE(m.state().pacing.requested_pause);
  m.state().pacing.requested_pause = true;
  EXPECT_EQ(m.route(GameplayKind::kSuddenDeath), "accepted");
}

TEST(GameplayRouting, WeaponSelectionRefusalsInTheirOrder) {
  RoutingMatch m;
  // Code 47 is in no row of this match's table.
  EXPECT_EQ(m.route(GameplayKind::kSelectWeapon, 47), kWeaponProfileText);
  // A weapon of the table that the team no longer holds is not offered.
  const auto& rows = m.engine().configuration.weapons;
  std::size_t bazooka = 0;
  while (rows[bazooka].id != kBazookaCode) ++bazooka;
  m.engine().inventory.ammo[bazooka][m.slot() / 8] = 0;
  EXPECT_EQ(m.route(GameplayKind::kSelectWeapon, kBazookaCode), kNotInStockText);
  m.engine().inventory.ammo[bazooka][m.slot() / 8] = 3;
  m.engine().inventory.actor_controls[m.slot()].mobility_control = 1;
  EXPECT_EQ(m.route(GameplayKind::kSelectWeapon, kBazookaCode), kFinishTeleportText);
  m.engine().inventory.actor_controls[m.slot()].mobility_control = 0;
  EXPECT_FALSE(m.state().weapon_selected);
  EXPECT_EQ(m.route(GameplayKind::kSelectWeapon, kBazookaCode), "accepted");
  EXPECT_TRUE(m.state().weapon_selected);
  m.step();
  m.engine().turn.owner_present = 0;
  EXPECT_EQ(m.route(GameplayKind::kSelectWeapon, kBazookaCode), kNoMenuOwnerText);
}

TEST(GameplayRouting, StrikeDirectionAndGirderVariantNeedTheirWeapons) {
  RoutingMatch m;
  EXPECT_EQ(m.route(GameplayKind::kStrikeDirection, 0, 1), kSelectStrikeText);
  EXPECT_EQ(m.route(GameplayKind::kGirderVariant, 0, 3), kSelectGirderText);
  m.select(kBazookaCode);
  // A direction other than −1 or +1 gets the aiming-phase refusal, not the owner refusal.
  EXPECT_EQ(m.route(GameplayKind::kStrikeDirection, 0, 2), kStrikeDirectionText);
  EXPECT_EQ(m.route(GameplayKind::kStrikeDirection, 0, -1), kStrikeDirectionText);
  EXPECT_EQ(m.route(GameplayKind::kGirderVariant, 0, 3), kGirderVariantText);
  m.select(kGirderWeaponCode);
  EXPECT_EQ(m.route(GameplayKind::kGirderVariant, 0, 18), kGirderVariantText);
  EXPECT_EQ(m.route(GameplayKind::kGirderVariant, 0, 17), "accepted");
  m.step();
  EXPECT_FALSE(m.state().pacing.stop_error.has_value());
  m.engine().turn.owner_present = 0;
  EXPECT_EQ(m.route(GameplayKind::kStrikeDirection, 0, 1), kNoStrikeOwnerText);
  EXPECT_EQ(m.route(GameplayKind::kGirderVariant, 0, 1), kNoGirderOwnerText);
}

TEST(GameplayRouting, ASecondSurrenderBeforeTheNextTickQueuesNothing) {
  RoutingMatch m;
  EXPECT_EQ(m.route(GameplayKind::kSurrender), "accepted");
  const std::size_t pending = m.state().pending.size();
  EXPECT_EQ(m.route(GameplayKind::kSurrender), "accepted");
  EXPECT_EQ(m.state().pending.size(), pending);
  m.step();
  EXPECT_FALSE(m.state().pacing.stop_error.has_value());
}

TEST(GameplayRouting, SurrenderNeedsTheLivingTurnOwner) {
  RoutingMatch m;
  m.engine().turn.phase = static_cast<decltype(m.engine().turn.phase)>(3);
  EXPECT_EQ(m.route(GameplayKind::kSurrender), kSurrenderOwnerText);
  m.engine().turn.owner_present = 0;
  EXPECT_EQ(m.route(GameplayKind::kSurrender), kNoSurrenderTeamText);
}

TEST(FireCheck, NeedsAWeaponAmmunitionAndATarget) {
  RoutingMatch m;
  EXPECT_EQ(m.route(GameplayKind::kStartCharge), kSelectBeforeFiringText);
  // A selection that is still pending is already the effective selection.
  ASSERT_EQ(m.route(GameplayKind::kSelectWeapon, kBazookaCode), "accepted");
  EXPECT_TRUE(fire_check(m.state()).has_value());
  m.step();
  const std::uint32_t row = m.engine().inventory.actor_controls[m.slot()].selected_weapon;
  m.engine().inventory.ammo[row][m.slot() / 8] = 0;
  EXPECT_EQ(m.route(GameplayKind::kStartCharge), kNoAmmunitionText);
  m.engine().inventory.ammo[row][m.slot() / 8] = 3;
  // The Teleport takes a world target before it fires.
  m.select(kTeleportWeaponCode);
  EXPECT_EQ(m.route(GameplayKind::kStartCharge), kChooseTargetFirstText);
  const TargetChoice target{engine_next_tick(m.engine()), m.state().epoch, m.engine().turn.owner_team,
                            m.engine().turn.owner_member, 600 << 16,       100 << 16};
  ASSERT_TRUE(m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kChooseTarget, 0, 0, target})
                  .has_value());
  // A pending target for this tumbet passes the target check, and so does the chosen one.
  EXPECT_TRUE(fire_check(m.state()).has_value());
  m.step();
  EXPECT_TRUE(m.state().pending.empty());
  EXPECT_TRUE(fire_check(m.state()).has_value());
}

TEST(FireCheck, AdmittedChargesNeverFailTheTick) {
  RoutingMatch m;
  m.select(kGrenadeCode);
  EXPECT_EQ(m.route(GameplayKind::kStartCharge), "accepted");
  for (int t = 0; t < 5; ++t) m.step();
  EXPECT_EQ(m.route(GameplayKind::kReleaseCharge), "accepted");
  for (int t = 0; t < 20; ++t) m.step();
  EXPECT_FALSE(m.state().pacing.stop_error.has_value());
}

// The turn's tumbet holds the Bazooka, whose dispatch entry each case replaces.
TEST(TargetChoiceOpen, FollowsTheWeaponsDispatchAndTheTumbetsMode) {
  struct Case {
    std::int32_t kind;
    std::int32_t subkind;
    std::uint32_t mode;
    bool open;
  };
  const Case cases[] = {
      {3, 0, 103, true},    // a strike while aiming
      {4, 16, 103, true},   // the Girder
      {4, 10, 120, true},   // the Teleport from the rope
      {4, 9, 122, true},    // a tool of a sub-kind between the two ranges, under the Parachute
      {4, 0, 121, true},    // sub-kind 0 is outside both ranges, on the Bungee
      {4, 1, 103, false},   // a melee weapon
      {4, 8, 103, false},   // the Prod
      {4, 11, 103, false},  // the Blow Torch
      {4, 15, 103, false},  // the Nuclear Bomb
      {1, 7, 103, false},   // a homing missile is launched; its target is not a tool's point
      {2, 0, 103, false},   // an animal
      {3, 0, 101, false},   // standing idle
      {3, 0, 102, false},   // walking
      {3, 0, 119, false},   // just below the mobility tools' modes
      {3, 0, 123, false},   // just above them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.kind << "/" << c.subkind << " in " << c.mode);
    RoutingMatch m;
    engine::MatchEngine& e = m.engine();
    const std::uint64_t slot = m.slot();
    const auto& weapons = e.configuration.weapons;
    const auto row = std::ranges::find(weapons, kBazookaCode, &weapons::ConfiguredWeapon::id);
    ASSERT_NE(row, weapons.end());
    e.configuration.descriptor[kBazookaCode] = {c.kind, c.subkind, 0};
    engine::ActorControls& controls = e.inventory.actor_controls[slot];
    controls.selection_present = 1;
    controls.selected_weapon = static_cast<std::uint32_t>(row - weapons.begin());
    e.actors.edit(slot).movement.mode = static_cast<sim::MovementMode>(c.mode);
    EXPECT_EQ(target_choice_open(e), c.open);
  }
}

TEST(TargetChoiceOpen, NeedsASelectedWeaponAndAnActiveTurn) {
  RoutingMatch m;
  engine::MatchEngine& e = m.engine();
  const std::uint64_t slot = m.slot();
  const auto& weapons = e.configuration.weapons;
  const auto row = std::ranges::find(weapons, kGirderWeaponCode, &weapons::ConfiguredWeapon::id);
  ASSERT_NE(row, weapons.end());
  e.configuration.descriptor[kGirderWeaponCode] = {4, 16, 0};
  e.actors.edit(slot).movement.mode = sim::MovementMode::kAiming;
  EXPECT_FALSE(target_choice_open(e));
  engine::ActorControls& controls = e.inventory.actor_controls[slot];
  controls.selection_present = 1;
  controls.selected_weapon = static_cast<std::uint32_t>(row - weapons.begin());
  EXPECT_TRUE(target_choice_open(e));
  e.turn.owner_present = 0;
  EXPECT_FALSE(target_choice_open(e));
}

TEST(ActiveTumbetReady, NeedsTheManualSelectionMode) {
  RoutingMatch m;
  m.engine().environment.controller.selection_mode = 0;
  EXPECT_FALSE(active_tumbet_ready(m.state()));
  EXPECT_EQ(m.route(GameplayKind::kSelectNextTumbet), kManualWindowText);
  EXPECT_FALSE(m.runtime->classic_shortcut_state()->next_tumbet_ready);
  m.engine().environment.controller.selection_mode = 2;
  EXPECT_TRUE(active_tumbet_ready(m.state()));
  EXPECT_TRUE(m.runtime->classic_shortcut_state()->next_tumbet_ready);
  EXPECT_EQ(m.route(GameplayKind::kSelectNextTumbet), "accepted");
  m.step();
  EXPECT_FALSE(m.state().pacing.stop_error.has_value());
  m.state().pacing.requested_pause = true;
  EXPECT_FALSE(active_tumbet_ready(m.state()));
}

TEST(PendingQueries, FollowThePendingCommandsOfTheEpoch) {
  RoutingMatch m;
  EXPECT_FALSE(pending_shot(m.state()));
  EXPECT_FALSE(pending_strike_direction(m.state()));
  m.select(kBazookaCode);
  ASSERT_EQ(m.route(GameplayKind::kStartCharge), "accepted");
  EXPECT_TRUE(pending_shot(m.state()));
  m.state().epoch += 1;
  EXPECT_FALSE(pending_shot(m.state()));
}

// ---- Classic shortcuts ---------------------------------------------------------------------------

TEST(ClassicShortcuts, StalenessAndThePointerValues) {
  RoutingMatch m;
  EXPECT_EQ(m.classic(5, 2), kPointerAimText);
  EXPECT_EQ(m.classic(5, 255), "accepted");
  // An input whose ordinal equals the last accepted one is stale.
  const LocalControlView view = *m.runtime->local_control_view();
  const auto repeated = m.runtime->submit_control_input(ControlInput{view.tick, view.epoch, m.ordinal, 5, 0});
  ASSERT_FALSE(repeated.has_value());
  EXPECT_EQ(repeated.error().message(), kStaleInputText);
}

TEST(ClassicShortcuts, ThePauseGate) {
  RoutingMatch m;
  m.state().pacing.requested_pause = true;
  // Space pressed while paused: the Charge / fire control and the classic fire key are refused.
  EXPECT_EQ(m.classic(0, 9), kPausedText);
  EXPECT_EQ(m.classic(3, 1), kPausedText);
  EXPECT_EQ(m.classic(5, 1), kPausedText);
  // A function key passes the gate and meets the live-turn check.
  EXPECT_EQ(m.classic(2, 5), kLiveTurnText);
  // Releases and the Pause control pass.
  EXPECT_EQ(m.classic(1, 9), "accepted");
  EXPECT_EQ(m.classic(3, 0), "accepted");
  EXPECT_EQ(m.classic(0, 11), "accepted");
  EXPECT_FALSE(m.state().pacing.requested_pause);
}

TEST(ClassicShortcuts, ShortcutKeysInTheirOrder) {
  RoutingMatch m;
  EXPECT_EQ(m.classic(2, 21), kPresentationShortcutText);
  EXPECT_EQ(m.classic(2, 0), kSelectBeforeFuseText);
  EXPECT_EQ(m.classic(2, 19), kSelectPlacementText);
  // F1 holds codes 1 to 4: the Bazooka.
  EXPECT_EQ(m.classic(2, 5), "accepted");
  EXPECT_TRUE(m.state().weapon_selected);
  m.step();
  // F3 (codes 9 to 12) offers nothing in this match.
  EXPECT_EQ(m.classic(2, 7), "F3 has no available weapon in the current stock menu.");
  EXPECT_EQ(m.classic(2, 20), kPlacementPhaseText);
  // F7 holds the Girder (code 27): its rotation is admitted, and the step takes it.
  EXPECT_EQ(m.classic(2, 11), "accepted");
  m.step();
  EXPECT_EQ(m.classic(2, 19), "accepted");
  m.step();
  EXPECT_FALSE(m.state().pacing.stop_error.has_value());
  m.engine().environment.controller.selection_mode = 0;
  EXPECT_EQ(m.classic(2, 17), kManualSelectionGoneText);
  m.engine().turn.owner_present = 0;
  EXPECT_EQ(m.classic(2, 5), kNoShortcutOwnerText);
}

TEST(ClassicShortcuts, TheFireKeyRunsTheFireCheck) {
  RoutingMatch m;
  EXPECT_EQ(m.classic(3, 1), kSelectBeforeFiringText);
  EXPECT_EQ(m.classic(0, 9), kSelectBeforeFiringText);
  m.select(kGrenadeCode);
  // Space pressed and released in one frame.
  EXPECT_EQ(m.classic(3, 1), "accepted");
  EXPECT_EQ(m.classic(3, 0), "accepted");
  for (int t = 0; t < 20; ++t) m.step();
  EXPECT_FALSE(m.state().pacing.stop_error.has_value());
}

}  // namespace
}  // namespace zk::runtime
