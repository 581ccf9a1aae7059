// The scheme editor page, top to bottom: the stale-operation rule, the heading and notice, the
// supplied file's name and load, the copies panel, the status line and the open document's tools.
#include "zk/scheme_editor_modern/scheme_editor_page.h"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <variant>

#include "page_controls.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/scheme_documents.h"
#include "zk/scheme_editor_modern/raw_option_word_editor.h"
#include "zk/scheme_editor_modern/raw_weapon_word_editor.h"
#include "zk/scheme_editor_modern/scheme_copies_panel.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::scheme_editor_modern {

namespace ses = scheme_editor_storage;

namespace {

constexpr float kHeadingSize = 22.0F;
// The key of the page's one scroll area under its region.
constexpr std::uint64_t kPageScrollSalt = 0x5343484D;

void status_line(ui::Ui& ui, const std::string& status) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "scheme-operation-status");
  builder.layout = 1;
  ui::Ui region = ui::ui_new_child(ui, builder);
  const ui::Response label = ui::ui_label(region, status);
  // Read whole and announced whenever a new sentence replaces the old one.
  ui::update_widget_node(ui.context(), label.id, [](ui::AccessNode& node) {
    node.live = ui::LiveRegion::Polite;
    node.atomic = true;
  });
  close_child(ui, region);
}

// The options kind without a document can start from the frontend defaults; a refusal is reported
// on the status line instead of being dropped.
void new_default_options(ses::SchemeStorageDesk& storage) {
  const formats::OptionScheme defaults = formats::default_option_scheme();
  auto opened = scheme_editor::open_option_scheme_document(defaults.bytes());
  if (!opened) {
    storage.status.show(opened.error().message());
    return;
  }
  storage.documents.options = *std::move(opened);
}

void document_tools(SchemePageDesk& desk, ui::Ui& ui, SchemeKind kind, bool idle) {
  ses::SchemeStorageDesk& storage = desk.storage;
  ses::SchemeFocusMemory& focus = storage.state.focus_memory;
  const bool weapons = kind == SchemeKind::Weapons;
  const bool can_undo =
      weapons ? !storage.documents.weapons->undo.empty() : !storage.documents.options->undo.empty();
  const bool can_redo =
      weapons ? !storage.documents.weapons->redo.empty() : !storage.documents.options->redo.empty();
  bool undo = false;
  bool redo = false;
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(ui.id(), "scheme-history");
    builder.layout = 0;
    ui::Ui row = ui::ui_new_child(ui, builder);
    undo = tracked_button(row, "Undo", idle && can_undo, focus).clicked;
    redo = tracked_button(row, "Redo", idle && can_redo, focus).clicked;
    close_child(ui, row);
  }
  // Undo runs before redo when both were clicked in one frame.
  if (undo) {
    if (weapons)
      formats::undo_weapon_edit(*storage.documents.weapons);
    else
      scheme_editor::undo_scheme_edit(*storage.documents.options);
  }
  if (redo) {
    if (weapons)
      formats::redo_weapon_edit(*storage.documents.weapons);
    else
      scheme_editor::redo_scheme_edit(*storage.documents.options);
  }

  if (weapons)
    raw_weapon_word_editor(desk, ui);
  else
    raw_option_word_editor(desk, ui);

  // The edits of this frame are in the working copy already; the check never changes it.
  const std::expected<void, base::TextError> projected =
      weapons ? formats::project_weapon_scheme(storage.documents.weapons->working)
              : scheme_editor::check_option_draft(*storage.documents.options);
  if (!projected) {
    (void)ui::ui_label(
        ui, fmt::format("Gameplay projection unavailable: {}. Complete editable bytes are retained.",
                        projected.error().message()));
  }
  if (tracked_button(ui, weapons ? "Apply weapon changes" : "Apply option changes", idle, focus).clicked) {
    if (weapons)
      ses::finish_weapon_editing(storage);
    else
      ses::finish_option_editing(storage);
  }
}

}  // namespace

namespace {

// Everything below the stale-operation rule, inside the page's scroll area.
void page_content(SchemePageDesk& desk, ui::Ui& ui, SchemeKind kind) {
  ses::SchemeStorageDesk& storage = desk.storage;
  ses::SchemeEditorState& state = storage.state;
  ses::SchemeFocusMemory& focus = state.focus_memory;
  const bool weapons = kind == SchemeKind::Weapons;
  const bool idle = scheme_page_idle(desk);
  (void)ui::ui_label(
      ui, ui::WidgetText{.text = weapons ? "Weapon schemes" : "Options schemes", .size = kHeadingSize}, 255);
  (void)ui::ui_label(ui,
                     "Edit complete user copies. Original files remain read-only. Editable settings do not "
                     "imply implemented weapon gameplay.");
  std::string& file_name = weapons ? state.weapon_file_name : state.option_file_name;
  (void)captioned_text_field(ui, weapons ? "Weapon scheme filename" : "Option scheme filename", file_name,
                             kSchemeFileNameChars, idle, focus);

  const bool loadable = desk.game_data != nullptr && idle && !scheme_unapplied_edits(desk, kind);
  if (tracked_button(ui, weapons ? "Load weapon scheme" : "Load option scheme", loadable, focus).clicked &&
      desk.game_data != nullptr) {
    auto started = weapons ? ses::start_supplied_weapon_load(storage, desk.game_data, file_name)
                           : ses::start_supplied_option_load(storage, desk.game_data, file_name);
    storage.status.show(started ? std::string(kLoadingLegacyScheme) : std::move(started).error());
  }

  scheme_copies_panel(desk, ui, kind);
  status_line(ui, ses::scheme_status_shown(storage));

  const bool has_document = scheme_editor::has_scheme_document(storage.documents, kind);
  if (!has_document) {
    if (!weapons && tracked_button(ui, "New frontend default options", idle, focus).clicked)
      new_default_options(storage);
    (void)ui::ui_label(ui, std::string(kChooseSchemeHint));
    if (weapons) state.weapon_page_focus.request = std::exchange(focus.request, {});
    return;
  }
  document_tools(desk, ui, kind, scheme_page_idle(desk));
  if (weapons) {
    state.weapon_page_focus = focus;
    focus.request.reset();
  }
}

}  // namespace

void scheme_editor_page(SchemePageDesk& desk, ui::Ui& ui, SchemeKind kind) {
  ses::SchemeStorageDesk& storage = desk.storage;
  ses::SchemeEditorState& state = storage.state;
  const bool weapons = kind == SchemeKind::Weapons;

  // An operation whose job has ended without settling it would keep the page waiting for ever.
  if (!std::holds_alternative<ses::NoSchemeStorage>(state.pending_storage) && storage.slot.empty()) {
    state.pending_storage = ses::NoSchemeStorage{};
    storage.leave_after_save = false;
    storage.status.show(fmt::format("{} {}", storage.status.text(), kStaleOperationDropped));
  }
  if (weapons && state.weapon_page_focus.request)
    state.focus_memory.request = std::exchange(state.weapon_page_focus.request, {});

  // The page is taller than most windows: it scrolls, and focused controls are kept in view.
  ui::ScrollArea area;
  area.id_salt = kPageScrollSalt;
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  (void)ui::scroll_area_show(ui, area, [&](ui::Ui& page) { page_content(desk, page, kind); });
}

}  // namespace zk::scheme_editor_modern
