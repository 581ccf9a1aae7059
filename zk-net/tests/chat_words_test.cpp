// The stored chat word list: its byte shift, its lines and every way a list is refused as a whole.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "zk/net/chat_words.h"
#include "zk/testkit/chat_word_writer.h"

namespace zk::net {
namespace {

using WordListFailure = ChatWordListError::Kind;

// Cases can be written as plain text because the test writer encodes them first. Writer and parser
// therefore have to agree on the stored form. A mistake made the same way in both would pass here.
std::expected<ChatWordList, ChatWordListError> parse(std::vector<std::string_view> lines, bool crlf = false) {
  const std::vector<std::uint8_t> file = testkit::chat_word_file(lines, crlf);
  return parse_chat_word_list(file);
}

TEST(ChatWords, AnEmptyFileIsAnEmptyList) {
  const auto list = parse_chat_word_list({});
  ASSERT_TRUE(list.has_value());
  EXPECT_TRUE(list->empty());
}

// The stored bytes are spelled out by hand instead of coming from the writer, which pins the shift
// itself: 114 - 17 = 97 gives 'a' and 119 - 17 = 102 gives 'f'.
TEST(ChatWords, StoredBytesAreSeventeenAboveTheText) {
  // "a f a" is stored as "r w r": 'a' (97) is the byte 114, 'f' (102) the byte 119; the spaces stay.
  const std::string_view stored = "r w r";
  const auto list =
      parse_chat_word_list(base::Bytes(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()));
  ASSERT_TRUE(list.has_value()) << list.error().message();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0], (ChatWordEntry{"a", "a", true}));
}

TEST(ChatWords, LinesKeepFileOrderAndOnlyTheWordIsFolded) {
  // Five lines go in and three entries come out: the empty line and the one holding only spaces
  // and a carriage return add nothing and are not errors. Runs of spaces count as one separator,
  // and "D**N" keeps its capitals because it is the replacement.
  const auto list = parse({"bad f good", "  DaRn   p  D**N  ", "", "   \r  ", "heck p Gosh"}, true);
  ASSERT_TRUE(list.has_value()) << list.error().message();
  EXPECT_EQ(*list, (ChatWordList{{"bad", "good", true}, {"darn", "D**N", false}, {"heck", "Gosh", false}}));
}

TEST(ChatWords, ALastLineWithoutLineFeedCounts) {
  std::vector<std::uint8_t> file = testkit::chat_word_file(std::vector<std::string_view>{"one f two"});
  const std::vector<std::uint8_t> last = testkit::chat_word_line("three p four");
  // The second line is appended with no terminator. The writer must have ended the first one, or
  // "two" and "three" would run together into a line of five words and be refused.
  file.insert(file.end(), last.begin(), last.end());
  const auto list = parse_chat_word_list(file);
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[1], (ChatWordEntry{"three", "four", false}));
}

TEST(ChatWords, CarriageReturnsAnywhereInALineAreDropped) {
  std::vector<std::uint8_t> file = testkit::chat_word_line("ab f cd");
  // The raw carriage return lands between the stored 'a' and 'b'. If it separated words, the line
  // would have four of them and fail.
  file.insert(file.begin() + 1, '\r');
  file.push_back('\r');
  const auto list = parse_chat_word_list(file);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*list, (ChatWordList{{"ab", "cd", true}}));
}

TEST(ChatWords, AFileOfTheLimitIsReadAndOneByteMoreIsNot) {
  std::vector<std::uint8_t> file = testkit::chat_word_file(std::vector<std::string_view>{"bad f good"});
  // Padding with spaces reaches the limit of 65536 bytes without adding an entry, since what
  // follows the first line is blank.
  file.resize(kMaxChatWordFileBytes, ' ');
  const auto read = parse_chat_word_list(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->size(), 1u);
  file.push_back(' ');
  const auto refused = parse_chat_word_list(file);
  ASSERT_FALSE(refused.has_value());
  // A file that is too long is refused with line number 0, as no single line is at fault.
  EXPECT_EQ(refused.error(), (ChatWordListError{WordListFailure::TooLong, 0}));
  EXPECT_EQ(refused.error().message(), "the word list is longer than 65536 bytes");
}

TEST(ChatWords, OneBadLineRefusesTheWholeList) {
  const std::string word29(29, 'w');
  const std::string word30(30, 'w');
  const std::string accepted = word29 + " p " + word29;
  // Words of 29 bytes pass on both sides of the kind letter, so the 30 byte cases below fail by
  // one byte.
  ASSERT_TRUE(parse({accepted}).has_value());
  const std::string long_word = word30 + " f x";
  const std::string long_replacement = "x f " + word30;
  struct Case {
    std::string_view line;
    std::string_view why;
  };
  const Case cases[] = {
      {"bad F good", "a capital kind letter"},
      {"bad x good", "another kind letter"},
      {"bad fp good", "a kind of two letters"},
      {"bad f", "two words"},
      {"bad", "one word"},
      {"bad f good too", "four words"},
      {long_word, "a word of 30 bytes"},
      {long_replacement, "a replacement of 30 bytes"},
  };
  for (const Case& c : cases) {
    // The good first line shows that entries read before the bad one are not handed back, and that
    // lines are counted from 1.
    const auto list = parse({"fine f good", c.line});
    ASSERT_FALSE(list.has_value()) << c.why;
    EXPECT_EQ(list.error(), (ChatWordListError{WordListFailure::BadLine, 2})) << c.why;
  }
  EXPECT_EQ(parse({"bad F good"}).error().message(), "line 1 of the word list is not a word entry");
}

TEST(ChatWords, TheListHoldsAtMost1024Entries) {
  std::vector<std::string> texts;
  for (int i = 0; i < 1025; ++i) texts.push_back("w" + std::to_string(i) + " p x");
  // The views point into the strings of texts, so texts must not grow or change while lines is in
  // use.
  std::vector<std::string_view> lines(texts.begin(), texts.end());
  // Dropping the last view leaves "w0" to "w1023", exactly 1024 entries.
  lines.pop_back();
  const auto full = parse(lines);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->size(), kMaxChatWordEntries);
  lines.push_back(texts.back());
  const auto over = parse(lines);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), (ChatWordListError{WordListFailure::TooManyEntries, 1025}));
  EXPECT_EQ(over.error().message(), "line 1025 of the word list is past its 1024 entries");
}

}  // namespace
}  // namespace zk::net
