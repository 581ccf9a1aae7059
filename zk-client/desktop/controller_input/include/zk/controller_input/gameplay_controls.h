// The gameplay control bindings: which keyboard key, mouse button and controller button drive each
// of the fourteen gameplay controls and each of the twenty-six classic shortcuts, whether the
// classic scheme is on, and the three mouse-play switches; the two presets; the text form of the
// saved file and its reader, which refuses a file whole with the sentence of its first fault; the
// conflict check every record passes before it comes into force; and the lookups and assignments
// that the input code and the controls pages share.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::controller_input {

enum class InputDevice : std::uint8_t { kKeyboard = 0, kMouse = 1, kController = 2 };

inline constexpr std::size_t kGameplayControls = 14;
inline constexpr std::size_t kClassicShortcuts = 26;
inline constexpr std::uint8_t kNoInput = 255;
inline constexpr std::size_t kControlsFileLimit = 4096;
inline constexpr std::string_view kControlsFileName = "gameplay-controls.conf";
inline constexpr std::string_view kControlsTag = "zk-gameplay-controls";

// The gameplay controls by value.
enum class GameplayControl : std::uint8_t {
  kWalkLeft = 0,
  kWalkRight,
  kJump,
  kBackflip,
  kAimUp,
  kAimDown,
  kPreviousWeapon,
  kNextWeapon,
  kFuse,
  kFire,
  kSkip,
  kPause,
  kLowBounce,
  kHighBounce,
};

// The mouse buttons (0 "Primary" to 4 "Extra2") and controller buttons (0 "Down" to 13 "Select").
inline constexpr std::uint8_t kMouseButtons = 5;
inline constexpr std::uint8_t kControllerButtons = 14;
inline constexpr std::uint8_t kControllerSelect = 13;

struct GameplayControls {
  std::uint8_t classic = 0;
  std::array<std::uint8_t, kGameplayControls> pad_bound{};
  std::array<std::uint8_t, 3> mouse_play{};
  std::array<std::uint8_t, kClassicShortcuts> shortcut_mouse{};
  std::array<std::uint8_t, kClassicShortcuts> shortcut_pad{};
  std::array<std::uint8_t, kClassicShortcuts> shortcut_key{};
  std::array<std::uint8_t, kGameplayControls> mouse{};
  std::array<std::uint8_t, kGameplayControls> pad{};
  std::array<std::uint8_t, kGameplayControls> key{};
  std::array<std::uint8_t, kGameplayControls> second_key{};
  friend bool operator==(const GameplayControls&, const GameplayControls&) = default;
};

[[nodiscard]] GameplayControls modern_preset();
[[nodiscard]] GameplayControls classic_preset();
// The record a saved file is read into: what a file's version does not carry keeps these values.
[[nodiscard]] GameplayControls reading_base();

[[nodiscard]] std::string_view control_label(GameplayControl control) noexcept;
[[nodiscard]] std::string_view mouse_button_name(std::uint8_t button) noexcept;
[[nodiscard]] std::string_view controller_button_name(std::uint8_t button) noexcept;

// Whether the code names a key, a mouse button or a controller button of its device. The lookups
// below take only such codes: the unbound value (255) would match every unbound slot.
[[nodiscard]] bool known_input(InputDevice device, std::uint8_t code) noexcept;

// The first gameplay control, in control order, bound to the input (a controller button only while
// in use), or none.
[[nodiscard]] std::optional<std::uint8_t> control_for_input(const GameplayControls& controls,
                                                            InputDevice device, std::uint8_t code) noexcept;
// The first classic shortcut, in shortcut order, bound to the input, or none.
[[nodiscard]] std::optional<std::uint8_t> shortcut_for_input(const GameplayControls& controls,
                                                             InputDevice device, std::uint8_t code) noexcept;

// The first conflict of the record, or none.
[[nodiscard]] std::optional<std::string_view> check_binding_conflicts(const GameplayControls& controls);
// Binds an input to a control, or refuses with the message and leaves the record unchanged.
[[nodiscard]] std::optional<std::string_view> assign_control_input(GameplayControls& controls,
                                                                   std::uint8_t control, InputDevice device,
                                                                   std::uint8_t code);
[[nodiscard]] std::optional<std::string_view> assign_second_key(GameplayControls& controls,
                                                                std::uint8_t control, std::uint8_t key);
// Binds an input to a classic shortcut's slot for its device, or refuses with the message and leaves
// the record unchanged.
[[nodiscard]] std::optional<std::string_view> assign_shortcut_input(GameplayControls& controls,
                                                                    std::uint8_t shortcut, InputDevice device,
                                                                    std::uint8_t code);

// The saved text of a record (always version 5).
[[nodiscard]] std::string write_gameplay_controls(const GameplayControls& controls);
// Reads a saved file's bytes; the first fault's sentence refuses the whole file.
[[nodiscard]] std::expected<GameplayControls, base::TextError> read_gameplay_controls(
    std::span<const std::uint8_t> bytes);

}  // namespace zk::controller_input
