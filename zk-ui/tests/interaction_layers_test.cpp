// The interaction core's rules around layers and input: a modal layer blocks the page beneath it
// but not its own widgets, Enter and Space click only a focused plain button, a release away from
// the press clicks nothing, an empty interact rect is never hit, consuming the frame's input hides it
// from every later widget, and the focus order moves only the listed ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "root_child.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::test_button;
using zk::ui_testkit::UiHarness;

using zk::ui::test_support::root_child;

const LayerId kDialogLayer{widget_id_from_key("dialog-layer"), 2};
const Rect kDialogArea{{300, 300}, {500, 400}};

// A page button under a dialog layer that is made modal every frame while `modal` is set.
struct ModalPage {
  bool modal = true;
  Response page{};
  Response dialog{};
  int page_clicks = 0;
  int dialog_clicks = 0;
  // Whether a modal layer held the input when the page began, before this frame set one.
  bool modal_at_start = false;
  UiHarness harness{[this](Ui& ui) {
    modal_at_start = modal_layer_active(ui.context());
    page = test_button(ui, "Page");
    page_clicks += page.clicked ? 1 : 0;
    if (!modal) return;
    set_modal_layer(ui.context(), kDialogLayer);
    set_layer_rect(ui.context(), kDialogLayer, kDialogArea);
    UiBuilder builder;
    builder.layer = kDialogLayer;
    builder.max_rect = kDialogArea;
    Ui dialog_ui = ui_new_child(ui, builder);
    dialog = test_button(dialog_ui, "Dialog");
    dialog_clicks += dialog.clicked ? 1 : 0;
  }};
};

TEST(InteractionLayers, AModalLayerBlocksThePageButNotItself) {
  ModalPage page;
  page.harness.frames(2);
  page.harness.click_at({5, 5});
  (void)page.harness.frame();
  EXPECT_TRUE(page.page.hovered);
  EXPECT_FALSE(page.page.interactive);
  EXPECT_FALSE(page.page.pressed);
  EXPECT_EQ(page.page_clicks, 0);
  EXPECT_NE(focused_widget(page.harness.context()), root_child("Page"));
  EXPECT_TRUE(page.harness.find_node(Role::Button, "Page")->disabled);

  ASSERT_TRUE(page.harness.click_node(Role::Button, "Dialog"));
  EXPECT_EQ(page.dialog_clicks, 1);
  EXPECT_TRUE(page.dialog.interactive);
  EXPECT_EQ(focus_candidates(page.harness.context()), (std::vector<WidgetId>{page.dialog.id}));

  // Once the layer is no longer set the page works again.
  page.modal = false;
  page.harness.frames(2);
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Page"));
  EXPECT_EQ(page.page_clicks, 1);
}

TEST(InteractionLayers, AModalLayerIsReportedActiveFromTheFrameAfterItIsSetUntilItIsDropped) {
  ModalPage page;
  (void)page.harness.frame();
  EXPECT_FALSE(page.modal_at_start) << "nothing is carried into the first frame";
  EXPECT_TRUE(modal_layer_active(page.harness.context())) << "set in this frame";
  (void)page.harness.frame();
  EXPECT_TRUE(page.modal_at_start);
  page.modal = false;
  page.harness.frames(3);
  EXPECT_FALSE(page.modal_at_start);
  EXPECT_FALSE(modal_layer_active(page.harness.context()));
}

TEST(InteractionLayers, AHigherLayerCoversThePageUntilItsRectIsCleared) {
  const LayerId overlay{widget_id_from_key("overlay"), 2};
  const float inf = std::numeric_limits<float>::infinity();
  Rect overlay_rect{{0, 0}, {200, 200}};
  Response page{};
  int clicks = 0;
  UiHarness harness([&](Ui& ui) {
    page = test_button(ui, "Under");
    clicks += page.clicked ? 1 : 0;
    set_layer_rect(ui.context(), overlay, overlay_rect);
  });
  (void)harness.frame();
  harness.click_at({5, 5});
  (void)harness.frame();
  EXPECT_FALSE(page.hovered);
  EXPECT_EQ(clicks, 0);
  // The empty rect clears the overlay's area: the page is on top again.
  overlay_rect = Rect{{inf, inf}, {-inf, -inf}};
  (void)harness.frame();
  harness.click_at({5, 5});
  (void)harness.frame();
  EXPECT_TRUE(page.hovered);
  EXPECT_EQ(clicks, 1);
}

TEST(InteractionLayers, DisabledWidgetIsHoveredButNeverDraggedOrListed) {
  Response last{};
  UiHarness harness([&](Ui& ui) {
    UiBuilder builder;
    builder.disabled = true;
    Ui panel = ui_new_child(ui, builder);
    last = allocate_sized_response(panel, 100, 100, kSenseClickDragFocusable).second;
  });
  harness.move_to({10, 10});
  (void)harness.frame();
  harness.press();
  harness.move_to({40, 40});
  (void)harness.frame();
  EXPECT_TRUE(last.hovered);
  EXPECT_FALSE(last.pressed);
  EXPECT_FALSE(last.dragged);
  EXPECT_TRUE(copy_frame_id_list(harness.context()).empty());
  EXPECT_TRUE(focus_candidates(harness.context()).empty());
}

// Which key presses click a focused widget, and whether the press is left for later widgets.
TEST(InteractionLayers, EnterAndSpaceClickOnlyAFocusedPlainButton) {
  Modifiers shift{};
  shift.shift = true;
  Modifiers ctrl{};
  ctrl.ctrl = true;
  struct Case {
    const char* name;
    InputEvent event;
    WidgetKind kind;
    Sense sense;
    bool clicks;
  };
  const Case cases[] = {
      {"enter", InputEvent::key_event(Key::Enter, true), kKindButton, kSenseClickFocusable, true},
      {"space", InputEvent::key_event(Key::Space, true), kKindButton, kSenseClickFocusable, true},
      {"shift+enter", InputEvent::key_event(Key::Enter, true, shift), kKindButton, kSenseClickFocusable,
       false},
      {"ctrl+space", InputEvent::key_event(Key::Space, true, ctrl), kKindButton, kSenseClickFocusable, false},
      {"repeat", InputEvent::key_event(Key::Enter, true, {}, true), kKindButton, kSenseClickFocusable, false},
      {"release", InputEvent::key_event(Key::Enter, false), kKindButton, kSenseClickFocusable, false},
      {"text field", InputEvent::key_event(Key::Enter, true), kKindTextInput, kSenseClickFocusable, false},
      {"slider", InputEvent::key_event(Key::Space, true), kKindValueB, kSenseClickFocusable, false},
      {"drag sense", InputEvent::key_event(Key::Enter, true), kKindButton, kSenseClickDragFocusable, false},
  };
  for (const Case& c : cases) {
    int clicks = 0;
    std::size_t left_for_later = 0;
    WidgetId seen{};
    UiHarness harness([&](Ui& ui) {
      const Response r = allocate_sized_response(ui, 50, 20, c.sense).second;
      seen = r.id;
      ControlInfo info;
      info.label = std::string("W");
      info.kind = c.kind;
      describe_widget_node(ui.context(), r.id, r.rect, info);
      clicks += r.clicked ? 1 : 0;
      left_for_later = with_input(ui.context(), [&](InputState& input) {
        return static_cast<std::size_t>(std::count_if(
            input.events.begin(), input.events.end(),
            [&](const auto& e) { return e.kind == EventKind::Key && e.key == c.event.key && e.pressed; }));
      });
    });
    (void)harness.frame();
    request_focus(harness.context(), seen);
    harness.push(c.event);
    (void)harness.frame();
    EXPECT_EQ(clicks, c.clicks ? 1 : 0) << c.name;
    // A click takes the press out of the input; anything else leaves it for the widgets after.
    const std::size_t presses = c.event.pressed ? 1 : 0;
    EXPECT_EQ(left_for_later, c.clicks ? 0 : presses) << c.name;
  }
}

TEST(InteractionLayers, EnterOnAnUnfocusedButtonDoesNothing) {
  int clicks = 0;
  UiHarness harness([&](Ui& ui) { clicks += test_button(ui, "Idle").clicked ? 1 : 0; });
  harness.key(Key::Enter);
  (void)harness.frame();
  EXPECT_EQ(clicks, 0);
}

TEST(InteractionLayers, PressMoveOutReleaseIsNoClick) {
  Response last{};
  int clicks = 0;
  UiHarness harness([&](Ui& ui) {
    last = test_button(ui, "Hold");
    clicks += last.clicked ? 1 : 0;
  });
  harness.move_to({5, 5});
  harness.press();
  (void)harness.frame();
  EXPECT_TRUE(last.pressed);
  harness.move_to({300, 300});
  (void)harness.frame();
  EXPECT_TRUE(last.pressed);  // still down on it, though the pointer left
  EXPECT_FALSE(last.hovered);
  harness.release();
  (void)harness.frame();
  EXPECT_FALSE(last.pressed);
  EXPECT_EQ(clicks, 0);
}

TEST(InteractionLayers, WidgetClippedOutOfItsRegionIsNeverHit) {
  Response last{};
  UiHarness harness([&](Ui& ui) {
    ui_set_clip_rect(ui, Rect{{0, 0}, {100, 100}});
    last = ui_interact(ui, Rect{{200, 200}, {300, 300}}, widget_id_from_key("outside"), kSenseClickFocusable);
  });
  // The interact rect collapses to the single point (200, 200).
  harness.click_at({200, 200});
  (void)harness.frame();
  EXPECT_EQ(last.interact_rect, (Rect{{200, 200}, {200, 200}}));
  EXPECT_FALSE(last.hovered);
  EXPECT_FALSE(last.clicked);
  EXPECT_FALSE(last.pressed);
  harness.click_at({200, 200}, PointerButton::Secondary);
  (void)harness.frame();
  EXPECT_FALSE(last.secondary_clicked);
}

TEST(InteractionLayers, ConsumedInputReachesNoLaterWidget) {
  Response before{};
  Response after{};
  Response dragger{};
  float wheel_after = 1.0F;
  bool consume = false;
  UiHarness harness([&](Ui& ui) {
    dragger = allocate_sized_response(ui, 100, 100, Sense{Sense::kDrag}).second;
    before = test_button(ui, "Before");
    if (consume) consume_frame_input(ui.context());
    after = test_button(ui, "After");
    wheel_after = with_input(ui.context(), [](InputState& input) { return input.raw_scroll.y; });
  });
  (void)harness.frame();
  consume = true;
  const auto* node = harness.find_node(Role::Button, "After");
  ASSERT_NE(node, nullptr);
  harness.click_at(
      {static_cast<float>(node->bounds->at(0)) + 2, static_cast<float>(node->bounds->at(1)) + 2});
  harness.wheel({0, 1}, WheelUnit::Line);
  (void)harness.frame();
  EXPECT_TRUE(after.hovered);
  EXPECT_FALSE(after.clicked);
  EXPECT_EQ(wheel_after, 0.0F);

  // A drag step that happened before the call is not seen again by a widget drawn after it.
  consume = false;
  harness.move_to({10, 10});
  (void)harness.frame();
  harness.press();
  (void)harness.frame();
  harness.move_to({20, 10});
  (void)harness.frame();
  EXPECT_TRUE(dragger.dragged);
  std::optional<Vec2> previous;
  std::optional<Vec2> current;
  harness.set_page([&](Ui& ui) {
    consume_frame_input(ui.context());
    with_input(ui.context(), [&](InputState& input) {
      previous = input.previous_pointer;
      current = input.pointer;
    });
    dragger = allocate_sized_response(ui, 100, 100, Sense{Sense::kDrag}).second;
  });
  harness.move_to({30, 10});
  (void)harness.frame();
  EXPECT_EQ(previous, current);
  EXPECT_FALSE(dragger.dragged);
  EXPECT_TRUE(dragger.pressed);
}

TEST(InteractionLayers, AWidgetThatInteractsTwiceIsListedOnce) {
  const WidgetId twice = widget_id_from_key("twice");
  const WidgetId once = widget_id_from_key("once");
  UiHarness harness([&](Ui& ui) {
    (void)ui_interact(ui, Rect{{0, 0}, {10, 10}}, twice, kSenseClickFocusable);
    (void)ui_interact(ui, Rect{{0, 20}, {10, 30}}, once, kSenseClickFocusable);
    (void)ui_interact(ui, Rect{{0, 0}, {10, 10}}, twice, kSenseClickFocusable);
    EXPECT_EQ(copy_frame_id_list(ui.context()), (std::vector<WidgetId>{twice, once}));
    EXPECT_EQ(focus_candidates(ui.context()), (std::vector<WidgetId>{twice, once}));
  });
  harness.frames(2);
}

TEST(InteractionLayers, AWidgetAModalLayerDroppedFromTheCandidatesIsListedAgainOnTheLayer) {
  const WidgetId shared = widget_id_from_key("shared");
  const WidgetId page_only = widget_id_from_key("page-only");
  UiHarness harness([&](Ui& ui) {
    (void)ui_interact(ui, Rect{{0, 0}, {10, 10}}, shared, kSenseClickFocusable);
    (void)ui_interact(ui, Rect{{0, 20}, {10, 30}}, page_only, kSenseClickFocusable);
    EXPECT_EQ(focus_candidates(ui.context()), (std::vector<WidgetId>{shared, page_only}));
    set_modal_layer(ui.context(), kDialogLayer);
    EXPECT_TRUE(focus_candidates(ui.context()).empty());
    UiBuilder builder;
    builder.layer = kDialogLayer;
    builder.max_rect = kDialogArea;
    Ui dialog_ui = ui_new_child(ui, builder);
    (void)ui_interact(dialog_ui, Rect{{300, 300}, {310, 310}}, shared, kSenseClickFocusable);
    (void)ui_interact(ui, Rect{{0, 20}, {10, 30}}, page_only, kSenseClickFocusable);
    EXPECT_EQ(focus_candidates(ui.context()), (std::vector<WidgetId>{shared}));
    EXPECT_EQ(copy_frame_id_list(ui.context()), (std::vector<WidgetId>{shared, page_only}));
  });
  // One frame: the next one starts under the layer this one made modal.
  (void)harness.frame();
}

TEST(InteractionLayers, AWidgetThatInteractsAgainAfterAPopupClosesIsListedOnce) {
  const WidgetId opener = widget_id_from_key("opener");
  const WidgetId page = widget_id_from_key("page");
  std::vector<WidgetId> candidates;
  UiHarness harness([&](Ui& ui) {
    const bool open = open_popup_id(ui.context()).has_value();
    if (open) set_modal_layer(ui.context(), popup_layer(opener));
    // Under the popup the page's widget is no focus candidate; once the popup closes it is one.
    (void)ui_interact(ui, Rect{{0, 20}, {10, 30}}, page, kSenseClickFocusable);
    if (open) close_popup(ui.context());
    (void)ui_interact(ui, Rect{{0, 20}, {10, 30}}, page, kSenseClickFocusable);
    candidates = focus_candidates(ui.context());
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), page), 1) << (open ? "closing" : "closed");
  });
  (void)harness.frame();
  open_popup(harness.context(), opener);
  (void)harness.frame();
  EXPECT_FALSE(open_popup_id(harness.context()).has_value());
}

TEST(InteractionLayers, ReorderFocusIds) {
  const WidgetId a = widget_id_from_key("a"), b = widget_id_from_key("b"), x = widget_id_from_key("x"),
                 y = widget_id_from_key("y");
  struct Case {
    std::vector<WidgetId> list;
    std::vector<WidgetId> order;
    std::vector<WidgetId> expected;
  };
  const Case cases[] = {
      {{a, x, b, y}, {b, a}, {b, x, a, y}},
      {{a, x, b, y}, {x, y}, {a, x, b, y}},
      {{a, x, b, y}, {}, {a, x, b, y}},
      {{a, x}, {widget_id_from_key("other")}, {a, x}},
      // An id listed twice keeps its first place.
      {{a, b, x}, {b, a, b}, {b, a, x}},
      {{y, x, b, a}, {a, b, x, y}, {a, b, x, y}},
  };
  for (const Case& c : cases) {
    std::vector<WidgetId> list = c.list;
    reorder_focus_ids(list, c.order);
    EXPECT_EQ(list, c.expected);
  }
}

}  // namespace
