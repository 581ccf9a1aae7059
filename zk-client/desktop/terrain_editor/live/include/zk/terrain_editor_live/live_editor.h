// The live terrain editor: the operations behind the workshop's terrain page on the desktop's one
// terrain editor block. Strokes go straight into the document's drawing, a typed landscape code
// becomes a terrain preparation through the code entry, and a theme or water change is applied to
// the current terrain and to the family's cards. Each runs on the UI thread while the page draws and
// waits for no other thread; a refusal is one sentence, returned or left in `editor_status`. Beside
// them, the name the workshop shows for a theme or water folder.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/terrain_document/terrain_document.h"

namespace zk::terrain_editor_jobs {
struct TerrainDesktop;
}

namespace zk::terrain_editor_live {

inline constexpr std::string_view kWaitForTerrainOperationText =
    "Wait for the current terrain operation first.";
inline constexpr std::string_view kFinishBeforeResourcesText =
    "Finish the terrain operation before changing its resources.";
inline constexpr std::string_view kResourcesSelectedText =
    "Terrain resources selected. Update the center appearance before Apply.";

// Paints or erases a stroke into the document: nothing at all while a data operation runs; the
// painter's refusal becomes the status; otherwise the draft's drawing flag follows the current
// terrain's and the family's centre card is brought in step.
void paint_live_stroke(terrain_editor_jobs::TerrainDesktop& desktop, terrain_document::BrushPoint from,
                       terrain_document::BrushPoint to, std::uint16_t radius, bool erase, bool square);

// "Load code": the text (the field's trimmed text, or empty to make terrain from the settings) is
// checked as the earlier game's landscape code (as Windows-1252 text when it holds a byte above
// 0x7F), then stored as the code and prepared. Success once a terrain job runs; else the status.
[[nodiscard]] std::expected<void, std::string> load_live_terrain_code(
    terrain_editor_jobs::TerrainDesktop& desktop, std::string_view text);

// A new theme and/or water folder for the draft, applied; a refusal puts the whole draft back.
[[nodiscard]] std::expected<void, std::string> change_live_terrain_resources(
    terrain_editor_jobs::TerrainDesktop& desktop, std::optional<std::string> theme,
    std::optional<std::string> water);

// The draft's theme and water given to the current terrain (through the document's generation
// request) and to every card of the family.
[[nodiscard]] std::expected<void, std::string> apply_terrain_resources(
    terrain_editor_jobs::TerrainDesktop& desktop);

// A theme or water folder as the workshop lists it: the last component of the name or path (after
// '/' or '\\'), leading '-' dropped, '_' shown as a space, the first character upper case and the
// others lower case by the full Unicode mapping. "-dark_CAVES" is shown as "Dark caves".
[[nodiscard]] std::string folder_display_name(std::string_view folder);

}  // namespace zk::terrain_editor_live
