// The program's terrain page sections: the chooser on Select landscape, on Preview the small appearance
// preview with the full landscape viewport below it (a second preview while there is no appearance), on Edit
// drawing the appearance preview and the drawing canvas in their template controls, the named terrain list in
// the files window with the way back to the landscape, and the named terrain dialogs above the
// window.
#include "zk/terrain_frontend/terrain_page_sections.h"

#include <string>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/shell/desktop_state.h"
#include "zk/terrain_frontend/drawing_canvas.h"
#include "zk/terrain_frontend/named_terrain_dialogs.h"
#include "zk/terrain_frontend/named_terrain_list.h"
#include "zk/terrain_frontend_chooser/terrain_chooser_tab.h"
#include "zk/terrain_frontend_viewport/landscape_viewport.h"
#include "zk/terrain_frontend_viewport/terrain_appearance_preview.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_frontend {
namespace {

constexpr std::uint32_t kCanvasControl = 1050;
constexpr dialog_geometry::DialogUnitsRect kCanvasRect{7, 105, 391, 125};
constexpr std::uint32_t kDrawingPreviewControl = 1055;
constexpr dialog_geometry::DialogUnitsRect kDrawingPreviewRect{230, 12, 160, 58};
constexpr std::uint32_t kSmallPreviewControl = terrain_frontend_viewport::kOverviewControl;
constexpr dialog_geometry::DialogUnitsRect kSmallPreviewRect{213, 14, 182, 66};
constexpr std::uint32_t kLargeAreaControl = terrain_frontend_viewport::kViewportControl;
constexpr dialog_geometry::DialogUnitsRect kLargeAreaRect{5, 90, 395, 120};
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

// The Preview tab's pictures: the small preview in control 1043, which is also the viewport's
// overview, and below it in control 1042 the full landscape viewport, or a second preview while no
// appearance exists.
void preview_pictures_section(shell::DesktopState& desktop, ui::Ui& page,
                              dialog_geometry::DialogGeometry& geometry) {
  terrain_editor::TerrainEditorState& editor = desktop.terrain_editor();
  const ui::Rect small =
      dialog_geometry::template_control_rect(geometry, kSmallPreviewControl, kSmallPreviewRect);
  const ui::Rect large = dialog_geometry::template_control_rect(geometry, kLargeAreaControl, kLargeAreaRect);
  terrain_frontend_viewport::terrain_appearance_preview(editor, page, small);
  if (!editor.appearance_texture) {
    terrain_frontend_viewport::terrain_appearance_preview(editor, page, large);
    return;
  }
  terrain_frontend_viewport::landscape_viewport(editor, desktop.data_job_running(), page, large, small,
                                                geometry);
}

// The Edit drawing tab's appearance preview in control 1055.
void drawing_preview_section(shell::DesktopState& desktop, ui::Ui& page,
                             const dialog_geometry::DialogGeometry& geometry) {
  terrain_frontend_viewport::terrain_appearance_preview(
      desktop.terrain_editor(), page,
      dialog_geometry::template_control_rect(geometry, kDrawingPreviewControl, kDrawingPreviewRect));
}

}  // namespace

TerrainPageSections terrain_page_sections(shell::DesktopState& desktop,
                                          const TerrainPageResources& resources) {
  TerrainPageSections sections;
  sections.select_landscape = [&desktop, &resources](ui::Ui& page, ui::Vec2 origin) {
    terrain_frontend_chooser::TerrainChooserResources chooser{
        resources.strings, resources.templates, resources.frontend_sound, {}};
    terrain_frontend_chooser::terrain_chooser_tab(desktop, page, origin, chooser);
  };
  sections.preview = [&desktop](ui::Ui& page, dialog_geometry::DialogGeometry& geometry) {
    preview_pictures_section(desktop, page, geometry);
  };
  sections.edit_drawing = [&desktop](ui::Ui& page, ui::Vec2, dialog_geometry::DialogGeometry& geometry) {
    drawing_preview_section(desktop, page, geometry);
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
