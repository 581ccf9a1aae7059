// The in-match input dispatch on a headless UI context: Escape and the panels, the panels' own
// shortcuts, the chat shortcut in local and network matches, the pointer flags and the pointer hold,
// captures armed on the controls page completed or cancelled, the controller's navigation repeats
// and its retry, the classic presentation shortcuts, the mouse-play weapon pick, the direction
// prompt, a refused input in a burst, the settings page's key capture filter, and the world pointer
// that a drawn frame hands to the next frame's input.
#include "zk/controller_input/input_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "match_input_fakes.h"
#include "zk/controller_input/binding_capture.h"
#include "zk/controller_input/classic_chat.h"
#include "zk/controller_input/game_controls_page.h"
#include "zk/match_ui/match_overlay_nodes.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::controller_input {
namespace {

using testing::DispatchRuntime;
using testing::FakeControllerService;
using testing::FakeMatchInputDesktop;
using ui::InputEvent;
using ui::Key;

using IdGiven = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// A desktop on the match page of a running local match in immersive mode, with the modern
// controls; the first frame has run, so that the view has appeared.
struct IdDispatch {
  ui_testkit::UiHarness harness{[](ui::Ui&) {}};
  DispatchRuntime runtime;
  FakeMatchInputDesktop desktop;
  ui::FrameInput last{};

  IdDispatch() {
    desktop.runtime = &runtime;
    (void)frame({});
  }
  // One dispatch; what stayed for the interface is kept in `last`.
  IdDispatch& frame(std::vector<InputEvent> events) {
    ui::FrameInput input;
    input.events = std::move(events);
    dispatch_desktop_input(desktop, harness.context(), input);
    last = std::move(input);
    return *this;
  }
  IdDispatch& press(Key key, ui::Modifiers modifiers = {}) {
    return frame({InputEvent::key_event(key, true, modifiers), InputEvent::key_event(key, false, modifiers)});
  }
  [[nodiscard]] bool memory_bool(std::string_view key) const {
    const ui::WidgetMemoryGuard guard(harness.context());
    return guard.memory().get<bool>(ui::widget_id_from_key(key)).value_or(false);
  }
  [[nodiscard]] bool gave(std::uint8_t kind, std::uint8_t code) const {
    const IdGiven given = runtime.given();
    return std::ranges::find(given, std::pair{kind, code}) != given.end();
  }
};

TEST(InputDispatch, EscapeDropsTheGameplayFocusOrClosesTheOpenWeaponPanel) {
  IdDispatch d;
  d.desktop.immersive = false;
  const ui::WidgetId grab = ui::widget_id_from_key("match-view");
  d.desktop.fields.pointer_grab = grab;
  d.desktop.grab = grab;
  d.desktop.fields.gameplay_focus = true;
  (void)d.frame({});
  EXPECT_TRUE(d.desktop.fields.gameplay_focus);
  d.press(Key::Escape);
  EXPECT_FALSE(d.desktop.fields.gameplay_focus);
  EXPECT_EQ(d.desktop.grab_releases, 1);
  // The press that took the controls back did only that: the in-match menu does not see it. The
  // next Escape, with the interface in charge, stays for the menu.
  EXPECT_TRUE(d.last.events.size() == 1 && !d.last.events[0].pressed);
  d.press(Key::Escape);
  EXPECT_EQ(d.last.events.size(), 2U);

  // In immersive mode Escape is the menu's at once.
  IdDispatch immersive;
  immersive.press(Key::Escape);
  EXPECT_EQ(immersive.last.events.size(), 2U);

  IdDispatch panel;
  panel.desktop.panel_state.weapon_panel_open = true;
  panel.press(Key::Escape);
  EXPECT_FALSE(panel.desktop.panel_state.weapon_panel_open);
  EXPECT_TRUE(panel.desktop.fields.gameplay_focus);
  EXPECT_EQ(panel.desktop.refreshes, 1);
  EXPECT_TRUE(panel.last.events.size() == 1 && !panel.last.events[0].pressed);
}

TEST(InputDispatch, TheWeaponPanelShortcutTogglesThePanelWithoutReachingTheMatch) {
  IdDispatch d;
  const auto secondary = [&](bool pressed) {
    return InputEvent::pointer_button({}, ui::PointerButton::Secondary, pressed);
  };
  // The shortcut (the secondary button) opens the panel: it takes the typing of this frame.
  (void)d.frame({secondary(true), InputEvent::text_event("x")});
  EXPECT_TRUE(d.desktop.panel_state.weapon_panel_open);
  EXPECT_TRUE(d.desktop.panel_state.panel_activation);
  EXPECT_TRUE(d.desktop.fields.panel_focus);
  EXPECT_TRUE(
      std::ranges::none_of(d.last.events, [](const InputEvent& e) { return e.kind == ui::EventKind::Text; }));
  (void)d.frame({secondary(false)});
  // Pressed again while the panel is open, it closes the panel and is consumed.
  (void)d.frame({secondary(true)});
  EXPECT_FALSE(d.desktop.panel_state.weapon_panel_open);
  EXPECT_TRUE(d.last.events.empty());
  EXPECT_FALSE(d.gave(2, 21));
}

TEST(InputDispatch, TheChatShortcutOpensTheChatOnlyInANetworkMatch) {
  IdDispatch local;
  local.press(Key::Backtick);
  EXPECT_FALSE(local.desktop.panel_state.chat_open);
  EXPECT_FALSE(local.gave(2, 24));

  IdDispatch network;
  network.runtime.network = true;
  network.desktop.panel_state.weapon_panel_open = true;
  network.desktop.fields.panel_focus = true;
  network.press(Key::Backtick);
  EXPECT_TRUE(network.desktop.panel_state.chat_open);
  EXPECT_FALSE(network.desktop.panel_state.weapon_panel_open);
  // With the chat open and typing, keys become edit codes and F keys ask for canned lines.
  network.desktop.panel_state.chat_typing = true;
  network.runtime.canned = "Good shot";
  (void)network.frame({InputEvent::key_event(Key::Backspace, true), InputEvent::text_event("a"),
                       InputEvent::key_event(Key::F3, true), InputEvent::key_event(Key::F3, false)});
  EXPECT_EQ(network.desktop.panel_state.chat_edit_queue,
            (std::vector<std::uint8_t>{static_cast<std::uint8_t>(ChatEditCode::kBackspace),
                                       static_cast<std::uint8_t>(ChatEditCode::kText)}));
  using Ask = std::pair<std::uint8_t, bool>;
  EXPECT_EQ(network.runtime.chat_asks, (std::vector<Ask>{{3, false}}));
  EXPECT_EQ(network.desktop.panel_state.chat_draft, "Good shot");
  EXPECT_EQ(network.last.events.size(), 2u);
  // With Ctrl held the key asks for the toggle, and the confirmation stays out of the draft.
  network.runtime.canned = "*** OK ***";
  ui::Modifiers ctrl;
  ctrl.ctrl = true;
  (void)network.frame(
      {InputEvent::key_event(Key::F12, true, ctrl), InputEvent::key_event(Key::F12, false, ctrl)});
  EXPECT_EQ(network.runtime.chat_asks, (std::vector<Ask>{{3, false}, {12, true}}));
  EXPECT_EQ(network.desktop.panel_state.chat_draft, "Good shot");
  // The chat shortcut closes it again.
  network.press(Key::Backtick);
  EXPECT_FALSE(network.desktop.panel_state.chat_open);
}

TEST(InputDispatch, ANewMatchStartsWithClosedPanelsAndAnEmptyChat) {
  IdDispatch d;
  d.desktop.panel_state.chat_open = true;
  d.desktop.panel_state.chat_draft = "hello";
  d.desktop.panel_state.chat_edit_queue = {1, 2};
  d.desktop.match = 2;
  (void)d.frame({});
  EXPECT_FALSE(d.desktop.panel_state.chat_open);
  EXPECT_TRUE(d.desktop.panel_state.chat_draft.empty());
  EXPECT_TRUE(d.desktop.panel_state.chat_edit_queue.empty());
  EXPECT_EQ(d.desktop.input.match, 2u);
}

TEST(InputDispatch, ThePointerFlagsFollowThePanelsAndThePage) {
  IdDispatch d;
  // The modern controls play with the mouse: the pointer shows and the edges move the camera.
  EXPECT_TRUE(d.memory_bool(kMatchShowPointerKey));
  EXPECT_TRUE(d.memory_bool(kMatchMousePlayKey));
  EXPECT_FALSE(d.memory_bool(kMatchMouseCameraKey));
  EXPECT_EQ(d.desktop.pointer_holds, (std::vector<bool>{true}));
  {
    const ui::WidgetMemoryGuard guard(d.harness.context());
    EXPECT_EQ(guard.memory().get<std::uint8_t>(ui::widget_id_from_key(kClassicControlsKey)), 1);
  }
  d.desktop.panel_state.weapon_panel_open = true;
  (void)d.frame({});
  EXPECT_FALSE(d.memory_bool(kMatchShowPointerKey));
  // Without mouse play the mouse moves the camera while the weapon panel is closed.
  d.desktop.page.applied.mouse_play = {0, 0, 0};
  d.desktop.panel_state.weapon_panel_open = false;
  (void)d.frame({});
  EXPECT_TRUE(d.memory_bool(kMatchMouseCameraKey));
  // A paused match, and then another page, let the pointer go.
  d.runtime.view->pause = 1;
  (void)d.frame({});
  EXPECT_FALSE(d.memory_bool(kMatchMouseCameraKey));
  EXPECT_EQ(d.desktop.pointer_holds, (std::vector<bool>{true, false}));
  d.runtime.view->pause = 0;
  (void)d.frame({});
  d.desktop.shell = kShellSettingsPage;
  (void)d.frame({});
  EXPECT_EQ(d.desktop.pointer_holds, (std::vector<bool>{true, false, true, false}));
}

TEST(InputDispatch, WithMousePlayAnAimPressFirstPicksTheReadyWeapon) {
  IdDispatch d;
  d.runtime.ready = 14;
  (void)d.frame({InputEvent::key_event(Key::ArrowUp, true)});
  ASSERT_EQ(d.runtime.actions.size(), 1u);
  EXPECT_EQ(d.runtime.actions[0].kind, runtime::GameplayKind::kSelectWeapon);
  EXPECT_EQ(d.runtime.actions[0].byte, 14);
  EXPECT_EQ(d.runtime.given(), (IdGiven{{0, 4}}));
  // Without mouse play no pick is made.
  d.desktop.page.applied.mouse_play = {0, 0, 0};
  (void)d.frame({InputEvent::key_event(Key::ArrowUp, false), InputEvent::key_event(Key::ArrowDown, true)});
  EXPECT_EQ(d.runtime.actions.size(), 1u);
  EXPECT_EQ(d.runtime.given(), (IdGiven{{0, 4}, {1, 4}, {0, 5}}));
}

TEST(InputDispatch, ARefusedInputDropsTheRestOfTheFramesInputs) {
  IdDispatch d;
  d.desktop.page.applied.mouse_play = {0, 0, 0};
  d.runtime.refuse_ordinal = 2;
  (void)d.frame({InputEvent::key_event(Key::ArrowLeft, true), InputEvent::key_event(Key::ArrowUp, true),
                 InputEvent::key_event(Key::P, true)});
  // Walk left went through; Aim up was refused, Pause never sent; the held walk ends with a cancel.
  EXPECT_EQ(d.runtime.given(), (IdGiven{{0, 0}, {4, 0}}));
  EXPECT_EQ(d.desktop.refreshes, 1);
  EXPECT_EQ(d.desktop.input.control_held[0], 0);
}

TEST(InputDispatch, TheDirectionPromptTurnsWalkPressesIntoStrikeSides) {
  IdDispatch d;
  d.runtime.prompt_due = true;
  d.press(Key::ArrowLeft);
  d.press(Key::ArrowRight);
  EXPECT_EQ(d.runtime.given(), (IdGiven{{2, 19}, {1, 0}, {2, 20}, {1, 1}}));
}

TEST(InputDispatch, TheClassicPresentationShortcutsStayInTheDesktop) {
  IdDispatch d;
  const auto detail = [&] {
    const ui::WidgetMemoryGuard guard(d.harness.context());
    return guard.memory().get<std::uint8_t>(ui::widget_id_from_key(kClassicLabelDetailKey));
  };
  d.press(Key::Delete);  // shortcut 23 cycles the tumbet labels: 1, 2, 0
  EXPECT_EQ(detail(), 1);
  d.press(Key::Delete);
  d.press(Key::Delete);
  EXPECT_EQ(detail(), 0);
  d.runtime.camera_refusal = "No tumbet to center.";
  d.press(Key::Home);  // shortcut 22 centres the active tumbet through the runtime
  EXPECT_EQ(d.runtime.camera, (std::vector<std::uint8_t>{22}));
  EXPECT_EQ(d.desktop.page.status, "No tumbet to center.");
  d.runtime.camera_refusal.reset();
  d.press(Key::Home);
  EXPECT_TRUE(d.desktop.page.status.empty());
  EXPECT_TRUE(d.runtime.inputs.empty());
}

TEST(InputDispatch, TwoKeysInTheFrameOfACaptureLeaveTheBindingUnchanged) {
  FakeMatchInputDesktop desktop;
  desktop.shell = kShellSettingsPage;
  desktop.match.reset();
  ui_testkit::UiHarness harness{[&](ui::Ui& ui) { (void)game_controls_page(desktop.page, ui); },
                                {1600.0F, 3200.0F}};
  (void)harness.frame();
  ASSERT_TRUE(harness.click_node(ui::Role::Button, "Pause Keyboard: P"));
  ASSERT_TRUE(desktop.page.control_capture.has_value());
  ui::FrameInput input;
  input.events = {InputEvent::key_event(Key::K, true), InputEvent::key_event(Key::L, true)};
  dispatch_desktop_input(desktop, harness.context(), input);
  EXPECT_EQ(desktop.page.status, kOneInputText);
  EXPECT_EQ(desktop.page.working, desktop.page.applied);
  EXPECT_FALSE(desktop.page.control_capture.has_value());
  EXPECT_TRUE(input.events.empty());

  // Armed again, a capture whose button lost the focus is cancelled.
  ASSERT_TRUE(harness.click_node(ui::Role::Button, "Pause Keyboard: P"));
  ASSERT_TRUE(harness.click_node(ui::Role::CheckBox, "Mouse aims the crosshair"));
  ui::FrameInput later;
  dispatch_desktop_input(desktop, harness.context(), later);
  EXPECT_EQ(desktop.page.status, kBindingCanceledText);
}

TEST(InputDispatch, LeavingTheSettingsPageDropsUnappliedEdits) {
  IdDispatch d;
  d.desktop.shell = kShellSettingsPage;
  (void)d.frame({});
  d.desktop.page.working.classic = 0;
  d.desktop.page.shortcut_capture = ControlCapture{BindingKind::Key, 17, ui::widget_id_from_key("x")};
  d.desktop.shell = kShellMatchPage;
  (void)d.frame({});
  EXPECT_EQ(d.desktop.page.working, d.desktop.page.applied);
  EXPECT_FALSE(d.desktop.page.shortcut_capture.has_value());
}

TEST(InputDispatch, AHeldDPadRepeatsItsStepAtFrames20And25And30) {
  IdDispatch d;
  d.desktop.shell = kShellSettingsPage;
  d.desktop.fields.controller_retry = true;
  (void)d.frame({});
  ASSERT_NE(d.desktop.service, nullptr);
  EXPECT_EQ(d.desktop.fields.controller_status, kControllerReadyText);
  d.desktop.service->next = {{ControllerEventKind::kButton, 0, true, 0.0F, 4}};
  std::vector<int> steps;
  for (int f = 1; f <= 31; ++f) {
    (void)d.frame({});
    // Off the modern menu a step down is Tab.
    if (!d.last.events.empty() && d.last.events[0].key == Key::Tab) steps.push_back(f);
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 20, 25, 30}));
  EXPECT_TRUE(d.desktop.fields.controller_input_mark);
}

TEST(InputDispatch, AControllerThatCannotOpenSaysWhy) {
  IdDispatch d;
  d.desktop.service_failure = "no controller subsystem";
  d.desktop.fields.controller_retry = true;
  (void)d.frame({});
  EXPECT_FALSE(d.desktop.fields.controller);
  EXPECT_FALSE(d.desktop.fields.controller_retry);
  EXPECT_EQ(d.desktop.fields.controller_status,
            "Controller unavailable: no controller subsystem. Retry in Settings.");
}

TEST(InputDispatch, TheFirstPassOpensTheControllerOnceAndSaysHowItWent) {
  {
    // The fixture's first frame has run: the controller is open without any retry asked for.
    IdDispatch d;
    ASSERT_NE(d.desktop.service, nullptr);
    EXPECT_EQ(d.desktop.fields.controller_status, kControllerReadyText);
    ControllerService* opened = d.desktop.fields.controller.get();
    (void)d.frame({});
    (void)d.frame({});
    EXPECT_EQ(d.desktop.fields.controller.get(), opened) << "kept for the run, not opened again";
  }
  {
    testing::FakeMatchInputDesktop desktop;
    DispatchRuntime runtime;
    desktop.runtime = &runtime;
    desktop.service_failure = "no controller subsystem";
    ui_testkit::UiHarness harness{[](ui::Ui&) {}};
    for (int f = 0; f < 3; ++f) {
      ui::FrameInput input;
      dispatch_desktop_input(desktop, harness.context(), input);
    }
    EXPECT_FALSE(desktop.fields.controller);
    EXPECT_EQ(desktop.fields.controller_status,
              "Controller unavailable: no controller subsystem. Retry in Settings.");
    // Only the settings page's retry tries again.
    desktop.service_failure.reset();
    ui::FrameInput input;
    dispatch_desktop_input(desktop, harness.context(), input);
    EXPECT_FALSE(desktop.fields.controller);
    desktop.fields.controller_retry = true;
    dispatch_desktop_input(desktop, harness.context(), input);
    EXPECT_TRUE(desktop.fields.controller);
    EXPECT_EQ(desktop.fields.controller_status, kControllerReadyText);
  }
}

TEST(InputDispatch, ControllerSelectClosesThePanels) {
  IdDispatch d;
  d.desktop.fields.controller_retry = true;
  (void)d.frame({});
  d.desktop.panel_state.weapon_panel_open = true;
  d.desktop.service->next = {{ControllerEventKind::kButton, kControllerSelect, true, 0.0F, 4}};
  (void)d.frame({});
  EXPECT_FALSE(d.desktop.panel_state.weapon_panel_open);
  // The press went no further: it did not make its controller the gameplay controller.
  EXPECT_FALSE(d.desktop.input.active_controller.has_value());
}

TEST(InputDispatch, TheModernMenuLearnsOfTheControllerAndItsShortcutKeys) {
  IdDispatch d;
  d.desktop.shell = kShellSettingsPage;
  d.desktop.menu_shown = true;
  d.desktop.fields.controller_retry = true;
  (void)d.frame({});
  d.desktop.service->family_value = 1;
  d.desktop.service->next = {{ControllerEventKind::kButton, 7, true, 0.0F, 4}};  // West
  (void)d.frame({});
  EXPECT_EQ(d.desktop.menu_controllers, (std::vector<std::uint8_t>{3}));
  ASSERT_EQ(d.last.events.size(), 2u);
  EXPECT_EQ(d.last.events[0].key, Key::X);
  EXPECT_TRUE(d.last.events[0].pressed);
}

TEST(InputDispatch, TheSettingsKeyCaptureTakesTheFirstKeyAndNoticesMore) {
  SettingsKeyCapture capture;
  ui::Modifiers shift;
  shift.shift = true;
  EXPECT_FALSE(settings_key_capture_filter(capture, InputEvent::key_event(Key::G, true, shift)));
  EXPECT_FALSE(settings_key_capture_filter(capture, InputEvent::key_event(Key::G, true, shift, true)));
  EXPECT_FALSE(settings_key_capture_filter(capture, InputEvent::text_event("G")));
  EXPECT_TRUE(settings_key_capture_filter(capture, InputEvent::key_event(Key::G, false)));
  ASSERT_TRUE(capture.slot.has_value());
  EXPECT_EQ(capture.slot->first, Key::G);
  EXPECT_TRUE(capture.slot->second.shift);
  EXPECT_FALSE(capture.more_than_one);
  EXPECT_TRUE(settings_key_capture_filter(capture, InputEvent::pointer_moved({1.0F, 1.0F})));
  EXPECT_FALSE(settings_key_capture_filter(capture, InputEvent::key_event(Key::H, true)));
  EXPECT_TRUE(capture.more_than_one);
  EXPECT_EQ(capture.slot->first, Key::G);
}

// The match presentation stores its world pointer while it draws a frame; the dispatch that runs
// before the next frame reads it, so the pointer aims: a record three steps below the pointer's aim
// sends the pointer aim up once the pointer has moved over the world. The record still counts in the
// input after one more frame that stored none, and is gone after the second, which ends the aim.
TEST(InputDispatch, TheWorldPointerADrawnFrameStoredReachesTheNextFramesInput) {
  IdDispatch d;
  std::optional<match_ui::WorldPointer> drawn;
  d.harness.set_page([&drawn](ui::Ui& ui) {
    if (drawn) match_ui::store_world_pointer(*drawn, ui.context());
  });
  match_ui::WorldPointer aiming;
  aiming.kind = match_ui::WorldPointer::kAiming;
  aiming.aim_step = 3;
  aiming.drives_aiming = 1;
  drawn = aiming;
  (void)d.harness.frame();
  (void)d.frame({InputEvent::pointer_moved({300.0F, 200.0F})});
  const WorldPointer& read = d.desktop.input.world_pointer;
  EXPECT_EQ(read.state, WorldPointer::kAiming);
  EXPECT_EQ(read.aim_offset, 3);
  EXPECT_TRUE(read.drives_aiming);
  EXPECT_EQ(d.runtime.given(), (IdGiven{{5, 1}}));

  drawn.reset();
  (void)d.harness.frame();
  (void)d.frame({});
  EXPECT_TRUE(d.desktop.input.world_pointer.present());
  EXPECT_EQ(d.runtime.given(), (IdGiven{{5, 1}}));
  (void)d.harness.frame();
  (void)d.frame({});
  EXPECT_FALSE(d.desktop.input.world_pointer.present());
  EXPECT_EQ(d.runtime.given(), (IdGiven{{5, 1}, {5, 0}}));
}

// Each field of the stored record as the mapping reads it; nothing stored reads as absent.
TEST(InputDispatch, TheStoredWorldPointerReadsFieldByField) {
  ui_testkit::UiHarness harness{[](ui::Ui&) {}};
  EXPECT_EQ(read_world_pointer(harness.context()).state, WorldPointer::kAbsent);
  struct Case {
    match_ui::WorldPointer stored;
    WorldPointer read;
  };
  const auto stored = [](std::uint32_t kind, std::int32_t step, std::uint8_t drives, std::uint8_t claims,
                         std::uint8_t hold, std::uint8_t keys, std::int8_t walk) {
    match_ui::WorldPointer p;
    p.kind = kind;
    p.aim_step = step;
    p.drives_aiming = drives;
    p.ui_claims_primary = claims;
    p.hold_walk = hold;
    p.keys_aim = keys;
    p.walk = walk;
    return p;
  };
  const Case cases[] = {
      {stored(0, 0, 0, 0, 0, 0, 0), WorldPointer{0, 0, false, false, false, false, 0}},
      {stored(1, -9, 1, 0, 0, 0, -1), WorldPointer{1, -9, true, false, false, false, -1}},
      {stored(1, 4, 1, 1, 0, 0, 1), WorldPointer{1, 4, true, true, false, false, 1}},
      {stored(0, 0, 1, 0, 1, 1, 1), WorldPointer{0, 0, true, false, true, true, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.stored.kind << " step " << c.stored.aim_step);
    std::optional<match_ui::WorldPointer> drawn = c.stored;
    harness.set_page([&drawn](ui::Ui& ui) { match_ui::store_world_pointer(*drawn, ui.context()); });
    (void)harness.frame();
    const WorldPointer read = read_world_pointer(harness.context());
    EXPECT_EQ(read.state, c.read.state);
    EXPECT_EQ(read.aim_offset, c.read.aim_offset);
    EXPECT_EQ(read.drives_aiming, c.read.drives_aiming);
    EXPECT_EQ(read.ui_claims_primary, c.read.ui_claims_primary);
    EXPECT_EQ(read.hold_walk, c.read.hold_walk);
    EXPECT_EQ(read.keys_aim, c.read.keys_aim);
    EXPECT_EQ(read.walk, c.read.walk);
  }
}

}  // namespace
}  // namespace zk::controller_input
