// The controller service over the platform's gamepads.
#include "zk/controller_input/gamepad_service.h"

#include "zk/base/ascii.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace zk::controller_input {
namespace {

// A push starts at 0.6 and ends only at 0.25 or less. The gap keeps a stick that trembles around
// one threshold from sending step after step.
constexpr float kGsStickPush = 0.6F;
constexpr float kGsStickRest = 0.25F;
// The largest 16-bit level: full strength lands exactly on it, so the cast in `rumble` cannot
// overflow.
constexpr float kGsFullRumble = 65'535.0F;
// The longest whole number of periods a 32-bit duration can carry.
constexpr std::uint64_t kGsLongestRumbleMs = 0xFFFF'FFFFu / kRumblePeriodMs * kRumblePeriodMs;
// Must be in lower case, since they are looked for inside a lowered pad name.
constexpr std::array<std::string_view, 6> kGsPlayStationNames = {"playstation", "dualshock", "dualsense",
                                                                 "ps3",         "ps4",       "ps5"};

[[nodiscard]] ControllerEvent gs_event(const platform::GamepadEvent& e) noexcept {
  ControllerEvent event;
  // The kind is carried over by number, so the two enumerations must give their kinds the same
  // values.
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

// Step 3 gives 8. The step must be below 8 to fit the byte; callers make sure with
// `gs_button_step` first.
[[nodiscard]] std::uint8_t gs_bit(std::uint8_t step) noexcept {
  return static_cast<std::uint8_t>(1u << step);
}

// Ends the repeating only. `pressed` and `stick` are kept, so a button that is still down does not
// count as a new press afterwards.
void gs_forget_held(NavigationInput& navigation) noexcept {
  navigation.direction = kNoNavigationDirection;
  navigation.hold = 0;
}

// When the queue is full the new step is dropped and the older ones keep their order.
void gs_queue(NavigationInput& navigation, NavigationStep step, bool listening) {
  if (listening && navigation.pending.size() < kNavigationPendingLimit) navigation.pending.push_back(step);
}

// Besides queueing, makes this step the one that repeats. The latest direction wins: with left
// held, pressing up makes up repeat, counted from zero.
void gs_queue_held(NavigationInput& navigation, NavigationStep step, bool listening) {
  gs_queue(navigation, step, listening);
  navigation.direction = static_cast<std::uint8_t>(step);
  navigation.hold = 0;
}

// The lowest button codes double as `NavigationStep` values, up to `kRight`. Buttons with higher
// codes do not navigate.
[[nodiscard]] bool gs_button_step(std::uint8_t code) noexcept {
  return code <= static_cast<std::uint8_t>(NavigationStep::kRight);
}

}  // namespace

// An opener's error is passed on unchanged. An opener that succeeds with a null pointer is not an
// error here.
std::expected<GamepadInput, std::string> open_gamepad_input(const GamepadFacilityOpener& open) {
  auto facility = open();
  if (!facility) return std::unexpected(std::move(facility.error()));
  return gamepad_input_over(*std::move(facility));
}

GamepadInput gamepad_input_over(std::unique_ptr<platform::Gamepads> facility) {
  // An opener that hands back nothing has no pads to offer: the null form stands in.
  if (!facility) facility = std::make_unique<platform::NullGamepads>();
  GamepadInput input;
  // Events stamped up to this moment count as old, so presses made before opening are not
  // delivered. The clock has to be read before the facility is moved into the result.
  input.not_before_ms = facility->now_ms();
  input.facility = std::move(facility);
  return input;
}

// Takes what the pads have queued and removes old events. Events are taken even while not
// listening, so releases and disconnections still reach the caller and presses do not pile up for
// later.
std::vector<platform::GamepadEvent> poll_gamepad_events(GamepadInput& input, bool listening) {
  // The cut-off moves forward on each pass without listening and once more on the first pass that
  // listens again. If that pass comes at 5000 ms, a press stamped 4990 or 5000 is dropped, while a
  // release stamped 4990 is kept. The previous state must be read here, before the next line
  // overwrites it.
  if (!listening || !input.listening_before) input.not_before_ms = input.facility->now_ms();
  input.listening_before = listening;
  std::vector<platform::GamepadEvent> events = input.facility->take_events(kGamepadPollLimit);
  std::erase_if(events, [&](const platform::GamepadEvent& e) {
    return e.time_ms <= input.not_before_ms && !gs_delivered_when_old(e);
  });
  return events;
}

bool pad_uses_playstation_layout(const GamepadInput& input, std::uint64_t pad) {
  const std::vector<platform::GamepadInfo> pads = input.facility->connected_pads();
  const auto found = std::ranges::find(pads, pad, &platform::GamepadInfo::pad);
  // A pad that is no longer connected is not found and counts as not having this layout.
  return found != pads.end() && pad_uses_playstation_layout(*found);
}

void rumble(GamepadInput& input, std::size_t pad_index, float strength, std::uint32_t duration_ms) {
  // The finite test is needed because NaN passes the comparison with zero and would then reach the
  // conversion to an integer.
  if (!std::isfinite(strength) || strength <= 0.0F || duration_ms == 0) return;
  const std::vector<platform::GamepadInfo> pads = input.facility->connected_pads();
  // `pad_index` is a position in the list of pads connected at this moment, not a pad's id; the id
  // is read from the entry found there.
  if (pad_index >= pads.size() || !pads[pad_index].rumble) return;
  // Strength above 1 counts as 1. A strength of 0.5 gives 32767, the fraction being cut off.
  const auto level = static_cast<std::uint16_t>(std::min(strength, 1.0F) * kGsFullRumble);
  // The effect plays for whole periods: 120 ms is three of them. The count is taken in 64 bits so
  // that the longest duration cannot wrap to a short one.
  const std::uint64_t periods = (std::uint64_t{duration_ms} + kRumblePeriodMs - 1) / kRumblePeriodMs;
  // Rounding up can carry a duration near the 32-bit limit past it. The cap is itself a whole
  // number of periods, so the cast below loses nothing.
  const std::uint64_t played = std::min<std::uint64_t>(periods * kRumblePeriodMs, kGsLongestRumbleMs);
  // A pad that cannot play it drops it; rumble never fails the caller.
  static_cast<void>(input.facility->rumble(pads[pad_index].pad, level, static_cast<std::uint32_t>(played)));
}

bool any_pad_supports_rumble(const GamepadInput& input) {
  const std::vector<platform::GamepadInfo> pads = input.facility->connected_pads();
  return std::ranges::any_of(pads, [](const platform::GamepadInfo& pad) { return pad.rumble; });
}

bool any_pad_connected(const GamepadInput& input) {
  return !input.facility->connected_pads().empty();
}

GamepadControllerService::GamepadControllerService(GamepadInput input) : input_(std::move(input)) {
  // The other methods use the facility without testing it, so an input that arrives without one is
  // replaced by the null form here.
  if (!input_.facility) input_ = gamepad_input_over(nullptr);
}

GamepadControllerService::GamepadControllerService(std::unique_ptr<platform::Gamepads> gamepads)
    : input_(gamepad_input_over(std::move(gamepads))) {}

std::vector<ControllerEvent> GamepadControllerService::poll(bool window_active) {
  std::vector<ControllerEvent> events;
  for (const platform::GamepadEvent& e : poll_gamepad_events(input_, window_active))
    events.push_back(gs_event(e));
  return events;
}

// The answer is 0 for a pad without the PlayStation layout and also for one that is not connected.
std::uint8_t GamepadControllerService::family(std::uint64_t controller) const {
  return pad_uses_playstation_layout(input_, controller) ? kPlayStationFamily : 0;
}

void GamepadControllerService::update_navigation(NavigationInput& navigation, const ControllerEvent& event,
                                                 bool window_active) {
  navigation_event(navigation, event, window_active);
}

// Makes what has happened so far old: the next poll drops presses and stick movements stamped up
// to now, but still delivers releases and disconnections.
void GamepadControllerService::mark_reset() {
  input_.not_before_ms = input_.facility->now_ms();
}

void GamepadControllerService::rumble(std::size_t pad_index, float strength, std::uint32_t duration_ms) {
  // The namespace is spelled out because the member of the same name hides the free function.
  controller_input::rumble(input_, pad_index, strength, duration_ms);
}

bool GamepadControllerService::any_pad_supports_rumble() const {
  return controller_input::any_pad_supports_rumble(input_);
}

bool GamepadControllerService::any_pad_connected() const {
  return controller_input::any_pad_connected(input_);
}

// Either sign is enough. A pad named "PS4 Controller" matches through "ps4" whatever its vendor,
// and one with an unfamiliar name can still match by vendor number.
bool pad_uses_playstation_layout(const platform::GamepadInfo& pad) {
  const std::string name = base::ascii_lowered(pad.name);
  const bool named = std::ranges::any_of(
      kGsPlayStationNames, [&](std::string_view word) { return name.find(word) != std::string::npos; });
  return named || pad.vendor == kPlayStationVendor;
}

// Turns events into queued steps for a single pad. The first pad to act takes the navigation and
// keeps it until it disconnects; events from other pads are ignored meanwhile.
void navigation_event(NavigationInput& navigation, const ControllerEvent& event, bool listening) {
  if (navigation.controller && *navigation.controller != event.controller) return;
  if (!navigation.controller) {
    // A release or a slight stick movement does not take the navigation, so a pad lying on a desk
    // cannot claim it by drifting. A press of a button that is not a step does claim it.
    const bool takes =
        (event.kind == ControllerEventKind::kButton && event.pressed) ||
        (event.kind == ControllerEventKind::kAxis && event.code == kVerticalAxis &&
         std::isfinite(event.axis) && std::fabs(event.axis) >= kGsStickPush && std::fabs(event.axis) <= 1.0F);
    if (!takes) return;
    navigation.controller = event.controller;
  }
  // Waiting and held steps are dropped, but the event is still handled below, so `pressed` and
  // `stick` stay in line with the pad and a button let go meanwhile can be pressed anew later.
  if (!listening) {
    navigation.pending.clear();
    gs_forget_held(navigation);
  }
  switch (event.kind) {
    case ControllerEventKind::kDisconnected:
      // Resets everything, the owner included, so the next pad to act can take over.
      navigation = NavigationInput{};
      return;
    case ControllerEventKind::kButton: {
      if (!gs_button_step(event.code)) return;
      const auto step = static_cast<NavigationStep>(event.code);
      if (!event.pressed) {
        navigation.pressed = static_cast<std::uint8_t>(navigation.pressed & ~gs_bit(event.code));
        // Only letting go of the repeating button stops the repeat. If up was pressed while left
        // was held, releasing left leaves up repeating.
        if (navigation.direction == event.code) gs_forget_held(navigation);
        return;
      }
      // A second press without a release in between is ignored.
      if ((navigation.pressed & gs_bit(event.code)) != 0) return;
      navigation.pressed = static_cast<std::uint8_t>(navigation.pressed | gs_bit(event.code));
      // Activate and back act once per press: they do not become the held step, so holding them
      // repeats nothing.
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
        // The stick reports many positions during one push; only the first one past the threshold
        // queues a step, and `navigation_repeat` supplies the rest.
        if (navigation.stick == kNavigationStickUp) return;
        navigation.stick = kNavigationStickUp;
        gs_queue_held(navigation, NavigationStep::kUp, listening);
      } else if (v <= -kGsStickPush) {
        if (navigation.stick == kNavigationStickDown) return;
        navigation.stick = kNavigationStickDown;
        gs_queue_held(navigation, NavigationStep::kDown, listening);
      } else if (std::fabs(v) <= kGsStickRest && navigation.stick != kNavigationStickCentre) {
        // Back at rest the stick lets go of the held command; between rest and a push it keeps its
        // direction, so a stick eased back a little and pushed again does not step twice.
        navigation.stick = kNavigationStickCentre;
        gs_forget_held(navigation);
      }
      return;
    }
  }
}

// Called over and over while a direction may be held. `hold` counts calls, not milliseconds, so
// the repeat speed follows the rate of calls.
void navigation_repeat(NavigationInput& navigation, bool listening) {
  if (!listening) {
    gs_forget_held(navigation);
    return;
  }
  if (navigation.direction == kNoNavigationDirection) return;
  // Stops at the largest value instead of wrapping to 0, which would start the first delay again.
  if (navigation.hold < std::numeric_limits<std::uint16_t>::max()) navigation.hold += 1;
  // Due at the start count and then once per interval after it. Without the first comparison, a
  // count exactly one interval short of the start would also divide evenly and repeat too early.
  const bool due = navigation.hold >= kNavigationRepeatStart &&
                   (navigation.hold - kNavigationRepeatStart) % kNavigationRepeatEvery == 0;
  // A repeat is added only to an empty queue, so repeats cannot pile up when commands are read
  // slowly. One that comes due while a step is waiting is skipped, not put off.
  if (due && navigation.pending.empty())
    navigation.pending.push_back(static_cast<NavigationStep>(navigation.direction));
}

// Hands out the oldest waiting step, one per call, as its byte value. While not listening the
// waiting steps are thrown away, so they do not take effect on return.
std::uint8_t next_navigation_command(NavigationInput& navigation, bool listening) {
  if (!listening) {
    navigation.pending.clear();
    return kNoNavigationCommand;
  }
  if (navigation.pending.empty()) return kNoNavigationCommand;
  const NavigationStep step = navigation.pending.front();
  navigation.pending.erase(navigation.pending.begin());
  return static_cast<std::uint8_t>(step);
}

}  // namespace zk::controller_input
