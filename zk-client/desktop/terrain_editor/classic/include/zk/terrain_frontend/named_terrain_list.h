// The panel through which the user works with the named terrain library: the saved terrains listed
// by name, a row to choose, the name field, and the buttons that save the edited terrain under a
// name, load a saved one into the editor or delete it. The panel never changes the library itself:
// it starts the library's operations and edits the editor's name fields. It loads the library once
// a run by itself, in the first frame in which nothing runs.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/terrain_frontend/original_terrain_page.h"

namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class Ui;
}

namespace zk::terrain_frontend {

inline constexpr std::string_view kNamedLibraryHeading = "Named terrain library";
inline constexpr std::string_view kRefreshLibraryText = "Refresh terrain library";
inline constexpr std::string_view kSavedTerrainsLabel = "Saved named terrains";
inline constexpr std::string_view kSaveNamedTerrainText = "Save named terrain";
inline constexpr std::string_view kLoadNamedTerrainText = "Load named terrain";
inline constexpr std::string_view kDeleteNamedTerrainText = "Delete named terrain";
inline constexpr float kNamedListMaxHeight = 105.0F;
inline constexpr std::uint8_t kSaveNamedCue = 25;
inline constexpr std::uint8_t kLoadNamedCue = 24;

// Whether the panel draws the named terrain dialogs at its end, or leaves them to a caller that
// draws them above a window the panel lies in.
enum class NamedListDialogs : std::uint8_t { Drawn, LeftToCaller };

// One frame of the panel in the region.
void named_terrain_list(shell::DesktopState& desktop, ui::Ui& ui, const TerrainPageResources& resources,
                        NamedListDialogs dialogs);

// The panel with its dialogs, as every page but the terrain page's files window shows it.
void draw_named_terrain_section(shell::DesktopState& desktop, ui::Ui& ui,
                                const TerrainPageResources& resources);

}  // namespace zk::terrain_frontend
