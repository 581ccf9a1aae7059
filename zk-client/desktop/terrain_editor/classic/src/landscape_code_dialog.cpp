// The landscape code dialog: its template area, the field with Enter handled as the template's
// default button, OK and Cancel, the refusal under them, and the decision after the frame.
#include "zk/terrain_frontend/landscape_code_dialog.h"

#include <optional>
#include <string>
#include <utility>

#include "page_texts.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/dialog_geometry/template_queries.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/code_entry.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"

namespace zk::terrain_frontend {
namespace {

using dialog_geometry::DialogUnitsRect;
using terrain_editor::LandscapeCodeDialog;
using terrain_editor::TerrainEditorState;

// The ids tie a control to its template entry and to its tab stop, and 1 and 2 are also what
// default_button is compared with. The rectangles are in dialog units and fit the 186 by 55 size
// below: Cancel ends at 113 + 66 = 179 and both buttons at 34 + 14 = 48, which leaves a margin of
// 7 on the right and at the bottom.
constexpr std::uint32_t kPromptControl = 1015;
constexpr std::uint32_t kFieldControl = 1056;
constexpr std::uint32_t kOkControl = 1;
constexpr std::uint32_t kCancelControl = 2;
constexpr DialogUnitsRect kPromptRect{7, 7, 172, 8};
constexpr DialogUnitsRect kFieldRect{7, 17, 172, 12};
constexpr DialogUnitsRect kOkRect{7, 34, 66, 14};
constexpr DialogUnitsRect kCancelRect{113, 34, 66, 14};
constexpr std::int32_t kDefaultWidthUnits = 186;
constexpr std::int32_t kDefaultHeightUnits = 55;
// A code_kind of 3 picks the Windows-1252 check in refusal and the Windows-1252 kind on
// acceptance; any other value takes the ASCII route in both places, so the two tests must stay in
// step.
constexpr std::uint8_t kWindows1252Kind = 3;
constexpr std::string_view kFieldLabel = "Landscape code draft";

// The result points into the templates map and is valid only while that entry stays there. A
// missing map and a missing entry both give null, and callers then use the built-in sizes and
// facts.
[[nodiscard]] const frontend_menu::DialogTemplate* code_template(const TerrainPageResources& resources) {
  if (resources.templates == nullptr) return nullptr;
  const auto found = resources.templates->find(kLandscapeCodeTemplate);
  return found == resources.templates->end() ? nullptr : &found->second;
}

// The template's default button and whether it has a Cancel button; without the template, OK is
// the default and Cancel is there.
struct TemplateFacts {
  // An empty value means the template names no default button; Enter in the field then does
  // nothing.
  std::optional<std::uint32_t> default_button = kOkControl;
  bool cancel = true;
};

[[nodiscard]] TemplateFacts template_facts(const frontend_menu::DialogTemplate* dialog) {
  if (dialog == nullptr) return {};
  return {dialog_geometry::default_button_id(*dialog), dialog_geometry::has_cancel_button(*dialog)};
}

// Without a callback the cue is skipped, so callers need no test of their own.
void sound(const TerrainPageResources& resources, std::uint8_t cue) {
  if (resources.frontend_sound) resources.frontend_sound(cue);
}

// Destroys the dialog together with its draft, so anything still needed from it must be copied
// first. Accepting and cancelling both end here, which is why focus_code_button is set on either
// way out.
void close_dialog(TerrainEditorState& editor) {
  editor.code_dialog.reset();
  editor.focus_code_button = true;
}

// The typed code for its kind: none when it passes, else the refusal's sentence.
[[nodiscard]] std::optional<std::string> refusal(const LandscapeCodeDialog& dialog) {
  // An empty draft passes without a check, so OK on an empty field is accepted and stores an empty
  // code.
  if (dialog.draft.empty()) return std::nullopt;
  // Only success or failure counts here. The converted code is thrown away, and the caller stores
  // the typed draft itself.
  auto checked = dialog.code_kind == kWindows1252Kind
                     ? terrain::encode_windows1252_code(dialog.draft)
                     : terrain::resolve_original_landscape_code(dialog.draft);
  if (checked) return std::nullopt;
  return std::move(checked).error().message();
}

// What was pressed during one frame. Enter is kept apart from the buttons because its meaning
// depends on the template's default button, which show_landscape_code_dialog weighs afterwards.
struct Pressed {
  bool ok = false;
  bool cancel = false;
  bool enter = false;
};

// Draws one frame and reports the presses; it neither checks the code nor closes the dialog. That
// keeps the state reference below valid to the end. The caller must have made sure that
// code_dialog holds a value.
Pressed dialog_content(TerrainEditorState& editor, ui::Ui& content, const TerrainPageResources& resources,
                       const frontend_menu::DialogTemplate* dialog, const TemplateFacts& facts,
                       bool ok_enabled) {
  LandscapeCodeDialog& state = *editor.code_dialog;
  const ui::UiContext& context = content.context();
  font_roles::apply_template_fonts(content, dialog != nullptr && dialog->font ? &*dialog->font : nullptr);
  frontend_controls::apply_original_visuals(content);
  (void)ui::ui_label(content, page_text_or(resources, 704, "Landscape code"));

  dialog_geometry::DialogGeometry geometry;
  if (dialog != nullptr) geometry.dialog_template = dialog_geometry::clone_dialog_template(*dialog);
  // Width and height are converted separately because a horizontal dialog unit and a vertical one
  // have different lengths.
  const float width = static_cast<float>(dialog_geometry::dialog_units_to_points(
      dialog != nullptr ? dialog->rect.cx : kDefaultWidthUnits, dialog_geometry::DialogAxis::Horizontal));
  const float height = static_cast<float>(dialog_geometry::dialog_units_to_points(
      dialog != nullptr ? dialog->rect.cy : kDefaultHeightUnits, dialog_geometry::DialogAxis::Vertical));
  // The origin has to be known before the first template_control_rect call, since the controls are
  // placed from it.
  const ui::Rect area = ui::ui_allocate_space(content, width, height);
  geometry.origin = area.min;

  (void)frontend_controls::original_styled_text(
      content, dialog_geometry::template_control_rect(geometry, kPromptControl, kPromptRect),
      page_text_or(resources, 745, "Enter a landscape code"));

  Pressed pressed;
  {
    ui::UiBuilder builder;
    builder.id =
        ui::widget_id_with_key_pair(content.id(), "dialog-template-control", std::to_string(kFieldControl));
    builder.max_rect = dialog_geometry::template_control_rect(geometry, kFieldControl, kFieldRect);
    ui::Ui field_region = ui::ui_new_child(content, builder);
    frontend_controls::apply_original_visuals(field_region);
    // Taken before the field is drawn, so that register_added_tab_stops can tell which focus stops
    // the field has added.
    const std::vector<ui::WidgetId> before = ui::focus_candidates(context);
    // Nothing copies the text back later, so edits reach the draft through this buffer.
    ui::StringTextBuffer buffer(state.draft);
    ui::TextEditOptions options;
    options.text = &buffer;
    options.id = ui::widget_id_from_key("terrain-code-draft");
    options.desired_width = field_region.max_rect().width();
    options.char_limit = kLandscapeCodeCharLimit;
    const ui::Response field = ui::text_edit_show(field_region, options);
    // Runs after the edit so that the accessible value is the draft as it stands in this frame.
    ui::update_widget_node(context, field.id, [&](ui::AccessNode& node) {
      node.label = std::string(kFieldLabel);
      node.value = state.draft;
    });
    hints::accessible_text_node(field_region, field, page_help_text(resources, 629));
    if (state.focus_draft) {
      // The frame that asks for the focus ignores Enter.
      ui::request_focus_and_scroll(field);
      ui::text_edit_state_load(context, field.id);
      // The request holds for one frame; left set, it would pull the focus back to the field on
      // every frame. A refused code sets it again.
      state.focus_draft = false;
    } else if (ui::response_has_focus(field)) {
      // Consuming the key takes Enter out of the input before the buttons are drawn. Several
      // presses in one frame count as one, and without a default button the key is consumed but
      // has no effect.
      const std::size_t presses = ui::with_input(
          context, [](ui::InputState& input) { return ui::consume_key(input, {}, ui::Key::Enter); });
      pressed.enter = presses > 0 && facts.default_button.has_value();
    }
    frontend_controls::paint_focus_cue(field_region, field, kCueBlack, false);
    dialog_geometry::register_added_tab_stops(geometry, context, kFieldControl, before);
  }
  const ui::Response ok = frontend_controls::original_push_button(
      content, dialog_geometry::template_control_rect(geometry, kOkControl, kOkRect), "terrain-code-ok",
      page_text_or(resources, 743, "OK"), ok_enabled, false);
  hints::accessible_text_node(content, ok, page_help_text(resources, 627));
  dialog_geometry::register_tab_stop(geometry, kOkControl, ok);
  const ui::Response cancel = frontend_controls::original_push_button(
      content, dialog_geometry::template_control_rect(geometry, kCancelControl, kCancelRect),
      "terrain-code-cancel", page_text_or(resources, 744, "Cancel"), facts.cancel, false);
  hints::accessible_text_node(content, cancel, page_help_text(resources, 628));
  dialog_geometry::register_tab_stop(geometry, kCancelControl, cancel);
  // Must follow the registration of the field, OK and Cancel, or a control would be left out of
  // the order.
  dialog_geometry::apply_dialog_tab_order(geometry, content);
  // A refusal is stored after the frame has been drawn, so its text appears from the next frame
  // on.
  if (!state.problem.empty()) (void)frontend_controls::accessible_static_text(content, state.problem);
  pressed.ok = ok.clicked && ok_enabled;
  pressed.cancel = cancel.clicked && facts.cancel;
  return pressed;
}

}  // namespace

// Does nothing unless the dialog is open. It draws first and decides afterwards, because accepting
// or cancelling destroys the state that the drawing uses.
void show_landscape_code_dialog(shell::DesktopState& desktop, const ui::UiContext& context,
                                const TerrainPageResources& resources) {
  desktop.edit_terrain_editor([&](TerrainEditorState& editor) {
    if (!editor.code_dialog) return;
    const bool ok_enabled = !desktop.data_job_running() && editor.terrain_job.none();
    const frontend_menu::DialogTemplate* dialog = code_template(resources);
    const TemplateFacts facts = template_facts(dialog);
    const frontend_controls::ModalFrameResult<Pressed> shown =
        frontend_controls::original_modal_frame(context, kLandscapeCodeDialogKey, [&](ui::Ui& content) {
          return dialog_content(editor, content, resources, dialog, facts, ok_enabled);
        });
    const Pressed& pressed = shown.result;
    // With default button 1, Enter counts as OK, but only while OK is enabled; with 2 it counts as
    // Cancel; with another id or none it counts as neither.
    const bool ok = pressed.ok || (pressed.enter && ok_enabled && facts.default_button == kOkControl);
    const bool cancel =
        facts.cancel && (pressed.cancel || (pressed.enter && facts.default_button == kCancelControl));
    if (ok) {
      // A refused code keeps the dialog and its draft open, with the focus requested for the
      // field. The return also drops a cancel or dismissal from the same frame.
      if (std::optional<std::string> refused = refusal(*editor.code_dialog)) {
        editor.code_dialog->problem = std::move(*refused);
        editor.code_dialog->focus_draft = true;
        return;
      }
      // A copy, because close_dialog destroys the original before its draft and kind are read.
      const LandscapeCodeDialog accepted = *editor.code_dialog;
      close_dialog(editor);
      editor.shape_code_text = accepted.draft;
      editor.shape_code_kind = accepted.code_kind == kWindows1252Kind
                                   ? terrain::TerrainCodeKind::OriginalWindows1252
                                   : terrain::TerrainCodeKind::OriginalAscii;
      // Text and kind are stored before this point because apply_shape_code is not given them as
      // arguments; it can reach them only through the desktop view.
      terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop);
      terrain_editor_jobs::apply_shape_code(view, 0, 0);
      sound(resources, kCodeAcceptedCue);
      return;
    }
    // A template without a Cancel button also blocks dismissal, so such a dialog closes only
    // through an accepted code.
    if ((cancel || shown.dismissed()) && facts.cancel) {
      close_dialog(editor);
      sound(resources, kCodeDialogClosedCue);
    }
  });
}

// Cancels from outside the frame under the same rule: no open dialog, or a template without
// Cancel, changes nothing, plays nothing and returns false. True means that the dialog was closed
// by this call.
bool cancel_landscape_code_dialog(shell::DesktopState& desktop, const TerrainPageResources& resources) {
  if (!desktop.terrain_editor().code_dialog || !template_facts(code_template(resources)).cancel) return false;
  desktop.edit_terrain_editor(close_dialog);
  sound(resources, kCodeDialogClosedCue);
  return true;
}

}  // namespace zk::terrain_frontend
