// The chat panel's rules apart from drawing: the characters a line may hold, the cut of a draft to
// 70 of them, the typing sounds of a frame's edit codes, the slide per tick and the history width
// beside the machine list (narrowest at 40, never negative).
#include "zk/controller_input/classic_chat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::controller_input {
namespace {

TEST(ChatCharAllowedTest, ControlCharactersAndCharactersWithoutAWindows1252ByteAreRefused) {
  struct Case {
    char32_t c;
    bool allowed;
  };
  // The rows sit on the edges of the refused ranges. U+0080 is refused as a control character
  // although Windows-1252 uses byte 0x80, for that byte belongs to the euro sign, which is allowed
  // under its own code point U+20AC.
  const std::vector<Case> cases{
      {U'a', true},       {U' ', true},       {U'~', true},           {U'\u00e9', true},
      {U'\u20ac', true},  {U'\u00a0', true},  {U'\u00ff', true},      {U'\u0000', false},
      {U'\u001f', false}, {U'\u007f', false}, {U'\u0080', false},     {U'\u0081', false},
      {U'\u009f', false}, {U'\u65e5', false}, {U'\U0001F600', false}, {U'\uFFFD', false},
  };
  for (const Case& c : cases) {
    // The cast makes a failure print the code point as a number.
    EXPECT_EQ(chat_char_allowed(c.c), c.allowed) << static_cast<std::uint32_t>(c.c);
  }
}

TEST(SanitizeChatTextTest, KeepsTheFirstSeventyAllowedCharactersInOrder) {
  // Pasting 80 allowed characters leaves the first 70.
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty.push_back(static_cast<char>('0' + i % 10));
  EXPECT_EQ(sanitize_chat_text(eighty), eighty.substr(0, 70));

  // Refused characters do not count toward the 70.
  std::string mixed;
  // Each round adds U+0001, an e with acute accent and U+65E5, of which the accented letter alone
  // is allowed. Seventy rounds thus fill the line exactly and the final z no longer fits. The
  // result is 140 bytes long, so the limit counts characters, not bytes.
  for (int i = 0; i < 70; ++i) mixed += "\x01\xC3\xA9\xE6\x97\xA5";
  mixed += "z";
  std::string accents;
  for (int i = 0; i < 70; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(sanitize_chat_text(mixed), accents);

  // The tab, the delete character and U+0085 vanish without leaving a space in their place.
  EXPECT_EQ(sanitize_chat_text("h\ti\x7F!\xC2\x85?"), "hi!?");
  // Outer spaces are part of the line and are not trimmed here.
  EXPECT_EQ(sanitize_chat_text(" hi "), " hi ");
  EXPECT_EQ(sanitize_chat_text(""), "");
}

TEST(SanitizeChatTextTest, InvalidUtf8IsLeftOut) {
  // The literal is split because a hex escape swallows following hex digits, and b to e are such
  // digits. The bytes are an impossible lead, two sequences cut short, an overlong form and a
  // surrogate. The letter after a cut sequence must survive.
  EXPECT_EQ(sanitize_chat_text("a\xFF"
                               "b\xC3"
                               "c\xE2\x82"
                               "d\xC0\xAF"
                               "e\xED\xA0\x80"),
            "abcde");
}

struct CueCase {
  const char* name;
  std::vector<std::uint8_t> codes;
  bool grew;
  bool shrank;
  // 0 and 1 pick one of the two typing sounds; 2 means the frame makes none.
  std::uint8_t expected;
};

TEST(ChatTypingCueTest, EachEditGivesItsSound) {
  // Backspace needs a shrunken text to sound, while Delete sounds even when it removed nothing.
  // Backspace and Enter follow the order of the codes, {1, 2} giving 0 and {2, 1} giving 1, but
  // Home beats Delete in either order.
  const std::vector<CueCase> cases{
      {"a typed letter", {0}, true, false, 0},
      {"Backspace that removed a character", {1}, false, true, 1},
      {"Delete that removed nothing", {6}, false, false, 1},
      {"Delete that removed a character", {6}, false, true, 1},
      {"ArrowLeft with no change", {4}, false, false, 0},
      {"ArrowRight with no change", {5}, false, false, 0},
      {"Home", {7}, false, false, 0},
      {"End", {8}, false, false, 0},
      {"no codes", {}, false, false, 2},
      {"no codes while the text shrank", {}, false, true, 2},
      {"Backspace with no change", {1}, false, false, 2},
      {"text refused with no change", {0}, false, false, 2},
      {"Enter with no change", {2}, false, false, 0},
      {"Enter that sent and emptied", {2}, false, true, 0},
      {"Backspace then Enter while shrinking: the later wins", {1, 2}, false, true, 0},
      {"Enter then Backspace while shrinking: the later wins", {2, 1}, false, true, 1},
      {"a paste that grew the text", {0}, true, false, 0},
      {"Delete with Home: the later test wins", {6, 7}, false, false, 0},
      {"Home with Delete: Home still tests last", {7, 6}, false, false, 0},
      {"ArrowLeft with Delete: Delete tests later", {4, 6}, false, true, 1},
  };
  for (const CueCase& c : cases) {
    EXPECT_EQ(chat_typing_cue(c.codes, c.grew, c.shrank), c.expected) << c.name;
  }
}

TEST(ChatSlideStepTest, OpeningAndClosingEachTakeThirteenTicks) {
  for (const auto& [from, to] : {std::pair{0, kChatSlideShown}, std::pair{kChatSlideShown, 0}}) {
    std::int32_t slide = from;
    int ticks = 0;
    while (slide != to) {
      const std::int32_t next = chat_slide_step(slide, to);
      // The last step is exempt from the minimum, since it covers whatever distance is left.
      if (next != to) {
        ASSERT_GE(std::abs(next - slide), 4915) << "a step short of the target moves at least 0.075";
      }
      slide = next;
      ++ticks;
      // Stops the test if the slide never reaches its target.
      ASSERT_LE(ticks, 100);
    }
    EXPECT_EQ(ticks, 13) << from << " to " << to;
  }
  // The values fit a step of a tenth of the distance left, cut to a whole number, with 4915 as the
  // least. From 60000 a tenth of 5536 is 553, so 4915 is added instead.
  EXPECT_EQ(chat_slide_step(0, 65536), 6553);
  EXPECT_EQ(chat_slide_step(65536, 65536), 65536);
  EXPECT_EQ(chat_slide_step(60000, 65536), 64915) << "a small step is raised to 0.075";
  EXPECT_EQ(chat_slide_step(62000, 65536), 65536) << "within one step lands on the target";
}

TEST(ChatHistoryWidthTest, NarrowsBySixNamesAndStopsAtFortyFromThirtyOneMachinesOn) {
  struct Case {
    std::size_t machines;
    std::int32_t width;
  };
  // The width is 520 less 120 for each full six machines after the first, held at 40: 13 machines
  // give 520 - 2 * 120 = 280. At 31 the sum would be -80. Zero counts like one, and the largest
  // count must not wrap round.
  const std::vector<Case> cases{
      {0, 520}, {1, 520}, {6, 520}, {7, 400}, {12, 400}, {13, 280},  {19, 160},
      {25, 40}, {30, 40}, {31, 40}, {36, 40}, {37, 40},  {1000, 40}, {static_cast<std::size_t>(-1), 40}};
  for (const Case& c : cases) {
    EXPECT_EQ(chat_history_width(c.machines), c.width) << c.machines << " machines";
  }
}

TEST(ChatLineColorTest, KindsOneToFourHaveTheirColoursAndKindZeroTheDefault) {
  EXPECT_EQ(chat_line_color(0), std::nullopt);
  EXPECT_EQ(chat_line_color(1), ui::Color32::rgba(96, 208, 96, 255));
  EXPECT_EQ(chat_line_color(2), ui::Color32::rgba(232, 216, 72, 255));
  EXPECT_EQ(chat_line_color(3), ui::Color32::rgba(112, 160, 255, 255));
  EXPECT_EQ(chat_line_color(4), ui::Color32::rgba(160, 160, 160, 255));
  // A kind past the last known one falls back to the default, as kind 0 does.
  EXPECT_EQ(chat_line_color(5), std::nullopt);
}

}  // namespace
}  // namespace zk::controller_input
