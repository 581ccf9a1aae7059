// The setup's team driver and the three quick games. Every change is worked out on copies (the
// library document, the setup's pool) and written back only once the setup has taken the teams, so
// a refusal anywhere leaves the library, the setup and the team pages as they were.
#include "zk/team_ai_games/quick_game.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "zk/base/windows_1252.h"
#include "zk/data_source/data_job.h"
#include "zk/formats/team_record.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"
#include "zk/team_library/team_library_document.h"
#include "zk/team_starters/starter_teams.h"

namespace zk::team_ai_games {
namespace {

namespace storage = team_editor_storage;
using team_library::LibraryTeamId;
using team_library::TeamLibrary;
using team_library::TeamLibraryDocument;

enum class Side : std::uint8_t { Human, Computer };

// What one side of a quick game asks for. `name` and `difficulty` are used only when a team has to
// be created, and the difficulty only for a computer side.
struct SideRule {
  Side side;
  std::string_view name;
  std::int32_t difficulty;
};

struct QuickGameRule {
  std::array<SideRule, 2> sides;
  std::string_view notice;
};

// Indexed by the pending request, so the order must follow QuickGameKind. Request 1, for example,
// asks for a human team and a computer team, the latter created with difficulty 1.
constexpr std::array<QuickGameRule, 3> kQuickGames{{
    {{{{Side::Human, "Player 1", 0}, {Side::Human, "Player 2", 0}}}, "Two human teams selected."},
    {{{{Side::Human, "Player 1", 0}, {Side::Computer, "Computer Easy", 1}}},
     "Human versus computer selected. Edit the CPU team to choose its difficulty."},
    {{{{Side::Computer, "Computer Good", 50}, {Side::Computer, "Computer Hard", 100}}},
     "Two computer teams selected. Both take their turns automatically."},
}};

// A generated name keeps this much of the default name before its number.
constexpr std::size_t kNameBaseBytes = 12;
constexpr std::uint32_t kLastNameNumber = 99;

// The team pages and this driver share one data job slot; a slot that is not empty means a job is
// in progress.
bool worker_busy(const SetupTeamsDesk& desk) {
  return !desk.pages.slot.empty();
}

bool user_storage_available(const SetupTeamsDesk& desk) {
  return desk.pages.user_folder.has_value();
}

// The team's name: its name window up to the first NUL, or the whole window without one.
base::Bytes terminated_name(formats::TeamRecordView record) {
  return formats::team_name_text(record).value_or(formats::team_name_window(record));
}

// A library record is read as a pool of one record, so the front entry is the team itself.
base::Bytes team_name(const team_library::TeamRecord& record) {
  return terminated_name(formats::team_pool_records(base::Bytes(record)).front());
}

// Compares names byte for byte, so a difference in case makes a different name. The cast matters
// for bytes above 127: where `char` is signed, 0xE9 would compare as -23 against 233.
bool name_taken(const TeamLibrary& library, std::string_view name) {
  return std::ranges::any_of(library.teams, [&](const team_library::LibraryTeam& team) {
    const base::Bytes window = team_name(team.record);
    return std::ranges::equal(window, name,
                              [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
  });
}

// The side's default name, else the first free "<base> n" for n = 1 to 99, else "<base> 100".
std::string free_team_name(const TeamLibrary& library, std::string_view name) {
  // "Computer Easy" has 13 bytes, so once it is taken the base is cut to "Computer Eas" and the
  // first candidate is "Computer Eas 1". The shorter "Player 1" stays whole and gives "Player 1
  // 1".
  if (!name_taken(library, name)) return std::string(name);
  const std::string_view base = name.substr(0, std::min(name.size(), kNameBaseBytes));
  for (std::uint32_t n = 1; n <= kLastNameNumber; ++n) {
    std::string numbered = fmt::format("{} {}", base, n);
    if (!name_taken(library, numbered)) return numbered;
  }
  return fmt::format("{} {}", base, kLastNameNumber + 1);
}

// Joins the library's records into one pool. Callers use a team's library index as its pool index,
// so the records must stay in library order.
std::expected<formats::TeamPool, std::string> library_pool(const TeamLibrary& library) {
  auto pool = formats::retain_team_pool(base::Bytes(team_library::concatenate_team_records(library)));
  if (!pool) return std::unexpected(pool.error().message());
  return std::move(*pool);
}

// Puts the chosen indexes into the leading slots and marks the rest empty: {2, 5} fills slots 0
// and 1. `chosen` must not hold more entries than there are slots.
SelectionSlots slots_of(std::span<const std::size_t> chosen) {
  SelectionSlots slots;
  slots.fill(team_library::kEmptySelectionSlot);
  for (std::size_t i = 0; i < chosen.size(); ++i) slots[i] = static_cast<std::int32_t>(chosen[i]);
  return slots;
}

// A controller word of 0 is human and 1 up to the maximum is computer; a word outside that range
// fits neither side. A computer side accepts every difficulty in the range, so an existing team
// need not have the rule's own.
bool controller_fits(const team_library::TeamRecord& record, Side side) {
  const std::int32_t word =
      team_library::team_cpu_word(formats::team_pool_records(base::Bytes(record)).front());
  if (side == Side::Human) return word == 0;
  return word >= 1 && word <= team_library::kMaxComputerDifficulty;
}

// The side's team on the copy: the first library team the selection accepts beside the sides
// chosen so far, else a new team of the side's kind.
std::expected<std::size_t, std::string> choose_side(TeamLibraryDocument& copy,
                                                    std::span<const std::size_t> chosen,
                                                    const SideRule& rule) {
  // The pool is built anew for each side, because the side before may have added a team to the
  // copy.
  auto pool = library_pool(copy.current);
  if (!pool) return std::unexpected(std::move(pool).error());
  std::vector<std::size_t> trial(chosen.begin(), chosen.end());
  // A placeholder for this side's slot; the loop overwrites it with each candidate and tests it
  // together with the sides already chosen.
  trial.push_back(0);
  for (std::size_t i = 0; i < copy.current.teams.size(); ++i) {
    if (std::ranges::find(chosen, i) != chosen.end()) continue;
    if (!controller_fits(copy.current.teams[i].record, rule.side)) continue;
    trial.back() = i;
    const SelectionSlots slots = slots_of(trial);
    if (team_library::select_pool_teams(*pool, slots)) return i;
  }
  TeamLibrary& library = copy.current;
  // The name is settled before the team is added, so the new record cannot count as a holder of
  // the name.
  const std::string name = free_team_name(library, rule.name);
  auto id = team_library::upsert_team(copy);
  if (!id) return std::unexpected(std::move(id).error());
  // The new team is expected at the end of the library: its fields are read from `back()`, and its
  // index is returned as size - 1.
  team_library::TeamFields fields = team_library::decode_team_fields(copy.current.teams.back().record);
  fields.name = name;
  // The controller word also decides the kind: 0 makes the team human, while the rule's difficulty
  // makes it a computer team. Members are then named "Tumbet 1" or "CPU 1" and so on.
  fields.controller = rule.side == Side::Human ? 0 : rule.difficulty;
  for (std::size_t n = 0; n < fields.member_names.size(); ++n)
    fields.member_names[n] = fmt::format("{} {}", rule.side == Side::Computer ? "CPU" : "Tumbet", n + 1);
  // An error here leaves the half-made team on the copy only, which the caller discards.
  if (auto stored = team_library::validate_team_fields(copy, *id, fields); !stored)
    return std::unexpected(std::move(stored).error());
  return copy.current.teams.size() - 1;
}

// Plans the whole game on a copy of the library, offers the result to the setup, and only then
// writes back. Each return before the write-back leaves `state` and the desk's remembered values
// untouched.
std::expected<void, std::string> carry_out(SetupTeamsDesk& desk, storage::TeamEditorState& state,
                                           const QuickGameRule& rule) {
  TeamLibraryDocument copy = team_library::clone_team_library_document(state.library_state);
  // An open edit in the team pages goes into the copy first. Otherwise it would be lost when the
  // draft is reset below, and the sides would be chosen from outdated fields.
  if (state.selected_team && state.field_draft) {
    if (auto kept = team_library::commit_team_draft(copy, *state.selected_team, *state.field_draft); !kept)
      return std::unexpected(std::move(kept).error());
  }
  // The setup's pool is about to be replaced, so teams that exist only there are added to the
  // library first.
  if (desk.setup_pool != nullptr) {
    const std::vector<std::uint8_t> missing = missing_pool_records(desk.setup_pool->bytes(), copy.current);
    if (!missing.empty()) {
      if (auto added = team_library::import_team_records(copy, base::Bytes(missing)); !added)
        return std::unexpected(std::move(added).error());
    }
  }
  std::vector<std::size_t> chosen;
  for (const SideRule& side : rule.sides) {
    auto index = choose_side(copy, chosen, side);
    if (!index) return std::unexpected(std::move(index).error());
    chosen.push_back(*index);
  }
  // Built once more, since the last side may have created a team that the earlier pool does not
  // hold.
  auto pool = library_pool(copy.current);
  if (!pool) return std::unexpected(std::move(pool).error());
  const SelectionSlots slots = slots_of(chosen);
  if (auto selection = team_library::select_pool_teams(*pool, slots); !selection)
    return std::unexpected(std::move(selection).error());
  // The last step that can fail. Everything after it is plain assignment, so the setup and the
  // library change together.
  if (auto applied = desk.apply_team_pool_to_setup(*pool, slots); !applied) return applied;

  state.match_slots = {};
  // The ids must be read before `copy` is moved into the state on the next line.
  for (std::size_t i = 0; i < chosen.size(); ++i) state.match_slots[i] = copy.current.teams[chosen[i]].id;
  state.library_state = std::move(copy);
  state.selected_team.reset();
  state.field_draft.reset();
  state.last_computer_difficulty = kRememberedDifficulty;
  // With both flags set, later steps of the driver neither start the first library load nor fill
  // the setup with two human teams over this choice.
  state.library_load_requested = true;
  state.setup_teams_ensured = true;
  desk.library_team_indexes = slots;
  // Counts the user has already set for the two playing slots are kept, and only a 0 becomes 4.
  // The unused slots are cleared.
  for (std::size_t k = 0; k < 2; ++k) {
    if (desk.tumbet_counts[k] == 0) desk.tumbet_counts[k] = kQuickGameTumbets;
  }
  for (std::size_t k = 2; k < desk.tumbet_counts.size(); ++k) desk.tumbet_counts[k] = 0;
  // Values 0 to 2 stay as they are; 3 and above could refer to a slot that is no longer filled, so
  // they go back to 0.
  if (desk.starting_team >= 3) desk.starting_team = 0;
  desk.setup_notice = std::string(rule.notice);
  desk.data_status.show(std::string(rule.notice));
  return {};
}

void start_library_load(SetupTeamsDesk& desk, storage::TeamEditorState& state) {
  storage::start_team_library_load(desk.pages, state);
}

}  // namespace

// A record counts as present only if all its bytes match, so a team that was edited after it went
// into the setup is returned as missing. An empty result means there is nothing to import.
std::vector<std::uint8_t> missing_pool_records(base::Bytes pool, const TeamLibrary& library) {
  std::vector<std::uint8_t> missing;
  for (const formats::TeamRecordView record : formats::team_pool_records(pool)) {
    const base::Bytes bytes = record.bytes();
    const bool present = std::ranges::any_of(library.teams, [&](const team_library::LibraryTeam& team) {
      return std::ranges::equal(team.record, bytes);
    });
    if (!present) missing.insert(missing.end(), bytes.begin(), bytes.end());
  }
  return missing;
}

std::vector<std::string> selected_team_names(std::span<const team_library::SelectedPoolTeam> selection) {
  std::vector<std::string> names;
  names.reserve(selection.size());
  for (const team_library::SelectedPoolTeam& team : selection)
    names.push_back(base::escape_legacy_text(terminated_name(team.record)));
  return names;
}

// Works on the library in place, since it changes no team. Without a pool or a fitting pair it
// returns silently and the setup stays empty.
void select_two_human_teams(SetupTeamsDesk& desk, storage::TeamEditorState& state) {
  const TeamLibrary& library = state.library_state.current;
  auto pool = library_pool(library);
  if (!pool) return;
  std::optional<std::size_t> first;
  // The first team must be human and be accepted on its own before a partner is sought.
  for (std::size_t i = 0; i < library.teams.size() && !first; ++i) {
    const std::array<std::size_t, 1> one{i};
    if (controller_fits(library.teams[i].record, Side::Human) &&
        team_library::select_pool_teams(*pool, slots_of(one)))
      first = i;
  }
  if (!first) return;
  std::optional<std::size_t> second;
  // The search goes on behind the first team, so the pair is in library order and no team is
  // paired with itself.
  for (std::size_t i = *first + 1; i < library.teams.size() && !second; ++i) {
    const std::array<std::size_t, 2> pair{*first, i};
    if (controller_fits(library.teams[i].record, Side::Human) &&
        team_library::select_pool_teams(*pool, slots_of(pair)))
      second = i;
  }
  if (!second) return;
  const std::array<std::size_t, 2> pair{*first, *second};
  const SelectionSlots slots = slots_of(pair);
  // A refusal is reported on the team pages' status; the remembered indexes, match slots and
  // notice are written only after the setup has taken the pool.
  if (auto applied = desk.apply_team_pool_to_setup(*pool, slots); !applied) {
    state.team_status = std::move(applied).error();
    return;
  }
  desk.library_team_indexes = slots;
  state.match_slots = {};
  state.match_slots[0] = library.teams[*first].id;
  state.match_slots[1] = library.teams[*second].id;
  desk.setup_notice = std::string(kTwoHumanTeamsSelected);
}

// Runs in three stages: clear a stale storage mark, make sure once that the setup has teams, then
// serve a waiting quick game. It is called every frame, so a stage that has to wait simply returns
// and is tried again.
void start_computer_quick_game(SetupTeamsDesk& desk, storage::TeamEditorState& state) {
  // A marked job whose answer will never come: the worker is idle again and said why.
  if (storage::storage_pending(state) && !worker_busy(desk)) {
    // If the mark stayed, the pending checks below would hold back the filling of the setup and
    // every quick game.
    state.pending_storage = storage::NoStorage{};
    state.save_follow_up = false;
    state.team_status = desk.data_status.text() + std::string(storage::kExistingTeamsRetained);
  }
  if (!state.setup_teams_ensured) {
    // A setup that already has teams is left alone, and the question is not asked again.
    if (desk.setup_pool != nullptr && desk.setup_pool->record_count() > 0) {
      state.setup_teams_ensured = true;
    } else if (!worker_busy(desk) && !storage::storage_pending(state)) {
      bool ensure = true;
      // The first pass only starts the load and puts off the filling. A later frame, with the
      // worker idle and nothing pending, finds the flag set and fills the setup from whatever the
      // library then holds. Without a user folder there is nothing to wait for, so starter teams
      // go in and the filling follows in the same step.
      if (!state.library_load_requested) {
        state.library_load_requested = true;
        if (user_storage_available(desk)) {
          start_library_load(desk, state);
          ensure = false;
        } else {
          (void)team_starters::install_starter_teams_if_empty(storage::starter_target(state));
        }
      }
      if (ensure) {
        // Set before the attempt, so it is made once even if no pair is found.
        state.setup_teams_ensured = true;
        select_two_human_teams(desk, state);
      }
    }
  }
  if (desk.quick_game_request == kNoQuickGame) return;
  // Also guards the table lookup below: a request past the last rule is dropped here and never
  // used as an index.
  if (!desk.on_setup_page || desk.quick_game_request >= kQuickGames.size()) {
    desk.quick_game_request = kNoQuickGame;
    return;
  }
  // The request is kept while a job runs, so the quick game starts in the first frame after it.
  if (worker_busy(desk) || storage::storage_pending(state)) return;
  if (user_storage_available(desk) && !state.library_loaded) {
    if (!state.library_load_requested) {
      state.library_load_requested = true;
      start_library_load(desk, state);
      // A load that could not start is the failure the next step reports.
      return;
    }
    // The load was asked for, nothing is running and the library is still not loaded, so the load
    // has failed. Dropping the request makes the message appear once instead of every frame.
    desk.quick_game_request = kNoQuickGame;
    desk.data_status.show(fmt::format(fmt::runtime(kQuickGameLoadFailed), state.team_status));
    return;
  }
  const QuickGameRule& rule = kQuickGames[desk.quick_game_request];
  // Cleared before the work is done, so a game that fails is reported once and not tried again in
  // the next frame. `rule` refers to the constant table and is not affected.
  desk.quick_game_request = kNoQuickGame;
  if (auto done = carry_out(desk, state, rule); !done) desk.data_status.show(std::move(done).error());
}

}  // namespace zk::team_ai_games
