/*
 * Checks the helpers behind the terrain chooser: the terrain type in a shape code, the words on
 * the cards, the single request for the family and the places of the cards in their grids. They
 * work on plain values and need no window. The grid tests rebuild the expected sizes from the area
 * and the unit `u`.
 */
#include "zk/terrain_editor/terrain_names.h"

#include <gtest/gtest.h>

#include <string>

#include "zk/terrain_editor/chooser_cards.h"

namespace zk::terrain_editor {
namespace {

// Only decimal codes change. "-1" is read as the 32-bit value 4294967295, so clearing its lowest
// bit for open terrain gives 4294967294. A twelve-digit hexadecimal code and a name come back as
// they were.
TEST(ShapeCodeWithType, LowestBitCarriesTheType) {
  struct Case {
    std::string_view code;
    bool cavern;
    std::string_view result;
  };
  const Case cases[] = {
      {"7", true, "7"},
      {"6", true, "7"},
      {"7", false, "6"},
      {"-1", false, "4294967294"},
      {"-1", true, "4294967295"},
      {"4294967295", false, "4294967294"},
      {"0", false, "0"},
      {"ABCDEF012345", true, "ABCDEF012345"},
      {"island", false, "island"},
  };
  for (const Case& c : cases) EXPECT_EQ(shape_code_with_type(c.code, c.cavern), c.result) << c.code;
}

TEST(ChooserCards, TitlesFallBackToPositionForUnprintableNames) {
  EXPECT_EQ(family_card_title("Home\x01", 0), "Current terrain");
  for (std::size_t k = 1; k <= 4; ++k)
    EXPECT_EQ(family_card_title("\x7f", k), "Variation " + std::to_string(k));
  EXPECT_EQ(family_card_title("My land", 3), "My land");
  EXPECT_EQ(family_card_title("", 2), "Variation 2");
  EXPECT_EQ(classic_card_title("\xe9t\xe9", 0), "Classic terrain 1");
  EXPECT_EQ(classic_card_title("", 4), "Classic terrain 5");
  EXPECT_EQ(terrain_card_subtitle(true, true, "0123456789AB"), "Cavern · drawn");
  EXPECT_EQ(terrain_card_subtitle(false, false, "0123456789AB"), "Open · 0123456789AB");
  EXPECT_EQ(mission_card_subtitle(true, false), "Cavern");
  EXPECT_EQ(mission_card_subtitle(false, true), "Open · drawn");
}

// A refusal while busy must leave `asked` false, or the load would never be requested in a later
// frame.
TEST(ChooserCards, TheFamilyLoadIsRequestedOnce) {
  bool asked = false;
  EXPECT_FALSE(request_family_load(asked, false, true));  // busy: later
  EXPECT_TRUE(request_family_load(asked, false, false));
  EXPECT_TRUE(asked);
  for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(request_family_load(asked, false, false));
  bool fresh = false;
  EXPECT_FALSE(request_family_load(fresh, true, false));  // already usable
}

TEST(ChooserGrid, ThreeColumnsFittingWidthOrHeight) {
  constexpr float u = 16.0F;
  // Wide and short: the height decides.
  const auto six = chooser_grid_cards(ui::Rect{{0, 0}, {1200, 300}}, 6, u);
  ASSERT_EQ(six.size(), 6u);
  // Two rows share the height: (300 - 16) / 2 = 142, less 48 for the caption leaves 94, and 94 /
  // 0.3625 is about 259. The width alone would allow about 389, so the height wins.
  const float w = ((300 - u) / 2 - 3 * u) / 0.3625F;
  EXPECT_NEAR(six[0].width(), w, 1e-3);
  EXPECT_NEAR(six[4].min.x - six[3].min.x, w + u, 1e-3);
  EXPECT_NEAR(six[3].min.y - six[0].min.y, w * 0.3625F + 4 * u, 1e-3);
  EXPECT_NEAR(six[0].min.x, (1200 - (3 * w + 2 * u)) / 2, 1e-3);
  // Narrow and tall: the width decides; a tiny area still gives 4u cards, centred past the edge.
  const auto one = chooser_grid_cards(ui::Rect{{0, 0}, {332, 2000}}, 1, u);
  EXPECT_NEAR(one[0].width(), (332 - 2 * u) / 3, 1e-3);
  const auto tiny = chooser_grid_cards(ui::Rect{{0, 0}, {30, 30}}, 3, u);
  EXPECT_FLOAT_EQ(tiny[0].width(), 4 * u);
  EXPECT_LT(tiny[0].min.x, 0.0F);
  EXPECT_FLOAT_EQ(tiny[0].min.y, 0.0F);
}

TEST(ChooserGrid, FiveMissionColumnsScroll) {
  constexpr float u = 10.0F;
  // Each card is (532 - 4 × 8) / 5 = 100 wide and 36.25 + 30 = 66.25 high. Card 6 is second in the
  // second row, at x 108 and, scrolled by 30, at y 144.25. The content height ignores the
  // scrolling.
  const MissionGrid grid = mission_grid_cards(ui::Rect{{0, 100}, {532, 400}}, 45, u, 30.0F);
  ASSERT_EQ(grid.cards.size(), 45u);
  const float w = (532 - 32) / 5.0F;
  const float h = w * 696 / 1920 + 30;
  EXPECT_FLOAT_EQ(grid.cards[6].min.x, w + 8);
  EXPECT_FLOAT_EQ(grid.cards[6].min.y, 100 + (h + 8) - 30);
  EXPECT_FLOAT_EQ(grid.content_height, 9 * (h + 8) - 8);
}

}  // namespace
}  // namespace zk::terrain_editor
