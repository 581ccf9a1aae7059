// A test match whose first turn is under way, played the way a player plays it: gameplay actions
// routed through the runtime, control inputs submitted with their own ordinals, and every step failing
// the test on a step error or a stopped match. Beside that, the turn tumbet's record, a weapon's stock
// and the aims at which a line from the tumbet meets the landscape or nothing at all.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/aim_search.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::runtime::testing {

// The armed recipe with a starting stock of each weapon given by its code.
inline match_testkit::PreparedMatchRecipe stocked_recipe(
    std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> stock) {
  match_testkit::PreparedMatchRecipe recipe = armed_recipe();
  for (const auto& [code, count] : stock) recipe.starting_inventory[code] = count;
  return recipe;
}

// A point a tumbet stands on (whole pixels) and the side on which open air falls away from it.
struct StandingEdge {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t side = 1;
};

struct PlayedTurn : TestMatch {
  explicit PlayedTurn(match_testkit::PreparedMatchRecipe recipe) : TestMatch(std::move(recipe)) {
    for (int t = 0; t < 60 && !active_slot(engine()); ++t) step();
    EXPECT_TRUE(active_slot(engine()).has_value());
    slot = active_slot(engine()).value_or(0);
  }
  void step() {
    const auto stepped = run_match_step(state());
    ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
    ASSERT_FALSE(state().pacing.stop_error.has_value()) << *state().pacing.stop_error;
  }
  void run(int ticks) {
    for (int t = 0; t < ticks; ++t) ASSERT_NO_FATAL_FAILURE(step());
  }
  void route(GameplayKind kind, std::uint8_t byte = 0) {
    const auto routed = runtime->submit_gameplay_action(GameplayAction{kind, byte, 0});
    ASSERT_TRUE(routed.has_value()) << routed.error().message();
  }
  [[nodiscard]] std::expected<void, base::TextError> control(ControlSubKind kind, std::uint8_t code) {
    const LocalControlView view = *runtime->local_control_view();
    return runtime->submit_control_input(
        ControlInput{view.tick, view.epoch, ++ordinal, static_cast<std::uint8_t>(kind), code});
  }
  void press(std::uint8_t code) {
    const auto applied = control(ControlSubKind::kPress, code);
    ASSERT_TRUE(applied.has_value()) << applied.error().message();
  }
  // Selects the weapon with this code and checks that the tumbet holds it.
  void select(std::uint8_t code) {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kSelectWeapon, code));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NE(controls().selection_present, 0);
    ASSERT_EQ(selected_code(), code);
  }
  // The turn team's stock of the weapon with this code.
  [[nodiscard]] std::int32_t stock(std::uint8_t code) {
    const auto& weapons = engine().configuration.weapons;
    std::size_t row = 0;
    while (row < weapons.size() && weapons[row].id != code) ++row;
    return engine().inventory.ammo[row][slot / 8];
  }
  [[nodiscard]] const engine::ActorControls& controls() { return engine().inventory.actor_controls[slot]; }
  [[nodiscard]] std::uint8_t selected_code() {
    return engine().configuration.weapons[controls().selected_weapon].id;
  }
  [[nodiscard]] const sim::MovementRecord& tumbet() { return engine().actors[slot].movement; }
  // The aim (a multiple of 512) at which a line from the tumbet meets the landscape between `nearest`
  // and 500 pixels away, searched from straight up downwards, on the side the tumbet faces.
  [[nodiscard]] std::optional<std::int32_t> aim_at_landscape(std::int32_t nearest) {
    return match_testkit::aim_at_landscape(engine(), slot, nearest);
  }
  // An aim at which a line from the tumbet meets nothing within 700 pixels.
  [[nodiscard]] std::optional<std::int32_t> aim_into_open_air() {
    return match_testkit::aim_into_open_air(engine(), slot);
  }
  // Up to `wanted` Teleport targets that the world admits, each more than 200 pixels to either side of
  // the tumbet: the highest free point of each column, the columns `column_step` pixels apart from x
  // 100 on.
  [[nodiscard]] std::vector<TargetChoice> teleport_targets(std::size_t wanted,
                                                           std::int32_t column_step = 50) {
    std::vector<TargetChoice> found;
    const std::int32_t from = tumbet().x;
    for (std::int32_t x = 100; x < 1800 && found.size() < wanted; x += column_step) {
      for (std::int32_t y = 20; y < 600; y += 20) {
        const TargetChoice t{engine_next_tick(engine()), state().epoch, engine().turn.owner_team,
                             engine().turn.owner_member, x << 16,       y << 16};
        const std::int32_t away = (x << 16) - from;
        if ((away > (200 << 16) || away < -(200 << 16)) && validate_target_choice(state(), t)) {
          found.push_back(t);
          break;
        }
      }
    }
    return found;
  }
  // Whether a tumbet at this whole pixel would be blocked by the landscape.
  [[nodiscard]] bool blocked(std::int32_t x, std::int32_t y) {
    return match_testkit::tumbet_blocked_at(engine().terrain, x * kWholePixel, y * kWholePixel);
  }
  [[nodiscard]] bool open_column(std::int32_t x, std::int32_t from, std::int32_t to) {
    for (std::int32_t y = from; y <= to; ++y) {
      if (blocked(x, y)) return false;
    }
    return true;
  }
  // A standing point with at least `drop` pixels of open air beside it and `lift` above it.
  [[nodiscard]] std::optional<StandingEdge> find_edge(std::int32_t drop, std::int32_t lift) {
    return find_edge({drop}, lift);
  }
  // The standing point of the first of `drops` that has one, each drop searched as above.
  [[nodiscard]] std::optional<StandingEdge> find_edge(std::initializer_list<std::int32_t> drops,
                                                      std::int32_t lift) {
    EdgeSearch search(*this);
    for (const std::int32_t drop : drops) {
      if (std::optional<StandingEdge> edge = search.find(drop, lift)) return edge;
    }
    return std::nullopt;
  }
  // The search for a standing point over one landscape. It asks about the same pixels many times
  // over (a column's open air again for every surface below it, and again for every drop tried), and
  // the landscape does not change while it looks, so each pixel's answer is kept.
  class EdgeSearch {
   public:
    explicit EdgeSearch(PlayedTurn& turn)
        : turn_(turn),
          layout_(terrain_source::terrain_layout_view(turn.engine().terrain)),
          pixels_(std::size_t{layout_.width} * layout_.height, Pixel::kUnknown) {}

    [[nodiscard]] std::optional<StandingEdge> find(std::int32_t drop, std::int32_t lift) {
      for (std::int32_t x = 60; x + 60 < layout_.width; x += 8) {
        bool free_above = !blocked(x, lift);
        for (std::int32_t y = lift + 1; y + drop + 8 < layout_.height; ++y) {
          const bool free_here = !blocked(x, y);
          const bool surface = free_here && blocked(x, y + 1);
          if (surface && free_above && open_column(x, y - lift, y)) {
            for (const std::int32_t side : {1, -1}) {
              if (open_column(x + side * 16, y - 4, y + drop)) return StandingEdge{x, y, side};
            }
          }
          free_above = free_here;
        }
      }
      return std::nullopt;
    }

   private:
    enum class Pixel : std::uint8_t { kUnknown, kFree, kBlocked };

    bool blocked(std::int32_t x, std::int32_t y) {
      if (x < 0 || x >= layout_.width || y < 0 || y >= layout_.height) return turn_.blocked(x, y);
      Pixel& pixel = pixels_[static_cast<std::size_t>(y) * layout_.width + static_cast<std::size_t>(x)];
      if (pixel == Pixel::kUnknown) pixel = turn_.blocked(x, y) ? Pixel::kBlocked : Pixel::kFree;
      return pixel == Pixel::kBlocked;
    }
    bool open_column(std::int32_t x, std::int32_t from, std::int32_t to) {
      for (std::int32_t y = from; y <= to; ++y) {
        if (blocked(x, y)) return false;
      }
      return true;
    }

    PlayedTurn& turn_;
    terrain_source::TerrainLayoutView layout_;
    std::vector<Pixel> pixels_;
  };

  // Turns the aim up in steps of 512 until it reaches `aim`, a step a tick.
  void aim_up_to(std::int32_t aim) {
    for (std::int32_t a = controls().shooting.aim; a < aim; a += 512) {
      ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kAimUp));
      ASSERT_NO_FATAL_FAILURE(step());
    }
  }
  // Puts the weapon with this code in the tumbet's hand, as a selection does (the controls turn a
  // selection down while the tumbet hangs).
  void hold(std::uint8_t code) {
    const auto& weapons = engine().configuration.weapons;
    std::size_t row = 0;
    while (row < weapons.size() && weapons[row].id != code) ++row;
    ASSERT_LT(row, weapons.size());
    engine::ActorControls& c = engine().inventory.actor_controls[slot];
    c.selected_weapon = static_cast<std::uint32_t>(row);
    c.selection_present = 1;
    engine().inventory.team_weapon[slot / 8] = code;
  }
  // The code of the weapon whose body this is.
  [[nodiscard]] std::uint8_t code_of(const engine::ProjectileRecord& r) {
    return engine().configuration.weapons[r.weapon].id;
  }
  // The live body of the weapon with this code, if any.
  [[nodiscard]] std::optional<std::size_t> body_of(std::uint8_t code) {
    for (std::size_t i = 0; i < engine().projectile.size(); ++i) {
      const engine::ProjectileRecord& r = engine().projectile[i];
      if (!r.vacant() && r.removed() == 0 && r.weapon < engine().configuration.weapons.size() &&
          code_of(r) == code)
        return i;
    }
    return std::nullopt;
  }
  // Steps until the body is gone, at most `ticks` ticks; whether it went.
  bool wait_until_gone(std::size_t index, std::uint64_t order, int ticks) {
    for (int t = 0; t < ticks; ++t) {
      const engine::ProjectileRecord& r = engine().projectile[index];
      if (r.vacant() || r.order != order || r.removed() != 0) return true;
      step();
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return false;
  }
  // Selects the rope (`rope`), fires it at the landscape and steps until the tumbet hangs from it.
  void hang_from_rope(std::uint8_t rope) {
    ASSERT_NO_FATAL_FAILURE(select(rope));
    const std::optional<std::int32_t> aim = aim_at_landscape(kHangingRopeNearestHook);
    ASSERT_TRUE(aim.has_value());
    ASSERT_NO_FATAL_FAILURE(aim_up_to(*aim));
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
    for (int t = 0; t < kHangingRopeFlightTicks && tumbet().mode != sim::MovementMode::kMobilityPose; ++t)
      ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_EQ(tumbet().mode, sim::MovementMode::kMobilityPose) << sim::mode_code(tumbet().mode);
    ASSERT_NO_FATAL_FAILURE(run(10));
  }
  // Selects the Bungee (`bungee`) and walks off an edge until its cord holds the tumbet, then lets it
  // bounce a little.
  void hang_from_bungee(std::uint8_t bungee) {
    const std::optional<StandingEdge> edge = find_edge({300, 200, 150, 100, 60}, 60);
    ASSERT_TRUE(edge.has_value());
    ASSERT_NO_FATAL_FAILURE(select(bungee));
    sim::MovementRecord& m = engine().actors.edit(slot).movement;
    m.x = edge->x * kWholePixel;
    m.y = edge->y * kWholePixel;
    m.vx = 0;
    m.vy = 0;
    m.facing = edge->side;
    ASSERT_NO_FATAL_FAILURE(step());
    const std::uint8_t key = edge->side > 0 ? kHangingRightControl : kHangingLeftControl;
    ASSERT_NO_FATAL_FAILURE(press(key));
    const auto standing = [&] {
      return tumbet().mode == sim::MovementMode::kIdle || tumbet().mode == sim::MovementMode::kWalking;
    };
    for (int t = 0; t < 200 && standing(); ++t) ASSERT_NO_FATAL_FAILURE(step());
    const auto released = control(ControlSubKind::kRelease, key);
    ASSERT_TRUE(released.has_value()) << released.error().message();
    for (int t = 0; t < 3 && tumbet().mode == sim::MovementMode::kFalling; ++t)
      ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_EQ(tumbet().mode, sim::MovementMode::kMobilityPoseAlternate) << sim::mode_code(tumbet().mode);
    ASSERT_NO_FATAL_FAILURE(run(kCordSettleTicks));
    ASSERT_EQ(tumbet().mode, sim::MovementMode::kMobilityPoseAlternate) << sim::mode_code(tumbet().mode);
  }

  std::uint64_t slot = 0;
  std::uint64_t ordinal = 0;

 private:
  static constexpr std::int32_t kWholePixel = 1 << 16;
  static constexpr std::uint8_t kHangingLeftControl = 0;
  static constexpr std::uint8_t kHangingRightControl = 1;
  // The rope hooks on landscape at least this many pixels away, within this many ticks of its flight.
  static constexpr std::int32_t kHangingRopeNearestHook = 20;
  static constexpr int kHangingRopeFlightTicks = 60;
  static constexpr int kCordSettleTicks = 20;
};

}  // namespace zk::runtime::testing
