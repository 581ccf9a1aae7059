// The terrain files page, top to bottom: the file list, the import fields and format, the loads, the
// retained Library terrain, the named terrain list, the quick snapshot, the saved file's path, the
// generation controls' section, the status line, the cancel and the way back.
#include "zk/terrain_frontend_files/terrain_files_page.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/base/text_error.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/lists/list_rows.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_choices.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_editor_jobs/terrain_import.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_frontend_files {
namespace {

using terrain_editor::TerrainEditorState;

// Draws one frame of the files page and applies what the user activates to the terrain editor's
// state. terrain_files_page samples whether a data job runs, then goes down the page drawing a
// control and handling its click in the same step, so a later control can already see what an
// earlier one changed. Choosing a row or starting an empty drawing changes the editor at once,
// while imports and snapshots go to the job and storage functions through a view from view_of. The
// status line is drawn after those buttons, so a refused empty drawing is explained in the same
// frame.
constexpr ui::Color32 kCueBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr std::size_t kFieldCharacters = 4096;
constexpr float kFieldWidth = 460.0F;
constexpr float kFileListHeight = 140.0F;
// Used for the path label alone: saving and restoring take no file name from this page, so a
// change here alters the text shown and not where the snapshot goes.
constexpr std::string_view kUserTerrainFile = "terrain-v1.zkterrain";

// A label that acts when clicked, with the black focus cue.
ui::Response clickable_label(ui::Ui& ui, std::string_view text, bool enabled) {
  // The region's enabled flag is lowered for this label and put back before returning, so a
  // disabled label does not disable what follows it. Combining it with the old value keeps a label
  // from becoming active inside a disabled region.
  const bool before = ui.enabled();
  ui.set_enabled(before && enabled);
  // The widget id comes from the region's id and the text, so two labels with the same text need
  // different regions to have different ids.
  const ui::Response response =
      ui::ui_button(ui, ui::ButtonParams{.id = ui::widget_id_with_key(ui.id(), text),
                                         .text = ui::widget_text_from_str(text),
                                         .frame = false,
                                         .small = true});
  frontend_controls::paint_focus_cue(ui, response, kCueBlack, false);
  ui.set_enabled(before);
  return response;
}

// Edits the caller's string in place through the buffer, so typing changes the editor's field with
// no separate commit. The key, not the caption, fixes the widget id, and a caption can be reworded
// without changing it.
void edit_field(ui::Ui& ui, std::string_view caption, std::string_view key, std::string& text, bool enabled) {
  ui::text_label(ui, caption);
  const bool before = ui.enabled();
  ui.set_enabled(before && enabled);
  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  options.id = ui::widget_id_with_key(ui.id(), key);
  options.char_limit = kFieldCharacters;
  options.desired_width = kFieldWidth;
  const ui::Response field = ui::text_edit_show(ui, options);
  const std::string name(caption);
  // Runs after the edit, so the node's value is the text as this frame's typing left it. The
  // caption is a separate label, so the field's own node is given its name here.
  ui::update_widget_node(ui.context(), field.id, [&](ui::AccessNode& node) {
    node.label = name;
    node.value = text;
  });
  frontend_controls::paint_focus_cue(ui, field, kCueBlack, false);
  ui.set_enabled(before);
}

// Makes a fresh view for one action and adds the page's sound callback to what the shell supplies.
[[nodiscard]] terrain_editor_jobs::TerrainDesktop view_of(shell::DesktopState& desktop,
                                                          const TerrainFilesServices& services) {
  terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop);
  view.frontend_sound = services.frontend_sound;
  return view;
}

// The collapsible section of the generation controls; its open state lives in widget memory.
void generation_section(ui::Ui& ui, const TerrainFilesServices& services, bool busy) {
  const ui::WidgetId section = ui::widget_id_with_key(ui.id(), kGenerationSectionText);
  const ui::WidgetId open_key = ui::widget_id_with_key(section, "open");
  // A section without a stored byte counts as closed. The guard covers just the read and is
  // released before the heading and body are drawn.
  bool open = false;
  {
    const ui::WidgetMemoryGuard guard(ui.context());
    open = ui::widget_state_get_byte(guard.memory(), open_key).value_or(0) != 0;
  }
  const bool before = ui.enabled();
  ui.set_enabled(before && !busy);
  const ui::Response heading = ui::ui_button(
      ui, ui::ButtonParams{.id = section,
                           .text = ui::widget_text_from_string(std::string(open ? "\u25BE " : "\u25B8 ") +
                                                               std::string(kGenerationSectionText))});
  ui::update_widget_node(ui.context(), heading.id, [&](ui::AccessNode& node) {
    node.label = std::string(kGenerationSectionText);
    node.expanded = open;
  });
  // The click stores the opposite state, but this frame goes on with the value read above. From
  // closed, open is false, 1 is stored, and the body first appears in the next frame; on closing,
  // the body is drawn once more in the frame of the click.
  if (heading.clicked) {
    const ui::WidgetMemoryGuard guard(ui.context());
    ui::widget_state_put_byte(guard.memory(), open_key, open ? 0 : 1);
  }
  if (open && services.generation_controls) {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(section, "body");
    // The body gets a child region, and the size it used is then reserved in the parent so that
    // the status line is placed below it.
    ui::Ui body = ui::ui_new_child(ui, builder);
    services.generation_controls(body);
    (void)ui::ui_allocate_space(ui, body.used_rect().width(), body.used_rect().height());
  }
  ui.set_enabled(before);
}

}  // namespace

std::vector<std::string> list_original_landscapes(const assets::AssetStore& store) {
  return terrain_editor::game_data_terrain_files(store, kListedLandscapes);
}

// A row's path belongs to the game data, so a user folder left from an earlier import must not
// stay beside it. No load starts here; that waits for the user to activate the load label.
void choose_original_landscape(shell::DesktopState& desktop, const std::string& path) {
  desktop.edit_terrain_editor([&path](TerrainEditorState& editor) {
    editor.import_kind = terrain_editor::import_format_for_picked_file(path);
    editor.import_file = path;
    editor.import_root.clear();
  });
}

// The request and the new terrain are built first and the document is replaced last, so either
// refusal returns false with the document untouched.
bool start_empty_drawing(shell::DesktopState& desktop) {
  bool started = false;
  desktop.edit_terrain_editor([&started](TerrainEditorState& editor) {
    terrain::OneBitPlane blank{std::vector<std::uint8_t>(terrain::kDrawingBytes, 0), terrain::kDrawingWidth,
                               terrain::kDrawingHeight};
    // Points into the current terrain instead of copying its code, so it must be used before the
    // document is replaced. It is null without a terrain or when the terrain has no source code.
    const terrain::TerrainCode* source = editor.document.current && editor.document.current->source_code
                                             ? &*editor.document.current->source_code
                                             : nullptr;
    std::expected<terrain::TerrainRequest, base::TextError> request =
        terrain::parse_terrain_code({editor.request_draft, editor.shape_code_text, editor.shape_code_kind,
                                     editor.decoration_seed_text, source});
    if (!request) {
      editor.editor_status = request.error().message();
      return;
    }
    std::expected<terrain::SavedTerrain, base::TextError> entry =
        terrain::import_editor_drawing(*request, blank);
    if (!entry) {
      editor.editor_status = entry.error().message();
      return;
    }
    // Must be read while the old terrain is still current; with no current terrain the type stays
    // unset.
    entry->landscape_type = editor.document.current ? editor.document.current->landscape_type : std::nullopt;
    terrain_document::replace_terrain_drawing(editor.document, std::move(*entry));
    terrain_editor::refresh_terrain_fields(editor);
    started = true;
  });
  return started;
}

bool terrain_files_page(shell::DesktopState& desktop, ui::Ui& ui, const TerrainFilesServices& services) {
  bool back_clicked = false;
  // The whole page runs inside one edit, and choose_original_landscape and start_empty_drawing
  // open another within it, so edit_terrain_editor has to accept nested calls.
  desktop.edit_terrain_editor([&](TerrainEditorState& editor) {
    // Sampled once for the frame: a job started by a label below disables the other controls from
    // the next frame on.
    const bool busy = desktop.data_job_running();
    const std::shared_ptr<const assets::AssetStore>& store = desktop.data().asset_store();
    // 1 to 4. The file list; a chosen row is applied before the fields are drawn.
    ui::text_label(ui, "Open landscape or drawing");
    // Rebuilt in each frame from the current store, so the index the list returns refers to this
    // vector and must not be kept for a later frame.
    const std::vector<std::string> rows =
        store ? list_original_landscapes(*store) : std::vector<std::string>{};
    ui::ScrollArea scroll;
    scroll.id_salt = ui::widget_id_with_key(ui.id(), "original-terrain-file-list").value;
    scroll.max_height = kFileListHeight;
    scroll.auto_shrink_x = false;
    // The list takes its selection from the filename field, so there is no separate selected row
    // to keep in step.
    const std::optional<std::string> selected = editor.import_file;
    const ui::ScrollAreaOutput<std::optional<std::size_t>> chosen =
        ui::scroll_area_show(ui, scroll, [&](ui::Ui& content) {
          return lists::original_list_rows(content, "Terrain files", rows, selected,
                                           !busy && content.enabled());
        });
    if (rows.empty()) ui::text_label(ui, store ? kNoLandscapesText : kNoDataFolderText);
    if (chosen.inner && *chosen.inner < rows.size() && !busy)
      choose_original_landscape(desktop, rows[*chosen.inner]);
    // 5 to 7. The fields and the format.
    edit_field(ui, "Import filename (relative to the selected folder)", "original-terrain-import-path",
               editor.import_file, !busy);
    edit_field(ui, "Optional user import folder (outside original data)", "original-terrain-import-root",
               editor.import_root, !busy);
    (void)terrain_editor::terrain_import_format_dropdown(ui, editor.import_kind, !busy);
    // 8 and 9. The loads.
    if (clickable_label(ui, "Load selected terrain or drawing", !busy).clicked && !busy) {
      terrain_editor_jobs::TerrainDesktop view = view_of(desktop, services);
      terrain_editor_jobs::start_terrain_import(view);
    }
    // The starting terrains need an open store, but not a listed landscape: a store that yields no
    // rows still enables the label.
    const bool can_browse = !busy && store != nullptr;
    if (clickable_label(ui, "Browse the five original starting terrains", can_browse).clicked && can_browse) {
      terrain_editor_jobs::TerrainDesktop view = view_of(desktop, services);
      terrain_editor_jobs::load_original_start_library(view);
      editor.select_tab_open = true;
      editor.family_load_requested = true;
    }
    // 10. The terrain kept when the Library's editor was last left.
    if (editor.handoff_terrain && clickable_label(ui, "Choose retained Library terrain", !busy).clicked &&
        !busy) {
      // Takes a copy, so the retained terrain stays in handoff_terrain and can be chosen again.
      terrain_document::replace_terrain_drawing(editor.document,
                                                terrain::copy_terrain_request(*editor.handoff_terrain));
      terrain_editor::refresh_terrain_fields(editor);
    }
    // 11. The named terrains.
    (void)ui::ui_separator(ui);
    if (services.named_terrain_list) services.named_terrain_list(ui);
    (void)ui::ui_separator(ui);
    // 12. The quick snapshot.
    ui::text_label(ui, "Quick terrain snapshot");
    {
      ui::UiBuilder builder;
      builder.id = ui::widget_id_with_key(ui.id(), "original-terrain-snapshot");
      builder.layout = 0;
      builder.wrap = true;
      ui::Ui row = ui::ui_new_child(ui, builder);
      frontend_controls::apply_original_visuals(row);
      // Read after the retained terrain may have been chosen, so that choice counts at once. New
      // empty drawing is handled after this read, so Invert terrain becomes active one frame
      // later.
      const bool has_terrain = editor.document.current.has_value();
      if (clickable_label(row, "Save terrain", !busy && has_terrain).clicked && !busy && has_terrain) {
        terrain_editor_jobs::TerrainDesktop view = view_of(desktop, services);
        terrain_editor_storage::commit_terrain_drafts(
            view, shell::terrain_storage_services(desktop),
            terrain_editor_storage::TerrainStorageAction::SaveUserTerrain);
      }
      if (clickable_label(row, "Restore saved terrain", !busy).clicked && !busy) {
        terrain_editor_jobs::TerrainDesktop view = view_of(desktop, services);
        terrain_editor_storage::load_user_terrain(view, shell::terrain_storage_services(desktop));
      }
      // start_empty_drawing acts as soon as it is evaluated, so it must stay last, behind the
      // click and the busy test. The tab flags change only when it succeeds; after a refusal they
      // keep their values and the status gives the reason.
      if (clickable_label(row, "New empty drawing", !busy).clicked && !busy && start_empty_drawing(desktop)) {
        editor.drawing_tab_chosen = true;
        editor.select_tab_open = false;
      }
      if (clickable_label(row, "Invert terrain", !busy && has_terrain).clicked && !busy && has_terrain)
        terrain_editor::invert_terrain_drawing(editor, busy);
      (void)ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height());
    }
    // 13. Where the snapshot is kept.
    if (const std::optional<std::string>& folder = desktop.user_folder())
      ui::text_label(ui, (std::filesystem::path(*folder) / kUserTerrainFile).string());
    // 14. The generation controls.
    generation_section(ui, services, busy);
    // 15 to 17. The status, the cancel and the way back.
    (void)frontend_controls::accessible_static_text(ui, editor.editor_status);
    // The rule is asked before the label is drawn, so a refusal hides the label instead of
    // disabling it. The label ignores busy, since a running operation is what it is there to stop.
    if (services.operation_cancellable && services.operation_cancellable() &&
        clickable_label(ui, "Cancel terrain operation", true).clicked && services.cancel_operation)
      services.cancel_operation();
    // Stays active while a job runs, so the user can leave the page without waiting.
    const ui::Response back = clickable_label(ui, kReturnToLandscapeText, true);
    frontend_controls::claim_dialog_focus(ui, back);
    back_clicked = back.clicked;
  });
  return back_clicked;
}

}  // namespace zk::terrain_frontend_files
