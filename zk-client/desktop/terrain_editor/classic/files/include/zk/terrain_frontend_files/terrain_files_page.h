// The "Files and tools" page of the original-style terrain page: the game data's landscape files
// (at most 128, in index order and their own letter case), the import file, folder and format with
// "Load selected terrain or drawing", the five original starting terrains, the retained Library
// terrain, the named terrain list, the quick snapshot ("Save terrain", "Restore saved terrain",
// "New empty drawing", "Invert terrain"), the additional generation controls, the status line, the
// cancel of the terrain operation and the way back to the landscape. It keeps nothing of its own;
// loads, saves and restores run as the editor's jobs and come back through the job pump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zk::assets {
struct AssetStore;
}
namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class Ui;
}

namespace zk::terrain_frontend_files {

inline constexpr std::size_t kListedLandscapes = 128;
inline constexpr std::string_view kNoDataFolderText =
    "No original data folder is selected. Enter a user filename and folder below, or choose original data "
    "in Settings.";
inline constexpr std::string_view kNoLandscapesText =
    "No landscapes were found in the selected data folder. Enter a filename and optional user folder below.";
inline constexpr std::string_view kReturnToLandscapeText = "Return to landscape";
inline constexpr std::string_view kGenerationSectionText = "Additional generation controls";

// The parts of the page that other libraries draw or decide: the named terrain list, the generation
// controls, and the terrain page's cancel rule and action. An absent part is left out.
struct TerrainFilesServices {
  std::function<void(std::uint8_t cue)> frontend_sound;
  std::function<void(ui::Ui& ui)> named_terrain_list;
  std::function<void(ui::Ui& ui)> generation_controls;
  std::function<bool()> operation_cancellable;
  std::function<void()> cancel_operation;
};

// The game data's landscape files: ".lnd" files and the four landscape files of the earlier game,
// at most 128.
[[nodiscard]] std::vector<std::string> list_original_landscapes(const assets::AssetStore& store);

// A chosen row: the format its lower-cased name implies, the row's path, the typed folder emptied.
void choose_original_landscape(shell::DesktopState& desktop, const std::string& path);

// "New empty drawing": an empty 1920 × 696 drawing with the typed code's request and the current
// terrain's landscape type, the old terrain going to the undo history; a code that does not parse
// or a drawing that cannot be imported changes only the status.
[[nodiscard]] bool start_empty_drawing(shell::DesktopState& desktop);

// One frame of the page in the window's region; true only in the frame "Return to landscape" is
// activated.
bool terrain_files_page(shell::DesktopState& desktop, ui::Ui& ui, const TerrainFilesServices& services);

}  // namespace zk::terrain_frontend_files
