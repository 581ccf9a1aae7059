// The last battle setup's restoration and the landscape it leaves pending.
#include "zk/setup_modern/battle_setup_restoration.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "zk/formats/team_record.h"
#include "zk/setup_roster/roster_actions.h"
#include "zk/shell/setup_shell.h"
#include "zk/shell/shell_state.h"

namespace zk::setup_modern {
namespace {

// Chooses the saved teams from the library; nothing changes and a problem is named when none of
// them is there any more.
void restore_teams(const RestorationDesktop& desktop, const battle_setup::BattleSetup& saved,
                   std::vector<std::string>& problems) {
  // The library's `ids` and `records` run in parallel: the position of an id is also the position
  // of its team record, and the pool, the slots and the origins below all depend on that.
  const SetupTeamLibrary& library = *desktop.library;
  // With no saved teams, or a library without any, the setup keeps its teams and no problem is
  // reported.
  if (saved.teams.empty() || library.ids.empty()) return;
  const std::vector<std::size_t> chosen = choose_saved_teams(saved.teams, library.ids);
  if (chosen.empty()) {
    problems.emplace_back(kTeamsNotInLibrary);
    return;
  }
  // The library's teams first, so that the chosen positions stand; the teams the setup already
  // offers from outside the library (the game folder's team file) stay offered after them.
  std::vector<std::uint8_t> records = library.records;
  // Without this step, choosing the saved teams would drop those offered only by the current pool,
  // because the new pool replaces it.
  if (desktop.shell->state().team_pool) {
    const base::Bytes offered = desktop.shell->state().team_pool->bytes();
    const base::Bytes known(library.records);
    // The bound admits whole records only, so a shorter tail is ignored.
    for (std::size_t at = 0; at + formats::kTeamRecordBytes <= offered.size();
         at += formats::kTeamRecordBytes) {
      // Records are compared byte for byte, so a team that differs from its library copy in a
      // single byte counts as another team and is kept.
      const base::Bytes record = offered.subspan(at, formats::kTeamRecordBytes);
      bool in_library = false;
      for (std::size_t k = 0; k + formats::kTeamRecordBytes <= known.size() && !in_library;
           k += formats::kTeamRecordBytes)
        in_library = std::ranges::equal(known.subspan(k, formats::kTeamRecordBytes), record);
      // The limit is checked before each added record; once the pool is full, further outside
      // teams are left out while the library's stay.
      if (!in_library && records.size() / formats::kTeamRecordBytes < formats::kMaxTeamPoolRecords)
        records.insert(records.end(), record.begin(), record.end());
    }
  }
  // Nothing has been handed to the shell yet, so a pool that cannot be built leaves the setup's
  // teams as they were.
  auto pool = formats::retain_team_pool(base::Bytes(records));
  if (!pool) {
    problems.push_back(pool.error().message());
    return;
  }
  shell::PoolSlots slots{shell::kEmptyPoolSlot, shell::kEmptyPoolSlot, shell::kEmptyPoolSlot,
                         shell::kEmptyPoolSlot, shell::kEmptyPoolSlot, shell::kEmptyPoolSlot};
  // A slot holds a pool position, not a team id: chosen {3, 0} gives slot 0 the fourth library
  // team, slot 1 the first, and leaves the other slots empty.
  for (std::size_t i = 0; i < chosen.size(); ++i) slots[i] = static_cast<std::int32_t>(chosen[i]);
  if (auto applied = desktop.shell->choose_setup_teams(*desktop.teams, *pool, slots); !applied) {
    problems.push_back(applied.error());
    return;
  }
  SetupRestorationState& state = *desktop.state;
  // The origins change only after the shell has accepted the teams, so a refusal keeps them
  // matched to the teams still in the setup. Clearing them first removes ids from slots that are
  // no longer filled.
  state.setup_team_origins.fill(0);
  for (std::size_t i = 0; i < chosen.size(); ++i) state.setup_team_origins[i] = library.ids[chosen[i]];
}

}  // namespace

// Returns library positions in the saved order. Saved {7, 9, 7, 4} against library {4, 7} gives
// {1, 0}: 9 is unknown and the second 7 is already chosen.
std::vector<std::size_t> choose_saved_teams(std::span<const std::uint64_t> saved,
                                            std::span<const std::uint64_t> library) {
  std::vector<std::size_t> chosen;
  for (const std::uint64_t id : saved) {
    // Only teams that were found count towards the limit, so a missing team does not use up a
    // slot.
    if (chosen.size() == kRestoredTeamSlots) break;
    const auto found = std::ranges::find(library, id);
    if (found == library.end()) continue;
    const auto position = static_cast<std::size_t>(found - library.begin());
    if (std::ranges::find(chosen, position) == chosen.end()) chosen.push_back(position);
  }
  return chosen;
}

// Slots past the number of teams stay 0. With three teams and a limit of 6, saved {4, 0, 9}
// becomes {4, 4, 6}.
TumbetCounts restored_tumbet_counts(const TumbetCounts& saved, std::size_t teams) {
  const std::uint8_t most = setup_roster::most_tumbets_per_team(teams);
  TumbetCounts counts{};
  for (std::size_t slot = 0; slot < std::min(teams, kRestoredTeamSlots); ++slot) {
    // A saved 0 means the slot has no count of its own and takes the first slot's; if that is 0 as
    // well, the clamp below raises it to 1.
    const std::uint8_t count = saved[slot] == 0 ? saved[0] : saved[slot];
    counts[slot] = std::clamp<std::uint8_t>(count, 1, most);
  }
  return counts;
}

// Both limits are valid values; a saved number outside them is dropped rather than clamped, and
// the current setting stays.
std::uint8_t restored_wins(std::uint8_t saved, std::uint8_t current) {
  return saved >= battle_setup::kMinWins && saved <= battle_setup::kMaxWins ? saved : current;
}

// Problems "A" and "B" read "A; B." after the prefix, so the final full stop is added here once
// for the whole list.
std::string restoration_notice(std::span<const std::string> problems) {
  return fmt::format("{}{}.", kNotRestoredPrefix, fmt::join(problems, "; "));
}

// The theme is checked before the water and only the first missing folder is named. Names must
// match exactly, including case.
std::optional<std::string> landscape_folder_problem(const terrain::TerrainRequest& request,
                                                    std::span<const std::string> level_folders,
                                                    std::span<const std::string> water_folders) {
  if (std::ranges::find(level_folders, request.theme) == level_folders.end())
    return request.theme + std::string(kNotInDataFolder);
  if (std::ranges::find(water_folders, request.water) == water_folders.end())
    return request.water + std::string(kNotInDataFolder);
  return std::nullopt;
}

// Returns true on the one call that completes the restoration, even if nothing was saved, and
// false while it waits for the library and after it is done.
bool restore_saved_battle_setup(const RestorationDesktop& desktop) {
  SetupRestorationState& state = *desktop.state;
  if (state.setup_restored) return false;
  // Waiting matters because the saved teams are looked up by library id: an unfilled library would
  // make `restore_teams` return without teams or a message.
  if (!desktop.library->ready || !desktop.library->idle) return false;
  // Set before any part is tried, so a refused scheme or team is reported once and not tried again
  // on the next call.
  state.setup_restored = true;
  std::optional<battle_setup::BattleSetup> saved = std::exchange(*desktop.saved, std::nullopt);
  if (!saved) return true;

  std::vector<std::string> problems;
  const SchemeSelectionDesktop schemes{desktop.shell, desktop.record_scheme_choice, &state.origins};
  // Each part is restored independently: a refused scheme adds its text to the problems and the
  // remaining parts still go ahead.
  if (saved->options) {
    if (auto selected = select_setup_scheme(schemes, setup_selectors::SchemeKind::Options,
                                            saved->options->file_name, base::Bytes(saved->options->bytes));
        !selected)
      problems.push_back(selected.error());
  }
  if (saved->weapons) {
    if (auto selected = select_setup_scheme(schemes, setup_selectors::SchemeKind::Weapons,
                                            saved->weapons->file_name, base::Bytes(saved->weapons->bytes));
        !selected)
      problems.push_back(selected.error());
  }
  restore_teams(desktop, *saved, problems);
  // Counted after `restore_teams`, since the limit per team depends on how many teams the setup
  // has now; if the teams were refused, this is the number it had before.
  const std::size_t teams = desktop.shell->state().app->setup_draft().teams.size();
  state.tumbets_per_team = restored_tumbet_counts(saved->tumbets_per_team, teams);
  state.wins_needed = restored_wins(saved->wins, state.wins_needed);
  // The landscape is only noted here; `prepare_pending_landscape` starts it later, when the setup
  // page is ready for it. A setup saved without a top border gets 0.
  if (saved->terrain)
    state.pending_landscape = PendingLandscape{*saved->terrain, saved->top_border.value_or(0)};
  if (!problems.empty()) state.setup_notice = restoration_notice(problems);
  return true;
}

void apply_workshop_scheme(const RestorationDesktop& desktop, setup_selectors::SchemeKind kind,
                           std::optional<std::vector<std::uint8_t>>& pending) {
  // Taken out before it is tried, so a refused scheme is not offered again on the next call.
  std::optional<std::vector<std::uint8_t>> bytes = std::exchange(pending, std::nullopt);
  if (!bytes) return;
  const SchemeSelectionDesktop schemes{desktop.shell, desktop.record_scheme_choice, &desktop.state->origins};
  // No file name is passed, which clears the record's name, so the setup's label does not show the
  // name of an earlier file.
  if (auto selected = select_setup_scheme(schemes, kind, std::nullopt, base::Bytes(*bytes)); !selected)
    desktop.state->setup_notice = std::string(kWorkshopSchemeRefused) + selected.error();
}

// Returns true only when a job was started. Until the setup page is shown and idle the landscape
// stays pending, so this can be called repeatedly.
bool prepare_pending_landscape(SetupRestorationState& state, const LandscapeConditions& conditions,
                               const FoldersWithFile& folders_with_file, const LandscapeJobStart& start) {
  if (!state.pending_landscape || !conditions.on_setup || !conditions.setup_idle) return false;
  // From here on the landscape is used up: whether it starts, fails or gives way to a selected
  // terrain, it is not tried a second time.
  const PendingLandscape landscape = *std::exchange(state.pending_landscape, std::nullopt);
  if (conditions.uses_selected_terrain) return false;
  const std::vector<std::string> levels = folders_with_file("Level.dir");
  const std::vector<std::string> waters = folders_with_file("Water.dir");
  std::optional<std::string> problem = landscape_folder_problem(landscape.request, levels, waters);
  // The folders are checked before the job starts; a missing folder and a refused start end in the
  // same notice below.
  if (!problem) {
    auto started = start(landscape, kPreparingLastLandscape);
    if (started) return true;
    problem = started.error();
  }
  state.setup_notice = std::string(kLandscapeNotPrepared) + *problem;
  return false;
}

}  // namespace zk::setup_modern
