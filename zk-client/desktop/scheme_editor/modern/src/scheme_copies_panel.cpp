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
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::scheme_editor_modern {

namespace ses = scheme_editor_storage;

namespace {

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
    storage.status = loaded ? std::string(kPresetLoaded) : loaded.error().message();
  }
  close_child(ui, body);
}

void supplied_presets(SchemePageDesk& desk, ui::Ui& ui, SchemeKind kind, bool idle) {
  ses::SchemeStorageDesk& storage = desk.storage;
  std::vector<std::string> paths;
  if (desk.game_data != nullptr && desk.supplied != nullptr) {
    scheme_navigation::list_scheme_files(*desk.supplied, desk.game_data.get());
    paths = kind == SchemeKind::Options ? desk.supplied->options : desk.supplied->weapons;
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
    storage.status = started ? std::string(kLoadingSuppliedPreset) : std::move(started).error();
  }
  close_child(ui, body);
}

}  // namespace

void scheme_copies_panel(SchemePageDesk& desk, ui::Ui& ui, SchemeKind kind) {
  ses::SchemeStorageDesk& storage = desk.storage;
  ses::SchemeFocusMemory& focus = storage.state.focus_memory;
  const bool idle = scheme_page_idle(desk);
  const bool has_document = kind == SchemeKind::Options ? storage.documents.options.has_value()
                                                        : storage.documents.weapons != nullptr;

  (void)ui::ui_label(ui, "User copies use the application storage folder. Names cannot contain paths.");
  (void)captioned_text_field(ui, "Scheme user-copy name", storage.state.user_copy_name, kUserCopyNameChars,
                             idle, focus);

  bool reload = false;
  bool save = false;
  bool export_copy = false;
  bool import_copy = false;
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(ui.id(), "scheme-copy-buttons");
    builder.layout = 0;
    ui::Ui row = ui::ui_new_child(ui, builder);
    reload = tracked_button(row, "Reload saved scheme library", idle, focus).clicked;
    save = tracked_button(row, "Save user scheme copy", idle && has_document, focus).clicked;
    export_copy = tracked_button(row, "Export legacy user copy", idle && has_document, focus).clicked;
    import_copy = tracked_button(row, "Import legacy user copy", idle, focus).clicked;
    close_child(ui, row);
  }
  // One storage operation per frame, the first of import, export, save and reload.
  if (import_copy) {
    ses::start_legacy_user_copy_import(storage, kind);
  } else if (export_copy) {
    ses::save_current_scheme(storage, kind, true);
  } else if (save) {
    ses::save_current_scheme(storage, kind, false);
  } else if (reload) {
    ses::start_scheme_library_load(storage);
  }

  // Tested after the buttons, so that a job started by this frame's click can be cancelled at once.
  if (!storage.slot.empty() && tracked_button(ui, "Cancel scheme operation", true, focus).clicked) {
    data_source::cancel_data_job(storage.slot);
    storage.leave_after_save = false;
  }

  saved_presets(desk, ui, kind, idle);
  supplied_presets(desk, ui, kind, idle);
}

}  // namespace zk::scheme_editor_modern
