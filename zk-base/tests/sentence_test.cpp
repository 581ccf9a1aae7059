// The full stop that a clause gets where it is shown as a sentence of its own.
#include <gtest/gtest.h>

#include <string_view>

#include "zk/base/sentence.h"

namespace zk::base {
namespace {

TEST(Sentence, AClauseGetsItsFullStopAndASentenceKeepsItsEnd) {
  struct Case {
    std::string_view text;
    std::string_view sentence;
  };
  // A closing quote or bracket is looked through to the character before it: "Done." inside quotes
  // already ends the sentence, while "x" inside quotes does not and gets a full stop after the
  // quote.
  const Case cases[] = {
      {"Missing asset \"Data/Level.dir\"; check the selected data folder",
       "Missing asset \"Data/Level.dir\"; check the selected data folder."},
      {"Could not read asset path \"a\": Permission denied",
       "Could not read asset path \"a\": Permission denied."},
      {"The disk is full.", "The disk is full."},
      {"Retry?", "Retry?"},
      {"Stop!", "Stop!"},
      {"Loading\xE2\x80\xA6", "Loading\xE2\x80\xA6"},
      {"He said \"Done.\"", "He said \"Done.\""},
      {"(A whole sentence.)", "(A whole sentence.)"},
      {"\xE2\x80\x9CQuoted.\xE2\x80\x9D", "\xE2\x80\x9CQuoted.\xE2\x80\x9D"},
      {"A quoted name \"x\"", "A quoted name \"x\"."},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(end_sentence(c.text), c.sentence) << c.text;
    // The expected answer follows from the same table: a text ends a sentence when end_sentence
    // leaves it unchanged. The empty text is the exception, unchanged yet not a sentence.
    EXPECT_EQ(ends_sentence(c.text), c.text == c.sentence && !c.text.empty()) << c.text;
  }
}

}  // namespace
}  // namespace zk::base
