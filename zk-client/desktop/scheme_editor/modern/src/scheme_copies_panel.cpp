// The copies and presets panel: user-copy name, the four storage buttons, the cancel button and the
// saved and supplied preset sections. Every file operation is one of the storage item's; the panel
// only chooses which one a click starts.
#include "zk/scheme_editor_modern/scheme_copies_panel.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "page_controls.h"
#include "zk/data_source/data_job.h"
#include "zk/scheme_editor/scheme_documents.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"
#include "zk/workshop_schemes/scheme_drafts.h"

namespace zk::scheme_editor_modern {

namespace ses = scheme_editor_storage;

namespace {

constexpr float kQuestionTitleSize = 18.0F;

void saved_presets(SchemePageDesk& desk, ui::Ui& ui, SchemeKind kind, bool idle) {
  ses::SchemeStorageDesk& storage = desk.storage;
  std::vector<scheme_library::SchemeRecord> records;
  const scheme_library::SchemeLibrary& library = storage.state.user_scheme_entries;
  auto position = library.cbegin();
  while (std::optional<scheme_library::SchemeRecord> record =
             scheme_library::next_record_of_kind(position, library.cend(), kind)) {
    records.push_back(*std::move(record));
  }
  if (!section_header(ui, kSavedUserPresets, storage.state.focus_memory)) return;
  ui::UiBuilder builder;
  builder.id = section_body_id(ui, kSavedUserPresets);
  builder.layout = 1;
  ui::Ui body = ui::ui_new_child(ui, builder);
  for (const scheme_library::SchemeRecord& record : records) {
    if (!tracked_button(body, fmt::format("Use preset {}", record.name), idle, storage.state.focus_memory)
             .clicked)
      continue;
    auto loaded = scheme_editor::load_weapon_scheme_into_editor(storage.documents, kind, record.payload);
    storage.status.show(loaded ? std::string(kPresetLoaded) : loaded.error().message());
  }
  close_child(ui, body);
}

void supplied_presets(SchemePageDesk& desk, ui::Ui& ui, SchemeKind kind, bool idle) {
  ses::SchemeStorageDesk& storage = desk.storage;
  std::vector<std::string> paths;
  if (desk.game_data != nullptr && desk.supplied) {
    const scheme_navigation::SchemeFileLists& lists = desk.supplied(desk.game_data.get());
    paths = kind == SchemeKind::Options ? lists.options : lists.weapons;
  }
  if (!section_header(ui, kSuppliedSchemePresets, storage.state.focus_memory)) return;
  ui::UiBuilder builder;
  builder.id = section_body_id(ui, kSuppliedSchemePresets);
  builder.layout = 1;
  ui::Ui body = ui::ui_new_child(ui, builder);
  // A background load must never replace an edited draft.
  const bool offered = idle && !scheme_unapplied_edits(desk, kind);
  for (const std::string& path : paths) {
    if (!tracked_button(body, path, offered, storage.state.focus_memory).clicked || desk.game_data == nullptr)
      continue;
    auto started = kind == SchemeKind::Options
                       ? ses::start_supplied_option_load(storage, desk.game_data, path)
                       : ses::start_supplied_weapon_load(storage, desk.game_data, path);
    storage.status.show(started ? std::string(kLoadingSuppliedPreset) : std::move(started).error());
  }
  close_child(ui, body);
}

// The replace question under the buttons that asked it: Replace saves the held draft, Keep it
// leaves the saved scheme as it was. Keep it takes the focus when the question appears.
ui::WidgetId replace_question_id(const ui::Ui& ui) {
  return ui::widget_id_with_key(ui.id(), "scheme-replace-question");
}

// The id "Keep it" takes in the question drawn into `ui`.
ui::WidgetId keep_answer_id(const ui::Ui& ui) {
  return ui::widget_id_with_key(ui::widget_id_with_key(replace_question_id(ui), "answers"),
                                workshop_schemes::kKeepSchemeButton);
}

void replace_question(SchemePageDesk& desk, ui::Ui& ui) {
  ses::SchemeStorageDesk& storage = desk.storage;
  ses::SchemeFocusMemory& focus = storage.state.focus_memory;
  ui::UiBuilder builder;
  builder.id = replace_question_id(ui);
  builder.layout = 1;
  ui::Ui region = ui::ui_new_child(ui, builder);
  (void)ui::ui_label(
      region,
      ui::WidgetText{.text = std::string(workshop_schemes::kReplaceSchemeTitle), .size = kQuestionTitleSize},
      255);
  (void)ui::ui_label(region, workshop_schemes::replace_scheme_message(*storage.state.replace_confirmation));
  bool replace = false;
  bool keep = false;
  {
    ui::UiBuilder row_builder;
    row_builder.id = ui::widget_id_with_key(region.id(), "answers");
    row_builder.layout = 0;
    ui::Ui row = ui::ui_new_child(region, row_builder);
    replace =
        tracked_button(row, workshop_schemes::kReplaceSchemeButton, scheme_page_idle(desk), focus).clicked;
    keep = tracked_button(row, workshop_schemes::kKeepSchemeButton, true, focus).clicked;
    close_child(region, row);
  }
  close_child(ui, region);
  if (keep) {
    ses::answer_scheme_replace(storage, desk.draft_source, false);
  } else if (replace) {
    ses::answer_scheme_replace(storage, desk.draft_source, true);
  }
}

}  // namespace

void scheme_copies_panel(SchemePageDesk& desk, ui::Ui& ui, SchemeKind kind) {
  ses::SchemeStorageDesk& storage = desk.storage;
  ses::SchemeFocusMemory& focus = storage.state.focus_memory;
  const bool idle = scheme_page_idle(desk);
  const bool has_document = scheme_editor::has_scheme_document(storage.documents, kind);

  // A save parked for the library read goes on once the read has ended.
  const bool asked_before = storage.state.replace_confirmation.has_value();
  ses::resume_parked_scheme_save(storage, desk.draft_source);
  if (!asked_before && storage.state.replace_confirmation) focus.request = keep_answer_id(ui);
  // While the replace question waits for its answer, nothing else here may save or change the name.
  const bool asking = storage.state.replace_confirmation.has_value();
  const bool free = idle && !asking;

  (void)ui::ui_label(ui, "User copies use the application storage folder. Names cannot contain paths.");
  (void)captioned_text_field(ui, "Scheme user-copy name", storage.state.user_copy_name, kUserCopyNameChars,
                             free, focus);

  bool reload = false;
  bool save = false;
  bool export_copy = false;
  bool import_copy = false;
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(ui.id(), "scheme-copy-buttons");
    builder.layout = 0;
    ui::Ui row = ui::ui_new_child(ui, builder);
    reload = tracked_button(row, "Reload saved scheme library", free, focus).clicked;
    save = tracked_button(row, "Save user scheme copy", free && has_document, focus).clicked;
    export_copy = tracked_button(row, "Export legacy user copy", free && has_document, focus).clicked;
    import_copy = tracked_button(row, "Import legacy user copy", free, focus).clicked;
    close_child(ui, row);
  }
  // One storage operation per frame, the first of import, export, save and reload. A save that
  // would replace a saved scheme or a legacy copy of that name asks first (below).
  if (import_copy) {
    ses::start_legacy_user_copy_import(storage, kind);
  } else if (export_copy || save) {
    ses::request_scheme_save(storage, desk.draft_source, kind, export_copy);
    if (storage.state.replace_confirmation) {
      focus.request = keep_answer_id(ui);
    } else if (!storage.slot.empty() && !storage.state.pending_save) {
      storage.status.show(std::string(ses::kSavingUserCopy));
    }
  } else if (reload) {
    ses::start_scheme_library_load(storage);
  }
  if (storage.state.replace_confirmation) replace_question(desk, ui);

  // Tested after the buttons, so that a job started by this frame's click can be cancelled at once.
  if (!storage.slot.empty() && tracked_button(ui, "Cancel scheme operation", true, focus).clicked) {
    data_source::cancel_data_job(storage.slot);
    storage.leave_after_save = false;
  }

  saved_presets(desk, ui, kind, idle);
  supplied_presets(desk, ui, kind, idle);
}

}  // namespace zk::scheme_editor_modern
