// The match and results pages through the root frame: a match of the fixture game folder, prepared
// and assembled as the program does, installed as the desktop's running match and drawn by the
// desktop's match host from the root frame, which also drives it once per frame.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "hosted_match_fixture.h"
#include "shell_arrangement.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/match_hosting/match_host.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"

namespace zk::frontend_root {
namespace {

class RootHostedMatchTest : public match_hosting::test::HostedMatchTest {
 protected:
  void SetUp() override {
    HostedMatchTest::SetUp();
    root_ = std::make_unique<OriginalRootFrame>(
        RootFrameParts{.match_host = desktop_match::hosted_match(std::nullopt)});
  }
  void page(ui::Ui& ui) override { root_->frontend_root_frame(*desktop_, ui); }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  [[nodiscard]] std::uint64_t tick() { return runtime::engine_next_tick(engine()); }

  std::unique_ptr<OriginalRootFrame> root_;
};

TEST_F(RootHostedMatchTest, TheMatchPageWithoutARuntimeDrawsNothing) {
  shell::testing::arrange_shell(*desktop_).page = shell::ShellPage::Match;
  EXPECT_TRUE(frame().shapes.empty());
}

TEST_F(RootHostedMatchTest, TheRunningMatchAdvancesAndFillsTheWindowInTheImmersiveView) {
  start_match();
  ASSERT_NE(desktop_->match_runtime(), nullptr);
  ASSERT_EQ(desktop_->page(), shell::ShellPage::Match);
  shell::testing::arrange_match_fields(*desktop_).immersive_view = true;
  frames(30);
  EXPECT_GT(tick(), 20U) << "the root frame drives the match once per frame";
  EXPECT_TRUE(desktop_->immersive_match());
  const std::optional<ui::WidgetId> world = desktop_->match_fields().gameplay_world_id;
  ASSERT_TRUE(world.has_value());
  const ui::AccessNode* node = harness_->node(*world);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->label, std::string(match_hosting::kGameplayWorldLabel));
  const auto& running = dynamic_cast<const view_assembly::RunningLocalMatch&>(owner().live());
  ASSERT_TRUE(running.last_frame().has_value());
  EXPECT_TRUE(running.last_frame()->has_value()) << running.last_frame()->error().message();
  EXPECT_FALSE(harness_->output().shapes.empty());
}

}  // namespace
}  // namespace zk::frontend_root
