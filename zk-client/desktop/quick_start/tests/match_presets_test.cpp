// The quick-start presets' schemes: the ordinary defaults keep the supplied file and the front end's
// options, the preview preset stocks only the bazooka and the grenade, and a file that is not a
// weapon scheme is refused with the scheme's own sentence.
#include "zk/quick_start/match_presets.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/testkit/scheme_writer.h"

namespace zk::quick_start {
namespace {

// Builds the input the weapon tests share, with the first three words of each row set so that a
// mix-up of rows or columns shows. Stocks run 0 to 9 and start again, so row 12 has stock 2, delay
// 3 and 12 in word 2. No stock is 10, so a 10 in a result must have come from the preset.
std::vector<std::uint8_t> supplied_weapons() {
  testkit::WeaponRows rows = testkit::playable_weapon_rows();
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row][0] = static_cast<std::int32_t>(row % 10);  // stock
    rows[row][1] = 3;                                    // delay
    rows[row][2] = static_cast<std::int32_t>(row);
  }
  return testkit::write_weapon_scheme(rows);
}

// Row 2 goes in with stock 2 and delay 3 and must come out with 10 and 0; row 11 goes in with 1
// and 3 and must come out with 0 and 3.
TEST(MatchPresets, ThePreviewPresetStocksOnlyTheBazookaAndTheGrenade) {
  const std::vector<std::uint8_t> loaded = supplied_weapons();
  const auto image = default_match_weapon_scheme(MatchPreset::kPreview, loaded);
  // The assertion ends the test on a refusal, since the checks below dereference the image.
  ASSERT_TRUE(image.has_value()) << image.error();
  for (std::size_t row = 0; row < formats::kWeaponRowCount; ++row) {
    const bool stocked = row == 0 || row == 2;
    EXPECT_EQ(formats::weapon_word(*image, row, 0), stocked ? 10 : 0) << row;
    // The delay is cleared for the two stocked rows alone; a preset that zeroed the whole column
    // would fail here.
    EXPECT_EQ(formats::weapon_word(*image, row, 1), stocked ? 0 : 3) << row;
    // Every other word is kept.
    for (std::size_t word = 2; word < formats::kWeaponWordCount; ++word)
      EXPECT_EQ(formats::weapon_word(*image, row, word), formats::weapon_word(loaded, row, word)) << row;
  }
  // The header before the rows is kept too.
  EXPECT_TRUE(std::equal(loaded.begin(), loaded.begin() + formats::kWeaponRowsOffset, image->begin()));
}

TEST(MatchPresets, TheOrdinaryDefaultsKeepTheSuppliedFile) {
  const std::vector<std::uint8_t> loaded = supplied_weapons();
  const auto image = default_match_weapon_scheme(MatchPreset::kOrdinary, loaded);
  ASSERT_TRUE(image.has_value());
  // With both end iterators given, the comparison also fails when the lengths differ.
  EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), image->begin(), image->end()));
}

// One changed byte must be enough for a refusal, and under the ordinary preset too, which
// otherwise hands the bytes back unchanged.
TEST(MatchPresets, AFileWithoutTheWeaponMagicIsRefused) {
  std::vector<std::uint8_t> loaded = supplied_weapons();
  loaded[16] = 'X';
  for (const MatchPreset preset : {MatchPreset::kOrdinary, MatchPreset::kPreview}) {
    const auto image = default_match_weapon_scheme(preset, loaded);
    ASSERT_FALSE(image.has_value());
    // Only part of the message is matched, so text around the sentence may vary.
    EXPECT_NE(image.error().find("invalid or unsupported opaque scheme"), std::string::npos) << image.error();
  }
  // Empty input must come back as an error as well, whatever its wording.
  EXPECT_FALSE(default_match_weapon_scheme(MatchPreset::kPreview, {}).has_value());
}

// Option schemes take no supplied file. The ordinary one must match the testkit's default byte for
// byte, the preview one must differ from it. The texts are compared whole, so rewording one means
// changing it here too.
TEST(MatchPresets, TheOptionSchemesAndTexts) {
  const std::vector<std::uint8_t> defaults = testkit::write_default_option_scheme();
  const auto ordinary = default_match_option_scheme(MatchPreset::kOrdinary);
  ASSERT_TRUE(ordinary.has_value());
  EXPECT_TRUE(std::ranges::equal(ordinary->bytes(), defaults));
  const auto preview = default_match_option_scheme(MatchPreset::kPreview);
  ASSERT_TRUE(preview.has_value()) << preview.error();
  EXPECT_FALSE(std::ranges::equal(preview->bytes(), defaults));
  EXPECT_EQ(options_description(MatchPreset::kPreview),
            "Preview preset: 100 health, 60-second turns, calm wind, no starting hazards.");
  EXPECT_EQ(ready_message(MatchPreset::kPreview),
            "Preview preset ready: two human teams, bazooka and grenade.");
  EXPECT_EQ(weapons_description(MatchPreset::kOrdinary),
            "Supplied Tumbets weapon scheme: all stocks, delays and weapon settings retained.");
  EXPECT_EQ(weapons_not_loaded("Weapons/Tumbets.wep was not found."),
            "Default weapons could not be loaded. Weapons/Tumbets.wep was not found.");
}

}  // namespace
}  // namespace zk::quick_start
