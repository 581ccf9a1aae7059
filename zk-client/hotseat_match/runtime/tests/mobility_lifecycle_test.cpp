// The mobility tools that act by themselves during a turn, through the runtime of a running match:
// a selected Parachute opens when the turn's tumbet falls fast, and a tumbet that walks off an edge
// with the Bungee selected hangs on the cord, bounces on its spring, takes the held keys on it and
// lets go. Each spends one unit of its tool, and the match runs on for hundreds of ticks without a
// failed tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/rope.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::runtime {
namespace {

using sim::MovementMode;

constexpr std::uint8_t kLifecycleBungeeCode = 30;
constexpr std::uint8_t kLifecycleParachuteCode = 31;
constexpr std::uint8_t kLifecycleJumpControl = 2;
constexpr std::uint8_t kLifecycleLeftControl = 0;
constexpr std::uint8_t kLifecycleRightControl = 1;
constexpr int kLifecycleRunTicks = 400;
constexpr int kLifecycleFallTicks = 300;
constexpr int kLifecycleHeldTicks = 150;
// A turn of 10 seconds (500 ticks) ends while the tumbet hangs on the cord.
constexpr std::uint16_t kLifecycleShortTurn = 10;
constexpr int kLifecycleTurnEndTicks = 1200;
constexpr std::int32_t kLifecyclePixel = 1 << 16;
// The vertical speed at which the Parachute opens by itself: 8 pixels a tick.
constexpr std::int32_t kLifecycleFastFall = 8 << 16;
// The mobility record's state while the Bungee holds and while the Parachute is open.
constexpr std::uint32_t kLifecycleBungeeState = 3;

using LifecycleEdge = testing::StandingEdge;

match_testkit::PreparedMatchRecipe lifecycle_recipe(std::uint16_t turn_seconds) {
  match_testkit::PreparedMatchRecipe recipe =
      testing::stocked_recipe({{kLifecycleBungeeCode, 2}, {kLifecycleParachuteCode, 2}});
  recipe.turn_seconds = turn_seconds;
  return recipe;
}

struct LifecycleMatch : testing::PlayedTurn {
  explicit LifecycleMatch(std::uint16_t turn_seconds = 45) : PlayedTurn(lifecycle_recipe(turn_seconds)) {
    // The match preparation records the tools' movement sprites for every tumbet when the match has
    // the tools; the test match is built without that step, so they are recorded here.
    for (const std::uint8_t code : {kLifecycleBungeeCode, kLifecycleParachuteCode}) {
      EXPECT_TRUE(
          sim::ensure_mobility_profile(sprites, engine().actors.edit(slot).metadata, code).has_value());
    }
  }
  void place(const LifecycleEdge& edge, std::int32_t lift = 0) {
    sim::MovementRecord& m = engine().actors.edit(slot).movement;
    m.x = edge.x * kLifecyclePixel;
    m.y = (edge.y - lift) * kLifecyclePixel;
    m.vx = 0;
    m.vy = 0;
    m.facing = edge.side;
  }
  void select(std::uint8_t code) {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kSelectWeapon, code));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NE(controls().selection_present, 0);
    ASSERT_EQ(selected_code(), code);
  }
  // Walks toward the edge's open side until the tumbet leaves the ground; the key is let go then.
  void walk_off(const LifecycleEdge& edge) {
    const std::uint8_t key = edge.side > 0 ? kLifecycleRightControl : kLifecycleLeftControl;
    ASSERT_NO_FATAL_FAILURE(press(key));
    const auto standing = [&] {
      return tumbet().mode == MovementMode::kIdle || tumbet().mode == MovementMode::kWalking;
    };
    for (int t = 0; t < 200 && standing(); ++t) {
      ASSERT_NO_FATAL_FAILURE(step());
    }
    const auto released = control(ControlSubKind::kRelease, key);
    ASSERT_TRUE(released.has_value()) << released.error().message();
    ASSERT_FALSE(standing()) << sim::mode_code(tumbet().mode);
  }
  [[nodiscard]] std::int32_t cord_length() {
    return static_cast<std::int32_t>(
        sim::rope_slot_word(engine().actors[slot], static_cast<std::uint32_t>(sim::RopeField::kLength)));
  }
};

// A fall from a height with `code` selected: the modes and vertical speeds of the flight, tick by
// tick, until the tumbet stands again.
struct LifecycleFlight {
  std::vector<MovementMode> modes;
  std::vector<std::int32_t> speeds;
};

void lifecycle_fall(LifecycleMatch& m, std::uint8_t code, LifecycleFlight& flight) {
  const std::optional<LifecycleEdge> edge = m.find_edge(0, 400);
  ASSERT_TRUE(edge.has_value());
  ASSERT_NO_FATAL_FAILURE(m.select(code));
  m.place(*edge, 380);
  for (int t = 0; t < kLifecycleFallTicks; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    flight.modes.push_back(m.tumbet().mode);
    flight.speeds.push_back(m.tumbet().vy);
  }
}

TEST(MobilityLifecycleThroughTheRuntime, AFastFallOpensASelectedParachuteByItself) {
  LifecycleMatch m;
  const std::int32_t parachutes = m.stock(kLifecycleParachuteCode);
  LifecycleFlight flight;
  ASSERT_NO_FATAL_FAILURE(lifecycle_fall(m, kLifecycleParachuteCode, flight));
  const auto opened = std::ranges::find(flight.modes, MovementMode::kParachute);
  ASSERT_NE(opened, flight.modes.end());
  const auto at = static_cast<std::size_t>(opened - flight.modes.begin());
  // It opened on the tick the fall first reached 8 pixels a tick, and not before.
  EXPECT_GE(flight.speeds[at], kLifecycleFastFall);
  for (std::size_t t = 0; t < at; ++t) EXPECT_LT(flight.speeds[t], kLifecycleFastFall) << "tick " << t;
  EXPECT_EQ(m.stock(kLifecycleParachuteCode), parachutes - 1);
  EXPECT_EQ(m.controls().shooting.ammo_pending, 0);
  // The tumbet came down under the Parachute and landed; the Parachute's use is over.
  EXPECT_EQ(flight.modes.back(), MovementMode::kJumpLanding) << sim::mode_code(flight.modes.back());
  EXPECT_EQ(flight.speeds.back(), 0);
  EXPECT_EQ(m.controls().mobility_control, 0u);
  ASSERT_NO_FATAL_FAILURE(m.run(kLifecycleRunTicks));
  EXPECT_EQ(m.stock(kLifecycleParachuteCode), parachutes - 1);
}

TEST(MobilityLifecycleThroughTheRuntime, AFastFallWithAnotherWeaponOpensNothing) {
  for (const std::uint8_t code : {testing::kGrenadeCode, testing::kTeleportWeaponCode}) {
    SCOPED_TRACE(static_cast<int>(code));
    LifecycleMatch m;
    const std::int32_t parachutes = m.stock(kLifecycleParachuteCode);
    const std::int32_t held = m.stock(code);
    LifecycleFlight flight;
    ASSERT_NO_FATAL_FAILURE(lifecycle_fall(m, code, flight));
    EXPECT_TRUE(std::ranges::any_of(flight.speeds, [](std::int32_t v) { return v >= kLifecycleFastFall; }));
    EXPECT_EQ(std::ranges::find(flight.modes, MovementMode::kParachute), flight.modes.end());
    EXPECT_EQ(m.stock(kLifecycleParachuteCode), parachutes);
    EXPECT_EQ(m.stock(code), held);
    EXPECT_EQ(m.controls().mobility_control, 0u);
  }
}

// Walks off an edge with the Bungee and hangs on the cord; `held` is routed every tick while it hangs
// (none when absent). Returns the lowest and highest points of the tumbet while it hangs.
struct LifecycleHang {
  std::int32_t lowest = 0;
  std::int32_t highest = 0;
  int turns = 0;                 // how often the tumbet turned between going down and going up
  std::int64_t mean_length = 0;  // the cord's length over the ticks it hangs
};

void lifecycle_hang(LifecycleMatch& m, std::optional<GameplayKind> held, int ticks, LifecycleHang& hang) {
  const std::optional<LifecycleEdge> edge = m.find_edge({300, 200, 150, 100, 60}, 60);
  ASSERT_TRUE(edge.has_value());
  ASSERT_NO_FATAL_FAILURE(m.select(kLifecycleBungeeCode));
  m.place(*edge);
  ASSERT_NO_FATAL_FAILURE(m.step());
  const std::int32_t bungees = m.stock(kLifecycleBungeeCode);
  ASSERT_NO_FATAL_FAILURE(m.walk_off(*edge));
  // The cord takes the tumbet as its fall begins.
  for (int t = 0; t < 3 && m.tumbet().mode == MovementMode::kFalling; ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_EQ(m.tumbet().mode, MovementMode::kMobilityPoseAlternate) << sim::mode_code(m.tumbet().mode);
  EXPECT_NE(m.tumbet().entry_word, 0u);
  EXPECT_EQ(m.controls().mobility_control, kLifecycleBungeeState);
  EXPECT_EQ(m.stock(kLifecycleBungeeCode), bungees - 1);
  EXPECT_EQ(m.controls().shooting.ammo_pending, 0);
  hang.lowest = hang.highest = m.tumbet().y;
  std::int32_t last_speed = 0;
  std::int32_t last_y = m.tumbet().y;
  for (int t = 0; t < ticks; ++t) {
    if (held) {
      ASSERT_NO_FATAL_FAILURE(m.route(*held));
    }
    ASSERT_NO_FATAL_FAILURE(m.step());
    ASSERT_EQ(m.tumbet().mode, MovementMode::kMobilityPoseAlternate) << "tick " << t;
    // The held keys are taken on the tick they arrive.
    EXPECT_EQ(m.engine().actors[m.slot].controls.up, 0u);
    EXPECT_EQ(m.engine().actors[m.slot].controls.down, 0u);
    hang.mean_length += m.cord_length();
    hang.lowest = std::max(hang.lowest, m.tumbet().y);
    hang.highest = std::min(hang.highest, m.tumbet().y);
    // The cord moves the tumbet: its way up or down is the change of its height.
    const std::int32_t speed = m.tumbet().y - last_y;
    last_y = m.tumbet().y;
    if ((speed > 0 && last_speed < 0) || (speed < 0 && last_speed > 0)) ++hang.turns;
    if (speed != 0) last_speed = speed;
  }
  EXPECT_EQ(m.stock(kLifecycleBungeeCode), bungees - 1);
  hang.mean_length /= ticks;
}

TEST(MobilityLifecycleThroughTheRuntime, ATumbetWalkingOffAnEdgeWithTheBungeeBouncesOnTheCordAndLetsGo) {
  LifecycleMatch m;
  LifecycleHang hang;
  ASSERT_NO_FATAL_FAILURE(lifecycle_hang(m, std::nullopt, 150, hang));
  // It drops on the stretching cord and is pulled back up more than once.
  EXPECT_GT(hang.lowest - hang.highest, 20 * kLifecyclePixel);
  EXPECT_GE(hang.turns, 2);
  EXPECT_GT(m.cord_length(), 10 * kLifecyclePixel);
  const std::int32_t bungees = m.stock(kLifecycleBungeeCode);

  // The jump key lets go: the cord is gone and the tumbet falls free, then stands again.
  ASSERT_NO_FATAL_FAILURE(m.press(kLifecycleJumpControl));
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_NE(m.tumbet().mode, MovementMode::kMobilityPoseAlternate);
  EXPECT_EQ(m.tumbet().entry_word, 0u);
  EXPECT_EQ(m.controls().mobility_control, 0u);
  ASSERT_NO_FATAL_FAILURE(m.run(kLifecycleRunTicks));
  EXPECT_NE(m.tumbet().mode, MovementMode::kMobilityPoseAlternate);
  EXPECT_EQ(m.stock(kLifecycleBungeeCode), bungees);
}

TEST(MobilityLifecycleThroughTheRuntime, TheHeldKeysOnTheBungeeStretchAndShortenTheCord) {
  LifecycleHang free;
  LifecycleHang down;
  LifecycleHang up;
  {
    LifecycleMatch m;
    ASSERT_NO_FATAL_FAILURE(lifecycle_hang(m, std::nullopt, kLifecycleHeldTicks, free));
  }
  {
    LifecycleMatch m;
    ASSERT_NO_FATAL_FAILURE(lifecycle_hang(m, GameplayKind::kAimDown, kLifecycleHeldTicks, down));
  }
  {
    LifecycleMatch m;
    ASSERT_NO_FATAL_FAILURE(lifecycle_hang(m, GameplayKind::kAimUp, kLifecycleHeldTicks, up));
  }
  // Down pushes the spring toward a longer cord, up toward a shorter one.
  EXPECT_GT(down.mean_length, free.mean_length + 4 * kLifecyclePixel);
  EXPECT_LT(up.mean_length, free.mean_length - 4 * kLifecyclePixel);
}

TEST(MobilityLifecycleThroughTheRuntime, TheBungeeLetsGoWhenTheTurnEnds) {
  LifecycleMatch m(kLifecycleShortTurn);
  LifecycleHang hang;
  ASSERT_NO_FATAL_FAILURE(lifecycle_hang(m, std::nullopt, 20, hang));
  const std::uint64_t hanging = m.slot;
  bool let_go = false;
  for (int t = 0; t < kLifecycleTurnEndTicks && !let_go; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    let_go = m.engine().actors[hanging].movement.mode != MovementMode::kMobilityPoseAlternate;
  }
  ASSERT_TRUE(let_go);
  EXPECT_EQ(m.engine().actors[hanging].movement.entry_word, 0u);
  ASSERT_NO_FATAL_FAILURE(m.run(kLifecycleRunTicks));
  EXPECT_NE(m.engine().actors[hanging].movement.mode, MovementMode::kMobilityPoseAlternate);
  EXPECT_EQ(m.engine().actors[hanging].movement.entry_word, 0u);
}

}  // namespace
}  // namespace zk::runtime
