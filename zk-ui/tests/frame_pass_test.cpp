// The frame pass: Tab focus cycling, one or two passes, paint order, the layer hit test, repaint
// delays, the cursor, the press owner, and what the frame output carries.
#include <gtest/gtest.h>

#include <functional>

#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::test_button;
using zk::ui_testkit::UiHarness;

Modifiers shift() {
  Modifiers m;
  m.shift = true;
  return m;
}

// Ids are rebuilt here from the key "root" and the button's label instead of being taken from the
// drawn buttons, so a changed label must change in both places.
struct ThreeButtons {
  UiHarness harness{[](Ui& ui) {
    (void)test_button(ui, "A");
    (void)test_button(ui, "B");
    (void)test_button(ui, "C");
  }};
  WidgetId id(std::string_view name) { return widget_id_with_key(widget_id_from_key("root"), name); }
  std::optional<WidgetId> focus() { return focused_widget(harness.context()); }
};

TEST(FramePass, TabInTheFirstFrameDoesNothing) {
  ThreeButtons page;
  // The Tab is queued before any frame has drawn, so there are no candidates to step through, and
  // the buttons drawn in this same frame come too late for it.
  page.harness.key(Key::Tab);
  (void)page.harness.frame();
  EXPECT_FALSE(page.focus());
}

TEST(FramePass, TabAndShiftTabCycleThroughLastFramesCandidates) {
  ThreeButtons page;
  (void)page.harness.frame();
  // The frame before this one only records A, B and C as candidates. With nothing focused yet, a
  // forward Tab enters the list at its first entry.
  page.harness.key(Key::Tab);
  (void)page.harness.frame();
  EXPECT_EQ(page.focus(), page.id("A"));

  // Focus is put on the last button directly so that the next Tab has to wrap: C goes to A,
  // Shift+Tab wraps back from A to C, and a second Shift+Tab takes the plain step to B.
  request_focus(page.harness.context(), page.id("C"));
  page.harness.key(Key::Tab);
  (void)page.harness.frame();
  EXPECT_EQ(page.focus(), page.id("A"));

  page.harness.key(Key::Tab, shift());
  (void)page.harness.frame();
  EXPECT_EQ(page.focus(), page.id("C"));

  page.harness.key(Key::Tab, shift());
  (void)page.harness.frame();
  EXPECT_EQ(page.focus(), page.id("B"));
}

TEST(FramePass, TabFromNoFocusOrAStrangerStartsAtAnEnd) {
  ThreeButtons page;
  (void)page.harness.frame();
  page.harness.key(Key::Tab, shift());
  (void)page.harness.frame();
  EXPECT_EQ(page.focus(), page.id("C"));

  // No button has this id, so it has no place in the candidate list. It counts as no focus at all:
  // Tab then starts at A and Shift+Tab at C.
  request_focus(page.harness.context(), widget_id_from_key("stranger"));
  page.harness.key(Key::Tab);
  (void)page.harness.frame();
  EXPECT_EQ(page.focus(), page.id("A"));

  request_focus(page.harness.context(), widget_id_from_key("stranger"));
  page.harness.key(Key::Tab, shift());
  (void)page.harness.frame();
  EXPECT_EQ(page.focus(), page.id("C"));
}

TEST(FramePass, TabPressesAreConsumedBeforeThePageSeesThem) {
  // The sum runs over all passes of the frame, so a Tab that reached the page in any one of them
  // would show up.
  std::size_t seen = 0;
  UiHarness harness([&](Ui& ui) {
    seen +=
        with_input(ui.context(), [](InputState& input) { return consume_key(input, Modifiers{}, Key::Tab); });
  });
  harness.key(Key::Tab);
  (void)harness.frame();
  EXPECT_EQ(seen, 0U);
}

TEST(FramePass, FocusOfAVanishedWidgetEndsWithTheFrame) {
  // The page reads this flag by reference each time it is drawn, so clearing it later removes the
  // button from the next frame without replacing the page.
  bool show = true;
  UiHarness harness([&](Ui& ui) {
    if (show) (void)test_button(ui, "A");
  });
  (void)harness.frame();
  const WidgetId a = widget_id_with_key(widget_id_from_key("root"), "A");
  request_focus(harness.context(), a);
  (void)harness.frame();
  EXPECT_EQ(focused_widget(harness.context()), a);
  show = false;
  (void)harness.frame();
  // One frame without the button is enough: focus is dropped at the end of the very frame in which
  // A was not drawn.
  EXPECT_FALSE(focused_widget(harness.context()));
}

TEST(FramePass, AnotherPassRunsAtMostOnceMoreAndUpdateOnlyFirst) {
  // The page asks again in each pass, the second included, so only the cap on passes ends the
  // frame.
  UiHarness harness([](Ui& ui) { request_another_pass(ui.context()); });
  const std::uint64_t before = pass_count(harness.context());
  (void)harness.frame();
  EXPECT_EQ(pass_count(harness.context()) - before, 2U);
  EXPECT_EQ(harness.draw_calls(), 2);
  // Both passes draw, but they share a single update, and the frame number also moves by one and
  // not by two.
  EXPECT_EQ(harness.update_calls(), 1);
  EXPECT_EQ(frame_number(harness.context()), 1U);
}

TEST(FramePass, RepaintDelays) {
  // The page calls through this variable by reference, so each step below swaps in new requests
  // between frames. The empty function shows the delay of a frame that asks for nothing.
  std::function<void(const UiContext&)> ask = [](const UiContext&) {};
  UiHarness harness([&](Ui& ui) { ask(ui.context()); });
  EXPECT_EQ(harness.frame().viewport_outputs.at(0).repaint_delay, (RepaintDelay{60, 0}));
  // The immediate request comes first and the longer delay second, so the expected zero shows that
  // a later request can't lengthen an earlier one.
  ask = [](const UiContext& context) {
    request_repaint(context);
    request_repaint_after(context, RepaintDelay{5, 0});
  };
  EXPECT_EQ(harness.frame().viewport_outputs.at(0).repaint_delay, (RepaintDelay{0, 0}));
  // The shortest request is kept. Both have 2 in the first field, so the second decides, and 500
  // beats 600.
  ask = [](const UiContext& context) {
    request_repaint_after(context, RepaintDelay{2, 500});
    request_repaint_after(context, RepaintDelay{2, 600});
  };
  EXPECT_EQ(harness.frame().viewport_outputs.at(0).repaint_delay, (RepaintDelay{2, 500}));
}

TEST(FramePass, PaintRecordsAreOrderedStablyByLayerOrder) {
  UiHarness harness([](Ui& ui) {
    // Each circle's radius is its index, which makes the paint order readable. Orders 1, 0, 1, 2
    // sort to index 1 first, then 0 and 2 in the order they were added, then 3.
    const std::uint8_t orders[] = {1, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
      (void)painter_add(ui.context(), LayerId{widget_id_from_key("l"), orders[i]}, ui.clip_rect(),
                        Shape{CircleShape{{}, {}, static_cast<float>(i), {}}});
    }
  });
  const FrameOutput& output = harness.frame();
  std::vector<float> radii;
  for (const ClippedShape& s : output.shapes) radii.push_back(std::get<CircleShape>(s.shape.value).radius);
  EXPECT_EQ(radii, (std::vector<float>{1, 0, 2, 3}));
}

TEST(FramePass, LayerHitTest) {
  const LayerId page{widget_id_from_key("page"), 0};
  const LayerId popup{widget_id_from_key("popup"), 2};
  struct Probe {
    Vec2 at;
    bool page;
    bool popup;
  };
  // A layer is refused only where a higher one covers the point. At (150, 150) the popup covers
  // the page. At (50, 50) and (700, 700) nothing lies above either layer, so both accept, even
  // though the popup's own rectangle doesn't contain those points.
  const Probe probes[] = {{{150, 150}, false, true}, {{50, 50}, true, true}, {{700, 700}, true, true}};
  std::vector<std::pair<bool, bool>> answers;
  UiHarness harness([&](Ui& ui) {
    set_layer_rect(ui.context(), page, Rect{{0, 0}, {640, 480}});
    set_layer_rect(ui.context(), popup, Rect{{100, 100}, {200, 200}});
    // The page function can run more than once in a frame, so old answers are dropped to keep
    // exactly one pair for each probe.
    answers.clear();
    for (const Probe& p : probes) {
      answers.emplace_back(layer_accepts_pointer_now(ui.context(), page, p.at),
                           layer_accepts_pointer_now(ui.context(), popup, p.at));
    }
  });
  (void)harness.frame();
  for (std::size_t i = 0; i < std::size(probes); ++i) {
    EXPECT_EQ(answers[i].first, probes[i].page) << i;
    EXPECT_EQ(answers[i].second, probes[i].popup) << i;
  }
  // Equal orders: the later rectangle is on top, and a lower layer is refused there.
  const LayerId late{widget_id_from_key("late"), 0};
  harness.set_page([&](Ui& ui) {
    set_layer_rect(ui.context(), page, Rect{{0, 0}, {640, 480}});
    // This has the same order as the page but is set after it, so at (5, 5) it covers the page.
    set_layer_rect(ui.context(), late, Rect{{0, 0}, {10, 10}});
    answers = {{layer_accepts_pointer_now(ui.context(), page, {5, 5}),
                layer_accepts_pointer_now(ui.context(), late, {5, 5})}};
  });
  (void)harness.frame();
  EXPECT_EQ(answers[0], (std::pair<bool, bool>{false, true}));
}

TEST(FramePass, CursorFollowsItsWidgetAndWaitWins) {
  bool busy = false;
  UiHarness harness([&](Ui& ui) {
    const Response button = test_button(ui, "Drag me");
    (void)request_cursor_if_hovered(button, CursorIcon::Move);
    if (busy) request_busy(ui.context());
  });
  (void)harness.frame();
  EXPECT_EQ(harness.output().cursor_icon, CursorIcon::Default);
  // The button asks for its cursor only while hovered, so the frame before this move showed the
  // default.
  harness.move_to({5, 5});
  EXPECT_EQ(harness.frame().cursor_icon, CursorIcon::Move);
  busy = true;
  // The pointer is still on the button, so Move and Wait are both requested in this frame.
  EXPECT_EQ(harness.frame().cursor_icon, CursorIcon::Wait);
  // A request for a widget with no record in the final pass shows the default.
  harness.set_page(
      [](Ui& ui) { request_cursor_icon(ui.context(), widget_id_from_key("ghost"), CursorIcon::Hidden); });
  EXPECT_EQ(harness.frame().cursor_icon, CursorIcon::Default);
}

TEST(FramePass, PressOwnerIsClearedAtTheEndOfTheReleaseFrame) {
  Response last{};
  UiHarness harness([&](Ui& ui) {
    // Sensing clicks and drags together lets a single release report both kinds of result below.
    const auto [rect, response] = allocate_sized_response(ui, 50, 50, Sense{Sense::kClick | Sense::kDrag});
    last = response;
  });
  harness.move_to({10, 10});
  harness.press();
  (void)harness.frame();
  EXPECT_TRUE(last.pressed);
  (void)harness.frame();
  // The button is still held and no new press was queued, so the press has to carry over from the
  // frame before.
  EXPECT_TRUE(last.pressed);
  // The pointer never moved, so the release counts as a click, and it ends the drag too. The owner
  // must last through this frame for the widget to see both, and the following frame no longer
  // reports the drag's end.
  harness.release();
  (void)harness.frame();
  EXPECT_TRUE(last.clicked);
  EXPECT_TRUE(last.drag_released);
  EXPECT_FALSE(last.pressed);
  (void)harness.frame();
  EXPECT_FALSE(last.drag_released);
}

TEST(FramePass, OutputCarriesClipboardCommandsAndScale) {
  UiHarness harness([](Ui& ui) {
    // Copied text is a single value, so the second call replaces the first. Platform commands are
    // a queue, and both arrive in the order they were pushed.
    copy_text_to_clipboard(ui.context(), "first");
    copy_text_to_clipboard(ui.context(), "copied");
    push_platform_command(ui.context(), CommandSetTitle{"Pelmora"});
    push_platform_command(ui.context(), CommandClose{});
  });
  set_native_scale(harness.context(), 1.0F, 2.0F);
  const FrameOutput& output = harness.frame();
  EXPECT_EQ(output.copied_text, "copied");
  ASSERT_EQ(output.viewport_outputs.size(), 1U);
  const auto& commands = output.viewport_outputs.at(0).commands;
  ASSERT_EQ(commands.size(), 2U);
  EXPECT_EQ(std::get<CommandSetTitle>(commands[0]).title, "Pelmora");
  EXPECT_TRUE(std::holds_alternative<CommandClose>(commands[1]));
  EXPECT_EQ(output.pixels_per_point, 2.0F);
  // With no page nothing is requested, so text or commands found after this would be left over
  // from the frame before.
  harness.set_page(nullptr);
  EXPECT_TRUE(harness.frame().copied_text.empty());
  EXPECT_TRUE(harness.output().viewport_outputs.at(0).commands.empty());
}

TEST(FramePass, NoTreeUpdateWhileAccessibilityIsOff) {
  UiContext context;
  // The page draws a label, so the bare context is given a text layout before its first frame.
  set_text_layout(context, std::make_shared<zk::ui_testkit::FixedAdvanceTextLayout>());
  struct Page final : DesktopApp {
    void handle_input(const UiContext&, FrameInput&) override {}
    void update(const UiContext&, const FrameEnvironment&) override {}
    void draw(Ui& root, const FrameEnvironment&) override { (void)ui_label(root, "hello"); }
  } page;
  // The bundle refers to this flag and the frame run clears it, which is why it is set again
  // before the second run.
  bool first = true;
  const FrameEnvironment environment{};
  FrameOutput output = run_ui_frame(context, FrameInput{}, AppBundle{first, page, environment});
  EXPECT_FALSE(output.accessibility_update);
  EXPECT_FALSE(first);
  set_accessibility_active(context);
  first = true;
  output = run_ui_frame(context, FrameInput{}, AppBundle{first, page, environment});
  ASSERT_TRUE(output.accessibility_update);
  EXPECT_EQ(output.accessibility_update->toolkit_name, "Tumbets 2 UI");
}

}  // namespace
