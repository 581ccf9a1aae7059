// What the local match flow keeps beside the desktop: the setup's local match settings that the
// scheme files do not hold, the seed store, the background-preparation flag with the preparation
// slot and its cache, and the team statistics' accounting. It lives as
// long as the desktop and is handed to every operation of the flow with it.
//
// The services of the neighbouring libraries that the flow calls (installing the prepared match into
// the desktop, the team library load, the runtime's services, the round series' carry-over and
// statistics save, the worker thread) are reached through `HotseatServices`. The desktop's front
// end overrides every one of them; the base forms are the flow's own minimal answers, which let the
// flow run headless in its tests without those libraries.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/app/app_state.h"
#include "zk/base/bytes.h"
#include "zk/data_source/data_job_message.h"
#include "zk/hotseat/match_seed_record.h"
#include "zk/hotseat/team_statistics.h"
#include "zk/preparation/preparation_worker.h"
#include "zk/results_controls/results_control_state.h"
#include "zk/results_views/round_supplies_view.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/shell/match_page_fields.h"
#include "zk/shell/match_preparation.h"
#include "zk/shell/shell_state.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::shell {
class DesktopState;
class InventoryCarryOver;
}  // namespace zk::shell

namespace zk::results_views {
class SeriesStatistics;
}  // namespace zk::results_views

namespace zk::view_assembly {
class RunningLocalMatch;
}  // namespace zk::view_assembly

namespace zk::match_hosting {
struct MatchInstallContext;
}  // namespace zk::match_hosting

namespace zk::action_replay {
class ReplayRuntimeSource;
}  // namespace zk::action_replay

namespace zk::data_source {
struct DataSourceState;
}  // namespace zk::data_source
namespace zk::mission_progress {
struct MissionState;
}  // namespace zk::mission_progress
namespace zk::team_editor_storage {
struct TeamEditorState;
}  // namespace zk::team_editor_storage

namespace zk::hotseat {

inline constexpr std::size_t kSetupTeamSlots = 6;
inline constexpr std::uint8_t kDefaultGrenadeFuse = 3;
inline constexpr std::uint8_t kDefaultVictories = 2;

// The setup's choices that the earlier game's scheme files do not hold: the terrain file and the
// tumbet archive of the scene preview page, the tumbets per team slot, the starting team (0: the
// earlier game's order) and the initial grenade fuse.
struct LocalMatchSettings {
  std::string landscape_path;
  std::string tumbet_archive_path;
  std::array<std::uint8_t, kSetupTeamSlots> tumbet_counts{};
  std::uint8_t starting_team = 0;
  std::uint8_t initial_grenade_fuse = kDefaultGrenadeFuse;
  // The wins a series takes when no series rule says otherwise.
  std::uint8_t victories_required = kDefaultVictories;
  friend bool operator==(const LocalMatchSettings&, const LocalMatchSettings&) = default;
};

// What a preparation is for.
inline constexpr std::uint32_t kFollowUpRound = 0;
inline constexpr std::uint32_t kFollowUpRoundWithSeed = 1;
inline constexpr std::uint32_t kNewMatch = 2;
struct RoundRequest {
  std::uint32_t kind = kNewMatch;
  std::uint32_t requested_seed = 0;  // meaningful for kFollowUpRoundWithSeed
  bool same_seed = false;
  // The requested seed was entered for the round and overrides the series' seed; without it a
  // follow-up round keeps the seed of the round before.
  bool seed_override = false;
  friend bool operator==(const RoundRequest&, const RoundRequest&) = default;
};

// A preparation running on its worker: the one result it sends, its cancel request and its stage.
class PreparationJob {
 public:
  virtual ~PreparationJob() = default;
  // The result once the worker sent it (only once); never blocks.
  [[nodiscard]] virtual std::optional<preparation::PreparationResult> poll() = 0;
  // The worker has gone without sending anything.
  [[nodiscard]] virtual bool ended_without_result() const = 0;
  virtual void request_cancel() = 0;
  [[nodiscard]] virtual std::uint8_t progress_stage() const = 0;

 protected:
  PreparationJob() = default;
};

struct HotseatState;

inline constexpr std::string_view kMissionsUnavailableText =
    "Missions are not available yet. Your setup is retained.";

// The services of the neighbouring libraries. Where this library can reach the real operation the
// base form is it; elsewhere the base form is a minimal answer (no team pages, no missions, no
// winner) that the desktop's front end replaces.
class HotseatServices {
 public:
  HotseatServices() = default;
  HotseatServices(const HotseatServices&) = delete;
  HotseatServices& operator=(const HotseatServices&) = delete;
  virtual ~HotseatServices() = default;

  // Makes the prepared match the desktop's running match for the started session, through the
  // match host's installation.
  [[nodiscard]] virtual std::expected<void, std::string> install_match_runtime(
      shell::DesktopState& desktop, const app::MatchSession& session,
      std::unique_ptr<view_assembly::RunningLocalMatch> runtime,
      const match_hosting::MatchInstallContext& context);
  // Hands `edit` the team pages' state whose working library a series' credit is captured from
  // and credited into, for the one call; without team pages on the desktop `edit` is not called,
  // and then no series is credited.
  virtual void edit_team_pages(shell::DesktopState& /*desktop*/,
                               const std::function<void(team_editor_storage::TeamEditorState&)>& /*edit*/) {}
  // Captures the competition credit of the started match from the saved and the working team
  // library into the statistics' credit, or says on their notice why there is none.
  virtual void load_team_library_for_match(shell::DesktopState& desktop, HotseatState& hotseat);
  // The caller's services of the runtime (clock, audio, sounds, recorder). The base form gives the
  // system's steady clock and no audio; the desktop's form adds the match's audio.
  [[nodiscard]] virtual runtime::MatchServices match_services();
  // The round series' carry-over of surviving inventories into the next round of a series: each
  // team of the draft takes the stock its last round retained into its physical slot.
  [[nodiscard]] virtual std::shared_ptr<const shell::InventoryCarryOver> inventory_carry_over() const;
  // Starts the worker thread "zk-match-prepare" on the inputs.
  [[nodiscard]] virtual std::expected<std::unique_ptr<PreparationJob>, std::string> start_preparation_worker(
      preparation::MatchPreparationInputs inputs, std::shared_ptr<preparation::PreparationCache> cache);
  // Whether a network game owns the rounds: the multiplayer state holds one, in its lobby or with its
  // match running.
  [[nodiscard]] virtual bool network_session_active(const shell::DesktopState& desktop) const;
  // After a finished network round: back to the network game's lobby with the round counted.
  // False when the desktop holds no finished network match; the base form holds none.
  [[nodiscard]] virtual bool continue_network_round(shell::DesktopState& /*desktop*/) { return false; }
  // Whether a mission owns the rounds; the base form knows no missions and says no.
  [[nodiscard]] virtual bool mission_running(const shell::DesktopState& /*desktop*/) const { return false; }
  // The missions: opened from the setup with its human team's 412-byte record, the settlement of a
  // finished mission round (with the end-of-match music it asks for), and the replies of their data
  // jobs. The base forms know no missions.
  [[nodiscard]] virtual std::optional<std::string> open_missions_for_team(shell::DesktopState& /*desktop*/,
                                                                          base::Bytes /*record*/) {
    return std::string(kMissionsUnavailableText);
  }
  // The missions without a team record, as the strike setup column's "Missions" opens them.
  [[nodiscard]] virtual std::optional<std::string> open_missions(shell::DesktopState& /*desktop*/) {
    return std::string(kMissionsUnavailableText);
  }
  [[nodiscard]] virtual std::optional<shell::EndMusicRequest> settle_mission_result(
      shell::DesktopState& /*desktop*/) {
    return std::nullopt;
  }
  virtual void apply_mission_progress_loaded(data_source::DataSourceState& /*data*/,
                                             const data_source::MissionProgressLoaded& /*loads*/) {}
  virtual void apply_mission_progress_saved(data_source::DataSourceState& /*data*/,
                                            const data_source::MissionProgressSaved& /*saved*/) {}
  // The mission fields that the result dialog shows, brought up to date with the job slot; none
  // without missions. The dialog's retry of a failed save.
  [[nodiscard]] virtual mission_progress::MissionState* mission_result_state(
      const shell::DesktopState& /*desktop*/) {
    return nullptr;
  }
  virtual void retry_mission_progress_save(shell::DesktopState& /*desktop*/) {}
  // The mission's preparation and start: the preparation job's answer for the pending request
  // (started at once when the user asked for that), the preparation of the selected mission, and the
  // start of the prepared one as a match of this flow; each gives the refusal's sentence. The base
  // forms know no missions.
  [[nodiscard]] virtual std::optional<std::string> apply_prepared_mission(
      shell::DesktopState& /*desktop*/, HotseatState& /*hotseat*/,
      const data_source::MissionPrepared& /*prepared*/, bool /*start_now*/) {
    return std::nullopt;
  }
  [[nodiscard]] virtual std::optional<std::string> prepare_selected_mission(
      shell::DesktopState& /*desktop*/) {
    return std::string(kMissionsUnavailableText);
  }
  [[nodiscard]] virtual std::optional<std::string> start_prepared_mission(shell::DesktopState& /*desktop*/,
                                                                          HotseatState& /*hotseat*/) {
    return std::string(kMissionsUnavailableText);
  }
  // Saves the staged team statistics into the team pages' library and its file; the outcome is on
  // the statistics notice, and a failure keeps them staged for a retry. Without team pages they stay
  // staged.
  virtual void save_team_statistics(shell::DesktopState& desktop, TeamStatisticsState& statistics);
  // The round series' verdict and summed statistics that the competition accounting asks for. The
  // base form knows no winner, so an accounting keeps its statistics until a series decides one.
  [[nodiscard]] virtual const CompetitionSeries& competition_series() const;
  // The round series' preview of the supplies each team starts the next round with, built afresh
  // from the desktop's setup and series: nothing without an option scheme, rules, pool or selected
  // team; the preview's sentence when it is refused.
  [[nodiscard]] virtual results_views::SupplyPreview stockpile_supply_preview(
      const shell::DesktopState& desktop) const;
  // The round series' sums, rankings and award leaders that the results report shows; null makes
  // every figure they give read "Unavailable".
  [[nodiscard]] virtual const results_views::SeriesStatistics* series_statistics() const;
  // Plays a front-end sound; true when the request was accepted. The base form has no sound queue,
  // plays nothing and answers false.
  virtual bool request_frontend_sound(shell::DesktopState& /*desktop*/, std::uint8_t /*sound*/) {
    return false;
  }
};

// The preparation slot's record: what the request was made from, so that the poll can tell
// whether its result still fits the setup.
struct PreparationRecord {
  shell::ShellState shell;
  std::optional<app::SessionId> session;
  LocalMatchSettings settings;
  std::optional<SeedPlan> plan;
  std::shared_ptr<const assets::AssetStore> store;
  RoundRequest request;
  // The desktop's view of the preparation (the modal's cancel flag and stage), shared with it.
  shell::MatchPreparation shared;
  std::unique_ptr<PreparationJob> job;
  // Prepares the same inputs again for the match's replays.
  std::shared_ptr<const action_replay::ReplayRuntimeSource> replays{};
  // The results page's request that started this round, when the results continue the series: the
  // poll settles it with the preparation's outcome, and a cancellation settles it at once.
  std::optional<results_controls::ContinuationRequest> results_request{};
};

struct HotseatState {
  // Prepare matches on the worker thread; clear, they are prepared at once on the UI thread.
  bool background_preparation = false;
  // Set while the automatic demonstration drives the matches: they end by their time alarm and are
  // counted neither in a series nor in the team statistics.
  bool demonstration_marker = false;
  SeedStore seed;
  LocalMatchSettings settings;
  // The preparation slot and the cache every preparation of this desktop shares.
  std::optional<PreparationRecord> preparation;
  std::shared_ptr<preparation::PreparationCache> cache = std::make_shared<preparation::PreparationCache>();
  TeamStatisticsState statistics;
};

}  // namespace zk::hotseat
