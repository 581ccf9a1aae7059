// The running match of the desktop: installing a started match's runtime with the record around it,
// driving it once per frame until the runtime reports its end, recording that end as the round of
// the session and moving the shell to the Results page, and tearing it down again.
//
// Installing never cancels a save that runs as the desktop's data operation: the save finishes and
// its result is applied as usual. A load or an inspection is cancelled, since the match replaces the
// page that waits for it.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/action_replay/action_replay_owner.h"
#include "zk/app/round_series.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/match_page_fields.h"

namespace zk::data_source {
struct DataSourceState;
}  // namespace zk::data_source
namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::match_hosting {

inline constexpr std::string_view kResultOutsideTeams =
    "The match result does not match your selected teams.";
// The alarm a demonstration match ends itself by, in seconds.
inline constexpr std::uint16_t kDemonstrationAlarmSeconds = 600;

// Where the match comes from besides its session.
struct MatchInstallContext {
  // The automatic demonstration started it: it is never counted and ends by its alarm.
  bool demonstration = false;
  // A mission started it: never counted, and its results are the mission's.
  bool mission = false;
  // The wins the setup asks for when no series rule decides it.
  std::uint8_t victories_required = 2;
  // Rebuilds a local match at its first tick for its replays; none refuses them.
  std::shared_ptr<const action_replay::ReplayRuntimeSource> replay_source{};
};

// The series rule and target a finished round claims. The runtime's outcome byte 0 asks for the
// desktop's own series settings: a counted round then claims first to two wins when the target is 2
// and first to the target otherwise; 2 claims one win; 255 (undecided) claims no rule. A round that
// is not counted (a mission, a demonstration, a network round) claims none either.
struct SeriesClaim {
  app::SeriesRule rule = app::SeriesRule::NotSettled;
  std::uint8_t target = 0;
  friend bool operator==(const SeriesClaim&, const SeriesClaim&) = default;
};
[[nodiscard]] SeriesClaim series_claim(std::uint8_t match_outcome, bool series_counts,
                                       std::uint8_t wins_target);

// The track of the end-of-match music and whether it plays.
inline constexpr std::uint8_t kVictoryTrack = 11;
struct EndMusic {
  std::uint8_t track = kVictoryTrack;
  bool play = true;
};

// The series and statistics services that the end of a match reports to; their base forms keep
// nothing and accept every snapshot.
class MatchEndServices {
 public:
  MatchEndServices() = default;
  MatchEndServices(const MatchEndServices&) = delete;
  MatchEndServices& operator=(const MatchEndServices&) = delete;
  virtual ~MatchEndServices() = default;

  // Whether the HUD snapshot still fits the session's teams; the refusal's sentence otherwise.
  [[nodiscard]] virtual std::expected<void, std::string> check_match_snapshot(
      const app::MatchSession& /*session*/, const runtime::TurnHud& /*snapshot*/) {
    return {};
  }
  // A mission is running, whose recorded round is settled as the mission's result.
  [[nodiscard]] virtual bool mission_running(const shell::DesktopState& /*desktop*/) const { return false; }
  // A recorded round of a match that is not a mission: the teams' surviving health.
  virtual void record_team_statistics(shell::DesktopState& /*desktop*/,
                                      const runtime::SurvivingHealth* /*health*/) {}
  // A recorded round of a mission: its settlement, and the end-of-match music it asks for (none
  // while the mission has no outcome).
  [[nodiscard]] virtual std::optional<shell::EndMusicRequest> settle_mission_result(
      shell::DesktopState& /*desktop*/) {
    return std::nullopt;
  }
  // The end-of-match music of a recorded round that is not a mission, for the series' winner if
  // there is one; a local match's is the victory track, played.
  [[nodiscard]] virtual EndMusic end_of_match_music(const runtime::MatchRuntime& /*runtime*/,
                                                    std::optional<app::TeamId> /*series_winner*/) const {
    return EndMusic{};
  }
};

// Whether the running data operation is a save, which a new match must let finish.
[[nodiscard]] bool data_job_is_save(const data_source::DataSourceState& data);

// Installs the runtime of the started session as the desktop's running match, ending any match that
// ran before; a null runtime changes nothing. The shell's page is the caller's (the start transition moved it
// to Match).
void install_match_runtime(shell::DesktopState& desktop, const app::MatchSession& session,
                           std::unique_ptr<runtime::MatchRuntime> runtime,
                           const MatchInstallContext& context = {});

// What a local match brings besides its live runtime: how replays of it are built, and its replay
// rules.
struct LocalMatchReplays {
  std::shared_ptr<const action_replay::ReplayRuntimeSource> source{};
  std::function<std::shared_ptr<const action_replay::RetainedPresentationAtlas>()> atlas_copy{};
  std::optional<std::string> replay_refusal{};
  bool boundary_replays = false;
  runtime::ReplayRules replay_rules{};
};

// Installs a local match behind its action replay owner, presented by the desktop's scene presenter.
void install_local_match(shell::DesktopState& desktop, const app::MatchSession& session,
                         std::unique_ptr<runtime::LocalMatchRuntime> live, LocalMatchReplays replays,
                         const MatchInstallContext& context = {});

// One frame of the running match: the runtime advances while the Match page shows it (or while a
// replay plays back), and once it reports a winner the round is recorded and the shell moves to
// Results. A mismatch between the runtime and the session stops the drive with its sentence on the
// status line.
void drive_running_match(shell::DesktopState& desktop, const ui::UiContext& context,
                         MatchEndServices& services);

// Ends the running match, if any, and clears what belongs to it.
void cancel_running_match(shell::DesktopState& desktop);

}  // namespace zk::match_hosting
