// The save-as dialog, the reserved-name notice and the scheme drafts' view of the storage desk.
#include "zk/scheme_frontend_save/scheme_save_modals.h"

#include <algorithm>
#include <utility>

#include "zk/base/ascii.h"
#include "zk/base/crash.h"
#include "zk/dialog_geometry/template_queries.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/scheme_editor/scheme_documents.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::scheme_frontend_save {
namespace {

namespace ses = scheme_editor_storage;
using dialog_geometry::DialogAxis;
using dialog_geometry::DialogGeometry;
using dialog_geometry::DialogUnitsRect;

constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
constexpr float kNoticeTitleSize = 22.0F;
constexpr float kNoticeTextGrowth = 4.0F;

// Every caption goes through here, so the dialogs still read correctly when the string tables lack
// an entry: with no string 19, for example, the cancel button says "Cancel save".
[[nodiscard]] std::string text_or(const frontend_menu::FrontendStringTables& tables, std::uint16_t id,
                                  std::string_view builtin) {
  std::optional<std::string> text = scheme_editor::frontend_text(tables, id);
  return text ? std::move(*text) : std::string(builtin);
}

// Null stands for both a missing set of templates and a missing number, and callers then lay the
// dialog out from built-in sizes. The pointer refers into the map, so it must not be kept beyond
// the map entry's life.
[[nodiscard]] const frontend_menu::DialogTemplate* find_template(const frontend_menu::DialogTemplates* templates,
                                                                 std::uint16_t number) {
  if (templates == nullptr) return nullptr;
  const auto found = templates->find(number);
  return found == templates->end() ? nullptr : &found->second;
}

// The dialog area of the template, else of the built-in size, taken at the top of the window.
[[nodiscard]] DialogGeometry dialog_area(ui::Ui& content, const frontend_menu::DialogTemplate* dialog,
                                         std::int64_t default_cx, std::int64_t default_cy) {
  // Sizes are in dialog units and are turned into points separately for each axis. Without a
  // template the save-as dialog takes 233 by 47 units and the notice 226 by 86.
  const std::int64_t cx = dialog != nullptr ? dialog->rect.cx : default_cx;
  const std::int64_t cy = dialog != nullptr ? dialog->rect.cy : default_cy;
  const ui::Rect area = ui::ui_allocate_space(
      content, static_cast<float>(dialog_geometry::dialog_units_to_points(cx, DialogAxis::Horizontal)),
      static_cast<float>(dialog_geometry::dialog_units_to_points(cy, DialogAxis::Vertical)));
  DialogGeometry geometry;
  // The geometry holds its own clone of the template. Without one, its template member stays as
  // constructed, and each control is placed with the fallback rectangle its caller passes next to
  // the control id.
  if (dialog != nullptr) geometry.dialog_template = dialog_geometry::clone_dialog_template(*dialog);
  // The allocated area fixes the origin for the controls. They are placed relative to it, so the
  // space has to be allocated before any control rectangle is asked for.
  geometry.origin = area.min;
  font_roles::apply_template_fonts(content, dialog != nullptr && dialog->font ? &*dialog->font : nullptr);
  return geometry;
}

// This looks at the frame's events without removing the key, so a caller that acts on it must also
// call consume_escape. Escape with a modifier held does not count.
[[nodiscard]] bool escape_pressed(const ui::UiContext& context) {
  return ui::with_input(context, [](const ui::InputState& input) {
    return std::ranges::any_of(input.events, [](const ui::InputEvent& e) {
      return e.kind == ui::EventKind::Key && e.pressed && e.key == ui::Key::Escape && e.modifiers == ui::Modifiers{};
    });
  });
}

// Modifiers are not looked at, and the answer says nothing about which widget the key was meant
// for. The caller has to combine it with a focus test.
[[nodiscard]] bool enter_pressed(const ui::UiContext& context) {
  return ui::with_input(context, [](const ui::InputState& input) {
    return std::ranges::any_of(input.events, [](const ui::InputEvent& e) {
      return e.kind == ui::EventKind::Key && e.pressed && e.key == ui::Key::Enter;
    });
  });
}

// The sound hook is optional. Calling an empty std::function would throw, hence the test.
void request(const SchemeSaveModalsDesk& desk, std::uint8_t cue) {
  if (desk.request_frontend_sound) desk.request_frontend_sound(cue);
}

// Cancel: the parked save is forgotten with the library load started for it, and the replace
// question with it.
void cancel_save_as(ses::SchemeStorageDesk& storage) {
  // The save is withdrawn before the dialog closes, so a library load that ends later finds no
  // parked save to carry on with. The typed name in user_copy_name is left as it was.
  ses::SchemeEditorState& state = storage.state;
  ses::withdraw_scheme_save(storage);
  state.save_as_open = false;
  state.save_as_focus_return = true;
}

// Sends the typed name on to storage and reads the outcome from the state: a filled
// replace_confirmation means the name is taken, a filled pending_save means the request waits for
// the library, and neither means the dialog is finished with. Callers must have checked that the
// save is allowed.
void submit_save_as(SchemeSaveModalsDesk& desk, SchemeKind kind) {
  ses::SchemeEditorState& state = desk.storage.state;
  // This has to come before the request, because save_as_name_refusal lets the reserved weapon
  // name through. On a match the notice is raised, nothing is requested and the dialog stays open
  // beneath it.
  if (check_reserved_scheme_name(state, desk.tables, kind, desk.request_frontend_sound)) return;
  ses::request_scheme_save(desk.storage, draft_source(desk), kind, false);
  // A taken name asks to replace; a request parked for the library keeps the dialog open.
  if (state.replace_confirmation) {
    // Focus is not handed back here, since the replace question takes over. replace_confirmation
    // sets save_as_focus_return once that question is answered.
    state.save_as_open = false;
    return;
  }
  if (state.pending_save) return;
  state.save_as_open = false;
  // While the tools window is open, the focus is not sent back to the Save as control behind it.
  if (!state.tools_open) state.save_as_focus_return = true;
}

// One frame of the dialog: the controls are drawn first, the window is finished, and their
// responses are acted on last. State changed by a click therefore shows from the next drawing of
// this dialog.
void save_as_dialog(SchemeSaveModalsDesk& desk, const ui::UiContext& context, SchemeKind kind) {
  ses::SchemeStorageDesk& storage = desk.storage;
  ses::SchemeEditorState& state = storage.state;
  // Any raised notice freezes the dialog, whichever kind it was raised for. The value is read
  // once, so the whole frame is drawn and handled under the same answer.
  const bool notice = state.reserved_name_notice != ses::kReservedNoticeHidden;
  // A running data job locks the name field and the confirm button but not Cancel, so a save
  // parked behind a library load can still be withdrawn.
  const bool idle = !storage.busy;
  frontend_controls::ClassicModal modal(context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(kSaveAsDialogKey)),
                                        frontend_controls::ClassicModalLook{.disabled = notice});
  ui::Ui& content = modal.content();
  if (notice) content.set_enabled(false);
  frontend_controls::apply_original_visuals(content);
  const frontend_menu::DialogTemplate* dialog = find_template(desk.templates, kSaveAsTemplate);
  DialogGeometry geometry = dialog_area(content, dialog, 233, 47);

  (void)frontend_controls::original_label_str(
      content, dialog_geometry::template_control_rect(geometry, 1268, DialogUnitsRect{7, 8, 120, 8}),
      text_or(desk.tables, 197, "Save as"));
  const ui::Response field = frontend_controls::original_named_edit_field(
      content, dialog_geometry::template_control_rect(geometry, 2245, DialogUnitsRect{7, 24, 75, 14}),
      "dialog-template-control-2245", std::string(kUserCopyNameLabel), state.user_copy_name,
      scheme_library::kSchemeNameFieldChars, idle);
  frontend_controls::paint_focus_cue(content, field, kBlack, true);
  dialog_geometry::register_tab_stop(geometry, 2245, field);

  // The template may name its default button. With no template or no default named, button 1, the
  // confirm button, is the default; if the template names button 2, Enter in the field does not
  // submit and the focus claim goes to Cancel.
  const std::optional<std::uint32_t> default_button = dialog != nullptr ? dialog_geometry::default_button_id(*dialog)
                                                                        : std::nullopt;
  const bool confirm_is_default = !default_button || *default_button == 1;
  // Judged after the edit field has run, so a character typed in this frame already counts for the
  // button state, the Enter test and the hint below.
  const std::optional<std::string> refusal = save_as_name_refusal(state.user_copy_name, desk.tables, kind);
  const bool valid = !refusal;
  // All three must hold: an acceptable name, no job in the slot, and an open document of this kind
  // to save from.
  const bool allowed = valid && idle && scheme_editor::has_scheme_document(storage.documents, kind);
  // Enter submits only while the name field has the focus. Without that test, Enter pressed on
  // Cancel would save.
  const bool enter_submit = !notice && allowed && confirm_is_default &&
                            ui::focused_widget(context) == field.id && enter_pressed(context);

  const ui::Response confirm = frontend_controls::original_push_button(
      content, dialog_geometry::template_control_rect(geometry, 1, DialogUnitsRect{134, 7, 92, 14}), kSaveAsConfirmKey,
      text_or(desk.tables, 743, "Save user scheme"), allowed, false);
  dialog_geometry::register_tab_stop(geometry, 1, confirm);
  const ui::Response cancel = frontend_controls::original_push_button(
      content, dialog_geometry::template_control_rect(geometry, 2, DialogUnitsRect{134, 24, 92, 14}), kSaveAsCancelKey,
      text_or(desk.tables, 19, "Cancel save"), true, false);
  dialog_geometry::register_tab_stop(geometry, 2, cancel);
  dialog_geometry::apply_dialog_tab_order(geometry, content);
  // The focus claim follows the button that can be used: confirm when it is the default and
  // enabled, otherwise Cancel. With an empty name it is Cancel.
  frontend_controls::claim_dialog_focus(content, allowed && confirm_is_default ? confirm : cancel);

  if (refusal) (void)ui::ui_label(content, *refusal);
  if (std::string shown = scheme_editor_storage::scheme_status_shown(storage); !shown.empty())
    (void)ui::ui_label(content, std::move(shown));
  // The finished frame rectangle is needed below to tell a press beside the window from one inside
  // it.
  const ui::Rect frame = modal.finish();

  // The press cue follows activation of the button, while submitting follows its click. The cue is
  // requested ahead of submit_save_as, so a reserved name sounds the press first and the refusal
  // second.
  const bool pressed = !notice && allowed && frontend_controls::is_activated(content, confirm);
  if (pressed || enter_submit) request(desk, kPressCue);
  // Leaving right after a submit keeps an Escape or an outside press of the same frame from
  // withdrawing the request just made.
  if (!notice && ((confirm.clicked && allowed) || enter_submit)) {
    submit_save_as(desk, kind);
    return;
  }
  // With the notice up, Escape and outside presses belong to the notice, which is drawn after this
  // dialog. Consuming them here would close the wrong window.
  if (notice) return;
  const bool escape = frontend_controls::consume_escape(context);
  // The first frame is excluded so that the click which opened the dialog is not taken for a press
  // beside it.
  const bool outside = modal.backdrop().clicked && !modal.first_frame() && modal.pointer_outside(frame);
  if (cancel.clicked || escape || outside) {
    cancel_save_as(storage);
    modal.forget_presence();
  }
}

// One frame of the notice over the save-as dialog. Closing it changes the notice flag alone, so
// the dialog underneath stays open with the typed name ready to be edited.
void reserved_name_notice(SchemeSaveModalsDesk& desk, const ui::UiContext& context) {
  ses::SchemeEditorState& state = desk.storage.state;
  frontend_controls::ClassicModal modal(context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(kReservedNoticeKey)),
                                        {});
  ui::Ui& content = modal.content();
  // The title in the window's own style, black like every text on the window's grey face.
  (void)ui::ui_label(content, ui::WidgetText{.text = text_or(desk.tables, 156, "Scheme name unavailable"),
                                             .size = kNoticeTitleSize,
                                             .color = kBlack},
                     255);
  frontend_controls::apply_original_visuals(content);
  const frontend_menu::DialogTemplate* dialog = find_template(desk.templates, kReservedNoticeTemplate);
  DialogGeometry geometry = dialog_area(content, dialog, 226, 86);
  // The picture is optional. It is painted before the text and the button so that both lie on top,
  // and it is stretched over the whole dialog area.
  if (desk.bitmaps != nullptr) {
    if (const auto found = desk.bitmaps->find(kReservedNoticeBitmap); found != desk.bitmaps->end()) {
      const ui::Vec2 size = dialog_geometry::dialog_size_points(geometry);
      const ui::Rect area{geometry.origin, {geometry.origin.x + size.x, geometry.origin.y + size.y}};
      (void)ui::painter_image(content.painter(), found->second.id(), area, ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kWhite);
    }
  }
  // The larger font is derived from the one dialog_area has just applied, so this must follow that
  // call. A body size of 12 would give 16 for the text, while the button keeps the body font.
  const ui::FontId body = content.style().override_font.value_or(ui::FontId{});
  ui::FontId larger = body;
  larger.size += kNoticeTextGrowth;
  (void)frontend_controls::original_wrapped_text_in_font(
      content, dialog_geometry::template_control_rect(geometry, 1220, DialogUnitsRect{6, 1, 213, 78}),
      text_or(desk.tables, 157, workshop_schemes::kReservedNameFallback), larger);
  const ui::Response ok = frontend_controls::original_push_button(
      content, dialog_geometry::template_control_rect(geometry, 1, DialogUnitsRect{149, 65, 70, 14}),
      kReservedNoticeOkKey, text_or(desk.tables, 743, "OK"), true, false);
  frontend_controls::paint_focus_cue(content, ok, kBlack, true);
  frontend_controls::claim_dialog_focus(content, ok);
  const ui::Rect frame = modal.finish();
  const bool escape = frontend_controls::consume_escape(context);
  const bool outside = modal.backdrop().clicked && !modal.first_frame() && modal.pointer_outside(frame);
  // OK, Escape and an outside press all mean the same here, since there is nothing to choose.
  if (ok.clicked || escape || outside) {
    state.reserved_name_notice = ses::kReservedNoticeHidden;
    modal.forget_presence();
  }
}

// A question with two buttons; the second takes the initial focus. True in `first` or `second`
// for the button clicked; `dismissed` also for Escape or a press outside.
struct Question {
  // Set only for a click while the button was enabled. It implies `dismissed`.
  bool first = false;
  // The question is over for this frame's caller. When `first` is false as well, the answer was to
  // keep things as they are.
  bool dismissed = false;
};
// Shared by the delete and replace questions. It changes neither the library nor the editor state;
// it reports the answer, and the caller must clear its own request when `dismissed` is set, or the
// question is drawn again next frame.
Question question_window(const ui::UiContext& context, std::string_view key, const std::string& question,
                         const std::optional<std::string>& status, std::string_view first, std::string_view second,
                         bool first_enabled, bool default_styles) {
  frontend_controls::ClassicModal modal(context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(key)), {});
  ui::Ui& content = modal.content();
  frontend_controls::apply_original_visuals(content);
  if (default_styles) frontend_controls::reset_text_styles(content);
  (void)ui::ui_label(content, question);
  if (status) (void)frontend_controls::accessible_static_text(content, *status);
  ui::UiBuilder builder;
  builder.layout = 0;
  // The ids are built from fixed keys under the window's id and not from the captions, so both
  // buttons keep their identity whatever text is passed in.
  builder.id = ui::widget_id_with_key(content.id(), "buttons");
  ui::Ui buttons = ui::ui_new_child(content, builder);
  // Only the first button is switched off. Enabling is restored before the second is added, so the
  // user can still back out while a job runs.
  buttons.set_enabled(first_enabled);
  const ui::Response one = ui::ui_button(
      buttons, ui::ButtonParams{.id = ui::widget_id_with_key(buttons.id(), "first"), .text = ui::widget_text_from_str(first)});
  buttons.set_enabled(true);
  const ui::Response two = ui::ui_button(
      buttons, ui::ButtonParams{.id = ui::widget_id_with_key(buttons.id(), "second"), .text = ui::widget_text_from_str(second)});
  frontend_controls::paint_focus_cue(buttons, one, kBlack, true);
  frontend_controls::paint_focus_cue(buttons, two, kBlack, true);
  // The focus starts on the answer that changes nothing, so deleting or replacing takes a
  // deliberate move.
  frontend_controls::claim_dialog_focus(buttons, two);
  (void)ui::ui_allocate_space(content, buttons.used_rect().width(), buttons.used_rect().height());
  const ui::Rect frame = modal.finish();
  Question answer;
  answer.first = one.clicked && first_enabled;
  const bool escape = frontend_controls::consume_escape(context);
  const bool outside = modal.backdrop().clicked && !modal.first_frame() && modal.pointer_outside(frame);
  // Four ways end the question: either button, Escape or an outside press. Only the first button
  // also sets `first`.
  answer.dismissed = answer.first || two.clicked || escape || outside;
  if (answer.dismissed) modal.forget_presence();
  return answer;
}

// Expects delete_choice to hold a name, which the caller tests before the call.
void delete_choice(SchemeSaveModalsDesk& desk, const ui::UiContext& context, SchemeKind kind) {
  ses::SchemeStorageDesk& storage = desk.storage;
  ses::SchemeEditorState& state = storage.state;
  // A copy, because the slot is reset below while the name is still used for the question and the
  // deletion.
  const std::string name = *state.delete_choice;
  const Question answer = question_window(context, kDeleteChoiceKey, "Delete saved user scheme " + name + "?",
                                          std::nullopt, kDeleteSavedScheme, kKeepScheme, !storage.busy, true);
  // A deletion that cannot start puts its error in the status line, and one that starts reports
  // that the library is being saved. The question closes in both cases, since a click on the first
  // button also counts as dismissed.
  if (answer.first) {
    auto deleted = ses::delete_saved_scheme(storage, kind, name);
    storage.status.show(deleted ? std::string(kSavingUpdatedLibrary) : std::move(deleted).error());
  }
  if (answer.dismissed) {
    state.delete_choice.reset();
    state.delete_focus_return = true;
  }
}

void replace_confirmation(SchemeSaveModalsDesk& desk, const ui::UiContext& context) {
  ses::SchemeStorageDesk& storage = desk.storage;
  ses::SchemeEditorState& state = storage.state;
  // The request is taken out of its slot for the frame, so that nothing between the drawing and the
  // click can leave Replace without it; it goes back unless this frame answers the question.
  std::optional<ses::SchemeSaveRequest> held = std::exchange(state.replace_confirmation, std::nullopt);
  ZK_CHECK(held.has_value(), "the replace confirmation is drawn only while it holds a request");
  const Question answer =
      question_window(context, kReplaceConfirmationKey, "Replace saved user scheme " + held->name + "?",
                      storage.status.text(), kReplaceSavedScheme, kKeepExistingScheme, !storage.busy, false);
  // Still unanswered, so the request returns to its slot and the question is drawn again next
  // frame.
  if (!answer.dismissed) {
    state.replace_confirmation = std::move(held);
    return;
  }
  // Replace saves the held draft when it is still current; Keep only closes the question.
  if (answer.first) {
    // answer_scheme_replace is not passed the request, so it has to be back in the state before
    // the call. On Keep it is not put back and is dropped when this function returns.
    state.replace_confirmation = std::move(held);
    ses::answer_scheme_replace(storage, draft_source(desk), true);
  }
  // Runs for both answers. It assigns false explicitly when the tools window is open, which also
  // clears an earlier wish to return the focus.
  state.save_as_focus_return = !state.tools_open;
}

// The earlier game's own weapon scheme name (front-end string 99), ASCII letters without case.
bool matches_reserved_name(const frontend_menu::FrontendStringTables& tables, std::string_view name) {
  const std::optional<std::string> reserved = scheme_editor::reserved_weapon_scheme_name(tables);
  if (!reserved) return false;
  return base::ascii_equal_ignoring_case(name, *reserved);
}

}  // namespace

// Applies the library's general name rule alone. It knows no scheme kind, so it can reject a name
// that save_as_name_refusal lets through for weapons.
bool save_as_name_valid(std::string_view name) {
  return scheme_library::check_scheme_name(name).has_value();
}

// No value means the confirm button may be enabled; otherwise the text is the hint shown in the
// dialog.
std::optional<std::string> save_as_name_refusal(std::string_view name,
                                                const frontend_menu::FrontendStringTables& tables,
                                                SchemeKind kind) {
  // The reserved name is let through on purpose so that it is answered by the notice. "Default"
  // fails the general rule, so without this line the button would stay disabled and the notice
  // could not be reached from the dialog.
  if (kind == SchemeKind::Weapons && matches_reserved_name(tables, name)) return std::nullopt;
  auto checked = scheme_library::check_scheme_name(name);
  if (checked) return std::nullopt;
  return std::move(checked).error();
}

// Returns true when the name is refused, and the caller must then not save. The name is taken from
// user_copy_name, not from an argument.
bool check_reserved_scheme_name(ses::SchemeEditorState& state, const frontend_menu::FrontendStringTables& tables,
                                SchemeKind kind, const std::function<void(std::uint8_t)>& request_frontend_sound) {
  if (kind == SchemeKind::Options) return false;
  if (!matches_reserved_name(tables, state.user_copy_name)) return false;
  // The cue marks the change from hidden to shown. A further refusal while the notice is already
  // up stays silent.
  const bool was_hidden = state.reserved_name_notice == ses::kReservedNoticeHidden;
  state.reserved_name_notice = static_cast<std::uint8_t>(SchemeKind::Weapons);
  if (was_hidden && request_frontend_sound) request_frontend_sound(kRefusalCue);
  return true;
}

// Runs once per frame and leads from one window to the next through the shared editor state:
// dialog, notice, the caller's `between` step, then the two questions. Each is tested after the
// one before has run, so a notice or replace question raised by a submit is drawn in the same
// frame.
void draw_scheme_save_modals(SchemeSaveModalsDesk& desk, ui::Ui& ui, SchemeKind kind,
                             const std::function<void()>& between) {
  ses::SchemeStorageDesk& storage = desk.storage;
  if (storage.shell_page != ses::kSetupEditorPage && storage.shell_page != ses::kLibraryEditorPage) return;
  const std::optional<SchemeKind> shown = storage.sub_page == ses::kOptionsSubPage   ? std::optional(SchemeKind::Options)
                                          : storage.sub_page == ses::kWeaponsSubPage ? std::optional(SchemeKind::Weapons)
                                                                                     : std::nullopt;
  // Draws nothing unless the open sub page matches the caller's kind.
  if (!shown || *shown != kind) return;
  ses::SchemeEditorState& state = storage.state;
  const ui::UiContext& context = ui.context();
  const bool notice_for_kind = state.reserved_name_notice == static_cast<std::uint8_t>(kind);
  if (state.save_as_open) {
    // The first Escape hides only the notice.
    if (notice_for_kind && escape_pressed(context)) {
      (void)frontend_controls::consume_escape(context);
      // Hidden before the dialog is drawn, and with the key already consumed. Otherwise the dialog
      // would see no notice, take the same Escape and close too.
      state.reserved_name_notice = ses::kReservedNoticeHidden;
    }
    save_as_dialog(desk, context, kind);
  }
  // A notice makes sense only over an open save-as dialog of its own kind. This drops one left
  // over after the dialog closed, even in this very frame, or after a switch to the other kind.
  if (state.reserved_name_notice != ses::kReservedNoticeHidden &&
      (state.reserved_name_notice != static_cast<std::uint8_t>(kind) || !state.save_as_open)) {
    state.reserved_name_notice = ses::kReservedNoticeHidden;
  }
  if (state.reserved_name_notice != ses::kReservedNoticeHidden) reserved_name_notice(desk, context);
  if (between) between();
  if (state.delete_choice) delete_choice(desk, context, kind);
  if (state.replace_confirmation) replace_confirmation(desk, context);
}

}  // namespace zk::scheme_frontend_save
