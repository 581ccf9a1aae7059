// The test host of the classic controls' program-level tests: its page is drawn through the root
// frame, whose once-per-frame work runs once however many passes lay a frame out, and which
// publishes the comfort record that the controls read.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "root_frame_host.h"
#include "zk/frontend_controls/comfort.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"

namespace zk::frontend_root::testing {
namespace {

TEST(RootFrameHost, ThePageIsDrawnInEveryPassAndTheFramesWorkRunsOnce) {
  std::vector<PassInfo> passes;
  std::vector<presentation::ComfortChoice> seen;
  RootFrameHost host([&](ui::Ui& ui, const PassInfo& pass) {
    // Every frame asks for a second pass, as a layout that changed would.
    if (passes.empty() || passes.back().frame != pass.frame) ui::request_another_pass(ui.context());
    passes.push_back(pass);
    seen.push_back(frontend_controls::comfort_choice(ui.context()));
  });
  presentation::ComfortChoice contrast;
  contrast.high_contrast = 1;
  contrast.text_percent = 150;
  host.set_comfort(contrast);
  host.frames(3);
  EXPECT_EQ(host.duties_run(), 3);
  ASSERT_EQ(host.passes_drawn(), 6);
  EXPECT_EQ(passes[0].frame, passes[1].frame);
  EXPECT_NE(passes[0].pass, passes[1].pass);
  EXPECT_EQ(host.desktop().page(), shell::ShellPage::Settings);
  for (const presentation::ComfortChoice& choice : seen) {
    EXPECT_TRUE(frontend_controls::high_contrast_controls(choice));
    EXPECT_EQ(choice.text_percent, 150);
  }
}

}  // namespace
}  // namespace zk::frontend_root::testing
