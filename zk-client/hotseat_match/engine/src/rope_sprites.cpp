// The rope sprite binding. Everything that can refuse (the sprite lookups, the slot, the request
// capacity and the provider queue) runs on a copy of the slot before the slot, the rope record or
// the rope-bound flag is written, so that a refused binding leaves no trace.
#include "zk/engine/rope_sprites.h"

#include <algorithm>
#include <array>
#include <span>

#include "zk/base/try.h"
#include "zk/sim/movement.h"
#include "zk/sim/sprite_ids.h"

namespace zk::engine {

using base::Fixed;
using base::TextError;
using namespace base::fixed_literals;

namespace {

constexpr std::int32_t kRopeRateGrid = 512;
constexpr Fixed kRopeIdleRateLowest = 0.2_fx;
constexpr Fixed kRopeIdleRateHighest = 1.0_fx;
constexpr Fixed kLimitedToolRateHighest = 0.984375_fx;  // 64,512
static_assert(kRopeIdleRateLowest.raw() == 13107 && kLimitedToolRateHighest.raw() == 0xFC00);
// The second rope sprite starts from half its cycle.
constexpr std::int32_t kRopeMovementPhase = (0.5_fx).raw();

constexpr Fixed round_down_to_rope_grid(Fixed rate) noexcept {
  // Masking the low bits rounds toward minus infinity, negative rates included.
  return Fixed::from_raw(rate.raw() & ~(kRopeRateGrid - 1));
}

auto rope_slot_failure(std::uint64_t slot) {
  return [slot](sim::PreparedMovementError e) {
    return session_text(MovementSessionError::actor_slot(slot, std::move(e)));
  };
}

}  // namespace

Fixed rope_idle_rate(Fixed rate) noexcept {
  return round_down_to_rope_grid(std::clamp(rate, kRopeIdleRateLowest, kRopeIdleRateHighest));
}

Fixed stored_rope_rate(Fixed rate, std::uint32_t tool_word) noexcept {
  if (tool_word == kRopeRateLimitedTool) rate = std::clamp(rate, Fixed{}, kLimitedToolRateHighest);
  // The record keeps the rate in 25 bits.
  const auto extended = static_cast<std::int32_t>(static_cast<std::uint32_t>(rate.raw()) << 7) >> 7;
  return round_down_to_rope_grid(Fixed::from_raw(extended));
}

std::expected<Fixed, TextError> bind_rope_movement_sprites(SlotTable& slots, RopeSpriteTable& rope,
                                                           sim::MatchSpriteTable& sprites, std::uint64_t slot,
                                                           sim::MovementMode mode, Fixed rate,
                                                           std::uint32_t tool_word) {
  if (slot >= sim::kActorSlots) return std::unexpected(session_text(actor_slot_error()));
  if (mode == sim::MovementMode::kToolLastStage) {
    rope[slot].flag = 0;
    return rate;
  }

  std::array<sim::ProviderEntry, 2> items{};
  std::size_t count = 0;
  if (mode == sim::MovementMode::kIdle) {
    rate = rope_idle_rate(rate);
    items[count++] = ZK_TRY(sprites.lookup_match_sprite(sim::kSpriteRopeIdle, 0));
  }
  items[count++] = ZK_TRY(sprites.lookup_match_sprite(sim::kSpriteRopeMovement, kRopeMovementPhase));
  const Fixed stored = stored_rope_rate(rate, tool_word);

  if (!slot_holds_actor(slots, slot)) return std::unexpected(session_text(actor_slot_error()));
  sim::MatchActorSlot copy = slots[slot];
  ZK_TRY_WITH(sim::append_provider_items(copy, true, {}), rope_slot_failure(slot));
  for (const sim::ProviderEntry& item : std::span(items).first(count)) {
    ZK_TRY_WITH(sim::append_provider_metadata(copy, item), rope_slot_failure(slot));
  }

  slots.edit(slot) = copy;
  rope[slot] = RopeSpriteWords{stored.raw(), 0, 1};
  return stored;
}

}  // namespace zk::engine
