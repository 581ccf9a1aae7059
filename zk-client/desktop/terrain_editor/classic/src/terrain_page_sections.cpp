// The program's terrain page sections: the three tab bodies (the chooser, the preview and generation
// tab and the drawing tab), the files page in the files window with the named terrain list, and the
// named terrain dialogs above the window.
#include "zk/terrain_frontend/terrain_page_sections.h"

#include <string>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/shell/desktop_state.h"
#include "zk/terrain_frontend/drawing_tab.h"
#include "zk/terrain_frontend/named_terrain_dialogs.h"
#include "zk/terrain_frontend/named_terrain_list.h"
#include "zk/terrain_frontend/preview_tab.h"
#include "zk/terrain_frontend_chooser/terrain_chooser_tab.h"
#include "zk/terrain_frontend_files/terrain_files_page.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_frontend {

// Fills a set of callbacks that forward to the functions drawing each tab, the files page and the
// dialogs; nothing is drawn until the page calls them. They hold the desktop and the resources by
// reference, so both must outlive the returned sections, and a later change to the resources is
// seen at the next call.
TerrainPageSections terrain_page_sections(shell::DesktopState& desktop,
                                          const TerrainPageResources& resources) {
  TerrainPageSections sections;
  sections.select_landscape = [&desktop, &resources](ui::Ui& page, ui::Vec2 origin) {
    // Built anew on each call, so the chooser gets the resources' present strings, templates and
    // sound.
    terrain_frontend_chooser::TerrainChooserResources chooser{
        resources.strings, resources.templates, resources.frontend_sound, {}};
    terrain_frontend_chooser::terrain_chooser_tab(desktop, page, origin, chooser);
  };
  sections.preview = [&desktop, &resources](ui::Ui& page, dialog_geometry::DialogGeometry& geometry) {
    preview_generation_tab(desktop, page, geometry, resources);
  };
  sections.edit_drawing = [&desktop, &resources](ui::Ui& page, ui::Vec2 origin,
                                                 dialog_geometry::DialogGeometry& geometry) {
    terrain_drawing_tab(desktop, page, origin, geometry, resources);
  };
  sections.files_page = [&desktop, &resources](ui::Ui& window) {
    // The services live only for this one call of the files page, and are filled again each time
    // it is drawn.
    terrain_frontend_files::TerrainFilesServices services;
    services.frontend_sound = resources.frontend_sound;
    // The list is told to leave its dialogs to the caller, because the named_terrain_dialogs
    // section below draws them from the context, outside the files window.
    services.named_terrain_list = [&desktop, &resources](ui::Ui& ui) {
      named_terrain_list(desktop, ui, resources, NamedListDialogs::LeftToCaller);
    };
    services.generation_controls = resources.generation_controls;
    // Passed as a function so that the page can ask at the moment it needs the answer, since an
    // operation may start or end between frames.
    services.operation_cancellable = [&desktop] { return terrain_operation_cancellable(desktop); };
    services.cancel_operation = [&desktop] { cancel_terrain_operation(desktop); };
    return terrain_frontend_files::terrain_files_page(desktop, window, services);
  };
  sections.named_terrain_dialogs = [&desktop, &resources](const ui::UiContext& context) {
    named_terrain_dialogs(desktop, context, resources);
  };
  return sections;
}

}  // namespace zk::terrain_frontend
