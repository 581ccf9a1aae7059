// The frame's input divided between the interface and the match.
#include "zk/controller_input/input_dispatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "zk/controller_input/binding_capture.h"
#include "zk/controller_input/classic_chat.h"
#include "zk/controller_input/controls_store.h"
#include "zk/controller_input/gamepad_service.h"
#include "zk/match_ui/match_overlay_nodes.h"
#include "zk/runtime/match_runtime.h"
#include "zk/ui/context.h"
#include "zk/ui/widget_memory.h"

namespace zk::controller_input {
namespace {

constexpr std::uint8_t id_control(GameplayControl control) noexcept {
  return static_cast<std::uint8_t>(control);
}
constexpr std::uint8_t kIdWalkLeft = id_control(GameplayControl::kWalkLeft);
constexpr std::uint8_t kIdWalkRight = id_control(GameplayControl::kWalkRight);
constexpr std::uint8_t kIdAimUp = id_control(GameplayControl::kAimUp);
constexpr std::uint8_t kIdAimDown = id_control(GameplayControl::kAimDown);
constexpr std::uint8_t kIdFire = id_control(GameplayControl::kFire);
// id_submit exchanges a walk press for one of these two while a direction prompt is due; unlike
// the numbers from 21 up, they are submitted to the runtime.
constexpr std::uint8_t kIdStrikeLeftShortcut = 19;
constexpr std::uint8_t kIdStrikeRightShortcut = 20;
// The lowest number that stays on this side: id_submit sends every shortcut of 21 or more to
// id_presentation_shortcut, so a shortcut meant for the runtime has to keep a number below it.
constexpr std::uint8_t kIdWeaponPanelShortcut = 21;
constexpr std::uint8_t kIdCenterShortcut = 22;
constexpr std::uint8_t kIdLabelsShortcut = 23;
constexpr std::uint8_t kIdChatShortcut = 24;
constexpr std::uint8_t kIdDetailShortcut = 25;
constexpr std::uint8_t kIdLabelDetailValues = 3;
constexpr std::uint8_t kIdBackspaceByte = 8;
// Both axis limits are compared with the absolute deflection. At -0.55 a stick drives the modern
// menu, but does not yet set controller_input_mark.
constexpr float kIdControllerInputAxis = 0.6F;
constexpr float kIdMenuAxis = 0.5F;
constexpr std::uint8_t kIdMenuControllerBit = 2;

// Controller buttons by code.
constexpr std::uint8_t kIdPadDown = 0;
// Codes 0 to 5 are the range that id_controller_events hands on to the navigation; a button
// outside it never becomes a navigation step there.
constexpr std::uint8_t kIdPadRight = 5;
constexpr std::uint8_t kIdPadNorth = 6;
constexpr std::uint8_t kIdPadWest = 7;
constexpr std::uint8_t kIdPadLeftShoulder = 8;
constexpr std::uint8_t kIdPadRightShoulder = 9;
constexpr std::uint8_t kIdPadStart = 12;

// Repeats are refused so that a held shortcut key does not count as pressed again, and modifiers
// so that a combination such as Ctrl with the key is left to others.
[[nodiscard]] bool id_plain_press(const ui::InputEvent& event) {
  return event.pressed && !event.repeat && !any_modifier(event.modifiers);
}

// Looser than id_plain_press: repeats and modifiers pass, so in step 9 a held Escape or
// Shift+Escape also takes the controls back.
[[nodiscard]] bool id_key_press(const ui::InputEvent& event, ui::Key key) {
  return event.kind == ui::EventKind::Key && event.pressed && event.key == key;
}

// A view exists only on the match page, with a runtime whose input is open and which reports a
// local view. The rest of the dispatch treats an empty result as "no gameplay possible" and need
// not repeat these checks.
[[nodiscard]] std::optional<ControlView> id_control_view(MatchInputDesktop& desktop) {
  runtime::MatchRuntime* runtime = desktop.match_runtime();
  if (desktop.shell_page() != kShellMatchPage || runtime == nullptr || !desktop.runtime_input_open())
    return std::nullopt;
  const std::optional<runtime::LocalControlView> local = runtime->local_control_view();
  if (!local) return std::nullopt;
  return ControlView{local->tick, local->epoch, local->pause};
}

void id_put_bool(const ui::UiContext& context, std::string_view key, bool value) {
  const ui::WidgetMemoryGuard guard(context);
  guard.memory().put<bool>(ui::widget_id_from_key(key), value);
}

// Resetting the field makes a second call in the same frame harmless, which matters because
// Escape, a closing panel, the controller's select button and a refused submission can all arrive
// here.
void id_release_grab(MatchInputDesktop& desktop) {
  MatchInputFields& fields = desktop.input_fields();
  if (fields.pointer_grab) {
    desktop.release_pointer_grab();
    fields.pointer_grab.reset();
  }
}

// Only the sticks and the controller's entries are dropped; keys and mouse buttons still held keep
// their place in held_inputs.
void id_forget_controller_inputs(GameplayInputState& input) {
  input.stick_x = 0;
  input.stick_y = 0;
  std::erase_if(input.held_inputs, [](const auto& held) { return held.first == InputDevice::kController; });
}

// Press and release go in together, so no made-up key stays down into the next frame. They are
// appended after steps 3 and 9 have run, so a made-up Escape neither closes a panel nor releases
// the controls there.
void id_push_key(ui::FrameInput& input, ui::Key key, ui::Modifiers modifiers = {}) {
  input.events.push_back(ui::InputEvent::key_event(key, true, modifiers));
  input.events.push_back(ui::InputEvent::key_event(key, false, modifiers));
}

// The chat edit code of a frame event while the chat draft has the keyboard, or none.
[[nodiscard]] std::optional<ChatEditCode> id_chat_edit(const ui::InputEvent& event) {
  // The code names only the kind of edit, not the characters. Key releases and keys outside the
  // list give no code and take no room in the queue.
  switch (event.kind) {
    case ui::EventKind::Text:
    case ui::EventKind::Paste:
    case ui::EventKind::Ime:
      return ChatEditCode::kText;
    case ui::EventKind::Key:
      if (!event.pressed) return std::nullopt;
      switch (event.key) {
        case ui::Key::Backspace:
          return ChatEditCode::kBackspace;
        case ui::Key::Enter:
          return ChatEditCode::kEnter;
        case ui::Key::ArrowLeft:
          return ChatEditCode::kArrowLeft;
        case ui::Key::ArrowRight:
          return ChatEditCode::kArrowRight;
        case ui::Key::Delete:
          return ChatEditCode::kDelete;
        case ui::Key::Home:
          return ChatEditCode::kHome;
        case ui::Key::End:
          return ChatEditCode::kEnd;
        default:
          return std::nullopt;
      }
    default:
      return std::nullopt;
  }
}

// Counts from F1, so F1 gives 1 and F12 gives 12. This relies on the twelve enumerators following
// one another without a gap.
[[nodiscard]] std::optional<std::uint8_t> id_function_key_number(ui::Key key) {
  const auto k = static_cast<std::uint8_t>(key);
  const auto f1 = static_cast<std::uint8_t>(ui::Key::F1);
  const auto f12 = static_cast<std::uint8_t>(ui::Key::F12);
  if (k < f1 || k > f12) return std::nullopt;
  return static_cast<std::uint8_t>(k - f1 + 1);
}

// The draft text is left as it is; step 2 empties it when the match changes. The flags are cleared
// before the refresh, so that the refresh already finds the panels closed.
void id_close_panels(MatchInputDesktop& desktop) {
  ClassicPanels& panels = desktop.panels();
  panels.weapon_panel_open = false;
  panels.chat_open = false;
  panels.chat_typing = false;
  desktop.refresh_gameplay_input();
  id_release_grab(desktop);
}

// Step 3: the open panels take Escape, their own shortcuts and, in a network chat, the typing.
void id_open_panels(MatchInputDesktop& desktop, ui::FrameInput& input) {
  ClassicPanels& panels = desktop.panels();
  if (!panels.weapon_panel_open && !panels.chat_open) return;
  MatchInputFields& fields = desktop.input_fields();
  const GameplayControls& controls = desktop.controls_page().applied;
  runtime::MatchRuntime* runtime = desktop.match_runtime();
  // This also stands in for the null check on runtime further down: chat_command is reached only
  // when it is true.
  const bool network_chat = runtime != nullptr && runtime->is_network_match() && panels.chat_open;
  if (network_chat && panels.chat_typing) {
    for (const ui::InputEvent& event : input.events) {
      const std::optional<ChatEditCode> code = id_chat_edit(event);
      // Once the queue is full, further codes are dropped. The events themselves stay in the frame
      // either way.
      if (code && panels.chat_edit_queue.size() < kChatEditQueueLimit)
        panels.chat_edit_queue.push_back(static_cast<std::uint8_t>(*code));
    }
  }
  // Closing waits until the sweep is over. The panel flags that panel_shortcut reads thus stay the
  // same for every event, and two closing presses in one frame close the panels once.
  bool closed = false;
  const auto panel_shortcut = [&](InputDevice device, std::uint8_t code) {
    if (!known_input(device, code)) return false;
    const std::optional<std::uint8_t> shortcut = shortcut_for_input(controls, device, code);
    return (panels.weapon_panel_open && shortcut == kIdWeaponPanelShortcut) ||
           (panels.chat_open && shortcut == kIdChatShortcut);
  };
  // Returning true consumes the event. The predicate has side effects and relies on being applied
  // exactly once to each event.
  std::erase_if(input.events, [&](const ui::InputEvent& event) {
    if (event.kind == ui::EventKind::Key) {
      // A consumed Escape is no longer found by the scan in step 9, so the press that closes a
      // panel does nothing further there.
      if (id_plain_press(event) && event.key == ui::Key::Escape) {
        closed = true;
        return true;
      }
      if (id_plain_press(event) &&
          panel_shortcut(InputDevice::kKeyboard, static_cast<std::uint8_t>(event.key))) {
        closed = true;
        return true;
      }
      // Tab is noted but not consumed. Without panel_focus an open weapon panel no longer lets
      // gameplay input through in step 9.
      if (event.pressed && event.key == ui::Key::Tab) fields.panel_focus = false;
      // In a network chat both the press and the release of a function key are consumed, though
      // only the press asks the runtime. F3, for example, asks for command 3.
      const std::optional<std::uint8_t> number = id_function_key_number(event.key);
      if (network_chat && number) {
        if (event.pressed) {
          // The runtime answers a function key by its number; without Ctrl a line comes back for the
          // draft, with Ctrl the machine's exclusion is flipped and only its confirmation comes back.
          const auto answer = runtime->chat_command(*number, event.modifiers.ctrl);
          // Two layers are tested: the call may fail, and a successful call may still carry no
          // line. In either case the draft keeps its text.
          if (answer && answer->has_value() && !event.modifiers.ctrl) {
            panels.chat_draft = sanitize_chat_text(**answer);
            panels.panel_activation = true;
          }
        }
        return true;
      }
      return false;
    }
    if (event.kind == ui::EventKind::PointerButton) {
      if (id_plain_press(event) &&
          panel_shortcut(InputDevice::kMouse, static_cast<std::uint8_t>(event.button))) {
        closed = true;
        return true;
      }
      // A button press that is not the panel's shortcut takes the focus from the panel but stays
      // in the frame.
      if (event.pressed) fields.panel_focus = false;
      return false;
    }
    if (event.kind == ui::EventKind::Wheel) fields.panel_focus = false;
    return false;
  });
  if (closed) id_close_panels(desktop);
}

// Step 8: the per-frame pointer flags of the match presentation.
void id_pointer_flags(MatchInputDesktop& desktop, const ui::UiContext& context,
                      const std::optional<ControlView>& view, bool menu_open) {
  MatchInputFields& fields = desktop.input_fields();
  const ClassicPanels& panels = desktop.panels();
  const GameplayControls& controls = desktop.controls_page().applied;
  bool camera = false;
  bool holds = false;
  bool show = false;
  bool mouse_play = false;
  // Away from the match page all four flags stay false, so they are still written and a pointer
  // hold left over from the match is given up.
  if (desktop.shell_page() == kShellMatchPage) {
    // A pause value of 1 blocks the camera and the pointer hold, but not the two flags below that
    // depend on shown.
    const bool blocked = !view || view->pause == 1 || menu_open;
    const bool blocking = desktop.panels_blocking();
    const bool any = any_mouse_play(controls);
    // Needs mouse play to be off while show needs it on, so the two are never true together.
    camera = !blocked && !blocking && !any && !panels.chat_open && !panels.weapon_panel_open;
    holds = !blocked && !blocking;
    const bool shown = !menu_open && !blocking && !panels.chat_open && !panels.weapon_panel_open;
    show = any && shown;
    mouse_play = controls.mouse_play[2] != 0 && shown;
  }
  id_put_bool(context, kMatchMouseCameraKey, camera);
  id_put_bool(context, kMatchShowPointerKey, show);
  id_put_bool(context, kMatchMousePlayKey, mouse_play);
  // The hold is sent only when it changes; fields.match_holds_pointer remembers what was last
  // sent.
  if (holds != fields.match_holds_pointer) {
    fields.match_holds_pointer = holds;
    desktop.send_pointer_hold(holds);
  }
}

// Step 12: the controller's events of this frame, for the panels, the modern menu, the mapping and
// the navigation.
void id_controller_events(MatchInputDesktop& desktop, ui::FrameInput& input, bool window_active) {
  MatchInputFields& fields = desktop.input_fields();
  if (!fields.controller) return;
  GameplayInputState& state = desktop.gameplay_input();
  ClassicPanels& panels = desktop.panels();
  const GameplayControls& controls = desktop.controls_page().applied;
  for (const ControllerEvent& event : fields.controller->poll(window_active)) {
    // Button releases and small axis movements do not set the mark. An axis at -0.7 does, one at
    // 0.4 does not.
    if ((event.kind == ControllerEventKind::kButton && event.pressed) ||
        (event.kind == ControllerEventKind::kAxis && std::fabs(event.axis) >= kIdControllerInputAxis) ||
        event.kind == ControllerEventKind::kDisconnected)
      fields.controller_input_mark = true;

    if (panels.weapon_panel_open || panels.chat_open) {
      // Any axis event takes the focus from the panel, however small the deflection, and whichever
      // controller sent it.
      if (event.kind == ControllerEventKind::kAxis) fields.panel_focus = false;
      // The controller that navigates the interface comes before the one that plays. With neither
      // known, any controller may close the panel.
      const std::optional<std::uint64_t> owner =
          fields.navigation.controller ? fields.navigation.controller : state.active_controller;
      if (event.kind == ControllerEventKind::kButton && (!owner || *owner == event.controller)) {
        const std::optional<std::uint8_t> shortcut =
            known_input(InputDevice::kController, event.code)
                ? shortcut_for_input(controls, InputDevice::kController, event.code)
                : std::nullopt;
        if (event.code == kControllerSelect ||
            (panels.weapon_panel_open && shortcut == kIdWeaponPanelShortcut) ||
            (panels.chat_open && shortcut == kIdChatShortcut)) {
          // Edits still waiting are thrown away before closing, so they are not applied to the
          // draft when the chat opens again.
          if (event.pressed) {
            panels.chat_edit_queue.clear();
            id_close_panels(desktop);
          }
          // Skips the menu keys, the mapping queue and the navigation for this event. The select
          // press that closes a panel is therefore not found by step 14 either.
          continue;
        }
        if (event.pressed) fields.panel_focus = false;
      }
    }

    if (desktop.modern_menu_shown()) {
      const bool drives =
          (event.kind == ControllerEventKind::kAxis && std::fabs(event.axis) >= kIdMenuAxis) ||
          (event.kind == ControllerEventKind::kButton && event.pressed);
      // The family is combined with bit value 2 by OR, so a family of 1 would be noted as 3.
      if (drives)
        desktop.note_menu_controller(fields.controller->family(event.controller) | kIdMenuControllerBit);
      if (event.kind == ControllerEventKind::kButton && event.pressed) {
        switch (event.code) {
          case kIdPadNorth:
          case kIdPadStart:
            id_push_key(input, ui::Key::F1);
            break;
          case kIdPadWest:
            id_push_key(input, ui::Key::X);
            break;
          case kIdPadLeftShoulder:
            id_push_key(input, ui::Key::Q);
            break;
          case kIdPadRightShoulder:
            id_push_key(input, ui::Key::E);
            break;
          default:
            break;
        }
      }
    }

    // An event beyond the limit is lost to the mapping, so the flag that refresh_gameplay_input
    // also sets is raised instead. The event can still reach the navigation below.
    if (state.controller_events.size() < kControllerEventLimit) {
      state.controller_events.push_back(event);
    } else {
      desktop.controls_page().applied_flag = true;
    }

    // Of the axes only the vertical one is forwarded. A disconnection goes through as well, so
    // that the navigation can react to a controller that is gone.
    const bool navigates = (event.kind == ControllerEventKind::kButton && event.code >= kIdPadDown &&
                            event.code <= kIdPadRight) ||
                           (event.kind == ControllerEventKind::kAxis && event.code == kVerticalAxis) ||
                           event.kind == ControllerEventKind::kDisconnected;
    if (navigates) fields.controller->update_navigation(fields.navigation, event, window_active);
  }
}

// The key press a navigation step becomes.
void id_push_step(ui::FrameInput& input, NavigationStep step, bool menu) {
  // The modern menu moves by arrows, other interfaces by focus order: down becomes Tab and up
  // becomes Shift+Tab. The remaining steps give the same key in both cases.
  switch (step) {
    case NavigationStep::kDown:
      id_push_key(input, menu ? ui::Key::ArrowDown : ui::Key::Tab);
      break;
    case NavigationStep::kUp:
      if (menu) {
        id_push_key(input, ui::Key::ArrowUp);
      } else {
        ui::Modifiers shift;
        shift.shift = true;
        id_push_key(input, ui::Key::Tab, shift);
      }
      break;
    case NavigationStep::kActivate:
      id_push_key(input, ui::Key::Enter);
      break;
    case NavigationStep::kBack:
      id_push_key(input, ui::Key::Escape);
      break;
    case NavigationStep::kLeft:
      id_push_key(input, ui::Key::ArrowLeft);
      break;
    case NavigationStep::kRight:
      id_push_key(input, ui::Key::ArrowRight);
      break;
  }
}

// Step 13: the controller's navigation steps become key presses of the interface.
void id_navigation(MatchInputDesktop& desktop, ui::FrameInput& input, bool window_active, bool capture_armed,
                   bool gameplay_on) {
  MatchInputFields& fields = desktop.input_fields();
  NavigationInput& nav = fields.navigation;
  // Both navigation calls still run with the window inactive, but the command is discarded, so no
  // key press is made for a window the player is not using.
  if (!window_active) {
    navigation_repeat(nav, false);
    static_cast<void>(next_navigation_command(nav, false));
    return;
  }
  // Pending steps are dropped rather than kept, or they would all act once the interface is in
  // charge again. An open weapon panel is the exception, since the controller has to move within
  // it while gameplay is on.
  if (capture_armed || (gameplay_on && !desktop.panels().weapon_panel_open)) {
    nav.pending.clear();
    return;
  }
  navigation_repeat(nav, true);
  if (fields.settings_capture_state == kSettingsCaptureIdle) {
    // One command a frame, so that every step the interface takes is drawn.
    const std::uint8_t command = next_navigation_command(nav, true);
    if (command != kNoNavigationCommand)
      id_push_step(input, static_cast<NavigationStep>(command), desktop.modern_menu_shown());
    return;
  }
  // While the settings page waits for a key, only a back step counts, and it cancels the wait. The
  // others are dropped below, so a direction does not move the interface meanwhile.
  if (std::ranges::find(nav.pending, NavigationStep::kBack) != nav.pending.end()) {
    fields.settings_capture_state = kSettingsCaptureIdle;
    fields.settings_capture_status = std::string(kKeyCaptureCanceledText);
  }
  nav.pending.clear();
}

// Step 16: typed characters to the word recogniser; a recognised word becomes a gameplay action.
void id_typed_words(MatchInputDesktop& desktop, ui::FrameInput& input) {
  // The caller must have checked that a runtime exists: feed uses the pointer without testing it.
  runtime::MatchRuntime* runtime = desktop.match_runtime();
  sim::CheatWordRecogniser& recogniser = desktop.input_fields().recogniser;
  const auto feed = [&](std::uint8_t byte) {
    const std::uint8_t word = sim::push_cheat_byte(recogniser, byte);
    // Zero means that no word was completed by this byte.
    if (word == 0) return;
    runtime::GameplayAction action{runtime::GameplayKind::kCheatWord};
    action.byte = word;
    const auto outcome = runtime->submit_gameplay_action(action);
    // Success clears the text, so an earlier error does not remain on show.
    desktop.last_gameplay_outcome() = outcome ? std::string{} : outcome.error().message();
    desktop.step_music_playlist();
  };
  std::erase_if(input.events, [&](const ui::InputEvent& event) {
    if (event.kind == ui::EventKind::Text) {
      // The text is fed byte by byte, so a character encoded in several bytes reaches the
      // recogniser as several pushes.
      for (const char c : event.text) feed(static_cast<std::uint8_t>(c));
      return false;
    }
    if (event.kind != ui::EventKind::Key || !event.pressed) return false;
    // Backspace is told to the recogniser as byte 8, yet stays in the frame, as the text events
    // do. Only letter presses are removed, and only while a word is under way.
    if (event.key == ui::Key::Backspace) {
      feed(kIdBackspaceByte);
      return false;
    }
    // While a word is being typed its letters do not act as controls.
    return event.key >= ui::Key::A && event.key <= ui::Key::Z && sim::cheat_entry_armed(recogniser);
  });
}

// What step 18 does with one stamped input.
enum class IdNext : std::uint8_t { kGoOn, kStop };

// Shortcuts 21 to 25: the classic presentation's own, handled here and never submitted.
[[nodiscard]] IdNext id_presentation_shortcut(MatchInputDesktop& desktop, const ui::UiContext& context,
                                              ui::FrameInput& input, std::uint8_t shortcut) {
  ClassicPanels& panels = desktop.panels();
  runtime::MatchRuntime* runtime = desktop.match_runtime();
  switch (shortcut) {
    case kIdWeaponPanelShortcut:
      desktop.refresh_gameplay_input();
      // The shortcut toggles its own panel and shuts the other, so at most one of the two is open
      // afterwards.
      panels.weapon_panel_open = !panels.weapon_panel_open;
      panels.chat_open = false;
      break;
    case kIdChatShortcut:
      // Outside a network match the chat shortcut does nothing, and the frame's other inputs go
      // on.
      if (runtime == nullptr || !runtime->is_network_match()) return IdNext::kGoOn;
      desktop.refresh_gameplay_input();
      panels.chat_open = !panels.chat_open;
      panels.weapon_panel_open = false;
      break;
    case kIdLabelsShortcut: {
      const ui::WidgetMemoryGuard guard(context);
      const ui::WidgetId id = ui::widget_id_from_key(kClassicLabelDetailKey);
      const std::optional<std::uint8_t> value = guard.memory().get<std::uint8_t>(id);
      // With nothing stored the value counts as 0, so the first use writes 1; then follow 2, 0 and
      // 1 again. Reading and writing happen under the same guard.
      guard.memory().put<std::uint8_t>(
          id, value ? static_cast<std::uint8_t>((*value + 1) % kIdLabelDetailValues) : std::uint8_t{1});
      return IdNext::kGoOn;
    }
    case kIdCenterShortcut:
    case kIdDetailShortcut: {
      if (runtime == nullptr) {
        desktop.set_controls_status(std::string(kNoMatchViewText));
        return IdNext::kGoOn;
      }
      // The shortcut number itself, 22 or 25, is the command the runtime receives. A failure is
      // shown as the controls status and does not stop the remaining inputs.
      const auto done = runtime->camera_command(shortcut);
      desktop.set_controls_status(done ? std::string{} : done.error().message());
      return IdNext::kGoOn;
    }
    default:
      return IdNext::kGoOn;
  }
  // A panel opened or closed: it takes this frame's typing and the rest of the frame's inputs.
  std::erase_if(input.events, [](const ui::InputEvent& e) { return e.kind == ui::EventKind::Text; });
  // Set on closing as well as on opening. With the weapon panel open, panel_focus is what lets
  // step 9 turn gameplay on in the next frame.
  panels.panel_activation = true;
  desktop.input_fields().panel_focus = true;
  return IdNext::kStop;
}

[[nodiscard]] IdNext id_submit(MatchInputDesktop& desktop, const ui::UiContext& context,
                               ui::FrameInput& input, StampedInput stamped) {
  // The order of the checks matters: a walk press may first turn into a shortcut, presentation
  // shortcuts are then taken out, fire is withheld from the match while the weapon panel is open,
  // and only what is left reaches the runtime.
  runtime::MatchRuntime* runtime = desktop.match_runtime();
  GameplayControlsPage& page = desktop.controls_page();
  const GameplayControls& controls = page.applied;
  InputCommand& command = stamped.command;
  // Only presses are exchanged: walk left becomes shortcut 19 and walk right 20. A release of the
  // same control passes unchanged. The change is made on this function's own copy of the input.
  if (controls.classic == 1 && runtime != nullptr && runtime->direction_prompt_due() &&
      command.kind == InputKind::kPress && (command.value == kIdWalkLeft || command.value == kIdWalkRight)) {
    command = InputCommand{InputKind::kShortcut,
                           command.value == kIdWalkLeft ? kIdStrikeLeftShortcut : kIdStrikeRightShortcut};
  }
  // Comes before the runtime's null check, because the panel and label shortcuts work without one;
  // the helper tests the pointer where it needs it.
  if (command.kind == InputKind::kShortcut && command.value >= kIdWeaponPanelShortcut)
    return id_presentation_shortcut(desktop, context, input, command.value);
  // Fire arrives in three forms, and all must match. If releases were left out, one would still go
  // to the match while the weapon panel is open.
  const bool fire = ((command.kind == InputKind::kPress || command.kind == InputKind::kRelease) &&
                     command.value == kIdFire) ||
                    command.kind == InputKind::kFireKey;
  if (desktop.panels().weapon_panel_open && fire) {
    desktop.refresh_gameplay_input();
    return IdNext::kStop;
  }
  if (runtime == nullptr) return IdNext::kStop;
  // Here only the start of an action counts: releases are left out, and a fire key must carry the
  // value 1.
  const bool pick_press =
      (command.kind == InputKind::kPress &&
       (command.value == kIdAimUp || command.value == kIdAimDown || command.value == kIdFire)) ||
      (command.kind == InputKind::kFireKey && command.value == 1);
  if (pick_press && any_mouse_play(controls) && desktop.shell_page() == kShellMatchPage &&
      desktop.runtime_input_open()) {
    // The mouse aims only once a weapon is in hand: the ready one is taken first.
    if (const std::optional<std::uint8_t> ready = runtime->ready_weapon_slot()) {
      // Selecting goes ahead of the input itself, since the runtime gets them in this order. Its
      // result is ignored, so a refused selection does not hold back the aim or fire.
      runtime::GameplayAction pick{runtime::GameplayKind::kSelectWeapon};
      pick.byte = *ready;
      (void)runtime->submit_gameplay_action(pick);
    }
  }
  const auto submitted = runtime->submit_control_input(runtime::ControlInput{
      stamped.tick, stamped.epoch, stamped.order, static_cast<std::uint8_t>(command.kind), command.value});
  if (submitted) return IdNext::kGoOn;
  // After a refusal the rest of the frame's inputs are not sent. The raised flag, the released
  // grab and the refresh bring the input state back into step before anything more is submitted.
  page.applied_flag = true;
  id_release_grab(desktop);
  desktop.refresh_gameplay_input();
  return IdNext::kStop;
}

}  // namespace

// Maps a frame without events and with gameplay off, so what comes back stems from the stored
// state and not from new key or mouse events. The results go straight to the runtime instead of
// through id_submit, which itself asks for a refresh when a submission is refused.
void refresh_gameplay_input(MatchInputDesktop& desktop) {
  GameplayControlsPage& page = desktop.controls_page();
  page.applied_flag = true;
  const std::optional<ControlView> view = id_control_view(desktop);
  ui::FrameInput empty;
  empty.focused = true;
  const std::vector<StampedInput> stamped =
      map_gameplay_input(desktop.gameplay_input(), page, empty, view, false);
  runtime::MatchRuntime* runtime = desktop.match_runtime();
  for (const StampedInput& s : stamped) {
    if (runtime == nullptr) break;
    const auto submitted = runtime->submit_control_input(runtime::ControlInput{
        s.tick, s.epoch, s.order, static_cast<std::uint8_t>(s.command.kind), s.command.value});
    // The mapping may have changed the flag, so it is raised again when the runtime refuses an
    // input, and the rest are given up.
    if (!submitted) {
      page.applied_flag = true;
      break;
    }
  }
}

WorldPointer read_world_pointer(const ui::UiContext& context) {
  const std::optional<match_ui::WorldPointer> stored = match_ui::world_pointer(context);
  WorldPointer pointer;
  if (!stored) return pointer;
  // Any kind other than aiming becomes state 0. With nothing stored, the default pointer has
  // already been returned.
  pointer.state = stored->kind == match_ui::WorldPointer::kAiming ? WorldPointer::kAiming : std::uint8_t{0};
  pointer.aim_offset = stored->aim_step;
  pointer.drives_aiming = stored->drives_aiming != 0;
  pointer.ui_claims_primary = stored->ui_claims_primary != 0;
  pointer.hold_walk = stored->hold_walk != 0;
  pointer.keys_aim = stored->keys_aim != 0;
  // Clamped as an int before narrowing: a stored 3 becomes 1 and a stored -5 becomes -1, where
  // narrowing first could change the sign.
  pointer.walk = static_cast<std::int8_t>(std::clamp<int>(stored->walk, -1, 1));
  return pointer;
}

WorldPointer MatchInputDesktop::world_pointer(const ui::UiContext& context) const {
  return read_world_pointer(context);
}

// The numbered steps share one frame and depend on their order. Steps 3, 9 and 16 may remove
// events and steps 12 and 13 append key presses, so the mapping in step 17 sees what is left.
// Focus and view are settled before the controller is read, and nothing of the frame's own input
// is submitted before step 18.
void dispatch_desktop_input(MatchInputDesktop& desktop, const ui::UiContext& context, ui::FrameInput& input) {
  GameplayControlsPage& page = desktop.controls_page();
  GameplayInputState& state = desktop.gameplay_input();
  MatchInputFields& fields = desktop.input_fields();
  ClassicPanels& panels = desktop.panels();

  // 1. The controls, and the scheme for the classic interface.
  load_gameplay_controls(page);
  {
    // The inner block ends the guard here, before later steps take guards of their own.
    const ui::WidgetMemoryGuard guard(context);
    guard.memory().put<std::uint8_t>(ui::widget_id_from_key(kClassicControlsKey), page.applied.classic);
  }

  // 2. A new match starts with closed panels and an empty chat.
  if (desktop.current_match() != state.match) {
    // Done before step 3, so that a panel left open in the previous match cannot swallow the first
    // events of the new one.
    state.match = desktop.current_match();
    panels.chat_draft.clear();
    panels.chat_edit_queue.clear();
    panels.weapon_panel_open = false;
    panels.chat_open = false;
    panels.panel_activation = false;
    panels.chat_typing = false;
    fields.panel_focus = false;
  }

  // 3. Open panels.
  id_open_panels(desktop, input);

  // 4. Leaving the settings page drops what was edited and not applied.
  const bool settings = desktop.shell_page() == kShellSettingsPage;
  // True only in the frame in which the page is left, because the field is overwritten right
  // below. An armed capture goes too, or it would take an input meant for the match.
  if (!settings && fields.settings_page_before) {
    page.working = page.applied;
    page.control_capture.reset();
    page.shortcut_capture.reset();
  }
  fields.settings_page_before = settings;

  // 5 and 6. The control view and the gameplay focus.
  const std::optional<ControlView> view = id_control_view(desktop);
  const bool menu_open = desktop.match_menu_open();
  const bool immersive = desktop.immersive_match();
  // The grab must be held here and still be the desktop's current one. Testing has_value first
  // keeps two empty values from counting as a match.
  const bool grab_in_force =
      fields.pointer_grab.has_value() && desktop.current_pointer_grab() == fields.pointer_grab;
  if (immersive) {
    // In immersive mode the focus is worked out anew each frame and needs no grab, so it returns
    // by itself once the menu closes or a text field lets go of the keyboard.
    fields.gameplay_focus = view && !menu_open && !ui::wants_keyboard_input(context) &&
                            (!panels.weapon_panel_open || fields.panel_focus);
  } else {
    // Here the focus can be kept but not gained: once the grab or the view is lost, it stays off
    // until something outside this function sets it.
    fields.gameplay_focus = fields.gameplay_focus && grab_in_force && view.has_value();
  }

  // 7 and 8. The world pointer and the pointer flags.
  state.world_pointer = desktop.world_pointer(context);
  id_pointer_flags(desktop, context, view, menu_open);

  // 9. The effective focus.
  bool gameplay_on = false;
  // An open chat rules gameplay out entirely, while an open weapon panel allows it as long as the
  // panel has the focus.
  if (!panels.chat_open && !desktop.panels_blocking() && !menu_open && view) {
    gameplay_on = (fields.gameplay_focus && (grab_in_force || immersive)) ||
                  (panels.weapon_panel_open && fields.panel_focus);
  }
  if (std::ranges::any_of(input.events,
                          [](const ui::InputEvent& e) { return id_key_press(e, ui::Key::Escape); })) {
    // Outside immersive mode the Escape that takes the controls back from the match does only that:
    // it is consumed, so that the same press does not also open the in-match menu; the next Escape,
    // with the interface in charge, opens it.
    const bool controls_held = !immersive && fields.gameplay_focus;
    // In immersive mode this lasts for the frame only, since step 6 sets the focus again in the
    // next one, and the Escape stays for the interface.
    gameplay_on = false;
    id_release_grab(desktop);
    fields.gameplay_focus = false;
    if (controls_held) {
      std::erase_if(input.events, [](const ui::InputEvent& e) { return id_key_press(e, ui::Key::Escape); });
    }
  }
  // When gameplay turns on, the controller that has been navigating the interface becomes the
  // playing one. Stick positions and held buttons of the former controller are forgotten, so they
  // do not act on behalf of the new one.
  if (gameplay_on && !state.last.consume && fields.navigation.controller &&
      fields.navigation.controller != state.active_controller) {
    state.active_controller = fields.navigation.controller;
    page.applied_flag = true;
    id_forget_controller_inputs(state);
  }

  // 10. The controller's reset time follows every change of what the controller drives.
  const bool capture_armed = page.control_capture.has_value() || page.shortcut_capture.has_value();
  if (fields.controller) {
    // The epochs are compared only if both frames have a view. A change from epoch 4 to 5 counts
    // as a move even though a view was present throughout.
    const bool view_moved = view.has_value() != state.last.view_present ||
                            (view && state.last.view_present && view->epoch != state.last.epoch);
    if (view_moved || gameplay_on != state.last.consume || capture_armed != fields.capture_armed_before) {
      fields.controller_reset_time = desktop.precise_system_time();
      // The service keeps the reset too: what the controller did before it does not carry over.
      fields.controller->mark_reset();
    }
  }
  // Stored after the comparison above; storing it earlier would hide every change.
  fields.capture_armed_before = capture_armed;

  // 11. The controller opens in the first pass (unless one was handed in) and again on a retry.
  if (fields.controller) fields.controller_opened = true;
  if (fields.controller_retry || !fields.controller_opened) {
    // A retry also drops what belonged to the old service: the active controller, its held inputs
    // and the events still queued.
    if (fields.controller_retry) {
      page.applied_flag = true;
      state.active_controller.reset();
      id_forget_controller_inputs(state);
      state.last.consume = false;
      state.controller_events.clear();
    }
    fields.controller_retry = false;
    fields.controller_opened = true;
    fields.navigation = NavigationInput{};
    // The old service is let go before the new one is opened, so the two do not exist side by
    // side. If opening fails, the field stays empty and controller_opened stays true, so there is
    // no further attempt until a retry is asked for.
    fields.controller.reset();
    auto opened = desktop.open_controller_service();
    if (opened) {
      fields.controller = std::move(*opened);
      fields.controller_status = std::string(kControllerReadyText);
    } else {
      fields.controller_status =
          fmt::format("{}{}{}", kControllerUnavailablePrefix, opened.error(), kControllerUnavailableSuffix);
    }
  }

  // 12 and 13. Controller events and the interface's navigation.
  const bool window_active = game_window_active(input);
  // Runs first because it updates the navigation state that the next call turns into key presses,
  // and because it may close the panels that call looks at.
  id_controller_events(desktop, input, window_active);
  id_navigation(desktop, input, window_active, capture_armed, gameplay_on);

  // 14. Whether gameplay input reaches the match this frame.
  bool allowed = gameplay_on && (fields.gameplay_focus || (panels.weapon_panel_open && fields.panel_focus));
  if (!immersive) {
    // Outside immersive mode the select button takes the controls back as Escape does in step 9.
    // With an active controller only its own button counts; without one, any controller's does.
    const bool select = std::ranges::any_of(state.controller_events, [&](const ControllerEvent& e) {
      return e.kind == ControllerEventKind::kButton && e.pressed && e.code == kControllerSelect &&
             (!state.active_controller || *state.active_controller == e.controller);
    });
    if (select) {
      allowed = false;
      id_release_grab(desktop);
      fields.gameplay_focus = false;
    }
  }

  // 15. An armed capture takes the frame's one input.
  if (capture_armed) {
    // The local capture_armed keeps its value from step 10 even if the capture finishes here.
    // Steps 16 and 17 thus still hold gameplay back, and the input just bound does not act in the
    // same frame.
    capture_binding_input(page, state, input.events, state.controller_events, window_active,
                          ui::focused_widget(context));
  }

  // 16. Typed words.
  runtime::MatchRuntime* runtime = desktop.match_runtime();
  if (!capture_armed && allowed && runtime != nullptr && runtime->local_shortcuts_enabled())
    id_typed_words(desktop, input);

  // 17 and 18. The mapping and the submissions.
  state.weapon_panel_open = panels.weapon_panel_open;
  state.chat_open = panels.chat_open;
  // The mapping runs even when gameplay is not allowed, with its last argument false, so the
  // stored input state is still brought up to date.
  const std::vector<StampedInput> stamped =
      map_gameplay_input(state, page, input, view, allowed && !capture_armed);
  for (const StampedInput& s : stamped) {
    // A stop discards the inputs after this one, for example when a panel has just opened or the
    // runtime has refused a submission.
    if (id_submit(desktop, context, input, s) == IdNext::kStop) break;
  }
}

bool settings_key_capture_filter(SettingsKeyCapture& capture, const ui::InputEvent& event) {
  switch (event.kind) {
    case ui::EventKind::Key:
      if (!event.pressed) {
        // A release frees the key in held but leaves slot filled. Pressing A, releasing it and
        // then pressing B therefore still sets more_than_one.
        std::erase(capture.held, event.key);
        return true;
      }
      // A key already held is ignored, so each physical press is counted once.
      if (std::ranges::find(capture.held, event.key) == capture.held.end()) {
        capture.held.push_back(event.key);
        // A repeat from a key whose first press was not seen, such as one already down when the
        // capture began, is recorded as held but cannot fill the slot.
        if (!event.repeat) {
          if (!capture.slot) {
            capture.slot = std::pair{event.key, event.modifiers};
          } else {
            capture.more_than_one = true;
          }
        }
      }
      return false;
    // These share the result of a key press, false, so the text or clipboard event that comes with
    // a pressed key is treated like the press itself.
    case ui::EventKind::Copy:
    case ui::EventKind::Cut:
    case ui::EventKind::Paste:
    case ui::EventKind::Text:
      return false;
    default:
      return true;
  }
}

}  // namespace zk::controller_input
