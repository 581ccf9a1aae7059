// The terrain generation request behind the user's selected terrain file, remembered so that the
// setup restoration and the team editor can bring it back, and the copy rule of the terrain family's
// five landscape choices.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "zk/terrain/family_file.h"
#include "zk/terrain/selected_terrain.h"
#include "zk/terrain/terrain_code.h"

namespace zk::setup_memory {

// The Terrain editor's current selection: a landscape choice, the document's two selection flags,
// and the game-data folder the selection was made in.
struct TerrainSelection {
  terrain::FamilyCard choice{};
  bool first_flag = false;
  bool second_flag = false;
  std::optional<std::string> game_data_folder{};
};

// The selection does not belong to the scene's terrain or the current folder.
struct TerrainNotApplicable {
  friend bool operator==(const TerrainNotApplicable&, const TerrainNotApplicable&) = default;
};
// The selection belongs to it, but no generation request stands behind it.
struct TerrainWithoutRequest {
  friend bool operator==(const TerrainWithoutRequest&, const TerrainWithoutRequest&) = default;
};
// The request to generate it again (its drawing flag clear), with the document's second flag.
struct RememberedTerrain {
  terrain::TerrainRequest request{};
  bool present = true;
  bool second_flag = false;
  friend bool operator==(const RememberedTerrain&, const RememberedTerrain&) = default;
};

using RememberedTerrainRequest = std::variant<TerrainNotApplicable, TerrainWithoutRequest, RememberedTerrain>;

// Reads the scene's terrain file text, the Terrain editor's selection and the current game-data
// folder; changes nothing.
[[nodiscard]] RememberedTerrainRequest remembered_terrain_request(
    std::string_view scene_terrain_file, const std::optional<TerrainSelection>& selection,
    const std::optional<std::string>& game_data_folder);

// A field-by-field copy of a family's five landscape choices: texts duplicated, the shared drawings
// and labels shared, the scalars copied.
[[nodiscard]] std::array<terrain::FamilyCard, terrain::kFamilyCards> copy_landscape_choices(
    const std::array<terrain::FamilyCard, terrain::kFamilyCards>& choices);

}  // namespace zk::setup_memory
