// The files page's sections top to bottom, and the tools window around it.
#include "zk/scheme_frontend_files/scheme_files_page.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/lists/list_rows.h"
#include "zk/scheme_editor/scheme_documents.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_editor_modern/raw_option_word_editor.h"
#include "zk/scheme_editor_modern/raw_weapon_word_editor.h"
#include "zk/scheme_editor_modern/scheme_page_desk.h"
#include "zk/scheme_editor_modern/section_header.h"
#include "zk/ui/context.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::scheme_frontend_files {
namespace {

namespace ses = scheme_editor_storage;

// The classic text button in the region's flow: the layout moves past it.
ui::Response flow_button(ui::Ui& ui, const std::string& text, bool enabled) {
  // Drawn first, since the space to take is known only from the response. A disabled button takes
  // its space too, so the lines below do not jump when it changes state.
  const ui::Response response = frontend_controls::classic_text_button(ui, text, enabled);
  (void)ui::ui_allocate_space(ui, response.rect.width(), response.rect.height());
  return response;
}

// The labelled edit field in the region's flow: the layout moves past the field, so that the next
// line starts under it.
ui::Response flow_field(ui::Ui& ui, const std::string& label, std::string_view key, std::string& text,
                        std::uint64_t char_limit, bool enabled) {
  // The text is edited in place through the reference, so callers pass the state's own string and
  // need not copy a result back.
  const ui::Response response =
      frontend_controls::original_edit_field(ui, label, key, text, char_limit, kFieldWidth, enabled);
  (void)ui::ui_allocate_space(ui, response.rect.width(), response.rect.height());
  return response;
}

// A row of buttons side by side.
[[nodiscard]] ui::Ui button_row(ui::Ui& ui, std::string_view key) {
  // A child region does not move its parent's layout. After the last button the caller must pass
  // the row to close_row, or the next line would be drawn over it.
  ui::UiBuilder builder;
  builder.layout = 0;
  builder.id = ui::widget_id_with_key(ui.id(), key);
  return ui::ui_new_child(ui, builder);
}
// An empty row can report a negative extent; it counts as 0 here, so the layout never moves
// backwards. The raw words section is closed with the same call.
void close_row(ui::Ui& ui, const ui::Ui& row) {
  (void)ui::ui_allocate_space(ui, std::max(row.used_rect().width(), 0.0F),
                              std::max(row.used_rect().height(), 0.0F));
}

// The running operation's cancel, with the save requests that wait for it.
void cancel_operation(SchemeFilesDesk& desk) {
  ses::SchemeStorageDesk& storage = desk.save.storage;
  ses::SchemeEditorState& state = storage.state;
  // The variant's empty alternative means that no scheme storage operation is pending.
  const bool pending = !std::holds_alternative<ses::NoSchemeStorage>(state.pending_storage);
  // The slot is shared with other data work, so its job is cancelled only if it belongs to the
  // scheme storage or was started from this page.
  if (!storage.slot.empty() && (pending || desk.operation_from_this_page))
    data_source::cancel_data_job(storage.slot);
  // Done even when no job was cancelled, because a save can be parked without running yet. The
  // wish to leave after that save goes with it.
  ses::withdraw_scheme_save(storage);
  storage.leave_after_save = false;
}

}  // namespace

// Draws from top to bottom and acts at once on each control. Every action needs the slot free at
// the start of the frame, except the cancel, which needs the opposite, and the return button,
// which works at any time.
bool scheme_files_page(SchemeFilesDesk& desk, SchemeKind kind, ui::Ui& ui) {
  ses::SchemeStorageDesk& storage = desk.save.storage;
  ses::SchemeEditorState& state = storage.state;
  const bool weapons = kind == SchemeKind::Weapons;
  const bool idle = !storage.busy;
  // Blocks opening a supplied scheme and the legacy import. It does not block the presets, which
  // arrive as drafts that can be undone, nor saving and exporting, which replace no draft.
  const bool edited = scheme_editor::scheme_has_unapplied_edits(storage.documents, kind);

  // Supplied schemes.
  (void)ui::ui_label(ui, std::string(weapons ? "Open weapon scheme" : "Open options scheme"));
  // Each kind keeps a file name of its own. The reference lets the field and the list below write
  // to the same string.
  std::string& file_name = weapons ? state.weapon_file_name : state.option_file_name;
  (void)flow_field(ui, weapons ? "Weapon scheme filename" : "Option scheme filename",
                   "original-scheme-file-path", file_name, kFileNameChars, idle);
  // A copy of the names for this frame. It stays empty when the desk has no lister, and the page
  // then shows a message in place of the list.
  std::vector<std::string> supplied;
  if (desk.supplied) {
    const scheme_navigation::SchemeFileLists& lists = desk.supplied(desk.game_data.get());
    supplied = weapons ? lists.weapons : lists.options;
  }
  if (!supplied.empty()) {
    ui::ScrollArea area;
    area.id_salt = ui::widget_id_from_key("original-scheme-file-list").value;
    area.max_height = kListHeight;
    area.bar_thickness = 8.0F;
    (void)ui::scroll_area_show(ui, area, [&](ui::Ui& list) {
      // A pick only fills in the file name; the scheme is opened by the button below. The index is
      // checked against the list before use, so with three names 2 is accepted and 3 is ignored.
      if (const std::optional<std::size_t> picked = lists::original_list_rows(
              list, weapons ? "Weapon schemes" : "Option schemes", supplied, file_name, idle);
          picked && *picked < supplied.size())
        file_name = supplied[*picked];
    });
  } else {
    // Tells apart the two reasons for an empty list: game data without schemes, or no game data at
    // all.
    ui::wrapped_label(ui, desk.game_data != nullptr ? kNoSuppliedSchemes : kNoGameDataSchemes);
  }
  const bool openable = idle && !edited && desk.game_data != nullptr;
  if (flow_button(ui, std::string(kOpenSuppliedScheme), openable).clicked && openable) {
    if (weapons && desk.save.request_frontend_sound) desk.save.request_frontend_sound(kWeaponFileCue);
    // Taken right before the start and after the name field was drawn. The fingerprint covers that
    // name, so an earlier one would miss a change typed in this frame.
    if (desk.setup_fingerprint) storage.setup_fingerprint = desk.setup_fingerprint();
    auto started = weapons ? ses::start_supplied_weapon_load(storage, desk.game_data, file_name)
                           : ses::start_supplied_option_load(storage, desk.game_data, file_name);
    // A start can be refused at once, and the status line then shows that error in place of the
    // loading text. Success here means only that the job has begun.
    storage.status.show(started ? std::string(kLoadingSuppliedScheme) : std::move(started).error());
  }
  if (edited) ui::wrapped_label(ui, kKeepEditsFirst);

  // User copies.
  (void)ui::ui_separator(ui);
  (void)ui::ui_label(ui, std::string("User schemes"));
  (void)flow_field(ui, "Scheme user-copy name", "original-scheme-file-name", state.user_copy_name,
                   kUserCopyNameChars, idle);
  {
    ui::Ui row = button_row(ui, "user-copy-buttons");
    const bool reload = flow_button(row, "Reload saved scheme library", idle).clicked;
    const bool save_enabled = idle && scheme_editor::has_scheme_document(storage.documents, kind);
    const bool save = flow_button(row, "Save user scheme copy", save_enabled).clicked;
    // The row is closed before either action runs, so the layout is complete whatever the action
    // does.
    close_row(ui, row);
    // Reload goes first and excludes the save, so this row starts at most one operation in a
    // frame.
    if (reload && idle) {
      ses::start_scheme_library_load(storage);
    } else if (save && save_enabled) {
      // The last argument separates the two save targets: false is a copy in the scheme library,
      // true in the row further down is a legacy export.
      ses::request_scheme_save(storage, scheme_frontend_save::draft_source(desk.save), kind, false);
    }
  }
  std::vector<scheme_library::SchemeRecord> copies;
  // The loop has no step of its own, because the call moves the iterator past the record it
  // returns. It ends on the empty result: from weapon, option, weapon the weapons page collects
  // two records.
  for (auto at = state.user_scheme_entries.cbegin();;) {
    std::optional<scheme_library::SchemeRecord> next =
        scheme_library::next_record_of_kind(at, state.user_scheme_entries.cend(), kind);
    if (!next) break;
    copies.push_back(*std::move(next));
  }
  if (copies.empty()) {
    ui::wrapped_label(ui, state.scheme_library_loaded ? kNoUserCopies : kReloadToList);
  }
  for (const scheme_library::SchemeRecord& record : copies) {
    if (!flow_button(ui, "Use preset " + record.name, idle).clicked || !idle) continue;
    // Called for both kinds despite its name; the kind argument selects the document. On failure
    // the error is shown and the earlier selection stays, so the selection never names a preset
    // that was not loaded.
    if (auto loaded = scheme_editor::load_weapon_scheme_into_editor(storage.documents, kind, record.payload);
        !loaded) {
      storage.status.show(loaded.error().message());
    } else {
      state.user_scheme_selection = record;
      storage.status.show(std::string(kUserSchemeSelected));
    }
  }
  {
    ui::Ui row = button_row(ui, "legacy-copy-buttons");
    const bool import_enabled = idle && !edited;
    const bool import_copy = flow_button(row, "Import legacy user copy", import_enabled).clicked;
    const bool export_enabled = idle && scheme_editor::has_scheme_document(storage.documents, kind);
    const bool export_copy = flow_button(row, "Export legacy user copy", export_enabled).clicked;
    close_row(ui, row);
    if (import_copy && import_enabled) {
      ses::start_legacy_user_copy_import(storage, kind);
    } else if (export_copy && export_enabled) {
      ses::request_scheme_save(storage, scheme_frontend_save::draft_source(desk.save), kind, true);
    }
  }
  if (storage.user_folder) ui::wrapped_label(ui, *storage.user_folder);
  ui::wrapped_label(ui, kStorageNote);

  // The raw words, in a section closed until opened.
  if (scheme_editor_modern::section_header(ui, kRetainedFields, state.focus_memory)) {
    ui::UiBuilder builder;
    // The body's id comes from the same title as the header, so the two must be given the same
    // constant.
    builder.id = scheme_editor_modern::section_body_id(ui, kRetainedFields);
    ui::Ui body = ui::ui_new_child(ui, builder);
    body.set_enabled(idle);
    scheme_editor_modern::SchemePageDesk page{
        .storage = storage, .game_data = desk.game_data, .supplied = desk.supplied};
    // An editor needs its kind's document. Without one the opened section stays empty, and
    // close_row then takes no negative space.
    if (weapons && storage.documents.weapons != nullptr)
      scheme_editor_modern::raw_weapon_word_editor(page, body);
    if (!weapons && storage.documents.options) scheme_editor_modern::raw_option_word_editor(page, body);
    close_row(ui, body);
  }

  (void)frontend_controls::accessible_static_text(ui, storage.status.text());
  // The cancel is offered under the same ownership rule that cancel_operation applies, so the
  // button does not appear for a job it would leave running.
  const bool pending = !std::holds_alternative<ses::NoSchemeStorage>(state.pending_storage);
  if (!idle && (pending || desk.operation_from_this_page) &&
      flow_button(ui, "Cancel scheme operation", true).clicked)
    cancel_operation(desk);
  const ui::Response back =
      flow_button(ui, weapons ? "Return to weapon settings" : "Return to options", true);
  // The return button suits as the dialog's focus target because it is drawn on every frame and is
  // never disabled. Using it does not cancel a running job.
  frontend_controls::claim_dialog_focus(ui, back);
  return back.clicked;
}

void scheme_tools_modal(SchemeFilesDesk& desk, SchemeKind kind, const ui::UiContext& context) {
  ses::SchemeEditorState& state = desk.save.storage.state;
  if (!state.tools_open) return;
  // Read once before the page runs. A replace question raised by a button in this frame therefore
  // disables the window from the next frame on.
  const bool replacing = state.replace_confirmation.has_value();
  frontend_controls::ClassicModal modal(
      context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(kToolsWindowKey)),
      frontend_controls::ClassicModalLook{.disabled = replacing});
  ui::Ui& content = modal.content();
  frontend_controls::apply_original_visuals(content);
  frontend_controls::reset_text_styles(content);
  if (replacing) content.set_enabled(false);
  // At least 470 points wide; as high as the screen less 120 points allows, never under 100.
  (void)ui::ui_allocate_space(content, kToolsContentWidth, 0.0F);
  // A screen 720 points high gives 600; one of 200 would give 80 and gets the minimum of 100.
  const float height = std::max(kToolsMinimumHeight, ui::screen_rect(context).height() - 120.0F);
  bool back = false;
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key("original-scheme-tools-scroll").value;
  area.max_height = height;
  area.auto_shrink_x = false;
  (void)ui::scroll_area_show(content, area,
                             [&](ui::Ui& page) { back = scheme_files_page(desk, kind, page); });
  // The frame's rectangle is known only once the window is finished, and the test for a press
  // outside needs it.
  const ui::Rect frame = modal.finish();
  // Leaves before Escape is consumed, so the key stays available to the replace question and does
  // not close this window under it.
  if (replacing) return;
  // Consumed on its own line, not inside the condition below, where a clicked return button would
  // skip the call and leave the key for something else.
  const bool escape = frontend_controls::consume_escape(context);
  // The window is drawn in the same frame as the click that opens it. That click lies outside its
  // frame, so without the first-frame test it could close the window at once.
  const bool outside = modal.backdrop().clicked && !modal.first_frame() && modal.pointer_outside(frame);
  if (back || escape || outside) {
    state.tools_open = false;
    // Picked up by the files button of the strip on its next drawing, which then clears it.
    state.tools_focus_return = true;
    modal.forget_presence();
  }
}

}  // namespace zk::scheme_frontend_files
