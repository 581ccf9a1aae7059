// The movement resources of a match: the movement metadata table that gives every sprite a movement
// may queue its rate, loop flag and divisor, the checks that a new table must pass, the sprite
// resources that each mobility tool needs, and the operation that makes a tool's sprites available
// and records its extra sprite in the table.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "zk/base/text_error.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/errors.h"

namespace zk::sim {

using MovementMetadataRecord = MovementResource;

// Sprite numbers run from 1 to 1,023; 0 means that nothing plays.
inline constexpr std::uint32_t kLargestMovementSprite = 1023;

// The mobility tools whose sprites a match loads when the tool becomes available.
enum class MobilityProfile : std::uint32_t {
  kBungee = 30,
  kParachute = 31,
  kTeleport = 32,
};

// The sprites a tool needs, and the one of them (if any) that its movement queues and that the
// movement metadata table must therefore describe.
struct MobilityResourceProfile {
  MobilityProfile profile = MobilityProfile::kBungee;
  std::span<const std::uint32_t> sprites{};
  std::optional<std::uint32_t> metadata_sprite{};
};

// The profile of a profile number, or nothing for a number that names no mobility tool.
[[nodiscard]] std::optional<MobilityResourceProfile> mobility_resource_profile(
    std::uint32_t profile) noexcept;

// The match sprite table, which knows every sprite of the match by its number and its sprite file
// in the game data.
class MatchSpriteTable {
 public:
  virtual ~MatchSpriteTable() = default;
  // Reads every listed sprite that the table does not hold yet from the game data and adds it; a
  // refused or unreadable sprite file gives its text.
  [[nodiscard]] virtual std::expected<void, base::TextError> load_profile_sprites(
      std::span<const std::uint32_t> sprites) = 0;
  // The sprite's provider entry at the phase (its rate, loop flag and cycle length as divisor come
  // from the sprite's own data), or the table's text for a sprite it cannot supply.
  [[nodiscard]] virtual std::expected<ProviderEntry, base::TextError> lookup_match_sprite(
      std::uint32_t sprite, std::int32_t phase) = 0;
};

// Checks the records of a new table: at most 19 of them, each with a sprite of 1 to 1,023 and a
// loop word of 0 or 1, and no sprite twice. The records are checked in order and the first failure
// is returned.
[[nodiscard]] std::expected<void, MovementMetadataError> check_movement_metadata(
    std::span<const MovementMetadataRecord> records) noexcept;

// The table holding the records in order, the entries after the last one empty, once they pass
// the checks.
[[nodiscard]] std::expected<MovementMetadataTable, MovementMetadataError> build_movement_metadata(
    std::span<const MovementMetadataRecord> records) noexcept;

// The filled entries of a table, in order.
[[nodiscard]] std::span<const MovementMetadataRecord> filled_metadata(
    const MovementMetadataTable& table) noexcept;

// Makes the sprites of a mobility tool available in the match sprite table and, for a tool whose
// movement queues a sprite, adds that sprite's record to the movement metadata table unless it is
// there already. A refusal of the table's checks leaves both tables as they were. A failure of the
// sprite lookup after the sprites were loaded leaves the metadata table as it was and the loaded
// sprites in the sprite table, where they are only ever read.
[[nodiscard]] std::expected<void, base::TextError> ensure_mobility_profile(MatchSpriteTable& sprites,
                                                                           MovementMetadataTable& metadata,
                                                                           std::uint32_t profile);

}  // namespace zk::sim
