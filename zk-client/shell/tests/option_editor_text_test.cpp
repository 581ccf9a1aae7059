// The closed option editor sentence.
#include "zk/shell/option_editor_text.h"

#include <gtest/gtest.h>

namespace zk::shell {
namespace {

TEST(OptionEditorText, ClosedEditorSentence) {
  EXPECT_EQ(option_editor_closed_text(), "The Setup option editor is no longer open.");
  EXPECT_EQ(option_editor_closed_text().size(), 42u);
}

}  // namespace
}  // namespace zk::shell
