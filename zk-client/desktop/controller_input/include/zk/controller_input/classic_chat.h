// The rules of the classic chat panel that do not draw: which characters a chat line may hold and
// how a typed draft is cut to them, which typing sound an edit plays, how the panel slides with the
// world ticks, how wide its history column is beside the machine list, and the colours of the chat
// line kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::controller_input {

// The most characters a chat line holds; each is one Windows-1252 byte.
inline constexpr std::size_t kChatDraftLimit = 70;

// The edit codes that the in-match dispatch queues for the chat draft while it has the keyboard.
enum class ChatEditCode : std::uint8_t {
  kText = 0,
  kBackspace = 1,
  kEnter = 2,
  kArrowLeft = 4,
  kArrowRight = 5,
  kDelete = 6,
  kHome = 7,
  kEnd = 8,
};
inline constexpr std::size_t kChatEditQueueLimit = 64;

// The typing sounds: the base sound identifier plus the cue result 0 or 1; 2 plays nothing.
inline constexpr std::uint32_t kChatTypingSound = 131152;
inline constexpr std::uint8_t kChatNoSound = 2;

// The slide of the panel (16.16: 0 hidden, 65536 fully shown) and the caret's solid time.
inline constexpr std::int32_t kChatSlideShown = 65536;
inline constexpr std::int32_t kChatCaretHold = 25;
inline constexpr std::uint64_t kChatTicksPerFrame = 64;

// The history column's width beside the machine list, and the narrowest it becomes.
inline constexpr std::int32_t kChatHistoryWidth = 520;
inline constexpr std::int32_t kChatNarrowestHistory = 40;

// Whether a character may stand in a chat line: no control character (below 32, or 127 to 159),
// and exactly one Windows-1252 byte.
[[nodiscard]] bool chat_char_allowed(char32_t c);

// The first 70 characters of `text` that chat_char_allowed accepts, in order; refused characters
// (and invalid UTF-8) are left out and do not count.
[[nodiscard]] std::string sanitize_chat_text(std::string_view text);

// The typing sound of one frame's edit codes: 0 or 1 selects the sound, 2 means none. `grew` and
// `shrank` say how the draft's length changed; they are never both true.
[[nodiscard]] std::uint8_t chat_typing_cue(std::span<const std::uint8_t> codes, bool grew, bool shrank);

// One world tick's move of the slide toward its target: a tenth of the way, at least 0.075 of the
// full slide, and never past the target.
[[nodiscard]] std::int32_t chat_slide_step(std::int32_t slide, std::int32_t target);

// The history column's width for `machines` names: 520 pixels, 120 fewer for each further group
// of six names. It never falls below 40, the narrowest width the six-name groups reach before the
// column would turn negative at 31 names.
[[nodiscard]] std::int32_t chat_history_width(std::size_t machines);

// The colour of a chat line kind (0 to 4); kind 0, and any unknown kind, takes the UI's default
// text colour and gives none here.
[[nodiscard]] std::optional<ui::Color32> chat_line_color(std::uint8_t kind);

// The number of UTF-8 characters in `text`.
[[nodiscard]] std::size_t chat_char_count(std::string_view text);

}  // namespace zk::controller_input
