// The popup layer through a drop-down page: opening makes the popup modal, the page below stops
// reacting and its nodes are disabled; a row, Escape or a click outside closes it in a second pass
// with the page enabled again and the focus back on the opener.
#include <gtest/gtest.h>

#include <string>

#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::test_button;
using zk::ui_testkit::test_drop_down;
using zk::ui_testkit::UiHarness;

// Follows a drop-down from opening to closing and checks who may react at each stage. Clicking the
// opener stores its id as the open popup, and the next frame draws these rows on a modal layer
// that blocks what lies below. Closing makes the harness draw the page again within the same
// update, so tests compare draw counts as well as nodes, focus and clicks. Nodes come from the
// latest frame, so a page must be drawn before anything on it can be found or clicked.
const std::vector<std::string> kRows = {"Easy", "Normal", "Hard"};

// A page with one button beside one drop-down. The harness callback keeps the this pointer, so the
// object must not be moved.
struct DropDownPage {
  std::size_t selected = 0;
  int page_clicks = 0;
  bool closed_in_pass = false;
  bool open_after_close = true;
  UiHarness harness{[this](Ui& ui) {
    // Counted on every draw that sees a click, so a click that survived into a repeated pass would
    // show up in the total.
    if (test_button(ui, "Start").clicked) ++page_clicks;
    (void)test_drop_down(ui, "difficulty", kRows, selected);
  }};
  // Derives the id as the page does, from the root id and the drop-down's key, so the key here
  // must match the one in the callback.
  WidgetId opener() const { return widget_id_with_key(widget_id_from_key("root"), "difficulty"); }
  // Draws once so that the opener's node exists, clicks it, then draws again so that the popup's
  // rows exist. A failed ASSERT returns only from this method, and the calling test runs on.
  void open() {
    (void)harness.frame();
    ASSERT_TRUE(harness.click_node(Role::ComboBox, "difficulty"));
    ASSERT_TRUE(is_popup_open(harness.context()));
    (void)harness.frame();
  }
};

TEST(Popup, OpeningMakesThePopupModal) {
  DropDownPage page;
  page.open();
  EXPECT_EQ(open_popup_id(page.harness.context()), page.opener());
  // The opener lies under the modal layer, so it lost the focus with its interactivity.
  EXPECT_FALSE(focused_widget(page.harness.context()));
  // The page's Start button lies beside the popup but is blocked by it.
  const AccessNode* start = page.harness.find_node(Role::Button, "Start");
  ASSERT_NE(start, nullptr);
  // Being disabled comes from the layer order alone; the page code never disables the button
  // itself.
  EXPECT_TRUE(start->disabled);
  EXPECT_TRUE(page.harness.find_node(Role::ComboBox, "difficulty")->disabled);
  EXPECT_FALSE(page.harness.find_node(Role::Button, "Hard")->disabled);
  // True here does not mean that the button reacted: the request for the disabled button causes no
  // click, as the counter shows.
  EXPECT_TRUE(page.harness.act_on_node(Role::Button, "Start", kActionClick));
  EXPECT_EQ(page.page_clicks, 0);
  // Only the popup's rows are focus candidates.
  EXPECT_EQ(focus_candidates(page.harness.context()).size(), kRows.size());
}

TEST(Popup, PopupIsPaintedAboveThePage) {
  DropDownPage page;
  page.open();
  const FrameOutput& output = page.harness.output();
  ASSERT_FALSE(output.shapes.empty());
  // The popup's frame is the first shape of the popup layer, painted after every page shape.
  bool seen_popup_frame = false;
  // The frame is recognised by its fill colour, since shapes in the output carry no widget id.
  for (const ClippedShape& shape : output.shapes) {
    const auto* rect = std::get_if<RectShape>(&shape.shape.value);
    if (rect != nullptr && rect->fill == Color32::rgba(30, 30, 30, 255)) seen_popup_frame = true;
  }
  EXPECT_TRUE(seen_popup_frame);
  const auto* last = std::get_if<TextShape>(&output.shapes.back().shape.value);
  ASSERT_NE(last, nullptr);
  // Rows are drawn in order, so the text of the last row ends the list only if the popup is
  // painted after the whole page.
  EXPECT_EQ(last->galley->job->text, "Hard");
}

TEST(Popup, ChoosingARowClosesAndReenablesThePageInTheSameFrame) {
  DropDownPage page;
  page.open();
  // Both counters are read before the click, because opening the popup has already used some draws
  // and updates.
  const int draws = page.harness.draw_calls();
  const int updates = page.harness.update_calls();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Hard"));
  EXPECT_EQ(page.selected, 2U);
  EXPECT_FALSE(is_popup_open(page.harness.context()));
  EXPECT_EQ(page.harness.draw_calls() - draws, 2);  // the pass ran again without the popup
  // Two draws in one update show that the repeat happens inside the same frame, so the closed
  // state is visible without waiting for another.
  EXPECT_EQ(page.harness.update_calls() - updates, 1);
  EXPECT_FALSE(page.harness.find_node(Role::Button, "Start")->disabled);
  EXPECT_EQ(page.harness.find_node(Role::Button, "Hard"), nullptr);
  EXPECT_EQ(focused_widget(page.harness.context()), page.opener());
  // The accessibility tree has to name the same focus as the context, and this one comes from the
  // repeated pass.
  EXPECT_EQ(page.harness.tree().focus, page.opener());
  EXPECT_TRUE(page.harness.act_on_node(Role::Button, "Start", kActionClick));
  EXPECT_EQ(page.page_clicks, 1);
}

TEST(Popup, EscapeClosesAndTheFocusReturnsToTheOpener) {
  DropDownPage page;
  page.open();
  // Puts the focus on a row first, so that its return to the opener below is a real change.
  ASSERT_TRUE(page.harness.act_on_node(Role::Button, "Normal", kActionFocus));
  page.harness.key(Key::Escape);
  (void)page.harness.frame();
  EXPECT_FALSE(is_popup_open(page.harness.context()));
  // Escape discards: the focused row Normal has index 1, but the selection stays at 0.
  EXPECT_EQ(page.selected, 0U);
  EXPECT_EQ(focused_widget(page.harness.context()), page.opener());
}

TEST(Popup, ClickOutsideClosesWithoutReachingThePage) {
  DropDownPage page;
  page.open();
  const AccessNode* start = page.harness.find_node(Role::Button, "Start");
  ASSERT_NE(start, nullptr);
  // Start lies outside the popup, so the click closes it; the true result says nothing about the
  // button reacting.
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Start"));
  EXPECT_FALSE(is_popup_open(page.harness.context()));
  EXPECT_EQ(page.page_clicks, 0);  // the closing click was discarded before the repeated pass
  // With the popup gone, the same click now reaches the button, which shows that only the first
  // one was swallowed.
  EXPECT_TRUE(page.harness.click_node(Role::Button, "Start"));
  EXPECT_EQ(page.page_clicks, 1);
}

TEST(Popup, OpenerThatStopsDrawingEndsTheModalState) {
  bool draw_opener = true;
  std::size_t selected = 0;
  int clicks = 0;
  UiHarness harness([&](Ui& ui) {
    if (draw_opener) (void)test_drop_down(ui, "mode", kRows, selected);
    if (test_button(ui, "Start").clicked) ++clicks;
  });
  (void)harness.frame();
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "mode"));
  // From here on the page leaves out the drop-down while its popup is still recorded as open.
  draw_opener = false;
  const int draws = harness.draw_calls();
  (void)harness.frame();
  EXPECT_EQ(harness.draw_calls() - draws, 2);  // the discard test reran the pass
  // With nobody drawing the popup, the repeated pass must not keep the page blocked, or the user
  // would have no way to go on.
  EXPECT_FALSE(harness.find_node(Role::Button, "Start")->disabled);
  EXPECT_TRUE(is_popup_open(harness.context()));  // the id stays for when the opener returns
  EXPECT_TRUE(harness.act_on_node(Role::Button, "Start", kActionClick));
  EXPECT_EQ(clicks, 1);
}

TEST(Popup, ClosingAPopupOverADialogKeepsTheDialogModal) {
  std::size_t selected = 0;
  int page_clicks = 0;
  int dialog_clicks = 0;
  // The dialog's layer carries order 1 and a popup's layer order 2, so a popup opened from the
  // dialog lies above it.
  const LayerId dialog{widget_id_from_key("dialog-layer"), 1};
  UiHarness harness([&](Ui& ui) {
    if (test_button(ui, "Page").clicked) ++page_clicks;
    // Declared on every pass, because the page is rebuilt each time and the modal layer has to be
    // known again.
    set_modal_layer(ui.context(), dialog);
    UiBuilder builder;
    builder.layer = dialog;
    builder.max_rect = Rect{{200, 100}, {600, 400}};
    builder.id = widget_id_from_key("dialog");
    Ui panel = ui_new_child(ui, builder);
    (void)test_drop_down(panel, "map", kRows, selected);
    if (test_button(panel, "OK").clicked) ++dialog_clicks;
  });
  (void)harness.frame();
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "map"));
  (void)harness.frame();
  // While the popup is open it blocks even the dialog that owns its opener.
  EXPECT_TRUE(harness.find_node(Role::Button, "OK")->disabled);
  ASSERT_TRUE(harness.click_node(Role::Button, "Normal"));
  EXPECT_EQ(selected, 1U);
  EXPECT_FALSE(harness.find_node(Role::Button, "OK")->disabled);
  // Closing the popup hands the modal state back to the dialog and not to the page: OK works again
  // while Page stays blocked.
  EXPECT_TRUE(harness.find_node(Role::Button, "Page")->disabled);
  EXPECT_TRUE(harness.act_on_node(Role::Button, "Page", kActionClick));
  EXPECT_TRUE(harness.act_on_node(Role::Button, "OK", kActionClick));
  EXPECT_EQ(page_clicks, 0);
  EXPECT_EQ(dialog_clicks, 1);
}

TEST(Popup, CloseWithNothingOpenChangesNothing) {
  UiHarness harness([](Ui& ui) { close_popup(ui.context()); });
  const int draws = harness.draw_calls();
  // A needless close must not ask for an immediate repaint, which would be a delay of 0 as the
  // spinner's is.
  EXPECT_EQ(harness.frame().viewport_outputs.at(0).repaint_delay, (RepaintDelay{60, 0}));
  EXPECT_EQ(harness.draw_calls() - draws, 1);
}

TEST(Popup, StateIsReadableWithinThePass) {
  bool open_after = true;
  std::optional<WidgetId> id_after;
  UiHarness harness([&](Ui& ui) {
    // Opening and closing within one pass checks that both calls act on the stored state at once,
    // without waiting for the frame to end.
    open_popup(ui.context(), widget_id_from_key("opener"));
    close_popup(ui.context());
    open_after = is_popup_open(ui.context());
    id_after = open_popup_id(ui.context());
  });
  (void)harness.frame();
  EXPECT_FALSE(open_after);
  EXPECT_FALSE(id_after);
  // The layer id is derived from the opener's id, so different openers get layers of their own.
  EXPECT_EQ(popup_layer(widget_id_from_key("opener")),
            (LayerId{widget_id_with_key(widget_id_from_key("opener"), "popup-layer"), 2}));
  EXPECT_EQ(popup_key(), widget_id_from_key("zk-ui-popup"));
}

}  // namespace
