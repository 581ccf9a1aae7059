// The terrain selection's worked examples: the saved selection's tests, the caption, the theme
// stepper's wrap, the theme names and the requests a change makes.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "zk/play_terrain/play_terrain.h"

namespace zk::play_terrain {
namespace {

// Checks the selection, display and planning functions on small hand-made values, with no page or
// data job involved. saved_for builds the common record, which the tests then alter in one respect
// at a time: its folder, stored code, seed or withdrawn mark. The planning tests hand in a seeded
// FrontendRandom and compare its state or its draws, since how many values a change consumes is
// part of the result.
SavedTerrainSelection saved_for(std::optional<std::string> folder) {
  SavedTerrainSelection saved;
  saved.request.theme = "Data/LEVEL/Forest";
  saved.request.water = "Data/Water/blue";
  saved.request.shape_seed = 0x12345678;
  saved.request.roughness_short = 0x1A;
  saved.request.roughness_long = 0x2B;
  saved.data_folder = std::move(folder);
  return saved;
}

TEST(PlayTerrain, TheSavedSelectionNeedsTheExactPathAndTheSameFolder) {
  const std::optional<SavedTerrainSelection> saved = saved_for(std::string("/games/t2"));
  // The doubled and trailing slashes vanish when the path is split, so this still names the
  // record's folder.
  const std::optional<std::string> folder = std::string("/games//t2/");
  EXPECT_NE(saved_terrain_selection("UserTerrain/Selected.lnd", saved, folder), nullptr);
  // The landscape path is compared exactly, so a single letter in another case is enough to lose
  // the selection.
  EXPECT_EQ(saved_terrain_selection("UserTerrain/selected.lnd", saved, folder), nullptr);
  EXPECT_EQ(saved_terrain_selection("usERTERRAIN/Selected.LND", saved, folder), nullptr);
  EXPECT_EQ(saved_terrain_selection("UserTerrain/Selected.lnd", saved, std::string("/games/other")), nullptr);
  EXPECT_EQ(saved_terrain_selection("UserTerrain/Selected.lnd", saved, std::nullopt), nullptr);
  // The components are equal here; only the missing root tells the two paths apart.
  EXPECT_EQ(saved_terrain_selection("UserTerrain/Selected.lnd", saved, std::string("games/t2")), nullptr);
  const std::optional<SavedTerrainSelection> unknown = saved_for(std::nullopt);
  EXPECT_NE(saved_terrain_selection("UserTerrain/Selected.lnd", unknown, std::nullopt), nullptr);
  // A record without a folder matches only when the current folder is unknown as well, never as a
  // wildcard.
  EXPECT_EQ(saved_terrain_selection("UserTerrain/Selected.lnd", unknown, folder), nullptr);
  std::optional<SavedTerrainSelection> withdrawn = saved_for(std::string("/games/t2"));
  withdrawn->withdrawn = true;
  EXPECT_EQ(saved_terrain_selection("UserTerrain/Selected.lnd", withdrawn, folder), nullptr);
}

TEST(PlayTerrain, TheCaptionFollowsTheSelection) {
  const std::optional<SavedTerrainSelection> saved = [] {
    SavedTerrainSelection s = saved_for(std::nullopt);
    // Present but empty, which must lead to a code formatted from the request instead of a caption
    // with a blank code.
    s.code = std::string();
    return std::optional(s);
  }();
  // The inputs hold only pointers, so the folder needs a named object that lives as long as they
  // are used.
  const std::optional<std::string> none;
  TerrainSelectionInputs inputs{
      .landscape_path = terrain::kSelectedUserTerrain, .saved = &saved, .current_folder = &none};
  const SelectedTerrain selected = selected_play_terrain(inputs);
  // The eight hex digits of the seed 0x12345678 come first, then 1A and 2B from the two roughness
  // values.
  EXPECT_EQ(selected.code, "123456781A2B");
  EXPECT_EQ(terrain_caption(selected), "Code 123456781A2B");

  // While a requested terrain is prepared, the caption shows its code.
  SavedTerrainSelection requested = saved_for(std::nullopt);
  requested.request.shape_seed = 0xABCDEF00;
  inputs.terrain_pending = true;
  // The saved record stays in the inputs, so the new code below shows that the requested one takes
  // precedence.
  inputs.requested = &requested;
  const SelectedTerrain preparing = selected_play_terrain(inputs);
  EXPECT_TRUE(preparing.preparing);
  EXPECT_EQ(terrain_caption(preparing), "Code ABCDEF001A2B");

  EXPECT_EQ(terrain_caption(SelectedTerrain{}), "Original landscape");
  EXPECT_EQ(terrain_caption(SelectedTerrain{.preparing = true}), "Preparing\u2026");
  // Both a code and the drawn mark are set, which pins the order of the caption's tests.
  EXPECT_EQ(terrain_caption(SelectedTerrain{.code = "X", .drawn = true}), "Drawn terrain");
  EXPECT_EQ(terrain_row_text(selected, std::string("Forest")), "Code 123456781A2B \u00b7 Forest");
  // A theme name alone is not enough: the selection itself has no theme, so the name is ignored.
  EXPECT_EQ(terrain_row_text(SelectedTerrain{}, std::string("Forest")), "Original landscape");
}

TEST(PlayTerrain, TheThemeStepperWraps) {
  const std::vector<std::string> themes{"A", "B", "C"};
  // "b" matches "B" at index 1 despite its case, and the step gives index 2.
  EXPECT_EQ(step_theme(themes, std::string("b"), +1), "C");
  EXPECT_EQ(step_theme(themes, std::string("C"), +1), "A");
  EXPECT_EQ(step_theme(themes, std::string("A"), -1), "C");
  // An unknown theme has no neighbour, so the direction picks the end of the list: the last for
  // −1, the first for +1.
  EXPECT_EQ(step_theme(themes, std::string("Z"), -1), "C");
  EXPECT_EQ(step_theme(themes, std::string("Z"), +1), "A");
  EXPECT_EQ(step_theme(themes, std::nullopt, +1), "A");
  EXPECT_EQ(step_theme({}, std::string("A"), +1), std::nullopt);
}

TEST(PlayTerrain, ThemeNamesReadAsWords) {
  EXPECT_EQ(folder_display_name("--lava"), "Lava");
  EXPECT_EQ(folder_display_name("dark_CAVE"), "Dark Cave");
  EXPECT_EQ(folder_display_name("-arctic_ice"), "Arctic Ice");
  // Each underscore gives its own space, and the word start carries over both of them.
  EXPECT_EQ(folder_display_name("a__b"), "A  B");
  // Both separator kinds occur in the path; the cut is at whichever comes last.
  EXPECT_EQ(last_path_component("Data\\LEVEL/forest"), "forest");
}

TEST(PlayTerrain, QueuedChangesShowInTheWidgets) {
  const SelectedTerrain selected{.theme = "Forest", .kind = kOpenTerrain};
  EXPECT_EQ(shown_theme(selected, PlayTerrainChange{.kind = PlayTerrainChange::Kind::Theme, .theme = "Hell"}),
            "Hell");
  EXPECT_EQ(shown_kind(selected, PlayTerrainChange{.kind = PlayTerrainChange::Kind::Kind, .cavern = true}),
            kCavernTerrain);
  EXPECT_EQ(shown_theme(selected, std::nullopt), "Forest");
}

TEST(PlayTerrain, ACavernSwitchKeepsTheLookAndDrawsANewShape) {
  terrain::TerrainRequest current = saved_for(std::nullopt).request;
  // Values other than the defaults, so that a request built afresh instead of from the current one
  // would fail the checks below.
  current.top_border = 1;
  current.object_amount = 70;
  terrain::FrontendRandom random{12345};
  const auto plan = plan_play_terrain({.kind = PlayTerrainChange::Kind::Kind, .cavern = true},
                                      {.current = &current, .clock = 1000}, random);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->request.theme, current.theme);
  EXPECT_EQ(plan->request.water, current.water);
  EXPECT_EQ(plan->request.top_border, 1U);
  EXPECT_EQ(plan->request.object_amount, 70U);
  EXPECT_EQ(plan->request.cavern, 1U);
  EXPECT_NE(plan->request.shape_seed, current.shape_seed);
  EXPECT_TRUE(plan->drew);
  // A changed state shows that values were really drawn, in agreement with drew.
  EXPECT_NE(random.state, 12345U);

  // A theme change keeps the shape and draws nothing.
  terrain::FrontendRandom still{7};
  const auto themed = plan_play_terrain({.kind = PlayTerrainChange::Kind::Theme, .theme = "Data/LEVEL/Hell"},
                                        {.current = &current}, still);
  ASSERT_TRUE(themed.has_value());
  EXPECT_EQ(themed->request.shape_seed, current.shape_seed);
  EXPECT_EQ(themed->request.theme, "Data/LEVEL/Hell");
  EXPECT_FALSE(themed->drew);
  EXPECT_EQ(still.state, 7U);
}

TEST(PlayTerrain, WithoutACurrentRequestThemesAndWaterAreDrawn) {
  const std::vector<std::string> themes{"Data/LEVEL/Forest", "Data/LEVEL/Hell"};
  const std::vector<std::string> waters{"Data/Water/blue"};
  terrain::FrontendRandom random{1};
  // A twin generator with the same seed foretells the first draw, which picks the theme. Drawing
  // the water first would break this prediction.
  terrain::FrontendRandom expected{1};
  const std::uint32_t theme_index = expected.next() % 2;
  // The empty braces give the default change, a new terrain, and no current request is set.
  const auto plan = plan_play_terrain({}, {.themes = themes, .waters = waters, .clock = 99}, random);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->request.theme, themes[theme_index]);
  EXPECT_EQ(plan->request.water, waters[0]);
  EXPECT_EQ(plan->request.object_amount, kDefaultObjectAmount);
  EXPECT_EQ(plan->mode, terrain::LandscapeMode::Random);

  // The themes are present, so the empty water list alone causes the refusal.
  terrain::FrontendRandom untouched{1};
  const auto refused = plan_play_terrain({}, {.themes = themes, .waters = {}}, untouched);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kNoThemesOrWater);
}

}  // namespace
}  // namespace zk::play_terrain
