// The rules digest, the team controllers and the snapshots of a network match.
#include "zk/replay/network_snapshot.h"

#include <algorithm>

#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/config_section.h"
#include "zk/replay/runtime_projection.h"

namespace zk::replay {

// Condenses a match's rules into a SHA-256 digest, lists which teams the computer plays, and
// captures runtime snapshots. The digest covers the policy values, lowest byte first, and then the
// configuration section, in compact form, so the order of these writes is part of its value. Both
// capture functions share one path, which can reuse the caller's buffer and projection cache.
Sha256Digest rules_digest(const configuration::MatchConfiguration& configuration) {
  SnapshotWriter rules;
  rules.named = false;
  for (const std::uint32_t v : kCpuPolicyValues) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    write_snapshot_field(rules, "", b);
  }
  project_config_section(rules, configuration);
  return base::sha256(rules.buffer);
}

std::vector<TeamController> team_controllers(const engine::MatchEngine& engine) {
  const configuration::MatchConfiguration& c = engine.configuration;
  std::vector<TeamController> controllers(std::min(c.teams.size(), configuration::kMaxTeams));
  // Without computer settings the controllers keep their default values, one per team up to
  // kMaxTeams.
  if (c.cpu == nullptr) return controllers;
  for (std::size_t t = 0; t < controllers.size(); ++t) {
    const configuration::CpuTeamEntry& entry = c.cpu->teams[t];
    controllers[t] = TeamController{entry.is_computer != 0, entry.skill};
  }
  return controllers;
}

std::expected<std::vector<std::uint8_t>, std::string> capture_runtime_snapshot(
    const runtime::MatchRuntimeState& state, std::optional<ReplayCache>& kept) {
  std::vector<std::uint8_t> bytes;
  if (auto captured = capture_runtime_snapshot_into(state, kept, bytes); !captured)
    return std::unexpected(std::move(captured).error());
  return bytes;
}

std::expected<void, std::string> capture_runtime_snapshot_into(const runtime::MatchRuntimeState& state,
                                                               std::optional<ReplayCache>& kept,
                                                               std::vector<std::uint8_t>& bytes) {
  std::optional<ReplayCache> once;
  // An empty kept stays empty: a cache that lives for this call alone is used instead, so nothing
  // carries over to the next capture.
  ReplayCache& cache = kept.has_value() ? *kept : once.emplace();
  SnapshotWriter writer;
  // Moving the vector in and clearing it keeps its allocation for the new snapshot.
  writer.buffer = std::move(bytes);
  writer.buffer.clear();
  // The projection records its length in the cache as the next capacity hint.
  std::expected<void, std::string> projected = project_runtime_state_into(writer, state, &cache);
  bytes = std::move(writer.buffer);
  // After a failure the caller gets an empty vector, not a partial snapshot.
  if (!projected) bytes.clear();
  return projected;
}

void reset_snapshot_cache(std::optional<ReplayCache>& kept) noexcept {
  kept.reset();
}

}  // namespace zk::replay
