// The working copy's edits, each recorded in the undo history first, and the plain reads of a
// record's name, control word and statistics.
#include "zk/menu_teams/team_library.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/bytes.h"

namespace zk::menu_teams {
namespace {

// Edits and reads a TeamLibrary that the caller owns, so nothing is kept here between calls. An
// edit first checks whether it can go through and returns its error with the library untouched;
// only then does it take a snapshot through record_history and change the entries. New teams,
// whether blank or imported, pass through add_record, the one place that hands out ids.
// take_in_team_record wraps the import and carries its result over to the saved copy as well.
TeamLibraryState current_state(const TeamLibrary& library) {
  return {library.entries, library.next_team_id, library.new_team_ids};
}

// The state before an edit goes onto the undo history (the oldest falls off past the limit) and
// every undone state is forgotten.
void record_history(TeamLibrary& library) {
  // Callers come here after their last failing check and before their first change. Otherwise a
  // refused edit would cost the user the redo states, or the snapshot would already contain the
  // edit.
  library.undo.push_back(current_state(library));
  // With 64 states held, the push makes 65 and the oldest is dropped, so the history never stays
  // above the limit.
  if (library.undo.size() > kMaxLibraryHistory) library.undo.erase(library.undo.begin());
  library.redo.clear();
}

void put_text(TeamRecord& record, std::size_t offset, std::size_t window, std::string_view text) {
  // The whole window is zeroed first and at most window - 1 bytes are copied, so no old text
  // remains behind a shorter one and the last byte is always a NUL. The window must be at least 1,
  // or the subtraction would wrap.
  std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(offset), window, std::uint8_t{0});
  std::copy_n(text.begin(), std::min(text.size(), window - 1),
              record.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

TeamLibrary loaded_team_library(std::vector<TeamEntry> entries) {
  TeamLibrary library;
  std::uint64_t next = 1;
  // The counter ends one past the highest id in whatever order the entries come: ids 7 and 3 give
  // 8, an empty library gives 1.
  for (const TeamEntry& entry : entries) next = std::max(next, entry.team_id + 1);
  library.entries = entries;
  library.saved_entries = std::move(entries);
  library.next_team_id = next;
  library.saved_next_team_id = next;
  return library;
}

bool team_library_unchanged(const TeamLibrary& library) noexcept {
  // The counter counts as a change too: adding a team and deleting it again leaves equal entries
  // but a higher next_team_id, so the library still reads as changed.
  return library.entries == library.saved_entries && library.next_team_id == library.saved_next_team_id;
}

// The pointer leads into the entries vector, so adding or deleting teams can invalidate it.
const TeamEntry* find_working_team(const TeamLibrary& library, std::uint64_t team_id) noexcept {
  const auto it = std::ranges::find(library.entries, team_id, &TeamEntry::team_id);
  return it == library.entries.end() ? nullptr : &*it;
}

bool holds_team(const TeamLibrary& library, std::uint64_t team_id) noexcept {
  return find_working_team(library, team_id) != nullptr;
}

bool is_new_team(const TeamLibrary& library, std::uint64_t team_id) noexcept {
  return std::ranges::find(library.new_team_ids, team_id) != library.new_team_ids.end();
}

void revert_team_library(TeamLibrary& library) {
  library.entries = library.saved_entries;
  library.next_team_id = library.saved_next_team_id;
  library.undo.clear();
  library.redo.clear();
  library.new_team_ids.clear();
}

void keep_team_library(TeamLibrary& library) {
  library.saved_entries = library.entries;
  library.saved_next_team_id = library.next_team_id;
  // The undo and redo histories survive a save, so the user can still step back to a state from
  // before it.
  library.new_team_ids.clear();
}

std::expected<void, std::string> delete_library_team(TeamLibrary& library, std::uint64_t team_id) {
  if (!holds_team(library, team_id)) return std::unexpected(std::string(kChooseTeamFirst));
  record_history(library);
  // The counter is left alone, so the next team added does not take the deleted id.
  std::erase_if(library.entries, [&](const TeamEntry& entry) { return entry.team_id == team_id; });
  std::erase(library.new_team_ids, team_id);
  return {};
}

TeamRecord new_team_record() {
  // Starts all zero, so the control word and the statistics need no writing of their own.
  TeamRecord record{};
  put_text(record, formats::kTeamNameOffset, formats::kTeamNameBytes, "New team");
  put_text(record, formats::kTeamSpeechBankOffset, formats::kTeamSpeechBankBytes, "Default");
  for (std::size_t i = 0; i < formats::kTeamTumbetSlots; ++i) {
    const std::string name = "Tumbet " + std::to_string(i + 1);
    put_text(record, formats::kTeamTumbetOffset + i * formats::kTeamTumbetBytes, formats::kTeamTumbetBytes,
             name);
  }
  return record;
}

namespace {

std::expected<std::uint64_t, std::string> add_record(TeamLibrary& library, const TeamRecord& record) {
  if (library.entries.size() >= kMaxLibraryTeams) return std::unexpected(std::string(kLibraryFull));
  // UINT64_MAX is refused as well because the increment below would wrap the counter to 0.
  if (library.next_team_id == 0 || library.next_team_id == UINT64_MAX)
    return std::unexpected(std::string(kIdentityExhausted));
  record_history(library);
  const std::uint64_t id = library.next_team_id++;
  library.entries.push_back({id, record});
  library.new_team_ids.push_back(id);
  return id;
}

}  // namespace

std::expected<std::uint64_t, std::string> add_new_team(TeamLibrary& library) {
  return add_record(library, new_team_record());
}

std::expected<ImportedTeam, std::string> import_team_record(TeamLibrary& library, const TeamRecord& record) {
  // All bytes are compared, so a team with the same name but other statistics is added as new. A
  // match is answered before the limit is checked, so even a full library accepts a team it holds.
  const auto same = std::ranges::find(library.entries, record, &TeamEntry::record);
  if (same != library.entries.end()) return ImportedTeam{same->team_id, true};
  auto id = add_record(library, record);
  if (!id) return std::unexpected(std::move(id.error()));
  return ImportedTeam{*id, false};
}

std::expected<ImportedTeam, std::string> take_in_team_record(TeamLibrary& library, const TeamRecord& record) {
  // The import records an undo step and a new-team id; neither belongs to a team that was never
  // the user's edit, so both histories are put back as they were.
  std::vector<TeamLibraryState> undo = library.undo;
  // Full copies are needed because record_history empties the redo states and may drop the oldest
  // undo state; popping the newest step would not bring those back.
  std::vector<TeamLibraryState> redo = library.redo;
  auto imported = import_team_record(library, record);
  if (!imported || imported->already_present) return imported;
  library.undo = std::move(undo);
  library.redo = std::move(redo);
  std::erase(library.new_team_ids, imported->team_id);
  // add_record appends, so the last working entry is the team just taken in.
  library.saved_entries.push_back(library.entries.back());
  // The saved counter must lie past the id that just joined the saved copy: with a working counter
  // of 5 and a saved one of 3, the team takes 5 and both counters become 6.
  library.saved_next_team_id = std::max(library.saved_next_team_id, library.next_team_id);
  return imported;
}

std::expected<void, std::string> write_working_team(TeamLibrary& library, std::uint64_t team_id,
                                                    const TeamRecord& record) {
  const auto it = std::ranges::find(library.entries, team_id, &TeamEntry::team_id);
  if (it == library.entries.end()) return std::unexpected(std::string(kChooseTeamFirst));
  record_history(library);
  // The history took a copy; find the entry again in the live list.
  const auto live = std::ranges::find(library.entries, team_id, &TeamEntry::team_id);
  live->record = record;
  std::erase(library.new_team_ids, team_id);
  return {};
}

base::Bytes team_name_bytes(const TeamRecord& record) noexcept {
  const base::Bytes window(record.data() + formats::kTeamNameOffset, formats::kTeamNameBytes);
  const auto nul = std::ranges::find(window, std::uint8_t{0});
  // Without a NUL the search stops at the window's end and the whole window is the name. The
  // result views the record's bytes, so the record must outlive it.
  return window.first(static_cast<std::size_t>(nul - window.begin()));
}

std::uint32_t team_control(const TeamRecord& record) noexcept {
  return base::read_u32_le(record, formats::kTeamControlOffset);
}

std::int32_t team_statistic(const TeamRecord& record, std::size_t offset) noexcept {
  return base::read_i32_le(record, offset);
}

}  // namespace zk::menu_teams
