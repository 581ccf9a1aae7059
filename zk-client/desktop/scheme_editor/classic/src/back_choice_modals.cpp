// The two unapplied-changes windows: one drawing for both, with their texts, their buttons' order of
// preference and the focus they give back.
#include "zk/scheme_frontend/back_choice_modals.h"

#include <string>

#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::scheme_frontend {
namespace {

namespace ses = scheme_editor_storage;

// Draws a modal window with three choices for changes not yet applied, and turns the clicked
// button into a change of the shared storage desk. Each public function returns at once unless its
// own open flag in storage is set, lets back_choice_window draw and report the clicks, and then
// acts on one of them. Closing a window means clearing its flag, since the next call then draws
// nothing.
constexpr float kTitleSize = 22.0F;
constexpr ui::Color32 kCueBlack = ui::Color32::rgba(0, 0, 0, 255);

struct Clicks {
  bool apply = false;
  bool discard = false;
  bool keep = false;
};

// Draws one button inside the shared row. The enabled state is combined with the one the row
// already has, so a disabled row cannot be switched on here, and it is put back afterwards so that
// one greyed button does not grey the next.
ui::Response window_button(ui::Ui& ui, std::string_view key, std::string_view text, bool enabled) {
  const bool before = ui.enabled();
  ui.set_enabled(before && enabled);
  const ui::Response response = ui::ui_button(
      ui, ui::ButtonParams{.id = ui::widget_id_with_key(ui.id(), key), .text = ui::widget_text_from_str(text)});
  frontend_controls::paint_focus_cue(ui, response, kCueBlack, true);
  ui.set_enabled(before);
  return response;
}

// The window: title, message and the three buttons in a row; Escape is taken and changes nothing.
Clicks back_choice_window(const ui::UiContext& context, std::string_view key, std::string_view title,
                          std::string_view message, bool apply_enabled, const BackChoiceDesk& desk) {
  frontend_controls::ClassicModal modal(context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(key)), {});
  ui::Ui& content = modal.content();
  frontend_controls::apply_original_visuals(content);
  (void)ui::ui_label(content, ui::WidgetText{.text = std::string(title), .size = kTitleSize}, 255);
  (void)ui::ui_label(content, std::string(message));
  ui::UiBuilder builder;
  builder.layout = 0;
  builder.id = ui::widget_id_with_key(content.id(), "buttons");
  ui::Ui buttons = ui::ui_new_child(content, builder);
  Clicks clicks;
  // Apply is off while storage is busy. The click is tested against the same flag again, so a
  // click reported for the greyed button is not passed on.
  clicks.apply = window_button(buttons, "apply", kApplyAndReturn, apply_enabled).clicked && apply_enabled;
  clicks.discard = window_button(buttons, "discard", kDiscardAndReturn, true).clicked;
  const ui::Response keep = window_button(buttons, "continue", kContinueEditing, true);
  clicks.keep = keep.clicked;
  // The focus goes to the button that keeps editing, and it is requested by id, so that button
  // must have been drawn first. The desk is const here: focus_on_open is not cleared, and
  // focus_given tells the owner that the request was made.
  if (desk.focus_on_open) {
    ui::request_focus(context, keep.id);
    if (desk.focus_given) desk.focus_given();
  }
  (void)ui::ui_allocate_space(content, buttons.used_rect().width(), buttons.used_rect().height());
  (void)modal.finish();
  (void)frontend_controls::consume_escape(context);
  return clicks;
}

// The flag comes in by reference so that one helper can close either window. The page change is a
// callback that may be unset; the window closes even then.
void discard(ses::SchemeStorageDesk& storage, bool& open) {
  if (storage.leave_current_page) storage.leave_current_page();
  open = false;
}

}  // namespace

void option_back_choice_modal(BackChoiceDesk& desk, const ui::UiContext& context) {
  ses::SchemeStorageDesk& storage = desk.storage;
  if (!storage.option_back_choice_open) return;
  const Clicks clicks = back_choice_window(context, kOptionBackChoiceKey, kOptionBackChoiceTitle,
                                           kOptionBackChoiceMessage, !storage.busy, desk);
  // Several clicks in one frame: keep editing first, then discard, then apply.
  if (clicks.keep) {
    storage.option_back_choice_open = false;
    // Going back to editing asks for focus on the control that was last remembered as focused,
    // which may be none.
    storage.state.focus_memory.request = storage.state.focus_memory.focused;
  } else if (clicks.discard) {
    discard(storage, storage.option_back_choice_open);
  } else if (clicks.apply) {
    // Closes the window when the scheme is taken; a refusal stays on the status line.
    ses::finish_option_editing(storage);
  }
}

void weapon_back_choice_modal(BackChoiceDesk& desk, const ui::UiContext& context) {
  ses::SchemeStorageDesk& storage = desk.storage;
  if (!storage.weapon_back_choice_open) return;
  const Clicks clicks = back_choice_window(context, kWeaponBackChoiceKey, kWeaponBackChoiceTitle,
                                           kWeaponBackChoiceMessage, !storage.busy, desk);
  // Several clicks in one frame: apply first, then discard, then keep editing.
  if (clicks.apply) {
    ses::finish_weapon_editing(storage);
  } else if (clicks.discard) {
    discard(storage, storage.weapon_back_choice_open);
  } else if (clicks.keep) {
    storage.weapon_back_choice_open = false;
    // The first focus that is set wins: the desk's own return_focus, then the weapon page's, then
    // the general memory. With return_focus empty and the weapon page remembering A, back is A,
    // whatever the general memory holds.
    const std::optional<ui::WidgetId> back = desk.return_focus ? desk.return_focus
                                             : storage.state.weapon_page_focus.focused
                                                 ? storage.state.weapon_page_focus.focused
                                                 : storage.state.focus_memory.focused;
    // Both memories get the same request, because this window can return to a control tracked by
    // either of them.
    storage.state.focus_memory.request = back;
    storage.state.weapon_page_focus.request = back;
  }
}

}  // namespace zk::scheme_frontend
