// What tests and benchmarks give the match assembly's tick services in place of game data: solid
// footprints cut by hand and a sprite table that knows every sprite.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "zk/masks/footprints.h"
#include "zk/sim/movement_resources.h"

namespace zk::tick_testkit {

// A solid box of width x height whose hotspot is the middle of its bottom row.
[[nodiscard]] masks::OwnedFootprint solid_footprint(std::uint16_t width, std::uint16_t height);

// The size of the footprint the prepared-match test kit places tumbets with (its kTumbetFootWidth
// and kTumbetFootHeight, which this kit cannot see).
inline constexpr std::uint16_t kTumbetFootprintWidth = 10;
inline constexpr std::uint16_t kTumbetFootprintHeight = 16;

// The tumbet footprint of that size, and a 7 x 5 projectile.
[[nodiscard]] masks::MatchFootprints tumbet_footprints();

// Every sprite exists, with a slow looping cycle of 8 frames; the Teleport's departure pose alone
// plays once and quickly. With `death_plays_once`, so does the ordinary death animation, as the game
// data's does: a dying tumbet then finishes its death and leaves its grave.
class EverySprite final : public sim::MatchSpriteTable {
 public:
  bool death_plays_once = false;

  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override;
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override;
};

}  // namespace zk::tick_testkit
