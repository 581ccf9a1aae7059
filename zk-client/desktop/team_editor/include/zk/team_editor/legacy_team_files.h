// The legacy team files section of the original-style team editor: the drop-down of the ".st1"
// files in the selected game-data folder and the filename field that edits the same name. The
// page's "Add legacy teams" action imports the file named there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"

namespace zk::ui {
class Ui;
}

namespace zk::team_editor {

inline constexpr std::size_t kMaxLegacyTeamRows = 128;

// What the section reads and writes of the page.
struct LegacyTeamFilesState {
  // The legacy team file name, relative to the game-data folder; empty when none is set.
  std::string file_name;
  // Whether the name changed in this frame.
  bool changed = false;
};

// A walk over the game-data folder's index for its team files: the next entry to look at, the end,
// and how many more names the caller takes.
struct LegacyTeamFileListing {
  using Entries = decltype(assets::AssetStore::index);
  Entries::const_iterator next;
  Entries::const_iterator end;
  std::size_t remaining = 0;
};

// A listing of at most `limit` names over the store's whole index.
[[nodiscard]] LegacyTeamFileListing legacy_team_file_listing(const assets::AssetStore& store,
                                                             std::size_t limit) noexcept;

// The stored relative path (its letter case kept) of the next file entry whose path, lower-cased in
// its ASCII letters, ends in ".st1"; folders and shorter paths never match. None once the remaining
// count is spent (each call spends one) or the entries run out.
[[nodiscard]] std::optional<std::string> next_legacy_team_file(LegacyTeamFileListing& listing);

// The relative paths, as spelled on disk, of the first 128 files whose path ends in ".st1" (ASCII
// letters in any case), in the folder index's order; none without a store.
[[nodiscard]] std::vector<std::string> legacy_team_files(const assets::AssetStore* store);

// Draws the section. `files` is built afresh by the page every frame; `enabled` is false while a
// background data job is pending.
void legacy_team_files_section(ui::Ui& ui, LegacyTeamFilesState& state, std::vector<std::string> files,
                               bool folder_chosen, bool enabled);

}  // namespace zk::team_editor
