// The Teams page's widgets: their looks by state, the dashed outline of the outline card, the cues
// of activation, and the name field that takes the keyboard only while it is enabled.
#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "zk/menu/menu_focus.h"
#include "zk/menu_teams_editor/team_widgets.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_teams_editor {
namespace {

using ui::Color32;

// A page of one widget, run as the menu root runs its frames.
class WidgetPage {
 public:
  explicit WidgetPage(std::function<void(menu::MenuFrame&)> body) : body_(std::move(body)) {}
  const ui::FrameOutput& frame() { return harness_.frame(); }
  ui_testkit::UiHarness& harness() { return harness_; }
  // Lives outside the harness callback, so the focus state carries over from one frame to the
  // next.
  menu::MenuUiState state;

 private:
  std::function<void(menu::MenuFrame&)> body_;
  // The callback holds `this` and uses `state` and `body_`, so both are declared before the
  // harness and a page must stay where it was built.
  ui_testkit::UiHarness harness_{[this](ui::Ui& ui) {
    // Without this, cues from an earlier frame would still be in the list when the body runs.
    state.cues.clear();
    menu::update_menu_motion_clock(state.motion, 0.0, 0.0F, true, false);
    menu::begin_menu_input_frame(state, ui.context());
    menu::MenuFrame f{ui, state.focus, state.motion, state.cues, state.notice, 16.0F};
    body_(f);
    // The layer goes back to 0 after the body, so whatever a widget did to it does not reach the
    // next frame.
    state.focus.layer = 0;
  }};
};

TEST(TeamWidgets, ADisabledNewTeamCardKeepsItsDashedOutlineWithAHalfOpaqueLabel) {
  const SideCardLook enabled = side_card_look(false, true);
  const SideCardLook disabled = side_card_look(false, false);
  EXPECT_TRUE(disabled.dashed);
  EXPECT_EQ(disabled.dash, Color32::rgba(58, 26, 8, 102));
  EXPECT_EQ(disabled.fill, enabled.fill);
  EXPECT_EQ(enabled.label, Color32::rgba(208, 33, 60, 255));
  // Half of 255 is 127.5 and the expected alpha is 127, so rounding up to 128 would fail here.
  EXPECT_EQ(disabled.label, Color32::rgba(208, 33, 60, 127));
  const SideCardLook stats = side_card_look(true, true);
  EXPECT_FALSE(stats.dashed);
  EXPECT_EQ(stats.fill, Color32::rgba(20, 8, 2, 153));
  EXPECT_EQ(stats.ring, Color32::rgba(255, 207, 63, 255));
}

TEST(TeamWidgets, ChipColoursFollowFocusSelectionAndEnabling) {
  struct Case {
    bool focused;
    bool selected;
    bool enabled;
    Color32 fill;
    Color32 text;
    bool outline;
  };
  const Color32 red = Color32::rgba(208, 33, 60, 255);
  const Color32 brown = Color32::rgba(107, 58, 18, 255);
  const Color32 faint = Color32::rgba(58, 26, 8, 31);
  // The last two cases are focused but disabled: they keep the brown or faint fill of an unfocused
  // chip, and only the outline shows the focus. Red needs focus, selection and enabling together.
  for (const Case& c : {Case{false, true, true, brown, Color32::rgba(247, 231, 161, 255), false},
                        Case{true, true, true, red, Color32::rgba(255, 250, 240, 255), false},
                        Case{false, false, true, faint, Color32::rgba(58, 26, 8, 255), false},
                        Case{true, true, false, brown, Color32::rgba(247, 231, 161, 255), true},
                        Case{true, false, false, faint, Color32::rgba(58, 26, 8, 255), true}}) {
    const ChipLook look = choice_chip_look(c.focused, c.selected, c.enabled);
    // The streamed flags name the failing case, for example "truetruefalse" for a focused,
    // selected, disabled chip.
    EXPECT_EQ(look.fill, c.fill) << c.focused << c.selected << c.enabled;
    EXPECT_EQ(look.text, c.text) << c.focused << c.selected << c.enabled;
    EXPECT_EQ(look.outline, c.outline) << c.focused << c.selected << c.enabled;
  }
}

TEST(TeamWidgets, TheOutlineCardPaintsDashesAndItsActivationIsReported) {
  const ui::WidgetId id = ui::widget_id_from_key("menu-teams-new");
  bool activated = false;
  WidgetPage page([&](menu::MenuFrame& f) {
    menu::register_focus_order(f.focus, id);
    // The card is called on the left of `||`, so it is drawn in each frame; with the operands
    // swapped, a first activation would stop the drawing. The flag latches over all frames.
    activated = team_side_card(f, id, ui::Rect{{20, 20}, {220, 70}}, "+ New team", false, false).activated ||
                activated;
  });
  const ui::FrameOutput& out = page.frame();
  std::size_t segments = 0;
  for (const ui::ClippedShape& clipped : out.shapes)
    if (std::holds_alternative<ui::LineSegmentShape>(clipped.shape.value)) ++segments;
  // A solid outline would need only four segments, so more than 20 shows that the edges are broken
  // into dashes.
  EXPECT_GT(segments, 20U);
  page.frame();
  page.harness().key(ui::Key::Enter);
  page.frame();
  // The disabled card refuses through the focus item; the caller decides what happens.
  EXPECT_FALSE(activated);
}

TEST(TeamWidgets, TheNameFieldTakesTheKeyboardOnlyWhileEnabled) {
  const ui::WidgetId id = ui::widget_id_from_key("menu-teams-name");
  // Captured by reference, so changing it between frames changes how the next frame draws the
  // field.
  bool enabled = false;
  std::string name = "Ants";
  WidgetPage page([&](menu::MenuFrame& f) {
    menu::register_focus_order(f.focus, id);
    (void)team_name_field(f, id, ui::Rect{{20, 20}, {320, 70}}, "Team name", name, 16, 28.0F,
                          Color32::rgba(208, 33, 60, 255), enabled);
  });
  page.frame();
  page.frame();
  page.harness().key(ui::Key::Enter);
  page.frame();
  // In this half the same Enter press reaches a disabled field, which must not get the keyboard
  // focus.
  EXPECT_NE(ui::focused_widget(page.harness().context()), id);
  enabled = true;
  page.frame();
  page.harness().key(ui::Key::Enter);
  page.frame();
  // The check comes two frames after the key, so it holds whether the focus moves in the frame
  // that reads Enter or in the one after it.
  page.frame();
  EXPECT_EQ(ui::focused_widget(page.harness().context()), id);
  // The Enter that opens the field must not alter its text.
  EXPECT_EQ(name, "Ants");
}

}  // namespace
}  // namespace zk::menu_teams_editor
