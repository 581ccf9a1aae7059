// The setup's team operations of the team editor. The library work happens on a copy of the team
// library document that replaces the state's only once the editor has opened (or the setup has
// taken the selection), so that a refusal changes nothing.
#include "zk/team_editor/setup_teams.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/data_source/data_job.h"
#include "zk/formats/team_record.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"
#include "zk/team_library/team_library_document.h"
#include "zk/team_library/team_pool_selection.h"

namespace zk::team_editor {
namespace {

namespace storage = team_editor_storage;
using team_library::LibraryTeamId;
using team_library::TeamLibrary;

// Byte-for-byte search in library order. When several teams hold equal records the first one wins,
// unlike `slots_from_setup`, which leaves such a slot empty. The result is none when no team holds
// the record.
std::optional<LibraryTeamId> first_team_holding(const TeamLibrary& library, base::Bytes record) {
  for (const team_library::LibraryTeam& team : library.teams) {
    if (std::ranges::equal(team.record, record)) return team.id;
  }
  return std::nullopt;
}

// True only on shell page 10, sub-page 0. The editor opened from the library shows on page 11, so
// `reconcile_match_selections` does nothing there.
bool setup_team_editor_showing(const storage::TeamPagesDesk& pages) {
  return pages.shell_page == storage::kSetupEditorPage && pages.sub_page == storage::kTeamsSubPage;
}

// The slots of the setup's selected pool records: each the one library team equal to its record.
MatchSlots slots_from_setup(const formats::TeamPool* pool, const SelectionSlots& indexes,
                            const TeamLibrary& library) {
  // Every slot starts empty, so a missing pool or a selection that `select_pool_teams` refuses
  // gives no matches rather than an error.
  MatchSlots slots{};
  if (pool == nullptr) return slots;
  auto selection = team_library::select_pool_teams(*pool, indexes);
  if (!selection) return slots;
  for (const team_library::SelectedPoolTeam& selected : *selection) {
    std::optional<LibraryTeamId> match;
    std::size_t matches = 0;
    for (const team_library::LibraryTeam& team : library.teams) {
      if (!std::ranges::equal(team.record, selected.record.bytes())) continue;
      ++matches;
      match = team.id;
    }
    // A record that two library teams share does not say which of them is meant, so its slot stays
    // empty, as it does when no team matches.
    if (matches == 1) slots[selected.slot] = match;
  }
  return slots;
}

}  // namespace

namespace {

// The team the editor opens on: a pool team, a new team, or (library only) whatever the library
// offers.
struct SetupEditTarget {
  // Read only when `library_only` is false; none then asks for a new team.
  std::optional<std::uint32_t> pool_index;
  bool library_only = false;
};

// Checks the page and the index, then either starts the library load and parks the request in
// `pending_setup_edit`, or does the work at once on a copy. `complete_pending_setup_edit` calls it
// again after the load, so every check runs against the setup as it is by then.
std::expected<void, std::string> open_from_setup(SetupTeamDesk& desk, storage::TeamEditorState& state,
                                                 SetupEditTarget target) {
  storage::TeamPagesDesk& pages = desk.pages;
  if (pages.shell_page != kSetupPage || !pages.slot.empty())
    return std::unexpected(std::string(kFinishLoadingFirst));
  const base::Bytes pool = desk.setup_pool != nullptr ? desk.setup_pool->bytes() : base::Bytes();
  // Whole records only, as the division drops a partial one at the end. The index check below
  // keeps the later `subspan` inside the pool.
  const std::size_t records = pool.size() / formats::kTeamRecordBytes;
  const std::optional<std::uint32_t> pool_index = target.library_only ? std::nullopt : target.pool_index;
  if (pool_index && *pool_index >= records) return std::unexpected(std::string(kTeamLeftThePool));

  if (!state.library_loaded && pages.user_folder) {
    state.library_load_requested = true;
    storage::start_team_library_load(pages, state);
    // With no job awaited after the start, the load was refused and `team_status` holds the
    // reason. The request is not parked then, since no answer would come to resume it.
    if (!storage::storage_pending(state)) return std::unexpected(state.team_status);
    desk.desktop_status.show(state.team_status);
    state.pending_setup_edit = storage::PendingSetupEdit{
        pool_index, std::vector<std::uint8_t>(pool.begin(), pool.end()), target.library_only};
    return {};
  }

  // Without a user folder the in-memory library serves this run; nothing is loaded or saved.
  team_library::TeamLibraryDocument copy = team_library::clone_team_library_document(state.library_state);
  // Pool records that the library lacks are imported into the copy first, so that the slots and
  // the chosen record can be matched to library teams below.
  const std::vector<std::uint8_t> missing = team_ai_games::missing_pool_records(pool, copy.current);
  if (!missing.empty()) {
    if (auto added = team_library::import_team_records(copy, base::Bytes(missing)); !added)
      return std::unexpected(std::move(added).error());
  }
  const MatchSlots slots = slots_from_setup(desk.setup_pool, desk.setup_slots, copy.current);
  std::optional<LibraryTeamId> open;
  // The first filled slot decides, in slot order, then the library's first team. With an empty
  // library `open` stays none and the editor opens without a selected team or draft.
  if (target.library_only) {
    const auto filled = std::ranges::find_if(slots, [](const auto& slot) { return slot.has_value(); });
    if (filled != slots.end()) {
      open = *filled;
    } else if (!copy.current.teams.empty()) {
      open = copy.current.teams.front().id;
    }
  } else if (pool_index) {
    // The index turns into a byte range: index 2 with records of 412 bytes starts at byte 824.
    const auto chosen =
        pool.subspan(std::size_t{*pool_index} * formats::kTeamRecordBytes, formats::kTeamRecordBytes);
    open = first_team_holding(copy.current, chosen);
    if (!open) return std::unexpected(std::string(kTeamNotReconciled));
  } else {
    auto created = team_library::upsert_team(copy);
    if (!created) return std::unexpected(std::move(created).error());
    open = *created;
  }
  // The last step that can refuse. It runs before the copy is moved into the state, so a refusal
  // here drops the imported and new teams together with the copy.
  if (auto opened = desk.open_team_editor(); !opened) return opened;

  state.library_state = std::move(copy);
  state.library_load_requested = true;
  // Windows, delete requests and focus targets left from an earlier visit are cleared, as they may
  // refer to a team or widget that is no longer current.
  state.options_open = false;
  state.pending_delete.reset();
  state.open_saved_confirm = false;
  state.focus_return.reset();
  state.match_slots = slots;
  state.selected_team = open;
  state.field_draft.reset();
  if (open) {
    // The lookup is dereferenced unchecked because `open` was chosen from the copy that has just
    // become the state's library.
    const auto team = team_library::find_team(state.library_state.current, *open);
    state.field_draft = team_library::decode_team_fields((*team)->record);
  }
  return {};
}

}  // namespace

std::expected<void, std::string> edit_setup_team(SetupTeamDesk& desk, storage::TeamEditorState& state,
                                                 std::optional<std::uint32_t> pool_index) {
  return open_from_setup(desk, state, {.pool_index = pool_index});
}

std::expected<void, std::string> open_setup_team_editor(SetupTeamDesk& desk,
                                                        storage::TeamEditorState& state) {
  return open_from_setup(desk, state, {.library_only = true});
}

// Returns true when a parked request was used up, whether it opened the editor or ended in a
// status message, and false while there is nothing to resume or a job still occupies the slot or
// the marker.
bool complete_pending_setup_edit(SetupTeamDesk& desk, storage::TeamEditorState& state) {
  if (!state.pending_setup_edit || !desk.pages.slot.empty() || storage::storage_pending(state)) return false;
  // The request is taken out before it is acted on, so it runs once, and `open_from_setup` is free
  // to park a new one.
  const storage::PendingSetupEdit pending = *std::exchange(state.pending_setup_edit, std::nullopt);
  if (!state.library_loaded) {
    // A damaged file does not make the request repeat.
    desk.desktop_status.show(state.team_status);
    return true;
  }
  // The load's progress sentence gives way to its outcome.
  if (desk.desktop_status.text() == storage::kLoadingTeamLibrary) desk.desktop_status.show(state.team_status);
  if (auto edited = open_from_setup(desk, state,
                                    {.pool_index = pending.pool_index, .library_only = pending.library_only});
      !edited)
    desk.desktop_status.show(std::move(edited).error());
  return true;
}

// Turns team identities into positions in the library's team list. With teams 7, 9 and 12 in the
// library, a slot holding 12 becomes index 2, and an unfilled slot keeps `kEmptySelectionSlot`.
std::expected<SelectionSlots, std::string> resolve_match_selections(const TeamLibrary& current,
                                                                    const MatchSlots& slots) {
  SelectionSlots indexes;
  indexes.fill(team_library::kEmptySelectionSlot);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) continue;
    const auto at = std::ranges::find(current.teams, *slots[i], &team_library::LibraryTeam::id);
    if (at == current.teams.end()) return std::unexpected(std::string(kSelectedTeamDeleted));
    indexes[i] = static_cast<std::int32_t>(at - current.teams.begin());
  }
  // The pool is built only to let `select_pool_teams` judge the indexes. Its selection is
  // discarded and just its refusal is passed on.
  auto pool = formats::retain_team_pool(base::Bytes(team_library::concatenate_team_records(current)));
  if (!pool) return std::unexpected(pool.error().message());
  if (auto selection = team_library::select_pool_teams(*pool, indexes); !selection)
    return std::unexpected(std::move(selection).error());
  return indexes;
}

void reconcile_match_selections(const SetupTeamDesk& desk, storage::TeamEditorState& state) {
  if (!setup_team_editor_showing(desk.pages)) return;
  state.match_slots = slots_from_setup(desk.setup_pool, desk.setup_slots, state.library_state.current);
}

// Commits the open draft, resolves the slots, builds the pool and hands both to the setup; the
// first refusal ends it with its sentence in `team_status`. The draft is committed to the state's
// own library, so it stays committed when a later step refuses.
void use_selected_teams_in_setup(SetupTeamDesk& desk, storage::TeamEditorState& state) {
  if (state.selected_team && state.field_draft) {
    if (auto kept =
            team_library::commit_team_draft(state.library_state, *state.selected_team, *state.field_draft);
        !kept) {
      state.team_status = std::move(kept).error();
      return;
    }
  }
  auto indexes = resolve_match_selections(state.library_state.current, state.match_slots);
  if (!indexes) {
    state.team_status = std::move(indexes).error();
    return;
  }
  // Records are joined in the same library order that the indexes count in, so the library must
  // not change between the two steps.
  auto pool = formats::retain_team_pool(
      base::Bytes(team_library::concatenate_team_records(state.library_state.current)));
  if (!pool) {
    state.team_status = pool.error().message();
    return;
  }
  if (auto applied = desk.apply_team_selection_to_setup(*pool, *indexes); !applied) {
    state.team_status = std::move(applied).error();
    return;
  }
  desk.show_setup_status(std::string(kTeamsSelectedFromLibrary));
  desk.desktop_status.show(std::string(kLibraryTeamsSelected));
}

// Carries a setup's pool and selection over from the library `before` to `library`. Records are
// tied to identities in two passes, current library first and then the earlier one, which is how
// an edited or deleted team is still recognized by its old bytes. A record found in neither is
// kept unchanged.
std::optional<FollowedSetupPool> follow_team_library(base::Bytes pool, const SelectionSlots& slots,
                                                     const std::array<std::uint8_t, 6>& tumbet_counts,
                                                     const TeamLibrary& library, const TeamLibrary& before) {
  // Which library team each pool record stands for, if any; each team is taken once.
  const std::size_t count = pool.size() / formats::kTeamRecordBytes;
  // The flags pair equal records one to one: if teams 4 and 9 are identical and the pool holds
  // that record twice, the first copy stands for 4 and the second for 9.
  std::vector<bool> now_taken(library.teams.size(), false);
  std::vector<bool> before_taken(before.teams.size(), false);
  const auto take = [](const TeamLibrary& from, std::vector<bool>& taken,
                       base::Bytes record) -> std::optional<LibraryTeamId> {
    for (std::size_t i = 0; i < from.teams.size(); ++i) {
      if (taken[i] || !std::ranges::equal(from.teams[i].record, record)) continue;
      taken[i] = true;
      return from.teams[i].id;
    }
    return std::nullopt;
  };
  std::vector<std::optional<LibraryTeamId>> team_of(count);
  for (std::size_t i = 0; i < count; ++i)
    team_of[i] =
        take(library, now_taken, pool.subspan(i * formats::kTeamRecordBytes, formats::kTeamRecordBytes));
  for (std::size_t i = 0; i < count; ++i) {
    if (team_of[i]) continue;
    team_of[i] =
        take(before, before_taken, pool.subspan(i * formats::kTeamRecordBytes, formats::kTeamRecordBytes));
  }

  // Every record keeps its place, an edited team taking its new record; a deleted team's record
  // leaves the pool and the records after it move up; the library's teams the pool lacks follow at
  // the end in library order.
  FollowedSetupPool followed;
  std::vector<std::optional<std::int32_t>> position(count);
  std::vector<LibraryTeamId> represented;
  std::int32_t next = 0;
  for (std::size_t i = 0; i < count; ++i) {
    base::Bytes record = pool.subspan(i * formats::kTeamRecordBytes, formats::kTeamRecordBytes);
    if (team_of[i]) {
      const auto at = std::ranges::find(library.teams, *team_of[i], &team_library::LibraryTeam::id);
      // A deleted team leaves `position` empty and does not advance `next`, which is what moves
      // the later records up.
      if (at == library.teams.end()) continue;
      record = base::Bytes(at->record);
      represented.push_back(*team_of[i]);
    }
    followed.records.insert(followed.records.end(), record.begin(), record.end());
    position[i] = next++;
  }
  for (const team_library::LibraryTeam& team : library.teams) {
    if (std::ranges::find(represented, team.id) != represented.end()) continue;
    followed.records.insert(followed.records.end(), team.record.begin(), team.record.end());
  }
  // The selection in listed order; the tumbet counts belong to the listed positions.
  std::size_t listed = 0;
  std::size_t kept = 0;
  // Example: pool A, B, C with slots 2, 0, 1 and counts 5, 7, 9, where B was edited and C deleted.
  // Slot 2 is dropped along with its 5; A keeps index 0 with 7 and B index 1 with 9, now in the
  // first two places.
  for (const std::int32_t slot : slots) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= count) continue;
    // The count is consumed before the deletion check, so a dropped team takes its own count
    // along. Empty or out-of-range slots are skipped earlier and consume none.
    const std::uint8_t tumbets = tumbet_counts[listed++];
    const std::optional<std::int32_t> moved = position[static_cast<std::size_t>(slot)];
    if (!moved) continue;
    followed.slots[kept] = *moved;
    followed.tumbet_counts[kept] = tumbets;
    ++kept;
  }
  const bool same_pool = std::ranges::equal(followed.records, pool);
  const bool same_slots = std::ranges::equal(followed.slots, slots);
  // None tells the caller that the setup already agrees. Kept slots are packed to the front, so a
  // gap before a filled slot is enough to count as a change.
  if (same_pool && same_slots) return std::nullopt;
  return followed;
}

// Runtime numbers count filled slots only: with the first and fourth slots filled, the lines read
// team 1 (selection slot 1) and team 2 (selection slot 4).
std::vector<std::string> runtime_team_lines(const TeamLibrary& current, const MatchSlots& slots) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) continue;
    lines.push_back(fmt::format("Runtime team {}: {} (selection slot {})", lines.size() + 1,
                                team_library::team_choice_label(current.teams, *slots[i]), i + 1));
  }
  return lines;
}

}  // namespace zk::team_editor
