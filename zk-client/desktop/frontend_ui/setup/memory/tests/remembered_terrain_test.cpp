// The remembered terrain request's three outcomes, and the copy of the landscape choices that
// shares their buffers.
#include "zk/setup_memory/remembered_terrain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zk::setup_memory {
namespace {

// Checks which outcome `remembered_terrain_request` gives and what `copy_landscape_choices`
// duplicates or shares. `generated_in` builds a selection that is remembered when the file and the
// folder match, and the tests then vary the file, the folders or the flags. Outcomes are told
// apart by the variant's index: 0 for not applicable, 1 for terrain without a request, 2 for a
// remembered one.
TerrainSelection generated_in(std::optional<std::string> folder) {
  TerrainSelection selection;
  selection.choice.request.theme = "Fixture";
  selection.choice.request.water = "blue";
  selection.choice.request.shape_seed = 1234;
  selection.first_flag = true;
  selection.second_flag = true;
  selection.game_data_folder = std::move(folder);
  return selection;
}

TEST(RememberedTerrainRequest, TheOutcomeOfEachCase) {
  const std::optional<std::string> here = "/games/tumbets";
  struct Case {
    std::string name;
    std::string file;
    std::optional<TerrainSelection> selection;
    std::optional<std::string> folder;
    std::size_t outcome;  // the variant's index
  };
  // `drawn` and `unflagged` each fail a different half of one condition, so each must give 1 by
  // itself.
  TerrainSelection drawn = generated_in(here);
  drawn.choice.request.drawing_mode = 1;
  TerrainSelection unflagged = generated_in(here);
  unflagged.first_flag = false;
  // The lower-case file is paired with `drawn`, which would give 1 if the name matched; the 0
  // shows that the name is tested before the flags. Two absent folders match and give 2, while one
  // absent folder gives 0.
  const std::vector<Case> cases = {
      {"generated here", "UserTerrain/Selected.lnd", generated_in(here), here, 2},
      {"same folder with a trailing separator", "UserTerrain/Selected.lnd", generated_in("/games/tumbets/"),
       here, 2},
      {"request flag set", "UserTerrain/Selected.lnd", drawn, here, 1},
      {"first selection flag clear", "UserTerrain/Selected.lnd", unflagged, here, 1},
      {"file in lower case", "userterrain/selected.lnd", drawn, here, 0},
      {"other separator", "UserTerrain\\Selected.lnd", generated_in(here), here, 0},
      {"no selection", "UserTerrain/Selected.lnd", std::nullopt, here, 0},
      {"selection without a folder", "UserTerrain/Selected.lnd", generated_in(std::nullopt), here, 0},
      {"no current folder", "UserTerrain/Selected.lnd", generated_in(here), std::nullopt, 0},
      {"neither folder known", "UserTerrain/Selected.lnd", generated_in(std::nullopt), std::nullopt, 2},
      {"another folder", "UserTerrain/Selected.lnd", generated_in("/games/other"), here, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(remembered_terrain_request(c.file, c.selection, c.folder).index(), c.outcome) << c.name;
  }
}

TEST(RememberedTerrainRequest, TheRequestIsACopyWithItsDrawingFlagClear) {
  TerrainSelection selection = generated_in("/games/tumbets");
  // The helper sets this flag, so clearing it shows that the result follows the selection and not
  // a fixed value.
  selection.second_flag = false;
  const RememberedTerrainRequest outcome =
      remembered_terrain_request("UserTerrain/Selected.lnd", selection, std::string("/games/tumbets"));
  const auto* remembered = std::get_if<RememberedTerrain>(&outcome);
  ASSERT_NE(remembered, nullptr);
  // The whole request can be equal because its drawing mode was not raised to begin with.
  EXPECT_EQ(remembered->request, selection.choice.request);
  EXPECT_EQ(remembered->request.drawing_mode, 0);
  EXPECT_TRUE(remembered->present);
  EXPECT_FALSE(remembered->second_flag);
}

TEST(CopyLandscapeChoices, TextsCopiedBuffersShared) {
  std::array<terrain::FamilyCard, terrain::kFamilyCards> choices;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    choices[i].request.theme = "Theme" + std::to_string(i);
    // The preferences run 0, 1, 2 and start again, so neighbouring cards differ and a copy from
    // the wrong index shows.
    choices[i].preference = static_cast<std::uint8_t>(i % 3);
    choices[i].label = std::make_shared<const std::string>("Card " + std::to_string(i));
  }
  const auto copy = copy_landscape_choices(choices);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    EXPECT_EQ(copy[i].request, choices[i].request);
    EXPECT_EQ(copy[i].preference, choices[i].preference);
    // The addresses are compared, not the texts: equal text in a new buffer would fail here.
    EXPECT_EQ(copy[i].label.get(), choices[i].label.get());
    // Separate addresses show that the copy owns its theme, so changing the source later cannot
    // alter it.
    EXPECT_NE(copy[i].request.theme.data(), choices[i].request.theme.data());
  }
}

}  // namespace
}  // namespace zk::setup_memory
