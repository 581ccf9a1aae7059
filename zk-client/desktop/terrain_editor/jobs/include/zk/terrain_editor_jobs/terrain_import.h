// The terrain editor's imports as terrain jobs: a landscape, drawing or bitmap named by the editor's
// import fields, or the earlier game's five starting terrains, read on the data worker from a user
// import folder or from the opened game data; and the test whether the Setup's selected landscape
// can be regenerated now. Every refusal is a sentence in `editor_status` and leaves the document,
// the Setup and the import fields as they were.
#pragma once

#include <string_view>

#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::terrain_editor_jobs {

inline constexpr std::string_view kStartLibraryFile = "Levels/start.dat";
inline constexpr std::string_view kOriginalLandscapeFile = "data/land.dat";
inline constexpr std::string_view kStartLibraryNeedsGameDataText =
    "Starting-terrain libraries use the selected game-data folder and its checked theme/water catalogue. "
    "Clear the user import folder for this format.";
inline constexpr std::string_view kNoImportSourceText =
    "Choose your original game-data folder or a user import folder first.";
inline constexpr std::string_view kImportStartedText =
    "Loading terrain or drawing… Current terrain retained on error or cancellation.";

// Blank: empty or only white space.
[[nodiscard]] bool blank_text(std::string_view text) noexcept;

// Starts the import the fields describe as a kind 3 terrain job.
void start_terrain_import(TerrainDesktop& desktop);

// Imports "Levels/start.dat" of the game data as the starting-terrain library; the import fields
// are given back their values whatever the outcome.
void load_original_start_library(TerrainDesktop& desktop);

// True when the Setup's selected landscape can be regenerated now.
[[nodiscard]] bool can_regenerate_selected_landscape(const TerrainDesktop& desktop);

}  // namespace zk::terrain_editor_jobs
