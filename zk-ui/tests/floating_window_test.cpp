// The floating window's frame through headless frames: its body below the title row, the drag by
// the title bar, the resize grip with its smallest size and, when asked, the screen's edges, a window
// pulled back past the left and top edges, the close box, and the rectangle kept from frame to frame.
#include <gtest/gtest.h>

#include <optional>

#include "zk/ui/context.h"
#include "zk/ui/floating_window.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::UiHarness;

// A 200 x 150 window at (100, 80) on a 640 x 480 screen, unless the memory holds another rectangle.
struct WindowPage {
  FloatingWindowFrame frame{.id = widget_id_from_key("test-window"), .title = "Test window"};
  Rect first = Rect::from_min_size({100, 80}, {200, 150});
  FloatingWindowResult shown{};
  std::optional<Rect> body{};
  std::optional<Rect> window{};
  UiHarness harness{[this](Ui& ui) {
    const Rect start = floating_window_stored_rect(ui.context(), frame.id).value_or(first);
    shown = floating_window_show(ui.context(), frame, start, start, [&](Ui& region, const Rect& rect) {
      body = region.max_rect();
      window = rect;
    });
  }};
  // Drags from `from` by `by`: the pointer comes to `from` in a frame of its own, is pressed there,
  // moved and released.
  void drag(Vec2 from, Vec2 by) {
    harness.move_to(from);
    (void)harness.frame();
    harness.press();
    (void)harness.frame();
    harness.move_to({from.x + by.x, from.y + by.y});
    (void)harness.frame();
    harness.release();
    (void)harness.frame();
  }
};

TEST(FloatingWindow, TheBodyLiesBelowTheTitleRowWithinTheInset) {
  WindowPage page;
  (void)page.harness.frame();
  ASSERT_TRUE(page.body && page.window);
  EXPECT_EQ(*page.window, page.first);
  // 12 points of inset on every side, the 28-point title row on top.
  EXPECT_EQ(*page.body, (Rect{{112, 120}, {288, 218}}));
  EXPECT_EQ(page.shown.rect, page.first);
  EXPECT_FALSE(page.shown.close);
  EXPECT_EQ(floating_window_stored_rect(page.harness.context(), page.frame.id), page.first);
  EXPECT_EQ(floating_window_stored_rect(page.harness.context(), widget_id_from_key("other")), std::nullopt);
}

TEST(FloatingWindow, TheTitleBarMovesTheWindowAndTheMovedRectangleIsKept) {
  WindowPage page;
  (void)page.harness.frame();
  page.drag({150, 100}, {40, 30});
  EXPECT_EQ(page.shown.rect, Rect::from_min_size({140, 110}, {200, 150}));
  (void)page.harness.frame();
  EXPECT_EQ(page.window, Rect::from_min_size({140, 110}, {200, 150}));
}

TEST(FloatingWindow, AWindowDraggedPastTheLeftOrTopEdgeComesBackButMayHideAtTheOthers) {
  WindowPage page;
  (void)page.harness.frame();
  page.drag({150, 100}, {-300, -200});
  EXPECT_EQ(page.shown.rect, Rect::from_min_size({0, 0}, {200, 150}));
  page.drag({50, 20}, {550, 400});
  EXPECT_EQ(page.shown.rect, Rect::from_min_size({550, 400}, {200, 150}));
}

TEST(FloatingWindow, TheGripResizesDownToTheSmallestSize) {
  struct Case {
    const char* name;
    bool within_screen;
    Vec2 by;
    Rect expected;
  };
  const Case cases[] = {
      {"larger", false, {50, 20}, Rect{{100, 80}, {350, 250}}},
      {"below the smallest size", false, {-150, -120}, Rect{{100, 80}, {220, 180}}},
      {"past the screen's edges", false, {500, 400}, Rect{{100, 80}, {800, 630}}},
      {"held within the screen", true, {500, 400}, Rect{{100, 80}, {640, 480}}},
  };
  for (const Case& c : cases) {
    WindowPage page;
    page.frame.resize_within_screen = c.within_screen;
    (void)page.harness.frame();
    page.drag({292, 222}, c.by);
    EXPECT_EQ(page.shown.rect, c.expected) << c.name;
  }
}

TEST(FloatingWindow, TheCloseBoxAsksToClose) {
  WindowPage page;
  (void)page.harness.frame();
  // The 24-point close box at the right of the title row.
  page.harness.click_at({276, 104});
  (void)page.harness.frame();
  EXPECT_TRUE(page.shown.close);
  (void)page.harness.frame();
  EXPECT_FALSE(page.shown.close);
}

}  // namespace
