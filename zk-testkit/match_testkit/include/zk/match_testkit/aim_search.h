// Aims that test matches search for on the collision plane: the aim at which a line from a tumbet
// meets the landscape, and one at which it meets nothing, each on the side the tumbet faces. Rope and
// weapon tests use them to aim without knowing the generated landscape's shape.
#pragma once

#include <cstdint>
#include <optional>

namespace zk::engine {
struct MatchEngine;
}  // namespace zk::engine

namespace zk::match_testkit {

// The aim (a multiple of 512) at which a line from the tumbet in `slot` meets the landscape between
// `nearest` and 500 pixels away, searched from straight up downwards.
[[nodiscard]] std::optional<std::int32_t> aim_at_landscape(const engine::MatchEngine& engine,
                                                           std::uint64_t slot, std::int32_t nearest);

// The same below the level: the aim at which the line meets the landscape between `nearest` and 500
// pixels away, searched from the level downwards, for a tumbet with nothing above it.
[[nodiscard]] std::optional<std::int32_t> aim_down_at_landscape(const engine::MatchEngine& engine,
                                                                std::uint64_t slot, std::int32_t nearest);

// An aim at which a line from the tumbet in `slot` meets nothing within 700 pixels.
[[nodiscard]] std::optional<std::int32_t> aim_into_open_air(const engine::MatchEngine& engine,
                                                            std::uint64_t slot);

}  // namespace zk::match_testkit
