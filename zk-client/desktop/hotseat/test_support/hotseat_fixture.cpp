/*
 * Sets up a desktop ready for a local match and stands in for the services around it, so a test
 * can steer a match start step by step. The HotseatDesktop constructor opens the setup, applies
 * options, weapons and teams, then fills in the settings. RecordingServices counts or logs calls
 * and answers from fields the test sets first, while installation and the unscripted worker go on
 * to the HotseatServices base. A scripted worker shares its Script with the test, which places the
 * result that a later poll takes. Seeds are written to and read from a record under the scratch
 * user folder.
 */
#include "hotseat_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "shell_arrangement.h"
#include "zk/hotseat/match_seed_record.h"
#include "zk/testkit/team_writer.h"
#include "zk/view_assembly/running_match.h"

namespace zk::hotseat::test {

std::expected<std::size_t, std::string> CountingTeamPool::select_pool_teams(
    const formats::TeamPool& pool, std::span<const std::int32_t, shell::kPoolSlots> slots) const {
  std::size_t count = 0;
  for (const std::int32_t slot : slots) {
    // A negative slot is an empty one. With two records, slots 0, 1 and -1 count as two teams,
    // while slot 2 refuses the whole selection. The same team in two slots is counted twice.
    if (slot < 0) continue;
    if (static_cast<std::size_t>(slot) >= pool.record_count()) return std::unexpected(std::string("no such team"));
    ++count;
  }
  return count;
}

std::expected<shell::PoolSlots, std::string> CountingTeamPool::select_pool_slots_from_game(const formats::TeamPool&,
                                                                                           base::Bytes) const {
  return std::unexpected(std::string("no GAME configuration here"));
}

ScriptedJob::ScriptedJob(std::shared_ptr<Script> script) : script_(std::move(script)) {}

std::optional<preparation::PreparationResult> ScriptedJob::poll() {
  auto result = std::move(script_->result);
  // Moving from an optional leaves it engaged, so without the reset the next poll would hand out a
  // moved-from result as if it were a new one.
  script_->result.reset();
  return result;
}

// This flag is independent of the result, so a test that wants a worker to end empty-handed sets
// gone and leaves the result unset.
bool ScriptedJob::ended_without_result() const { return script_->gone; }

// Cancelling is only noted. A result already in the script can still be polled afterwards.
void ScriptedJob::request_cancel() { script_->cancel_requested = true; }

std::uint8_t ScriptedJob::progress_stage() const { return script_->stage; }

// The outcome is the default-constructed one whatever the series holds.
SeriesOutcome GivenSeries::series_outcome(const app::RoundSeries& /*series*/) const { return {}; }

std::optional<std::vector<app::TumbetStatisticsRow>> GivenSeries::sum_series_tumbet_statistics(
    const app::RoundSeries& /*series*/) const {
  return summed;
}

std::expected<void, std::string> RecordingServices::install_match_runtime(
    shell::DesktopState& desktop, const app::MatchSession& session,
    std::unique_ptr<view_assembly::RunningLocalMatch> runtime, const match_hosting::MatchInstallContext& context) {
  // A refusal returns before anything is recorded, so installs counts only the attempts passed on
  // to the base, including those the base itself refuses.
  if (refuse_install) return std::unexpected(*refuse_install);
  ++installs;
  // Session and context are copied before the base call, so they can be inspected even when that
  // call fails.
  installed_session = session;
  installed_context = context;
  return HotseatServices::install_match_runtime(desktop, session, std::move(runtime), context);
}

void RecordingServices::load_team_library_for_match(shell::DesktopState&, HotseatState& hotseat) {
  ++library_loads;
  // The field is assigned on each load, so an unset credit also clears one captured earlier.
  hotseat.statistics.series_credit = credit;
}

runtime::MatchServices RecordingServices::match_services() {
  runtime::MatchServices made;
  made.clock = clock;
  return made;
}

const CompetitionSeries& RecordingServices::competition_series() const { return series; }

results_views::SupplyPreview RecordingServices::stockpile_supply_preview(const shell::DesktopState&) const {
  return supplies;
}

const results_views::SeriesStatistics* RecordingServices::series_statistics() const { return report_statistics; }

// Only the request is counted, and the pending statistics stay untouched for the test to examine.
void RecordingServices::save_team_statistics(shell::DesktopState&, TeamStatisticsState&) { ++statistics_saves; }

bool RecordingServices::request_frontend_sound(shell::DesktopState&, std::uint8_t sound) {
  sounds.push_back(sound);
  return true;
}

bool RecordingServices::network_session_active(const shell::DesktopState&) const { return network; }

bool RecordingServices::continue_network_round(shell::DesktopState&) {
  // The flag is not cleared here, so each further call succeeds and is counted until the test
  // resets it.
  if (!network_round) return false;
  ++network_rounds_continued;
  return true;
}

bool RecordingServices::mission_running(const shell::DesktopState&) const { return mission; }

std::expected<std::unique_ptr<PreparationJob>, std::string> RecordingServices::start_preparation_worker(
    preparation::MatchPreparationInputs inputs, std::shared_ptr<preparation::PreparationCache> cache) {
  ++workers_started;
  // Every job started while a script is set shares that one Script, and the inputs and cache are
  // not used.
  if (script) return std::make_unique<ScriptedJob>(script);
  if (worker_fixed_seed) inputs.fixed_seed = *worker_fixed_seed;
  return HotseatServices::start_preparation_worker(std::move(inputs), std::move(cache));
}

std::vector<std::uint8_t> team_pool_bytes(std::size_t teams) {
  std::vector<testkit::TeamRecordContent> contents;
  for (std::size_t t = 0; t < teams; ++t) contents.push_back(testkit::numbered_team_content(t));
  return testkit::write_team_pool(contents);
}

HotseatDesktop::HotseatDesktop(std::size_t teams, std::uint8_t members)
    : desktop(shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none())) {
  shell::ShellState& shell = shell::testing::arrange_shell(*desktop);
  // These are EXPECT checks because GoogleTest's fatal assertions cannot be used in a constructor.
  // A failed step is reported and the set-up goes on.
  EXPECT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
  EXPECT_TRUE(shell::open_local_hotseat_setup(shell));
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  EXPECT_TRUE(shell::apply_options_file_to_setup(shell, base::Bytes(options)));
  const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  EXPECT_TRUE(shell::apply_weapons_file_to_setup(shell, base::Bytes(weapons)));
  select_teams(teams);
  desktop->use_indexed_game_data(folder.store);
  hotseat.settings.landscape_path = std::string(testkit::kMatchLandscape);
  hotseat.settings.tumbet_archive_path = std::string(testkit::kMatchSpriteArchive);
  // Every count is written, so unused teams get zero: two teams of three give 3, 3, then 0 for the
  // rest.
  for (std::size_t t = 0; t < hotseat.settings.tumbet_counts.size(); ++t)
    hotseat.settings.tumbet_counts[t] = t < teams ? members : 0;
  // This keeps the seed record in the test's scratch folder, where record_path looks for it.
  hotseat.seed.user_folder = user_folder();
}

void HotseatDesktop::select_teams(std::size_t teams) {
  const std::vector<std::uint8_t> bytes = team_pool_bytes(teams);
  auto pool = formats::retain_team_pool(base::Bytes(bytes));
  ASSERT_TRUE(pool.has_value());
  shell::PoolSlots slots{-1, -1, -1, -1, -1, -1};
  // Unused slots stay at -1. With eight teams, slots 0 to 5 are filled and the last two teams are
  // in the pool but not selected.
  for (std::size_t t = 0; t < teams && t < slots.size(); ++t) slots[t] = static_cast<std::int32_t>(t);
  auto applied = desktop->choose_setup_teams(pool_service, *pool, slots);
  ASSERT_TRUE(applied.has_value()) << applied.error();
}

std::string HotseatDesktop::user_folder() const { return scratch.root() + "/user"; }

std::string HotseatDesktop::record_path() const { return user_folder() + "/logic-seed-v1.bin"; }

void HotseatDesktop::store_seed(std::uint32_t seed) {
  SeedStore store;
  store.user_folder = user_folder();
  ASSERT_TRUE(store_next_match_seed(store, {}, SeedPlan{record_path(), 0, seed}));
}

std::optional<std::uint32_t> HotseatDesktop::stored_seed() const {
  SeedStore store;
  store.user_folder = user_folder();
  // A fixed clock keeps the load independent of the real time.
  store.clock = [] { return std::int64_t{0}; };
  auto plan = load_match_seed(store, {}, false, true);
  // A plan alone is not enough: if no record file exists, its seed was not stored and the answer
  // is nullopt.
  if (!plan || !*plan || !std::filesystem::exists(record_path())) return std::nullopt;
  return (*plan)->match_seed;
}

}  // namespace zk::hotseat::test
