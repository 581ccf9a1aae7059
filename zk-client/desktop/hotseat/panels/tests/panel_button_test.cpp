// The panel button that keeps itself in view, in a scroll area of the test kit: it is centred when it
// gains the focus and pulled back while it holds the focus and the page around it changes, but once
// the user has moved the page with the wheel it stays where the user put it, until it gains the focus
// again.
#include <gtest/gtest.h>

#include "zk/hotseat_panels/panel_button.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::hotseat_panels {
namespace {

constexpr ui::Vec2 kViewport{300.0F, 200.0F};

struct Page {
  float above = 300.0F;
  ui::Vec2 offset{};
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  offset = ui_testkit::test_scroll_area(
                                      ui, "page", kViewport, [&](ui::Ui& content) {
                                        static_cast<void>(panel_button(content, "First"));
                                        static_cast<void>(ui::ui_allocate_space(content, 100.0F, above));
                                        static_cast<void>(panel_button(content, "Kept"));
                                        static_cast<void>(ui::ui_allocate_space(content, 100.0F, 800.0F));
                                      });
                                },
                                ui::Vec2{400.0F, 400.0F}};

  void focus(std::string_view name) {
    ASSERT_TRUE(harness.act_on_node(ui::Role::Button, name, ui::kActionFocus)) << name;
    harness.frames(3);
  }
};

TEST(PanelButton, AFocusedButtonFollowsThePageUntilTheWheelMovesThePageAway) {
  Page page;
  page.harness.frames(2);
  EXPECT_EQ(page.offset.y, 0.0F);
  page.focus("Kept");
  const float centred = page.offset.y;
  EXPECT_GT(centred, 0.0F) << "the focus brings the button into view";

  // The page grows above the button: the held focus brings it back into view.
  page.above = 700.0F;
  page.harness.frames(3);
  EXPECT_GT(page.offset.y, centred + 300.0F);
  const float followed = page.offset.y;

  // The wheel moves the page away from the button, which is no longer pulled back.
  page.harness.move_to({20.0F, 40.0F});
  page.harness.frame();
  page.harness.wheel({0.0F, 500.0F});
  page.harness.frames(3);
  EXPECT_LT(page.offset.y, followed - 300.0F) << "the wheel scrolled the page";
  const float moved = page.offset.y;
  page.harness.frames(5);
  EXPECT_EQ(page.offset.y, moved) << "the held focus does not pull the page back";
  page.above = 900.0F;
  page.harness.frames(3);
  EXPECT_EQ(page.offset.y, moved) << "nor does a change of the page";

  // Focused again, it is centred again and followed again.
  page.focus("First");
  page.focus("Kept");
  EXPECT_GT(page.offset.y, moved + 300.0F);
}

}  // namespace
}  // namespace zk::hotseat_panels
