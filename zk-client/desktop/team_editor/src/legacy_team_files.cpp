// The legacy team files section.
#include "zk/team_editor/legacy_team_files.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/base/ascii.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/lists/focus_visible.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::team_editor {

namespace {

// Finds legacy team files in the asset store's index and draws the section where one is picked or
// its name is typed. A listing is a cursor over the index with a budget, and legacy_team_files
// drains it into a list of paths. The section takes such a list, writes the choice to the shared
// state's file name and reports through its changed flag, leaving the opening of the file to the
// caller.
constexpr std::string_view kTeamFilesKey = "original-team-files";
constexpr std::string_view kTeamFilePathKey = "original-team-file-path";
constexpr std::string_view kTeamSuffix = ".st1";
// The path field edits a name relative to the game-data folder.
constexpr std::uint64_t kTeamFilePathLimit = 4096;
constexpr ui::Color32 kCueBlack = ui::Color32::rgba(0, 0, 0, 255);

[[nodiscard]] bool ends_with_team_suffix(std::string_view path) {
  // The length is tested first, since subtracting 4 from a shorter size would wrap around.
  // TEAM.ST1 has 8 characters, so its last 4 are compared and match regardless of case.
  return path.size() >= kTeamSuffix.size() &&
         base::ascii_equal_ignoring_case(path.substr(path.size() - kTeamSuffix.size()), kTeamSuffix);
}

}  // namespace

// Holds iterators into the store's index, so the store must outlive the listing and its index must
// not change meanwhile.
LegacyTeamFileListing legacy_team_file_listing(const assets::AssetStore& store, std::size_t limit) noexcept {
  return {store.index.begin(), store.index.end(), limit};
}

std::optional<std::string> next_legacy_team_file(LegacyTeamFileListing& listing) {
  if (listing.remaining == 0) return std::nullopt;
  // Counts calls, not entries passed over: a limit of 2 yields at most two files, however many
  // other entries lie between them.
  --listing.remaining;
  while (listing.next != listing.end) {
    // Steps on before testing, so the next call resumes behind the entry just returned.
    const assets::AssetIndexEntry& entry = (listing.next++)->second;
    if (!entry.stamp.directory && ends_with_team_suffix(entry.path)) return entry.path;
  }
  return std::nullopt;
}

std::vector<std::string> legacy_team_files(const assets::AssetStore* store) {
  std::vector<std::string> files;
  if (store == nullptr) return files;
  LegacyTeamFileListing listing = legacy_team_file_listing(*store, kMaxLegacyTeamRows);
  while (std::optional<std::string> file = next_legacy_team_file(listing)) files.push_back(std::move(*file));
  return files;
}

void legacy_team_files_section(ui::Ui& ui, LegacyTeamFilesState& state, std::vector<std::string> files,
                               bool folder_chosen, bool enabled) {
  // Reset on entry, so the flag speaks for this call alone.
  state.changed = false;
  (void)ui::ui_separator(ui);
  (void)ui::ui_label(ui, "Open legacy teams");
  if (files.empty()) {
    (void)ui::ui_label(ui, folder_chosen ? "No ST1 files were found. Enter a known legacy filename below."
                                         : "Choose original data in Settings to add legacy teams.");
  }
  ui::UiBuilder builder;
  builder.disabled = !enabled;
  // Disabling covers the popup in this child region; the filename field below is drawn in the
  // parent.
  ui::Ui region = ui::ui_new_child(ui, builder);
  ui::ChoicePopup popup{ui::widget_id_from_key(kTeamFilesKey), ui::widget_text_from_string(state.file_name)};
  const ui::ChoicePopupResponse response = ui::choice_popup(region, std::move(popup), [&](ui::Ui& list) {
    for (std::string& file : files) {
      // The label is copied first because the row takes the path by move.
      const std::string label = file;
      if (ui::popup_choice_row(list, state.file_name, std::move(file), label).changed) state.changed = true;
    }
  });
  (void)ui::ui_allocate_space(ui, region.used_rect().width(), region.used_rect().height());
  ui::ControlInfo info;
  info.kind = ui::kKindComboBox;
  info.label = "Legacy team file";
  info.value_text = state.file_name;
  info.enabled = response.anchor.interactive;
  ui::describe_widget_node(ui.context(), response.anchor.id, response.anchor.rect, std::move(info));
  frontend_controls::paint_focus_cue(region, response.anchor, kCueBlack, true);

  bool typed = false;
  lists::labelled_text_field(ui, "Legacy ST1 filename in the selected game-data folder", kTeamFilePathKey,
                             state.file_name, kTeamFilePathLimit, typed);
  // Adds to the popup's result and never clears it.
  if (typed) state.changed = true;
}

}  // namespace zk::team_editor
