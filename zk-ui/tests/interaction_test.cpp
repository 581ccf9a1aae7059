// Widget interaction through the harness: clicks, secondary clicks, drags, key and accessibility
// activation, focus, disabled regions, record lookups, focus order and scrolling into view.
#include <gtest/gtest.h>

#include <string>

#include "root_child.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::test_button;
using zk::ui_testkit::test_scroll_area;
using zk::ui_testkit::UiHarness;

using zk::ui::test_support::root_child;

TEST(Interaction, ClickNeedsPressAndReleaseOverTheWidget) {
  int clicks = 0;
  bool hovered = false;
  UiHarness harness([&](Ui& ui) {
    const Response r = test_button(ui, "Play");
    clicks += r.clicked ? 1 : 0;
    hovered = r.hovered;
  });
  (void)harness.frame();
  ASSERT_TRUE(harness.click_node(Role::Button, "Play"));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(hovered);
  // Pressed elsewhere, released over the button: no click.
  harness.move_to({300, 300});
  harness.press();
  harness.move_to({10, 10});
  harness.release();
  (void)harness.frame();
  EXPECT_EQ(clicks, 1);
}

TEST(Interaction, SecondaryRelease) {
  bool secondary = false;
  UiHarness harness([&](Ui& ui) { secondary = test_button(ui, "Menu").secondary_clicked; });
  harness.click_at({5, 5}, PointerButton::Secondary);
  (void)harness.frame();
  EXPECT_TRUE(secondary);
}

TEST(Interaction, DragReportsThePointerMovementOfTheFrame) {
  Response last{};
  UiHarness harness(
      [&](Ui& ui) { last = allocate_sized_response(ui, 100, 100, Sense{Sense::kDrag}).second; });
  harness.move_to({10, 10});
  (void)harness.frame();
  harness.press();
  harness.move_to({12, 10});
  (void)harness.frame();
  EXPECT_TRUE(last.dragged);
  EXPECT_TRUE(last.drag_started);
  EXPECT_EQ(last.drag_delta, (Vec2{2, 0}));
  harness.move_to({30, 15});
  (void)harness.frame();
  EXPECT_TRUE(last.dragged);
  EXPECT_FALSE(last.drag_started);
  EXPECT_EQ(last.drag_delta, (Vec2{18, 5}));
  // Held still: no movement in this frame, so no drag step.
  (void)harness.frame();
  EXPECT_FALSE(last.dragged);
  EXPECT_TRUE(last.pressed);
  EXPECT_EQ(last.drag_delta, (Vec2{0, 0}));
  harness.release();
  (void)harness.frame();
  EXPECT_TRUE(last.drag_released);
  EXPECT_FALSE(last.clicked);  // drag only: no click sense
}

TEST(Interaction, EnterAndSpaceActivateTheFocusedButtonOnly) {
  int a_clicks = 0;
  int b_clicks = 0;
  std::size_t left_over = 0;
  UiHarness harness([&](Ui& ui) {
    a_clicks += test_button(ui, "A").clicked ? 1 : 0;
    b_clicks += test_button(ui, "B").clicked ? 1 : 0;
    left_over = with_input(ui.context(),
                           [](InputState& input) { return consume_key(input, Modifiers{}, Key::Enter); });
  });
  (void)harness.frame();
  request_focus(harness.context(), root_child("B"));
  harness.key(Key::Enter);
  (void)harness.frame();
  EXPECT_EQ(b_clicks, 1);
  EXPECT_EQ(a_clicks, 0);
  EXPECT_EQ(left_over, 0U);  // the button consumed the press
  harness.key(Key::Space);
  (void)harness.frame();
  EXPECT_EQ(b_clicks, 2);
}

TEST(Interaction, AccessibilityActionsClickAndFocus) {
  int clicks = 0;
  UiHarness harness([&](Ui& ui) {
    clicks += test_button(ui, "Options").clicked ? 1 : 0;
    (void)test_button(ui, "Quit");
  });
  (void)harness.frame();
  ASSERT_TRUE(harness.act_on_node(Role::Button, "Options", kActionClick));
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(harness.act_on_node(Role::Button, "Quit", kActionFocus));
  EXPECT_EQ(focused_widget(harness.context()), root_child("Quit"));
  EXPECT_EQ(harness.tree().focus, root_child("Quit"));
}

TEST(Interaction, PressFocusesAndGainedFocusLastsOneFrame) {
  Response last{};
  UiHarness harness([&](Ui& ui) { last = test_button(ui, "Name"); });
  harness.click_at({5, 5});
  (void)harness.frame();
  EXPECT_TRUE(last.gained_focus);
  EXPECT_TRUE(response_has_focus(last));
  (void)harness.frame();
  EXPECT_FALSE(last.gained_focus);
  EXPECT_TRUE(response_has_focus(last));
}

TEST(Interaction, DisabledRegionsDoNotReact) {
  Response last{};
  UiHarness harness([&](Ui& ui) {
    UiBuilder builder;
    builder.disabled = true;
    Ui panel = ui_new_child(ui, builder);
    last = test_button(panel, "Start");
    (void)request_cursor_if_hovered(last, CursorIcon::Text);
  });
  harness.click_at({5, 5});
  const FrameOutput& output = harness.frame();
  EXPECT_FALSE(last.interactive);
  EXPECT_FALSE(last.clicked);
  EXPECT_TRUE(last.hovered);
  EXPECT_EQ(output.cursor_icon, CursorIcon::Default);
  EXPECT_TRUE(harness.find_node(Role::Button, "Start")->disabled);
  EXPECT_TRUE(copy_frame_id_list(harness.context()).empty());
}

TEST(Interaction, ClipRectLimitsTheInteractRect) {
  Response last{};
  UiHarness harness([&](Ui& ui) {
    ui_set_clip_rect(ui, Rect{{0, 0}, {20, 20}});
    last = allocate_sized_response(ui, 50, 50, kSenseClickFocusable).second;
  });
  harness.click_at({30, 30});
  (void)harness.frame();
  EXPECT_EQ(last.interact_rect, (Rect{{0, 0}, {20, 20}}));
  EXPECT_FALSE(last.hovered);
  EXPECT_FALSE(last.clicked);
}

TEST(Interaction, LookupFallsBackToThePreviousFrame) {
  bool draw_b = true;
  UiHarness harness([&](Ui& ui) {
    (void)test_button(ui, "A");
    if (draw_b) (void)test_button(ui, "B");
  });
  (void)harness.frame();
  draw_b = false;
  (void)harness.frame();
  const std::optional<Response> b = lookup_widget_rect(harness.context(), root_child("B"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->context, harness.context());
  EXPECT_TRUE(lookup_widget_rect(harness.context(), root_child("A")));
  EXPECT_FALSE(lookup_widget_rect(harness.context(), root_child("C")));
  (void)harness.frame();
  EXPECT_FALSE(lookup_widget_rect(harness.context(), root_child("B")));
}

TEST(Interaction, SetFocusOrder) {
  std::vector<WidgetId> order;
  std::vector<WidgetId> ids_after;
  UiHarness harness([&](Ui& ui) {
    for (const char* name : {"A", "B", "C", "D"}) (void)test_button(ui, name);
    if (!order.empty()) set_focus_order(ui.context(), order);
    ids_after = copy_frame_id_list(ui.context());
  });
  const WidgetId a = root_child("A"), b = root_child("B"), c = root_child("C"), d = root_child("D");
  (void)harness.frame();
  EXPECT_EQ(ids_after, (std::vector<WidgetId>{a, b, c, d}));
  order = {widget_id_from_key("x"), widget_id_from_key("y")};
  (void)harness.frame();
  EXPECT_EQ(ids_after, (std::vector<WidgetId>{a, b, c, d}));
  order = {d, b};
  (void)harness.frame();
  EXPECT_EQ(ids_after, (std::vector<WidgetId>{a, d, c, b}));
  EXPECT_EQ(focus_candidates(harness.context()), (std::vector<WidgetId>{a, d, c, b}));
}

TEST(Interaction, WidgetWithTheRegionsIdIsNotItsOwnChild) {
  UiHarness harness([](Ui& ui) {
    Ui panel = ui_new_child(ui);
    (void)ui_region_response(panel);
  });
  (void)harness.frame();
  for (const auto& [id, node] : harness.tree().nodes) {
    EXPECT_EQ(std::count(node.children.begin(), node.children.end(), id), 0);
  }
}

// Twenty rows in a 100-point viewport; each row is 25.5 points tall plus 3 of spacing.
struct ScrollPage {
  std::vector<Response> rows = std::vector<Response>(20);
  Vec2 offset{};
  bool draw_rows = true;
  std::optional<std::size_t> scroll_to;
  UiHarness harness{[this](Ui& ui) {
    (void)test_button(ui, "Above");
    offset = test_scroll_area(ui, "list", {200, 100}, [&](Ui& content) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (draw_rows || i < 3) rows[i] = test_button(content, "Row " + std::to_string(i));
      }
    });
    if (scroll_to) scroll_to_response(rows[*scroll_to], kAlignNone);
  }};
  std::optional<ScrollRequest> request() {
    WidgetMemoryGuard guard(harness.context());
    return scroll_request_get(guard.memory(), root_child("list"));
  }
};

TEST(Scrolling, FocusRequestBringsARowIntoView) {
  ScrollPage page;
  (void)page.harness.frame();
  request_focus_and_scroll(page.rows[15]);
  const std::optional<ScrollRequest> request = page.request();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->frame, 1U);
  EXPECT_EQ(request->align, kAlignNone);
  (void)page.harness.frame();
  const float row_bottom = 16 * 28.5F - 3;
  EXPECT_FLOAT_EQ(page.offset.y, row_bottom - 100);
  // The row now lies inside the viewport.
  EXPECT_GE(page.rows[15].rect.min.y, page.rows[0].rect.min.y + page.offset.y - 1);
  (void)page.harness.frame();
  EXPECT_LE(page.rows[15].rect.max.y, page.rows[0].rect.min.y + page.offset.y + 100 + 0.01F);
}

TEST(Scrolling, TabMovesScrollTheFocusedRowIntoView) {
  ScrollPage page;
  (void)page.harness.frame();
  request_focus(page.harness.context(), page.rows[9].id);
  (void)page.harness.frame();
  page.harness.key(Key::Tab);  // to row 10, whose gained focus scrolls it into view
  (void)page.harness.frame();
  EXPECT_EQ(focused_widget(page.harness.context()), page.rows[10].id);
  (void)page.harness.frame();
  EXPECT_FLOAT_EQ(page.offset.y, 11 * 28.5F - 3 - 100);
}

TEST(Scrolling, RowFromThePreviousFrameUsesItsOldChain) {
  ScrollPage page;
  (void)page.harness.frame();
  page.draw_rows = false;
  page.scroll_to = 12;
  (void)page.harness.frame();
  EXPECT_TRUE(page.request());
}

TEST(Scrolling, WidgetOutsideEveryScrollAreaScrollsNothing) {
  UiHarness harness([&](Ui& ui) {
    const Response above = test_button(ui, "Above");
    scroll_to_response(above, kAlignNone);
    request_focus_and_scroll(above);
  });
  EXPECT_EQ(harness.frame().viewport_outputs.at(0).repaint_delay, (RepaintDelay{60, 0}));
  EXPECT_EQ(focused_widget(harness.context()), root_child("Above"));
}

TEST(Scrolling, WheelOverTheAreaScrollsIt) {
  ScrollPage page;
  (void)page.harness.frame();
  page.harness.move_to({50, 60});
  page.harness.wheel({0, -2}, WheelUnit::Line);
  (void)page.harness.frame();
  EXPECT_EQ(page.offset.y, 48);
}

TEST(Scrolling, RectangleMovesByWhatEachAreaScrolls) {
  UiContext context;
  const WidgetId outer = widget_id_from_key("outer");
  const WidgetId inner = widget_id_from_key("inner");
  const ScrollChain chain = {ScrollChainEntry{Rect{{0, 0}, {100, 100}}, outer, {0, 10}, false, true},
                             ScrollChainEntry{Rect{{0, 20}, {100, 60}}, inner, {0, 0}, false, true}};
  Rect rect{{0, 70}, {10, 80}};
  scroll_rect_into_view(context, rect, kAlignNone, chain);
  // Inner: the rectangle ends below 60, so its end is aligned: up by 20. Outer: now inside.
  EXPECT_EQ(rect, (Rect{{0, 50}, {10, 60}}));
  WidgetMemoryGuard guard(context);
  EXPECT_EQ(scroll_request_get(guard.memory(), inner)->target, (Rect{{0, 70}, {10, 80}}));
  EXPECT_EQ(scroll_request_get(guard.memory(), outer)->target, (Rect{{0, 40}, {10, 50}}));
}

TEST(Scrolling, AlignmentsPlaceTheRectangle) {
  UiContext context;
  const ScrollChain chain = {
      ScrollChainEntry{Rect{{0, 0}, {100, 100}}, widget_id_from_key("a"), {}, true, true}};
  struct Case {
    std::uint8_t align;
    Rect expected;
  };
  const Case cases[] = {{0, {{10, 0}, {20, 10}}},
                        {1, {{10, 45}, {20, 55}}},
                        {2, {{10, 90}, {20, 100}}},
                        {kAlignNone, {{10, 0}, {20, 10}}}};
  for (const Case& c : cases) {
    // Inside the viewport across, above it down.
    Rect rect{{10, -50}, {20, -40}};
    scroll_rect_into_view(context, rect, c.align, chain);
    EXPECT_EQ(rect, c.expected) << int(c.align);
  }
  Rect below{{10, 150}, {20, 160}};
  scroll_rect_into_view(context, below, 0, chain);
  EXPECT_EQ(below, (Rect{{10, 90}, {20, 100}}));
}

}  // namespace
