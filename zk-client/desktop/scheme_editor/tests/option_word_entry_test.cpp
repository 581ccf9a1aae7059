// Which numbers outside an option word's range are still on their way into it while typed, and the
// range sentence that the page shows for a refused one.
#include "zk/scheme_editor/option_word_entry.h"
#include "zk/ui/status_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zk::scheme_editor {
namespace {

struct OnTheWay {
  std::uint64_t word;
  std::int32_t value;
  bool on_the_way;
};

TEST(OptionWordEntry, ANumberIsOnItsWayOnlyWhenMoreDigitsReachTheRange) {
  // Word 0 takes 0 through 30, word 1 15 through 90, word 5 -1 through 3, word 10 10 through 999.
  const OnTheWay cases[] = {
      {1, 1, true},  {1, 9, true},   {1, 2, true},    {1, 15, false},    {1, 90, false}, {1, 95, false},
      {1, 0, false}, {1, -1, false}, {1, 100, false}, {0, 31, false},    {0, 3, false},  {5, -5, false},
      {5, 4, false}, {10, 1, true},  {10, 9, true},   {10, 1000, false}, {32, 1, false},
  };
  for (const OnTheWay& c : cases)
    EXPECT_EQ(option_value_on_the_way(c.word, c.value), c.on_the_way) << "word " << c.word << ", " << c.value;
}

TEST(OptionWordEntry, OnlyTheWordsOwnRangeRefusalIsTakenAway) {
  EXPECT_EQ(option_word_range_sentence(1),
            "Option word 1: allowed input 15 through 90; previous draft retained.");
  std::string status = option_word_range_sentence(1);
  clear_option_range_refusal(status, 0);
  EXPECT_EQ(status, option_word_range_sentence(1));
  clear_option_range_refusal(status, 1);
  EXPECT_EQ(status, "");
  status = "Unknown option word";
  clear_option_range_refusal(status, 1);
  EXPECT_EQ(status, "Unknown option word");
}

}  // namespace
}  // namespace zk::scheme_editor
