// SDL's game controllers behind the gamepad seam.
#include "zk/render/sdl_gamepads.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace zk::render {
namespace {

using platform::GamepadAxis;
using platform::GamepadButton;
using platform::GamepadEvent;
using platform::GamepadEventKind;

// The controller events waiting to be taken. Stick motion can come at every update, so their queue
// is bounded: beyond the limit a new motion replaces the last waiting motion of the same axis (the
// axis ends where the pad left it) and new presses are dropped, while releases, attachments and
// detachments are kept up to a further margin, so that no button stays held and no pad stays open
// after it went away.
constexpr std::size_t kCapturedLimit = 4'096;
constexpr std::size_t kDeviceEventMargin = 256;
constexpr float kAxisScale = 32'767.0F;

struct CapturedEvent {
  SDL_Event event{};
  std::uint64_t time_ms = 0;
};

[[nodiscard]] bool sg_controller_event(Uint32 type) noexcept {
  return type == SDL_CONTROLLERAXISMOTION || type == SDL_CONTROLLERBUTTONDOWN ||
         type == SDL_CONTROLLERBUTTONUP || type == SDL_CONTROLLERDEVICEADDED ||
         type == SDL_CONTROLLERDEVICEREMOVED;
}

// The events that end something: a release, or a pad coming or going.
[[nodiscard]] bool sg_kept_event(Uint32 type) noexcept {
  return type == SDL_CONTROLLERDEVICEADDED || type == SDL_CONTROLLERDEVICEREMOVED ||
         type == SDL_CONTROLLERBUTTONUP;
}

class SdlGamepads final : public platform::Gamepads {
 public:
  SdlGamepads() = default;
  ~SdlGamepads() override {
    if (!open_) return;
    SDL_DelEventWatch(&SdlGamepads::watch, this);
    for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  [[nodiscard]] std::expected<void, std::string> open() {
    // Without a focused window SDL would drop the pads' events, releases included; the program's
    // controller layer decides itself what counts while it is not listening, and a release must
    // still end what was held.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return std::unexpected(std::string(SDL_GetError()));
    open_ = true;
    SDL_AddEventWatch(&SdlGamepads::watch, this);
    // SDL announces the pads attached before the subsystem opened too; opening is idempotent.
    for (int index = 0; index < SDL_NumJoysticks(); ++index) attach(index);
    return {};
  }

  [[nodiscard]] std::vector<GamepadEvent> take_events(std::size_t limit) override {
    // The update raises the events of every change since the last one through the watch.
    SDL_GameControllerUpdate();
    std::vector<GamepadEvent> out;
    while (out.size() < limit) {
      CapturedEvent captured;
      {
        const std::scoped_lock lock(mutex_);
        if (captured_.empty()) break;
        captured = captured_.front();
        captured_.pop_front();
      }
      translate(captured, out);
    }
    return out;
  }

  [[nodiscard]] std::uint64_t now_ms() const override { return SDL_GetTicks64(); }

  [[nodiscard]] std::vector<platform::GamepadInfo> connected_pads() const override {
    std::vector<platform::GamepadInfo> pads;
    for (const Pad& pad : pads_) {
      platform::GamepadInfo info;
      info.pad = static_cast<std::uint64_t>(pad.id);
      const char* name = SDL_GameControllerName(pad.controller);
      info.name = name == nullptr ? std::string{} : std::string(name);
      // SDL reports 0 for a vendor it cannot read.
      const Uint16 vendor = SDL_GameControllerGetVendor(pad.controller);
      if (vendor != 0) info.vendor = vendor;
      info.product = SDL_GameControllerGetProduct(pad.controller);
      info.rumble = SDL_GameControllerHasRumble(pad.controller) == SDL_TRUE;
      pads.push_back(std::move(info));
    }
    return pads;
  }

  bool rumble(std::uint64_t pad, std::uint16_t strength, std::uint32_t duration_ms) override {
    const auto found = std::ranges::find(pads_, static_cast<SDL_JoystickID>(pad), &Pad::id);
    if (found == pads_.end()) return false;
    // A new rumble replaces the one the pad plays.
    return SDL_GameControllerRumble(found->controller, strength, strength, duration_ms) == 0;
  }

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = 0;
    bool left_trigger = false;
    bool right_trigger = false;
  };

  // SDL calls this for every event it queues, on the thread that raises it.
  static int SDLCALL watch(void* userdata, SDL_Event* event) {
    if (!sg_controller_event(event->type)) return 0;
    auto& self = *static_cast<SdlGamepads*>(userdata);
    const std::scoped_lock lock(self.mutex_);
    const std::size_t limit =
        sg_kept_event(event->type) ? kCapturedLimit + kDeviceEventMargin : kCapturedLimit;
    if (self.captured_.size() < limit) {
      self.captured_.push_back(CapturedEvent{*event, SDL_GetTicks64()});
    } else if (event->type == SDL_CONTROLLERAXISMOTION) {
      self.replace_motion(event->caxis);
    }
    return 0;
  }

  // Moves the last waiting motion of the event's axis to where the event leaves it, so that a full
  // queue still delivers the stick's and the triggers' latest positions.
  void replace_motion(const SDL_ControllerAxisEvent& motion) {
    for (auto it = captured_.rbegin(); it != captured_.rend(); ++it) {
      SDL_Event& waiting = it->event;
      if (waiting.type == SDL_CONTROLLERAXISMOTION && waiting.caxis.which == motion.which &&
          waiting.caxis.axis == motion.axis) {
        waiting.caxis.value = motion.value;
        it->time_ms = SDL_GetTicks64();
        return;
      }
    }
  }

  void attach(int index) {
    if (SDL_IsGameController(index) != SDL_TRUE) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (id < 0 || std::ranges::find(pads_, id, &Pad::id) != pads_.end()) return;
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    if (controller != nullptr) pads_.push_back(Pad{controller, id});
  }

  void translate(const CapturedEvent& captured, std::vector<GamepadEvent>& out) {
    const SDL_Event& e = captured.event;
    switch (e.type) {
      case SDL_CONTROLLERDEVICEADDED:
        attach(e.cdevice.which);
        return;
      case SDL_CONTROLLERDEVICEREMOVED: {
        const auto found = std::ranges::find(pads_, e.cdevice.which, &Pad::id);
        if (found == pads_.end()) return;
        SDL_GameControllerClose(found->controller);
        pads_.erase(found);
        out.push_back(GamepadEvent{GamepadEventKind::kDisconnected, platform::kGamepadDisconnectedCode, false,
                                   0.0F, static_cast<std::uint64_t>(e.cdevice.which), captured.time_ms});
        return;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        if (std::ranges::find(pads_, e.cbutton.which, &Pad::id) == pads_.end()) return;
        const std::optional<GamepadButton> button = standard_button(e.cbutton.button);
        if (!button) return;
        out.push_back(GamepadEvent{GamepadEventKind::kButton, static_cast<std::uint8_t>(*button),
                                   e.type == SDL_CONTROLLERBUTTONDOWN, 0.0F,
                                   static_cast<std::uint64_t>(e.cbutton.which), captured.time_ms});
        return;
      }
      case SDL_CONTROLLERAXISMOTION: {
        const auto found = std::ranges::find(pads_, e.caxis.which, &Pad::id);
        if (found == pads_.end()) return;
        const auto pad = static_cast<std::uint64_t>(e.caxis.which);
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ||
            e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
          const bool left = e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
          bool& held = left ? found->left_trigger : found->right_trigger;
          // Between the two thresholds the trigger keeps what it was, so a trembling pull does not
          // chatter.
          const bool now = held ? e.caxis.value >= kTriggerReleaseValue : e.caxis.value >= kTriggerPressValue;
          if (now == held) return;
          held = now;
          const GamepadButton button = left ? GamepadButton::kLeftTrigger : GamepadButton::kRightTrigger;
          out.push_back(GamepadEvent{GamepadEventKind::kButton, static_cast<std::uint8_t>(button), now, 0.0F,
                                     pad, captured.time_ms});
          return;
        }
        const std::optional<GamepadAxis> axis = standard_axis(e.caxis.axis);
        if (!axis) return;
        out.push_back(GamepadEvent{GamepadEventKind::kAxis, static_cast<std::uint8_t>(*axis), false,
                                   standard_axis_position(*axis, e.caxis.value), pad, captured.time_ms});
        return;
      }
      default:
        return;
    }
  }

  bool open_ = false;
  std::mutex mutex_;
  std::deque<CapturedEvent> captured_;
  std::vector<Pad> pads_;
};

}  // namespace

std::optional<platform::GamepadButton> standard_button(int sdl_button) noexcept {
  switch (sdl_button) {
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return GamepadButton::kDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return GamepadButton::kDpadUp;
    case SDL_CONTROLLER_BUTTON_A:
      return GamepadButton::kSouth;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadButton::kEast;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return GamepadButton::kDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return GamepadButton::kDpadRight;
    case SDL_CONTROLLER_BUTTON_Y:
      return GamepadButton::kNorth;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadButton::kWest;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return GamepadButton::kLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return GamepadButton::kRightShoulder;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadButton::kStart;
    case SDL_CONTROLLER_BUTTON_BACK:
      return GamepadButton::kSelect;
    default:
      return std::nullopt;
  }
}

std::optional<platform::GamepadAxis> standard_axis(int sdl_axis) noexcept {
  switch (sdl_axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return GamepadAxis::kLeftHorizontal;
    case SDL_CONTROLLER_AXIS_LEFTY:
      return GamepadAxis::kLeftVertical;
    default:
      return std::nullopt;
  }
}

float standard_axis_position(platform::GamepadAxis axis, std::int16_t value) noexcept {
  const float position = std::clamp(static_cast<float>(value) / kAxisScale, -1.0F, 1.0F);
  // SDL's vertical axis grows downwards.
  return axis == GamepadAxis::kLeftVertical ? -position : position;
}

std::expected<std::unique_ptr<platform::Gamepads>, std::string> open_sdl_gamepads() {
  auto gamepads = std::make_unique<SdlGamepads>();
  // A failed open leaves nothing behind: the subsystem is only closed by one that opened it.
  if (auto opened = gamepads->open(); !opened) return std::unexpected(opened.error());
  return gamepads;
}

}  // namespace zk::render
