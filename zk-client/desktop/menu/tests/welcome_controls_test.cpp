// The controls of the first screens: Welcome's Locate, typed folder, Inspect, Cancel and Quit, and
// the Title that any key or a click on its pill leaves for the controls choice or Home.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "controls_choice_screen.h"
#include "title_screen.h"
#include "welcome_screen.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_root.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu {
namespace {

using ui::Key;
using ui::Role;
using ui::WidgetId;

// The menu root over a desktop view that a test changes between frames; each frame's requests kept.
struct Menu {
  // The frame callback captures `this`, so a Menu has to stay at the address where it was built;
  // the tests construct each one in place and never copy or move it.
  explicit Menu(MenuDesktopView desktop_view, std::vector<MenuScreen> stack = {MenuScreen::Welcome})
      : view(std::move(desktop_view)),
        harness(
            [this](ui::Ui& ui) {
              // Wiping the requests first means that `requests` shows just the latest frame. A
              // test must read a request directly after the frame that raises it: with frames(2)
              // after an Enter, the second frame would already have erased the answer to the
              // first.
              requests = {};
              drawn = menu_root_frame(state, view, ui, requests);
            },
            {1280.0F, 800.0F}) {
    // Replaces the stack that new_menu_state chose, before the test runs its first frame. The last
    // entry is the screen on top, so {Home, ControlsChoice} shows the controls choice with Home
    // beneath it.
    state.stack = std::move(stack);
    ui::set_text_layout(harness.context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) harness.frame();
  }
  // Empty when no widget has the focus. Comparing it with a WidgetId goes through the optional, so
  // a lost focus fails the expectation instead of reading a value that is not there.
  [[nodiscard]] std::optional<WidgetId> focused() const { return state.ui.focus.focused; }
  // Gives nullptr when no button has that label, which the tests also use to prove that a button
  // is absent. They look the node up again after each change instead of keeping the pointer across
  // frames.
  [[nodiscard]] const ui::AccessNode* button(std::string_view label) const {
    return harness.find_node(Role::Button, label);
  }

  MenuState state = new_menu_state(menu_start_from(std::nullopt));
  MenuDesktopView view;
  MenuDesktopRequests requests;
  bool drawn = false;
  // Declared last because its callback uses the members above: they are constructed before it and
  // destroyed after it.
  ui_testkit::UiHarness harness;
};

WidgetId key_id(std::string_view key) {
  return ui::widget_id_from_key(key);
}

TEST(WelcomeControls, LocateIsFocusedFirstAndAsksForTheFolderPicker) {
  Menu menu(MenuDesktopView{});
  menu.frames(2);
  EXPECT_EQ(menu.focused(), key_id(kWelcomeLocateKey));
  for (const std::string_view label : {"Locate game\u2026", "Inspect", "Quit"}) {
    EXPECT_NE(menu.button(label), nullptr) << label;
  }
  EXPECT_EQ(menu.button("Cancel"), nullptr) << "Cancel only while a job runs";
  menu.harness.key(Key::Enter);
  menu.frames(1);
  EXPECT_TRUE(menu.requests.open_folder_picker);
  // Comparing the whole list, not just its last entry, also proves that the key press made no
  // second sound.
  EXPECT_EQ(menu.state.ui.cues, std::vector<std::uint8_t>{kCueActivated});
  EXPECT_FALSE(menu.requests.inspect_typed_folder);
}

TEST(WelcomeControls, ABlankFolderDisablesInspectAndConfirmingItIsRefused) {
  // Text of spaces and tabs counts as blank just as the empty string does, so both must give the
  // same refusal.
  for (const std::string_view text : {"", "   \t"}) {
    Menu menu(MenuDesktopView{.typed_folder = text});
    menu.frames(2);
    ASSERT_NE(menu.button("Inspect"), nullptr);
    EXPECT_TRUE(menu.button("Inspect")->disabled);
    // Down to the field, right to Inspect.
    menu.harness.key(Key::ArrowDown);
    menu.frames(1);
    ASSERT_EQ(menu.focused(), key_id(kWelcomeFolderKey));
    menu.harness.key(Key::Escape);  // the field took the keyboard; Escape gives it back
    menu.frames(1);
    menu.harness.key(Key::ArrowRight);
    menu.frames(1);
    // A disabled Inspect still takes the keyboard focus. That is why Enter can reach it, and why
    // the press has to be answered with the refused cue instead of being ignored.
    ASSERT_EQ(menu.focused(), key_id(kWelcomeInspectKey));
    menu.harness.key(Key::Enter);
    menu.frames(1);
    EXPECT_FALSE(menu.requests.inspect_typed_folder);
    EXPECT_EQ(menu.state.ui.cues, std::vector<std::uint8_t>{kCueRefused});
  }
  // Blanks around a path do not make it uninspectable; text that is nothing but whitespace, a
  // newline included, is.
  EXPECT_TRUE(folder_text_inspectable(" /games/t2 "));
  EXPECT_FALSE(folder_text_inspectable("\n"));
}

TEST(WelcomeControls, TypedTextReachesTheDesktopAndAClickOnInspectAsksForTheInspection) {
  Menu menu(MenuDesktopView{});
  menu.frames(2);
  ASSERT_TRUE(menu.harness.click_node(Role::TextInput, "Type a folder path"));
  EXPECT_EQ(menu.focused(), key_id(kWelcomeFolderKey));
  // Text goes to the focused field, so the click has to come first: Welcome starts with the focus
  // on Locate.
  menu.harness.push(ui::InputEvent::text_event("/g"));
  menu.frames(1);
  ASSERT_TRUE(menu.requests.typed_folder.has_value());
  EXPECT_EQ(*menu.requests.typed_folder, "/g");
  // The desktop stores the text; the next frame shows it and Inspect is enabled.
  std::string stored = *menu.requests.typed_folder;
  // The view gets its text from the local copy, which lives to the end of the test. The string
  // inside `requests` could not serve, since the next frame clears it before drawing.
  menu.view.typed_folder = stored;
  menu.frames(1);
  // The typed text is reported in the frame that changes it. A frame without new input repeats no
  // request, even though the field now shows the stored text.
  EXPECT_FALSE(menu.requests.typed_folder.has_value());
  ASSERT_NE(menu.button("Inspect"), nullptr);
  EXPECT_FALSE(menu.button("Inspect")->disabled);
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "Inspect"));
  EXPECT_TRUE(menu.requests.inspect_typed_folder);
}

TEST(WelcomeControls, WhileAJobRunsLocateIsOffTypingIsDroppedAndCancelAsksToStop) {
  const std::string stored = "/games/t2";
  // The stored folder is a usable path on purpose: with a blank one Inspect would be disabled
  // anyway, and the test could not tell that the running job is the cause.
  Menu menu(MenuDesktopView{.data_job_running = true, .typed_folder = stored});
  menu.frames(2);
  ASSERT_NE(menu.button("Locate game\u2026"), nullptr);
  EXPECT_TRUE(menu.button("Locate game\u2026")->disabled);
  EXPECT_TRUE(menu.button("Inspect")->disabled);
  // The field can still be clicked during the job; it is the typed text that gets dropped, so no
  // changed folder is reported to the desktop.
  ASSERT_TRUE(menu.harness.click_node(Role::TextInput, "Type a folder path"));
  menu.harness.push(ui::InputEvent::text_event("x"));
  menu.frames(1);
  EXPECT_FALSE(menu.requests.typed_folder.has_value());
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "Cancel"));
  EXPECT_TRUE(menu.requests.cancel_data_job);
  // The pointer arriving over Cancel focuses it, then the click activates it and sounds back.
  EXPECT_EQ(menu.state.ui.cues, (std::vector<std::uint8_t>{kCueFocusMoved, kCueActivated, kCueBack}));
  // The picker being open disables the same controls.
  Menu picking(MenuDesktopView{.typed_folder = stored, .folder_picker_open = true});
  picking.frames(2);
  EXPECT_TRUE(picking.button("Locate game\u2026")->disabled);
  EXPECT_TRUE(picking.button("Inspect")->disabled);
}

TEST(WelcomeControls, EscapeAndQuitOpenTheQuitConfirmation) {
  Menu escape(MenuDesktopView{});
  escape.frames(2);
  escape.harness.key(Key::Escape);
  escape.frames(1);
  EXPECT_EQ(escape.state.modal, kQuitConfirmationModal);
  // The dialog is recorded in `modal` beside the screen stack, not pushed onto it, so closing it
  // needs no change to the stack.
  EXPECT_EQ(escape.state.stack, std::vector<MenuScreen>{MenuScreen::Welcome});
  EXPECT_EQ(escape.state.ui.cues, std::vector<std::uint8_t>{kCueModalOpened});

  Menu quit(MenuDesktopView{});
  quit.frames(2);
  ASSERT_TRUE(quit.harness.click_node(Role::Button, "Quit"));
  EXPECT_EQ(quit.state.modal, kQuitConfirmationModal);
}

// The dialog springs open in 0.45 s and takes its clicks only once it stands; the harness runs
// frames of 1/60 s.
constexpr int kModalOpeningFrames = 30;
// 72 frames of 1/60 s make 1.2 s, the time at which quit_fade_finished first reports true.
constexpr int kQuitFadeFrames = 72;

TEST(QuitConfirmation, OpenItDrawsTheDialogOverWelcomeWithStayFocusedAndWelcomeInert) {
  Menu menu(MenuDesktopView{});
  menu.frames(2);
  menu.harness.key(Key::Escape);
  menu.frames(1);
  ASSERT_EQ(menu.state.modal, kQuitConfirmationModal);
  // The modal is recorded in the frame that handles Escape; the dialog's buttons and its focus are
  // looked up after further frames have drawn it.
  menu.frames(2);
  EXPECT_NE(menu.button("Stay"), nullptr);
  EXPECT_EQ(menu.harness.find_node_id(Role::Button, "Stay"), key_id(kQuitStayKey));
  EXPECT_EQ(menu.focused(), key_id(kQuitStayKey)) << "Stay is the default, so Confirm keeps the program";
  EXPECT_TRUE(menu.state.events.empty());
  // Welcome's controls stay drawn but do not answer while the dialog is open.
  menu.frames(kModalOpeningFrames);
  // A successful click_node shows only that the node is still there to click; the two expectations
  // after it prove that the click did nothing. The opening frames have passed by then, so a dialog
  // that is still springing open cannot be what swallowed the click.
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "Locate game\u2026"));
  EXPECT_FALSE(menu.requests.open_folder_picker);
  EXPECT_EQ(menu.state.modal, kQuitConfirmationModal);
  // Moving to Quit and back: only the dialog's two buttons take the focus.
  menu.harness.key(Key::ArrowRight);
  menu.frames(1);
  EXPECT_EQ(menu.focused(), key_id(kQuitGoKey));
  // Down has no target inside the dialog. If Welcome's controls still took part in the navigation,
  // the focus could escape to one of them here.
  menu.harness.key(Key::ArrowDown);
  menu.frames(1);
  EXPECT_EQ(menu.focused(), key_id(kQuitGoKey));
}

TEST(QuitConfirmation, StayEscapeAndAClickOnStayCloseItAndTheFocusReturns) {
  enum class Way { ConfirmStay, Escape, ClickStay };
  for (const Way way : {Way::ConfirmStay, Way::Escape, Way::ClickStay}) {
    SCOPED_TRACE(static_cast<int>(way));
    Menu menu(MenuDesktopView{});
    menu.frames(2);
    // Down, down to the bottom row's Quit, which opens the dialog.
    menu.harness.key(Key::ArrowDown);
    menu.frames(1);
    menu.harness.key(Key::ArrowDown);
    menu.frames(1);
    // Opening the dialog from Quit makes the returning focus provable: Welcome's own first focus
    // is Locate, so ending up on Quit again cannot come from a fresh default.
    ASSERT_EQ(menu.focused(), key_id(kWelcomeQuitKey));
    menu.harness.key(Key::Enter);
    menu.frames(1);
    ASSERT_EQ(menu.state.modal, kQuitConfirmationModal);
    menu.frames(kModalOpeningFrames);
    ASSERT_EQ(menu.focused(), key_id(kQuitStayKey));
    switch (way) {
      case Way::ConfirmStay:
        menu.harness.key(Key::Enter);
        menu.frames(1);
        break;
      case Way::Escape:
        menu.harness.key(Key::Escape);
        menu.frames(1);
        break;
      case Way::ClickStay:
        // click_node runs the frames it needs, so unlike the two key cases this one adds none
        // before the state is checked.
        ASSERT_TRUE(menu.harness.click_node(Role::Button, "Stay"));
        break;
    }
    EXPECT_EQ(menu.state.modal, kNoModal);
    EXPECT_FALSE(menu.state.quit_fade_active);
    // Only the last cue is compared, because a click can sound a focus move and an activation
    // before the back cue, as the click on Cancel does.
    EXPECT_EQ(menu.state.ui.cues.back(), kCueBack);
    menu.frames(3);
    EXPECT_EQ(menu.button("Stay"), nullptr);
    EXPECT_EQ(menu.focused(), key_id(kWelcomeQuitKey)) << "the focus goes back to the Quit that opened it";
    EXPECT_FALSE(menu.requests.close_window);
    // Welcome answers again, and the dialog opens once more on Stay.
    menu.harness.key(Key::Escape);
    menu.frames(3);
    EXPECT_EQ(menu.state.modal, kQuitConfirmationModal);
    EXPECT_EQ(menu.focused(), key_id(kQuitStayKey));
  }
}

TEST(QuitConfirmation, QuitFadesTheScreenToBlackThenAsksOnceForTheWindowToClose) {
  // Both runs must fade and close alike; the running job changes only whether a cancel request
  // goes with the close request.
  for (const bool job_running : {false, true}) {
    SCOPED_TRACE(job_running);
    Menu menu(MenuDesktopView{.data_job_running = job_running});
    menu.frames(2);
    menu.harness.key(Key::Escape);
    // One frame takes the Escape and 30 more let the dialog open, 31 in all.
    menu.frames(1 + kModalOpeningFrames);
    // A dialog opened again after Quit was focused in it still starts on Stay.
    menu.harness.key(Key::ArrowRight);
    menu.frames(1);
    ASSERT_EQ(menu.focused(), key_id(kQuitGoKey));
    menu.harness.key(Key::Enter);
    menu.frames(1);
    EXPECT_EQ(menu.state.modal, kNoModal);
    ASSERT_TRUE(menu.state.quit_fade_active);
    // The fade starts at the menu clock of the frame that confirmed Quit, and every later time is
    // measured from there.
    const double start = menu.state.quit_fade_start;
    EXPECT_DOUBLE_EQ(start, menu.state.clock);
    EXPECT_FALSE(menu.requests.close_window);
    int closes = 0;
    // Runs 82 frames, ten past the end of the fade, so that a close request repeated after the
    // first would be counted too.
    for (int i = 0; i < kQuitFadeFrames + 10; ++i) {
      menu.frames(1);
      if (menu.requests.close_window) {
        ++closes;
        // The tolerance absorbs the rounding that builds up when the clock is summed from steps of
        // 1/60 s.
        EXPECT_GE(menu.state.clock - start, kQuitFadeSeconds - 1e-6);
        // The job is cancelled in the same frame that asks for the close; a cancel sent earlier or
        // later would not satisfy this check.
        EXPECT_EQ(menu.requests.cancel_data_job, job_running);
      }
    }
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(menu.state.quit_fade_active);
  }
}

TEST(QuitConfirmation, TheFadeCoversTheScreenInOnePointTwoSeconds) {
  struct Case {
    double elapsed;
    std::uint8_t alpha;
    bool finished;
  };
  // Alpha grows linearly and is rounded: 0.6 / 1.2 * 255 = 127.5 gives 128, and 1.19 / 1.2 * 255 =
  // 252.9 gives 253. Times before the start clamp to 0 and times past the end to 255; exactly 1.2
  // s already counts as finished.
  for (const Case& c : std::vector<Case>{{-1.0, 0, false},
                                         {0.0, 0, false},
                                         {0.6, 128, false},
                                         {1.19, 253, false},
                                         {1.2, 255, true},
                                         {5.0, 255, true}}) {
    EXPECT_EQ(quit_fade_alpha(0.0, c.elapsed), c.alpha) << c.elapsed;
    EXPECT_EQ(quit_fade_finished(0.0, c.elapsed), c.finished) << c.elapsed;
  }
}

TEST(WelcomeControls, TabPressesAreHeldFromTheUiLibraryAndMoveTheMenuFocus) {
  MenuState held_state;
  ui::FrameInput input;
  ui::Modifiers shift{};
  shift.shift = true;
  // The K between the two Tabs shows that other keys stay in the input while Tab is taken out both
  // with and without Shift.
  input.events = {ui::InputEvent::key_event(Key::Tab, true), ui::InputEvent::key_event(Key::K, true),
                  ui::InputEvent::key_event(Key::Tab, true, shift)};
  hold_menu_tab_presses(held_state, input);
  ASSERT_EQ(input.events.size(), 1U);
  EXPECT_EQ(input.events.front().key, Key::K);
  EXPECT_EQ(held_state.held_tab_presses.size(), 2U);

  // Held presses reach the menu's pump in the next frame: Tab goes down, Shift+Tab back up.
  Menu menu(MenuDesktopView{});
  menu.frames(2);
  ASSERT_EQ(menu.focused(), key_id(kWelcomeLocateKey));
  // The Menu callback calls menu_root_frame alone, so the test fills the held list itself instead
  // of going through hold_menu_tab_presses.
  menu.state.held_tab_presses = {ui::InputEvent::key_event(Key::Tab, true)};
  menu.frames(1);
  EXPECT_EQ(menu.focused(), key_id(kWelcomeFolderKey));
  // The frame must use the held presses up; one left in the list would move the focus again on the
  // next frame.
  EXPECT_TRUE(menu.state.held_tab_presses.empty());
  menu.state.held_tab_presses = {ui::InputEvent::key_event(Key::Tab, true, shift)};
  menu.frames(1);
  EXPECT_EQ(menu.focused(), key_id(kWelcomeLocateKey)) << "Tab is the menu's even in a text field";

  // Without the modern menu nothing is held.
  MenuState off;
  off.modern = false;
  ui::FrameInput kept;
  kept.events = {ui::InputEvent::key_event(Key::Tab, true)};
  hold_menu_tab_presses(off, kept);
  EXPECT_EQ(kept.events.size(), 1U);

  // At the shell's Home the menu draws every screen, the hub and the screens above it too: each
  // holds them.
  for (const MenuScreen top : {MenuScreen::Welcome, MenuScreen::Title, MenuScreen::ControlsChoice,
                               MenuScreen::Home, MenuScreen::Settings}) {
    MenuState first;
    first.stack = {top};
    ui::FrameInput menu_keys;
    menu_keys.events = {ui::InputEvent::key_event(Key::Tab, true)};
    hold_menu_tab_presses(first, menu_keys);
    EXPECT_TRUE(menu_keys.events.empty()) << static_cast<int>(top);
    EXPECT_EQ(first.held_tab_presses.size(), 1U) << static_cast<int>(top);
  }
}

TEST(TitleLeaving, AnyKeyOrThePillLeavesForTheControlsChoiceOrHome) {
  struct Case {
    std::string_view what;
    bool choice_done;
    bool controls_modern;
    std::vector<MenuScreen> stack;
    bool done_after;
  };
  // The controls choice appears only when it has not been made and the controls still equal
  // Modern. Controls that differ from Modern count as a choice already made, so the third case
  // goes straight to Home and sets the flag. In the first case the flag stays false until a card
  // is chosen or skipped.
  const std::vector<Case> cases{
      {"first time, Modern controls", false, true, {MenuScreen::Home, MenuScreen::ControlsChoice}, false},
      {"choice made", true, true, {MenuScreen::Home}, true},
      {"controls changed", false, false, {MenuScreen::Home}, true},
  };
  for (const Case& c : cases) {
    // Escape is in the list because on Title it leaves like any other key, whereas on Welcome it
    // opens the quit confirmation.
    for (const Key key : {Key::K, Key::Enter, Key::Escape}) {
      Menu menu(MenuDesktopView{.game_data_open = true, .controls_equal_modern = c.controls_modern},
                {MenuScreen::Title});
      menu.state.controls_choice_done = c.choice_done;
      menu.frames(2);
      ASSERT_EQ(menu.state.stack, std::vector<MenuScreen>{MenuScreen::Title});
      menu.harness.key(key);
      menu.frames(1);
      EXPECT_EQ(menu.state.stack, c.stack) << c.what << " " << ui::key_name(key);
      EXPECT_TRUE(menu.state.title_dismissed);
      EXPECT_EQ(menu.state.controls_choice_done, c.done_after) << c.what;
      EXPECT_TRUE(menu.state.transition_backward);
      EXPECT_FALSE(menu.focused().has_value()) << "focus is seeded afresh on the new screen";
    }
  }
}

TEST(TitleLeaving, AClickBesideThePillStaysAndAClickOnItLeaves) {
  Menu menu(MenuDesktopView{.game_data_open = true}, {MenuScreen::Title});
  menu.frames(2);
  // A point near the lower left corner of the 1280 by 800 window, away from the pill.
  menu.harness.click_at({100.0F, 700.0F});
  menu.frames(1);
  EXPECT_EQ(menu.state.stack, std::vector<MenuScreen>{MenuScreen::Title});
  EXPECT_FALSE(menu.state.title_dismissed);
  ASSERT_TRUE(menu.harness.click_node(Role::Button, "Press any button"));
  // Neither the choice flag nor controls_equal_modern is set here, so this also pins their
  // defaults: no choice made yet, and controls equal to Modern.
  EXPECT_EQ(menu.state.stack, (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::ControlsChoice}));
}

TEST(ControlsChoice, ClassicIsFocusedFirstRightReachesModernAndChoosingGoesHome) {
  Menu menu(MenuDesktopView{.game_data_open = true}, {MenuScreen::Home, MenuScreen::ControlsChoice});
  menu.frames(2);
  // Both cards share one key, and the value byte appended to it tells their ids apart.
  const WidgetId classic = ui::widget_id_from_key_byte(kControlsChoiceKey, kClassicControlsValue);
  const WidgetId modern = ui::widget_id_from_key_byte(kControlsChoiceKey, kModernControlsValue);
  EXPECT_EQ(menu.focused(), classic);
  EXPECT_NE(menu.button("Classic controls. Exactly the original game's keys, shortcuts and mouse. The arrows "
                        "walk and aim, Space fires."),
            nullptr);
  menu.harness.key(Key::ArrowRight);
  menu.frames(1);
  EXPECT_EQ(menu.focused(), modern);
  menu.harness.key(Key::Enter);
  menu.frames(1);
  EXPECT_EQ(menu.requests.controls_choice, kModernControlsValue);
  // Choosing takes the controls choice off the stack and uncovers the Home that was already
  // beneath it.
  EXPECT_EQ(menu.state.stack, std::vector<MenuScreen>{MenuScreen::Home});
  EXPECT_TRUE(menu.state.controls_choice_done);
  EXPECT_EQ(menu.state.ui.cues, std::vector<std::uint8_t>{kCueActivated});
  EXPECT_EQ(controls_choice_name(kModernControlsValue), "Modern controls");
}

TEST(ControlsChoice, SkipTakesClassic) {
  Menu menu(MenuDesktopView{.game_data_open = true}, {MenuScreen::Home, MenuScreen::ControlsChoice});
  menu.frames(2);
  menu.harness.key(Key::Escape);
  menu.frames(1);
  // Skipping is still an answer: it sends the Classic value as a request instead of leaving the
  // controls unset.
  EXPECT_EQ(menu.requests.controls_choice, kClassicControlsValue);
  EXPECT_EQ(menu.state.stack, std::vector<MenuScreen>{MenuScreen::Home});
  EXPECT_EQ(controls_choice_name(kClassicControlsValue), "Classic controls");
}

TEST(ControlsChoice, TheCardIsFortySixByTwentyFiveUnitsWithinTheScreensShare) {
  const ui::Rect screen{{0.0F, 0.0F}, {1280.0F, 800.0F}};
  const float u = menu_layout_unit({1280.0F, 800.0F}, 1.0F);
  const ui::Rect card = controls_choice_card_rect(screen, u);
  EXPECT_NEAR(card.width(), 46.0F * u, 1e-3F);
  EXPECT_NEAR(card.height(), 25.0F * u, 1e-3F);
  EXPECT_EQ(card.center(), screen.center());
  // A window under 31.25 units high gets a card 80 % of its height.
  const ui::Rect low{{0.0F, 0.0F}, {1280.0F, 480.0F}};
  // 25 units of 16 would be 400, but 80 % of 480 is 384, so the share of the window wins.
  EXPECT_NEAR(controls_choice_card_rect(low, 16.0F).height(), 384.0F, 1e-3F);
  // The width is limited the same way: 46 * 16 = 736 does not fit, and 92 % of 640 gives 588.8.
  EXPECT_NEAR(controls_choice_card_rect({{0.0F, 0.0F}, {640.0F, 480.0F}}, 16.0F).width(), 588.8F, 1e-3F);
}

}  // namespace
}  // namespace zk::menu
