// The import section: heading, the candidate drop-down and its choice, the two fields, the format,
// the import buttons, the retained Library terrain and the terrain browser card.
#include "zk/terrain_editor_panel/import_browser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/base/ascii.h"
#include "zk/data_source/data_source_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_choices.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_browser/terrain_browser_card.h"
#include "zk/terrain_editor_family/chooser_previews.h"
#include "zk/terrain_editor_family_types/family_types.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_editor_jobs/terrain_import.h"
#include "zk/terrain_editor_panel/panel_widgets.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::terrain_editor_panel {

namespace {

using terrain_editor::TerrainImportKind;

constexpr float kBrowserHeadingSize = 22.0F;
constexpr float kBrowserNoteSize = 11.0F;
constexpr std::uint8_t kBrowserWrap = 255;
constexpr std::string_view kImportKindKey = "terrain-import-kind";

ui::Response browser_label(ui::Ui& ui, std::string_view text, std::optional<float> size) {
  ui::WidgetText label = ui::widget_text_from_str(text);
  if (size) label.size = *size;
  return ui::ui_label(ui, std::move(label), kBrowserWrap);
}

// The candidate drop-down: the chosen path, also when it is the current filename, or nothing.
std::optional<std::string> original_file_choice(ui::Ui& ui, const std::string& current,
                                                const std::vector<std::string>& candidates) {
  const ui::Response caption = browser_label(ui, kOriginalFileCaption, std::nullopt);
  std::optional<std::string> chosen;
  ui::ChoicePopup popup{ui::widget_id_from_key("terrain-original-browser"),
                        ui::widget_text_from_string(current)};
  const ui::ChoicePopupResponse response = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    for (const std::string& path : candidates)
      if (ui::popup_row(list, path == current, path).clicked) chosen = path;
  });
  (void)ui::set_widget_labelled_by(response.anchor, caption.id);
  const std::string label(kOriginalFileCaption);
  ui::update_widget_node(ui.context(), response.anchor.id, [&](ui::AccessNode& node) { node.label = label; });
  keep_terrain_control_in_view(ui, response.anchor);
  return chosen;
}

void start_import(shell::DesktopState& desktop) {
  terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop);
  terrain_editor_jobs::start_terrain_import(view);
}

// The card's services over the panel: its buttons are the panel's, a type change and a chosen card
// go to the family's own operations.
terrain_editor_browser::TerrainBrowserServices card_services(shell::DesktopState& desktop, ui::Ui& ui) {
  terrain_editor_browser::TerrainBrowserServices services;
  services.change_family_type = [&desktop, &ui](std::uint8_t type) -> std::optional<std::string> {
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop);
    std::expected<void, std::string> changed =
        terrain_editor_family_types::apply_family_type(view, &ui.context(), type);
    if (!changed) return std::move(changed).error();
    return std::nullopt;
  };
  services.choose_card = [&desktop](std::size_t index) {
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop);
    terrain_editor_jobs::submit_landscape_job(view, index);
  };
  services.build_chooser_previews = [&desktop, &ui] {
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop);
    terrain_editor_family::build_chooser_previews(view, ui.context());
  };
  services.button = [](ui::Ui& region, std::string_view text, bool enabled) {
    return terrain_button(region, text, enabled);
  };
  return services;
}

}  // namespace

void draw_terrain_import_browser(shell::DesktopState& desktop, ui::Ui& ui) {
  desktop.edit_terrain_editor([&](terrain_editor::TerrainEditorState& editor) {
    const std::shared_ptr<const assets::AssetStore> store = desktop.data().asset_store();

    // 1 to 3. The candidates are listed again on every frame, open or not.
    (void)browser_label(ui, kImportHeading, kBrowserHeadingSize);
    const std::vector<std::string> candidates =
        store != nullptr ? terrain_editor::game_data_terrain_files(*store, kImportCandidateLimit)
                         : std::vector<std::string>{};
    (void)browser_label(ui, kImportListNote, kBrowserNoteSize);
    // 4 to 6. A chosen file belongs to the game data; its name says how it is read.
    if (std::optional<std::string> chosen = original_file_choice(ui, editor.import_file, candidates)) {
      editor.import_kind = terrain_editor::import_format_for_picked_file(*chosen);
      editor.import_file = std::move(*chosen);
      editor.import_root.clear();
    }
    // 7 and 8. Typing changes neither the format nor the other field.
    terrain_text_field(ui, kImportFileLabel, "terrain-import-file", editor.import_file);
    terrain_text_field(ui, kImportRootLabel, "terrain-import-root", editor.import_root);
    // 9 and 10.
    keep_terrain_control_in_view(
        ui, terrain_editor::terrain_import_format_dropdown(ui, editor.import_kind, true, kImportKindKey));
    if (terrain_button(ui, kLoadSelectedLabel, true).clicked) start_import(desktop);
    // 11. The fields keep the starting library afterwards, so that the next frame shows what loaded.
    if (terrain_button(ui, kBrowseStartingLabel, store != nullptr).clicked) {
      editor.import_file = std::string(terrain_editor_jobs::kStartLibraryFile);
      editor.import_root.clear();
      editor.import_kind = TerrainImportKind::StartingTerrainLibrary;
      start_import(desktop);
    }
    // 12 and 13.
    (void)browser_label(ui, kImportDrawingNote, kBrowserNoteSize);
    if (editor.handoff_terrain && terrain_button(ui, kRetainedLibraryLabel, true).clicked) {
      terrain_document::replace_terrain_drawing(editor.document,
                                                terrain::copy_terrain_request(*editor.handoff_terrain));
      terrain_editor::refresh_terrain_fields(editor);
    }
    // 14.
    terrain_editor_browser::terrain_browser_card(editor, ui, card_services(desktop, ui));
  });
}

}  // namespace zk::terrain_editor_panel
