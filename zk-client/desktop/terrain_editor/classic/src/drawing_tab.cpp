// The Edit drawing tab: the brush diameter and its preview, paint or erase, the landscape type with
// the code's lowest bit, the appearance preview, the seven actions and the canvas, in this order.
#include "zk/terrain_frontend/drawing_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "page_texts.h"
#include "zk/base/text_error.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/lists/numeric_slider.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_choice_popups.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/code_entry.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"
#include "zk/terrain_frontend/drawing_canvas.h"
#include "zk/terrain_frontend_viewport/terrain_appearance_preview.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_frontend {
namespace {

using dialog_geometry::DialogGeometry;
using dialog_geometry::DialogUnitsRect;
using terrain_editor::TerrainEditorState;
using ui::Rect;
using ui::Vec2;

// Lays out the Edit drawing tab and applies its controls to the terrain editor.
// `terrain_drawing_tab` draws the controls in a fixed order within one edit of the editor state:
// the brush controls write the diameter, radius and mode that the canvas at the end paints with,
// while the landscape type and the actions change the request or the document. The buttons report
// a number, which `run_action` carries out before the canvas is drawn. A running data operation
// blocks the changes made here, and `geometry` collects the tab stops along the way.
constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
constexpr std::string_view kActionKey = "original-terrain-action";

constexpr std::uint32_t kDiameterLabel = 1065;
constexpr std::uint32_t kDiameterSlider = 1052;
constexpr std::uint32_t kDiameterPreview = 1051;
constexpr std::uint32_t kOverviewField = 1064;
constexpr std::uint32_t kAppearance = 1055;
constexpr std::uint32_t kTypeLabel = 1066;
constexpr std::uint32_t kTypeChoice = 1019;
constexpr std::uint32_t kCanvas = 1050;

// The child's id is derived from the control number, which keeps the slider's and the canvas's
// widgets apart and their ids the same from frame to frame.
[[nodiscard]] ui::Ui template_region(ui::Ui& ui, std::uint32_t control, const Rect& rect, bool disabled) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key_pair(ui.id(), "dialog-template-control", std::to_string(control));
  builder.max_rect = rect;
  builder.disabled = disabled;
  ui::Ui region = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(region);
  return region;
}

// The seven actions: label, string, help, template control (0: placed in pixels at x = 19 + 84 n).
struct DrawingAction {
  // Serves both as the button's id under `kActionKey` and as the case in `run_action`;
  // `action_buttons` also picks the enabling rule by it, so a renumbered row must be changed in
  // all these places.
  std::uint8_t number;
  std::string_view label;
  std::uint16_t text;
  std::uint16_t help;
  // A zero also means that the button gets no tab stop registered in the dialog geometry and no
  // help text.
  std::uint32_t control;
  DialogUnitsRect rect;
};
constexpr std::array<DrawingAction, 7> kActions{{
    {0, "Undo", 0, 0, 0, {}},
    {1, "Redo", 0, 0, 0, {}},
    {2, "Update preview", 723, 610, 1034, {163, 87, 72, 14}},
    {3, "Save terrain", 0, 0, 0, {}},
    {4, "Clear drawing", 740, 616, 1054, {9, 87, 72, 14}},
    {5, "Fill drawing", 738, 614, 1056, {9, 71, 72, 14}},
    {6, "Invert terrain", 739, 615, 1057, {86, 87, 72, 14}},
}};

// Clear and Fill: the whole drawing replaced by one byte value, an undo entry for the old one.
void replace_drawing(const shell::DesktopState& desktop, TerrainEditorState& editor, std::uint8_t value) {
  // Does nothing, and leaves the status as it was, while a data operation runs, a document request
  // is outstanding or there is no terrain to replace.
  if (desktop.data_job_running() || editor.document.outstanding_request || !editor.document.current) return;
  terrain::OneBitPlane plane;
  plane.width = terrain::kDrawingWidth;
  plane.height = terrain::kDrawingHeight;
  // The plane holds one bit per pixel, eight to a byte, so 0 clears and 255 sets all eight pixels
  // of a byte at once.
  plane.bytes.assign(terrain::kDrawingBytes, value);
  if (std::expected<void, base::TextError> imported =
          terrain_document::import_terrain_drawing(editor.document, plane);
      !imported) {
    // On a refused import the error becomes the status, and the brush point and the fields stay as
    // they are.
    editor.editor_status = imported.error().message();
    return;
  }
  // The old point belongs to the replaced drawing; kept, it could become the start of a line
  // painted into the new one.
  editor.last_brush_point.reset();
  terrain_editor::refresh_terrain_fields(editor);
  editor.editor_status = std::string(value == 0 ? kDrawingClearedText : kDrawingFilledText);
}

void run_action(shell::DesktopState& desktop, TerrainEditorState& editor,
                const TerrainPageResources& resources, std::uint8_t action) {
  switch (action) {
    case 0:
    case 1:
      // Undo and Redo share this path, and the flag is true for Undo. The fields are refreshed
      // afterwards because the step can bring back a terrain with another request. No cue is
      // played here, nor for Save.
      terrain_document::undo_or_redo_terrain(editor.document, action == 0);
      terrain_editor::refresh_terrain_fields(editor);
      return;
    case 2: {
      play_cue(resources, kDrawingActionCue);
      terrain_editor_jobs::TerrainDesktop view = page_terrain_desktop(desktop, resources);
      terrain_editor_jobs::apply_shape_code(view, -1, 0);
      return;
    }
    case 3: {
      terrain_editor_jobs::TerrainDesktop view = page_terrain_desktop(desktop, resources);
      // Saving is handed to the storage code together with the desktop's storage services; this
      // tab writes no file itself.
      terrain_editor_storage::commit_terrain_drafts(
          view, shell::terrain_storage_services(desktop),
          terrain_editor_storage::TerrainStorageAction::SaveUserTerrain);
      return;
    }
    case 4:
    case 5:
      play_cue(resources, kDrawingActionCue);
      replace_drawing(desktop, editor, action == 4 ? std::uint8_t{0} : std::uint8_t{255});
      return;
    // In the table only 6, Invert, arrives here. A further action needs a case of its own, or its
    // button would invert the drawing.
    default:
      play_cue(resources, kDrawingActionCue);
      terrain_editor::invert_terrain_drawing(editor, desktop.data_job_running());
      return;
  }
}

// The diameter slider; the diameter, the disc's radius and cue 16 on a change.
void diameter_slider(TerrainEditorState& editor, ui::Ui& ui, DialogGeometry& geometry, bool busy,
                     const TerrainPageResources& resources) {
  // Clamped before it is compared, so bringing an unset or out-of-range stored diameter into range
  // does not count as a change by the user and plays no cue.
  const std::int32_t before = std::clamp<std::int32_t>(editor.brush_diameter.value_or(kBrushDiameterDefault),
                                                       kBrushDiameterMin, kBrushDiameterMax);
  std::int32_t value = before;
  ui::Ui region = template_region(
      ui, kDiameterSlider,
      dialog_geometry::template_control_rect(geometry, kDiameterSlider, {7, 19, 135, 19}), busy);
  // The focusable widgets known before the slider is built. The registration below compares
  // against this list to find the ones the slider added, so it must be taken first.
  const std::vector<ui::WidgetId> focus_before = ui::focus_candidates(ui.context());
  const ui::Response slider = lists::numeric_slider(
      region, lists::NumericSliderArgs<std::int32_t>{.label = page_text_or(resources, 741, "Brush diameter"),
                                                     .value = value,
                                                     .min = kBrushDiameterMin,
                                                     .max = kBrushDiameterMax,
                                                     .show_caption = false});
  hints::accessible_text_node(region, slider, page_help_text(resources, 612));
  frontend_controls::paint_focus_cue(region, slider, kCueBlack, false);
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), kDiameterSlider, focus_before);
  value = std::clamp(value, kBrushDiameterMin, kBrushDiameterMax);
  // Stored in every frame, changed or not, so after the first one the diameter is set and in range
  // for the preview and the canvas.
  editor.brush_diameter = static_cast<std::uint16_t>(value);
  // Integer division: diameters 6 and 7 both give radius 3, and diameter 1 gives radius 0.
  editor.brush_radius = static_cast<std::uint16_t>(value / 2);
  if (value != before) play_cue(resources, kBrushDiameterCue);
}

// The white box with the black disc the brush paints.
void diameter_preview(const TerrainEditorState& editor, ui::Ui& ui, const DialogGeometry& geometry) {
  const Rect rect = dialog_geometry::template_control_rect(geometry, kDiameterPreview, {151, 7, 68, 68});
  frontend_controls::paint_bevel(ui.painter(), rect, true, kWhite);
  // `diameter_slider` has already run in this frame, so the disc follows the slider without a
  // frame's delay.
  const std::uint16_t diameter = editor.brush_diameter.value_or(kBrushDiameterDefault);
  ui::Painter clipped = ui.painter();
  const Rect inner{{rect.min.x + 2.0F, rect.min.y + 2.0F}, {rect.max.x - 2.0F, rect.max.y - 2.0F}};
  // Intersects the box's inside with the clip already in force. A large disc then neither covers
  // the two-point bevel nor shows where the surrounding region is cut off.
  clipped.clip = Rect{{std::max(clipped.clip.min.x, inner.min.x), std::max(clipped.clip.min.y, inner.min.y)},
                      {std::min(clipped.clip.max.x, inner.max.x), std::min(clipped.clip.max.y, inner.max.y)}};
  const Vec2 centre = rect.center();
  // Half of 1 is 0 in integers, and a circle of radius 0 would show nothing, so the smallest brush
  // is drawn as a square of one point.
  if (diameter < 2) {
    (void)ui::painter_rect_filled(
        clipped, Rect::from_min_size({centre.x - 0.5F, centre.y - 0.5F}, {1.0F, 1.0F}), kCueBlack);
  } else {
    (void)ui::painter_circle_filled(clipped, centre, static_cast<float>(diameter / 2), kCueBlack);
  }
  const ui::WidgetId id = ui::widget_id_with_key(ui.id(), "brush-diameter-preview");
  // The box senses no input; the response exists to describe the picture and the current diameter
  // to accessibility tools.
  const ui::Response response = ui::ui_interact(ui, rect, id, ui::kSenseNone);
  ui::describe_widget_node(ui.context(), response.id, rect,
                           ui::ControlInfo{.label = std::string("Brush diameter preview"),
                                           .value_text = fmt::format("{} pixels", diameter),
                                           .enabled = ui.enabled(),
                                           .kind = ui::kKindImage});
}

// The brush group: paint or erase.
void brush_choice(TerrainEditorState& editor, ui::Ui& ui, Vec2 origin, bool busy) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "original-brush-tool");
  // Placed in pixels from the page's origin: the row of pixel-placed buttons spans 435 to 459,
  // which leaves 6 points above this group.
  builder.max_rect = Rect::from_min_size({origin.x + 19.0F, origin.y + 465.0F}, {205.0F, 42.0F});
  builder.disabled = busy;
  ui::Ui group = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(group);
  // Mode 0 paints and 1 erases. The labels are drawn before a click is applied, so the highlight
  // moves in the next frame, while the canvas already uses the new mode in this one.
  const ui::Response paint =
      ui::selectable_label(group, ui::widget_text_from_str("Paint solid terrain"), editor.brush_mode == 0);
  frontend_controls::paint_focus_cue(group, paint, kCueBlack, false);
  const ui::Response erase =
      ui::selectable_label(group, ui::widget_text_from_str("Erase terrain"), editor.brush_mode == 1);
  frontend_controls::paint_focus_cue(group, erase, kCueBlack, false);
  if (busy) return;
  if (paint.clicked) editor.brush_mode = 0;
  if (erase.clicked) editor.brush_mode = 1;
}

// The landscape type: a changed kind rewrites a decimal code's lowest bit and applies the code.
void landscape_type(shell::DesktopState& desktop, TerrainEditorState& editor, ui::Ui& ui,
                    const DialogGeometry& geometry, const TerrainPageResources& resources) {
  (void)frontend_controls::original_text_owned(
      ui, dialog_geometry::template_control_rect(geometry, kTypeLabel, {33, 43, 93, 8}),
      page_text_or(resources, 729, "Landscape type"));
  const Rect control = dialog_geometry::template_control_rect(geometry, kTypeChoice, {31, 54, 87, 52});
  // The closed choice is 23 points high whatever height the template gives the control; position
  // and width come from the template.
  const Rect anchor = Rect::from_min_size(control.min, {control.width(), 23.0F});
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "drawing-landscape-type");
  builder.max_rect = anchor;
  ui::Ui region = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(region);
  // Stands in when the resources carry no string tables, because the popup takes a reference and
  // needs an object to refer to.
  const frontend_menu::FrontendStringTables empty;
  const std::uint8_t before = editor.request_draft.cavern;
  // The popup edits this copy, so the draft stays untouched until the choice is known to differ
  // and no data operation runs.
  std::uint8_t cavern = before;
  terrain_editor::drawing_landscape_kind_popup(region, anchor, resources.strings ? *resources.strings : empty,
                                               cavern, desktop.data_job_slot(), before);
  if (cavern == before || desktop.data_job_running()) return;
  editor.request_draft.cavern = cavern;
  // The lowest bit carries the kind only in a shape code, so text of another kind stays as typed.
  // Shape code text that does not parse is left alone too and goes to the code entry below
  // unchanged.
  if (editor.shape_code_kind == terrain_editor::ShapeCodeKind::ShapeCode) {
    if (std::optional<std::string> rewritten = shape_code_with_kind(editor.shape_code_text, cavern))
      editor.shape_code_text = std::move(*rewritten);
  }
  // The drawing mode is set in a copy, so the draft does not take it from here when the entry is
  // refused.
  terrain::TerrainRequest request = editor.request_draft;
  request.drawing_mode = 1;
  if (std::expected<void, std::string> applied = terrain_editor_jobs::apply_terrain_code_entry(
          editor, request, editor.shape_code_kind, editor.shape_code_text);
      !applied) {
    // The draft's new kind and the rewritten code text were set before this point and are not
    // rolled back here; only the refresh of the fields is skipped.
    editor.editor_status = std::move(applied.error());
    return;
  }
  terrain_editor::refresh_terrain_fields(editor);
}

// The seven buttons; the number of the last one clicked.
std::optional<std::uint8_t> action_buttons(const shell::DesktopState& desktop, ui::Ui& ui, Vec2 origin,
                                           DialogGeometry& geometry, const TerrainPageResources& resources) {
  const TerrainEditorState& editor = desktop.terrain_editor();
  const bool idle = !desktop.data_job_running();
  const bool has_entry = editor.document.current.has_value();
  // A click is only noted here and carried out by the caller after the loop, so the whole row is
  // drawn from the same document state.
  std::optional<std::uint8_t> clicked;
  for (const DrawingAction& action : kActions) {
    bool enabled = idle;
    // Undo and Redo depend on their own history alone; the other five need a current terrain.
    // While a data operation runs, all seven are disabled.
    if (action.number == 0) {
      enabled = enabled && !editor.document.undo_history.empty();
    } else if (action.number == 1) {
      enabled = enabled && !editor.document.redo_history.empty();
    } else {
      enabled = enabled && has_entry;
    }
    // Undo lands at x = 19, Redo at 103 and Save terrain at 19 + 84 * 3 = 271. The slot at 187
    // stays free because action 2 takes its place from the template.
    const Rect rect = action.control != 0
                          ? dialog_geometry::template_control_rect(geometry, action.control, action.rect)
                          : Rect::from_min_size({origin.x + 19.0F + 84.0F * action.number, origin.y + 435.0F},
                                                {80.0F, 24.0F});
    frontend_controls::ButtonOptions options;
    options.font = frontend_controls::style_font(ui);
    options.enabled = enabled;
    options.rect = rect;
    options.text = page_text_or(resources, action.text, action.label);
    const ui::Response response =
        frontend_controls::original_button_byte(ui, rect, kActionKey, action.number, std::move(options));
    // Undo, Redo and Save have no template control, so there is no control number to register them
    // under and no help number in their rows.
    if (action.control != 0) {
      dialog_geometry::register_tab_stop(geometry, action.control, response);
      hints::accessible_text_node(ui, response, page_help_text(resources, action.help));
    }
    if (response.clicked && enabled) clicked = action.number;
  }
  return clicked;
}

}  // namespace

std::optional<std::string> shape_code_with_kind(std::string_view text, std::uint8_t cavern) {
  // Clears the code's lowest bit and puts the kind's lowest bit there: "1234" with kind 1 becomes
  // "1235", and "1235" with kind 0 becomes "1234". Text that does not parse gives no value, which
  // tells the caller to keep what was typed.
  const std::expected<std::uint32_t, std::string> value = terrain_editor_jobs::parse_shape_code_text(text);
  if (!value) return std::nullopt;
  return terrain_editor::decimal_text((*value & ~std::uint32_t{1}) | (cavern & 1U));
}

void terrain_drawing_tab(shell::DesktopState& desktop, ui::Ui& ui, Vec2 origin, DialogGeometry& geometry,
                         const TerrainPageResources& resources) {
  desktop.edit_terrain_editor([&](TerrainEditorState& editor) {
    // Read once for the brush controls. The canvas asks again at the end, because an action of
    // this same frame has run by then and a data operation may have begun.
    const bool busy = desktop.data_job_running();
    // 1 and 2. The diameter.
    (void)frontend_controls::original_text_owned(
        ui, dialog_geometry::template_control_rect(geometry, kDiameterLabel, {7, 8, 132, 8}),
        page_text_or(resources, 741, "Brush diameter"));
    // Goes before the disc and the canvas, which both use the diameter or radius it stores.
    diameter_slider(editor, ui, geometry, busy, resources);
    // 3 and 4. Paint or erase, and the disc.
    brush_choice(editor, ui, origin, busy);
    diameter_preview(editor, ui, geometry);
    // 5. The captioned field around the appearance preview.
    frontend_controls::original_group_frame(
        ui, dialog_geometry::template_control_rect(geometry, kOverviewField, {225, 3, 171, 72}),
        page_text_or(resources, 734, "Overview"), frontend_controls::style_font(ui));
    // 6. The landscape type.
    landscape_type(desktop, editor, ui, geometry, resources);
    // 7. The appearance preview.
    terrain_frontend_viewport::terrain_appearance_preview(
        editor, ui, dialog_geometry::template_control_rect(geometry, kAppearance, {230, 12, 160, 58}));
    // 8. The seven actions.
    if (const std::optional<std::uint8_t> action = action_buttons(desktop, ui, origin, geometry, resources))
      run_action(desktop, editor, resources, *action);
    // 9. The canvas, inert while a data operation runs.
    ui::Ui canvas = template_region(
        ui, kCanvas, dialog_geometry::template_control_rect(geometry, kCanvas, {7, 105, 391, 125}),
        desktop.data_job_running());
    // Taken after the other controls and before the canvas, so that only what the canvas adds is
    // registered under its control number.
    const std::vector<ui::WidgetId> before = ui::focus_candidates(ui.context());
    draw_terrain_canvas(editor, canvas);
    dialog_geometry::register_added_tab_stops(geometry, ui.context(), kCanvas, before);
  });
}

}  // namespace zk::terrain_frontend
