// The base forms of the neighbouring libraries' services that this library can give itself.
#include "zk/hotseat/hotseat_state.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "zk/hotseat/match_start.h"
#include "zk/hotseat/setup_services.h"
#include "zk/match_hosting/running_match.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/results_views/series_results_statistics.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/series_results/series_results.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/setup_rules.h"
#include "zk/stockpiling/supply_preview.h"
#include "zk/team_editor_competition/match_credit.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/view_assembly/running_match.h"

namespace zk::hotseat {
namespace {

// The round series' verdict and summed tumbet statistics as the competition accounting reads them:
// a series without a rule has no admitted threshold; under any rule it has a winner once decided.
class RoundSeriesVerdict final : public CompetitionSeries {
 public:
  // The missing rule is tested first, so such a series is never reported as merely undecided. A
  // series with a rule but no decision yet gives the default outcome, and the winner is read only
  // once decided.
  [[nodiscard]] SeriesOutcome series_outcome(const app::RoundSeries& series) const override {
    const app::SeriesOutcome outcome = app::series_outcome(series);
    if (outcome.kind == app::SeriesOutcome::Kind::NoRule) return {.kind = kSeriesNoThreshold};
    if (!outcome.decided) return {};
    return {.kind = kSeriesWinner, .winner = outcome.winner};
  }
  [[nodiscard]] std::optional<std::vector<app::TumbetStatisticsRow>> sum_series_tumbet_statistics(
      const app::RoundSeries& series) const override {
    return series_results::sum_series_tumbet_statistics(series);
  }
};

// The preview tells only the Match and Results pages apart, and the remaining shell pages share
// one value.
stockpiling::SupplyPage supply_page(shell::ShellPage page) {
  switch (page) {
    case shell::ShellPage::Match:
      return stockpiling::SupplyPage::Match;
    case shell::ShellPage::Results:
      return stockpiling::SupplyPage::Results;
    default:
      return stockpiling::SupplyPage::Other;
  }
}

// The view's counts by weapon slot 0 to 47 are the stock bytes after the first.
results_views::SupplyCounts supply_counts(const series_inventory::SlotStock& stock) {
  // The copy below starts at the second stock byte and fills the whole array of counts. If the two
  // sizes drifted apart it would write past the end or leave slots unfilled, so the build stops
  // instead. Stock byte 1 becomes count 0, and stock byte 48 becomes count 47.
  static_assert(results_views::kSupplySlots + 1 == series_inventory::SlotStock{}.size());
  results_views::SupplyCounts counts{};
  std::copy(stock.begin() + 1, stock.end(), counts.begin());
  return counts;
}

// Carries the preview's values over into the form the results views take, with one team entry per
// preview row in the same order. The row's slot becomes the team's key.
results_views::SupplyFigures supply_figures(const stockpiling::SupplyPreview& preview) {
  results_views::SupplyFigures figures{.stockpiling = preview.stockpiling,
                                       .next_round_follows = preview.next_round_possible,
                                       .secret_weapons = preview.secret_weapons,
                                       .crate_chance = preview.crate_chance,
                                       .intelligent_crates = preview.intelligent_crates,
                                       .crate_health_difference = preview.crate_health_difference};
  figures.teams.reserve(preview.rows.size());
  for (const stockpiling::SupplyRow& row : preview.rows) {
    results_views::TeamSupplyPreview team{.name = row.name, .key = row.slot};
    // A row without carried stock leaves `remaining` at its default, which is different from a
    // carried stock whose counts are all zero. The prepared counts are filled in for each row.
    if (row.carried) team.remaining = supply_counts(*row.carried);
    team.prepared = supply_counts(row.setup_stock);
    figures.teams.push_back(std::move(team));
  }
  return figures;
}

}  // namespace

// Has three outcomes: an error with its text, an empty state when there is nothing to preview, and
// the figures themselves. A caller has to treat the empty state as success, not as an error.
results_views::SupplyPreview HotseatServices::stockpile_supply_preview(
    const shell::DesktopState& desktop) const {
  const shell::ShellState& shell = desktop.shell();
  // Holds pointers into the desktop's shell, so it must not outlive this call. The carry-over
  // rules are dereferenced from a temporary shared pointer; in this class's own form the object
  // stays alive because a static also holds it.
  stockpiling::SupplySetup setup{.app = &shell.app->state(),
                                 .rules = resolve_shell_setup_rules(shell, *inventory_carry_over()),
                                 .team_pool = shell.team_pool ? &*shell.team_pool : nullptr,
                                 .slots = shell.pool_slots,
                                 .page = supply_page(shell.page)};
  // Set separately because the options file may be absent; the scheme then keeps its default.
  if (shell.options_file) setup.option_scheme = base::Bytes(*shell.options_file);
  auto preview = stockpiling::stockpile_supply_preview(setup);
  // The result is nested: this test catches a failed call, and the next one a successful call that
  // produced no preview. Only after both is the double dereference below valid.
  if (!preview) return results_views::SupplyPreviewError{std::move(preview).error()};
  if (!*preview) return std::monostate{};
  return supply_figures(**preview);
}

const results_views::SeriesStatistics* HotseatServices::series_statistics() const {
  return &results_views::series_results_statistics();
}

// Any state other than Idle counts as an active session, not only a match in progress.
bool HotseatServices::network_session_active(const shell::DesktopState& desktop) const {
  return multiplayer::network_game_state(desktop.multiplayer_state()) != multiplayer::NetworkGameState::Idle;
}

// Takes over the running match and hands it on. This form reports success whenever the call
// returns, so the error in the result type is never used here.
std::expected<void, std::string> HotseatServices::install_match_runtime(
    shell::DesktopState& desktop, const app::MatchSession& session,
    std::unique_ptr<view_assembly::RunningLocalMatch> runtime,
    const match_hosting::MatchInstallContext& context) {
  match_hosting::install_match_runtime(desktop, session, std::move(runtime), context);
  return {};
}

runtime::MatchServices HotseatServices::match_services() {
  // The services keep a bare pointer to the clock, so it has to outlive this call; a local clock
  // would leave that pointer dangling. All callers share this one, and the other services keep
  // their defaults.
  static const runtime::SteadyMonotonicClock steady;
  runtime::MatchServices services;
  services.clock = &steady;
  return services;
}

// The carry-over is built on the first call and shared by later ones. The static keeps its own
// reference, so the object stays alive after callers drop theirs.
std::shared_ptr<const shell::InventoryCarryOver> HotseatServices::inventory_carry_over() const {
  static const auto carry = std::make_shared<const shell::SeriesInventoryCarryOver>();
  return carry;
}

// Gathers what the team editor's loading needs while the team pages are open for editing. The
// gathered pointers lead into those pages and the shell, so they serve only for the call inside
// the edit.
void HotseatServices::load_team_library_for_match(shell::DesktopState& desktop, HotseatState& hotseat) {
  edit_team_pages(desktop, [&desktop, &hotseat](team_editor_storage::TeamEditorState& pages) {
    const shell::ShellState& shell = desktop.shell();
    team_editor_competition::MatchTeams match;
    match.demonstration = hotseat.demonstration_marker;
    match.user_folder = desktop.user_folder();
    match.game_data_roots = seed_protected_folders(desktop);
    // Points at the library the team pages currently hold instead of a separate one, so loading
    // works on the same teams the editor shows.
    match.working = &pages.library_state.current;
    match.pool = shell.team_pool ? &*shell.team_pool : nullptr;
    match.slots = shell.pool_slots;
    for (const app::SetupTeamEntry& team : shell.app->setup_draft().teams)
      match.app_teams.push_back(team.team_id);
    TeamStatisticsState& statistics = hotseat.statistics;
    team_editor_competition::load_team_library_for_match(
        match, {statistics.series_credit, statistics.notice, statistics.next_series_competition_id});
  });
}

void HotseatServices::save_team_statistics(shell::DesktopState& desktop, TeamStatisticsState& statistics) {
  edit_team_pages(desktop, [&desktop, &statistics](team_editor_storage::TeamEditorState& pages) {
    // Nothing is saved without a pending entry, and the test also guards the dereference on the
    // next line. It runs inside the edit, so the team pages are opened even when there is nothing
    // to do.
    if (!statistics.pending) return;
    // May be empty. The save below still runs then, with the series credit and the notice but no
    // decided competition.
    std::optional<series_credit::DecidedCompetition> decided = decided_competition_of(*statistics.pending);
    statistics_save::save_team_statistics({.series_credit = statistics.series_credit,
                                           .decided_competition = decided,
                                           .competition_status = statistics.notice,
                                           .team_pages = pages,
                                           .data_job_running = desktop.data_job_running(),
                                           .user_folder = desktop.user_folder(),
                                           .game_data_roots = seed_protected_folders(desktop)});
    // Tested after the save. An empty value here drops the pending entry; otherwise the entry
    // stays, and the next call derives the competition from it again.
    if (!decided) statistics.pending.reset();
  });
}

// The verdict object holds no state, so one static instance serves all callers and the returned
// reference stays valid.
const CompetitionSeries& HotseatServices::competition_series() const {
  static const RoundSeriesVerdict verdict;
  return verdict;
}

}  // namespace zk::hotseat
