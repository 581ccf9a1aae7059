// The geometry that the off-world arrows of tumbets and projectiles share: where the arrow is pinned
// inside the view and where its distance text goes, and the text itself.
#pragma once

#include <cstdint>
#include <string>

#include "zk/presentation/world_packets.h"

namespace zk::presentation::detail {

// The 16.16 word of a wider intermediate, wrapped as the engine's own arithmetic wraps.
[[nodiscard]] constexpr std::int32_t fixed_word(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// The point 48 pixels inside the view's left, right and top edges nearest to `position`.
[[nodiscard]] WorldPoint offworld_arrow_point(WorldPoint position, PacketViewBounds bounds) noexcept;

// The whole-pixel length of position - arrow, divided by 10 toward zero, in decimal.
[[nodiscard]] std::string offworld_distance_text(WorldPoint position, WorldPoint arrow);

// 32 pixels back from the arrow along the velocity's unit vector; the arrow itself for a zero velocity.
[[nodiscard]] WorldPoint offworld_distance_point(WorldPoint arrow, WorldPoint velocity) noexcept;

}  // namespace zk::presentation::detail
