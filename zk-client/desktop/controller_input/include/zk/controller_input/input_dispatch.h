// The in-match desktop input dispatch: once per frame, before the pages are drawn, the frame's
// keyboard, mouse and controller input is divided between the interface and the match. It keeps the
// classic panels and the gameplay focus consistent, sets the pointer flags the match presentation
// reads, polls the controller and lets it drive the interface, completes armed binding captures,
// feeds typed words to the recogniser, maps what is left to control inputs and submits them, with
// the classic presentation shortcuts handled here rather than in the match.
//
// The desktop is seen through `MatchInputDesktop`, the classic overlay's view of the desktop widened
// by the fields and services that only the dispatch needs.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/controller_input/classic_match_overlay.h"
#include "zk/controller_input/controls_page_state.h"
#include "zk/controller_input/gameplay_input.h"
#include "zk/sim/cheat_words.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::controller_input {

inline constexpr std::string_view kClassicControlsKey = "classic129-controls";
inline constexpr std::string_view kClassicLabelDetailKey = "classic129-label-detail";
inline constexpr std::string_view kMatchMouseCameraKey = "match-mouse-camera";
inline constexpr std::string_view kMatchShowPointerKey = "match-show-pointer";
inline constexpr std::string_view kMatchMousePlayKey = "match-mouse-play";

inline constexpr std::string_view kControllerReadyText =
    "Controller ready: D-pad/stick moves focus, South activates, East goes Back.";
inline constexpr std::string_view kControllerUnavailablePrefix = "Controller unavailable: ";
inline constexpr std::string_view kControllerUnavailableSuffix = ". Retry in Settings.";
inline constexpr std::string_view kKeyCaptureCanceledText = "Key capture canceled. Bindings retained.";
inline constexpr std::string_view kNoMatchViewText = "There is no active match view.";

// The shell pages the dispatch tells apart.
inline constexpr std::uint8_t kShellMatchPage = 4;
inline constexpr std::uint8_t kShellSettingsPage = 9;

// The steps a controller takes through the interface.
enum class NavigationStep : std::uint8_t { kDown = 0, kUp, kActivate, kBack, kLeft, kRight };
inline constexpr std::uint8_t kNoNavigationDirection = 255;
inline constexpr std::size_t kNavigationPendingLimit = 16;
// A held direction repeats its step at this many frames and every kNavigationRepeatEvery after.
inline constexpr std::uint16_t kNavigationRepeatStart = 20;
inline constexpr std::uint16_t kNavigationRepeatEvery = 5;

// The stick's vertical direction as the navigation last saw it.
inline constexpr std::uint8_t kNavigationStickCentre = 0;
inline constexpr std::uint8_t kNavigationStickUp = 1;
inline constexpr std::uint8_t kNavigationStickDown = 255;

// The controller's walk through the interface: the controller navigating (the owning pad), the
// command it holds with its repeat counter, the commands waiting to become key presses, the
// navigation buttons it holds (bit per step) and the stick's vertical direction.
struct NavigationInput {
  std::optional<std::uint64_t> controller{};
  std::uint8_t direction = kNoNavigationDirection;
  std::uint16_t hold = 0;
  std::vector<NavigationStep> pending{};  // at most kNavigationPendingLimit
  std::uint8_t pressed = 0;
  std::uint8_t stick = kNavigationStickCentre;
};

// The platform's game controller service, as far as the desktop uses it.
class ControllerService {
 public:
  ControllerService() = default;
  ControllerService(const ControllerService&) = delete;
  ControllerService& operator=(const ControllerService&) = delete;
  virtual ~ControllerService() = default;

  // The controller events since the last poll.
  [[nodiscard]] virtual std::vector<ControllerEvent> poll(bool window_active) = 0;
  // The small family value of a controller, from its identifiers and name.
  [[nodiscard]] virtual std::uint8_t family(std::uint64_t controller) const = 0;
  // Feeds one event (direction buttons, the vertical axis, disconnections) to the navigation state.
  virtual void update_navigation(NavigationInput& navigation, const ControllerEvent& event,
                                 bool window_active) = 0;
  // What the controllers did up to now is old: presses and stick motion from before are dropped.
  virtual void mark_reset() {}
  // Both motors of the connected pad `pad_index` (in attachment order) at `strength` (0 to 1) for
  // `duration_ms`; nothing for a pad without force feedback.
  virtual void rumble(std::size_t pad_index, float strength, std::uint32_t duration_ms) {
    static_cast<void>(pad_index);
    static_cast<void>(strength);
    static_cast<void>(duration_ms);
  }
  [[nodiscard]] virtual bool any_pad_supports_rumble() const { return false; }
  [[nodiscard]] virtual bool any_pad_connected() const { return false; }
};

// The settings page's wait for one key: the keys held during the wait and the first key taken.
struct SettingsKeyCapture {
  std::vector<ui::Key> held{};  // in the order pressed, each once
  std::optional<std::pair<ui::Key, ui::Modifiers>> slot{};
  bool more_than_one = false;
};
// The settings page's key capture state value while it waits for no key.
inline constexpr std::uint8_t kSettingsCaptureIdle = 2;

// The desktop's fields that belong to the dispatch alone.
struct MatchInputFields {
  // The match takes the player's gameplay input.
  bool gameplay_focus = false;
  // The classic panels' focus flag: the open weapon panel lets gameplay input through.
  bool panel_focus = false;
  // The widget whose pointer grab the match holds in the UI context.
  std::optional<ui::WidgetId> pointer_grab{};
  bool match_holds_pointer = false;
  bool capture_armed_before = false;
  bool settings_page_before = false;
  std::unique_ptr<ControllerService> controller{};
  std::string controller_status{};
  std::uint64_t controller_reset_time = 0;
  bool controller_retry = false;
  // The first input pass opens the controller; later ones open it again only on a retry.
  bool controller_opened = false;
  // Set in a frame with controller input; read and cleared by the desktop's input handler.
  bool controller_input_mark = false;
  NavigationInput navigation{};
  std::uint8_t settings_capture_state = kSettingsCaptureIdle;
  std::string settings_capture_status{};
  sim::CheatWordRecogniser recogniser{};
};

// The desktop as the dispatch sees it: the classic overlay's view of it and, further, the input
// state, the controls page, the dispatch's own fields and the shell and presentation answers.
class MatchInputDesktop : public ClassicOverlayDesktop {
 public:
  [[nodiscard]] virtual GameplayInputState& gameplay_input() = 0;
  [[nodiscard]] virtual GameplayControlsPage& controls_page() = 0;
  [[nodiscard]] virtual MatchInputFields& input_fields() = 0;
  // The desktop's current match by its identity; none between matches.
  [[nodiscard]] virtual std::optional<std::uint64_t> current_match() const = 0;
  // The shell page shown (kShellMatchPage, kShellSettingsPage, ...).
  [[nodiscard]] virtual std::uint8_t shell_page() const = 0;
  [[nodiscard]] virtual bool immersive_match() const = 0;
  // The local match panels hold the input for themselves.
  [[nodiscard]] virtual bool panels_blocking() const = 0;
  // The classic in-match menu is open for the current match.
  [[nodiscard]] virtual bool match_menu_open() const = 0;
  // The match presentation's world pointer of this frame: the record the last drawn frame stored,
  // read through `read_world_pointer`.
  [[nodiscard]] virtual WorldPointer world_pointer(const ui::UiContext& context) const;
  // The widget holding the UI context's pointer grab now, and the release of the match's grab.
  [[nodiscard]] virtual std::optional<ui::WidgetId> current_pointer_grab() const = 0;
  virtual void release_pointer_grab() = 0;
  // Tells the native window whether the match holds the pointer.
  virtual void send_pointer_hold(bool held) = 0;
  // The modern menu is shown this frame; the record that a controller drives the interface.
  [[nodiscard]] virtual bool modern_menu_shown() const = 0;
  virtual void note_menu_controller(std::uint8_t family) = 0;
  [[nodiscard]] virtual std::expected<std::unique_ptr<ControllerService>, std::string>
  open_controller_service() = 0;
  [[nodiscard]] virtual std::uint64_t precise_system_time() const = 0;
};

// The world pointer that the match presentation stored while it drew the last frame, as the mapping
// reads it; absent when no frame stored one or the record is two or more frames old, so that a
// presentation that stops drawing stops steering the input.
[[nodiscard]] WorldPointer read_world_pointer(const ui::UiContext& context);

// One frame's dispatch; `input` is the frame's raw input, from which what the match takes is removed.
void dispatch_desktop_input(MatchInputDesktop& desktop, const ui::UiContext& context, ui::FrameInput& input);

// Ends every held gameplay control now: the release is requested and what the mapping then gives
// is submitted at once. The desktop's own `refresh_gameplay_input` runs this; the dispatch and the
// classic overlay call the desktop's, so that every release goes one way.
void refresh_gameplay_input(MatchInputDesktop& desktop);

// The settings page's key capture, one event at a time; true when the event stays in the frame.
[[nodiscard]] bool settings_key_capture_filter(SettingsKeyCapture& capture, const ui::InputEvent& event);

}  // namespace zk::controller_input
