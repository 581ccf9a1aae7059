// The Pneumatic Drill fired by a tumbet that hangs from the rope, a Bungee's cord or an open Parachute,
// through the runtime of a running match: the tumbet lets go of its hold on the tick of the Fire, the
// Drill works in its own mode and digs the landscape under the tumbet once it reaches it, a second Fire
// stops it, and one unit of its stock is spent (none of the hold's). A match without the tool
// footprints, or whose terrain has no indexed and material planes, refuses the Fire before it is
// queued, and a Fire the rope turns down (during the retreat) does no more than a Fire with the rope
// itself in hand. No tick fails.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "terrain_tool_bank.h"
#include "zk/engine/match_engine.h"
#include "zk/factory/hanging_uses.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"

namespace zk::runtime {
namespace {

using sim::MovementMode;

constexpr std::uint8_t kHdRopeCode = 29;
constexpr std::uint8_t kHdBungeeCode = 30;
constexpr std::uint8_t kHdParachuteCode = 31;
constexpr std::uint8_t kHdGrenadeCode = 5;
constexpr std::uint8_t kHdDrillCode = 26;
constexpr std::uint8_t kHdStock = 2;
// Long enough for a tumbet high on its hold to reach the landscape; the second Fire stops the Drill
// once it has dug in.
constexpr std::int32_t kHdDurationMs = 8000;
constexpr int kHdDigTicks = 400;
// A hole of this many changed bytes of the collision plane is well under way.
constexpr std::size_t kHdDugBytes = 100;
constexpr int kHdRunTicks = 300;
constexpr std::int32_t kHdLift = 150 << 16;

enum class HdHold : std::uint8_t { kRope, kBungee, kParachute };

// A played turn with the rope, the Bungee, the Parachute, the Grenade and the Drill in stock, whose
// match has the girder bank with the tool footprints when `bank` is set, as the match preparation
// builds it.
struct HdMatch : testing::PlayedTurn {
  explicit HdMatch(bool bank = true)
      : PlayedTurn(testing::stocked_recipe({{kHdRopeCode, kHdStock},
                                            {kHdBungeeCode, kHdStock},
                                            {kHdParachuteCode, kHdStock},
                                            {kHdGrenadeCode, kHdStock},
                                            {kHdDrillCode, kHdStock}})) {
    // The match preparation records the tools' movement sprites for every tumbet; the test match is
    // built without that step.
    for (const std::uint8_t tool : {kHdBungeeCode, kHdParachuteCode}) {
      EXPECT_TRUE(
          sim::ensure_mobility_profile(sprites, engine().actors.edit(slot).metadata, tool).has_value());
    }
    for (weapons::ConfiguredWeapon& weapon : engine().configuration.weapons) {
      if (weapon.id == kHdDrillCode) weapon.terrain_tool.duration_ms = kHdDurationMs;
    }
    if (!bank) return;
    factory::TurnServiceParts parts;
    parts.sprites = &sprites;
    parts.weapons.descriptors = descriptors;
    bank_turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    bank_services = std::make_unique<factory::EngineTickServices>(footprints, sprites, *bank_turns,
                                                                  girders.stamper.get());
    state().services.tick = bank_services.get();
  }
  ~HdMatch() { state().services.tick = tick_services.get(); }

  void hang(HdHold hold) {
    switch (hold) {
      case HdHold::kRope:
        ASSERT_NO_FATAL_FAILURE(hang_from_rope(kHdRopeCode));
        return;
      case HdHold::kBungee:
        ASSERT_NO_FATAL_FAILURE(hang_from_bungee(kHdBungeeCode));
        return;
      case HdHold::kParachute:
        ASSERT_NO_FATAL_FAILURE(hang_from_parachute());
        return;
    }
  }
  // Lifts the tumbet into the open air with the Parachute selected and opens it once it falls.
  void hang_from_parachute() {
    ASSERT_NO_FATAL_FAILURE(select(kHdParachuteCode));
    engine().actors.edit(slot).movement.y -= kHdLift;
    const auto falling = [&] {
      const MovementMode mode = tumbet().mode;
      return (mode == MovementMode::kJumpInAir || mode == MovementMode::kFalling) && tumbet().vy > 0;
    };
    for (int t = 0; t < 200 && !falling(); ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(falling()) << sim::mode_code(tumbet().mode);
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
    ASSERT_EQ(tumbet().mode, MovementMode::kParachute) << sim::mode_code(tumbet().mode);
  }
  [[nodiscard]] std::expected<void, base::TextError> fire() {
    const auto fired = runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
    if (!fired) return std::unexpected(fired.error());
    return {};
  }
  // The fire key, or the attached-use key, which on a hold sends the Fire and its release in one tick.
  [[nodiscard]] std::expected<void, base::TextError> fire(bool attached_key) {
    return attached_key ? control(ControlSubKind::kShortcutKey, kToolShortcutCode) : fire();
  }
  [[nodiscard]] std::vector<std::uint8_t> collision_plane() {
    return {engine().terrain.plane().begin(), engine().terrain.plane().end()};
  }

  testing::TestGirderBank girders;
  std::unique_ptr<factory::EngineTurnSettlement> bank_turns;
  std::unique_ptr<factory::EngineTickServices> bank_services;
};

[[nodiscard]] std::uint8_t hd_hold_code(HdHold hold) {
  switch (hold) {
    case HdHold::kRope:
      return kHdRopeCode;
    case HdHold::kBungee:
      return kHdBungeeCode;
    default:
      return kHdParachuteCode;
  }
}

[[nodiscard]] std::string hd_hold_name(HdHold hold) {
  switch (hold) {
    case HdHold::kRope:
      return "Rope";
    case HdHold::kBungee:
      return "Bungee";
    default:
      return "Parachute";
  }
}

[[nodiscard]] std::size_t hd_differing_bytes(const std::vector<std::uint8_t>& a,
                                             const std::vector<std::uint8_t>& b) {
  std::size_t n = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

class HangingDrillFromTheHold : public ::testing::TestWithParam<HdHold> {};

// The Drill is started with the fire key or with the attached-use key: the release that comes with
// the latter's Fire does not stop the Drill.
TEST_P(HangingDrillFromTheHold, TheTumbetLetsGoAndTheDrillDigsUnderIt) {
  const HdHold hold = GetParam();
  for (const bool attached_key : {false, true}) {
    SCOPED_TRACE(attached_key ? "attached-use key" : "fire key");
    HdMatch m;
    ASSERT_NO_FATAL_FAILURE(m.hang(hold));
    ASSERT_NO_FATAL_FAILURE(m.hold(kHdDrillCode));
    ASSERT_TRUE(factory::hanging_hold(m.tumbet().mode).has_value());
    // The rope and the cord bind the tumbet; an open Parachute binds nothing.
    if (hold != HdHold::kParachute) {
      ASSERT_NE(m.tumbet().entry_word, 0u);
    }
    const std::int32_t stock = m.stock(kHdDrillCode);
    const std::int32_t hold_stock = m.stock(hd_hold_code(hold));
    const std::vector<std::uint8_t> before = m.collision_plane();

    const auto fired = m.fire(attached_key);
    ASSERT_TRUE(fired.has_value()) << fired.error().message();
    ASSERT_NO_FATAL_FAILURE(m.step());
    // The hold ends on the tick of the Fire: the tumbet is bound to no rope or cord, and works the Drill.
    EXPECT_EQ(m.tumbet().mode, MovementMode::kToolInUse) << sim::mode_code(m.tumbet().mode);
    EXPECT_EQ(m.tumbet().entry_word, 0u);
    EXPECT_EQ(m.controls().terrain_tool.phase, 2);
    EXPECT_EQ(m.controls().terrain_tool.actions_used, 1u);

    // It goes down until it reaches the landscape and digs into it.
    int t = 0;
    for (; t < kHdDigTicks && hd_differing_bytes(before, m.collision_plane()) < kHdDugBytes; ++t) {
      ASSERT_EQ(m.tumbet().mode, MovementMode::kToolInUse) << "tick " << t;
      ASSERT_NO_FATAL_FAILURE(m.step());
    }
    ASSERT_LT(t, kHdDigTicks);
    ASSERT_EQ(m.controls().terrain_tool.phase, 2);

    // A second Fire stops it; one unit of the Drill is spent, and none of the hold.
    const auto stopped = m.fire();
    ASSERT_TRUE(stopped.has_value()) << stopped.error().message();
    ASSERT_NO_FATAL_FAILURE(m.step());
    EXPECT_EQ(m.controls().terrain_tool.phase, 5);
    EXPECT_NE(m.tumbet().mode, MovementMode::kToolInUse);
    EXPECT_EQ(m.stock(kHdDrillCode), stock - 1);
    ASSERT_NO_FATAL_FAILURE(m.run(kHdRunTicks));
    EXPECT_EQ(m.stock(kHdDrillCode), stock - 1);
    EXPECT_EQ(m.stock(hd_hold_code(hold)), hold_stock);
    EXPECT_EQ(m.controls().shooting.ammo_pending, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Holds, HangingDrillFromTheHold,
                         ::testing::Values(HdHold::kRope, HdHold::kBungee, HdHold::kParachute),
                         [](const ::testing::TestParamInfo<HdHold>& param_info) {
                           return hd_hold_name(param_info.param);
                         });

// The round statistics of the tumbet count what it did: the rope that took hold is one rope contact
// and one started use of a tool, and the Drill fired from it another started use with the tool
// actions its request carries. No other tumbet is credited, and the counts stay once the use ends.
TEST(HangingDrill, TheRopeContactAndTheDrillUseAreCounted) {
  HdMatch m;
  const engine::ActorStatisticsWords& words = m.engine().actor_statistics;
  const engine::ActorStatisticsWords none{};
  ASSERT_TRUE(words == none);
  ASSERT_NO_FATAL_FAILURE(m.hang(HdHold::kRope));
  const std::size_t s = m.slot;
  EXPECT_EQ(m.engine().actors[s].context.statistics_copy_word, 1u);
  EXPECT_EQ(words.context_copy[s], 1u);
  EXPECT_EQ(words.tools_started[s], 1);
  EXPECT_EQ(words.tool_uses[s], 0);
  EXPECT_EQ(words.tool_actions[s], 0);

  ASSERT_NO_FATAL_FAILURE(m.hold(kHdDrillCode));
  const auto fired = m.fire();
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.tumbet().mode, MovementMode::kToolInUse) << sim::mode_code(m.tumbet().mode);
  EXPECT_EQ(words.tools_started[s], 2);
  EXPECT_EQ(words.tool_actions[s], 3);
  EXPECT_EQ(words.tool_uses[s], 0);

  const auto stopped = m.fire();
  ASSERT_TRUE(stopped.has_value()) << stopped.error().message();
  ASSERT_NO_FATAL_FAILURE(m.run(kHdRunTicks));
  EXPECT_EQ(m.engine().actors[s].context.statistics_copy_word, 1u);
  EXPECT_EQ(words.context_copy[s], 1u);
  EXPECT_EQ(words.tools_started[s], 2);
  EXPECT_EQ(words.tool_actions[s], 3);
  for (std::size_t other = 0; other < sim::kActorSlots; ++other) {
    if (other == s) continue;
    EXPECT_EQ(words.context_copy[other], 0u) << other;
    EXPECT_EQ(words.tools_started[other], 0) << other;
    EXPECT_EQ(words.tool_actions[other], 0) << other;
    EXPECT_EQ(words.tool_uses[other], 0) << other;
  }
}

// Without the tool footprints, or on a terrain without its indexed and material planes, the Drill has
// nothing to dig with: its Fire from the hang is refused before it is queued, the engine is left as
// it was, and the tumbet hangs on.
TEST(HangingDrill, AMatchWithNothingToDigWithRefusesTheFireBeforeTheQueue) {
  for (const bool bank : {false, true}) {
    SCOPED_TRACE(bank ? "without the material planes" : "without the tool footprints");
    HdMatch m(bank);
    if (bank) m.engine().terrain.staged.reset();
    ASSERT_NO_FATAL_FAILURE(m.hang(HdHold::kRope));
    ASSERT_NO_FATAL_FAILURE(m.hold(kHdDrillCode));
    const std::int32_t stock = m.stock(kHdDrillCode);
    const std::size_t pending = m.state().pending.size();
    const match_testkit::EngineDigest before = match_testkit::engine_digest(m.engine());
    const auto refused = m.fire();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kUnhostedWeaponText);
    EXPECT_EQ(m.state().pending.size(), pending);
    const match_testkit::EngineDigest after = match_testkit::engine_digest(m.engine());
    EXPECT_EQ(after.whole, before.whole)
        << ::testing::PrintToString(match_testkit::changed_fields(before, after));
    ASSERT_NO_FATAL_FAILURE(m.run(50));
    EXPECT_EQ(m.tumbet().mode, MovementMode::kMobilityPose);
    EXPECT_EQ(m.stock(kHdDrillCode), stock);
  }
}

// The rope takes no weapon use once the turn's shot is taken: a Drill Fire from the rope during the
// retreat does nothing, and leaves the engine exactly as a Fire with the rope itself in hand does.
TEST(HangingDrill, AFireDuringTheRetreatDoesNothing) {
  HdMatch drill;
  HdMatch rope;
  for (HdMatch* m : {&drill, &rope}) {
    ASSERT_NO_FATAL_FAILURE(m->hang(HdHold::kRope));
    ASSERT_NO_FATAL_FAILURE(m->hold(kHdGrenadeCode));
    const auto thrown = m->fire();
    ASSERT_TRUE(thrown.has_value()) << thrown.error().message();
    ASSERT_NO_FATAL_FAILURE(m->run(3));
    ASSERT_EQ(m->engine().turn.phase, sim::TurnPhase::Retreat);
    ASSERT_EQ(m->tumbet().mode, MovementMode::kMobilityPose);
  }
  ASSERT_NO_FATAL_FAILURE(drill.hold(kHdDrillCode));
  ASSERT_NO_FATAL_FAILURE(rope.hold(kHdRopeCode));
  const std::int32_t stock = drill.stock(kHdDrillCode);
  for (HdMatch* m : {&drill, &rope}) {
    const auto fired = m->fire();
    ASSERT_TRUE(fired.has_value()) << fired.error().message();
    ASSERT_NO_FATAL_FAILURE(m->step());
  }
  EXPECT_EQ(drill.tumbet().mode, MovementMode::kMobilityPose);
  EXPECT_EQ(drill.stock(kHdDrillCode), stock);
  // The two differ only in the weapon in hand.
  ASSERT_NO_FATAL_FAILURE(rope.hold(kHdDrillCode));
  const match_testkit::EngineDigest with_drill = match_testkit::engine_digest(drill.engine());
  const match_testkit::EngineDigest with_rope = match_testkit::engine_digest(rope.engine());
  EXPECT_EQ(with_drill.whole, with_rope.whole)
      << ::testing::PrintToString(match_testkit::changed_fields(with_rope, with_drill));
  ASSERT_NO_FATAL_FAILURE(drill.run(kHdRunTicks));
  EXPECT_EQ(drill.stock(kHdDrillCode), stock);
}

}  // namespace
}  // namespace zk::runtime
