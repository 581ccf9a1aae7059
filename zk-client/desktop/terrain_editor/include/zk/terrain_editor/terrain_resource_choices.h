// The terrain resource drop-downs of the original-style terrain screens: the theme drop-down of the
// preview and generation page and the two family drop-downs (theme and water) of the terrain
// chooser page. Each row shows the folder's colour swatch from the theme colour table and the
// folder's last path component; choosing a row sets the folder value to the row's whole path.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/ui/geometry.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::frontend_menu {
struct FrontendStringTables;
}
namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::terrain_editor {

// Folder path to the theme's colour, filled when the inspected game-data source is applied.
using ThemeColourTable = std::map<std::string, ui::Color32, std::less<>>;

inline constexpr std::uint32_t kThemeResource = 0;
inline constexpr std::uint32_t kWaterResource = 1;

// What the terrain drop-downs read and write of the editor.
struct TerrainResourceValues {
  std::string theme_folder;
  std::string water_folder;
};

// The part after the last "/" (the whole text without one).
[[nodiscard]] std::string_view last_path_component(std::string_view path);

// The 14 x 14 swatch of a theme taken from the row `row` (its next automatic id, reacting to nothing):
// filled with the colour, or a grey outlined empty square without one; its image node is labelled
// "{label} colour: r, g, b" or "{label} colour unavailable".
void theme_swatch(ui::Ui& row, std::string_view label, std::optional<ui::Color32> colour);

// The colour of a theme or water folder: the folder is normalised as a relative game-data path and
// looked up by that path, then by its case-folded form, which is how the game-data inspection keys
// the table; none when the name does not normalise or the table holds neither.
[[nodiscard]] std::optional<ui::Color32> theme_colour_of(const ThemeColourTable& colours,
                                                         std::string_view folder);

// The text a theme row shows: the last component of the name read as a Windows path ('/' or '\'
// separate components; a trailing separator is ignored), empty when there is none.
[[nodiscard]] std::string theme_row_text(std::string_view theme);

// One row of a theme or water list of the terrain screens: the folder's swatch (its colour by
// `theme_colour_of`) and its last path component as a choice row. True when a click on this row, not
// already the current one, made `theme` the current choice in this frame.
bool theme_choice_row(ui::Ui& ui, std::string& current, std::string theme, const ThemeColourTable& colours);

// The theme drop-down at its template control rectangle (cut to 23 points high); `busy` while a
// terrain operation runs. True when the theme folder changed.
bool original_terrain_theme_dropdown(ui::Ui& ui, const ui::Rect& control, TerrainResourceValues& values,
                                     const std::vector<std::string>& themes, const ThemeColourTable& colours,
                                     bool busy);

// Both family drop-downs, drawn by one loop at their control rectangles; `enabled` is false while a
// terrain operation runs or the chooser's own condition does not hold. True when either changed;
// the page then hands the changed resources to the live terrain editor.
bool terrain_family_dropdowns(ui::Ui& ui, const ui::Rect (&controls)[2], TerrainResourceValues& values,
                              const std::vector<std::string>& themes, const std::vector<std::string>& waters,
                              const ThemeColourTable& colours, bool enabled);

// The captions the pages draw with these drop-downs: frontend string 727 with the fallback "Theme"
// on the preview and generation page, and strings 727 and 728 with the fallbacks "Terrain theme"
// and "Water" on the chooser page.
[[nodiscard]] std::string original_theme_caption(const frontend_menu::FrontendStringTables& texts);
[[nodiscard]] std::string terrain_family_caption(const frontend_menu::FrontendStringTables& texts,
                                                 std::uint32_t kind);

}  // namespace zk::terrain_editor
