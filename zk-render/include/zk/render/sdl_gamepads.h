// The SDL backend of the gamepad seam: SDL's game controller API, with its mapping database, finds
// the pads and maps every pad's buttons and axes onto the standard layout. Pads are opened as they
// are attached and closed as they are detached; their events are taken from SDL as SDL emits them
// (an event watch, so that the window's event loop may keep polling everything else) and handed out
// as the standard layout's buttons, the left stick's two axes and disconnections. Rumble plays on
// both motors through SDL.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "zk/platform/gamepad.h"

namespace zk::render {

// Opens SDL's game controller subsystem and every game controller already attached; the error is
// SDL's own description of why the subsystem cannot be opened.
[[nodiscard]] std::expected<std::unique_ptr<platform::Gamepads>, std::string> open_sdl_gamepads();

// The standard-layout button of an SDL game controller button (an SDL_GameControllerButton value);
// none for the buttons that give no event (the guide button, the stick presses, the paddles, the
// extra and touchpad buttons).
[[nodiscard]] std::optional<platform::GamepadButton> standard_button(int sdl_button) noexcept;

// The left-stick axis of an SDL game controller axis (an SDL_GameControllerAxis value); none for the
// right stick and the triggers, which give no axis events.
[[nodiscard]] std::optional<platform::GamepadAxis> standard_axis(int sdl_axis) noexcept;

// An SDL axis value (-32768 to 32767) as a stick position from -1 to 1; the vertical axis turns so
// that up is positive.
[[nodiscard]] float standard_axis_position(platform::GamepadAxis axis, std::int16_t value) noexcept;

// The triggers are axes in SDL and buttons of the standard layout: a trigger counts as pressed from
// this pull on, and as released again below kTriggerReleaseValue.
inline constexpr std::int16_t kTriggerPressValue = 16'384;
inline constexpr std::int16_t kTriggerReleaseValue = 8'192;

}  // namespace zk::render
