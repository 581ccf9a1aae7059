// What the end of a local match reports back to the flow: the match host asks, every frame, whether
// the running match still fits its session's teams, and hands a recorded round's surviving health
// to the team statistics.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zk/hotseat/hotseat_state.h"
#include "zk/hotseat/team_statistics.h"
#include "zk/match_hosting/running_match.h"

namespace zk::hotseat {

// The runtime's surviving health as the accounting's rows; none when the runtime has none.
[[nodiscard]] std::optional<std::vector<TumbetHealthRow>> health_rows(const runtime::SurvivingHealth* health);

class HotseatMatchEnd final : public match_hosting::MatchEndServices {
 public:
  HotseatMatchEnd(HotseatState& hotseat, HotseatServices& services)
      : hotseat_(hotseat), services_(services) {}

  [[nodiscard]] std::expected<void, std::string> check_match_snapshot(
      const app::MatchSession& session, const runtime::TurnHud& snapshot) override;
  [[nodiscard]] bool mission_running(const shell::DesktopState& desktop) const override;
  [[nodiscard]] std::optional<shell::EndMusicRequest> settle_mission_result(
      shell::DesktopState& desktop) override;
  void record_team_statistics(shell::DesktopState& desktop, const runtime::SurvivingHealth* health) override;

 private:
  HotseatState& hotseat_;
  HotseatServices& services_;
};

}  // namespace zk::hotseat
