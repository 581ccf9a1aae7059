// The program's controller service over the platform's gamepads: it polls the pads once per input
// pass, drops what a pad did while the program was not listening (a press held down from then gives
// no press, but its release still arrives), turns one pad's events into the interface's navigation
// steps, tells a pad of the PlayStation layout from the others and plays rumble. The gamepads behind
// it are a platform backend (SDL's game controllers in the program, the null form headless); the
// match sees only the controller events it hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

class GamepadControllerService final : public ControllerService {
 public:
  // Everything the pads did before the service opened counts as old.
  explicit GamepadControllerService(std::unique_ptr<platform::Gamepads> gamepads);

  [[nodiscard]] std::vector<ControllerEvent> poll(bool window_active) override;
  [[nodiscard]] std::uint8_t family(std::uint64_t controller) const override;
  void update_navigation(NavigationState& navigation, const ControllerEvent& event,
                         bool window_active) override;
  void mark_reset() override;
  void rumble(std::size_t pad_index, float strength, std::uint32_t duration_ms) override;
  [[nodiscard]] bool any_pad_supports_rumble() const override;
  [[nodiscard]] bool any_pad_connected() const override;

 private:
  std::unique_ptr<platform::Gamepads> gamepads_;
  // Events stamped at or before this time are old.
  std::uint64_t not_before_ = 0;
  bool listening_before_ = false;
};

// Whether a pad uses the PlayStation layout: its name, in any letter case, names one of that
// family's pads, or its vendor is known and is that maker's.
[[nodiscard]] bool pad_uses_playstation_layout(const platform::GamepadInfo& pad);

// One event for the interface's navigation: the first pad that presses a button or pushes the
// stick to 0.6 owns it until that pad disconnects. South and East give their step once; the
// directional buttons and the stick's vertical direction give theirs and hold it, for the dispatch
// to repeat. Nothing is queued while not listening or while 16 steps wait.
void navigation_event(NavigationState& navigation, const ControllerEvent& event, bool listening);

}  // namespace zk::controller_input
