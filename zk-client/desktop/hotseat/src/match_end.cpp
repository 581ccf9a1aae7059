// The flow's answers to the end of a local match.
#include "zk/hotseat/match_end.h"

#include "zk/hotseat/match_start.h"
#include "zk/shell/desktop_state.h"

namespace zk::hotseat {

// A null pointer gives none, while a health record without entries gives an empty list, so the two
// cases stay distinct for the statistics. The rows keep the order of the entries.
std::optional<std::vector<TumbetHealthRow>> health_rows(const runtime::SurvivingHealth* health) {
  if (health == nullptr) return std::nullopt;
  std::vector<TumbetHealthRow> rows;
  rows.reserve(health->entries.size());
  for (const runtime::HealthEntry& entry : health->entries)
    rows.push_back({entry.team, entry.health, entry.tumbet});
  return rows;
}

// The qualified name is needed: a bare check_match_snapshot would find this member, not the free
// function. That function also takes the snapshot first and the teams second.
std::expected<void, std::string> HotseatMatchEnd::check_match_snapshot(const app::MatchSession& session,
                                                                       const runtime::TurnHud& snapshot) {
  return hotseat::check_match_snapshot(snapshot, session.setup.teams);
}

bool HotseatMatchEnd::mission_running(const shell::DesktopState& desktop) const {
  return services_.mission_running(desktop);
}

std::optional<shell::EndMusicRequest> HotseatMatchEnd::settle_mission_result(shell::DesktopState& desktop) {
  return services_.settle_mission_result(desktop);
}

void HotseatMatchEnd::record_team_statistics(shell::DesktopState& desktop,
                                             const runtime::SurvivingHealth* health) {
  // The demonstration's computer teams play for show: their rounds stay out of the statistics.
  if (hotseat_.demonstration_marker) return;
  // Saving is passed in as a callback, so record_team_statistics decides whether and when it runs.
  // Null health arrives there as none and does not stop the recording here.
  hotseat::record_team_statistics(hotseat_.statistics, desktop.shell().app->state(), health_rows(health),
                                  services_.competition_series(),
                                  [&] { services_.save_team_statistics(desktop, hotseat_.statistics); });
}

}  // namespace zk::hotseat
