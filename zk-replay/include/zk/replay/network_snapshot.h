// What a network match shares about its state before and while it runs: the rules digest peers
// compare to detect a different rule set, the teams' computer-player controllers, and the snapshot
// of the current state with the configuration projection it keeps between snapshots.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zk/replay/state_projection.h"

namespace zk::runtime {
struct MatchRuntimeState;
}

namespace zk::replay {

// The SHA-256 digest of the rules a match is played by: the computer-player policy values (nine
// 32-bit little-endian words), then the whole configuration section of the projection, so that two
// peers with different rules never agree.
[[nodiscard]] Sha256Digest rules_digest(const configuration::MatchConfiguration& configuration);

// A team's computer-player controller: present for a computer team, with its level.
struct TeamController {
  bool present = false;
  std::uint8_t level = 0;  // meaningful only when present
  friend bool operator==(const TeamController&, const TeamController&) = default;
};

// One controller per team of the match (at most six); every team is absent without a computer part.
[[nodiscard]] std::vector<TeamController> team_controllers(const engine::MatchEngine& engine);

// The snapshot bytes of the running match: the runtime projection (the engine record with the
// runtime's own fields after it). With a kept configuration projection (the cache) it is reused;
// without one, one is made for this snapshot and dropped after it.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> capture_runtime_snapshot(
    const runtime::MatchRuntimeState& state, std::optional<ReplayCache>& kept);
// The same bytes written over `bytes`, whose room is kept: a caller that takes a snapshot every
// tick reuses one buffer instead of allocating and filling a fresh one each time. On a failure
// `bytes` holds no snapshot.
[[nodiscard]] std::expected<void, std::string> capture_runtime_snapshot_into(
    const runtime::MatchRuntimeState& state, std::optional<ReplayCache>& kept,
    std::vector<std::uint8_t>& bytes);

// Drops the kept configuration projection, so that the next snapshot builds a new one.
void reset_snapshot_cache(std::optional<ReplayCache>& kept) noexcept;

}  // namespace zk::replay
