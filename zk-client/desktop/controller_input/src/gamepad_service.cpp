// The controller service over the platform's gamepads.
#include "zk/controller_input/gamepad_service.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

namespace zk::controller_input {
namespace {

constexpr float kGsStickPush = 0.6F;
constexpr float kGsStickRest = 0.25F;
constexpr float kGsFullRumble = 65'535.0F;
constexpr std::array<std::string_view, 6> kGsPlayStationNames = {"playstation", "dualshock", "dualsense",
                                                                 "ps3",         "ps4",       "ps5"};

[[nodiscard]] ControllerEvent gs_event(const platform::GamepadEvent& e) noexcept {
  ControllerEvent event;
  event.kind = static_cast<ControllerEventKind>(e.kind);
  event.code = e.code;
  event.pressed = e.pressed;
  event.axis = e.position;
  event.controller = e.pad;
  return event;
}

// What a pad did while the program was not listening still ends what it held, but starts nothing.
[[nodiscard]] bool gs_delivered_when_old(const platform::GamepadEvent& e) noexcept {
  return (e.kind == platform::GamepadEventKind::kButton && !e.pressed) ||
         e.kind == platform::GamepadEventKind::kDisconnected;
}

[[nodiscard]] std::uint8_t gs_bit(std::uint8_t step) noexcept {
  return static_cast<std::uint8_t>(1u << step);
}

void gs_forget_held(NavigationState& navigation) noexcept {
  navigation.direction = kNoNavigationDirection;
  navigation.hold = 0;
}

void gs_queue(NavigationState& navigation, NavigationStep step, bool listening) {
  if (listening && navigation.pending.size() < kNavigationPendingLimit) navigation.pending.push_back(step);
}

void gs_queue_held(NavigationState& navigation, NavigationStep step, bool listening) {
  gs_queue(navigation, step, listening);
  navigation.direction = static_cast<std::uint8_t>(step);
  navigation.hold = 0;
}

[[nodiscard]] bool gs_button_step(std::uint8_t code) noexcept {
  return code <= static_cast<std::uint8_t>(NavigationStep::kRight);
}

}  // namespace

GamepadControllerService::GamepadControllerService(std::unique_ptr<platform::Gamepads> gamepads)
    : gamepads_(std::move(gamepads)), not_before_(gamepads_->now_ms()) {}

std::vector<ControllerEvent> GamepadControllerService::poll(bool window_active) {
  if (!window_active || !listening_before_) not_before_ = gamepads_->now_ms();
  listening_before_ = window_active;
  std::vector<ControllerEvent> events;
  for (const platform::GamepadEvent& e : gamepads_->take_events(kGamepadPollLimit)) {
    if (e.time_ms > not_before_ || gs_delivered_when_old(e)) events.push_back(gs_event(e));
  }
  return events;
}

std::uint8_t GamepadControllerService::family(std::uint64_t controller) const {
  for (const platform::GamepadInfo& pad : gamepads_->connected_pads()) {
    if (pad.pad == controller) return pad_uses_playstation_layout(pad) ? kPlayStationFamily : 0;
  }
  return 0;
}

void GamepadControllerService::update_navigation(NavigationState& navigation, const ControllerEvent& event,
                                                 bool window_active) {
  navigation_event(navigation, event, window_active);
}

void GamepadControllerService::mark_reset() {
  not_before_ = gamepads_->now_ms();
}

void GamepadControllerService::rumble(std::size_t pad_index, float strength, std::uint32_t duration_ms) {
  if (!std::isfinite(strength) || strength <= 0.0F || duration_ms == 0) return;
  const std::vector<platform::GamepadInfo> pads = gamepads_->connected_pads();
  if (pad_index >= pads.size() || !pads[pad_index].rumble) return;
  const auto level = static_cast<std::uint16_t>(std::min(strength, 1.0F) * kGsFullRumble);
  // The effect plays for whole periods: 120 ms is three of them.
  const std::uint32_t periods = duration_ms / kRumblePeriodMs + (duration_ms % kRumblePeriodMs != 0 ? 1 : 0);
  // A pad that cannot play it drops it; rumble never fails the caller.
  static_cast<void>(gamepads_->rumble(pads[pad_index].pad, level, periods * kRumblePeriodMs));
}

bool GamepadControllerService::any_pad_supports_rumble() const {
  const std::vector<platform::GamepadInfo> pads = gamepads_->connected_pads();
  return std::ranges::any_of(pads, [](const platform::GamepadInfo& pad) { return pad.rumble; });
}

bool GamepadControllerService::any_pad_connected() const {
  return !gamepads_->connected_pads().empty();
}

bool pad_uses_playstation_layout(const platform::GamepadInfo& pad) {
  std::string name = pad.name;
  std::ranges::transform(name, name.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  const bool named = std::ranges::any_of(
      kGsPlayStationNames, [&](std::string_view word) { return name.find(word) != std::string::npos; });
  return named || pad.vendor == kPlayStationVendor;
}

void navigation_event(NavigationState& navigation, const ControllerEvent& event, bool listening) {
  if (navigation.controller && *navigation.controller != event.controller) return;
  if (!navigation.controller) {
    const bool takes =
        (event.kind == ControllerEventKind::kButton && event.pressed) ||
        (event.kind == ControllerEventKind::kAxis && event.code == kVerticalAxis &&
         std::isfinite(event.axis) && std::fabs(event.axis) >= kGsStickPush && std::fabs(event.axis) <= 1.0F);
    if (!takes) return;
    navigation.controller = event.controller;
  }
  if (!listening) {
    navigation.pending.clear();
    gs_forget_held(navigation);
  }
  switch (event.kind) {
    case ControllerEventKind::kDisconnected:
      navigation = NavigationState{};
      return;
    case ControllerEventKind::kButton: {
      if (!gs_button_step(event.code)) return;
      const auto step = static_cast<NavigationStep>(event.code);
      if (!event.pressed) {
        navigation.pressed = static_cast<std::uint8_t>(navigation.pressed & ~gs_bit(event.code));
        if (navigation.direction == event.code) gs_forget_held(navigation);
        return;
      }
      if ((navigation.pressed & gs_bit(event.code)) != 0) return;
      navigation.pressed = static_cast<std::uint8_t>(navigation.pressed | gs_bit(event.code));
      if (step == NavigationStep::kActivate || step == NavigationStep::kBack) {
        gs_queue(navigation, step, listening);
      } else {
        gs_queue_held(navigation, step, listening);
      }
      return;
    }
    case ControllerEventKind::kAxis: {
      const float v = event.axis;
      if (event.code != kVerticalAxis || !std::isfinite(v) || std::fabs(v) > 1.0F) return;
      if (v >= kGsStickPush) {
        if (navigation.stick == kNavigationStickUp) return;
        navigation.stick = kNavigationStickUp;
        gs_queue_held(navigation, NavigationStep::kUp, listening);
      } else if (v <= -kGsStickPush) {
        if (navigation.stick == kNavigationStickDown) return;
        navigation.stick = kNavigationStickDown;
        gs_queue_held(navigation, NavigationStep::kDown, listening);
      } else if (std::fabs(v) <= kGsStickRest && navigation.stick != kNavigationStickCentre) {
        // Back at rest the stick lets go of the direction it held; a held button keeps its own.
        const auto held =
            navigation.stick == kNavigationStickUp ? NavigationStep::kUp : NavigationStep::kDown;
        navigation.stick = kNavigationStickCentre;
        if (navigation.direction == static_cast<std::uint8_t>(held)) gs_forget_held(navigation);
      }
      return;
    }
  }
}

}  // namespace zk::controller_input
