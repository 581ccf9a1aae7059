// The program's gamepad input over the platform's gamepads: it polls the pads once per input pass,
// drops what a pad did while the program was not listening (a press held down from then gives no
// press, but its release still arrives), turns one pad's events into the interface's navigation
// commands with hold-to-repeat, tells a pad of the PlayStation layout from the others and plays
// rumble. The gamepads behind it are a platform backend (SDL's game controllers in the program, the
// null form headless); the controller service hands the desktop's dispatch what it polls, so the
// match sees only the controller events it hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zk/controller_input/input_dispatch.h"
#include "zk/platform/gamepad.h"

namespace zk::controller_input {

// At most this many pad events are taken by one poll; the rest wait for the next.
inline constexpr std::size_t kGamepadPollLimit = 64;
// The family value of a pad with the PlayStation button layout (0 for the others).
inline constexpr std::uint8_t kPlayStationFamily = 1;
inline constexpr std::uint16_t kPlayStationVendor = 1356;
// A rumble plays for whole periods of this length.
inline constexpr std::uint32_t kRumblePeriodMs = 50;

// A navigation command: the controller button numbers 0 to 5 (NavigationStep), or none.
inline constexpr std::uint8_t kNoNavigationCommand = 255;

// Opens the platform's gamepads; the failure is the facility's own description of why it cannot.
using GamepadFacilityOpener =
    std::function<std::expected<std::unique_ptr<platform::Gamepads>, std::string>()>;

// The opened gamepads with what the program remembers about them: events stamped at or before the
// not-before time are old, and whether the previous poll was listening.
struct GamepadInput {
  std::unique_ptr<platform::Gamepads> facility{};
  std::uint64_t not_before_ms = 0;
  bool listening_before = false;
};

// Opens the gamepads: everything they did before now counts as old, and the first poll is not taken
// to follow a listening one.
[[nodiscard]] std::expected<GamepadInput, std::string> open_gamepad_input(const GamepadFacilityOpener& open);
// Wraps gamepads that are already open the same way.
[[nodiscard]] GamepadInput gamepad_input_over(std::unique_ptr<platform::Gamepads> facility);

// This poll's events, at most kGamepadPollLimit, oldest first. While not listening, and in the first
// poll that listens again, what happened up to now is old: its releases and disconnections still
// arrive, its presses and stick motion do not.
[[nodiscard]] std::vector<platform::GamepadEvent> poll_gamepad_events(GamepadInput& input, bool listening);

// Whether the connected pad `pad` uses the PlayStation layout; false for a pad that is not connected.
[[nodiscard]] bool pad_uses_playstation_layout(const GamepadInput& input, std::uint64_t pad);

// Both motors of the connected pad `pad_index` (in attachment order, force feedback only) at
// min(strength, 1) for whole 50 ms periods covering `duration_ms`, replacing what it played; nothing
// for a strength that is not a number above 0, no time, or no such pad. Failures are silent.
void rumble(GamepadInput& input, std::size_t pad_index, float strength, std::uint32_t duration_ms);
[[nodiscard]] bool any_pad_supports_rumble(const GamepadInput& input);
[[nodiscard]] bool any_pad_connected(const GamepadInput& input);

class GamepadControllerService final : public ControllerService {
 public:
  explicit GamepadControllerService(GamepadInput input);
  // Everything the pads did before the service opened counts as old.
  explicit GamepadControllerService(std::unique_ptr<platform::Gamepads> gamepads);

  [[nodiscard]] std::vector<ControllerEvent> poll(bool window_active) override;
  [[nodiscard]] std::uint8_t family(std::uint64_t controller) const override;
  void update_navigation(NavigationInput& navigation, const ControllerEvent& event,
                         bool window_active) override;
  void mark_reset() override;
  void rumble(std::size_t pad_index, float strength, std::uint32_t duration_ms) override;
  [[nodiscard]] bool any_pad_supports_rumble() const override;
  [[nodiscard]] bool any_pad_connected() const override;

 private:
  GamepadInput input_;
};

// Whether a pad uses the PlayStation layout: its name, in any letter case, names one of that
// family's pads, or its vendor is known and is that maker's.
[[nodiscard]] bool pad_uses_playstation_layout(const platform::GamepadInfo& pad);

// One event for the interface's navigation: the first pad that presses a button or pushes the
// stick to 0.6 owns it until that pad disconnects. South and East give their command once; the
// directional buttons and the stick's vertical direction give theirs and hold it, for
// `navigation_repeat` to repeat. Nothing is queued while not listening or while 16 commands wait.
void navigation_event(NavigationInput& navigation, const ControllerEvent& event, bool listening);

// Once per frame: a held command counts the frames it is held and is queued again at the 20th and
// every 5th after, when nothing waits. Not listening forgets the held command and its count.
void navigation_repeat(NavigationInput& navigation, bool listening);

// The oldest waiting command, or kNoNavigationCommand; not listening empties the queue.
[[nodiscard]] std::uint8_t next_navigation_command(NavigationInput& navigation, bool listening);

}  // namespace zk::controller_input
