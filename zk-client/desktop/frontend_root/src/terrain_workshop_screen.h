// The workshop's terrain tool in the program: the terrain page over a terrain document of the run. A
// code or "New terrain" is prepared by the terrain jobs on the desktop's data job slot and becomes the
// document's terrain; the user paints on it; "Use terrain" prepares the painted terrain as the battle
// setup's landscape the way the Play page's prepared terrain becomes it, and once it is the setup's
// landscape goes back to the workshop. Opened from the Play page's terrain preview, the tool stands on
// the setup's editor page with its chooser showing; a terrain used there goes back to the Play page.
// This version keeps no library of named terrains: a save says that it is not available.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/terrain/terrain_code.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/ui/geometry.h"
#include "zk/workshop_terrain_page/named_terrain_store.h"
#include "zk/workshop_terrain_page/terrain_page.h"

namespace zk::data_source {
struct TerrainPrepared;
struct UserContentLoaded;
struct UserContentSaved;
}  // namespace zk::data_source
namespace zk::menu {
struct MenuFrame;
}
namespace zk::shell {
class DesktopState;
}

namespace zk::frontend_root {

struct PlayTerrainJob;

// The workshop's preparations are told from the Play page's by their tags.
inline constexpr std::uint64_t kWorkshopTerrainTags = std::uint64_t{1} << 62U;

struct ModernTerrain {
  terrain_document::TerrainDocument document;
  terrain::TerrainRequest request;
  std::string code_text;
  std::string status;
  std::string name;
  workshop_terrain_page::TerrainWorkshopState page;
  std::uint64_t request_tag = kWorkshopTerrainTags;
  std::optional<terrain::TerrainRequest> preparing;  // the request of the running preparation
  std::uint32_t random = 0;
  // "Use terrain" waits for the setup's landscape preparation of this tag before it leaves.
  std::optional<std::uint64_t> using_tag;
  // The Play page's terrain record, which "Use terrain" prepares the setup's landscape through.
  std::shared_ptr<PlayTerrainJob> play;

  // The named terrain library: its store, the names as last read or written, and its job.
  enum class LibraryJob : std::uint8_t { None, Load, Save };
  std::shared_ptr<workshop_terrain_page::NamedTerrainStore> store =
      workshop_terrain_page::unavailable_named_terrain_store();
  std::optional<workshop_terrain_page::NamedTerrains> library;
  bool library_requested = false;
  LibraryJob library_job = LibraryJob::None;
  std::optional<std::string> load_name;
  std::optional<std::string> selected;
  std::optional<std::string> replace;
  std::optional<std::string> pending_save;
  std::string saving_name;
  std::string library_message;
  bool refused = false;
  // The terrain as it was last saved, loaded or used.
  std::optional<terrain::SavedTerrain> committed;
};

// One frame of the terrain page over the window.
void modern_terrain_page(shell::DesktopState& desktop, ModernTerrain& terrain, menu::MenuFrame& frame,
                         const ui::Rect& window,
                         std::vector<workshop_terrain_page::TerrainHint>* hints = nullptr);

// A prepared terrain the workshop asked for becomes the document's terrain; false when the
// preparation was not the workshop's.
bool take_workshop_terrain(ModernTerrain& terrain, const data_source::TerrainPrepared& prepared);

// The answers of the named terrain library's jobs, when the job in the slot was the library's.
bool take_named_terrains_loaded(ModernTerrain& terrain, const data_source::UserContentLoaded& loaded);
bool take_named_terrains_saved(ModernTerrain& terrain, const data_source::UserContentSaved& saved);

}  // namespace zk::frontend_root
