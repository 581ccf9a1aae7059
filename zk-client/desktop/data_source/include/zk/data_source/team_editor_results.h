// What the data jobs' results change in the team editor: its view of the user's team library (the
// library with its file name and the editor's working lists), the team being edited
// with the editor's percentage setting, and the text and buffer of the last imported team pool. The
// team editor draws and edits them; these functions are the ones the result handlers use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zk/team_library/team_library.h"

namespace zk::data_source {

class ResultHandlers;
struct DataSourceState;

inline constexpr std::uint8_t kDefaultTeamPercentage = 50;

// A team library as a load or save gives it.
struct TeamLibraryContent {
  std::string file_name;
  team_library::TeamLibrary library;
  friend bool operator==(const TeamLibraryContent&, const TeamLibraryContent&) = default;
};

// The editor's view of a library. Besides the selected teams the editor keeps two more working
// lists of team identities while it works; both belong to the library they were made for and are
// emptied when another library is installed.
struct TeamLibraryView {
  std::string file_name;
  team_library::TeamLibrary library;
  std::vector<std::uint64_t> selected_teams;
  std::array<std::vector<std::uint64_t>, 2> working_lists{};
  friend bool operator==(const TeamLibraryView&, const TeamLibraryView&) = default;
};

// An imported team pool as the editor shows it: its caption text and its bytes.
struct ImportedTeamPool {
  std::string text;
  std::vector<std::uint8_t> buffer;
  friend bool operator==(const ImportedTeamPool&, const ImportedTeamPool&) = default;
};

struct TeamEditorFields {
  TeamLibraryView library;
  // The team being edited and a copy of its record.
  std::optional<std::uint64_t> edited_team;
  std::optional<team_library::TeamRecord> edit_draft;
  // The editor's percentage setting (the computer skill), 1 to 100.
  std::uint8_t percentage = kDefaultTeamPercentage;
  ImportedTeamPool imported_pool;
  friend bool operator==(const TeamEditorFields&, const TeamEditorFields&) = default;
};

// The pool bytes of a team file read on the team editor: the editor's import turns them into its
// imported-pool text and buffer, which replace the previous ones; when the import refuses them
// nothing changes.
void apply_team_pool_to_team_editor(DataSourceState& state, ResultHandlers& handlers,
                                    std::vector<std::uint8_t> bytes);

// With teams in the editor's library the first is chosen for editing (its record becomes the draft);
// without, the draft is cleared and the percentage setting returns to 50.
void reset_team_editor_draft(TeamEditorFields& editor);

// Installs `library`'s teams and counters in the view; the selected teams whose identity the new
// library still holds stay selected in their order, and the two other working lists are emptied.
void replace_team_library_keeping_selection(TeamLibraryView& view, TeamLibraryContent library);

// A fresh view of `library`: the library and its file name, with three empty working lists.
[[nodiscard]] TeamLibraryView team_library_view(const TeamLibraryContent& library);

}  // namespace zk::data_source
