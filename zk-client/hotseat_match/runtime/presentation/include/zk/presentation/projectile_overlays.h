// The overlays of a projectile in flight: the fuse text with the seconds left before it goes off,
// and, while it is out of sight above or beside the view, an arrow in its team's colour pinned 48
// pixels inside the view's edge with its distance. The effect queue calls them for every entity
// event; each appends world packets that carry the event's entity reference as their source, or
// fails with a sentence and appends nothing.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zk/base/text_error.h"
#include "zk/presentation/world_packets.h"

namespace zk::presentation {

// Below its warning limit a projectile shows its fuse; below three seconds in the urgent colour.
inline constexpr std::int32_t kLongFuseWarningMs = 5000;
inline constexpr std::int32_t kShortFuseWarningMs = 3000;
inline constexpr std::int32_t kUrgentFuseMs = 3000;

struct FuseText {
  std::uint8_t colour = 0;
  std::string text;
  friend bool operator==(const FuseText&, const FuseText&) = default;
};

// The off-world arrow and distance text of a common entity that is a projectile in plain flight
// outside the view; nothing for other references, for projectiles in view or not in plain flight.
[[nodiscard]] std::expected<void, base::TextError> queue_projectile_indicator(
    WorldQueue& queue, const PacketEngineView& engine, const WorldPacketSource& reference);

// An arrow (owning teams 1..6 only) and always a distance text for a body at `position` outside
// the view.
[[nodiscard]] std::expected<void, base::TextError> queue_offworld_arrow(
    WorldQueue& queue, WorldPoint position, WorldPoint velocity, std::uint32_t owning_team,
    std::uint32_t rank, PacketViewBounds bounds, const WorldPacketSource& reference);

// The fuse text of a common entity that is a projectile in plain flight, 8 pixels left of and
// above it; nothing for other references or without a warning.
[[nodiscard]] std::expected<void, base::TextError> queue_fuse_text(WorldQueue& queue,
                                                                   const PacketEngineView& engine,
                                                                   const WorldPacketSource& reference);

// The whole seconds left, rounded up, once the fuse has fallen below its warning limit.
[[nodiscard]] std::optional<FuseText> fuse_text(std::int32_t remaining_ms, std::int32_t limit_ms,
                                                bool hidden);

// The projectile's own limit, else the limit of its weapon's kind (0: no warning).
[[nodiscard]] std::int32_t fuse_warning_limit(std::span<const std::uint8_t> weapon_kinds,
                                              const ProjectileOverlay& projectile) noexcept;

}  // namespace zk::presentation
