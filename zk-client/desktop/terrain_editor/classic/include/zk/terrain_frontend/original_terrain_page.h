// The terrain editor as the original-style front end shows it on the two editor pages: a page laid
// out on the earlier game's terrain dialogs with its row of three tabs (Select landscape, Preview,
// Edit drawing), Back, "Files and tools" with its window, the button that commits the landscape
// ("Use landscape" or "Keep landscape"), "Cancel terrain operation" while the terrain job can be
// cancelled, and the status line. The tab bodies, the files window's content and the dialogs are
// drawn by the sections the caller hands in; the page keeps nothing between frames besides the
// terrain editor's fields of the desktop state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/ui/geometry.h"

namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::terrain_frontend {

inline constexpr float kTerrainPageWidth = 636.0F;
inline constexpr float kTerrainPageHeight = 431.0F;
inline constexpr float kDrawingPageHeight = 550.0F;
inline constexpr std::uint16_t kSelectLandscapeTemplate = 288;
inline constexpr std::uint16_t kPreviewTemplate = 143;
inline constexpr std::uint16_t kDrawingTemplate = 145;

inline constexpr std::string_view kTerrainOperationCancelledText =
    "Terrain operation cancelled. Previous terrain retained.";

enum class TerrainPageTab : std::uint8_t { SelectLandscape = 0, Preview = 1, EditDrawing = 2 };

// What the page is drawn from: the front-end strings, the dialog templates and the front-end
// bitmaps (bitmap 227 must be among them), the front-end sound cues it requests (none where
// nothing plays) and the Setup's terrain as the front end holds it.
struct TerrainPageResources {
  const frontend_menu::FrontendStringTables* strings = nullptr;
  const frontend_menu::DialogTemplates* templates = nullptr;
  const dialog_geometry::FrontendBitmaps* bitmaps = nullptr;
  std::function<void(std::uint8_t cue)> frontend_sound;
  // The file the Setup's terrain comes from and its sprite archive, which only the front end knows
  // and with which the landscape is prepared for the Setup; and whether the front end prepares a
  // match.
  std::string setup_terrain_path;
  std::string setup_terrain_resource;
  bool match_preparing = false;
  // The terrain editor's generation controls, which the files window holds in a section of its own;
  // none where they are not offered.
  std::function<void(ui::Ui& ui)> generation_controls;
};

// The parts drawn inside the page: the three tab bodies in the page's region, the files window's
// content (true when the user asked to return to the landscape), and the named-terrain dialogs,
// drawn above the files window. An absent body draws nothing; an absent files page offers only the
// way back to the landscape. The landscape code dialog is the page's own.
struct TerrainPageSections {
  std::function<void(ui::Ui& page, ui::Vec2 origin)> select_landscape;
  std::function<void(ui::Ui& page, dialog_geometry::DialogGeometry& geometry)> preview;
  std::function<void(ui::Ui& page, ui::Vec2 origin, dialog_geometry::DialogGeometry& geometry)> edit_drawing;
  std::function<bool(ui::Ui& window)> files_page;
  std::function<void(const ui::UiContext& context)> named_terrain_dialogs;
};

// The tab the terrain editor's fields select.
[[nodiscard]] TerrainPageTab selected_terrain_tab(const shell::DesktopState& desktop);

// The page's size for the tab with the template (none when the game data lacks it): the default
// 636 points wide and 431 high (550 on Edit drawing), enlarged by what the template exceeds its
// default size by; a smaller template never shrinks it.
[[nodiscard]] ui::Vec2 terrain_page_size(TerrainPageTab tab, const frontend_menu::DialogTemplate* dialog);

// Draws the page for this frame into the region the front end's frame gives it. False, drawing
// nothing, unless the shell shows the terrain sub-page of an editor page and bitmap 227 is loaded.
bool original_terrain_page(shell::DesktopState& desktop, ui::Ui& ui, const TerrainPageResources& resources,
                           const TerrainPageSections& sections = {});

// Whether "Cancel terrain operation" is offered: a data operation runs for a terrain job that is not
// a save (of the user's terrain file, the named library or the terrain family).
[[nodiscard]] bool terrain_operation_cancellable(const shell::DesktopState& desktop);

// Asks the running data operation to stop, drops the terrain job and the document's waiting request
// and says that the previous terrain was kept; the terrain, its histories and the drafts stay.
void cancel_terrain_operation(shell::DesktopState& desktop);

}  // namespace zk::terrain_frontend
