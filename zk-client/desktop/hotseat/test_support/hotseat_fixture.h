// Shared by the local match flow's tests: a desktop on the local setup over the preparation tests'
// fixture game folder, with an options file, a weapons file and a team pool of the test kit's
// writers applied through the shell's own transitions, and the services' test double. Compiled once
// in the hotseat's test-support library (hotseat_fixture.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "preparation_folder.h"
#include "zk/formats/team_record.h"
#include "zk/hotseat/hotseat_state.h"
#include "zk/match_hosting/running_match.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/view_assembly/running_match.h"

namespace zk::hotseat::test {

// Counts the teams the slots choose, as the team library does.
class CountingTeamPool final : public shell::TeamPoolService {
 public:
  [[nodiscard]] std::expected<std::size_t, std::string> select_pool_teams(
      const formats::TeamPool& pool, std::span<const std::int32_t, shell::kPoolSlots> slots) const override;
  [[nodiscard]] std::expected<shell::PoolSlots, std::string> select_pool_slots_from_game(
      const formats::TeamPool&, base::Bytes) const override;
};

// A 60 Hz clock that moves only when the test says so.
class FakeClock final : public runtime::MonotonicClock {
 public:
  [[nodiscard]] std::optional<runtime::Duration> now() const override { return reading; }
  void advance_frame() { reading = runtime::saturating_add(reading, runtime::Duration{0, 16'666'667}); }
  runtime::Duration reading{};
};

// A worker that answers only when the test says so, or ends without answering.
class ScriptedJob final : public PreparationJob {
 public:
  struct Script {
    std::optional<preparation::PreparationResult> result;
    bool gone = false;
    bool cancel_requested = false;
    std::uint8_t stage = 0;
  };
  explicit ScriptedJob(std::shared_ptr<Script> script);
  [[nodiscard]] std::optional<preparation::PreparationResult> poll() override;
  [[nodiscard]] bool ended_without_result() const override;
  void request_cancel() override;
  [[nodiscard]] std::uint8_t progress_stage() const override;

 private:
  std::shared_ptr<Script> script_;
};

// The round series' verdict and sums as a test gives them.
class GivenSeries final : public CompetitionSeries {
 public:
  [[nodiscard]] SeriesOutcome series_outcome(const app::RoundSeries& series) const override;
  [[nodiscard]] std::optional<std::vector<app::TumbetStatisticsRow>> sum_series_tumbet_statistics(
      const app::RoundSeries& series) const override;
  std::optional<std::vector<app::TumbetStatisticsRow>> summed;
};

// The neighbouring libraries' services for the tests: installs through the base form and counts it,
// may refuse the installation, and starts either the real worker or a scripted one.
class RecordingServices final : public HotseatServices {
 public:
  int installs = 0;
  int library_loads = 0;
  int workers_started = 0;
  std::optional<std::string> refuse_install;
  std::optional<app::MatchSession> installed_session;
  std::optional<match_hosting::MatchInstallContext> installed_context;
  bool network = false;
  bool mission = false;
  // The runtime's clock, when the test drives the match.
  const runtime::MonotonicClock* clock = nullptr;
  // Set: every worker is scripted by it.
  std::shared_ptr<ScriptedJob::Script> script;
  // Set: the real worker prepares with this fixed seed in place of the one it was given.
  std::optional<std::uint32_t> worker_fixed_seed;

  std::expected<void, std::string> install_match_runtime(
      shell::DesktopState& desktop, const app::MatchSession& session,
      std::unique_ptr<view_assembly::RunningLocalMatch> runtime,
      const match_hosting::MatchInstallContext& context) override;
  // Set: the credit every match start captures.
  std::optional<series_credit::SeriesCredit> credit;
  void load_team_library_for_match(shell::DesktopState&, HotseatState& hotseat) override;
  [[nodiscard]] runtime::MatchServices match_services() override;
  // The round details' sources: the series' sums, its supply preview, its report statistics, the
  // statistics saves asked for and the front-end sounds played.
  GivenSeries series;
  results_views::SupplyPreview supplies{};
  const results_views::SeriesStatistics* report_statistics = nullptr;
  int statistics_saves = 0;
  std::vector<std::uint8_t> sounds;
  [[nodiscard]] const CompetitionSeries& competition_series() const override;
  [[nodiscard]] results_views::SupplyPreview stockpile_supply_preview(const shell::DesktopState&) const override;
  [[nodiscard]] const results_views::SeriesStatistics* series_statistics() const override;
  void save_team_statistics(shell::DesktopState&, TeamStatisticsState&) override;
  bool request_frontend_sound(shell::DesktopState&, std::uint8_t sound) override;
  [[nodiscard]] bool network_session_active(const shell::DesktopState&) const override;
  // Set: a finished network round is held, and going on from its results goes back to its lobby.
  bool network_round = false;
  int network_rounds_continued = 0;
  [[nodiscard]] bool continue_network_round(shell::DesktopState&) override;
  [[nodiscard]] bool mission_running(const shell::DesktopState&) const override;
  std::expected<std::unique_ptr<PreparationJob>, std::string> start_preparation_worker(
      preparation::MatchPreparationInputs inputs,
      std::shared_ptr<preparation::PreparationCache> cache) override;
};

// Team t is "Team {t+1}" with tumbets "T{t+1}-{m+1}".
std::vector<std::uint8_t> team_pool_bytes(std::size_t teams);

// A desktop on the local setup with `teams` teams of `members` tumbets over the fixture folder,
// and the user folder in the scratch folder of the test.
struct HotseatDesktop {
  preparation::test::PreparationFolder folder;
  testkit::GameFolder scratch;
  std::unique_ptr<shell::DesktopState> desktop;
  HotseatState hotseat;
  RecordingServices services;
  CountingTeamPool pool_service;

  explicit HotseatDesktop(std::size_t teams = 2, std::uint8_t members = 3);

  // Applies a pool of `teams` teams, the first min(teams, 6) of them selected.
  void select_teams(std::size_t teams);

  [[nodiscard]] std::string user_folder() const;
  [[nodiscard]] std::string record_path() const;

  void store_seed(std::uint32_t seed);
  [[nodiscard]] std::optional<std::uint32_t> stored_seed() const;
};

}  // namespace zk::hotseat::test
