// The terrain editor's drop-downs.
#include "zk/terrain_editor/terrain_choices.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/assets/folder_search.h"
#include "zk/base/ascii.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::terrain_editor {

namespace {

constexpr std::string_view kImportFormatCaption = "Import format";
// The position of a label is the numeric value of its `TerrainImportKind`. Both the lookup and the
// drop-down rows rely on this, so a new kind needs its label at the same position.
constexpr std::array<std::string_view, 4> kImportFormatLabels = {
    "Complete landscape (LND)", "Monochrome drawing (IMG)", "Monochrome bitmap (BMP)",
    "Original five-terrain library (start.dat)"};
constexpr ui::Color32 kCueBlack = ui::Color32::rgba(0, 0, 0, 255);

}  // namespace

// A value past the end of the table gets the first label, so a format out of range cannot read
// outside the array.
std::string_view terrain_import_format_label(TerrainImportKind format) {
  const auto index = static_cast<std::size_t>(format);
  return index < kImportFormatLabels.size() ? kImportFormatLabels[index] : kImportFormatLabels[0];
}

// The whole path is compared, ignoring case, not just the file name: "LEVELS/Start.dat" matches,
// but "backup/levels/start.dat" does not. Everything unmatched, including the ".lnd" files, is
// taken as a complete landscape.
TerrainImportKind import_format_for_picked_file(std::string_view path) {
  if (base::ascii_equal_ignoring_case(path, "levels/start.dat"))
    return TerrainImportKind::StartingTerrainLibrary;
  if (base::ascii_equal_ignoring_case(path, "levels/preview.dat") ||
      base::ascii_equal_ignoring_case(path, "levels/grafitti.dat"))
    return TerrainImportKind::MonochromeDrawing;
  return TerrainImportKind::CompleteLandscape;
}

// Draws the caption, then the drop-down in a child region, and returns the drop-down's response.
// Its `changed` flag is worked out here, so callers can rely on it to mean that `format` has a new
// value.
ui::Response terrain_import_format_dropdown(ui::Ui& ui, TerrainImportKind& format, bool enabled,
                                            std::string_view key) {
  const ui::Response caption = ui::ui_label(ui, std::string(kImportFormatCaption));
  ui::UiBuilder builder;
  // Disabling applies to the child region only; the caption is drawn in the parent and does not
  // depend on `enabled`.
  builder.disabled = !enabled;
  ui::Ui scope = ui::ui_new_child(ui, builder);
  // Kept for the comparison at the end: picking the format that is already set does not count as a
  // change.
  const TerrainImportKind before = format;
  ui::ChoicePopup popup{ui::widget_id_from_key(key),
                        ui::widget_text_from_str(terrain_import_format_label(format))};
  ui::ChoicePopupResponse response = ui::choice_popup(scope, std::move(popup), [&](ui::Ui& list) {
    // The row number is cast straight to the format, which is the reverse of the lookup in
    // `terrain_import_format_label`.
    for (std::uint8_t n = 0; n < kImportFormatLabels.size(); ++n)
      (void)ui::popup_value_row(list, format, static_cast<TerrainImportKind>(n), kImportFormatLabels[n]);
  });
  (void)ui::ui_allocate_space(ui, scope.used_rect().width(), scope.used_rect().height());
  ui::ControlInfo info;
  info.kind = ui::kKindComboBox;
  info.label = std::string(kImportFormatCaption);
  // Read after the popup has run, so the accessible value includes a choice made in this frame.
  info.value_text = std::string(terrain_import_format_label(format));
  info.enabled = response.anchor.interactive;
  ui::describe_widget_node(ui.context(), response.anchor.id, response.anchor.rect, std::move(info));
  (void)ui::set_widget_labelled_by(response.anchor, caption.id);
  frontend_controls::paint_focus_cue(scope, response.anchor, kCueBlack, true);
  response.anchor.changed = format != before;
  return response.anchor;
}

// Returns the stored paths in the order of the store's index. A limit of 0 gives an empty list,
// and when the limit is reached the rest of the index is not looked at.
std::vector<std::string> game_data_terrain_files(const assets::AssetStore& store, std::size_t limit) {
  static constexpr std::array<std::string_view, 4> kNamedFiles = {
      "data/land.dat", "levels/start.dat", "levels/preview.dat", "levels/grafitti.dat"};
  constexpr std::string_view kLandscapeSuffix = ".lnd";
  std::vector<std::string> files;
  for (const auto& [key, entry] : store.index) {
    if (files.size() >= limit) break;
    if (entry.stamp.directory || entry.path.empty()) continue;
    const std::string_view path = entry.path;
    // Landscape files are found by their ending, in whatever folder they lie. The size test comes
    // first because the subtraction below would wrap around for a path shorter than the ending.
    const bool landscape =
        path.size() >= kLandscapeSuffix.size() &&
        base::ascii_equal_ignoring_case(path.substr(path.size() - kLandscapeSuffix.size()), kLandscapeSuffix);
    // The other files must match a full path. `import_format_for_picked_file` later uses three of
    // these names to choose a format, so the spellings in both places belong together.
    const bool named = std::ranges::any_of(
        kNamedFiles, [&](std::string_view name) { return base::ascii_equal_ignoring_case(path, name); });
    if (landscape || named) files.push_back(entry.path);
  }
  return files;
}

// The iteration holds its own position and ends with an empty optional; a store without water
// folders gives an empty list.
std::vector<std::string> terrain_water_folders(const assets::AssetStore& store) {
  std::vector<std::string> folders;
  assets::AssetFolderIteration iteration = assets::water_folder_iteration(store);
  while (std::optional<std::string> folder = assets::next_water_folder(iteration))
    folders.push_back(std::move(*folder));
  return folders;
}

// Edits `current` in place and reports through `changed` whether a row altered it. A value that is
// not among `folders` still shows as the current text.
ui::Response terrain_folder_choice(ui::Ui& ui, std::string_view key, std::string_view caption,
                                   std::string& current, const std::vector<std::string>& folders) {
  (void)ui::ui_label(ui, std::string(caption));
  bool changed = false;
  ui::ChoicePopup popup{ui::widget_id_from_key(key), ui::widget_text_from_string(current)};
  ui::ChoicePopupResponse response = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    // The flag is only ever set here, not assigned, so an unchanged row further down cannot clear
    // the change made by an earlier one.
    for (const std::string& folder : folders)
      if (ui::popup_choice_row(list, current, folder, folder).changed) changed = true;
  });
  const std::string label(caption);
  // Only the label of the existing accessibility node is replaced; the rest of what the popup put
  // there stays.
  ui::update_widget_node(ui.context(), response.anchor.id, [&](ui::AccessNode& node) { node.label = label; });
  response.anchor.changed = changed;
  return response.anchor;
}

}  // namespace zk::terrain_editor
