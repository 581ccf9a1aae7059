// The new scheme and remove bank dialogs over the bank editor's state.
#include "zk/bank_frontend/scheme_dialogs.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/bank_frontend/bank_tool_resources.h"
#include "zk/bank_library/bank_names.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/lists/focus_visible.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::bank_frontend {
namespace {

namespace storage = bank_editor_storage;
using dialog_geometry::DialogUnitsRect;

constexpr ui::Color32 kCueBlack = ui::Color32::rgba(0, 0, 0, 255);
// These rectangles are in dialog units and accompany a control id in each call to
// template_control_rect, which is also used when there is no template.
constexpr DialogUnitsRect kLabelRect{7, 7, 150, 8};
constexpr DialogUnitsRect kFieldRect{7, 17, 172, 12};
constexpr DialogUnitsRect kOkRect{109, 34, 50, 14};
constexpr DialogUnitsRect kCancelRect{27, 34, 50, 14};
constexpr std::uint32_t kFieldControl = 1014;
constexpr std::uint16_t kDefaultPushButton = 1;

// The pointer leads into the cache's dialog map, so it must not outlive the cache's resources.
// Null selects the plain layout in new_scheme_dialog.
const frontend_menu::DialogTemplate* scheme_template(const BankToolCache* tool) {
  if (tool == nullptr || !tool->resources) return nullptr;
  const auto found = tool->resources->dialogs.find(kNewSchemeDialog);
  return found == tool->resources->dialogs.end() ? nullptr : &found->second;
}

// The template's default push button, when it has one.
std::optional<std::uint16_t> default_push_button(const frontend_menu::DialogTemplate& dialog) {
  for (const frontend_menu::DialogControl& control : dialog.controls) {
    const bool button = control.window_class.kind == frontend_menu::NameOrOrdinal::Kind::Ordinal &&
                        control.window_class.ordinal == frontend_menu::kButtonClassOrdinal;
    // The button type is in the low four bits of the style, and the mask removes the rest. A style
    // of 0x50010001 leaves 1 and matches.
    if (button && (control.style & 0x0FU) == 1U) return control.id;
  }
  return std::nullopt;
}

// What the widgets asked for during the frame, acted on after the modal is finished. Create is
// tested first, so it wins over a cancel in the same frame.
struct Closed {
  bool create = false;
  bool cancel = false;
};

// One frame of the new scheme dialog. With a template it follows the tool's size, font and push
// buttons, and without one it uses fixed measures and flowing buttons. Both layouts share the name
// field and the closing steps at the end.
void new_scheme_dialog(SchemeDialogsDesk& desk, const ui::UiContext& context) {
  storage::BankEditingState& state = desk.state;
  // A running data job disables typing and creating, but the dialog can still be dismissed.
  const bool idle = !desk.save_as.data_job_busy;
  const frontend_menu::DialogTemplate* dialog = scheme_template(desk.tool);
  frontend_controls::ClassicModal modal(
      context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(kNewSchemeKey)), {});
  ui::Ui& content = modal.content();
  font_roles::apply_template_fonts(content, dialog != nullptr && dialog->font ? &*dialog->font : nullptr);
  frontend_controls::apply_original_visuals(content);
  dialog_geometry::DialogGeometry geometry;
  if (dialog != nullptr) geometry.dialog_template = dialog_geometry::clone_dialog_template(*dialog);
  const ui::Vec2 size = dialog != nullptr ? dialog_geometry::dialog_size_points(geometry)
                                          : ui::Vec2{kNewSchemeWidth, kNewSchemeHeight};
  const ui::Rect area = ui::ui_allocate_space(content, size.x, size.y);
  // Control rectangles are worked out from this origin, so it has to be set before the first of
  // them is asked for.
  geometry.origin = area.min;

  (void)frontend_controls::original_label_str(
      content, dialog_geometry::template_control_rect(geometry, 1015, kLabelRect), kSchemeNameLabel);
  Closed closed;
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key_pair(content.id(), kNewSchemeFieldKey, std::to_string(kFieldControl));
    builder.max_rect = dialog_geometry::template_control_rect(geometry, kFieldControl, kFieldRect);
    ui::Ui field_region = ui::ui_new_child(content, builder);
    ui::ui_set_clip_rect(field_region, field_region.clip_rect().intersect(content.clip_rect()));
    frontend_controls::apply_original_visuals(field_region);
    // The buffer edits the state's string directly, so the typed name survives from frame to
    // frame. The accessible value is read from the same string after the edit.
    ui::StringTextBuffer buffer(state.new_scheme_name);
    ui::TextEditOptions options;
    options.text = &buffer;
    options.desired_width = field_region.max_rect().width();
    options.char_limit = bank_library::kBankNameFieldChars;
    options.interactive = idle;
    const ui::Response field = ui::text_edit_show(field_region, options);
    ui::update_widget_node(context, field.id, [&](ui::AccessNode& node) {
      node.label = std::string(kNewSchemeNameDescription);
      node.value = state.new_scheme_name;
    });
    frontend_controls::paint_focus_cue(field_region, field, kCueBlack, false);
    // With a template the name field claims the focus. The plain layout leaves that to its cancel
    // button.
    if (dialog != nullptr) frontend_controls::claim_dialog_focus(field_region, field);
    dialog_geometry::register_tab_stop(geometry, kFieldControl, field);
    const std::optional<std::uint16_t> default_button =
        dialog != nullptr ? default_push_button(*dialog) : std::nullopt;
    // Enter creates unless the template names some other button as its default. With no template,
    // or none marked as default, the key still works.
    const bool enter_creates = dialog == nullptr || !default_button || *default_button == kDefaultPushButton;
    if (idle && enter_creates && ui::response_has_focus(field)) {
      // The key is taken out of the input so that later widgets do not react to it too. Several
      // presses in one frame still make one request.
      const std::size_t removed =
          ui::with_input(context, [](ui::InputState& input) { return ui::consume_key(input, {}, ui::Key::Enter); });
      if (removed > 0) closed.create = true;
    }
  }
  if (dialog != nullptr) {
    const ui::Response ok = frontend_controls::original_push_button(
        content, dialog_geometry::template_control_rect(geometry, 1, kOkRect), kNewBankCreateKey, "OK", idle, false);
    ui::update_widget_node(context, ok.id, [](ui::AccessNode& node) { node.label = std::string(kCreateScheme); });
    const ui::Response cancel = frontend_controls::original_push_button(
        content, dialog_geometry::template_control_rect(geometry, 2, kCancelRect), kNewBankCancelKey, "Cancel",
        true, false);
    ui::update_widget_node(context, cancel.id,
                           [](ui::AccessNode& node) { node.label = std::string(kCancelNewScheme); });
    // A disabled OK button is left out of the tab order, while cancel always has its place.
    if (idle) dialog_geometry::register_tab_stop(geometry, 1, ok);
    dialog_geometry::register_tab_stop(geometry, 2, cancel);
    // Combined with the earlier value so that an Enter in the field is not lost when the button
    // was not clicked.
    closed.create = closed.create || (ok.clicked && idle);
    closed.cancel = cancel.clicked;
  } else {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(content.id(), kNewBankActionsKey);
    builder.max_rect = ui::Rect::from_min_size({geometry.origin.x + 10.0F, geometry.origin.y + 64.0F}, {259.0F, 22.0F});
    builder.layout = 0;
    ui::Ui actions = ui::ui_new_child(content, builder);
    frontend_controls::apply_original_visuals(actions);
    const ui::Response cancel = lists::focus_visible_button(actions, kCancelNewScheme);
    frontend_controls::claim_dialog_focus(actions, cancel);
    const ui::Response create = lists::focus_visible_button_enabled(actions, idle, kCreateScheme);
    closed.create = closed.create || (create.clicked && idle);
    closed.cancel = cancel.clicked;
  }
  // Has to come after the field and buttons are registered, since it works on the stops collected
  // in the geometry.
  dialog_geometry::apply_dialog_tab_order(geometry, content);
  if (!state.status.empty()) {
    (void)ui::ui_label(content, ui::widget_text_from_string(state.status), ui::kWrapAtWidth);
  }
  const ui::Rect frame = modal.finish();
  const bool escape = frontend_controls::consume_escape(context);
  const bool outside = modal.backdrop().clicked && !modal.first_frame() && modal.pointer_outside(frame);

  if (closed.create) {
    // A copy, because the call receives the whole state for modification and the name should not
    // change under it.
    const std::string name = state.new_scheme_name;
    if (auto saved = storage::save_user_bank_as(state, name, desk.save_as); !saved) {
      state.status = std::move(saved.error());
      // The dialog stays open with the typed name, and the status label shows the error from the
      // next frame.
      return;
    }
  } else if (!closed.cancel && !escape && !outside) {
    return;
  }
  // Reached after a successful save and after a dismissal alike, so both close the dialog and
  // return the focus to the same control.
  state.new_scheme_open = false;
  state.focus_save_as = true;
  modal.forget_presence();
}

// Asks before removing the selected bank from the working library. The label copes with a missing
// bank by showing an empty name, and the removal checks the selection again for itself.
void remove_bank_dialog(SchemeDialogsDesk& desk, const ui::UiContext& context) {
  storage::BankEditingState& state = desk.state;
  const bool idle = !desk.save_as.data_job_busy;
  const bank_library::SoundBank* bank = storage::selected_user_bank(state);
  frontend_controls::ClassicModal modal(
      context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(kRemoveBankKey)), {});
  ui::Ui& content = modal.content();
  frontend_controls::apply_original_visuals(content);
  (void)ui::ui_label(content, ui::widget_text_from_string(remove_bank_question(bank != nullptr ? bank->name : "")),
                     ui::kWrapAtWidth);
  (void)ui::ui_label(content, ui::widget_text_from_str(kRemoveBankNote), ui::kWrapAtWidth);
  ui::UiBuilder builder;
  builder.layout = 0;
  ui::Ui buttons = ui::ui_new_child(content, builder);
  const ui::Response remove = lists::focus_visible_button_enabled(buttons, idle, kRemoveUserBank);
  const ui::Response keep = lists::focus_visible_button(buttons, kKeepUserBank);
  // The keeping button claims the focus, so removal is not the button first reached from the
  // keyboard.
  frontend_controls::claim_dialog_focus(buttons, keep);
  (void)ui::ui_allocate_space(content, buttons.used_rect().width(), buttons.used_rect().height());
  const ui::Rect frame = modal.finish();
  const bool escape = frontend_controls::consume_escape(context);
  const bool outside = modal.backdrop().clicked && !modal.first_frame() && modal.pointer_outside(frame);

  if (remove.clicked && idle) {
    // The dialog closes before the deletion is tried. A failure is therefore reported in the
    // status with the focus on the delete control, not inside this dialog.
    state.remove_bank_open = false;
    modal.forget_presence();
    // With nothing selected there is nothing to delete, and the dialog has simply closed.
    if (!state.selected_user_bank) return;
    if (auto deleted = bank_library::delete_bank(state.library, *state.selected_user_bank); !deleted) {
      state.status = std::move(deleted.error());
      state.focus_delete = true;
      return;
    }
    // The identity no longer names a bank once the deletion succeeds, so the selection, the sample
    // index and the mark for changed drafts are cleared together.
    state.selected_user_bank.reset();
    state.sample_index = 0;
    state.drafts_dirty = false;
    state.focus_bank_files = true;
    return;
  }
  if (keep.clicked || escape || outside) {
    state.remove_bank_open = false;
    // Keeping the bank returns the focus to the delete control, unlike a completed removal, which
    // goes to the bank files.
    state.focus_delete = true;
    modal.forget_presence();
  }
}

}  // namespace

std::string remove_bank_question(std::string_view name) {
  return fmt::format("Remove user bank {} from the working library?", name);
}

// The flags are independent, and the second is read after the first dialog has run. If both are
// set, both dialogs are drawn in this order.
void draw_scheme_dialogs(SchemeDialogsDesk& desk, const ui::UiContext& context) {
  if (desk.state.new_scheme_open) new_scheme_dialog(desk, context);
  if (desk.state.remove_bank_open) remove_bank_dialog(desk, context);
}

}  // namespace zk::bank_frontend
