// The value rules of the settings rows, by their worked examples: the 5 % level grid, the muted
// voice, the fixed size lists with their fallbacks, the original pages sizes that fit a window,
// the music entries' numbers (an entry beyond the available tracks included) and the folder line.
#include <gtest/gtest.h>

#include "zk/menu_settings_pages/settings_rows.h"

namespace zk::menu_settings_pages {
namespace {

// Pins the stepping rule at both ends and off the grid: a step that cannot change the level gives
// nullopt rather than the same level again, and an off-grid level lands on the grid, so 52 stepped
// up gives 55, not 57.
TEST(SettingsValues, LevelSteps) {
  struct Case {
    std::uint8_t level;
    std::int32_t step;
    std::optional<std::uint8_t> result;
  };
  for (const Case& c : std::array<Case, 6>{{{100, 1, std::nullopt},
                                            {3, -1, 0},
                                            {0, -1, std::nullopt},
                                            {50, 1, 55},
                                            {52, 1, 55},
                                            {97, 1, 100}}})
    EXPECT_EQ(stepped_audio_level(c.level, c.step), c.result) << int(c.level) << " " << c.step;
}

// The arguments are the pointer's x, the track's left edge and its width, not its right edge.
TEST(SettingsValues, PointerLevels) {
  // Past the right end is 100 %, within 1 u left of the track 0 %, in between on the 5 % grid.
  EXPECT_EQ(pointer_audio_level(500.0F, 100.0F, 200.0F), 100);
  EXPECT_EQ(pointer_audio_level(90.0F, 100.0F, 200.0F), 0);
  // 51 of 200 is 25.5 %, which lands on the grid at 25.
  EXPECT_EQ(pointer_audio_level(151.0F, 100.0F, 200.0F), 25);
  // A track without width must give 0 and never reach a division by the width.
  EXPECT_EQ(pointer_audio_level(100.0F, 100.0F, 0.0F), 0);
}

TEST(SettingsValues, AMutedChannelsVoicesAreSilent) {
  EXPECT_FLOAT_EQ(voice_volume({1, 100}, 0.8F), 0.0F);
  // The level scales the given volume as a percentage: 50 % of 0.8 is 0.4.
  EXPECT_FLOAT_EQ(voice_volume({0, 50}, 0.8F), 0.4F);
}

// A stored value missing from its list is shown as a listed one, and the step counts from that
// shown entry: 95 shows as 100, so one step up gives 110, not 100. Stepping past either end gives
// nullopt.
TEST(SettingsValues, SizeLists) {
  struct Case {
    std::span<const std::uint16_t> list;
    std::uint16_t value;
    std::int32_t step;
    std::uint16_t shown;
    std::optional<std::uint16_t> next;
  };
  for (const Case& c : std::array<Case, 7>{{{kMenuSizes, 150, 1, 150, std::nullopt},
                                            {kMenuSizes, 90, -1, 90, std::nullopt},
                                            {kMenuSizes, 95, 1, 100, 110},
                                            {kMenuSizes, 100, -1, 100, 90},
                                            {kTextSizes, 200, 1, 200, std::nullopt},
                                            {kTextSizes, 110, 1, 100, 125},
                                            {kTextSizes, 100, -1, 100, std::nullopt}}}) {
    EXPECT_EQ(c.list[choice_index(c.list, c.value)], c.shown) << c.value;
    EXPECT_EQ(stepped_choice(c.list, c.value, c.step), c.next) << c.value;
  }
}

TEST(SettingsValues, OriginalPagesSizesFitTheWindow) {
  const auto small = pages_size_choices({}, 1280.0F, 800.0F);
  ASSERT_EQ(small.size(), 2U);
  EXPECT_EQ(pages_size_text(small[0]), "Auto");
  EXPECT_EQ(pages_size_text(small[1]), "1x");
  // A stored fixed size stays on offer even when the window has no room for it: 3x follows 1x
  // directly, without 2x.
  const auto stored = pages_size_choices({true, 3}, 1280.0F, 800.0F);
  ASSERT_EQ(stored.size(), 3U);
  EXPECT_EQ(pages_size_text(stored[2]), "3x");
  EXPECT_EQ(pages_size_choices({}, 3840.0F, 2160.0F).size(), 5U);
  // A window too small for any size still offers Auto and 1x.
  EXPECT_EQ(pages_size_choices({}, 100.0F, 100.0F).size(), 2U);
  // The list is capped, so a huge window cannot grow it without bound.
  EXPECT_EQ(pages_size_choices({}, 1.0e9F, 1.0e9F).size(), 33U);
  // An unknown framing value falls back to the first entry.
  EXPECT_EQ(framing_index(7), 0);
  EXPECT_EQ(kFramingTexts[framing_index(2)], "Wide");
}

TEST(SettingsValues, MusicEntries) {
  EXPECT_EQ(music_track_number(0), 3);
  // The number saturates at 255; a plain cast to eight bits would wrap 303 to 47.
  EXPECT_EQ(music_track_number(300), 255);
  EXPECT_EQ(music_entry_explanation(4), "Play this in battles (Track 07).");
  EXPECT_EQ(music_entry_explanation(300), "Play this in battles (Track 255).");
  // A stored entry beyond the music source's tracks is shown but never played.
  EXPECT_FALSE(music_entry_playable(300, 9));
  // Entries count from 0, so with 9 tracks the last playable one is 8.
  EXPECT_FALSE(music_entry_playable(9, 9));
  EXPECT_TRUE(music_entry_playable(8, 9));
}

TEST(SettingsValues, FolderLineAndProblems) {
  EXPECT_EQ(game_folder_line(std::nullopt, 0), "No folder chosen");
  EXPECT_EQ(game_folder_line(std::string("/games/t2"), 1), "/games/t2 \u00B7 1 files");
  // The settings screen casts a problem file's status straight to this number, so the two
  // numberings must stay in step.
  EXPECT_EQ(data_problem_text(2), "Damaged");
  EXPECT_EQ(data_problem_text(0), "Missing");
}

TEST(SettingsValues, TheInMatchComfortListReadsInItsOrder) {
  constexpr std::array<std::size_t, 4> kInMatch{3, 5, 4, 2};
  std::vector<std::string_view> labels;
  for (const std::size_t i : kInMatch) labels.push_back(kComfortRowSpecs[i].label);
  EXPECT_EQ(labels, (std::vector<std::string_view>{"Battle captions", "Follow action", "Smooth motion",
                                                   "Reduce flashing"}));
  presentation::ComfortChoice c;
  // The flag index is the row's index in kComfortRowSpecs, not its place in the in-match list: 4
  // is Smooth motion, listed third there.
  comfort_flag(c, 4) = 1;
  EXPECT_EQ(c.smooth_motion, 1);
}

}  // namespace
}  // namespace zk::menu_settings_pages
