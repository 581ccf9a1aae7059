// The named terrain list: its first load, the heading, the reload row, the rows with the name field
// and the three buttons, and the dialogs at its end.
#include "zk/terrain_frontend/named_terrain_list.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "page_texts.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/lists/list_rows.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_library/named_library.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"
#include "zk/terrain_frontend/named_terrain_dialogs.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_frontend {
namespace {

using terrain_editor::NamedTerrainLibrary;
using terrain_editor::TerrainEditorState;

// Accessible name of the field; the visible label above it comes from page text 742, or from the
// longer fallback below.
constexpr std::string_view kNameFieldLabel = "Terrain name";
constexpr std::string_view kNameLabelFallback = "Terrain name (up to 32 letters, digits and spaces)";

// Makes a child region whose id is derived from the parent's id and the key, so two children of
// one parent need different keys. Layout 0 also turns on wrapping, which the button strip uses.
// Callers allocate the child's used size in the parent afterwards, so that what follows is placed
// after it.
[[nodiscard]] ui::Ui list_child(ui::Ui& ui, std::string_view key, bool disabled, std::uint8_t layout = 2) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), key);
  builder.disabled = disabled;
  builder.layout = layout;
  builder.wrap = layout == 0;
  ui::Ui region = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(region);
  return region;
}

// A label that acts when clicked, with the black focus cue.
ui::Response list_clickable_label(ui::Ui& ui, std::string_view text, bool enabled) {
  // The caller's flag can only narrow the enabled state, never widen it: inside a disabled parent
  // the label stays disabled even when the flag is true. The old state is put back before
  // returning, so the next label is not affected. The widget id comes from the text, so labels in
  // one parent need different texts.
  const bool before = ui.enabled();
  ui.set_enabled(before && enabled);
  const ui::Response response =
      ui::ui_button(ui, ui::ButtonParams{.id = ui::widget_id_with_key(ui.id(), text),
                                         .text = ui::widget_text_from_str(text),
                                         .frame = false,
                                         .small = true});
  frontend_controls::paint_focus_cue(ui, response, kCueBlack, false);
  ui.set_enabled(before);
  return response;
}

// Without a name this is a plain load of the library, as the automatic first load and the reload
// row use it; the Load button passes the chosen name.
void start_load(shell::DesktopState& desktop, const TerrainPageResources& resources,
                const std::optional<std::string>& name = std::nullopt) {
  terrain_editor_jobs::TerrainDesktop view = page_terrain_desktop(desktop, resources);
  terrain_editor_library::start_named_terrain_library_load(view, desktop.user_folder(), name);
}

// Draws rows, name field and buttons first and acts on a clicked button only at the end, when the
// whole layout has been placed.
void list_area(shell::DesktopState& desktop, TerrainEditorState& editor, ui::Ui& area,
               const TerrainPageResources& resources, bool available) {
  NamedTerrainLibrary& library = editor.named_library;
  // The names are copied once per frame, so the row index that comes back refers to exactly the
  // list that was drawn.
  std::vector<std::string> names;
  names.reserve(library.entries.size());
  for (const terrain::LibraryEntry& entry : library.entries) names.push_back(entry.name);

  ui::ScrollArea scroll;
  scroll.id_salt = ui::widget_id_from_key("named-terrain-list").value;
  scroll.max_height = kNamedListMaxHeight;
  scroll.auto_shrink_x = false;
  const ui::ScrollAreaOutput<std::optional<std::size_t>> rows =
      ui::scroll_area_show(area, scroll, [&](ui::Ui& content) {
        return lists::original_list_rows(content, std::string(kSavedTerrainsLabel), names,
                                         library.selected_name, available && area.enabled());
      });
  // A row click sets both names: with rows "Dunes" and "Hills", index 1 selects "Hills" and also
  // puts it in the name field. Typing edits current_name alone, so Load and Delete still refer to
  // the row that was chosen.
  if (rows.inner && *rows.inner < names.size()) {
    library.selected_name = names[*rows.inner];
    library.current_name = names[*rows.inner];
  }

  (void)ui::ui_label(area, ui::widget_text_from_string(page_text_or(resources, 742, kNameLabelFallback)),
                     255);
  {
    const std::string previous = library.current_name;
    ui::StringTextBuffer buffer(library.current_name);
    ui::TextEditOptions options;
    options.text = &buffer;
    options.id = ui::widget_id_with_key(area.id(), "named-terrain-name");
    options.char_limit = kNamedTerrainCharLimit;
    const ui::Response field = ui::text_edit_show(area, options);
    // This runs after the edit, so the reported value already contains what was typed in this
    // frame.
    ui::update_widget_node(area.context(), field.id, [&](ui::AccessNode& node) {
      node.label = std::string(kNameFieldLabel);
      node.value = library.current_name;
    });
    hints::accessible_text_node(area, field, page_help_text(resources, 626));
    frontend_controls::paint_focus_cue(area, field, kCueBlack, false);
  }

  ui::Ui buttons = list_child(area, "named-terrain-buttons", false, 0);
  const bool has_terrain = editor.document.current.has_value();
  const ui::Response save = list_clickable_label(buttons, kSaveNamedTerrainText, has_terrain);
  // The order of the conditions matters: std::exchange runs only when the save label can take the
  // focus. While the strip is disabled or there is no terrain, the request stays set and is
  // honoured in a later frame.
  if (buttons.enabled() && has_terrain && std::exchange(library.focus_save_control, false))
    ui::request_focus_and_scroll(save);
  // Read after the rows were handled, so a row clicked in this frame enables Load and Delete at
  // once.
  const bool chosen = library.selected_name.has_value();
  const ui::Response load = list_clickable_label(buttons, kLoadNamedTerrainText, chosen);
  const ui::Response remove = list_clickable_label(buttons, kDeleteNamedTerrainText, chosen);
  (void)ui::ui_allocate_space(area, buttons.used_rect().width(), buttons.used_rect().height());
  // The space is allocated before this return, so the layout does not jump when the strip becomes
  // disabled.
  if (!buttons.enabled()) return;
  // Save comes before Load and Load before Delete, so one frame starts at most one of them.
  if (save.clicked && has_terrain) {
    play_cue(resources, kSaveNamedCue);
    terrain_editor_jobs::TerrainDesktop view = page_terrain_desktop(desktop, resources);
    terrain_editor_storage::commit_terrain_drafts(
        view, shell::terrain_storage_services(desktop),
        terrain_editor_storage::TerrainStorageAction::BeginNameEntry);
  } else if (load.clicked && chosen) {
    play_cue(resources, kLoadNamedCue);
    // A copy, because start_load takes the name by reference and works on the same desktop that
    // owns the selection.
    const std::optional<std::string> name = library.selected_name;
    start_load(desktop, resources, name);
  } else if (remove.clicked && chosen) {
    terrain_editor_jobs::TerrainDesktop view = page_terrain_desktop(desktop, resources);
    terrain_editor_library::request_named_terrain_delete(view);
  }
}

}  // namespace

void named_terrain_list(shell::DesktopState& desktop, ui::Ui& ui, const TerrainPageResources& resources,
                        NamedListDialogs dialogs) {
  desktop.edit_terrain_editor([&](TerrainEditorState& editor) {
    NamedTerrainLibrary& library = editor.named_library;
    // Read before the automatic load. The same conditions are read again for the panel's state
    // below, because start_load may have started a job in between; reusing this value could leave
    // the panel enabled during that job.
    const bool idle = !desktop.data_job_running() && editor.terrain_job.none();
    // 1. The run's one automatic load.
    if (!library.load_requested && idle) start_load(desktop, resources);
    // 2. The heading, before anything is disabled.
    (void)ui::ui_label(ui, ui::widget_text_from_str(kNamedLibraryHeading), 255);
    // 3. The panel takes input only while nothing runs and no dialog waits.
    const bool available = !desktop.data_job_running() && editor.terrain_job.none() &&
                           std::holds_alternative<std::monostate>(library.pending_change) &&
                           !library.typed_name.has_value();
    // Kept so that the caller's own enabled state returns after the panel, whatever it was.
    const bool before = ui.enabled();
    ui.set_enabled(before && available);
    {
      // The reload row stands outside the list area, which is disabled until the library is
      // loaded; a load can therefore be asked for while there is no list to use.
      ui::Ui reload = list_child(ui, "named-terrain-reload", false);
      if (list_clickable_label(reload, kRefreshLibraryText, available).clicked && available &&
          reload.enabled())
        start_load(desktop, resources);
      (void)ui::ui_allocate_space(ui, reload.used_rect().width(), reload.used_rect().height());
    }
    {
      ui::Ui area = list_child(ui, "named-terrain-area", !library.loaded);
      list_area(desktop, editor, area, resources, available);
      (void)ui::ui_allocate_space(ui, area.used_rect().width(), area.used_rect().height());
    }
    ui.set_enabled(before);
    // Any other value leaves the dialogs to the caller, which must then draw them itself, for
    // example above a window that contains this list.
    if (dialogs == NamedListDialogs::Drawn) named_terrain_dialogs(desktop, ui.context(), resources);
  });
}

void draw_named_terrain_section(shell::DesktopState& desktop, ui::Ui& ui,
                                const TerrainPageResources& resources) {
  named_terrain_list(desktop, ui, resources, NamedListDialogs::Drawn);
}

}  // namespace zk::terrain_frontend
