// The Play page's terrain: which terrain the battle will use (the one being prepared, else the saved
// selection of the shared landscape), the one queued change the user asked for, and the request that
// change turns into. The page draws these values; the preparation itself runs on the data job.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/terrain/selected_terrain.h"
#include "zk/terrain/terrain_code.h"

namespace zk::play_terrain {

inline constexpr std::uint8_t kOpenTerrain = 0;
inline constexpr std::uint8_t kCavernTerrain = 1;
inline constexpr std::uint8_t kUnknownKind = 2;

// The record of the terrain last prepared as the shared landscape.
struct SavedTerrainSelection {
  terrain::TerrainRequest request{};
  std::uint8_t kind = kOpenTerrain;
  bool drawn = false;
  std::optional<std::string> code{};
  bool withdrawn = false;
  // The game-data folder the selection was made for.
  std::optional<std::string> data_folder{};
};

// Whether two folder paths name the same folder: compared component by component, a leading '/' or
// '\' counting as a root.
[[nodiscard]] bool same_folder_path(std::string_view a, std::string_view b);

// The saved selection when the landscape path is exactly the selected landscape, the record was made
// for the current folder (both unknown, or both known and the same) and is not withdrawn.
[[nodiscard]] const SavedTerrainSelection* saved_terrain_selection(
    std::string_view landscape_path, const std::optional<SavedTerrainSelection>& saved,
    const std::optional<std::string>& current_folder);

struct SelectedTerrain {
  std::optional<std::string> code{};
  std::optional<std::string> theme{};
  std::optional<std::string> water{};
  std::uint8_t kind = kUnknownKind;
  bool preparing = false;
  bool drawn = false;
  friend bool operator==(const SelectedTerrain&, const SelectedTerrain&) = default;
};

// What the selection is read from.
struct TerrainSelectionInputs {
  bool on_setup_page = true;
  bool terrain_pending = false;
  // The terrain being prepared for the setup, once its preparation has started.
  const SavedTerrainSelection* requested = nullptr;
  std::string_view landscape_path{};
  const std::optional<SavedTerrainSelection>* saved = nullptr;
  const std::optional<std::string>* current_folder = nullptr;
};
[[nodiscard]] SelectedTerrain selected_play_terrain(const TerrainSelectionInputs& inputs);

// The one queued change: a new shape, open or cavern, or another theme folder.
struct PlayTerrainChange {
  enum class Kind : std::uint8_t { NewTerrain = 0, Kind = 1, Theme = 2 };
  Kind kind = Kind::NewTerrain;
  bool cavern = false;
  std::string theme{};
  friend bool operator==(const PlayTerrainChange&, const PlayTerrainChange&) = default;
};

// The theme and kind the widgets show: a queued change's, else the selection's.
[[nodiscard]] std::optional<std::string> shown_theme(const SelectedTerrain& selected,
                                                     const std::optional<PlayTerrainChange>& queued);
[[nodiscard]] std::uint8_t shown_kind(const SelectedTerrain& selected,
                                      const std::optional<PlayTerrainChange>& queued);

// The theme a step of the theme stepper queues: the neighbour of the shown theme in the list (found
// by whole name, ASCII case-insensitively, wrapping at the ends), or the last (−1) or first (+1)
// entry when the shown theme is unknown. None for an empty list.
[[nodiscard]] std::optional<std::string> step_theme(std::span<const std::string> themes,
                                                    const std::optional<std::string>& shown,
                                                    std::int32_t step);

// Leading '-' dropped, every space, '-' and '_' a space, each word capitalised ("--lava" is "Lava",
// "dark_CAVE" is "Dark Cave").
[[nodiscard]] std::string folder_display_name(std::string_view folder);
// The last component of a folder path (after the last '/' or '\').
[[nodiscard]] std::string_view last_path_component(std::string_view path);

// The caption above the preview: "Drawn terrain", "Code {}", "Preparing…" or "Original landscape".
[[nodiscard]] std::string terrain_caption(const SelectedTerrain& selected);
// The ready check's "Terrain" value, given the display name of the selection's theme when known.
[[nodiscard]] std::string terrain_row_text(const SelectedTerrain& selected,
                                           const std::optional<std::string>& theme_name);

// What a change is made of: the setup's current request (when its landscape was prepared from one)
// with the kind mode stored with it, the data folder's theme and water folders, the clock value and
// the front-end random state.
struct TerrainPlanInputs {
  const terrain::TerrainRequest* current = nullptr;
  std::optional<terrain::LandscapeMode> stored_mode{};
  std::span<const std::string> themes{};
  std::span<const std::string> waters{};
  std::uint32_t clock = 0;
};
struct TerrainPlan {
  terrain::TerrainRequest request{};
  terrain::LandscapeMode mode = terrain::LandscapeMode::Random;
  // Random values were drawn: the advanced state goes with the request.
  bool drew = false;
};
inline constexpr std::string_view kNoThemesOrWater = "This data folder has no terrain themes or water.";
inline constexpr std::uint8_t kDefaultObjectAmount = 50;
[[nodiscard]] std::expected<TerrainPlan, std::string> plan_play_terrain(const PlayTerrainChange& change,
                                                                        const TerrainPlanInputs& inputs,
                                                                        terrain::FrontendRandom& random);

}  // namespace zk::play_terrain
