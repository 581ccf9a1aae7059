// The workshop's terrain tool in the program: the terrain page over the desktop's terrain editor
// block, whose document, request draft, code text and status it edits with every other terrain
// page. A code or "New terrain" is prepared by the terrain jobs on the desktop's data job slot and becomes
// the document's terrain; the user paints on it; "Use terrain" prepares the painted terrain as the battle
// setup's landscape the way the Play page's prepared terrain becomes it, and once it is the setup's
// landscape goes back to the workshop. Opened from the Play page's terrain preview, the tool stands on
// the setup's editor page with its chooser showing; a terrain used there is adopted by the Setup as
// "UserTerrain/Selected.lnd" (a drawing edited since it was prepared is prepared from the drawing
// first), and once the Setup has it the tool goes back to the Play page.
// A monochrome bitmap the user picks is read once on the slot from its own folder and becomes the
// document's drawing. The canvas shows a prepared terrain's own picture until its drawing is edited,
// then paints land with the theme's own texture once its thread has loaded it, keeping the prepared
// picture's colours where the edit left the drawing alone. The chooser's Random tab shows the
// family restored from the user's folder (or the starting terrains when there is none).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"
#include "zk/workshop_terrain_page/terrain_page.h"

namespace zk::data_source {
struct TerrainPrepared;
}  // namespace zk::data_source
namespace zk::hotseat {
class LocalMatchFlow;
}
namespace zk::terrain {
struct TerrainBuildResult;
}
namespace zk::menu {
struct MenuFrame;
}
namespace zk::shell {
class DesktopState;
}

namespace zk::play_landscape {
struct PlayTerrainJob;
}  // namespace zk::play_landscape

namespace zk::workshop_terrain_screen {

// The workshop's preparations are told from the Play page's by their tags.
inline constexpr std::uint64_t kWorkshopTerrainTags = std::uint64_t{1} << 62U;

struct ModernTerrain {
  // The theme and water of the request draft were checked against this game data.
  std::shared_ptr<const void> resources_checked_for;
  // The Classic tab's view of the starting terrains of the block's family.
  std::shared_ptr<const workshop_terrain_page::ChooserStartLibrary> classic_library;
  workshop_terrain_page::TerrainWorkshopState page;
  std::uint64_t request_tag = kWorkshopTerrainTags;
  std::optional<terrain::TerrainRequest> preparing;  // the request of the running preparation
  // "Load code" or "New terrain" started the block's terrain job, whose installed result the tool
  // shows with its own picture.
  bool code_load_pending = false;
  // "Use terrain" waits for the setup's landscape preparation of this tag before it leaves.
  std::optional<std::uint64_t> using_tag;
  // The Play page's terrain record, which "Use terrain" prepares the setup's landscape through.
  std::shared_ptr<play_landscape::PlayTerrainJob> play;
  // The local match flow whose settings hold the Setup's terrain and its sprite archive, which the
  // adoption of a terrain used over the battle setup is prepared with and installed into. Not owned:
  // the flow reaches this record through the workshop's banks.
  std::weak_ptr<hotseat::LocalMatchFlow> flow;
  // "Use terrain" over the battle setup waits for the editor's preparation and adoption to end; the
  // tool leaves once the Setup's terrain is the adopted one.
  bool using_for_setup = false;

  // The terrain as it was last saved, loaded or used.
  std::optional<terrain::SavedTerrain> committed;
  // The tool started the named library's running load or save, whose answer it words itself.
  bool library_job_started = false;

  // The bitmap import the tool started as the block's terrain import, by its request identity; a
  // finished import that failed leaves its sentence in the status line and the refusal cue.
  std::optional<std::uint64_t> importing;
  bool import_refused = false;
  // Where the canvas's theme look, kept in the block's theme texture cache, starts its thread.
  data_source::ThreadStarter look_thread = data_source::detached_worker_starter();

  // The terrain's own picture, made with a terrain the data job prepared: its RGBA rows until the
  // page uploads them as the texture "terrain-editor-appearance", and the landscape of the terrain
  // it shows, which the canvas compares with the current terrain's.
  std::optional<std::vector<std::uint8_t>> appearance_pixels;
  std::optional<ui::TextureHandle> appearance;
  terrain::SharedBytes appearance_terrain;
  // Where the canvas's decoder of the current terrain's source picture, the block's live canvas
  // worker, starts its thread; it starts while the appearance is on show so that the picture is
  // there by the time the user paints.
  data_source::ThreadStarter live_thread = data_source::detached_worker_starter();
};

// One frame of the terrain page over the window, over the desktop's terrain editor block.
void modern_terrain_page(shell::DesktopState& desktop, ModernTerrain& terrain, menu::MenuFrame& frame,
                         const ui::Rect& window,
                         std::vector<workshop_terrain_page::TerrainHint>* hints = nullptr);

// A prepared terrain the workshop asked for becomes the document's terrain in the desktop's terrain
// editor block `editor`; false when the preparation was not the workshop's.
bool take_workshop_terrain(terrain_editor::TerrainEditorState& editor, ModernTerrain& terrain,
                           const data_source::TerrainPrepared& prepared);

// A preparation of the block's terrain job that the tool's "Load code" or "New terrain" started, once
// the editor installed it as the document's terrain: its picture shows on the canvas until the
// drawing is edited, and the status says the terrain is ready. `before` is the landscape the document
// held before the result.
void keep_workshop_appearance(terrain_editor::TerrainEditorState& editor, ModernTerrain& terrain,
                              const terrain::SharedBytes& before, const terrain::TerrainBuildResult& result);

// A finished storage job of the terrain editor, applied by the editor's one handler (true when it
// was the editor's). A named library save that wrote the file, or a load that installed the chosen
// saved terrain, makes the document's terrain the one the tool's Cancel goes back to.
bool take_terrain_storage_result(shell::DesktopState& desktop, ModernTerrain& terrain,
                                 const data_source::DataJobMessage& result);

}  // namespace zk::workshop_terrain_screen
