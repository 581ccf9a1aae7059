// The program's terrain page sections: the named terrain dialogs above the files window.
#include "zk/terrain_frontend/terrain_page_sections.h"

#include "zk/terrain_frontend/named_terrain_dialogs.h"

namespace zk::terrain_frontend {

TerrainPageSections terrain_page_sections(shell::DesktopState& desktop, const TerrainPageResources& resources) {
  TerrainPageSections sections;
  sections.named_terrain_dialogs = [&desktop, &resources](const ui::UiContext& context) {
    named_terrain_dialogs(desktop, context, resources);
  };
  return sections;
}

}  // namespace zk::terrain_frontend
