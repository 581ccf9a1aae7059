// The dotted focus cue, the contrast cue, a dialog's initial focus and the attention blink.
#include "zk/frontend_controls/focus_cue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "support/shapes.h"
#include "support/test_root_frame.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::frontend_controls {
namespace {

using testing::PassInfo;
using testing::TestRootFrame;

// Checks how a control shows that it has the focus, how a dialog hands out its first focus and how
// the attention colour alternates. Each page registers a widget with ui_interact and passes the
// response to the function under test, while the test requests or surrenders focus between frames
// through the context. The effects are read from painted shapes, from the scroll offset, from the
// focused id or from a returned colour. They appear only once another frame has drawn the page, so
// each change of state is followed by at least one frame.
constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kWhiteColour = ui::Color32::rgba(255, 255, 255, 255);

// Picks out the dots of a dotted cue: filled rectangles of exactly 1 by 1 point in the given
// colour, by their top left corner. Being a set, the result ignores paint order and merges dots
// painted twice at a corner.
std::set<std::pair<int, int>> cue_squares(const ui::FrameOutput& output, ui::Color32 colour) {
  std::set<std::pair<int, int>> out;
  for (const ui::RectShape& r : testing::filled_rects(output, colour)) {
    if (r.rect.width() == 1.0F && r.rect.height() == 1.0F) {
      out.emplace(static_cast<int>(r.rect.min.x), static_cast<int>(r.rect.min.y));
    }
  }
  return out;
}

// The cue runs 2 points inside the control, so a control from 0 to 10 has it from 2 to 8. With a
// dot at every second point, the top (y = 2) and bottom (y = 7) rows get x = 2, 4 and 6, and the
// left and right columns add y = 4 and 6: 3 + 3 + 2 + 2 = 10.
TEST(FocusCue, ATenPointControlGetsTenSquares) {
  bool enabled = true;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    ui::UiBuilder builder;
    builder.disabled = !enabled;
    ui::Ui child = ui::ui_new_child(ui, builder);
    const ui::Response r =
        ui::ui_interact(child, {{0, 0}, {10, 10}}, ui::widget_id_from_key("cue"), ui::kSenseClickFocusable);
    paint_focus_cue(child, r, kBlack, true);
  });
  host.frame();
  EXPECT_TRUE(cue_squares(host.frame(), kBlack).empty()) << "no focus, no cue";
  ui::request_focus(host.context(), ui::widget_id_from_key("cue"));
  const std::set<std::pair<int, int>> expected{{2, 2}, {4, 2}, {6, 2}, {2, 7}, {4, 7},
                                               {6, 7}, {2, 4}, {2, 6}, {7, 4}, {7, 6}};
  EXPECT_EQ(cue_squares(host.frame(), kBlack), expected);
  enabled = false;
  // The focus is requested again after the control is disabled, so the missing cue is not merely
  // due to nobody asking for it.
  ui::request_focus(host.context(), ui::widget_id_from_key("cue"));
  EXPECT_TRUE(cue_squares(host.frame(), kBlack).empty()) << "a disabled control shows no cue";
}

TEST(FocusCue, AFocusedControlCutOffByItsScrollAreaIsBroughtIntoView) {
  ui::Vec2 offset{};
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    offset = ui_testkit::test_scroll_area(ui, "scroll", {200.0F, 100.0F}, [&](ui::Ui& content) {
      // The control is placed from the content's own origin, so its position within the content
      // stays the same when the area scrolls.
      const ui::Vec2 origin = content.max_rect().min;
      const ui::Response r =
          ui::ui_interact(content, {{origin.x, origin.y + 90.0F}, {origin.x + 50.0F, origin.y + 110.0F}},
                          ui::widget_id_from_key("half-hidden"), ui::kSenseClickFocusable);
      paint_focus_cue(content, r, kBlack, true);
      (void)ui::ui_allocate_space(content, 200.0F, 400.0F);
    });
  });
  host.frame();
  EXPECT_EQ(offset.y, 0.0F) << "not focused, not moved";
  ui::request_focus(host.context(), ui::widget_id_from_key("half-hidden"));
  // Several frames let the focus, the scroll and the new offset settle before the offset is read.
  host.frames(3);
  EXPECT_FLOAT_EQ(offset.y, 50.0F) << "centred: (90 + 110) / 2 - 50";
}

// The user's own wheel leaves a focused control where it scrolled it, so that a page scrolls past
// it; the control is brought back into view when it gains the focus again.
TEST(FocusCue, TheWheelScrollsAFocusedControlOutOfViewUntilItGainsTheFocusAgain) {
  ui::Vec2 offset{};
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    offset = ui_testkit::test_scroll_area(ui, "scroll", {200.0F, 100.0F}, [&](ui::Ui& content) {
      const ui::Vec2 origin = content.max_rect().min;
      const ui::Response r =
          ui::ui_interact(content, {{origin.x, origin.y + 10.0F}, {origin.x + 50.0F, origin.y + 30.0F}},
                          ui::widget_id_from_key("top"), ui::kSenseClickFocusable);
      paint_focus_cue(content, r, kBlack, true);
      (void)ui::ui_allocate_space(content, 200.0F, 400.0F);
    });
  });
  host.frame();
  // The control spans 10 to 30 in a viewport 100 points high, so gaining the focus gives no reason
  // to scroll.
  ui::request_focus(host.context(), ui::widget_id_from_key("top"));
  host.frames(3);
  ASSERT_EQ(offset.y, 0.0F) << "wholly visible: not moved";
  // The pointer is put over the scroll area so that the wheel events go to it.
  host.harness().move_to({100.0F, 50.0F});
  // Four notches of 40 points scroll by 160, well past the control's lower edge at 30 and within
  // the 300 points that content 400 high allows.
  for (int notch = 0; notch < 4; ++notch) {
    host.harness().wheel({0.0F, -40.0F});
    host.frames(2);
  }
  EXPECT_FLOAT_EQ(offset.y, 160.0F) << "four notches down, the focused control out of view";
  host.frames(5);
  EXPECT_FLOAT_EQ(offset.y, 160.0F) << "and it stays there";
  // The focus is given up and a frame drawn without it, so that the Tab below is a new gain of
  // focus rather than a continued one.
  ui::surrender_focus(host.context(), ui::widget_id_from_key("top"));
  host.frame();
  host.harness().key(ui::Key::Tab);
  host.frames(3);
  ASSERT_EQ(ui::focused_widget(host.context()), ui::widget_id_from_key("top"));
  // Centring would ask for 20 - 50 = -30, which the start of the content holds at 0.
  EXPECT_FLOAT_EQ(offset.y, 0.0F) << "focused again by the keyboard: brought back into view";
}

// With the last argument false the cue is one unbroken outline, inset by 2 points: (10, 10) to
// (40, 30) becomes (12, 12) to (38, 28).
TEST(FocusCue, SolidAndContrastCues) {
  bool contrast = false;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    const ui::Response r = ui::ui_interact(ui, {{10, 10}, {40, 30}}, ui::widget_id_from_key("picture"),
                                           ui::kSenseClickFocusable);
    if (contrast) {
      paint_contrast_focus_cue(ui, r);
    } else {
      paint_focus_cue(ui, r, kWhiteColour, false);
    }
  });
  ui::request_focus(host.context(), ui::widget_id_from_key("picture"));
  std::vector<ui::RectShape> outlines = testing::shapes_of<ui::RectShape>(host.frame());
  ASSERT_EQ(outlines.size(), 1U);
  EXPECT_EQ(outlines[0].rect, (ui::Rect{{12, 12}, {38, 28}}));
  EXPECT_EQ(outlines[0].stroke, (ui::Stroke{1.0F, kWhiteColour}));
  contrast = true;
  outlines = testing::shapes_of<ui::RectShape>(host.frame());
  ASSERT_EQ(outlines.size(), 2U);
  // The wide black line is painted first and the thin white one over it on the same rectangle, so
  // black stays visible on both sides of the white and the cue shows on light and dark pictures
  // alike.
  EXPECT_EQ(outlines[0].stroke, (ui::Stroke{3.0F, kBlack}));
  EXPECT_EQ(outlines[1].stroke, (ui::Stroke{1.0F, kWhiteColour}));
  EXPECT_EQ(outlines[1].rect, outlines[0].rect);
}

// The anchor is recorded while the cue is painted, for the control whose id is the open popup's.
// Opening the popup between frames is therefore not enough; the page has to be drawn once more.
TEST(FocusCue, ThePopupsControlBecomesItsAnchor) {
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    const ui::Response r =
        ui::ui_interact(ui, {{0, 0}, {50, 20}}, ui::widget_id_from_key("opener"), ui::kSenseClickFocusable);
    paint_focus_cue(ui, r, kBlack, true);
  });
  host.frame();
  EXPECT_EQ(popup_anchor(host.context()), std::nullopt);
  ui::open_popup(host.context(), ui::widget_id_from_key("opener"));
  host.frame();
  EXPECT_EQ(popup_anchor(host.context()), ui::widget_id_from_key("opener"));
}

// Two buttons of one dialog: the dialog names "first" as its initial control every frame.
struct ClaimPage {
  bool first_enabled = true;
  bool popup_layer_focus = false;
  void draw(ui::Ui& ui) {
    ui::UiBuilder builder;
    builder.disabled = !first_enabled;
    ui::Ui first_region = ui::ui_new_child(ui, builder);
    const ui::Response first = ui::ui_interact(first_region, {{0, 0}, {50, 20}},
                                               ui::widget_id_from_key("first"), ui::kSenseClickFocusable);
    (void)ui::ui_interact(ui, {{0, 30}, {50, 50}}, ui::widget_id_from_key("second"),
                          ui::kSenseClickFocusable);
    // Adds a focusable widget on another layer, to stand for focus held outside the dialog.
    if (popup_layer_focus) {
      ui::UiBuilder other;
      other.layer = ui::LayerId{ui::widget_id_from_key("other-layer"), 1};
      ui::Ui layer = ui::ui_new_child(ui, other);
      (void)ui::ui_interact(layer, {{100, 0}, {150, 20}}, ui::widget_id_from_key("elsewhere"),
                            ui::kSenseClickFocusable);
    }
    // Runs in each draw, whatever holds the focus, so claim_dialog_focus itself has to decide when
    // to leave it alone.
    claim_dialog_focus(ui, first);
  }
};

TEST(DialogFocus, ClaimsOnlyWhenNothingOfTheDialogHoldsIt) {
  ClaimPage page;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) { page.draw(ui); });
  host.frame();
  EXPECT_EQ(ui::focused_widget(host.context()), ui::widget_id_from_key("first"));
  ui::request_focus(host.context(), ui::widget_id_from_key("second"));
  host.frames(2);
  EXPECT_EQ(ui::focused_widget(host.context()), ui::widget_id_from_key("second"))
      << "the user's choice stays";
  page.popup_layer_focus = true;
  // Draws the other layer's widget once before the focus is requested for it.
  host.frame();
  ui::request_focus(host.context(), ui::widget_id_from_key("elsewhere"));
  host.frame();
  EXPECT_EQ(ui::focused_widget(host.context()), ui::widget_id_from_key("first")) << "focus in another layer";
  // With the focus given up and a popup open, nothing holds the focus and yet the dialog must not
  // claim it.
  ui::surrender_focus(host.context(), ui::widget_id_from_key("first"));
  ui::open_popup(host.context(), ui::widget_id_from_key("somewhere"));
  host.frame();
  EXPECT_EQ(ui::focused_widget(host.context()), std::nullopt) << "an open popup keeps the focus";
  ui::close_popup(host.context());
  page.first_enabled = false;
  host.frames(2);
  EXPECT_EQ(ui::focused_widget(host.context()), std::nullopt) << "a disabled control never claims";
}

TEST(Attention, BlinksTwiceASecondAndRestartsAfterAPause) {
  bool shown = true;
  bool active = true;
  const ui::Color32 blue = ui::Color32::rgba(0, 0, 255, 255);
  ui::Color32 seen{};
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    // While `shown` is false the function is not called at all, which is the pause that restarts
    // the blink.
    if (shown) seen = attention_phase(ui, ui::widget_id_from_key("speech-bank-attention"), blue, active);
  });
  // Each colour lasts half a second, or 30 frames: frame 29 is still blue, 31 to 59 are red and 61
  // is blue again. Frames 30 and 60 fall exactly on the change and are not checked.
  std::vector<ui::Color32> colours;
  for (int i = 0; i < 62; ++i) {
    host.frame();
    colours.push_back(seen);
  }
  // Frames come every sixtieth of a second from the first active one.
  EXPECT_EQ(colours[0], blue);
  EXPECT_EQ(colours[29], blue);
  EXPECT_EQ(colours[31], kAttentionRed);
  EXPECT_EQ(colours[59], kAttentionRed);
  EXPECT_EQ(colours[61], blue);
  // These frames end at index 101, about 1.68 seconds in and so in the red half. After two skipped
  // frames a blink that had kept running would still be red, so the blue below proves the restart.
  for (int i = 0; i < 40; ++i) host.frame();
  EXPECT_EQ(seen, kAttentionRed);
  shown = false;
  host.frames(2);
  shown = true;
  host.frame();
  EXPECT_EQ(seen, blue) << "restarted after a pause of two frames";
  active = false;
  // An inactive call returns the caller's colour. The last colour seen was blue, so finding red
  // shows that the new page really set it.
  const ui::Color32 red_caller = kAttentionRed;
  host.set_page([&](ui::Ui& ui, const PassInfo&) {
    seen = attention_phase(ui, ui::widget_id_from_key("password-ink"), red_caller, false);
  });
  host.frame();
  EXPECT_EQ(seen, red_caller);
}

}  // namespace
}  // namespace zk::frontend_controls
