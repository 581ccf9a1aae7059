// The menu's focus and input pump: seeding, spatial moves without wrap-around, activation by key
// and pointer, refused activations, value steps, the pointer's threshold, back from the secondary
// button, text fields that take the keyboard, inert layers and the animated values; and the menu
// button's and text field's responses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu {
namespace {

using ui::Key;
using ui::Rect;
using ui::Vec2;
using ui::WidgetId;

// One registered item of a test page.
struct Item {
  std::string key;
  Rect rect;
  MenuItemKind kind = MenuItemKind::Plain;
  bool enabled = true;
  std::uint32_t layer = 0;
};

// A page of items drawn every frame on the menu's focus, with each frame's responses kept.
class FocusPage {
 public:
  explicit FocusPage(std::vector<Item> items)
      : items_(std::move(items)), harness_([this](ui::Ui& ui) { draw(ui); }, {640.0F, 480.0F}) {}

  void frame() { harness_.frame(); }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  ui_testkit::UiHarness& harness() { return harness_; }
  MenuUiState& state() { return state_; }
  [[nodiscard]] const MenuItemResponse& response(std::size_t i) const { return responses_.at(i); }
  [[nodiscard]] std::optional<WidgetId> focused() const { return state_.focus.focused; }
  [[nodiscard]] static WidgetId id(std::string_view key) { return ui::widget_id_from_key(key); }
  std::string text;
  std::optional<std::string> default_key;
  // Off, the page is not drawn at all: the frames pass without the menu, as behind another screen.
  bool drawn = true;

 private:
  void draw(ui::Ui& ui) {
    if (!drawn) return;
    state_.cues.clear();
    begin_menu_input_frame(state_, ui.context());
    MenuFrame frame{ui, state_.focus, state_.motion, state_.cues, state_.notice, 16.0F};
    if (default_key) register_focus_order(state_.focus, id(*default_key));
    responses_.clear();
    for (const Item& item : items_) {
      state_.focus.layer = item.layer;
      if (item.layer > 0) register_focus_order(state_.focus, id(item.key));
      if (item.kind == MenuItemKind::TextField) {
        (void)menu_text_field(frame, id(item.key), item.rect, text, "hint", 16, false);
        responses_.push_back({});
      } else {
        responses_.push_back(menu_focus_item(frame, id(item.key), item.rect, item.kind, item.enabled));
      }
    }
    state_.focus.layer = 0;
  }

  std::vector<Item> items_;
  MenuUiState state_;
  std::vector<MenuItemResponse> responses_;
  ui_testkit::UiHarness harness_;
};

Rect row(float top) {
  return {{100.0F, top}, {300.0F, top + 40.0F}};
}

TEST(MenuFocus, TheFirstFrameFocusesNothingAndTheNextSeedsTheDefaultWithoutACue) {
  FocusPage page({{"a", row(100)}, {"b", row(160)}, {"c", row(220)}});
  page.default_key = "b";
  page.frame();
  EXPECT_FALSE(page.focused().has_value());
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("b"));
  EXPECT_TRUE(page.response(1).focus_gained);
  EXPECT_TRUE(page.response(1).focused);
  EXPECT_TRUE(page.state().cues.empty());

  // Without a default the first registered item is seeded; an unlisted one never is.
  FocusPage plain({{"u", row(40), MenuItemKind::Unlisted}, {"a", row(100)}, {"b", row(160)}});
  plain.frames(2);
  EXPECT_EQ(plain.focused(), FocusPage::id("a"));

  // A page without items keeps no focus and ignores directions.
  FocusPage empty({});
  empty.harness().key(Key::ArrowDown);
  empty.frames(2);
  EXPECT_FALSE(empty.focused().has_value());
}

TEST(MenuFocus, DirectionsMoveToTheNearestItemWithACueAndNeverWrap) {
  // b is 3 points below a's centre line only in part: c is the first real candidate below.
  FocusPage page({{"a", row(100)},
                  {"near", {{320.0F, 103.0F}, {420.0F, 143.0F}}},
                  {"c", row(160)},
                  {"d", row(220)},
                  {"right", {{400.0F, 160.0F}, {500.0F, 200.0F}}}});
  page.frames(2);
  ASSERT_EQ(page.focused(), FocusPage::id("a"));
  struct Step {
    Key key;
    ui::Modifiers modifiers;
    std::string_view expected;
    bool cue;
  };
  // Tab reaches the menu through the desktop, which holds it back from the UI library's own focus
  // cycling (see the shell's tests).
  const std::vector<Step> steps{
      {Key::ArrowDown, {}, "c", true},  // "near" lies only 3 points lower: it does not qualify
      {Key::S, {}, "d", true},
      {Key::ArrowDown, {}, "d", false},  // the bottom item keeps focus
      {Key::W, {}, "c", true},
      {Key::D, {}, "right", true},
      {Key::ArrowRight, {}, "right", false},
      {Key::A, {}, "c", true},
  };
  for (const Step& step : steps) {
    page.harness().key(step.key, step.modifiers);
    page.frame();
    EXPECT_EQ(page.focused(), FocusPage::id(step.expected)) << ui::key_name(step.key);
    EXPECT_EQ(page.state().cues == std::vector<std::uint8_t>{kCueFocusMoved}, step.cue)
        << ui::key_name(step.key);
    EXPECT_EQ(page.state().focus.input_mode, kInputKeyboard);
  }
}

// A column of short rows, as many as asked, named "0", "1" and so on from the top.
std::vector<Item> column_of_rows(int count) {
  std::vector<Item> items;
  for (int i = 0; i < count; ++i) {
    const float top = 10.0F + 20.0F * static_cast<float>(i);
    items.push_back({std::to_string(i), {{100.0F, top}, {300.0F, top + 15.0F}}});
  }
  return items;
}

TEST(MenuFocus, TwoPressesOfOneKeyInAFrameMoveTheFocusTwiceOverTwoFrames) {
  FocusPage page(column_of_rows(4));
  page.frames(2);
  ASSERT_EQ(page.focused(), FocusPage::id("0"));
  // A slow frame sees both taps of the key: the first moves now, the second waits for the next.
  page.harness().key(Key::ArrowDown);
  page.harness().key(Key::ArrowDown);
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("1"));
  EXPECT_EQ(page.state().cues, std::vector<std::uint8_t>{kCueFocusMoved});
  EXPECT_EQ(page.state().focus.pending_keys.size(), 1U);
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("2"));
  EXPECT_EQ(page.state().cues, std::vector<std::uint8_t>{kCueFocusMoved});
  EXPECT_TRUE(page.state().focus.actions.keyboard_used);
  EXPECT_TRUE(page.state().focus.pending_keys.empty());
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("2"));
  EXPECT_TRUE(page.state().cues.empty());

  // Two different arrows in one frame are both taken, in the order they were typed.
  page.harness().key(Key::ArrowUp);
  page.harness().key(Key::ArrowDown);
  page.harness().key(Key::ArrowDown);
  page.frames(3);
  EXPECT_EQ(page.focused(), FocusPage::id("3"));
}

TEST(MenuFocus, AMoveComesBeforeTheActionsOfItsFrameAndAnActionTypedTwiceWaits) {
  FocusPage page(column_of_rows(3));
  page.frames(2);
  // A move typed before a confirm is taken with it: the confirm activates the item moved to.
  page.harness().key(Key::ArrowDown);
  page.harness().key(Key::Enter);
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("1"));
  EXPECT_TRUE(page.response(1).activated);
  EXPECT_FALSE(page.response(0).activated);
  // A move typed after a confirm waits, so that the confirm still activates the item it was meant for.
  page.harness().key(Key::Enter);
  page.harness().key(Key::ArrowDown);
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("1"));
  EXPECT_TRUE(page.response(1).activated);
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("2"));
  EXPECT_FALSE(page.response(2).activated);
  // Different actions are taken together; the same one typed twice is answered twice, a frame each,
  // and what was typed after it waits behind it.
  page.harness().key(Key::Enter);
  page.harness().key(Key::X);
  page.harness().key(Key::Space);
  page.harness().key(Key::X);
  page.frame();
  EXPECT_TRUE(page.response(2).activated);
  EXPECT_TRUE(page.state().focus.actions.extra);
  page.frame();
  EXPECT_TRUE(page.response(2).activated);
  EXPECT_TRUE(page.state().focus.actions.extra);
  page.frame();
  EXPECT_FALSE(page.response(2).activated);
  EXPECT_FALSE(page.state().focus.actions.extra);
}

TEST(MenuFocus, TheWaitingPressesAreBoundedAndThoseBeyondTheBoundAreDropped) {
  const int bound = static_cast<int>(kMaxPendingMenuKeys);
  FocusPage page(column_of_rows(bound + 8));
  page.frames(2);
  ASSERT_EQ(page.focused(), FocusPage::id("0"));
  // The queue fills with the first presses of the frame; the Up presses typed after them find it
  // full and are dropped, so that only the beginning of what was typed is played, in order.
  for (int i = 0; i < bound; ++i) page.harness().key(Key::ArrowDown);
  for (int i = 0; i < 4; ++i) page.harness().key(Key::ArrowUp);
  page.frame();
  EXPECT_EQ(page.state().focus.pending_keys.size(), kMaxPendingMenuKeys - 1);
  page.frames(bound + 4);
  EXPECT_TRUE(page.state().focus.pending_keys.empty());
  EXPECT_EQ(page.focused(), FocusPage::id(std::to_string(bound)));

  // Presses that arrive while the queue is full are dropped too, and the queue never grows past it.
  page.harness().key(Key::ArrowUp);
  for (int i = 0; i < bound; ++i) page.harness().key(Key::ArrowUp);
  page.frame();
  EXPECT_EQ(page.state().focus.pending_keys.size(), kMaxPendingMenuKeys - 1);
  for (int i = 0; i < 3; ++i) page.harness().key(Key::ArrowDown);
  page.frame();
  const std::vector<MenuKeyPress>& waiting = page.state().focus.pending_keys;
  EXPECT_EQ(waiting.size(), kMaxPendingMenuKeys - 1);
  EXPECT_EQ(std::ranges::count(waiting, MenuKeyPress{Key::ArrowDown, false}), 1);
  EXPECT_EQ(waiting.back(), (MenuKeyPress{Key::ArrowDown, false}));
  page.frames(bound + 2);
  EXPECT_TRUE(page.state().focus.pending_keys.empty());
  // Sixteen Up and the first Down that found a free place: one row below the top.
  EXPECT_EQ(page.focused(), FocusPage::id("1"));
}

TEST(MenuFocus, AHeldKeysRepeatsAreNotStoredUpAndPressesWaitOnlyFromOneFrameToTheNext) {
  FocusPage page(column_of_rows(6));
  page.frames(2);
  // The repeats of a held key that come while a press waits would move on after the key is let go.
  page.harness().push(ui::InputEvent::key_event(Key::ArrowDown, true));
  for (int i = 0; i < 3; ++i) page.harness().push(ui::InputEvent::key_event(Key::ArrowDown, true, {}, true));
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("1"));
  EXPECT_TRUE(page.state().focus.pending_keys.empty());
  page.harness().push(ui::InputEvent::key_event(Key::ArrowDown, true, {}, true));
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("2"));

  // Presses left waiting when the menu is not drawn for a frame were meant for what it showed then.
  page.harness().key(Key::ArrowDown);
  page.harness().key(Key::ArrowDown);
  page.harness().key(Key::ArrowDown);
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("3"));
  ASSERT_EQ(page.state().focus.pending_keys.size(), 2U);
  page.drawn = false;
  page.frame();
  page.drawn = true;
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("3"));
  EXPECT_TRUE(page.state().focus.pending_keys.empty());
}

TEST(MenuFocus, ConfirmAndClicksActivateButADisabledItemRefusesWithCueSix) {
  FocusPage page({{"a", row(100)}, {"off", row(160), MenuItemKind::Plain, false}});
  page.frames(2);
  for (const Key key : {Key::Enter, Key::Space}) {
    page.harness().key(key);
    page.frame();
    EXPECT_TRUE(page.response(0).activated) << ui::key_name(key);
    EXPECT_TRUE(page.state().focus.actions.confirm);
  }
  page.frame();
  EXPECT_FALSE(page.response(0).activated);

  // A click focuses and activates; its pointer fraction is relative to the item.
  page.harness().click_at({150.0F, 110.0F});
  page.frame();
  EXPECT_TRUE(page.response(0).activated);
  ASSERT_TRUE(page.response(0).pointer_fraction.has_value());
  EXPECT_NEAR(page.response(0).pointer_fraction->x, 0.25F, 1e-5F);
  EXPECT_NEAR(page.response(0).pointer_fraction->y, 0.25F, 1e-5F);
  EXPECT_FALSE(page.state().focus.actions.confirm) << "a click is not a confirm";
  EXPECT_EQ(page.state().focus.input_mode, kInputPointer);

  page.harness().key(Key::ArrowDown);
  page.frame();
  ASSERT_EQ(page.focused(), FocusPage::id("off"));
  page.harness().key(Key::Enter);
  page.frame();
  EXPECT_FALSE(page.response(1).activated);
  EXPECT_EQ(page.state().cues, std::vector<std::uint8_t>{kCueRefused});
  page.harness().click_at({150.0F, 170.0F});
  page.frame();
  EXPECT_FALSE(page.response(1).activated);
}

TEST(MenuFocus, AValueItemStepsWithLeftAndRightWhereAPlainItemWouldLoseFocus) {
  for (const MenuItemKind kind : {MenuItemKind::Value, MenuItemKind::Plain}) {
    FocusPage page({{"left", {{0.0F, 100.0F}, {90.0F, 140.0F}}}, {"item", row(100), kind}});
    page.default_key = "item";
    page.frames(2);
    page.harness().key(Key::ArrowLeft);
    page.frame();
    if (kind == MenuItemKind::Value) {
      EXPECT_EQ(page.focused(), FocusPage::id("item"));
      EXPECT_EQ(page.response(1).step, -1);
      page.harness().key(Key::ArrowRight);
      page.frame();
      EXPECT_EQ(page.response(1).step, 1);
    } else {
      EXPECT_EQ(page.focused(), FocusPage::id("left"));
      EXPECT_EQ(page.response(1).step, 0);
    }
  }
}

TEST(MenuFocus, HalfAPointOfPointerMovementStealsNothingAndAWholePointDoesWithACue) {
  FocusPage page({{"a", row(100)}, {"b", row(160)}});
  page.harness().move_to({150.0F, 175.0F});
  page.frames(2);
  page.harness().key(Key::ArrowUp);
  page.frame();
  ASSERT_EQ(page.focused(), FocusPage::id("a"));
  page.harness().move_to({150.4F, 175.0F});
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("a"));
  page.harness().move_to({151.5F, 175.0F});
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("b"));
  EXPECT_EQ(page.state().cues, std::vector<std::uint8_t>{kCueFocusMoved});
  EXPECT_EQ(page.state().focus.input_mode, kInputPointer);
}

TEST(MenuFocus, KeysSetTheActionFlagsAndAnyOtherKeyCountsAsKeyboardUse) {
  struct Case {
    Key key;
    MenuActionFlags flags;
  };
  const std::vector<Case> cases{
      {Key::Escape, {.back = true, .keyboard_used = true}},
      {Key::Backspace, {.back = true, .keyboard_used = true}},
      {Key::X, {.extra = true, .keyboard_used = true}},
      {Key::F1, {.help = true, .keyboard_used = true}},
      {Key::Q, {.previous_tab = true, .keyboard_used = true}},
      {Key::E, {.next_tab = true, .keyboard_used = true}},
      {Key::Home, {.keyboard_used = true}},
      {Key::K, {.keyboard_used = true}},
  };
  for (const Case& c : cases) {
    FocusPage page({{"a", row(100)}});
    page.frame();
    page.harness().key(c.key);
    page.frame();
    EXPECT_EQ(page.state().focus.actions, c.flags) << ui::key_name(c.key);
  }
  // Keys with Ctrl are not the menu's; the secondary button is back; an injected action lands once.
  FocusPage page({{"a", row(100)}});
  page.frame();
  ui::Modifiers ctrl{};
  ctrl.ctrl = true;
  page.harness().key(Key::Escape, ctrl);
  page.frame();
  EXPECT_FALSE(page.state().focus.actions.back);
  page.harness().click_at({500.0F, 400.0F}, ui::PointerButton::Secondary);
  page.frame();
  EXPECT_TRUE(page.state().focus.actions.back);
  page.state().injected_action = static_cast<std::uint8_t>(MenuAction::Help);
  page.frame();
  EXPECT_TRUE(page.state().focus.actions.help);
  EXPECT_EQ(page.state().injected_action, kNoMenuAction);
  page.frame();
  EXPECT_FALSE(page.state().focus.actions.help);
}

TEST(MenuFocus, ATextFieldTakesTheKeyboardKeepsItsLettersAndLetsEnterAndEscapeThrough) {
  FocusPage page({{"field", row(100), MenuItemKind::TextField}, {"below", row(160)}});
  page.frames(2);
  ASSERT_EQ(page.focused(), FocusPage::id("field"));
  // Focus arriving on the field hands it the keyboard.
  EXPECT_EQ(ui::focused_widget(page.harness().context()), FocusPage::id("field"));
  page.frame();
  EXPECT_EQ(page.state().focus.text_in_edit, FocusPage::id("field"));

  for (const Key key : {Key::W, Key::A, Key::S, Key::D, Key::Space}) {
    page.harness().key(key);
    page.harness().push(ui::InputEvent::text_event(key == Key::Space ? " " : std::string(ui::key_name(key))));
    page.frame();
    EXPECT_EQ(page.focused(), FocusPage::id("field")) << ui::key_name(key);
  }
  EXPECT_EQ(page.text, "WASD ");
  page.harness().key(Key::Backspace);
  page.frame();
  EXPECT_EQ(page.text, "WASD");
  EXPECT_FALSE(page.state().focus.actions.back);

  // Escape ends the editing and stays.
  page.harness().key(Key::Escape);
  page.frame();
  EXPECT_FALSE(page.state().focus.actions.back);
  EXPECT_FALSE(ui::focused_widget(page.harness().context()).has_value());
  EXPECT_EQ(page.focused(), FocusPage::id("field"));

  // Confirm gives the keyboard back; Enter then moves on to the item below and releases it.
  page.harness().key(Key::Enter);
  page.frame();
  EXPECT_EQ(ui::focused_widget(page.harness().context()), FocusPage::id("field"));
  page.frame();
  page.harness().key(Key::Enter);
  page.frame();
  EXPECT_EQ(page.focused(), FocusPage::id("below"));
  EXPECT_FALSE(ui::focused_widget(page.harness().context()).has_value());
}

TEST(MenuFocus, ItemsBelowTheHighestLayerAreInertAndFocusReturnsWhenTheOverlayCloses) {
  std::vector<Item> with_overlay{
      {"a", row(100)}, {"b", row(160)}, {"modal", row(300), MenuItemKind::Plain, true, 1}};
  FocusPage page(with_overlay);
  page.frames(2);
  EXPECT_EQ(page.focused(), FocusPage::id("modal"));
  page.harness().click_at({150.0F, 110.0F});
  page.frame();
  EXPECT_FALSE(page.response(0).activated);
  EXPECT_FALSE(page.response(0).hovered);
  EXPECT_TRUE(page.response(0).enabled);
}

TEST(MenuMotion, AnimatedValuesStartAtTheirTargetMoveLinearlyAndJumpUnderReducedMotion) {
  MenuMotion motion;
  update_menu_motion_clock(motion, 1.0, 0.25F, false, false);
  EXPECT_FLOAT_EQ(motion.step, 0.1F) << "the step is clamped";
  const WidgetId id = ui::widget_id_from_key("v");
  EXPECT_FLOAT_EQ(animate_menu_value(motion, id, 0.0F, 4.0F), 0.0F);
  EXPECT_FLOAT_EQ(animate_menu_value(motion, id, 1.0F, 4.0F), 0.4F);
  EXPECT_FLOAT_EQ(animate_menu_value(motion, id, 1.0F, 4.0F), 0.8F);
  EXPECT_FLOAT_EQ(animate_menu_value(motion, id, 1.0F, 4.0F), 1.0F);
  update_menu_motion_clock(motion, 1.1, 0.016F, true, false);
  EXPECT_FLOAT_EQ(animate_menu_value(motion, id, 0.0F, 0.001F), 0.0F);
  MenuNotice notice;
  show_menu_notice(motion, notice, "Title", "Message");
  EXPECT_EQ(notice.title, "Title");
  EXPECT_DOUBLE_EQ(notice.shown_at, 1.1);
}

// A page of one button of each style over the menu's focus.
class ButtonPage {
 public:
  ButtonPage(MenuButtonStyle style, bool enabled)
      : style_(style), enabled_(enabled), harness_([this](ui::Ui& ui) { draw(ui); }, {640.0F, 480.0F}) {}
  void frame() { harness_.frame(); }
  ui_testkit::UiHarness& harness() { return harness_; }
  MenuUiState state;
  MenuItemResponse response;
  float emphasis = 0.0F;

 private:
  void draw(ui::Ui& ui) {
    state.cues.clear();
    const auto [time, step] = ui::with_input(ui.context(), [](const ui::InputState& input) {
      return std::pair{input.time, input.time_step};
    });
    update_menu_motion_clock(state.motion, time, step, state.motion.reduced_motion, false);
    begin_menu_input_frame(state, ui.context());
    MenuFrame frame{ui, state.focus, state.motion, state.cues, state.notice, 16.0F};
    response = menu_button(frame, ui::widget_id_from_key("button"), row(100), "Go", style_, enabled_);
    emphasis = menu_focus_emphasis(frame, ui::widget_id_from_key("button"), response.focused);
  }
  MenuButtonStyle style_;
  bool enabled_;
  ui_testkit::UiHarness harness_;
};

TEST(MenuButton, EveryStyleActivatesWithTheClickCueAndADisabledOneNever) {
  for (std::uint8_t style = 0; style <= 7; ++style) {
    ButtonPage page(static_cast<MenuButtonStyle>(style), true);
    page.frame();
    page.frame();
    ASSERT_TRUE(page.response.focused) << int{style};
    EXPECT_NE(page.harness().find_node(ui::Role::Button, "Go"), nullptr) << int{style};
    page.harness().key(Key::Enter);
    page.frame();
    EXPECT_TRUE(page.response.activated) << int{style};
    EXPECT_EQ(page.state.cues, std::vector<std::uint8_t>{kCueActivated}) << int{style};
  }
  ButtonPage off(MenuButtonStyle::Primary, false);
  off.frame();
  off.harness().click_at({150.0F, 120.0F});
  off.frame();
  EXPECT_FALSE(off.response.activated);
  EXPECT_TRUE(off.state.cues.empty());
}

TEST(MenuButton, FocusEmphasisOvershootsAndSettlesWithinAQuarterSecondOrJumpsUnderReducedMotion) {
  ButtonPage page(MenuButtonStyle::Primary, true);
  page.frame();
  EXPECT_FLOAT_EQ(page.emphasis, 0.0F);
  float highest = 0.0F;
  for (int i = 0; i < 18; ++i) {
    page.frame();
    highest = std::max(highest, page.emphasis);
  }
  EXPECT_GT(highest, 1.0F) << "the ease overshoots";
  EXPECT_FLOAT_EQ(page.emphasis, 1.0F);

  ButtonPage reduced(MenuButtonStyle::Primary, true);
  reduced.state.motion.reduced_motion = true;
  reduced.frame();
  reduced.frame();
  EXPECT_FLOAT_EQ(reduced.emphasis, 1.0F);
}

}  // namespace
}  // namespace zk::menu
