// The rules digest, the team controllers and the snapshots of a network match.
#include "zk/replay/network_snapshot.h"

#include <algorithm>

#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/config_section.h"
#include "zk/replay/runtime_projection.h"

namespace zk::replay {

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
  if (c.cpu == nullptr) return controllers;
  for (std::size_t t = 0; t < controllers.size(); ++t) {
    const configuration::CpuTeamEntry& entry = c.cpu->teams[t];
    controllers[t] = TeamController{entry.is_computer != 0, entry.skill};
  }
  return controllers;
}

std::expected<std::vector<std::uint8_t>, std::string> capture_runtime_snapshot(
    const runtime::MatchRuntimeState& state, std::optional<ReplayCache>& kept) {
  std::optional<ReplayCache> once;
  ReplayCache& cache = kept.has_value() ? *kept : once.emplace();
  // The projection records its length in the cache as the next capacity hint.
  auto writer = project_runtime_state(state, &cache);
  if (!writer) return std::unexpected(std::move(writer).error());
  return std::move(writer->buffer);
}

void reset_snapshot_cache(std::optional<ReplayCache>& kept) noexcept {
  kept.reset();
}

}  // namespace zk::replay
