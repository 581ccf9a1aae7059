// The environment terrain rule of the rising water: one terrain row becomes water.
//
// The turn settlement floods the rows one by one while the water line climbs (from the old level
// minus one up to the new level). Flooding a row sets the engine's water level to the row, lets
// every live actor take the engine's current environment byte, and, when the row lies inside the
// terrain's clip, clears the row's collision bits and zeroes its indexed colours in the working copy
// of the terrain (taking the copy first when there is none), which is then marked as changed.
//
// The working copy is checked before anything changes, so a refused row leaves the water level,
// the actors, the working copy and the changed mark as they were.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::sim {
struct ActorTableTrailer;
}
namespace zk::terrain_source {
class TerrainSource;
struct TerrainCheckpoint;
}  // namespace zk::terrain_source
namespace zk::engine {
class SlotTable;
}

namespace zk::environment_rules {

inline constexpr std::string_view kIncompatibleIndexedRows =
    "Environmental terrain has incompatible indexed row extents.";

// What flooding works on: the actor slots and the table's trailer (whose entry context holds the
// water level and the environment byte), the match terrain, the tick's working copy of it and the
// tick's terrain-changed mark.
struct FloodContext {
  engine::SlotTable* slots = nullptr;
  sim::ActorTableTrailer* trailer = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  std::optional<terrain_source::TerrainCheckpoint>* working = nullptr;
  std::uint8_t* terrain_changed = nullptr;
};

// Floods one row; see the file comment. The working copy's indexed image (its staged copy's second
// plane, when it has a staged copy) must have rows at least as wide as the terrain and exactly
// row width × terrain height bytes, else "Environmental terrain has incompatible indexed row
// extents."; its plane must have the terrain's length, else "mask storage has {} bytes; expected
// {}" (the copy's length, the terrain's). A terrain plane whose length differs from its layout is a
// broken invariant.
[[nodiscard]] std::expected<void, base::TextError> flood_terrain_row(FloodContext& context, std::int32_t row);

}  // namespace zk::environment_rules
