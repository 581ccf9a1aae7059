// The team library as the team pages edit it: the saved library (as last loaded or written), the
// current one being edited, undo and redo histories of at most 32 snapshots and the identities of
// the teams made since their fields were last applied or saved. Every change works on copies and is
// committed whole: a refusal leaves the document exactly as it was, and a change that alters nothing
// records no history.
#pragma once

#include <cstddef>
#include <deque>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/team_library/team_library.h"

namespace zk::team_library {

inline constexpr std::size_t kMaxLibraryHistory = 32;

inline constexpr std::string_view kChooseTeamFirst = "Choose a team first.";
inline constexpr std::string_view kDeletedTeamChoice = "Deleted team — choose a replacement";

// A library with the list of new-team identities that went with it.
struct TeamLibrarySnapshot {
  TeamLibrary library;
  std::vector<LibraryTeamId> new_team_ids;
  friend bool operator==(const TeamLibrarySnapshot&, const TeamLibrarySnapshot&) = default;
};

// Oldest snapshot at the front, newest at the back.
using LibraryHistory = std::deque<TeamLibrarySnapshot>;

// Appends the snapshot at the back and drops the oldest while more than 32 are held.
void push_library_history(LibraryHistory& history, TeamLibrarySnapshot snapshot);

struct TeamLibraryDocument {
  TeamLibrary saved;
  TeamLibrary current;
  LibraryHistory undo;
  LibraryHistory redo;
  // Teams made by `upsert_team` or `duplicate_team` whose fields have not been applied and that have
  // not been saved; while listed, a team's controller may switch between human and computer.
  std::vector<LibraryTeamId> new_team_ids;
  friend bool operator==(const TeamLibraryDocument&, const TeamLibraryDocument&) = default;
};

// A document over a loaded library: saved and current both `library`, no history, no new teams.
[[nodiscard]] TeamLibraryDocument open_team_library_document(TeamLibrary library);
// An independent deep copy (both libraries, both histories and the list).
[[nodiscard]] TeamLibraryDocument clone_team_library_document(const TeamLibraryDocument& document);

// The current library differs from the saved one.
[[nodiscard]] bool has_unsaved_team_changes(const TeamLibraryDocument& document) noexcept;
[[nodiscard]] bool is_new_team(const TeamLibraryDocument& document, LibraryTeamId id) noexcept;

// The team with the identity, or "Choose a team first.".
[[nodiscard]] std::expected<const LibraryTeam*, std::string> find_team(const TeamLibrary& library,
                                                                       LibraryTeamId id);
// "{name} · Library ID {id}" with the escaped name, or "Deleted team — choose a replacement".
[[nodiscard]] std::string team_choice_label(std::span<const LibraryTeam> teams, LibraryTeamId id);

// Commits a worked copy of the current library and of the new-team list: nothing when both equal
// the document's; otherwise the old pair goes onto the undo history, redo is emptied and the copies
// become current.
void commit_team_change(TeamLibraryDocument& document, TeamLibrary library,
                        std::vector<LibraryTeamId> new_team_ids);

// The record of a new team: "New team", speech bank "Default", tumbets "Tumbet 1" to "Tumbet 8",
// played by a person, activity word 1.
[[nodiscard]] TeamRecord new_team_record();
// Adds a new team (listed as new) and gives its identity.
[[nodiscard]] std::expected<LibraryTeamId, std::string> upsert_team(TeamLibraryDocument& document);
// Adds a copy of the team (listed as new) whose Difference, Played and Points start at 0 and whose
// activity word is 1; the other words and the names are copied.
[[nodiscard]] std::expected<LibraryTeamId, std::string> duplicate_team(TeamLibraryDocument& document,
                                                                       LibraryTeamId id);
// Appends whole 412-byte records under consecutive fresh identities (not listed as new); the
// identities in record order. A refusal leaves the library unchanged.
[[nodiscard]] std::expected<std::vector<LibraryTeamId>, std::string> append_team_records(TeamLibrary& library,
                                                                                         base::Bytes bytes);
// `append_team_records` on the current library as one change.
[[nodiscard]] std::expected<std::vector<LibraryTeamId>, std::string> import_team_records(
    TeamLibraryDocument& document, base::Bytes bytes);

// A team record added as a new team, or the identity of a current team that holds the same bytes.
struct ImportedTeam {
  LibraryTeamId id = 0;
  bool already_present = false;
};
// The record as a new team of the current library (listed as new), unless a team already holds the
// same bytes.
[[nodiscard]] std::expected<ImportedTeam, std::string> import_team_record(TeamLibraryDocument& document,
                                                                          const TeamRecord& record);
// A team taken into the library the user already has rather than as an edit of it: imported as
// above, but it joins the saved library as well as the current one, is not listed as new and
// records no history, so that dropping unsaved edits never drops it. The file receives it with the
// next save.
[[nodiscard]] std::expected<ImportedTeam, std::string> take_in_team_record(TeamLibraryDocument& document,
                                                                           const TeamRecord& record);

// Removes the team from the current library and from the new-team list as one change.
[[nodiscard]] std::expected<void, std::string> delete_library_team(TeamLibraryDocument& document,
                                                                   LibraryTeamId id);

// Restores the newest undo snapshot (the present pair goes onto redo); false with an empty history.
// `next_team_id` never goes back, so an identity handed out before the undo is not given again.
bool undo_team_change(TeamLibraryDocument& document);
// The reverse of `undo_team_change`, under the same identity rule.
bool redo_team_change(TeamLibraryDocument& document);

// The current library becomes the saved one again: both histories and the new-team list are emptied.
void revert_team_library(TeamLibraryDocument& document);
// A save wrote `written`: it becomes the saved library (the current one is kept), the teams it holds
// leave the new-team list and both histories are emptied.
void note_library_saved(TeamLibraryDocument& document, const TeamLibrary& written);

}  // namespace zk::team_library
