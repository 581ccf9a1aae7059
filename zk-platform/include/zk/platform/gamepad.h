// The gamepad seam: the platform's game controller facility as the program's controller layer reads
// it. A backend discovers the pads, maps each one's buttons and axes onto the facility's standard
// layout, stamps its events and plays rumble; everything the program decides about those events
// (what counts as old input, menu navigation, the pad's button layout family) sits above this
// interface. `NullGamepads` is the form without any pad, for headless runs and tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk::platform {

// The buttons of the standard layout, numbered as the program numbers its controller buttons. The
// directional pad is 0, 1, 4 and 5, the face buttons 2, 3, 6 and 7; the shoulders are the first
// pair of triggers and the triggers the second.
enum class GamepadButton : std::uint8_t {
  kDpadDown = 0,
  kDpadUp = 1,
  kSouth = 2,
  kEast = 3,
  kDpadLeft = 4,
  kDpadRight = 5,
  kNorth = 6,
  kWest = 7,
  kLeftShoulder = 8,
  kRightShoulder = 9,
  kLeftTrigger = 10,
  kRightTrigger = 11,
  kStart = 12,
  kSelect = 13,
};
inline constexpr std::uint8_t kGamepadButtonCount = 14;

// The two axes of the left stick that give events, each from -1 to 1.
enum class GamepadAxis : std::uint8_t {
  kLeftVertical = 0,    // positive up
  kLeftHorizontal = 1,  // positive right
};

enum class GamepadEventKind : std::uint8_t { kButton = 0, kAxis = 1, kDisconnected = 2 };
inline constexpr std::uint8_t kGamepadDisconnectedCode = 2;

// One event of a pad: a button of the standard layout pressed or released, a left-stick axis moved,
// or the pad gone. `time_ms` is on the facility's own clock (`Gamepads::now_ms`).
struct GamepadEvent {
  GamepadEventKind kind = GamepadEventKind::kButton;
  std::uint8_t code = 0;  // the GamepadButton, the GamepadAxis, or 2 for a disconnection
  bool pressed = false;
  float position = 0.0F;
  std::uint64_t pad = 0;
  std::uint64_t time_ms = 0;
  friend bool operator==(const GamepadEvent&, const GamepadEvent&) = default;
};

// A connected pad as the facility describes it.
struct GamepadInfo {
  std::uint64_t pad = 0;
  std::string name{};
  std::optional<std::uint16_t> vendor{};  // none when the facility cannot tell
  std::uint16_t product = 0;
  bool rumble = false;  // the pad has force feedback
  friend bool operator==(const GamepadInfo&, const GamepadInfo&) = default;
};

class Gamepads {
 public:
  Gamepads() = default;
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;
  virtual ~Gamepads() = default;

  // Brings the pads' state up to date and takes at most `limit` of the pending events, oldest
  // first; the rest stay pending for the next call.
  [[nodiscard]] virtual std::vector<GamepadEvent> take_events(std::size_t limit) = 0;
  [[nodiscard]] virtual std::uint64_t now_ms() const = 0;
  // The connected pads, in the order they were attached.
  [[nodiscard]] virtual std::vector<GamepadInfo> connected_pads() const = 0;
  // Plays both motors of the pad at `strength` (0 to 65535) for `duration_ms`, replacing whatever
  // it played before; false when the pad is gone or cannot rumble.
  virtual bool rumble(std::uint64_t pad, std::uint16_t strength, std::uint32_t duration_ms) = 0;
};

// No pads: no events, no rumble.
class NullGamepads final : public Gamepads {
 public:
  [[nodiscard]] std::vector<GamepadEvent> take_events(std::size_t) override { return {}; }
  [[nodiscard]] std::uint64_t now_ms() const override { return 0; }
  [[nodiscard]] std::vector<GamepadInfo> connected_pads() const override { return {}; }
  bool rumble(std::uint64_t, std::uint16_t, std::uint32_t) override { return false; }
};

}  // namespace zk::platform
