// The team library document's operations. Each works on copies of the current library and of the
// new-team list and hands them to `commit_team_change`, so a refusal at any step changes nothing.
#include "zk/team_library/team_library_document.h"

#include <fmt/format.h>
#include <algorithm>
#include <limits>
#include <utility>

#include "zk/base/windows_1252.h"

namespace zk::team_library {
namespace {

// Copies the text and one zero after it, leaving the bytes beyond as they were. The text must be
// at least one byte shorter than its field, because the terminator lands right behind it.
void put_text(TeamRecord& record, std::size_t offset, std::string_view text) {
  std::ranges::copy(text, record.begin() + static_cast<std::ptrdiff_t>(offset));
  record[offset + text.size()] = 0;
}

// Moves the present pair onto `to` and makes the newest snapshot of `from` current.
bool step_history(TeamLibraryDocument& document, LibraryHistory& from, LibraryHistory& to) {
  // The identity counter belongs to the present library, so it is read before that library is
  // moved into the other history.
  const LibraryTeamId remembered = document.current.next_team_id;
  if (from.empty()) return false;
  TeamLibrarySnapshot restored = std::move(from.back());
  from.pop_back();
  // Pushing to the other history is what makes the step reversible: undo fills redo and redo fills
  // undo, both through this line.
  push_library_history(to, {std::move(document.current), std::move(document.new_team_ids)});
  document.current = std::move(restored.library);
  document.new_team_ids = std::move(restored.new_team_ids);
  // The identity counter does not go back with the teams. If adding team 3 raised it from 3 to 4,
  // undo restores a library that says 3, and the maximum puts 4 back, so the next team added gets
  // 4 and not the identity already used.
  document.current.next_team_id = std::max(remembered, document.current.next_team_id);
  return true;
}

std::expected<LibraryTeamId, std::string> add_listed_team(TeamLibraryDocument& document,
                                                          const TeamRecord& record) {
  TeamLibrary library = document.current;
  std::vector<LibraryTeamId> ids = document.new_team_ids;
  // A refusal here (library full or identities exhausted) touches the local copy, and the document
  // is changed by the commit further down.
  auto id = append_library_team(library, record);
  if (!id) return id;
  ids.push_back(*id);
  commit_team_change(document, std::move(library), std::move(ids));
  return id;
}

}  // namespace

void push_library_history(LibraryHistory& history, TeamLibrarySnapshot snapshot) {
  // The newest snapshot sits at the back, where step_history takes it; past the limit the oldest
  // are dropped from the front.
  history.push_back(std::move(snapshot));
  while (history.size() > kMaxLibraryHistory) history.pop_front();
}

TeamLibraryDocument open_team_library_document(TeamLibrary library) {
  TeamLibraryDocument document;
  // The copy must come before the move on the next line, which leaves `library` without its
  // contents.
  document.saved = library;
  document.current = std::move(library);
  return document;
}

TeamLibraryDocument clone_team_library_document(const TeamLibraryDocument& document) {
  return document;
}

bool has_unsaved_team_changes(const TeamLibraryDocument& document) noexcept {
  // The contents decide, not the histories: a change followed by its opposite counts as unsaved
  // only if the two libraries still differ. The new-team list plays no part.
  return document.current != document.saved;
}

bool is_new_team(const TeamLibraryDocument& document, LibraryTeamId id) noexcept {
  return std::ranges::find(document.new_team_ids, id) != document.new_team_ids.end();
}

// The pointer leads into `library.teams`, so it must not be used after that vector grows, shrinks
// or is moved away.
std::expected<const LibraryTeam*, std::string> find_team(const TeamLibrary& library, LibraryTeamId id) {
  const LibraryTeam* team = find_library_team(library, id);
  if (team == nullptr) return std::unexpected(std::string(kChooseTeamFirst));
  return team;
}

std::string team_choice_label(std::span<const LibraryTeam> teams, LibraryTeamId id) {
  const auto found = std::ranges::find(teams, id, &LibraryTeam::id);
  if (found == teams.end()) return std::string(kDeletedTeamChoice);
  return fmt::format("{} · Library ID {}", base::escape_legacy_text(team_name_bytes(found->record)), id);
}

void commit_team_change(TeamLibraryDocument& document, TeamLibrary library,
                        std::vector<LibraryTeamId> new_team_ids) {
  // An edit that changes nothing adds no undo step and keeps the redo history.
  if (library == document.current && new_team_ids == document.new_team_ids) return;
  // Both arguments are held by value, so they are independent of the document by the time its own
  // library and list are moved into the snapshot. That lets import_team_records pass
  // `document.new_team_ids` itself.
  push_library_history(document.undo, {std::move(document.current), std::move(document.new_team_ids)});
  // Redo snapshots continue from the state just replaced, so they no longer apply after a new
  // change.
  document.redo.clear();
  document.current = std::move(library);
  document.new_team_ids = std::move(new_team_ids);
}

TeamRecord new_team_record() {
  // Starting from zeros means that every byte not written below is zero, including the rest of
  // each text field.
  TeamRecord record{};
  put_text(record, formats::kTeamNameOffset, "New team");
  put_text(record, formats::kTeamSpeechBankOffset, "Default");
  for (std::size_t i = 0; i < formats::kTeamTumbetSlots; ++i)
    put_text(record, formats::kTeamTumbetOffset + i * formats::kTeamTumbetBytes,
             fmt::format("Tumbet {}", i + 1));
  base::put_u32_le(record, kTeamActivityOffset, 1);
  return record;
}

// Each call adds another team; no existing team is looked up or replaced.
std::expected<LibraryTeamId, std::string> upsert_team(TeamLibraryDocument& document) {
  return add_listed_team(document, new_team_record());
}

std::expected<LibraryTeamId, std::string> duplicate_team(TeamLibraryDocument& document, LibraryTeamId id) {
  auto source = find_team(document.current, id);
  if (!source) return std::unexpected(std::move(source.error()));
  // The record is copied out because `source` points into the current library, which the commit in
  // add_listed_team moves into the undo history.
  TeamRecord record = (*source)->record;
  base::put_u32_le(record, kTeamActivityOffset, 1);
  // Everything from the difference word to the end of the record is zeroed, so the duplicate does
  // not inherit what the source held there.
  std::fill(record.begin() + static_cast<std::ptrdiff_t>(kTeamDifferenceOffset), record.end(),
            std::uint8_t{0});
  return add_listed_team(document, record);
}

// Works on the given library without any history. Every refusal comes before the first team is
// pushed, so the library takes the whole batch or none of it; empty input gives an empty list.
std::expected<std::vector<LibraryTeamId>, std::string> append_team_records(TeamLibrary& library,
                                                                           base::Bytes bytes) {
  using formats::TeamPoolError;
  // With 412-byte records, 1000 bytes leave a remainder of 176 and are refused.
  if (const std::size_t partial = bytes.size() % formats::kTeamRecordBytes; partial != 0)
    return std::unexpected(
        TeamPoolError{.kind = TeamPoolError::Kind::PartialPoolRecord, .first = partial}.message());
  const std::size_t count = bytes.size() / formats::kTeamRecordBytes;
  if (count > formats::kMaxTeamPoolRecords)
    return std::unexpected(TeamPoolError{
        .kind = TeamPoolError::Kind::TooManyRecords, .first = count, .second = formats::kMaxTeamPoolRecords}
                               .message());
  if (library.teams.size() + count > kMaxLibraryTeams) return std::unexpected(std::string(kLibraryFull));
  // The limit is written as a subtraction because adding `count` to a counter near the maximum
  // would wrap round and pass the test.
  if (library.next_team_id > std::numeric_limits<LibraryTeamId>::max() - count)
    return std::unexpected(std::string(kIdentityExhausted));
  std::vector<LibraryTeamId> ids;
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Identities run on from the counter, which moves once after the loop: from 5, three records
    // get 5, 6 and 7, and the counter ends at 8.
    LibraryTeam team{.id = library.next_team_id + i};
    std::ranges::copy(bytes.subspan(i * formats::kTeamRecordBytes, formats::kTeamRecordBytes),
                      team.record.begin());
    library.teams.push_back(team);
    ids.push_back(team.id);
  }
  library.next_team_id += count;
  return ids;
}

std::expected<std::vector<LibraryTeamId>, std::string> import_team_records(TeamLibraryDocument& document,
                                                                           base::Bytes bytes) {
  TeamLibrary library = document.current;
  auto ids = append_team_records(library, bytes);
  if (!ids) return ids;
  // The whole batch is one undo step. The list of new teams is passed on unchanged, so imported
  // teams are not marked as new.
  commit_team_change(document, std::move(library), document.new_team_ids);
  return ids;
}

std::expected<ImportedTeam, std::string> import_team_record(TeamLibraryDocument& document,
                                                            const TeamRecord& record) {
  // A record equal to a stored one yields that team's identity with the flag true, and no history
  // step is made.
  const auto same = std::ranges::find(document.current.teams, record, &LibraryTeam::record);
  if (same != document.current.teams.end()) return ImportedTeam{same->id, true};
  auto id = add_listed_team(document, record);
  if (!id) return std::unexpected(std::move(id.error()));
  return ImportedTeam{*id, false};
}

// Adds the team to the working and the saved library alike, without an undo step and without
// listing it as new, so the addition is not itself an unsaved change.
std::expected<ImportedTeam, std::string> take_in_team_record(TeamLibraryDocument& document,
                                                             const TeamRecord& record) {
  const auto same = std::ranges::find(document.current.teams, record, &LibraryTeam::record);
  if (same != document.current.teams.end()) return ImportedTeam{same->id, true};
  auto id = append_library_team(document.current, record);
  if (!id) return std::unexpected(std::move(id.error()));
  // Relies on append_library_team having just put the new team last in the working library.
  document.saved.teams.push_back(document.current.teams.back());
  document.saved.next_team_id = std::max(document.saved.next_team_id, document.current.next_team_id);
  return ImportedTeam{*id, false};
}

std::expected<void, std::string> delete_library_team(TeamLibraryDocument& document, LibraryTeamId id) {
  if (auto found = find_team(document.current, id); !found) return std::unexpected(std::move(found.error()));
  TeamLibrary library = document.current;
  std::vector<LibraryTeamId> ids = document.new_team_ids;
  // The counter is left alone, so deleting team 4 while it stands at 5 makes the next added team
  // 5.
  std::erase_if(library.teams, [&](const LibraryTeam& team) { return team.id == id; });
  std::erase(ids, id);
  commit_team_change(document, std::move(library), std::move(ids));
  return {};
}

bool undo_team_change(TeamLibraryDocument& document) {
  return step_history(document, document.undo, document.redo);
}

bool redo_team_change(TeamLibraryDocument& document) {
  return step_history(document, document.redo, document.undo);
}

// Clearing both histories makes the revert final: it cannot be undone.
void revert_team_library(TeamLibraryDocument& document) {
  document.current = document.saved;
  document.undo.clear();
  document.redo.clear();
  document.new_team_ids.clear();
}

void note_library_saved(TeamLibraryDocument& document, const TeamLibrary& written) {
  document.saved = written;
  // `written` may be older than the working library. A team added since then is not found in it,
  // so it stays marked as new and the document stays unsaved.
  std::erase_if(document.new_team_ids,
                [&](LibraryTeamId id) { return find_library_team(written, id) != nullptr; });
  document.undo.clear();
  document.redo.clear();
}

}  // namespace zk::team_library
