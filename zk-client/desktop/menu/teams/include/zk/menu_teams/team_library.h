// The user's team library as the editors hold it: the saved copy (as last loaded or saved) and the
// working copy being edited, the undo and redo histories of the working copy and the ids of the
// teams created since the working copy was last kept. Teams are the earlier game's 412-byte records
// under 64-bit ids. The missions read the working teams of the same library.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/formats/team_record.h"

namespace zk::menu_teams {

using TeamRecord = std::array<std::uint8_t, formats::kTeamRecordBytes>;

inline constexpr std::size_t kMaxLibraryTeams = formats::kMaxTeamPoolRecords;
inline constexpr std::size_t kMaxLibraryHistory = 64;

inline constexpr std::string_view kChooseTeamFirst = "Choose a team first.";
inline constexpr std::string_view kLibraryFull = "The team library holds at most 100 teams.";
inline constexpr std::string_view kIdentityExhausted = "Team identity space is exhausted.";

// One team of the user's team library.
struct TeamEntry {
  std::uint64_t team_id = 0;
  TeamRecord record{};
  friend bool operator==(const TeamEntry&, const TeamEntry&) = default;
};

// One state of the working copy as the histories keep it.
struct TeamLibraryState {
  std::vector<TeamEntry> entries;
  std::uint64_t next_team_id = 1;
  std::vector<std::uint64_t> new_team_ids;
  friend bool operator==(const TeamLibraryState&, const TeamLibraryState&) = default;
};

// `entries` are the working teams in library order; the saved copy is what the library file holds.
// `next_team_id` is the id the next new team takes (ids are never given twice).
struct TeamLibrary {
  std::vector<TeamEntry> entries;
  std::vector<TeamEntry> saved_entries;
  std::uint64_t next_team_id = 1;
  std::uint64_t saved_next_team_id = 1;
  std::vector<TeamLibraryState> undo;
  std::vector<TeamLibraryState> redo;
  std::vector<std::uint64_t> new_team_ids;
  friend bool operator==(const TeamLibrary&, const TeamLibrary&) = default;
};

// A library whose saved and working copies both hold `entries`, with empty histories.
[[nodiscard]] TeamLibrary loaded_team_library(std::vector<TeamEntry> entries);

// The working copy equals the saved copy (teams and id counter).
[[nodiscard]] bool team_library_unchanged(const TeamLibrary& library) noexcept;
[[nodiscard]] bool holds_team(const TeamLibrary& library, std::uint64_t team_id) noexcept;
[[nodiscard]] const TeamEntry* find_working_team(const TeamLibrary& library, std::uint64_t team_id) noexcept;
[[nodiscard]] bool is_new_team(const TeamLibrary& library, std::uint64_t team_id) noexcept;

// Working teams and counter become the saved ones; both histories and the new-team ids are emptied.
void revert_team_library(TeamLibrary& library);
// The working copy is kept as the saved copy (after a save went through).
void keep_team_library(TeamLibrary& library);

// Removes every working team with the id and the id from the new-team ids, with history; "Choose a
// team first." when no working team has it (the histories stay untouched).
[[nodiscard]] std::expected<void, std::string> delete_library_team(TeamLibrary& library,
                                                                   std::uint64_t team_id);

// The record of a new team: "New team", speech bank "Default", tumbets "Tumbet 1" to "Tumbet 8",
// played by a person.
[[nodiscard]] TeamRecord new_team_record();
// Adds a new team with history and returns its id (also among the new-team ids).
[[nodiscard]] std::expected<std::uint64_t, std::string> add_new_team(TeamLibrary& library);

// A team record added as a new team, or the id of a working team that holds the same bytes.
struct ImportedTeam {
  std::uint64_t team_id = 0;
  bool already_present = false;
};
[[nodiscard]] std::expected<ImportedTeam, std::string> import_team_record(TeamLibrary& library,
                                                                          const TeamRecord& record);
// A team of the battle taken into the library when the Play page opens it: imported as above, but
// as part of the library the user already has rather than as an edit of it, so that dropping the
// form's unsaved edits (Cancel, Back, another visit) never drops the team. The team joins the saved
// copy as well as the working one, is not among the new-team ids and leaves no undo step; the saved
// file receives it with the next save.
[[nodiscard]] std::expected<ImportedTeam, std::string> take_in_team_record(TeamLibrary& library,
                                                                           const TeamRecord& record);

// Replaces the record of a working team with history and takes its id off the new-team ids.
[[nodiscard]] std::expected<void, std::string> write_working_team(TeamLibrary& library, std::uint64_t team_id,
                                                                  const TeamRecord& record);

// The name bytes of a record (from byte 2 up to the first NUL, at most 66).
[[nodiscard]] base::Bytes team_name_bytes(const TeamRecord& record) noexcept;
[[nodiscard]] std::uint32_t team_control(const TeamRecord& record) noexcept;
[[nodiscard]] std::int32_t team_statistic(const TeamRecord& record, std::size_t offset) noexcept;

}  // namespace zk::menu_teams
