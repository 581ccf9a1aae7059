// The terrain resource drop-downs: rows with and without a colour, choosing a theme by its whole
// path, the two family drop-downs kept apart, their classic look, the sorted water folders and the
// captions.
#include "zk/terrain_editor/terrain_resource_choices.h"
#include "zk/terrain_editor/terrain_themes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_editor {
namespace {

using ui::Role;

// Only the forest has a colour, so the desert serves as the row without one.
const ThemeColourTable kColours = {{"Themes/Forest", ui::Color32::rgba(20, 120, 30, 255)}};

// The harness draws the drop-down anew in every frame from the captured variables, so a choice has
// to be written into `values` to last.
TEST(OriginalTerrainTheme, RowsShowTheirSwatchAndChoosingSetsTheWholePath) {
  TerrainResourceValues values{"Themes/Desert", ""};
  const std::vector<std::string> themes = {"Themes/Desert", "Themes/Forest"};
  // Counts the frames in which the drop-down reports a change. It must be one per choice, or a
  // caller would act again on every later frame.
  int changes = 0;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    if (original_terrain_theme_dropdown(ui, ui::Rect{{40, 40}, {200, 80}}, values, themes, kColours, false))
      ++changes;
  });
  (void)harness.frame();
  const ui::AccessNode* anchor = harness.find_node(Role::ComboBox, "Terrain theme");
  ASSERT_NE(anchor, nullptr);
  // The closed box gives the whole path as its value, while the rows below are named by the last
  // path component only.
  EXPECT_EQ(anchor->value, std::optional<std::string>("Themes/Desert"));
  ASSERT_TRUE(anchor->bounds.has_value());
  EXPECT_DOUBLE_EQ((*anchor->bounds)[2] - (*anchor->bounds)[0], 160.0);
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "Terrain theme"));
  // The swatch states its colour in words, and a theme without a known colour says so, which keeps
  // the rows readable without seeing them.
  EXPECT_NE(harness.find_node(Role::Image, "Forest colour: 20, 120, 30"), nullptr);
  EXPECT_NE(harness.find_node(Role::Image, "Desert colour unavailable"), nullptr);
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Forest", ui::kActionClick));
  EXPECT_EQ(values.theme_folder, "Themes/Forest");
  EXPECT_EQ(changes, 1);
}

// The game-data inspection keys its colours by the case-folded folder path, while the listings name
// the folders as stored: a row finds its colour either way, by its normalised path first.
TEST(ThemeColourOf, FindsTheNormalisedPathOrItsCaseFoldedForm) {
  // The desert appears under both spellings with different colours to show the order of the
  // search: the path as stored is tried first and gives 200, 180, 40, not 1, 2, 3.
  const ThemeColourTable inspected = {{"data/level/arctic", ui::Color32::rgba(10, 20, 30, 255)},
                                      {"Data/Level/Desert", ui::Color32::rgba(200, 180, 40, 255)},
                                      {"data/level/desert", ui::Color32::rgba(1, 2, 3, 255)}};
  struct Case {
    std::string folder;
    std::optional<ui::Color32> colour;
  };
  // Backslashes count as slashes, so the second row still finds the arctic. A path with ".." has
  // no normalised form and gets no colour, even though a similar folder is in the table.
  const std::vector<Case> cases = {
      {"Data/Level/Arctic", ui::Color32::rgba(10, 20, 30, 255)},
      {"Data\\Level\\Arctic", ui::Color32::rgba(10, 20, 30, 255)},
      {"data/level/arctic", ui::Color32::rgba(10, 20, 30, 255)},
      {"Data/Level/Desert", ui::Color32::rgba(200, 180, 40, 255)},
      {"Data/Level/Forest", std::nullopt},
      {"Data/../Level/Arctic", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(theme_colour_of(inspected, c.folder), c.colour) << c.folder;

  // The selected desert is not among the listed themes. The rows come from the list alone, and
  // they must find their colours by the same rule as above.
  TerrainResourceValues values{"Data/Level/Desert", ""};
  const std::vector<std::string> themes = {"Data/Level/Arctic", "Data/Level/Forest"};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    (void)original_terrain_theme_dropdown(ui, ui::Rect{{40, 40}, {200, 80}}, values, themes, inspected,
                                          false);
  });
  (void)harness.frame();
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "Terrain theme"));
  EXPECT_NE(harness.find_node(Role::Image, "Arctic colour: 10, 20, 30"), nullptr);
  EXPECT_NE(harness.find_node(Role::Image, "Forest colour unavailable"), nullptr);
}

// Both drop-downs are drawn in one call, so they must not share their open state or their target:
// opening the water list shows no theme rows, and choosing a water leaves the theme folder alone.
TEST(TerrainFamily, TheThemeAndWaterDropDownsAreSeparate) {
  TerrainResourceValues values{"Themes/Forest", "Water/Blue"};
  const std::vector<std::string> themes = {"Themes/Forest"};
  const std::vector<std::string> waters = {"Water/Blue", "Water/Green"};
  // The first rectangle belongs to the theme and the second to the water.
  const ui::Rect controls[2] = {ui::Rect{{40, 40}, {200, 63}}, ui::Rect{{40, 100}, {200, 123}}};
  int changes = 0;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    if (terrain_family_dropdowns(ui, controls, values, themes, waters, kColours, true)) ++changes;
  });
  (void)harness.frame();
  ASSERT_NE(harness.find_node(Role::ComboBox, "Terrain theme"), nullptr);
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "Water"));
  EXPECT_EQ(harness.find_node(Role::ListBoxOption, "Forest"), nullptr) << "only the water list is open";
  ASSERT_TRUE(harness.act_on_node(Role::ListBoxOption, "Green", ui::kActionClick));
  EXPECT_EQ(values.water_folder, "Water/Green");
  EXPECT_EQ(values.theme_folder, "Themes/Forest");
  EXPECT_EQ(changes, 1);
}

// The entries go in from W170 down to W101, so sorted output cannot come from the order of
// insertion. Starting at 101 keeps every number at three digits, which makes text order equal to
// number order.
TEST(TerrainFamily, WaterFoldersAreSortedAndBounded) {
  assets::AssetStore store;
  for (int i = 70; i > 0; --i) {
    assets::AssetIndexEntry entry;
    entry.path = "W" + std::to_string(100 + i) + "/WATER.dir";
    store.index.emplace(assets::asset_key_lower_case(entry.path), entry);
  }
  const std::vector<std::string> folders = list_water_folders(&store);
  // 70 folders match, but the list stops at 64.
  ASSERT_EQ(folders.size(), 64U);
  EXPECT_TRUE(std::is_sorted(folders.begin(), folders.end()));
  EXPECT_EQ(folders.front(), "W101");
}

// The classic look's light face of a closed drop-down, outlined one point in grey.
constexpr ui::Color32 kClassicLightFace = ui::Color32::rgba(245, 245, 245, 255);
// Together with the light face this identifies a closed drop-down among the painted shapes; the
// test below compares both for equality.
constexpr ui::Stroke kClassicOutline{1.0F, ui::Color32::rgba(110, 110, 110, 255)};

// Each resource drop-down draws in a region of its own with the classic look, whatever look the
// page region it is given has: its anchor shows the classic light face at its 23-point control.
TEST(TerrainResourceChoices, EachDropDownHasTheClassicLookInAPlainRegion) {
  // Nothing is clicked, so every list stays closed and exactly three faces are expected: one from
  // the theme drop-down and two from the family pair.
  TerrainResourceValues values{"Themes/Desert", "Water/Blue"};
  const std::vector<std::string> themes = {"Themes/Desert", "Themes/Forest"};
  const std::vector<std::string> waters = {"Water/Blue"};
  const ui::Rect controls[2] = {ui::Rect{{40, 120}, {200, 150}}, ui::Rect{{220, 120}, {380, 150}}};
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    (void)original_terrain_theme_dropdown(ui, ui::Rect{{40, 40}, {200, 80}}, values, themes, kColours, false);
    (void)terrain_family_dropdowns(ui, controls, values, themes, waters, kColours, true);
  });
  const ui::FrameOutput& output = harness.frame();
  std::vector<ui::Rect> faces;
  // Shapes are collected in paint order, which follows the order of the calls above. The checks by
  // index rely on that.
  for (const ui::ClippedShape& clipped : output.shapes) {
    const auto* shape = std::get_if<ui::RectShape>(&clipped.shape.value);
    if (shape != nullptr && shape->fill == kClassicLightFace && shape->stroke == kClassicOutline)
      faces.push_back(shape->rect);
  }
  ASSERT_EQ(faces.size(), 3U);
  EXPECT_EQ(faces[0].min, (ui::Vec2{40, 40}));
  EXPECT_EQ(faces[1].min, (ui::Vec2{40, 120}));
  EXPECT_EQ(faces[2].min, (ui::Vec2{220, 120}));
  // The rectangles passed in are 40 and 30 points high, yet each face is 23: the control starts at
  // the top left corner it is given and does not stretch to the bottom.
  for (const ui::Rect& face : faces) EXPECT_FLOAT_EQ(face.height(), 23.0F);
}

// With empty tables the same string 727 reads "Theme" on one page and "Terrain theme" on the
// other, so the two caption functions cannot be swapped. Once the base has an entry, that text is
// used.
TEST(TerrainCaptions, String727FallsBackDifferentlyOnTheTwoPages) {
  frontend_menu::FrontendStringTables texts;
  EXPECT_EQ(original_theme_caption(texts), "Theme");
  EXPECT_EQ(terrain_family_caption(texts, kThemeResource), "Terrain theme");
  EXPECT_EQ(terrain_family_caption(texts, kWaterResource), "Water");
  texts.base = {{727, "Landscape"}, {728, "Sea"}};
  EXPECT_EQ(original_theme_caption(texts), "Landscape");
  EXPECT_EQ(terrain_family_caption(texts, kWaterResource), "Sea");
  EXPECT_EQ(last_path_component("Themes/Forest"), "Forest");
  // A path without a slash is its own last component.
  EXPECT_EQ(last_path_component("Forest"), "Forest");
}

}  // namespace
}  // namespace zk::terrain_editor
