// A test match whose turn's tumbet fires a firearm the way a player does: the shooter and a tumbet
// of the other team are put on a stretch of open ground a few steps apart, the shooter aims at the
// other tumbet's body and presses Fire; the volley is stepped through to its end. Beside that, the
// landscape's set pixels and a weapon's configured record.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <utility>

#include "played_turn.h"
#include "zk/engine/firearms.h"
#include "zk/engine/match_engine.h"
#include "zk/sim/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::runtime::testing {

inline constexpr std::int32_t kFaPixel = 1 << 16;
// How far in front of the shooter the target may stand, in whole pixels.
inline constexpr std::int32_t kFaNearest = 36;
inline constexpr std::int32_t kFaFarthest = 56;
// The height of a tumbet's body above its feet, in whole pixels.
inline constexpr std::int32_t kFaBodyHeight = 8;
inline constexpr int kFaSettleTicks = 40;
// The columns searched for a stretch of ground keep this far from the sides and above this row.
inline constexpr std::int32_t kFaMargin = 60;
inline constexpr std::int32_t kFaLowest = 600;
// The open air above the line of fire, in whole pixels.
inline constexpr std::int32_t kFaClearance = 12;

struct FirearmTurn : PlayedTurn {
  explicit FirearmTurn(match_testkit::PreparedMatchRecipe recipe) : PlayedTurn(std::move(recipe)) {}

  // The set pixels of the landscape as the match now has it.
  [[nodiscard]] std::size_t solid_pixels() {
    const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(engine().terrain);
    std::size_t count = 0;
    for (std::int32_t y = 0; y < layout.height; ++y) {
      for (std::int32_t x = 0; x < layout.width; ++x) count += sim::plane_bit_at(layout.plane, x, y) ? 1 : 0;
    }
    return count;
  }
  [[nodiscard]] const weapons::ConfiguredWeapon& weapon(std::uint8_t code) {
    for (const weapons::ConfiguredWeapon& w : engine().configuration.weapons) {
      if (w.id == code) return w;
    }
    ADD_FAILURE() << "no weapon " << int{code};
    return engine().configuration.weapons.front();
  }
  // The highest point of the column a tumbet stands on, in whole pixels.
  [[nodiscard]] std::optional<std::int32_t> surface(std::int32_t x) {
    for (std::int32_t y = kFaClearance + 1; y + 1 < kFaLowest; ++y) {
      if (!blocked(x, y) && blocked(x, y + 1)) return y;
    }
    return std::nullopt;
  }
  // Puts the shooter and the first tumbet of the other team on a stretch of ground where the two
  // stand at one height with open air between them, the shooter facing the other, and lets both
  // settle; the other's slot.
  [[nodiscard]] std::optional<std::uint64_t> stand_target_in_front() {
    const std::uint64_t first = slot < 8 ? 8 : 0;
    std::uint64_t target = first;
    while (target < first + 8 && !engine().actors[target].occupied()) ++target;
    if (target == first + 8) return std::nullopt;
    const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(engine().terrain);
    for (std::int32_t sx = kFaMargin; sx + kFaMargin < layout.width; sx += 8) {
      const std::optional<std::int32_t> sy = surface(sx);
      if (!sy) continue;
      for (std::int32_t d = kFaNearest; d <= kFaFarthest; d += 4) {
        const std::optional<std::int32_t> ty = surface(sx + d);
        if (!ty || std::abs(*ty - *sy) > 2 || !open_line(sx, *sy, sx + d, *ty)) continue;
        const auto put = [&](std::uint64_t n, std::int32_t x, std::int32_t y, std::int32_t facing) {
          sim::MovementRecord& m = engine().actors.edit(n).movement;
          m.x = x * kFaPixel;
          m.y = y * kFaPixel;
          m.vx = 0;
          m.vy = 0;
          m.facing = facing;
        };
        put(slot, sx, *sy, 1);
        put(target, sx + d, *ty, -1);
        run(kFaSettleTicks);
        return target;
      }
    }
    return std::nullopt;
  }
  // Whether the landscape holds the whole pixel.
  [[nodiscard]] bool solid(std::int32_t x, std::int32_t y) {
    return sim::plane_bit_at(terrain_source::terrain_layout_view(engine().terrain).plane, x, y);
  }
  // Whether no pixel of the landscape lies on the line between the two points, nor a tumbet's
  // height above it.
  [[nodiscard]] bool open_line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    const std::int32_t steps = std::abs(x1 - x0);
    for (std::int32_t k = 0; k <= steps; ++k) {
      const std::int32_t x = x0 + (x1 - x0) * k / steps;
      const std::int32_t y = y0 + (y1 - y0) * k / steps;
      for (std::int32_t above = 0; above <= kFaClearance; ++above) {
        if (solid(x, y - above)) return false;
      }
    }
    return true;
  }
  // The aim (a multiple of 512) of a line from the shooter to the target's body. A tumbet's
  // position is its feet; a shot from them along the ground would graze it.
  [[nodiscard]] std::int32_t aim_at(std::uint64_t target) {
    const sim::MovementRecord& t = engine().actors[target].movement;
    const double across = static_cast<double>(t.x - tumbet().x) * (tumbet().facing >= 0 ? 1 : -1);
    const double up = static_cast<double>(tumbet().y - t.y + kFaBodyHeight * kFaPixel);
    const double aim = 32768.0 + std::atan2(up, across) * 65536.0 / std::numbers::pi;
    return static_cast<std::int32_t>(std::lround(aim / 512.0)) * 512;
  }
  // Turns the aim to `aim` in steps of 512, a step a tick.
  void aim_to(std::int32_t aim) {
    while (controls().shooting.aim < aim) {
      ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kAimUp));
      ASSERT_NO_FATAL_FAILURE(step());
    }
    while (controls().shooting.aim > aim) {
      ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kAimDown));
      ASSERT_NO_FATAL_FAILURE(step());
    }
  }
  // Presses and lets go of Fire, then steps until the volley is over (ready for the next one or
  // finished); the shots fired.
  std::uint32_t fire_volley(int ticks) {
    route(GameplayKind::kStartCharge);
    step();
    route(GameplayKind::kReleaseCharge);
    std::uint32_t fired = 0;
    std::uint8_t last = controls().firearm.phase;
    for (int t = 0; t < ticks; ++t) {
      step();
      if (::testing::Test::HasFatalFailure()) return fired;
      const std::uint8_t phase = controls().firearm.phase;
      // A shot leaves its firing phase for the recoil.
      if (last == engine::kFirearmFiring && phase == engine::kFirearmRecoil) ++fired;
      last = phase;
      if (phase == engine::kFirearmReady || phase == engine::kFirearmFinished) break;
    }
    return fired;
  }
};

}  // namespace zk::runtime::testing
