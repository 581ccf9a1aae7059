// The program's terrain page sections: the drawing canvas in its template control on Edit drawing,
// the named terrain list in the files window with the way back to the landscape, and the named
// terrain dialogs above the window.
#include "zk/terrain_frontend/terrain_page_sections.h"

#include <string>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/shell/desktop_state.h"
#include "zk/terrain_frontend/drawing_canvas.h"
#include "zk/terrain_frontend/named_terrain_dialogs.h"
#include "zk/terrain_frontend/named_terrain_list.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_frontend {
namespace {

constexpr std::uint32_t kCanvasControl = 1050;
constexpr dialog_geometry::DialogUnitsRect kCanvasRect{7, 105, 391, 125};
constexpr std::string_view kSectionReturnToLandscape = "Return to landscape";

// The canvas in control 1050, inert while a data operation runs; it takes its place in the
// template's keyboard order.
void drawing_canvas_section(shell::DesktopState& desktop, ui::Ui& page,
                            dialog_geometry::DialogGeometry& geometry) {
  ui::UiBuilder builder;
  builder.id =
      ui::widget_id_with_key_pair(page.id(), "dialog-template-control", std::to_string(kCanvasControl));
  builder.max_rect = dialog_geometry::template_control_rect(geometry, kCanvasControl, kCanvasRect);
  builder.disabled = desktop.data_job_running();
  ui::Ui region = ui::ui_new_child(page, builder);
  frontend_controls::apply_original_visuals(region);
  const std::vector<ui::WidgetId> before = ui::focus_candidates(page.context());
  draw_terrain_canvas(desktop.terrain_editor(), region);
  dialog_geometry::register_added_tab_stops(geometry, page.context(), kCanvasControl, before);
}

}  // namespace

TerrainPageSections terrain_page_sections(shell::DesktopState& desktop,
                                          const TerrainPageResources& resources) {
  TerrainPageSections sections;
  sections.edit_drawing = [&desktop](ui::Ui& page, ui::Vec2, dialog_geometry::DialogGeometry& geometry) {
    drawing_canvas_section(desktop, page, geometry);
  };
  sections.files_page = [&desktop, &resources](ui::Ui& window) {
    named_terrain_list(desktop, window, resources, NamedListDialogs::LeftToCaller);
    ui::ButtonParams params;
    params.id = ui::widget_id_from_key("terrain-return-to-landscape");
    params.text = ui::widget_text_from_str(kSectionReturnToLandscape);
    return ui::ui_button(window, std::move(params)).clicked;
  };
  sections.named_terrain_dialogs = [&desktop, &resources](const ui::UiContext& context) {
    named_terrain_dialogs(desktop, context, resources);
  };
  return sections;
}

}  // namespace zk::terrain_frontend
