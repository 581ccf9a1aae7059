// The translation of SDL's keys and texts into the UI's keys and input events.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

}  // namespace zk::render
