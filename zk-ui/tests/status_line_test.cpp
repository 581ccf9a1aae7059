// A status line handed to a page reads its owner's text and replaces it only through the owner's
// operation; a line the caller keeps in a string of its own is replaced in place.
#include "zk/ui/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::ui {
namespace {

TEST(StatusLine, ReadsTheOwnersTextAndReplacesItThroughTheOwnersOperation) {
  std::string owned = "Before.";
  std::vector<std::string> shown;
  const StatusLine line(owned, [&](std::string sentence) {
    shown.push_back(sentence);
    owned = std::move(sentence);
  });
  EXPECT_EQ(line.text(), "Before.");
  line.show("After.");
  EXPECT_EQ(shown, std::vector<std::string>{"After."});
  EXPECT_EQ(line.text(), "After.") << "the text is the owner's, read again after the operation";

  std::string kept = "Kept.";
  const StatusLine in_place(kept);
  in_place.show(std::string());
  EXPECT_TRUE(kept.empty());
  EXPECT_TRUE(in_place.text().empty());
}

}  // namespace
}  // namespace zk::ui
