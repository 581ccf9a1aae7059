// The test kit's window reports what the program's window reports each frame, so that code which
// trusts the window only when it reports itself runs under the kit as it runs in the program.
#include <gtest/gtest.h>

#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::ui_harness_window_test {
namespace {

TEST(HarnessWindow, EveryFrameReportsTheRootViewportFocusedAndShown) {
  ui_testkit::UiHarness harness([](ui::Ui&) {});
  for (int frame = 0; frame < 3; ++frame) {
    harness.frame();
    const bool reported = ui::with_input(harness.context(), [](const ui::InputState& input) {
      const auto it = input.viewports.find(0);
      return it != input.viewports.end() && it->second.focused && !it->second.minimized &&
             !it->second.occluded;
    });
    EXPECT_TRUE(reported) << "frame " << frame;
  }
}

}  // namespace
}  // namespace zk::ui_harness_window_test
