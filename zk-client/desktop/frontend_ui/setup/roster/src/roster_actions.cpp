// Adding and removing teams of the pool in the six setup slots with the tumbet counts kept playable,
// and the team editor requests of the roster rows.
#include "zk/setup_roster/roster_actions.h"

#include <algorithm>
#include <span>

#include "zk/configuration/match_configuration.h"
#include "zk/formats/team_record.h"

namespace zk::setup_roster {

namespace {

// Indexed by the number of teams minus 2. The largest totals are 16, 18, 16, 15 and 18, so none
// exceeds 18.
constexpr std::array<std::uint8_t, 5> kMostTumbetsByTeams{8, 6, 4, 3, 3};  // 2 to 6 teams
constexpr std::size_t kFewestCountedTeams = 2;

// The count a team brought before this change: its old count at its position among the occupied
// old slots, or nothing when it was not selected.
std::optional<std::uint8_t> previous_count(const TeamSlots& old_slots, const TumbetCounts& old_counts,
                                           std::int32_t team) {
  // Counts are packed by order among the occupied slots, so empty slots do not advance the
  // position. With slots {0, 2} and counts {3, 5}, team 2 is at position 1 and gets 5.
  std::size_t position = 0;
  for (const std::int32_t slot : old_slots) {
    if (slot < 0) continue;
    if (slot == team) return old_counts[position];
    ++position;
  }
  return std::nullopt;
}

// Counts follow their teams rather than their positions: removing team 0 from slots {0, 1, 2} with
// counts {2, 4, 6} first gives {4, 6}.
TumbetCounts recompute_counts(const TeamSlots& old_slots, const TeamSlots& new_slots,
                              const TumbetCounts& old_counts) {
  const std::size_t teams = occupied_slots(new_slots);
  const std::uint8_t most = most_tumbets_per_team(teams);
  // A newly added team starts from the count at old position 0, limited for the new number of
  // teams.
  const std::uint8_t fallback = default_tumbet_count(old_counts[0], most);
  TumbetCounts counts{};
  std::size_t position = 0;
  for (const std::int32_t slot : new_slots) {
    if (slot < 0) continue;
    counts[position] = previous_count(old_slots, old_counts, slot).value_or(fallback);
    ++position;
  }
  // Below two teams there is no match to validate. A refused mix is replaced as a whole: a third
  // team joining {8, 8} gives {8, 8, 6}, 22 in total, which becomes {6, 6, 6}.
  if (teams >= kFewestCountedTeams &&
      !configuration::validate_team_sizes(std::span<const std::uint8_t, kTeamSlots>(counts), teams))
    counts = uniform_tumbet_counts(teams, fallback);
  return counts;
}

}  // namespace

std::uint8_t most_tumbets_per_team(std::size_t teams) {
  // Clamping first keeps the unsigned subtraction below from wrapping and the index within 0 to 4.
  const std::size_t counted = std::clamp<std::size_t>(teams, kFewestCountedTeams, kTeamSlots);
  return kMostTumbetsByTeams[counted - kFewestCountedTeams];
}

std::uint8_t default_tumbet_count(std::uint8_t count, std::uint8_t maximum) {
  return count == 0 ? std::uint8_t{1} : std::min(count, maximum);
}

TumbetCounts uniform_tumbet_counts(std::size_t teams, std::uint8_t count) {
  TumbetCounts counts{};
  for (std::size_t k = 0; k < kTeamSlots; ++k) counts[k] = (k < 2 || teams > k) ? count : std::uint8_t{0};
  return counts;
}

std::size_t occupied_slots(const TeamSlots& slots) {
  return static_cast<std::size_t>(std::ranges::count_if(slots, [](std::int32_t s) { return s >= 0; }));
}

void toggle_roster_team(SetupTeamsState& state, SetupTeamServices& services, std::uint64_t pool_index) {
  // Returns without a message, leaving the status text as it was.
  if (services.data_operation_busy()) return;
  if (state.team_pool == nullptr || pool_index >= state.team_pool->record_count()) {
    state.terrain_status = kTeamNotInPool;
    return;
  }
  // The pool holds at most 100 records, so the index fits a slot.
  const auto team = static_cast<std::int32_t>(pool_index);
  // Old slots and old counts are copied as a pair, because the counts can only be read against the
  // slots they belonged to.
  const TeamSlots old_slots = state.team_slots;
  const TumbetCounts old_counts = state.tumbets_per_team;

  TeamSlots new_slots = old_slots;
  if (const auto found = std::ranges::find(new_slots, team); found != new_slots.end()) {
    // Closes the gap so later teams move up. Removing 1 from {0, 1, 2, 3, 4, 5} leaves {0, 2, 3,
    // 4, 5, 5}, so the last slot must then be emptied or team 5 would appear twice.
    std::shift_left(found, new_slots.end(), 1);
    new_slots.back() = kEmptySlot;
  } else {
    const auto free = std::ranges::find(new_slots, kEmptySlot);
    if (free == new_slots.end()) {
      state.terrain_status = kAllSlotsOccupied;
      return;
    }
    *free = team;
  }

  // Runs before any state is written, so a refusal changes nothing but the status text.
  if (auto applied = services.apply_team_slots(new_slots); !applied) {
    state.terrain_status = std::move(applied.error());
    return;
  }
  state.team_slots = new_slots;
  state.retained_team_slots = new_slots;
  state.tumbets_per_team = recompute_counts(old_slots, new_slots, old_counts);
  state.terrain_status.clear();
}

void request_team_editor(SetupTeamsState& state, SetupTeamServices& services, EditorMode mode,
                         std::uint64_t pool_index) {
  if (auto refusal = services.edit_setup_team(mode, pool_index)) {
    state.terrain_status = std::move(*refusal);
    return;
  }
  // Reached only when the request was accepted; a new team has no pool row yet, so any earlier
  // focus target is cleared.
  state.team_to_focus =
      mode == EditorMode::EditPoolTeam ? std::optional<std::uint64_t>(pool_index) : std::nullopt;
  if (!services.on_setup_page()) {
    state.editor_load_report_pending = false;
    return;
  }
  // Still on the setup page and busy means a load is running, so its progress text is shown now
  // and its outcome stays to be reported.
  state.editor_load_report_pending = services.data_operation_busy();
  if (state.editor_load_report_pending) state.terrain_status = services.data_operation_status();
}

}  // namespace zk::setup_roster
