// The About document: the worked examples, a table of refusals each with its own sentence, the
// character services, and the fixture document read from a game-data folder.
#include "zk/about_document/about_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/testkit/about_writer.h"
#include "zk/testkit/game_folder.h"

namespace zk::about_document {
namespace {

// Shared by build and Folder::read, so the tests that use them never stop early. It is const, so
// no test can switch it on for the others, and the cancellation test brings its own flag.
const std::atomic<bool> kNotCancelled{false};

// Passes the characters on as raw bytes, so a test can hold bytes such as 0x80 that are not valid
// UTF-8. A literal turned into a string_view ends at its first zero byte, which is why the tables
// write a zero as the escape \'00.
std::expected<AboutDocument, base::TextError> build(std::string_view text) {
  return build_about_document(base::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                              kNotCancelled);
}

// Folds both outcomes into one string, so a single table can mix refusals with inputs that must
// pass. An accepted document gives the word "accepted", which no refusal sentence in the tables
// equals.
std::string error_of(std::string_view text) {
  const auto built = build(text);
  return built ? std::string("accepted") : built.error().message();
}

// The space after \ansi only ends the control word, so the text is "Hello" without a leading
// space. Nothing sets a size, a colour or a tab interval, so the values below are the defaults;
// 720 twips is half an inch.
TEST(AboutDocument, HelloIsOneParagraphInTheDefaultStyle) {
  const auto document = build("{\\rtf1\\ansi Hello}");
  ASSERT_TRUE(document.has_value()) << document.error().message();
  ASSERT_EQ(document->paragraphs.size(), 1U);
  const AboutParagraph& paragraph = document->paragraphs[0];
  EXPECT_EQ(paragraph.text, "Hello");
  ASSERT_EQ(paragraph.runs.size(), 1U);
  EXPECT_EQ(paragraph.runs[0].style.font, 0);
  EXPECT_EQ(paragraph.runs[0].style.size, 24);
  EXPECT_TRUE(paragraph.runs[0].style.colour.automatic);
  // Each appended character also sets the paragraph's mark style, so with a single run the two
  // must agree.
  EXPECT_EQ(paragraph.mark_style, paragraph.runs[0].style);
  EXPECT_EQ(document->text, "Hello");
  EXPECT_EQ(document->default_tab_twips, 720);
  EXPECT_TRUE(document->fonts.empty());
}

TEST(AboutDocument, UnicodeEscapesAndCodePageBytes) {
  const struct {
    std::string_view input;
    std::string_view text;
  } cases[] = {
      {"{\\rtf1\\ansi \\u8364?}", "\xE2\x82\xAC"},
      {"{\\rtf1\\ansi \\'80}", "\xE2\x82\xAC"},
      {"{\\rtf1\\ansi \x80}", "\xE2\x82\xAC"},
      {"{\\rtf1\\ansi \\u-10179?\\u-9057?}", "\xF0\x9F\x92\x9F"},
      {"{\\rtf1\\ansi\\uc0 \\u8364 x}",
       "\xE2\x82\xAC"
       "x"},
      {"{\\rtf1\\ansi\\uc2 \\u8364 ab c}", "\xE2\x82\xAC c"},
      {"{\\rtf1\\ansi a\\~b\\_c\\-d\\\\\\{\\}}",
       "a\xC2\xA0"
       "b\xE2\x80\x91"
       "cd\\{}"},
      {"{\\rtf1\\ansi \\bullet\\endash\\emdash\\lquote\\rquote\\ldblquote\\rdblquote}",
       "\xE2\x80\xA2\xE2\x80\x93\xE2\x80\x94\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D"},
      {"{\\rtf1\\ansi a{\\*\\unknown hidden}{\\info x}{\\pict y}{\\field z}b}", "ab"},
      {"{\\rtf1\\ansi a{\\v hidden}b\\unknownword12 c}", "abc"},
  };
  for (const auto& c : cases) {
    const auto document = build(c.input);
    // Ends the test at the first refused row, because the next check reads through the expected
    // and needs a value there.
    ASSERT_TRUE(document.has_value()) << c.input << ": " << document.error().message();
    EXPECT_EQ(document->text, c.text) << c.input;
  }
}

// Many rows sit just past a limit: a control word of 33 letters is refused and one of 32 passes,
// and \li takes -2147483648 but not 99999999999. Rows marked "accepted" guard against refusing too
// much, such as white space after the last brace, or \qj inside an ignored \* group although it is
// refused in the body. The row with \cf2 after the x shows that a bad colour is refused even when
// no character follows it.
TEST(AboutDocument, RefusalsNameTheirProblem) {
  const struct {
    std::string_view input;
    std::string_view message;
  } cases[] = {
      {"{\\rtf1 Hello}", "About document has no supported visible text."},
      {"{\\rtf1\\ansi   }", "About document has no supported visible text."},
      {"{\\rtf2\\ansi x}", "Unsupported or oversized About document; expected ANSI RTF1 text."},
      {"{\\rtf", "Unsupported or oversized About document; expected ANSI RTF1 text."},
      {"{\\rtf12\\ansi x}", "Unsupported About document RTF version."},
      {"{\\rtf1\\ansi\\ansicpg1251 x}", "Unsupported About document code page."},
      {"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f1 x}",
       "About document refers to an unavailable font."},
      {"{\\rtf1\\ansi\\deff0\\f1 x}", "About document refers to an unavailable font table."},
      {"{\\rtf1\\ansi\\deff3 x}", "About document refers to an unavailable font table."},
      {"{\\rtf1\\ansi x", "Truncated About document."},
      {"{\\rtf1\\ansi x\\u-10179}", "Truncated About document."},
      {"{\\rtf1\\ansi x} y", "Trailing About document data."},
      {"{\\rtf1\\ansi x}}", "Trailing About document data."},
      {"{\\rtf1\\ansi x}\r\n \t", "accepted"},
      {"{\\rtf1\\ansi x\x01}", "Invalid About document control character."},
      {"{\\rtf1\\ansi x\x81}", "Undefined Windows-1252 About character."},
      {"{\\rtf1\\ansi x\\'8d}", "Undefined Windows-1252 About character."},
      {"{\\rtf1\\ansi x\\'00}", "Undefined Windows-1252 About character."},
      {"{\\rtf1\\ansi x\\'8", "Truncated About document character."},
      {"{\\rtf1\\ansi x\\'g0}", "Invalid About document hex character."},
      {"{\\rtf1\\ansi x\\", "Truncated About document escape."},
      {"{\\rtf1\\ansi x\\!}", "Invalid About document escape."},
      {"{\\rtf1\\ansi x\\abcdefghijklmnopqrstuvwxyzabcdefg}",
       "About document control word exceeds its bound."},
      {"{\\rtf1\\ansi x\\abcdefghijklmnopqrstuvwxyzabcdef}", "accepted"},
      {"{\\rtf1\\ansi x\\li99999999999}", "About document number overflows."},
      {"{\\rtf1\\ansi x\\li-}", "Invalid About document control number."},
      {"{\\rtf1\\ansi x\\li-2147483648}", "accepted"},
      {"{\\rtf1\\ansi x\\pc}", "Unsupported About document encoding or binary data."},
      {"{\\rtf1\\ansi x{\\pict\\bin 1}}", "Unsupported About document encoding or binary data."},
      {"{\\rtf1\\ansi\\deff x}", "Missing About default font."},
      {"{\\rtf1\\ansi\\deff65536 x}", "Invalid About default font."},
      {"{\\rtf1\\ansi\\deftab0 x}", "Invalid About default tab interval."},
      {"{\\rtf1\\ansi\\uc17 x}", "Invalid About document Unicode fallback count."},
      {"{\\rtf1\\ansi\\u65536 x}", "Invalid About document Unicode character."},
      {"{\\rtf1\\ansi\\u-32769 x}", "Invalid About document Unicode character."},
      {"{\\rtf1\\ansi\\u-10179?x}", "Unpaired About document Unicode surrogate."},
      {"{\\rtf1\\ansi\\u-10179?\\u65 x}", "Unpaired About document Unicode surrogate."},
      {"{\\rtf1\\ansi\\u-9057? x}", "Unpaired About document Unicode surrogate."},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 A\\u65?;}} x}", "Unsupported Unicode About font name."},
      {"{\\rtf1\\ansi{\\fonttbl{\\f A;}} x}", "Missing About font index."},
      {"{\\rtf1\\ansi{\\fonttbl{\\f70000 A;}} x}", "Invalid About font index."},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 A\\f1 B;}} x}", "Unterminated About font name."},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial}} x}", "Unterminated About font name."},
      {"{\\rtf1\\ansi{\\fonttbl{Arial;}} x}", "Invalid or excessive About font name."},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 ;}} x}", "Invalid or excessive About font table."},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 A;}{\\f0 B;}} x}", "Invalid or excessive About font table."},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 A;};} x}", "About font name has no index."},
      {"{\\rtf1\\ansi\\f x}", "Missing About text font."},
      {"{\\rtf1\\ansi\\f-1 x}", "Invalid About text font."},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset A;}} x}", "Missing About font charset."},
      {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset256 A;}} x}", "Invalid About font charset."},
      {"{\\rtf1\\ansi{\\colortbl\\red;} x}", "Missing About colour component."},
      {"{\\rtf1\\ansi{\\colortbl\\red256;} x}", "Invalid About colour component."},
      {"{\\rtf1\\ansi\\cf256 x}", "Invalid About text colour index."},
      {"{\\rtf1\\ansi\\cf1 x}", "About document refers to an unavailable text colour."},
      {"{\\rtf1\\ansi x\\cf2}", "About document refers to an unavailable text colour."},
      {"{\\rtf1\\ansi\\fs0 x}", "Unsupported About text size."},
      {"{\\rtf1\\ansi\\fs385 x}", "Unsupported About text size."},
      {"{\\rtf1\\ansi\\li x}", "Missing About paragraph dimension."},
      {"{\\rtf1\\ansi\\tx-1 x}", "Invalid About tab stop."},
      {"{\\rtf1\\ansi\\ls x}", "Missing About list reference."},
      {"{\\rtf1\\ansi\\ls65536 x}", "Invalid About list reference."},
      {"{\\rtf1\\ansi\\ilvl9 x}", "Unsupported About list level."},
      {"{\\rtf1\\ansi\\qj x}", "Unsupported About paragraph layout."},
      {"{\\rtf1\\ansi\\tqdec x}", "Unsupported About paragraph layout."},
      {"{\\rtf1\\ansi{\\*\\qj} x}", "accepted"},
      {"{\\rtf1\\ansi x}", "accepted"},
  };
  // Whole sentences are compared, so a changed word in a message fails here. EXPECT rather than
  // ASSERT lets the remaining rows run after a mismatch, and the input names the failing row.
  for (const auto& c : cases) EXPECT_EQ(error_of(c.input), c.message) << c.input;
}

// The outer group counts as a level: 63 inner groups make 64 levels and pass, while 64 inner
// groups make 65 and are refused.
TEST(AboutDocument, GroupNestingIsBounded) {
  const std::string deep_ok = "{\\rtf1\\ansi " + std::string(63, '{') + "x" + std::string(63, '}') + "}";
  EXPECT_EQ(error_of(deep_ok), "accepted");
  const std::string too_deep = "{\\rtf1\\ansi " + std::string(64, '{') + "x" + std::string(64, '}') + "}";
  EXPECT_EQ(error_of(too_deep), "About document nesting exceeds its bound.");
}

TEST(AboutDocument, TabStopsAreSortedDistinctAndBounded) {
  std::string stops;
  // Adds the stops from 3200 down to 100, so the sorted result cannot come from the order of
  // input.
  for (int i = 32; i >= 1; --i) stops += "\\tx" + std::to_string(i * 100);
  // The repeated \tx100 is the 33rd stop given but only the 32nd distinct one. It must be dropped
  // before the bound is applied, which leaves 32 stops and no refusal.
  const auto document = build("{\\rtf1\\ansi" + stops + "\\tx100 x}");
  ASSERT_TRUE(document.has_value()) << document.error().message();
  const auto& tabs = document->paragraphs[0].format.tab_stops;
  ASSERT_EQ(tabs.size(), 32U);
  EXPECT_TRUE(std::is_sorted(tabs.begin(), tabs.end()));
  // 3300 is a 33rd distinct stop, so here the bound does refuse.
  EXPECT_EQ(error_of("{\\rtf1\\ansi" + stops + "\\tx3300 x}"), "About tab stops exceed their bound.");
}

TEST(AboutDocument, ParagraphsAreBoundedAt2048) {
  std::string pars;
  // Each \par closes one paragraph and opens the next, so 2047 of them leave 2048 with the last
  // still open. The space after \par only ends the control word and does not reach the text.
  for (int i = 0; i < 2047; ++i) pars += "a\\par ";
  const auto document = build("{\\rtf1\\ansi " + pars + "end}");
  ASSERT_TRUE(document.has_value()) << document.error().message();
  EXPECT_EQ(document->paragraphs.size(), 2048U);
  EXPECT_EQ(document->paragraphs.back().text, "end");
  // \line opens a paragraph just as \par does, so one more break would make 2049.
  // append_about_character checks the count before it changes anything.
  EXPECT_EQ(error_of("{\\rtf1\\ansi " + pars + "end\\line}"), "About document has too many paragraphs.");
}

// A paragraph takes its format from the state at its closing break, so the \pard after \par leaves
// the first one centred with 100 before it. For the second, \pard has cleared the spacing and \qr
// sets the alignment. The plain text has a newline between paragraphs and none after the last.
TEST(AboutDocument, ParAndLineEndParagraphsCarryingTheirProperties) {
  const auto document = build("{\\rtf1\\ansi\\qc\\sb100 one\\par\\pard\\qr two\\line three}");
  ASSERT_TRUE(document.has_value()) << document.error().message();
  ASSERT_EQ(document->paragraphs.size(), 3U);
  EXPECT_EQ(document->paragraphs[0].format.alignment, AboutAlignment::Centre);
  EXPECT_EQ(document->paragraphs[0].format.space_before, 100);
  EXPECT_EQ(document->paragraphs[1].format.alignment, AboutAlignment::Right);
  EXPECT_EQ(document->paragraphs[1].format.space_before, 0);
  EXPECT_EQ(document->paragraphs[2].text, "three");
  EXPECT_EQ(document->text, "one\ntwo\nthree");
}

TEST(AboutDocument, ListPrefixMustComeFirst) {
  const auto document = build("{\\rtf1\\ansi{\\pntext\\bullet\\tab}Item}");
  ASSERT_TRUE(document.has_value()) << document.error().message();
  EXPECT_EQ(document->paragraphs[0].text, "\xE2\x80\xA2\tItem");
  // The prefix is counted in UTF-8 bytes: three for the bullet and one for the tab. It ends with
  // the \pntext group, so "Item" adds nothing to it.
  EXPECT_EQ(document->paragraphs[0].prefix_bytes, 4U);
  // By the second prefix group the paragraph holds 8 bytes, of which 4 are prefix. The two counts
  // differ, so a further prefix character is refused.
  EXPECT_EQ(error_of("{\\rtf1\\ansi{\\pntext\\bullet\\tab}Item{\\pntext\\bullet}}"),
            "About list prefix must precede paragraph text.");
}

TEST(AboutDocument, RunsSplitOnStyleChanges) {
  const auto document =
      build("{\\rtf1\\ansi{\\colortbl;\\red255;\\green7;} a\\ul b\\ulnone\\cf1 c\\cf2 d\\cf0\\b\\i e}");
  ASSERT_TRUE(document.has_value()) << document.error().message();
  const auto& runs = document->paragraphs[0].runs;
  ASSERT_EQ(runs.size(), 5U);
  EXPECT_EQ(runs[0].text, " a");  // the space after the closing brace of the colour table is text
  EXPECT_TRUE(runs[1].style.underline);
  EXPECT_EQ(runs[2].style.colour, (AboutColour{false, 255, 0, 0}));
  // The red 255 of the entry before does not carry over: components that an entry leaves out are
  // zero.
  EXPECT_EQ(runs[3].style.colour, (AboutColour{false, 0, 7, 0}));
  // Entry 0 exists here but is undefined, so resolve_about_style leaves the colour automatic.
  EXPECT_TRUE(runs[4].style.bold && runs[4].style.italic && runs[4].style.colour.automatic);
}

// The flag is set before the call, and the same text is accepted in the refusals table, so
// cancellation alone can cause the error.
TEST(AboutDocument, CancellationEndsTheBuild) {
  const std::atomic<bool> cancelled{true};
  const std::string text = "{\\rtf1\\ansi x}";
  const auto built = build_about_document(
      base::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), cancelled);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().message(), "Loading cancelled. Previous resources retained.");
}

// Bytes 0x80 to 0x9F are where Windows-1252 departs from Latin-1, hence 0x80 giving U+20AC, while
// 0xE9 keeps its own value.
TEST(AboutText, DecodesWindows1252) {
  EXPECT_EQ(decode_about_byte(0x80).value(), U'\u20AC');
  EXPECT_EQ(decode_about_byte(0x9F).value(), U'\u0178');
  EXPECT_EQ(decode_about_byte(0xE9).value(), U'\u00E9');
  // Zero is turned away by decode_about_byte itself, before the code page is asked; the other five
  // are the bytes that Windows-1252 leaves undefined.
  for (const int refused : {0x00, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
    EXPECT_EQ(decode_about_byte(static_cast<std::uint8_t>(refused)).error().message(),
              "Undefined Windows-1252 About character.");
}

TEST(AboutText, TextBoundCountsUtf8Bytes) {
  AboutDocument document;
  // Leaves room for exactly one byte. U+00E9 needs two and is refused although it is one
  // character; 'b' then fills the text to its bound, and 'c' goes over it.
  document.text.assign(kMaxAboutTextBytes - 1, 'a');
  const AboutFormattingState state;
  AboutDocument two = document;
  EXPECT_EQ(append_about_character(two, U'\u00E9', state, {}).error().message(),
            "Decoded About text exceeds its bound.");
  ASSERT_TRUE(append_about_character(document, U'b', state, {}).has_value());
  EXPECT_EQ(append_about_character(document, U'c', state, {}).error().message(),
            "Decoded About text exceeds its bound.");
}

// With an empty table, index 0 means the automatic colour and any other index is an error. A
// default document already has its one open paragraph, which append_about_character relies on.
TEST(AboutText, ColourIndexZeroWithoutTableIsAutomatic) {
  AboutDocument document;
  AboutFormattingState state;
  ASSERT_TRUE(append_about_character(document, U'a', state, {}).has_value());
  EXPECT_TRUE(document.paragraphs[0].runs[0].style.colour.automatic);
  state.colour_index = 1;
  EXPECT_EQ(append_about_character(document, U'a', state, {}).error().message(),
            "About document refers to an unavailable text colour.");
}

// The run is new because the new paragraph has no runs yet, even though the style is unchanged.
// The newline goes into the document text but into no paragraph or run.
TEST(AboutText, SameStyleAfterANewlineStartsANewRun) {
  AboutDocument document;
  AboutFormattingState state;
  ASSERT_TRUE(append_about_character(document, U'a', state, {}).has_value());
  ASSERT_TRUE(append_about_character(document, U'\n', state, {}).has_value());
  ASSERT_TRUE(append_about_character(document, U'b', state, {}).has_value());
  ASSERT_EQ(document.paragraphs.size(), 2U);
  EXPECT_EQ(document.paragraphs[1].runs.size(), 1U);
  EXPECT_EQ(document.paragraphs[1].text, "b");
  // The open paragraph now holds "b" with no prefix bytes, so 0 against 1 refuses the prefix
  // character.
  state.list_prefix = true;
  EXPECT_EQ(append_about_character(document, U'-', state, {}).error().message(),
            "About list prefix must precede paragraph text.");
}

// Fonts are matched by index: the run uses 3, which is missing from a list with only font 0 and
// present once b is added.
TEST(AboutText, UnlistedFontsAreFound) {
  AboutTextStyle style;
  style.font = 3;
  AboutParagraph paragraph;
  paragraph.runs.push_back(AboutRun{"x", style});
  const AboutFont a{0, "A", 0, 0};
  const AboutFont b{3, "B", 0, 0};
  EXPECT_TRUE(any_unlisted_about_font({paragraph}, {a}));
  EXPECT_FALSE(any_unlisted_about_font({paragraph}, {a, b}));
}

// Keeps the game folder for as long as the test reads from it. Each read builds the asset index
// afresh, so a file added between two reads is seen by the second.
struct Folder {
  testkit::GameFolder folder;
  std::expected<AboutDocument, base::TextError> read() {
    auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    // An index failure passes on only its message, so that both steps report the same error type.
    if (!store) return std::unexpected(base::TextError(store.error().message()));
    return read_about_document(*store, kNotCancelled);
  }
};

TEST(AboutFile, FixtureDocumentIsReadIntoItsParagraphs) {
  Folder folder;
  folder.folder.add_file(kAboutDocumentPath, testkit::fixture_about_rtf());
  const auto document = folder.read();
  ASSERT_TRUE(document.has_value()) << document.error().message();
  ASSERT_EQ(document->fonts.size(), 2U);
  EXPECT_EQ(document->fonts[1], (AboutFont{1, "Times New Roman", 1, 0}));
  ASSERT_EQ(document->paragraphs.size(), 5U);
  const AboutParagraph& heading = document->paragraphs[0];
  EXPECT_EQ(heading.text, "About the fixture");
  EXPECT_EQ(heading.format.alignment, AboutAlignment::Centre);
  EXPECT_EQ(heading.format.space_after, 120);
  EXPECT_TRUE(heading.runs[0].style.bold);
  EXPECT_EQ(heading.runs[0].style.size, 32);
  const AboutParagraph& price = document->paragraphs[1];
  EXPECT_EQ(price.text, "Price:\t5 \xE2\x82\xAC and red text.");
  EXPECT_EQ(price.format.left_indent, 360);
  // The braces make a vector with the one element 1440; parentheses would make 1440 zeros.
  EXPECT_EQ(price.format.tab_stops, std::vector<std::int32_t>{1440});
  // Only the word "red" differs in style, so the line splits into the text before it, the word and
  // the text after it.
  ASSERT_EQ(price.runs.size(), 3U);
  EXPECT_EQ(price.runs[1].text, "red");
  EXPECT_EQ(price.runs[1].style.colour, (AboutColour{false, 200, 16, 32}));
  const AboutParagraph& item = document->paragraphs[2];
  EXPECT_EQ(item.text, "\xE2\x80\xA2\tItem");
  EXPECT_EQ(item.prefix_bytes, 4U);
  EXPECT_TRUE(item.format.in_list);
  EXPECT_EQ(item.format.list_id, 1);
  EXPECT_EQ(item.format.first_line_indent, -360);
  EXPECT_TRUE(item.runs.back().style.italic);
  EXPECT_EQ(document->paragraphs[3].runs[0].style.font, 1);
  // A break at the end of the text opens one more paragraph, which stays empty and is still kept.
  EXPECT_EQ(document->paragraphs[4].text, "");
}

// The two sizes lie on either side of the bound. The wording of the refusal is that of an
// unavailable file, not one of the parser's sentences, so the size is checked before the content
// is parsed.
TEST(AboutFile, SizeIsBoundedWhenOpened) {
  Folder folder;
  folder.folder.add_file(kAboutDocumentPath, testkit::sized_about_rtf(65'536));
  const auto largest = folder.read();
  EXPECT_TRUE(largest.has_value()) << largest.error().message();
  folder.folder.add_file(kAboutDocumentPath, testkit::sized_about_rtf(65'537));
  const auto larger = folder.read();
  ASSERT_FALSE(larger.has_value());
  EXPECT_TRUE(larger.error().message().starts_with("Supplied About document is unavailable: "))
      << larger.error().message();
}

TEST(AboutFile, MissingFileIsUnavailable) {
  Folder folder;
  // Another file is present, so the failure comes from the one missing path and not from an empty
  // folder.
  folder.folder.add_file("Data/readme.txt", "x");
  const auto missing = folder.read();
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().message().starts_with("Supplied About document is unavailable: "));
}

}  // namespace
}  // namespace zk::about_document
