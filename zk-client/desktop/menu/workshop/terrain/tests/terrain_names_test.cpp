/*
 * Checks the rules for saved terrain names, the type bit of shape codes, the card texts and the
 * single request of the family load. The first two tests run tables of cases, and the card tests
 * call the helpers directly.
 */
#include "zk/workshop_terrain/terrain_names.h"

#include <gtest/gtest.h>

#include <string>

#include "zk/workshop_terrain/chooser_cards.h"

namespace zk::workshop_terrain {
namespace {

TEST(CheckTerrainSaveName, Cases) {
  struct Case {
    std::string name;
    std::string saved;  // empty: refused
  };
  // The lengths 32 and 33 sit on either side of the limit. Outer spaces are trimmed before the
  // check, while the run of spaces inside "Big   island 7" survives.
  const Case cases[] = {
      {std::string(32, 'a'), std::string(32, 'a')},
      {std::string(33, 'a'), ""},
      {"Island 2", "Island 2"},
      {"Big   island 7", "Big   island 7"},
      {"  Island 2  ", "Island 2"},
      {"Island_2", ""},
      {"Island-2", ""},
      {"\xc3\x8ele", ""},
      {"     ", ""},
      {"", ""},
      {" 9lives", "9lives"},
  };
  for (const Case& c : cases) {
    const auto result = check_terrain_save_name(c.name);
    if (c.saved.empty()) {
      // The ASSERT forms leave the test on a mismatch, so neither error() nor the value is read
      // from a result in the other state.
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), kTerrainNameRefusal);
    } else {
      ASSERT_TRUE(result) << c.name;
      EXPECT_EQ(*result, c.saved);
    }
  }
}

TEST(ShapeCodeWithType, LowestBitCarriesTheType) {
  struct Case {
    std::string_view code;
    bool cavern;
    std::string_view result;
  };
  // "-1" is read as 4294967295, all 32 bits set, so clearing bit 0 gives 4294967294. Text that is
  // not read as a number comes back unchanged.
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
  // Byte 127 lies just past the printable range, so the name is dropped.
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

TEST(ChooserCards, TheFamilyLoadIsRequestedOnce) {
  bool asked = false;
  EXPECT_FALSE(request_family_load(asked, false, true));  // busy: later
  EXPECT_TRUE(request_family_load(asked, false, false));
  EXPECT_TRUE(asked);
  // The flag stays set after the first request, so repeated frames ask for nothing more.
  for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(request_family_load(asked, false, false));
  bool fresh = false;
  EXPECT_FALSE(request_family_load(fresh, true, false));  // already usable
}

}  // namespace
}  // namespace zk::workshop_terrain
