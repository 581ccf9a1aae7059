// The display and comfort records and their setters, over the presentation's published choices.
#include <limits>

#include <gtest/gtest.h>

#include "record_folder.h"
#include "zk/preferences/comfort_record.h"
#include "zk/preferences/display_record.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/view_controls.h"

namespace zk::preferences {
namespace {

using presentation::ComfortChoice;
using presentation::DisplayChoice;

// Checks the two halves of each settings record: text encoding and parsing, and the setter that
// turns edited values into a new presentation choice with a revision. Parsing walks the text in a
// fixed order, so the tables of broken records pin which message wins when several faults are
// present. The setters compare values before they raise the revision, so an unchanged choice keeps
// its number. The last test runs the same parsers over files in a temporary folder, where a
// missing file is a valid empty answer.
TEST(DisplayRecord, TheRecordTextIsExactAndReadsBack) {
  EXPECT_EQ(encode_display_scale(false, 0, WorldZoom::Original).value(),
            "zk-display\nversion=1\nui=auto\nworld=original\n");
  EXPECT_EQ(encode_display_scale(true, 3, WorldZoom::Wide).value(),
            "zk-display\nversion=1\nui=3\nworld=wide\n");
  EXPECT_EQ(encode_display_scale(true, 0, WorldZoom::More).error().message(),
            "UI size must be Auto or an integer from 1x to 255x.");
  // The Auto case uses factor 0 because the text ui=auto carries no factor, so reading it back
  // gives 0; the integer cases take both ends of the range, 1 and 255.
  const DisplayValues cases[] = {
      {false, 0, WorldZoom::More}, {true, 1, WorldZoom::Original}, {true, 255, WorldZoom::Wide}};
  for (const DisplayValues& v : cases) {
    EXPECT_EQ(parse_display_record(encode_display_scale(v.ui_integer, v.ui_factor, v.world).value()).value(),
              v);
  }
}

TEST(DisplayRecord, AStoredRecordIsRefusedAtTheFirstFaultyStep) {
  // Stops right after the equals sign, so each case supplies its own UI value and what follows it.
  const std::string head = "zk-display\nversion=1\nui=";
  struct Case {
    std::string text;
    std::string_view message;
  };
  // The cases follow the order of the checks: size, UTF-8, header, layout, UI size, world zoom,
  // canonical form. The first text has 24 + 20 + 60 = 104 bytes against a limit of 96. A factor of
  // 256 fails as unreadable, while 0 is read as a number and then meets the range message. The
  // final newline counts as part of the world line, so leaving it out fails there. The factor 02
  // reads as 2, but would be written as ui=2, which makes the text noncanonical.
  const Case cases[] = {
      {head + "auto\nworld=original\n" + std::string(60, 'x'), "Display preferences exceed 96 bytes."},
      {head + "auto\nworld=\x80\n", "Display preferences are not UTF-8."},
      {"zk-display\nversion=1\nUI=auto\nworld=wide\n",
       "Display preferences have an invalid version or record layout."},
      {"zk-display\nversion=1\nui", "Display preferences have an invalid version or record layout."},
      {head + "auto\n", "Display preferences have an invalid record layout."},
      {head + "\nworld=wide\n", "Invalid display UI size."},
      {head + "256\nworld=wide\n", "Invalid display UI size."},
      {head + "+2\nworld=wide\n", "Invalid display UI size."},
      {head + "Auto\nworld=wide\n", "Invalid display UI size."},
      {head + "0\nworld=wide\n", "UI size must be Auto or an integer from 1x to 255x."},
      {head + "auto\nworld=wider\n", "Invalid display world zoom or record layout."},
      {head + "auto\nworld=wide", "Invalid display world zoom or record layout."},
      {head + "auto\nworld=wide\n\n", "Invalid display world zoom or record layout."},
      {head + "02\nworld=wide\n", "Display preferences have a noncanonical record layout."},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_display_record(c.text);
    // Must stop the test here, since asking a successful result for its error is undefined.
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message) << c.text;
  }
  EXPECT_EQ(parse_display_record(head + "255\nworld=more\n").value(),
            (DisplayValues{true, 255, WorldZoom::More}));
}

TEST(DisplaySetter, AChangeRaisesTheRevisionAndTheSameValuesDoNot) {
  const DisplayChoice start = default_display_choice();
  EXPECT_EQ(start.revision, 1u);
  EXPECT_TRUE(start.stored());
  EXPECT_EQ(display_values(start), DisplayValues{});

  // The setter returns a new choice and leaves start as it was, so start can serve again further
  // down with revision 1.
  const DisplayChoice two = set_display_scale(start, true, 2, WorldZoom::Original).value();
  EXPECT_EQ(two.revision, 2u);
  EXPECT_EQ(display_values(two), (DisplayValues{true, 2, WorldZoom::Original}));
  // Same values as the choice passed in, so the revision stays at 2.
  EXPECT_EQ(set_display_scale(two, true, 2, WorldZoom::Original).value().revision, 2u);

  // Auto keeps the factor byte; with Auto only the world zoom counts.
  const DisplayChoice automatic = set_display_scale(two, false, 0, WorldZoom::Original).value();
  // Switching from 2x to Auto is a change in itself, although the zoom stays the same.
  EXPECT_EQ(automatic.revision, 3u);
  // The factor passed in was 0, but the stored one is still 2: with Auto the argument is ignored.
  EXPECT_EQ(display_values(automatic), (DisplayValues{false, 2, WorldZoom::Original}));
  // A factor of 7 would count as a change in integer mode; under Auto it is not compared, so the
  // revision stays at 3.
  EXPECT_EQ(set_display_scale(automatic, false, 7, WorldZoom::Original).value().revision, 3u);
  // The kept factor of 2 does not leak into the record, because the encoder writes only the word
  // auto.
  EXPECT_EQ(encode_display_scale(false, display_values(automatic).ui_factor, WorldZoom::Original).value(),
            "zk-display\nversion=1\nui=auto\nworld=original\n");
  EXPECT_EQ(set_display_scale(automatic, false, 0, WorldZoom::Wide).value().index, 2);

  EXPECT_EQ(set_display_scale(start, true, 0, WorldZoom::Original).error().message(),
            "UI size must be Auto or an integer from 1x to 255x.");
  // At the largest revision a real change has no next number and fails, while setting the same
  // values still succeeds because it needs none.
  DisplayChoice last = two;
  last.revision = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(set_display_scale(last, true, 3, WorldZoom::Original).error().message(),
            "Display settings revision overflow");
  EXPECT_EQ(set_display_scale(last, true, 2, WorldZoom::Original).value().revision, last.revision);
}

// Differs from the defaults in one switch only and keeps their revision, so a setter given both
// sees exactly one change.
ComfortChoice with_contrast() {
  ComfortChoice values = default_comfort_choice();
  values.high_contrast = 1;
  return values;
}

TEST(ComfortRecord, TheRecordTextIsExactAndReadsBack) {
  const std::string defaults =
      "zk-comfort\nversion=1\nmotion=0\nflashing=0\ncaptions=0\nsmooth=1\nfollow=1\ncontrast=0\ntext=100\n";
  EXPECT_EQ(encode_comfort_preferences(default_comfort_choice()).value(), defaults);
  ComfortChoice values = with_contrast();
  values.text_percent = 175;
  values.captions = 1;
  const std::string text = encode_comfort_preferences(values).value();
  EXPECT_EQ(
      text,
      "zk-comfort\nversion=1\nmotion=0\nflashing=0\ncaptions=1\nsmooth=1\nfollow=1\ncontrast=1\ntext=175\n");
  const ComfortChoice parsed = parse_comfort_record(text).value();
  // The record has no revision line, so a parsed choice carries 0; the setter supplies the real
  // number when the values are applied.
  EXPECT_EQ(parsed.revision, 0u);
  // Encoding ignores the revision, so the text comes back the same although it is now 0.
  EXPECT_EQ(encode_comfort_preferences(parsed).value(), text);
  EXPECT_EQ(parsed.high_contrast, 1);
  EXPECT_EQ(parsed.captions, 1);
}

TEST(ComfortRecord, AStoredRecordIsRefusedAtTheFirstFaultyStep) {
  const std::string head = "zk-comfort\nversion=1\n";
  // Leaves out the text line, so a case can append a good one, a bad one or none.
  const std::string switches = "motion=0\nflashing=0\ncaptions=0\nsmooth=1\nfollow=1\ncontrast=0\n";
  struct Case {
    std::string text;
    std::string_view message;
  };
  // Fields are looked for in their written order, so contrast standing where follow belongs is
  // reported as a missing follow. The first text has 21 + 60 + 9 + 50 = 140 bytes against a limit
  // of 128. A size of 65536 is one more than 16 bits can hold and fails as unreadable. Both 0150
  // and an extra line after the text size can be read past, but neither would be written that way,
  // so they fail as noncanonical.
  const Case cases[] = {
      {head + switches + "text=100\n" + std::string(50, 'x'), "Comfort preferences exceed 128 bytes."},
      {head + switches + "text=1\xe2\x82\n", "Comfort preferences are not UTF-8."},
      {"zk-comfort\nversion=1", "Comfort preferences have an invalid version or record layout."},
      {"zk-display\nversion=1\n" + switches + "text=100\n",
       "Comfort preferences have an invalid version or record layout."},
      {head + "flashing=0\n", "Comfort preferences lack motion."},
      {head + "motion=0\nflashing=0\ncaptions=0\nsmooth=1\ncontrast=0\nfollow=1\ntext=100\n",
       "Comfort preferences lack follow."},
      {head + "motion=2\nflashing=0\ncaptions=0\nsmooth=1\nfollow=1\ncontrast=0\ntext=100\n",
       "Comfort preferences hold an invalid choice."},
      {head + switches, "Comfort preferences lack text."},
      {head + switches + "text=large\n", "Comfort preferences hold an invalid text size."},
      {head + switches + "text=65536\n", "Comfort preferences hold an invalid text size."},
      {head + switches + "text=0150\n", "Comfort preferences have a noncanonical record layout."},
      {head + switches + "text=150\nextra=1\n", "Comfort preferences have a noncanonical record layout."},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_comfort_record(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message) << c.text;
  }
}

TEST(ComfortRecord, ATextSizeOutsideTheFiveReachesTheSetterWhichRefusesIt) {
  const std::string text =
      "zk-comfort\nversion=1\nmotion=0\nflashing=0\ncaptions=0\nsmooth=1\nfollow=1\ncontrast=0\ntext=110\n";
  // Parsing accepts 110 because it is a readable number; the list of five sizes is enforced by the
  // setter and by the encoder, which give the same message.
  const ComfortChoice parsed = parse_comfort_record(text).value();
  EXPECT_EQ(parsed.text_percent, 110);
  EXPECT_EQ(set_comfort_settings(default_comfort_choice(), parsed).error().message(),
            "Text size must be 100, 125, 150, 175 or 200 percent.");
  EXPECT_EQ(encode_comfort_preferences(parsed).error().message(),
            "Text size must be 100, 125, 150, 175 or 200 percent.");
  // The leading zero is caught even though 110 itself cannot be encoded, so the canonical check
  // has to work for sizes that encode_comfort_preferences refuses.
  EXPECT_EQ(
      parse_comfort_record("zk-comfort\nversion=1\nmotion=0\nflashing=0\ncaptions=0\nsmooth=1\nfollow=1\n"
                           "contrast=0\ntext=0110\n")
          .error()
          .message(),
      "Comfort preferences have a noncanonical record layout.");
}

TEST(ComfortSetter, AChangeRaisesTheRevisionAndTheSameValuesDoNot) {
  const ComfortChoice start = default_comfort_choice();
  EXPECT_TRUE(start.stored());
  const ComfortChoice changed = set_comfort_settings(start, with_contrast()).value();
  EXPECT_EQ(changed.revision, 2u);
  EXPECT_EQ(changed.high_contrast, 1);
  // The revision of the edited values does not count, only the text size and the switches.
  ComfortChoice edited = changed;
  // An arbitrary number that matches no other revision here; the result keeps 2, taken from the
  // first argument.
  edited.revision = 40;
  EXPECT_EQ(set_comfort_settings(changed, edited).value().revision, 2u);

  ComfortChoice bad = changed;
  bad.text_percent = 112;
  EXPECT_EQ(set_comfort_settings(changed, bad).error().message(),
            "Text size must be 100, 125, 150, 175 or 200 percent.");
  ComfortChoice last = changed;
  last.revision = std::numeric_limits<std::uint64_t>::max();
  // The two choices differ in contrast, so a new revision would be needed and there is none left.
  EXPECT_EQ(set_comfort_settings(last, start).error().message(), "Comfort settings revision overflow");
}

using RecordFiles = testing::RecordFolder;

TEST_F(RecordFiles, TheDisplayAndComfortRecordsAreReadFromTheirFiles) {
  const settings_file::RecordStorage display = storage(settings_file::kDisplayRecord);
  const settings_file::RecordStorage comfort = storage(settings_file::kComfortRecord);
  // Two layers are at work: the read succeeded, and the optional inside is empty because no file
  // exists yet.
  EXPECT_EQ(read_display_record(display).value(), std::nullopt);
  EXPECT_EQ(read_comfort_record(comfort).value(), std::nullopt);
  put(display, "zk-display\nversion=1\nui=2\nworld=more\n");
  EXPECT_EQ(read_display_record(display).value(), (DisplayValues{true, 2, WorldZoom::More}));
  put(comfort, encode_comfort_preferences(with_contrast()).value());
  EXPECT_EQ(read_comfort_record(comfort).value()->high_contrast, 1);
  // One byte over the limit is enough, and the reader reports it with the parser's own message.
  put(comfort, std::string(129, 'x'));
  EXPECT_EQ(read_comfort_record(comfort).error().message(), "Comfort preferences exceed 128 bytes.");
}

}  // namespace
}  // namespace zk::preferences
