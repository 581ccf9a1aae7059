// The turn start's activation of the remembered weapon through the runtime of a running match: a
// tumbet that chose a weapon in its team's last turn has it selected again when its team's next turn
// starts, and a tumbet whose remembered weapon has run out takes the team's smallest-code weapon.
// The activation's announcement carries the fuse settings of the weapon the tumbet has selected.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/root_hud.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

using testing::kBazookaCode;
using testing::kGrenadeCode;

// Two human teams of one tumbet each, so that every turn of a team is its one tumbet's.
struct ActivationMatch : testing::TestMatch {
  ActivationMatch() : TestMatch(testing::armed_recipe(1)) {}

  void step() {
    const auto stepped = run_match_step(state());
    ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
    ASSERT_FALSE(state().pacing.stop_error.has_value()) << *state().pacing.stop_error;
  }
  void route(GameplayKind kind, std::uint8_t byte = 0) {
    const auto routed = runtime->submit_gameplay_action(GameplayAction{kind, byte, 0});
    ASSERT_TRUE(routed.has_value()) << routed.error().message();
  }
  // Steps until the turn belongs to `slot`, at most `limit` steps.
  void step_until_turn_of(std::uint64_t slot, int limit = 3000) {
    for (int t = 0; t < limit && active_slot(engine()) != slot; ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_EQ(active_slot(engine()), std::optional<std::uint64_t>{slot});
  }
  // Steps until the turn no longer belongs to `slot`.
  void step_until_turn_leaves(std::uint64_t slot, int limit = 3000) {
    for (int t = 0; t < limit && active_slot(engine()) == slot; ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NE(active_slot(engine()), std::optional<std::uint64_t>{slot});
  }
  [[nodiscard]] std::uint64_t row_of(std::uint8_t code) const {
    const auto& weapons = runtime->state().engine->configuration.weapons;
    std::uint64_t row = 0;
    while (row < weapons.size() && weapons[row].id != code) ++row;
    return row;
  }
  [[nodiscard]] const engine::ActorControls& controls(std::uint64_t slot) {
    return engine().inventory.actor_controls[slot];
  }
};

TEST(TurnActivationThroughTheRuntime, TheWeaponOfTheLastTurnIsSelectedAgainAtTheNextTurn) {
  ActivationMatch m;
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0, 60));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_EQ(m.engine().inventory.remembered_present[0], 1);
  EXPECT_EQ(m.engine().inventory.remembered[0], kGrenadeCode);
  EXPECT_EQ(m.controls(0).selected_weapon, m.row_of(kGrenadeCode));

  // The team's turn ends unplayed; the other team's tumbet chooses nothing and ends its turn too.
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(8));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_leaves(8));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0));

  EXPECT_EQ(m.controls(0).selection_present, 1);
  EXPECT_EQ(m.controls(0).selected_weapon, m.row_of(kGrenadeCode));
  EXPECT_EQ(m.engine().inventory.remembered_present[0], 1);
  EXPECT_EQ(m.engine().inventory.remembered[0], kGrenadeCode);
  // The second team's tumbet remembered nothing, so its turn started with the team's smallest-code
  // weapon (the Bazooka).
  EXPECT_EQ(m.engine().inventory.remembered[8], kBazookaCode);
  EXPECT_EQ(m.controls(8).selected_weapon, m.row_of(kBazookaCode));
}

// The turn activation entries the root HUD took from ring position `from` up to its write position.
std::vector<engine::RootHudEntry> activations_since(const engine::RootHud& hud, std::uint64_t from) {
  std::vector<engine::RootHudEntry> entries;
  for (std::uint64_t at = from; at != hud.write; at = (at + 1) % engine::kRootHudEntries) {
    if (hud.entries[at].caption_word == engine::kTurnActivationCaptionWord)
      entries.push_back(hud.entries[at]);
  }
  return entries;
}

TEST(TurnActivationThroughTheRuntime, AGrenadeTurnShowsItsFuse) {
  ActivationMatch m;
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0, 60));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.controls(0).selected_weapon, m.row_of(kGrenadeCode));
  std::uint64_t from = m.engine().root_hud.write;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(8));
  // The other team's tumbet comes with the Bazooka selected, which takes no fuse: its settings are
  // shown with the fuse flag clear.
  std::vector<engine::RootHudEntry> shown = activations_since(m.engine().root_hud, from);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].team, 2u);
  ASSERT_TRUE(shown[0].fuse.has_value());
  EXPECT_EQ(shown[0].fuse->words[0], 0u);
  EXPECT_EQ(shown[0].fuse->words[4], kBazookaCode);

  // The Grenade's tumbet comes back with its Grenade selected: the activation shows its fuse.
  from = m.engine().root_hud.write;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0));
  shown = activations_since(m.engine().root_hud, from);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].tag, engine::kRootHudCaptionTag);
  EXPECT_EQ(shown[0].team, 1u);
  EXPECT_EQ(shown[0].caption(), "");
  ASSERT_TRUE(shown[0].fuse.has_value());
  const std::array<std::uint32_t, 7>& words = shown[0].fuse->words;
  EXPECT_EQ(words[0], 1u);  // the Grenade takes a fuse
  EXPECT_EQ(words[1], m.controls(0).shooting.fuse + 1u);
  EXPECT_EQ(words[4], kGrenadeCode);
  EXPECT_EQ(static_cast<std::int32_t>(words[5]), m.engine().inventory.ammo[m.row_of(kGrenadeCode)][0]);
}

TEST(TurnActivationThroughTheRuntime, ARememberedWeaponWithoutAmmunitionGivesWayToTheSmallestCode) {
  ActivationMatch m;
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0, 60));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.controls(0).selected_weapon, m.row_of(kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(8));
  // The first team's Grenades run out while the other team plays.
  m.engine().inventory.ammo[m.row_of(kGrenadeCode)][0] = 0;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_leaves(8));
  ASSERT_NO_FATAL_FAILURE(m.step_until_turn_of(0));

  EXPECT_EQ(m.controls(0).selection_present, 1);
  EXPECT_EQ(m.controls(0).selected_weapon, m.row_of(kBazookaCode));
  EXPECT_EQ(m.engine().inventory.remembered[0], kBazookaCode);
}

}  // namespace
}  // namespace zk::runtime
