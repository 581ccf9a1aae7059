// Shared by the local match flow's tests: a desktop on the local setup over the preparation tests'
// fixture game folder, with an options file, a weapons file and a team pool of the test kit's
// writers applied through the shell's own transitions, and the services' test double.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "preparation_fixture.h"
#include "zk/formats/team_record.h"
#include "zk/hotseat/hotseat_state.h"
#include "zk/match_hosting/running_match.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/view_assembly/running_match.h"

namespace zk::hotseat::test {

// Counts the teams the slots choose, as the team library does.
class CountingTeamPool final : public shell::TeamPoolService {
 public:
  [[nodiscard]] std::expected<std::size_t, std::string> select_pool_teams(
      const formats::TeamPool& pool, std::span<const std::int32_t, shell::kPoolSlots> slots) const override {
    std::size_t count = 0;
    for (const std::int32_t slot : slots) {
      if (slot < 0) continue;
      if (static_cast<std::size_t>(slot) >= pool.record_count())
        return std::unexpected(std::string("no such team"));
      ++count;
    }
    return count;
  }
  [[nodiscard]] std::expected<shell::PoolSlots, std::string> select_pool_slots_from_game(
      const formats::TeamPool&, base::Bytes) const override {
    return std::unexpected(std::string("no GAME configuration here"));
  }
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
  explicit ScriptedJob(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  [[nodiscard]] std::optional<preparation::PreparationResult> poll() override {
    auto result = std::move(script_->result);
    script_->result.reset();
    return result;
  }
  [[nodiscard]] bool ended_without_result() const override { return script_->gone; }
  void request_cancel() override { script_->cancel_requested = true; }
  [[nodiscard]] std::uint8_t progress_stage() const override { return script_->stage; }

 private:
  std::shared_ptr<Script> script_;
};

// The round series' verdict and sums as a test gives them.
class GivenSeries final : public CompetitionSeries {
 public:
  [[nodiscard]] SeriesOutcome series_outcome(const app::RoundSeries& /*series*/) const override { return {}; }
  [[nodiscard]] std::optional<std::vector<app::TumbetStatisticsRow>> sum_series_tumbet_statistics(
      const app::RoundSeries& /*series*/) const override {
    return summed;
  }
  std::optional<std::vector<app::TumbetStatisticsRow>> summed;
};

// The neighbouring items' services for the tests: installs through the base form and counts it,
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
      const match_hosting::MatchInstallContext& context) override {
    if (refuse_install) return std::unexpected(*refuse_install);
    ++installs;
    installed_session = session;
    installed_context = context;
    return HotseatServices::install_match_runtime(desktop, session, std::move(runtime), context);
  }
  // Set: the credit every match start captures.
  std::optional<series_credit::SeriesCredit> credit;
  void load_team_library_for_match(shell::DesktopState&, HotseatState& hotseat) override {
    ++library_loads;
    hotseat.statistics.series_credit = credit;
  }
  [[nodiscard]] runtime::MatchServices match_services() override {
    runtime::MatchServices made;
    made.clock = clock;
    return made;
  }
  // The round details' sources: the series' sums, its supply preview, its report statistics, the
  // statistics saves asked for and the front-end sounds played.
  GivenSeries series;
  results_views::SupplyPreview supplies{};
  const results_views::SeriesStatistics* report_statistics = nullptr;
  int statistics_saves = 0;
  std::vector<std::uint8_t> sounds;
  [[nodiscard]] const CompetitionSeries& competition_series() const override { return series; }
  [[nodiscard]] results_views::SupplyPreview stockpile_supply_preview(
      const shell::DesktopState&) const override {
    return supplies;
  }
  [[nodiscard]] const results_views::SeriesStatistics* series_statistics() const override {
    return report_statistics;
  }
  void save_team_statistics(shell::DesktopState&, TeamStatisticsState&) override { ++statistics_saves; }
  bool request_frontend_sound(shell::DesktopState&, std::uint8_t sound) override {
    sounds.push_back(sound);
    return true;
  }
  [[nodiscard]] bool network_session_active(const shell::DesktopState&) const override { return network; }
  // Set: a finished network round is held, and going on from its results goes back to its lobby.
  bool network_round = false;
  int network_rounds_continued = 0;
  [[nodiscard]] bool continue_network_round(shell::DesktopState&) override {
    if (!network_round) return false;
    ++network_rounds_continued;
    return true;
  }
  [[nodiscard]] bool mission_running(const shell::DesktopState&) const override { return mission; }
  std::expected<std::unique_ptr<PreparationJob>, std::string> start_preparation_worker(
      preparation::MatchPreparationInputs inputs,
      std::shared_ptr<preparation::PreparationCache> cache) override {
    ++workers_started;
    if (script) return std::make_unique<ScriptedJob>(script);
    if (worker_fixed_seed) inputs.fixed_seed = *worker_fixed_seed;
    return HotseatServices::start_preparation_worker(std::move(inputs), std::move(cache));
  }
};

// Team t is "Team {t+1}" with tumbets "T{t+1}-{m+1}".
inline std::vector<std::uint8_t> team_pool_bytes(std::size_t teams) {
  std::vector<testkit::TeamRecordContent> contents;
  for (std::size_t t = 0; t < teams; ++t) {
    testkit::TeamRecordContent team;
    team.name = "Team " + std::to_string(t + 1);
    team.speech_bank = "Bank" + std::to_string(t + 1);
    for (std::size_t m = 0; m < team.tumbets.size(); ++m)
      team.tumbets[m] = "T" + std::to_string(t + 1) + "-" + std::to_string(m + 1);
    contents.push_back(team);
  }
  return testkit::write_team_pool(contents);
}

// A desktop on the local setup with `teams` teams of `members` tumbets over the fixture folder,
// and the user folder in the scratch folder of the test.
struct HotseatDesktop {
  preparation::test::PreparationFolder folder;
  testkit::GameFolder scratch;
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  HotseatState hotseat;
  RecordingServices services;
  CountingTeamPool pool_service;

  explicit HotseatDesktop(std::size_t teams = 2, std::uint8_t members = 3) {
    shell::ShellState& shell = desktop->shell();
    EXPECT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
    EXPECT_TRUE(shell::open_local_hotseat_setup(shell));
    const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
    EXPECT_TRUE(shell::apply_options_file_to_setup(shell, base::Bytes(options)));
    const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
    EXPECT_TRUE(shell::apply_weapons_file_to_setup(shell, base::Bytes(weapons)));
    select_teams(teams);
    desktop->data().asset_store = folder.store;
    hotseat.settings.landscape_path = std::string(testkit::kMatchLandscape);
    hotseat.settings.tumbet_archive_path = std::string(testkit::kMatchSpriteArchive);
    for (std::size_t t = 0; t < hotseat.settings.tumbet_counts.size(); ++t)
      hotseat.settings.tumbet_counts[t] = t < teams ? members : 0;
    hotseat.seed.user_folder = user_folder();
  }

  // Applies a pool of `teams` teams, the first min(teams, 6) of them selected.
  void select_teams(std::size_t teams) {
    const std::vector<std::uint8_t> bytes = team_pool_bytes(teams);
    auto pool = formats::retain_team_pool(base::Bytes(bytes));
    ASSERT_TRUE(pool.has_value());
    shell::PoolSlots slots{-1, -1, -1, -1, -1, -1};
    for (std::size_t t = 0; t < teams && t < slots.size(); ++t) slots[t] = static_cast<std::int32_t>(t);
    auto applied = shell::apply_team_pool_to_setup(desktop->shell(), pool_service, *pool, slots);
    ASSERT_TRUE(applied.has_value()) << applied.error();
  }

  [[nodiscard]] std::string user_folder() const { return scratch.root() + "/user"; }
  [[nodiscard]] std::string record_path() const { return user_folder() + "/logic-seed-v1.bin"; }

  void store_seed(std::uint32_t seed) {
    SeedStore store;
    store.user_folder = user_folder();
    ASSERT_TRUE(store_next_match_seed(store, {}, SeedPlan{record_path(), 0, seed}));
  }
  [[nodiscard]] std::optional<std::uint32_t> stored_seed() const {
    SeedStore store;
    store.user_folder = user_folder();
    store.clock = [] { return std::int64_t{0}; };
    auto plan = load_match_seed(store, {}, false, true);
    if (!plan || !*plan || !std::filesystem::exists(record_path())) return std::nullopt;
    return (*plan)->match_seed;
  }
};

}  // namespace zk::hotseat::test
