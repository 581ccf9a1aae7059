// The named terrain dialogs: the save dialog on its template with Enter acting as the template's
// default button, the name notice over its bitmap, and the question with its answer; after each
// frame the decision goes to the named library's operations.
#include "zk/terrain_frontend/named_terrain_dialogs.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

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
#include "zk/terrain_editor/named_terrain_question.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_library/named_library.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_frontend {
namespace {

using dialog_geometry::DialogAxis;
using dialog_geometry::DialogUnitsRect;
using terrain_editor::NamedTerrainLibrary;
using terrain_editor::TerrainEditorState;

// Ids 1 and 2 serve as OK and Cancel in the save dialog, and id 1 is also the notice's OK, each
// dialog with its own rectangle. In the save dialog Cancel is on the left, from 7 to 77, and OK on
// the right, from 109 to 179, which leaves 7 of the 186 units as margin.
constexpr std::uint32_t kSavePromptControl = 1015;
constexpr std::uint32_t kSaveFieldControl = 1014;
constexpr std::uint32_t kMessageControl = 1220;
constexpr std::uint32_t kNameOkControl = 1;
constexpr std::uint32_t kNameCancelControl = 2;
constexpr DialogUnitsRect kSavePromptRect{7, 7, 172, 8};
constexpr DialogUnitsRect kSaveFieldRect{31, 17, 123, 12};
constexpr DialogUnitsRect kSaveOkRect{109, 34, 70, 14};
constexpr DialogUnitsRect kSaveCancelRect{7, 34, 70, 14};
// The message area and the notice's OK share their lower right corner: 6 + 213 and 149 + 70 both
// give 219, 1 + 78 and 65 + 14 both give 79. The button therefore lies inside the message area,
// and a long message can run under it.
constexpr DialogUnitsRect kMessageRect{6, 1, 213, 78};
constexpr DialogUnitsRect kNoticeOkRect{149, 65, 70, 14};
constexpr std::int32_t kSaveWidthUnits = 186;
constexpr std::int32_t kSaveHeightUnits = 55;
constexpr std::int32_t kNoticeWidthUnits = 226;
constexpr std::int32_t kNoticeHeightUnits = 86;
// Used for the captions of the notice and the question; the save dialog's caption keeps the size
// it gets from its fonts.
constexpr float kCaptionSize = 22.0F;
constexpr float kMessageEnlargement = 4.0F;
constexpr std::uint16_t kNoticeWeight = 700;
constexpr std::string_view kSaveFieldLabel = "Terrain save name";

// The template's default button and whether it has a Cancel button; without the template, OK is
// the default and Cancel is there.
struct SaveTemplateFacts {
  // Empty when the template names no default button, which leaves Enter in the name field without
  // effect.
  std::optional<std::uint32_t> default_button = kNameOkControl;
  bool cancel = true;
};

[[nodiscard]] SaveTemplateFacts save_template_facts(const frontend_menu::DialogTemplate* dialog) {
  if (dialog == nullptr) return {};
  return {dialog_geometry::default_button_id(*dialog), dialog_geometry::has_cancel_button(*dialog)};
}

// Steps 1 to 4 of a template dialog: a working copy of the template, its fonts and the classic look,
// the caption, and the template body reserved below it as the origin of the controls.
[[nodiscard]] dialog_geometry::DialogGeometry template_body(ui::Ui& content,
                                                            const frontend_menu::DialogTemplate* dialog,
                                                            std::int32_t default_cx, std::int32_t default_cy,
                                                            ui::WidgetText caption) {
  // The save dialog and the notice both start here. The geometry is returned by value with its own
  // clone of the template, and the origin is filled in last, so no control can be placed before
  // this function has returned.
  dialog_geometry::DialogGeometry geometry;
  if (dialog != nullptr) geometry.dialog_template = dialog_geometry::clone_dialog_template(*dialog);
  // Fonts and visuals come before the caption so that it is drawn with them. A missing template,
  // or one without a font, passes null.
  font_roles::apply_template_fonts(content, dialog != nullptr && dialog->font ? &*dialog->font : nullptr);
  frontend_controls::apply_original_visuals(content);
  (void)ui::ui_label(content, std::move(caption), 255);
  const float width = static_cast<float>(dialog_geometry::dialog_units_to_points(
      dialog != nullptr ? dialog->rect.cx : default_cx, DialogAxis::Horizontal));
  const float height = static_cast<float>(dialog_geometry::dialog_units_to_points(
      dialog != nullptr ? dialog->rect.cy : default_cy, DialogAxis::Vertical));
  // The space is reserved after the caption has been laid out, which is what puts the origin below
  // it. Without a template the default size of the calling dialog is used.
  geometry.origin = ui::ui_allocate_space(content, width, height).min;
  return geometry;
}

// The presses of one frame; save_dialog turns them into a decision once the frame is done.
struct SavePressed {
  bool ok = false;
  bool cancel = false;
  bool enter = false;
};

// Draws one frame of the save dialog and returns its presses without saving or closing. typed_name
// must hold a value, since it is dereferenced below; named_terrain_dialogs tests that before it
// calls save_dialog.
SavePressed save_dialog_content(NamedTerrainLibrary& library, ui::Ui& content,
                                const TerrainPageResources& resources,
                                const frontend_menu::DialogTemplate* dialog, const SaveTemplateFacts& facts,
                                bool ok_enabled) {
  const ui::UiContext& context = content.context();
  dialog_geometry::DialogGeometry geometry =
      template_body(content, dialog, kSaveWidthUnits, kSaveHeightUnits,
                    ui::widget_text_from_string(page_text_or(resources, 703, "Save named terrain as")));
  (void)frontend_controls::original_styled_text(
      content, dialog_geometry::template_control_rect(geometry, kSavePromptControl, kSavePromptRect),
      page_text_or(resources, 742, "Enter a terrain name"));

  SavePressed pressed;
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key_pair(content.id(), "dialog-template-control",
                                             std::to_string(kSaveFieldControl));
    builder.max_rect = dialog_geometry::template_control_rect(geometry, kSaveFieldControl, kSaveFieldRect);
    ui::Ui field_region = ui::ui_new_child(content, builder);
    frontend_controls::apply_original_visuals(field_region);
    // The focus stops that exist before the field is drawn; register_added_tab_stops needs them to
    // find the ones the field adds.
    const std::vector<ui::WidgetId> before = ui::focus_candidates(context);
    // Refers to the text inside the optional, so typed_name must not be reset while this frame is
    // being drawn. Saving and closing wait until the frame has ended.
    std::string& draft = *library.typed_name;
    const std::string previous = draft;
    ui::StringTextBuffer buffer(draft);
    ui::TextEditOptions options;
    options.text = &buffer;
    options.id = ui::widget_id_from_key("terrain-save-draft");
    options.desired_width = field_region.max_rect().width();
    options.char_limit = kNamedTerrainCharLimit;
    const ui::Response field = ui::text_edit_show(field_region, options);
    // Done after the edit, so the accessible value already contains what was typed in this frame.
    ui::update_widget_node(context, field.id, [&](ui::AccessNode& node) {
      node.label = std::string(kSaveFieldLabel);
      node.value = draft;
    });
    hints::accessible_text_node(field_region, field, page_help_text(resources, 626));
    frontend_controls::paint_focus_cue(field_region, field, kCueBlack, false);
    frontend_controls::claim_dialog_focus(field_region, field);
    // The test order matters: while the notice disables the field, the exchange is not reached and
    // the request stays pending. When the notice is shut, the next enabled frame takes the focus
    // and clears the flag in one step. That frame does not look at Enter.
    if (field_region.enabled() && std::exchange(library.focus_name_field, false)) {
      ui::request_focus_and_scroll(field);
    } else if (ui::response_has_focus(field)) {
      // Takes Enter out of the input before the buttons are drawn, so that one press does not also
      // reach a button. What it means is decided in save_dialog from the default button.
      const std::size_t presses = ui::with_input(
          context, [](ui::InputState& input) { return ui::consume_key(input, {}, ui::Key::Enter); });
      pressed.enter = presses > 0 && facts.default_button.has_value();
    }
    dialog_geometry::register_added_tab_stops(geometry, context, kSaveFieldControl, before);
  }
  const ui::Response ok = frontend_controls::original_push_button(
      content, dialog_geometry::template_control_rect(geometry, kNameOkControl, kSaveOkRect),
      "terrain-name-ok", page_text_or(resources, 743, "OK"), ok_enabled, false);
  hints::accessible_text_node(content, ok, page_help_text(resources, 627));
  dialog_geometry::register_tab_stop(geometry, kNameOkControl, ok);
  const ui::Response cancel = frontend_controls::original_push_button(
      content, dialog_geometry::template_control_rect(geometry, kNameCancelControl, kSaveCancelRect),
      "terrain-name-cancel", page_text_or(resources, 744, "Cancel"), facts.cancel, false);
  hints::accessible_text_node(content, cancel, page_help_text(resources, 628));
  dialog_geometry::register_tab_stop(geometry, kNameCancelControl, cancel);
  // Comes after the field and both buttons have registered their stops, as the order is built from
  // those.
  dialog_geometry::apply_dialog_tab_order(geometry, content);
  (void)frontend_controls::accessible_static_text(content, library.name_error);
  // A click counts only while the content is enabled, so OK and Cancel do nothing under an open
  // notice.
  pressed.ok = ok.clicked && ok_enabled && content.enabled();
  pressed.cancel = cancel.clicked && facts.cancel && content.enabled();
  return pressed;
}

// Emptying typed_name is what closes the dialog, because named_terrain_dialogs draws it only while
// a name is there. The error text is cleared too, so that the next opening does not start with an
// old one. This is the cancel path; saving does not pass through it.
void close_save_dialog(TerrainEditorState& editor, const TerrainPageResources& resources) {
  NamedTerrainLibrary& library = editor.named_library;
  library.typed_name.reset();
  library.name_error.clear();
  library.focus_save_control = true;
  play_cue(resources, kSaveNameCancelledCue);
}

// Hides the notice but keeps the typed name and the error text, so the user returns to the name as
// entered. The focus request is carried out by the next enabled frame of the save dialog.
void shut_name_notice(NamedTerrainLibrary& library) {
  library.name_error_shown = false;
  library.focus_name_field = true;
}

// Draws the save dialog inside one edit of the editor state, then acts on the presses. OK is
// looked at first, so it wins over a dismissal in the same frame.
void save_dialog(shell::DesktopState& desktop, const ui::UiContext& context,
                 const TerrainPageResources& resources) {
  desktop.edit_terrain_editor([&](TerrainEditorState& editor) {
    NamedTerrainLibrary& library = editor.named_library;
    const frontend_menu::DialogTemplate* dialog = page_template(resources, kSaveNameTemplate);
    const SaveTemplateFacts facts = save_template_facts(dialog);
    // Saving needs a current document and no running data or terrain job; otherwise OK is disabled
    // and Enter cannot stand in for it.
    const bool ok_enabled =
        !desktop.data_job_running() && editor.terrain_job.none() && editor.document.current.has_value();
    frontend_controls::ClassicModalLook look;
    // The save dialog stays visible behind the notice but is disabled until the notice has been
    // shut.
    look.disabled = library.name_error_shown;
    const frontend_controls::ModalFrameResult<SavePressed> shown = frontend_controls::original_modal_frame(
        context, kSaveNameDialogKey,
        [&](ui::Ui& content) {
          return save_dialog_content(library, content, resources, dialog, facts, ok_enabled);
        },
        look);
    const SavePressed& pressed = shown.result;
    // With default button 1, Enter saves if OK is enabled; with 2 it cancels; with no default
    // button neither comparison holds.
    const bool ok = pressed.ok || (pressed.enter && ok_enabled && facts.default_button == kNameOkControl);
    const bool cancel = pressed.cancel || (pressed.enter && facts.default_button == kNameCancelControl);
    if (ok) {
      terrain_editor_jobs::TerrainDesktop view = page_terrain_desktop(desktop, resources);
      // The result is not looked at here. If name_error_shown is set when this returns,
      // name_notice picks it up later in the same frame.
      terrain_editor_library::save_named_terrain(view, desktop.user_folder());
      return;
    }
    // Without a Cancel button in the template, neither Enter nor a dismissal closes anything here.
    if ((cancel || shown.dismissed()) && facts.cancel) {
      // With the notice open, a cancel or dismissal goes back one level only: the first shuts the
      // notice, the next closes the save dialog and drops the name.
      if (library.name_error_shown) {
        shut_name_notice(library);
      } else {
        close_save_dialog(editor, resources);
      }
    }
  });
}

// Draws the notice and returns whether its OK was clicked. It only reads the library; name_notice
// makes the change.
bool name_notice_content(const NamedTerrainLibrary& library, ui::Ui& content,
                         const TerrainPageResources& resources, const frontend_menu::DialogTemplate* dialog) {
  ui::WidgetText caption =
      ui::widget_text_from_string(page_text_or(resources, 3533, "Terrain name unavailable"));
  caption.size = kCaptionSize;
  dialog_geometry::DialogGeometry geometry =
      template_body(content, dialog, kNoticeWidthUnits, kNoticeHeightUnits, std::move(caption));
  // The picture is optional: without the map or the entry, the notice appears with text and button
  // alone. It is painted before them so that they lie on top.
  if (resources.bitmaps != nullptr) {
    if (const auto art = resources.bitmaps->find(kNameNoticeBitmap); art != resources.bitmaps->end()) {
      // Repeats the size calculation of template_body, which returns only the origin. Both must
      // use the same fallback, or the picture would not match the reserved area.
      const float width = static_cast<float>(dialog_geometry::dialog_units_to_points(
          dialog != nullptr ? dialog->rect.cx : kNoticeWidthUnits, DialogAxis::Horizontal));
      const float height = static_cast<float>(dialog_geometry::dialog_units_to_points(
          dialog != nullptr ? dialog->rect.cy : kNoticeHeightUnits, DialogAxis::Vertical));
      (void)ui::painter_image(content.painter(), art->second.id(),
                              ui::Rect::from_min_size(geometry.origin, {width, height}), kWholeUv, kUntinted);
    }
  }
  ui::FontId font = font_roles::regular_body_font().font;
  if (dialog != nullptr && dialog->font) {
    // The weight is changed on a copy, since the template is shared and const.
    frontend_menu::TemplateFont bold = *dialog->font;
    bold.weight = kNoticeWeight;
    font = font_roles::resolve_template_font(content.context(), bold, font_roles::installed_font_resolver())
               .font;
  }
  // Applies to the body font and the template font alike: a size of 12 becomes 16.
  font.size += kMessageEnlargement;
  // The help text wins if there is one; the library's own error text is used only without it.
  const std::string message = page_help_text(resources, 507).value_or(library.name_error);
  const ui::Response shown_message = frontend_controls::original_wrapped_text_in_font(
      content, dialog_geometry::template_control_rect(geometry, kMessageControl, kMessageRect), message,
      font);
  ui::update_widget_node(content.context(), shown_message.id,
                         [&](ui::AccessNode& node) { node.label = message; });
  // This button is always enabled, so the notice can be shut even while a job is running.
  const ui::Response ok = frontend_controls::original_push_button(
      content, dialog_geometry::template_control_rect(geometry, kNameOkControl, kNoticeOkRect),
      "terrain-attention222-ok", page_text_or(resources, 743, "OK"), true, false);
  frontend_controls::claim_dialog_focus(content, ok);
  frontend_controls::paint_focus_cue(content, ok, kCueBlack, false);
  return ok.clicked;
}

void name_notice(shell::DesktopState& desktop, const ui::UiContext& context,
                 const TerrainPageResources& resources) {
  desktop.edit_terrain_editor([&](TerrainEditorState& editor) {
    NamedTerrainLibrary& library = editor.named_library;
    if (!library.name_error_shown) return;
    // The notice belongs to an open save dialog. If the name is gone, the flag is stale and is
    // cleared, or the notice would turn up without a dialog behind it.
    if (!library.typed_name) {
      library.name_error_shown = false;
      return;
    }
    const frontend_menu::DialogTemplate* dialog = page_template(resources, kNameNoticeTemplate);
    const frontend_controls::ModalFrameResult<bool> shown = frontend_controls::original_modal_frame(
        context, kNameNoticeDialogKey,
        [&](ui::Ui& content) { return name_notice_content(library, content, resources, dialog); });
    // OK and dismissal have the same effect, as the notice offers no choice.
    if (shown.result || shown.dismissed()) shut_name_notice(library);
  });
}

// Both may be false, which means that the question is still open in this frame.
struct Answer {
  bool yes = false;
  bool no = false;
};

// A frameless button that looks like text. The enabled state is changed only for this label and
// then restored; otherwise a disabled Yes would disable the No drawn after it in the same row. A
// disabled row cannot be enabled through the argument.
ui::Response clickable_label(ui::Ui& ui, std::string_view key, std::string text, bool enabled) {
  const bool before = ui.enabled();
  ui.set_enabled(before && enabled);
  const ui::Response response =
      ui::ui_button(ui, ui::ButtonParams{.id = ui::widget_id_with_key(ui.id(), key),
                                         .text = ui::widget_text_from_string(std::move(text)),
                                         .frame = false,
                                         .small = true});
  frontend_controls::paint_focus_cue(ui, response, kCueBlack, false);
  ui.set_enabled(before);
  return response;
}

// Draws the question for a pending change, which must be a replacement or a deletion: anything
// that is not a replacement is read as a deletion, and std::get would throw on an empty change.
// The function question rules that out beforehand.
Answer question_content(const terrain_editor::PendingLibraryChange& change, ui::Ui& content,
                        const TerrainPageResources& resources, bool yes_enabled) {
  frontend_controls::apply_original_visuals(content);
  frontend_controls::reset_text_styles(content);
  const bool replace = std::holds_alternative<terrain_editor::LibraryReplace>(change);
  const std::string& name = replace ? std::get<terrain_editor::LibraryReplace>(change).name
                                    : std::get<terrain_editor::LibraryDelete>(change).name;
  ui::WidgetText caption =
      ui::widget_text_from_string(replace ? page_text_or(resources, 2242, "Replace saved terrain")
                                          : page_text_or(resources, 211, "Delete saved terrain"));
  caption.size = kCaptionSize;
  (void)ui::ui_label(content, std::move(caption), 255);
  // May be empty; named_terrain_question_text then receives no template, only the question kind
  // and the name.
  const std::optional<std::string> question_template = page_help_text(resources, replace ? 506 : 505);
  (void)ui::ui_label(content,
                     ui::widget_text_from_string(terrain_editor::named_terrain_question_text(
                         replace ? terrain_editor::NamedTerrainQuestion::Replace
                                 : terrain_editor::NamedTerrainQuestion::Delete,
                         question_template, name)),
                     ui::kWrapAtWidth);
  ui::UiBuilder builder;
  builder.layout = 0;
  builder.wrap = true;
  builder.id = ui::widget_id_with_key(content.id(), "named-terrain-answers");
  // The answers are laid out in a child of their own, so the space they used is reserved in the
  // parent at the end; without that, the parent would not count their size.
  ui::Ui row = ui::ui_new_child(content, builder);
  frontend_controls::apply_original_visuals(row);
  Answer answer;
  answer.yes =
      clickable_label(row, "yes", page_text_or(resources, 140, "Yes"), yes_enabled).clicked && yes_enabled;
  const ui::Response no = clickable_label(row, "no", page_text_or(resources, 141, "No"), true);
  // No claims the focus instead of Yes, so that confirming needs a deliberate choice.
  frontend_controls::claim_dialog_focus(row, no);
  answer.no = no.clicked;
  (void)ui::ui_allocate_space(content, row.used_rect().width(), row.used_rect().height());
  return answer;
}

// Shows the question while a change is pending and passes the answer on. Unlike the other two
// dialogs it draws from the const state and opens no edit itself.
void question(shell::DesktopState& desktop, const ui::UiContext& context,
              const TerrainPageResources& resources) {
  const TerrainEditorState& editor = desktop.terrain_editor();
  // A reference into the library state. It is used only up to the end of the frame, before
  // confirm_named_library_change can alter the pending change.
  const terrain_editor::PendingLibraryChange& change = editor.named_library.pending_change;
  if (std::holds_alternative<std::monostate>(change)) return;
  const bool yes_enabled = !desktop.data_job_running();
  const frontend_controls::ModalFrameResult<Answer> shown = frontend_controls::original_modal_frame(
      context, kNamedTerrainQuestionKey,
      [&](ui::Ui& content) { return question_content(change, content, resources, yes_enabled); });
  // Three outcomes: yes, no, and no answer yet, which leaves the change pending for the next
  // frame. No is tested first and wins if both were reported; a dismissal counts as no.
  std::optional<bool> answer;
  if (shown.result.no) {
    answer = false;
  } else if (shown.result.yes) {
    answer = true;
  } else if (shown.dismissed()) {
    answer = false;
  }
  if (!answer) return;
  terrain_editor_jobs::TerrainDesktop view = page_terrain_desktop(desktop, resources);
  // A refusal has to go through this call as well, because nothing in this function clears the
  // pending change.
  terrain_editor_library::confirm_named_library_change(view, desktop.user_folder(), *answer);
}

}  // namespace

// The order lets the notice appear in the same frame in which a save attempt raises it, after the
// save dialog is drawn. The notice is called even without a typed name so that it can clear a
// stale flag. The question depends on neither and comes last.
void named_terrain_dialogs(shell::DesktopState& desktop, const ui::UiContext& context,
                           const TerrainPageResources& resources) {
  if (desktop.terrain_editor().named_library.typed_name) save_dialog(desktop, context, resources);
  name_notice(desktop, context, resources);
  question(desktop, context, resources);
}

}  // namespace zk::terrain_frontend
