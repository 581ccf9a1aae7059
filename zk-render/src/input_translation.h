// The translation of SDL's keys and texts into the UI's keys and input events.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zk/ui/input.h"

namespace zk::render {

// Typed, pasted and composed texts longer than this are cut (at a character boundary): no widget
// takes more in one event, and an unbounded clipboard must not reach the frame.
inline constexpr std::size_t kMaxEventTextBytes = 65'536;

// The UI key of an SDL key, or kNoKey.
[[nodiscard]] std::uint8_t key_from_sdl(SDL_Keycode key);
// Whether the text holds a control character (below 32, or 127 to 159).
[[nodiscard]] bool has_control_character(std::string_view text);
// The text cut to at most kMaxEventTextBytes bytes, never inside a character.
[[nodiscard]] std::string bounded_event_text(std::string_view text);
// A preedit cursor given as a byte range, as character counts; none unless both ends are on
// character boundaries within the text and the end is not before the start.
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> ime_preedit_char_range(std::string_view text,
                                                                                        std::size_t start,
                                                                                        std::size_t end);

// The byte range of a composition's cursor as SDL gives it: the cursor's character position and the
// length of the marked part in characters (-1: no marked part, only the cursor). None when SDL gives
// no cursor or names a character the text does not have.
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> sdl_preedit_byte_range(std::string_view text,
                                                                                        std::int32_t start,
                                                                                        std::int32_t length);
// The UI's preedit event of a composition text with its cursor as a byte range: the range becomes
// character indices by ime_preedit_char_range, or the event has no cursor.
[[nodiscard]] ui::InputEvent ime_preedit_event(std::string text,
                                               std::optional<std::pair<std::size_t, std::size_t>> byte_range);
// Whether the frame lets an input-method composition go on: the window has the keyboard and text
// input is wanted (a page asked for it, or a text field held the keyboard in the last frame).
[[nodiscard]] bool composition_allowed(bool window_focused, bool text_input_wanted);

}  // namespace zk::render
