// The menu record: its exact text with the optional lines, the refusals of a stored record, and the
// save with its status line.
#include "zk/preferences/menu_record.h"

#include <gtest/gtest.h>

#include "record_folder.h"

namespace zk::preferences {
namespace {

// Pins the menu record as text, then follows it through saving and loading with a status line.
// Optional lines are written only when they differ from their defaults, and parsing refuses a text
// that does not match what encoding would produce, with the match view line as the one tolerant
// exception. Saving and loading return no error to the caller: a failure becomes a sentence in the
// status string, and success leaves that string empty. The file tests share one temporary folder
// fixture, and several run saves or loads in sequence on the same record.
const std::string kHead = "pelmora-menu\nversion=1\n";
// Built from kHead, so it must stay below it: objects at namespace scope in one file are
// initialised in the order they are written. It is 80 bytes long, 23 of them the head.
const std::string kDefaults = kHead + "size=100\nlive=1\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\n";

TEST(MenuRecord, TheDefaultsWriteEightLinesAndTheOptionalOnesFollowInOrder) {
  EXPECT_EQ(encode_menu_preferences(MenuPreferences{}).value(), kDefaults);
  MenuPreferences all{.size = 125,
                      .titles = TitleFont::System,
                      .live = false,
                      .fullscreen = true,
                      .censor = false,
                      .rumble = false,
                      .classic = true,
                      .updates = false,
                      .onboarded = true,
                      .panels = true};
  // Every optional line at once still fits the record's 128 bytes.
  const std::string text = kHead +
                           "size=125\nlive=0\nfullscreen=1\ncensor=0\nrumble=0\nclassic=1\ntitles=system\n"
                           "updates=0\nonboarded=1\npanels=1\n";
  // The text has 80 bytes for the fixed lines and 14 + 10 + 12 + 9 for the optional ones, 125 in
  // all, which leaves three to spare.
  EXPECT_EQ(encode_menu_preferences(all).value(), text);
  EXPECT_EQ(parse_menu_record(text).value(), all);
  // Without the four optional lines: default titles, updates on, not onboarded, the full-window match.
  EXPECT_EQ(parse_menu_record(kDefaults).value(), MenuPreferences{});
  all.titles = TitleFont::Game;
  EXPECT_EQ(parse_menu_record(encode_menu_preferences(all).value()).value(), all);
}

TEST(MenuRecord, OnlyTheFiveMenuSizesAreWritten) {
  // The list names its element type so that each literal is a 16-bit size, like the field it is
  // assigned to.
  for (const std::uint16_t size : std::initializer_list<std::uint16_t>{90, 100, 110, 125, 150}) {
    EXPECT_TRUE(encode_menu_preferences(MenuPreferences{.size = size})) << size;
  }
  // The two ends of the 16-bit range, a value between two permitted sizes and one just above the
  // largest.
  for (const std::uint16_t size : std::initializer_list<std::uint16_t>{0, 95, 151, 65'535}) {
    EXPECT_EQ(encode_menu_preferences(MenuPreferences{.size = size}).error().message(),
              "Menu size must be 90, 100, 110, 125 or 150%.");
  }
}

TEST(MenuRecord, AStoredRecordIsRefusedAtTheFirstFaultyStep) {
  // The required lines after size, for the cases where only the size is at fault.
  const std::string flags = "live=1\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\n";
  struct Case {
    std::string text;
    std::string_view message;
  };
  // The filler brings the first text to 80 + 14 + 35 = 129 bytes, one over the limit. A size of 95
  // is readable and gets the encoder's message, unlike 65536, which does not fit in 16 bits. The
  // lines updates=1 and onboarded=0 state the defaults, which are never written, so they count as
  // unknown. Optional lines in the wrong order or given twice are each readable, but encoding
  // would give one of each in a fixed order, so they fail as noncanonical.
  const Case cases[] = {
      {kDefaults + "titles=system\n" + std::string(129 - kDefaults.size() - 14, 'x'),
       "Menu preferences exceed 128 bytes."},
      {kDefaults + "titles=\xc3\n", "Menu preferences are not UTF-8."},
      {"pelmora-menu\nversion=1\n"  // 23 bytes exactly, then nothing: the size line is missing
       "",
       "Menu preferences lack size."},
      {"pelmora-menu\nversion=1", "Menu preferences have an invalid version or record layout."},
      {"pelmora-menu\nversion=01\nsize=100\n", "Menu preferences have an invalid version or record layout."},
      {kHead + "size=big\n" + flags, "Menu preferences hold an invalid menu size."},
      {kHead + "size=65536\n" + flags, "Menu preferences hold an invalid menu size."},
      {kHead + "size=95\n" + flags, "Menu size must be 90, 100, 110, 125 or 150%."},
      {kHead + "size=100\nlive=1\ncensor=1\nrumble=1\nclassic=0\n", "Menu preferences lack fullscreen."},
      {kHead + "size=100\nlive=yes\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\n",
       "Menu preferences hold an invalid choice."},
      {kDefaults + "titles=bold\n", "Menu preferences hold an invalid title font."},
      {kDefaults + "updates=1\n", "Menu preferences hold an unknown choice."},
      {kDefaults + "onboarded=0\n", "Menu preferences hold an unknown choice."},
      {kDefaults + "sound=1\n", "Menu preferences hold an unknown choice."},
      {kDefaults + "titles\n", "Menu preferences hold an unknown choice."},
      {kDefaults + "onboarded=1\nupdates=0\n", "Menu preferences have a noncanonical record layout."},
      {kDefaults + "updates=0\nupdates=0\n", "Menu preferences have a noncanonical record layout."},
      {kHead + "size=0100\n" + flags, "Menu preferences have a noncanonical record layout."},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_menu_record(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message) << c.text;
  }
}

TEST(MenuRecord, AMatchViewLineThatCannotBeReadCountsAsTheFullWindowViewAndKeepsTheOtherChoices) {
  EXPECT_EQ(parse_menu_record(kDefaults + "panels=1\n").value(), MenuPreferences{.panels = true});
  // The last text also lacks its newline, which is forgiven together with the value.
  for (const std::string_view bad : {"panels=0\n", "panels=2\n", "panels=\n", "panels=yes\n", "panels=1x"}) {
    const auto parsed = parse_menu_record(kDefaults + "onboarded=1\n" + std::string(bad));
    ASSERT_TRUE(parsed) << bad << ": " << parsed.error().message();
    // The onboarded line before the bad one must survive; losing it would throw away a good choice
    // over an unreadable view.
    EXPECT_EQ(*parsed, MenuPreferences{.onboarded = true}) << bad;
  }
  // The other lines are still held to their order.
  EXPECT_EQ(parse_menu_record(kDefaults + "panels=1\nonboarded=1\n").error().message(),
            "Menu preferences have a noncanonical record layout.");
  // Without an equals sign the line is not taken as a match view line, so the tolerance does not
  // apply.
  EXPECT_EQ(parse_menu_record(kDefaults + "panels\n").error().message(),
            "Menu preferences hold an unknown choice.");
}

using MenuSave = testing::RecordFolder;

TEST_F(MenuSave, AMatchViewLineThatCannotBeReadIsWrittenAnewByTheNextSave) {
  const settings_file::RecordStorage menu = storage(settings_file::kMenuRecord);
  put(menu, kDefaults + "panels=maybe\n");
  const auto loaded = read_menu_record(menu);
  ASSERT_TRUE(loaded) << loaded.error().message();
  // A missing file would also be a successful read, so the optional must be checked before it is
  // dereferenced.
  ASSERT_TRUE(loaded->has_value());
  std::string status;
  save_menu_preferences(**loaded, &menu, {}, status);
  EXPECT_EQ(status, "");
  // The unreadable view was loaded as the default, and a default is not written, so the saved text
  // has no panels line at all.
  EXPECT_EQ(text_of(menu), kDefaults);
}

TEST_F(MenuSave, ASaveWritesTheRecordAndClearsTheStatusLine) {
  const settings_file::RecordStorage menu = storage(settings_file::kMenuRecord);
  // Starts with old text, because an empty string could not show that success clears the line.
  std::string status = "an earlier failure";
  save_menu_preferences(MenuPreferences{.size = 110}, &menu, {}, status);
  EXPECT_EQ(status, "");
  EXPECT_EQ(read_menu_record(menu).value(), MenuPreferences{.size = 110});
}

TEST_F(MenuSave, ARecordOfANewerVersionStaysAndTheSaveSaysSo) {
  const settings_file::RecordStorage menu = storage(settings_file::kMenuRecord);
  // Carries a line this version does not know; the version has to be recognised before the rest is
  // judged, or the message would be about the layout.
  const std::string newer = "pelmora-menu\nversion=2\nsize=100\nsparkles=1\n";
  put(menu, newer);
  std::string status;
  save_menu_preferences(MenuPreferences{}, &menu, {}, status);
  EXPECT_EQ(
      status,
      "Applies for this run; not saved: Menu preferences were saved by a newer version and have been kept "
      "unchanged..");
  // Compared byte for byte, so that choices written by the newer version are not lost.
  EXPECT_EQ(text_of(menu), newer);
}

TEST_F(MenuSave, WithoutStorageOrWithARefusedSizeTheChoicesApplyForThisRunOnly) {
  std::string status;
  save_menu_preferences(MenuPreferences{}, nullptr, {}, status);
  EXPECT_EQ(status, "Applies for this run; not saved: user storage is unavailable.");
  const settings_file::RecordStorage menu = storage(settings_file::kMenuRecord);
  // The status still holds the previous failure, and each save replaces it instead of adding to
  // it.
  save_menu_preferences(MenuPreferences{.size = 95}, &menu, {}, status);
  EXPECT_EQ(status, "Applies for this run; not saved: Menu size must be 90, 100, 110, 125 or 150%..");
  // The refused size is found before anything is written, so no file appears.
  EXPECT_FALSE(exists(menu));
  const std::string guarded[] = {root_.string()};
  save_menu_preferences(MenuPreferences{}, &menu, guarded, status);
  EXPECT_EQ(status,
            "Applies for this run; not saved: User settings must be outside the original game-data folder.");
  EXPECT_FALSE(exists(menu));
}

TEST_F(MenuSave, TheStartUpLoadGivesTheStoredPreferencesOrSaysWhyNot) {
  // Kept as a result and not unwrapped, because the load takes the outcome of opening the storage
  // and reports a failed opening itself.
  const std::expected<settings_file::RecordStorage, base::TextError> menu =
      storage(settings_file::kMenuRecord);
  std::string status;
  // A missing record is the normal first start: nothing is returned and nothing is reported.
  EXPECT_EQ(load_menu_record(menu, {}, status), std::nullopt);
  EXPECT_EQ(status, "");
  put(*menu, kDefaults + "onboarded=1\n");
  EXPECT_EQ(load_menu_record(menu, {}, status), MenuPreferences{.onboarded = true});
  EXPECT_EQ(status, "");

  // Both lines are valid alone, but they stand in the wrong order, so the whole record is dropped
  // and not just one line.
  put(*menu, kDefaults + "onboarded=1\nupdates=0\n");
  EXPECT_EQ(load_menu_record(menu, {}, status), std::nullopt);
  EXPECT_EQ(
      status,
      "Menu choices not loaded: Menu preferences have a noncanonical record layout.. Defaults retained.");
  // The broken record is still on disk, yet the message is about the folder, so the guard is
  // checked before the record is read.
  const std::string guarded[] = {root_.string()};
  EXPECT_EQ(load_menu_record(menu, guarded, status), std::nullopt);
  EXPECT_EQ(status,
            "Menu choices not loaded: User settings must be outside the original game-data folder. Defaults "
            "retained.");
  // Opening the storage failed, so there is no path to read, and its error text is passed on
  // inside the status sentence.
  const std::expected<settings_file::RecordStorage, base::TextError> none =
      std::unexpected(base::TextError("No absolute user application-data directory is available"));
  EXPECT_EQ(load_menu_record(none, {}, status), std::nullopt);
  EXPECT_EQ(status,
            "Menu choices not loaded: No absolute user application-data directory is available. Defaults "
            "retained.");
}

}  // namespace
}  // namespace zk::preferences
