// The remembered terrain request and the copy of the landscape choices.
#include "zk/setup_memory/remembered_terrain.h"

#include "zk/data_source/result_pump.h"

namespace zk::setup_memory {

// Decides whether the setup's terrain file still stands for a generated landscape, and copies the
// landscape cards. The request is settled by elimination: the file name and the folders must match
// before the drawing mode and the first flag choose between no request and a copy of it.
RememberedTerrainRequest remembered_terrain_request(std::string_view scene_terrain_file,
                                                    const std::optional<TerrainSelection>& selection,
                                                    const std::optional<std::string>& game_data_folder) {
  // The file text is compared exactly: another spelling names a file the user chose by hand.
  if (scene_terrain_file != terrain::kSelectedUserTerrain || !selection) return TerrainNotApplicable{};
  // Two absent folders count as a match and go on to the flags. Past this test a current folder
  // implies a recorded one, so the next condition may dereference both.
  if (selection->game_data_folder.has_value() != game_data_folder.has_value()) return TerrainNotApplicable{};
  if (game_data_folder && !data_source::same_folder(*selection->game_data_folder, *game_data_folder))
    return TerrainNotApplicable{};
  if (selection->choice.request.drawing_mode != 0 || !selection->first_flag) return TerrainWithoutRequest{};
  RememberedTerrain remembered;
  remembered.request = selection->choice.request;
  remembered.request.drawing_mode = 0;
  remembered.second_flag = selection->second_flag;
  return remembered;
}

std::array<terrain::FamilyCard, terrain::kFamilyCards> copy_landscape_choices(
    const std::array<terrain::FamilyCard, terrain::kFamilyCards>& choices) {
  std::array<terrain::FamilyCard, terrain::kFamilyCards> copy;
  // The label is a shared pointer, so both cards point at one text, while the request's strings
  // are duplicated.
  for (std::size_t i = 0; i < choices.size(); ++i) {
    copy[i].request = choices[i].request;
    copy[i].drawing = choices[i].drawing;
    copy[i].preference = choices[i].preference;
    copy[i].label = choices[i].label;
  }
  return copy;
}

}  // namespace zk::setup_memory
