// The option scheme's summary rows over images built here: the rows of short and full images, the
// images that are not read, the named, switch and plain value texts, and the change marks against
// no previous Setup, the default options and another image.
#include "zk/joiner_view/option_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/network_lobby/network_setup.h"

namespace zk::joiner_view {
namespace {

// "OPTFILE" and `count` words, word i holding `value(i)`.
std::vector<std::uint8_t> image_of(std::size_t count,
                                   const std::vector<std::pair<std::size_t, std::int32_t>>& set = {}) {
  // The seven signature bytes carry no terminating zero, so an image is 7 + 4 * count bytes long:
  // 131 bytes for 31 words and 135 for 32.
  std::vector<std::uint8_t> bytes{'O', 'P', 'T', 'F', 'I', 'L', 'E'};
  // Words that `set` does not name hold 3. The tests rely on that filler value for the texts "3"
  // and "3 (custom)" and for the change marks.
  std::vector<std::int32_t> words(count, 3);
  // at() throws for a word past `count`, so a wrong index in a test fails loudly instead of
  // writing outside the vector.
  for (const auto& [word, value] : set) words.at(word) = value;
  for (const std::int32_t word : words) {
    // The word goes through an unsigned type so that the shifts work on its bit pattern, low byte
    // first: -5 is 0xFFFFFFFB and is stored as FB FF FF FF.
    const auto v = static_cast<std::uint32_t>(word);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  return bytes;
}

// Drains one sequence from start to end. Without a shown image the first call already gives
// nothing, so the result is empty.
std::vector<HostSetupRow> rows_of(std::optional<base::Bytes> shown, PreviousOptionScheme previous = {}) {
  OptionSummaryRows sequence{option_summary_words(), shown, previous};
  std::vector<HostSetupRow> rows;
  while (std::optional<HostSetupRow> row = next_option_summary_row(sequence)) rows.push_back(std::move(*row));
  // One more call after the end must give nothing again; a sequence that wrapped round to its
  // first row would fail here.
  EXPECT_FALSE(next_option_summary_row(sequence).has_value()) << "the sequence stays ended";
  return rows;
}

TEST(OptionSummaryRows, AShortImageGivesThirtyOneRowsAndAFullOneThirtyTwo) {
  const std::vector<std::uint8_t> shorter = image_of(31);
  const std::vector<std::uint8_t> full = image_of(32);
  ASSERT_EQ(shorter.size(), 131u);
  ASSERT_EQ(full.size(), 135u);
  const std::vector<HostSetupRow> rows = rows_of(readable_option_image(base::Bytes(shorter)));
  ASSERT_EQ(rows.size(), 31u);
  EXPECT_EQ(rows.front(), (HostSetupRow{"Round time", "3", false}));
  EXPECT_EQ(rows.back().label, "Turn off user selection");
  const std::vector<HostSetupRow> all = rows_of(readable_option_image(base::Bytes(full)));
  ASSERT_EQ(all.size(), 32u);
  // Both rows hold the filler 3, but word 0 is a plain number while word 31 names its values. A
  // value without a name is shown as the number followed by "(custom)".
  EXPECT_EQ(all.back(), (HostSetupRow{"Initial hazards (0 Mines,1 OilDrums)", "3 (custom)", false}));
}

TEST(OptionSummaryRows, OnlyImagesOfTheTwoLengthsWithTheSignatureAreRead) {
  std::vector<std::uint8_t> unsigned_image = image_of(32);
  // The length stays at a valid 135 bytes, so only the signature can be the reason for refusing
  // this image.
  unsigned_image[0] = 'X';
  std::vector<std::uint8_t> too_long = image_of(32);
  // One byte more than the full image gives 136 bytes, and one byte less than the short image
  // below gives 130. Both sit right beside an accepted length.
  too_long.push_back(0);
  std::vector<std::uint8_t> too_short = image_of(31);
  too_short.pop_back();
  for (const std::vector<std::uint8_t>& file :
       {too_short, too_long, unsigned_image, std::vector<std::uint8_t>{}}) {
    EXPECT_FALSE(readable_option_image(base::Bytes(file)).has_value()) << file.size();
    EXPECT_TRUE(rows_of(readable_option_image(base::Bytes(file))).empty());
  }
  // A Setup carries the scheme it shares, or none.
  network_lobby::NetworkSetup setup;
  EXPECT_FALSE(readable_option_image(setup).has_value());
  // Carrying a scheme is not enough: the bytes in a Setup pass the same length test as a loose
  // image.
  setup.options_file = too_long;
  EXPECT_FALSE(readable_option_image(setup).has_value());
  setup.options_file = image_of(31);
  ASSERT_TRUE(readable_option_image(setup).has_value());
  // Equal addresses show that the result is a view and not a copy, so the Setup has to outlive it.
  EXPECT_EQ(readable_option_image(setup)->data(), setup.options_file->data()) << "the Setup's own bytes";
}

TEST(OptionWordText, NamedSwitchAndPlainWords) {
  const std::vector<std::uint8_t> image =
      image_of(32, {{8, 7}, {31, -1}, {6, 2}, {0, 0}, {19, 2}, {8, 7}, {11, 1}, {14, 0}, {1, -5}});
  const base::Bytes bytes(image);
  struct Case {
    std::uint64_t word;
    const char* text;
  };
  // Words 8 and 31 have named values and mark others as custom, word 19 has named choices, words
  // 11 and 14 are switches, and words 0, 1 and 6 are plain signed numbers.
  for (const Case& each : std::vector<Case>{{8, "7 (custom)"},
                                            {31, "-1 (custom)"},
                                            {6, "2"},
                                            {0, "0"},
                                            {19, "Player decides"},
                                            {11, "On"},
                                            {14, "Off"},
                                            {1, "-5"}})
    EXPECT_EQ(option_word_text(bytes, each.word), each.text) << each.word;
  // The same three words now hold values that have names, so neither the number nor "(custom)" may
  // appear.
  const std::vector<std::uint8_t> named = image_of(32, {{8, 0}, {31, 1}, {19, 0}});
  EXPECT_EQ(option_word_text(base::Bytes(named), 8), "Default");
  EXPECT_EQ(option_word_text(base::Bytes(named), 31), "Oil drums");
  EXPECT_EQ(option_word_text(base::Bytes(named), 19), "No choice");
  EXPECT_FALSE(option_word_text(std::nullopt, 0).has_value());
  // Ten bytes hold the signature and three bytes of word 0, while word 1 needs bytes 11 to 14. The
  // reader must check the length before it reads a word.
  EXPECT_FALSE(option_word_text(base::Bytes(image).first(10), 1).has_value()) << "the word is cut off";
  // The words of a full image are numbered 0 to 31, so 32 is the first number past the end.
  EXPECT_FALSE(option_word_text(bytes, 32).has_value());
}

TEST(OptionSummaryRows, MarksFollowThePreviousScheme) {
  const std::vector<std::uint8_t> before = image_of(32);
  const std::vector<std::uint8_t> after = image_of(32, {{1, 45}, {8, 0}});
  const std::optional<base::Bytes> shown = readable_option_image(base::Bytes(after));
  // Keeps the labels in row order, so the comparisons below check the order of the marked rows as
  // well as which ones are marked.
  const auto marked = [](const std::vector<HostSetupRow>& rows) {
    std::vector<std::string> labels;
    for (const HostSetupRow& row : rows)
      if (row.changed) labels.push_back(row.label);
    return labels;
  };
  EXPECT_TRUE(marked(rows_of(shown)).empty()) << "no previous Setup";
  // Every row differs from the defaults here, also word 8, although its value 0 is the one that
  // reads "Default".
  EXPECT_EQ(marked(rows_of(shown, {PreviousOptionScheme::Kind::Default, {}})).size(), 32u);
  // `before` holds 3 in each word and `after` differs only in word 1 (45) and word 8 (0), so just
  // those two rows are marked.
  EXPECT_EQ(marked(rows_of(shown, {PreviousOptionScheme::Kind::Image, base::Bytes(before)})),
            (std::vector<std::string>{"Turn time", "Friction selection"}));
  // A previous short image has no word 31: the full image's row 31 is changed.
  const std::vector<std::uint8_t> shorter = image_of(31);
  // Words 0 to 30 hold 3 in both images and stay unmarked. The missing word counts as a
  // difference, not as an equal value.
  EXPECT_EQ(marked(rows_of(readable_option_image(base::Bytes(before)),
                           {PreviousOptionScheme::Kind::Image, base::Bytes(shorter)})),
            (std::vector<std::string>{"Initial hazards (0 Mines,1 OilDrums)"}));
}

}  // namespace
}  // namespace zk::joiner_view
