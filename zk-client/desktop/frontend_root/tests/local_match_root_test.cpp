// The desktop's local match flow under the root frame: a match started from the local setup of the
// fixture game folder is prepared (on the worker or at once), collected by the frame before the
// match host drives it, installed behind its action replay owner, advanced by the frames, and ended
// again by the flow's cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "hotseat_fixture.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat_panels/hotseat_panels.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

class RootLocalMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings = d_.hotseat.settings;
    flow_->state().seed = d_.hotseat.seed;
    root_ = std::make_unique<OriginalRootFrame>(RootFrameParts{
        .match_host = desktop_match::hosted_match(std::nullopt, flow_->match_end()), .local_match = flow_});
    harness_ = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          ++passes_;
          // Every frame asks for a second pass, which must neither collect nor drive again.
          if (passes_ % 2 == 1) ui::request_another_pass(ui.context());
          root_->frontend_root_frame(*d_.desktop, ui);
        },
        ui::Vec2{1280.0F, 720.0F});
  }
  void TearDown() override {
    harness_.reset();
    root_.reset();
  }

  void frame() {
    clock_.advance_frame();
    harness_->frame();
  }
  [[nodiscard]] action_replay::ActionReplayOwner* owner() {
    return dynamic_cast<action_replay::ActionReplayOwner*>(d_.desktop->match_runtime());
  }
  [[nodiscard]] std::uint64_t tick() { return runtime::engine_next_tick(*owner()->live().state().engine); }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<OriginalRootFrame> root_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
  int passes_ = 0;
};

TEST_F(RootLocalMatch, AMatchPreparedOnTheWorkerIsCollectedByTheFrameAndRunsBehindItsReplayOwner) {
  flow_->state().background_preparation = true;
  ASSERT_TRUE(root_->local_match_flow().begin(*d_.desktop).has_value());
  EXPECT_EQ(d_.desktop->match_runtime(), nullptr) << "the worker prepares it";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (flow_->state().preparation && std::chrono::steady_clock::now() < deadline) {
    frame();
    if (flow_->state().preparation) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Match) << d_.desktop->page_fields().status_line;
  ASSERT_NE(owner(), nullptr) << "a local match runs behind its action replay owner";
  const std::uint64_t start = tick();
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_GT(tick(), start) << "the root frame drives the installed match";
  EXPECT_EQ(passes_ % 2, 0) << "every frame was drawn in two passes";
}

TEST_F(RootLocalMatch, TheFlowsCancelEndsTheRunningMatch) {
  ASSERT_TRUE(root_->local_match_flow().begin(*d_.desktop).has_value());
  ASSERT_NE(owner(), nullptr) << "without the worker the match is installed at once";
  frame();
  root_->local_match_flow().cancel(*d_.desktop);
  EXPECT_EQ(d_.desktop->match_runtime(), nullptr);
  EXPECT_FALSE(d_.desktop->match_fields().running_match.has_value());
  frame();
}

// A started match fills the window unless the panels view was chosen; then it is framed by the
// hotseat status page with its in-match panels, whose last button ends the match and goes back to
// the setup.
TEST_F(RootLocalMatch, TheStartedMatchShowsOnTheHotseatStatusPageWithItsPanels) {
  ASSERT_TRUE(d_.desktop->match_fields().immersive_view);
  d_.desktop->choose_full_window_matches(false);
  ASSERT_TRUE(root_->local_match_flow().begin(*d_.desktop).has_value());
  ASSERT_FALSE(d_.desktop->match_fields().immersive_view);
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_NE(harness_->find_node(ui::Role::Label, hotseat_panels::kHeadingText), nullptr);
  ASSERT_NE(harness_->find_node(ui::Role::Button, hotseat_panels::kEndMatchText), nullptr);
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, hotseat_panels::kEndMatchText));
  frame();
  frame();
  EXPECT_EQ(d_.desktop->match_runtime(), nullptr);
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::Setup);
}

}  // namespace
}  // namespace zk::frontend_root
