// The weapon commands this match has no host for, through the runtime of a running match: a Fire with a
// digging tool in a match without the girder bank is refused before it is queued and changes
// nothing, and the match runs on, also when the tool is selected in the same tick as the Fire. A
// held aim that meets a terrain tool selected after it reaches the tool's hosted Aim and the match
// runs on. Aiming while walking with a melee weapon, whose pose keeps the sprite queue, no longer
// fills the queue and stops the match. A Teleport target chosen while a release waits in the queue
// is held back.
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/weapon_hosts.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::runtime {
namespace {

constexpr std::uint8_t kHostsFirePunchCode = 13;
constexpr std::uint8_t kHostsDynamiteCode = 17;
constexpr std::uint8_t kHostsSheepCode = 19;
constexpr std::uint8_t kHostsAirStrikeCode = 21;
constexpr std::uint8_t kHostsDrillCode = 26;
constexpr std::uint8_t kHostsPetrolCode = 37;
constexpr std::uint8_t kHostsMagicBulletCode = 48;
constexpr std::uint8_t kHostsWalkRight = 1;
constexpr std::uint8_t kHostsAimUpKey = 4;
constexpr int kHostsRunTicks = 120;

match_testkit::PreparedMatchRecipe hosts_recipe() {
  match_testkit::PreparedMatchRecipe recipe = testing::armed_recipe();
  for (std::uint8_t code : {kHostsFirePunchCode, kHostsDynamiteCode, kHostsSheepCode, kHostsAirStrikeCode,
                            kHostsDrillCode, kHostsPetrolCode, kHostsMagicBulletCode}) {
    recipe.starting_inventory[code] = 2;
  }
  return recipe;
}

struct HostsMatch : testing::PlayedTurn {
  HostsMatch() : PlayedTurn(hosts_recipe()) {}
};

struct UnhostedCase {
  const char* name;
  std::uint8_t weapon;
  GameplayKind kind;
};

TEST(WeaponHostsThroughTheRuntime, ACommandWithoutAHostIsRefusedAndChangesNothing) {
  const UnhostedCase cases[] = {
      {"digging tool fire without the girder bank", kHostsDrillCode, GameplayKind::kStartCharge},
  };
  for (const UnhostedCase& c : cases) {
    SCOPED_TRACE(c.name);
    HostsMatch m;
    ASSERT_NO_FATAL_FAILURE(m.select(c.weapon));
    const std::uint64_t receipt = m.state().next_receipt;
    const std::size_t pending = m.state().pending.size();
    const std::uint64_t accepted = m.state().accepted_history_len;
    // Admission itself, past the routing's own checks (a strike's target among them).
    const auto refused = admit_command_checked(m.state(), RuntimeCommand::gameplay(c.kind), std::nullopt);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kUnhostedWeaponText);
    EXPECT_EQ(m.state().next_receipt, receipt);
    EXPECT_EQ(m.state().pending.size(), pending);
    EXPECT_EQ(m.state().accepted_history_len, accepted);
    ASSERT_NO_FATAL_FAILURE(m.run(kHostsRunTicks));
  }
}

TEST(WeaponHostsThroughTheRuntime, EveryWayToFireADiggingToolIsRefused) {
  // The test match has no girder bank, so no footprints for the tool to cut with.
  HostsMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kHostsDrillCode));
  const std::pair<ControlSubKind, std::uint8_t> inputs[] = {
      {ControlSubKind::kPress, kChargeControlCode},
      {ControlSubKind::kPointerButton, 1},
  };
  for (const auto& [kind, code] : inputs) {
    const auto refused = m.control(kind, code);
    ASSERT_FALSE(refused.has_value()) << static_cast<int>(kind) << " " << static_cast<int>(code);
    EXPECT_EQ(refused.error().message(), kUnhostedWeaponText);
  }
  EXPECT_FALSE(m.state().held[kChargeControlCode]);
  ASSERT_NO_FATAL_FAILURE(m.run(kHostsRunTicks));
}

TEST(WeaponHostsThroughTheRuntime, AFireQueuedBehindASelectionMeetsThatSelection) {
  HostsMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(testing::kBazookaCode));
  // The Fire is checked against the tool selected before it in the same tick.
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kHostsDrillCode));
  const auto refused = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kUnhostedWeaponText);
  ASSERT_NO_FATAL_FAILURE(m.run(kHostsRunTicks));
}

TEST(WeaponHostsThroughTheRuntime, AFireQueuedBehindASelectionTheControlsMayTurnDownMeetsTheHeldWeapon) {
  HostsMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kHostsDrillCode));
  // A pending action of the tumbet: the controls turn every selection down until it clears.
  m.engine().actors.edit(m.slot).context.activation_word = 1;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, testing::kBazookaCode));
  // The Bazooka chosen before it may never arrive, and a Fire with the tool would stop the tick.
  const auto refused = m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kUnhostedWeaponText);
  ASSERT_NO_FATAL_FAILURE(m.step());
  const engine::ActorControls& c = m.engine().inventory.actor_controls[m.slot];
  EXPECT_EQ(m.engine().configuration.weapons[c.selected_weapon].id, kHostsDrillCode);
  m.engine().actors.edit(m.slot).context.activation_word = 0;
  ASSERT_NO_FATAL_FAILURE(m.run(kHostsRunTicks));
}

TEST(WeaponHostsThroughTheRuntime, HostedCommandsAreStillAdmitted) {
  HostsMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(testing::kBazookaCode));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kAimUp));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  ASSERT_NO_FATAL_FAILURE(m.run(kHostsRunTicks));

  // A skip with a hosted weapon ends the turn as before.
  HostsMatch skipping;
  ASSERT_NO_FATAL_FAILURE(skipping.select(testing::kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(skipping.route(GameplayKind::kSkipTurn));
  for (int t = 0; t < kHostsRunTicks * 4 && active_slot(skipping.engine()) == skipping.slot; ++t)
    ASSERT_NO_FATAL_FAILURE(skipping.step());
  EXPECT_NE(active_slot(skipping.engine()), std::optional<std::uint64_t>{skipping.slot});
}

TEST(WeaponHostsThroughTheRuntime, AHeldAimMeetsATerrainToolChosenAfterItAndTheMatchRunsOn) {
  HostsMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(testing::kBazookaCode));
  ASSERT_TRUE(m.control(ControlSubKind::kPress, kHostsAimUpKey).has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::int32_t aim = m.engine().inventory.actor_controls[m.slot].shooting.aim;
  // The Drill is chosen while the aim key is still held: its Aim is hosted, so the tick runs on.
  ASSERT_NO_FATAL_FAILURE(m.select(kHostsDrillCode));
  ASSERT_NO_FATAL_FAILURE(m.run(20));
  EXPECT_TRUE(m.state().held[kHostsAimUpKey]);
  // Back on the Bazooka the held key aims again.
  ASSERT_NO_FATAL_FAILURE(m.select(testing::kBazookaCode));
  ASSERT_NO_FATAL_FAILURE(m.run(5));
  EXPECT_NE(m.engine().inventory.actor_controls[m.slot].shooting.aim, aim);
}

TEST(WeaponHostsThroughTheRuntime, AimingWhileWalkingWithAMeleeWeaponRunsOn) {
  HostsMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(kHostsFirePunchCode));
  ASSERT_TRUE(m.control(ControlSubKind::kPress, kHostsAimUpKey).has_value());
  ASSERT_TRUE(m.control(ControlSubKind::kPress, kHostsWalkRight).has_value());
  // Every tick sets the melee pose again behind the walk; the queue used to fill within sixteen.
  ASSERT_NO_FATAL_FAILURE(m.run(kHostsRunTicks));
  const sim::ProviderQueue& q = m.engine().actors[m.slot].movement.provider;
  EXPECT_NE((q.queue_write + 1) % sim::kProviderQueueSlots, q.queue_read);
}

TEST(WeaponHostsThroughTheRuntime, ATeleportTargetWaitsForThePendingReleaseOfItsFire) {
  HostsMatch m;
  ASSERT_NO_FATAL_FAILURE(m.select(testing::kTeleportWeaponCode));
  const std::vector<TargetChoice> targets = m.teleport_targets(2, 150);
  ASSERT_EQ(targets.size(), 2u);
  ASSERT_TRUE(admit_target_choice(m.state(), targets[0]).has_value());
  ASSERT_NO_FATAL_FAILURE(m.step());
  // A release waiting in the queue sets the Teleport off with the target the tool holds; a new
  // target in the same tick is held back until the release has gone through.
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  const std::size_t pending = m.state().pending.size();
  TargetChoice late = targets[1];
  late.tick = engine_next_tick(m.engine());
  const auto refused = admit_target_choice(m.state(), late);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kPendingChangeText);
  EXPECT_EQ(m.state().pending.size(), pending);
  ASSERT_NO_FATAL_FAILURE(m.run(kHostsRunTicks));
}

TEST(WeaponHostsTable, EveryRowRefusesWithItsServicesSentence) {
  for (const factory::WeaponHostRow& row : factory::kWeaponHostRows) {
    EXPECT_FALSE(row.refusal.empty());
    EXPECT_EQ(factory::weapon_host_row(row.host), &row);
  }
  EXPECT_EQ(factory::weapon_host_row(factory::WeaponHost::kNone), nullptr);
}

TEST(WeaponHostsTable, AFireWhoseBlastReachesPower75NeedsTheMaterialPlane) {
  struct Case {
    const char* name;
    std::int32_t blast;
    std::int32_t variation;
    std::int32_t children_blast;
    bool children;
    bool strong;
  };
  const Case cases[] = {
      {"power 74", 74, 0, 0, false, false},
      {"power 75", 75, 0, 0, false, true},
      {"variation reaches 75", 60, 15, 0, false, true},
      {"children of power 75", 30, 0, 75, true, true},
      {"children words of a weapon without children", 30, 0, 75, false, false},
  };
  const factory::WeaponHostRow* strong_row = factory::weapon_host_row(factory::WeaponHost::kStrongBlast);
  ASSERT_NE(strong_row, nullptr);
  EXPECT_TRUE(strong_row->hosted);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    weapons::ConfiguredWeapon weapon{};
    weapon.blast = c.blast;
    weapon.variation = c.variation;
    weapon.children.blast = c.children_blast;
    weapon.children.present_tag = c.children ? 0 : weapons::kChildrenAbsent;
    // A match whose terrain holds the cluster layer stages every blast; one without it refuses a
    // strong blast with the staging's own sentence.
    EXPECT_EQ(factory::unhosted_weapon_aftermath(weapon, factory::WeaponCommandUse::kFire), nullptr);
    EXPECT_EQ(factory::unhosted_weapon_aftermath(weapon, factory::WeaponCommandUse::kFire, true), nullptr);
    EXPECT_EQ(factory::unhosted_weapon_aftermath(weapon, factory::WeaponCommandUse::kFire, false),
              c.strong ? strong_row : nullptr);
    // Only a Fire sets a blast off.
    EXPECT_EQ(factory::unhosted_weapon_aftermath(weapon, factory::WeaponCommandUse::kAim, false), nullptr);
  }
}

}  // namespace
}  // namespace zk::runtime
