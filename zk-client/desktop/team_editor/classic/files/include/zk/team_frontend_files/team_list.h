// The team list and files view of the original-style team library page: the working library's
// teams with the commands on the library as a whole (new, duplicate, delete, undo, the starter
// teams, save, reopen the saved library, revert field edits), the import of the earlier game's
// ".st1" team files from the game-data folder and, on the page opened from the Setup, the six match
// team slots. One immediate-mode function draws it every frame over the team pages' state; it keeps
// nothing between frames but the UI's widget memory.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_frontend_files/team_page_resources.h"
#include "zk/ui/status_line.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::ui {
class Ui;
}

namespace zk::team_frontend_files {

// The legacy filename a new desktop starts with.
using team_editor_storage::kDefaultLegacyTeamFile;
inline constexpr std::string_view kTeamListKey = "original-team-library-list";
inline constexpr std::string_view kSlotKey = "original-library-slot";
inline constexpr std::string_view kNoTeam = "No team";
inline constexpr std::string_view kImportingLegacyTeams = "Importing legacy teams…";
inline constexpr float kTeamListMaxHeight = 110.0F;

// A shell page and sub-page.
using team_editor_storage::TeamPageRef;

// What the view reads and changes of the desktop beside the team pages' state: the team pages'
// storage view (the data job slot, the user folder, the page shown, the setup fingerprint), the
// legacy filename text, the game-data store (none until a folder is chosen), the desktop status
// line, the page on which the running data operation was started and the fingerprint taken then,
// the imported resources, and the start of the team file import job with the filename.
struct TeamListDesk {
  team_editor_storage::TeamPagesDesk& pages;
  team_editor_storage::TeamEditorState& teams;
  std::string& legacy_team_file;
  const assets::AssetStore* store = nullptr;
  ui::StatusLine desktop_status;
  std::optional<TeamPageRef>& operation_origin;
  std::optional<std::array<std::uint8_t, 32>>& operation_fingerprint;
  TeamPageResources resources{};
  std::function<std::expected<void, std::string>(std::string file_name)> start_team_pool_import;
};

void team_list_and_files(TeamListDesk& desk, ui::Ui& ui);

}  // namespace zk::team_frontend_files
