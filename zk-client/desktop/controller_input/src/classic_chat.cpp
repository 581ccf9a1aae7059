// The chat panel's character rules, typing sounds, slide and history width.
#include "zk/controller_input/classic_chat.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "zk/base/windows_1252.h"

namespace zk::controller_input {

namespace {

// Holds the rules a chat line obeys and the numbers its panel is drawn from. Text enters as UTF-8,
// is decoded one character at a time and kept only where Windows-1252 has a single byte for the
// character, so an accepted line can later be encoded for the palette font. The remaining
// functions turn the frame's edit codes, the slide position, the machine count or a line kind into
// a sound, a position, a width or a colour. Nothing here keeps state between calls.
constexpr std::int64_t kChatSlideFraction = 6553;  // 0.1 in 16.16
constexpr std::int64_t kChatSlideFloor = 4915;     // 0.075 in 16.16
constexpr std::size_t kChatMachineGroup = 6;
constexpr std::int32_t kChatGroupNarrowing = 120;
constexpr char32_t kChatReplacement = 0xFFFD;

struct ChatChar {
  char32_t value = kChatReplacement;
  std::size_t length = 1;
};

// The character at the start of `text` (not empty) and its length in bytes. A malformed sequence
// is one replacement character per byte, which no chat line accepts.
ChatChar chat_next_char(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0U) == 0xC0U) {
    length = 2;
    value = lead & 0x1FU;
    smallest = 0x80;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3;
    value = lead & 0x0FU;
    smallest = 0x800;
  } else if ((lead & 0xF8U) == 0xF0U) {
    length = 4;
    value = lead & 0x07U;
    smallest = 0x10000;
  } else {
    // A lone continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above lands here. After a
    // broken sequence the caller moves on one byte, so the leftover continuation bytes come
    // through here one by one.
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0U) != 0x80U) return {};
    // Each further byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 0x29 gives 0xE9.
    value = value << 6 | (next & 0x3FU);
  }
  // The lower bound refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
  // reach.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length};
}

// Expects a code point that is no surrogate and at most 0x10FFFF, which chat_char_allowed checks
// before calling.
std::string chat_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

bool chat_has_code(std::span<const std::uint8_t> codes, ChatEditCode code) {
  return std::find(codes.begin(), codes.end(), static_cast<std::uint8_t>(code)) != codes.end();
}

}  // namespace

// Refuses control characters, so a tab or line feed can't enter a line. U+0080 to U+009F are
// refused by code point, while the euro sign U+20AC passes because it has a Windows-1252 byte of
// its own.
bool chat_char_allowed(char32_t c) {
  if (c < 32 || (c >= 127 && c <= 159)) return false;
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  const auto encoded = base::encode_windows_1252(chat_utf8(c));
  return encoded && encoded->size() == 1;
}

// The limit counts accepted characters, not bytes; dropped ones use up none of it. The replacement
// value marks malformed input, so a well-formed U+FFFD is dropped too.
std::string sanitize_chat_text(std::string_view text) {
  std::string out;
  std::size_t accepted = 0;
  while (!text.empty() && accepted < kChatDraftLimit) {
    const ChatChar c = chat_next_char(text);
    if (c.value != kChatReplacement && chat_char_allowed(c.value)) {
      out.append(text.substr(0, c.length));
      ++accepted;
    }
    text.remove_prefix(c.length);
  }
  return out;
}

// Answers 0 or 1 as the sound, or kChatNoSound. Backspace in an empty draft is silent, since
// nothing shrank. For the cursor keys and Delete the table's order decides, not the queue's:
// ArrowLeft with Delete gives 1, Delete with Home gives 0.
std::uint8_t chat_typing_cue(std::span<const std::uint8_t> codes, bool grew, bool shrank) {
  std::uint8_t r = kChatNoSound;
  if (shrank) {
    for (const std::uint8_t code : codes) {
      if (code == static_cast<std::uint8_t>(ChatEditCode::kBackspace)) r = 1;
      if (code == static_cast<std::uint8_t>(ChatEditCode::kEnter)) r = 0;
    }
  } else if (grew) {
    if (chat_has_code(codes, ChatEditCode::kText) || chat_has_code(codes, ChatEditCode::kEnter)) r = 0;
  } else if (chat_has_code(codes, ChatEditCode::kEnter)) {
    r = 0;
  }
  // Cursor moves and Delete sound whatever the length did; a later test overrides an earlier one.
  constexpr std::array<std::pair<ChatEditCode, std::uint8_t>, 5> kChatKeySounds{{
      {ChatEditCode::kArrowLeft, 0},
      {ChatEditCode::kArrowRight, 0},
      {ChatEditCode::kDelete, 1},
      {ChatEditCode::kHome, 0},
      {ChatEditCode::kEnd, 0},
  }};
  for (const auto& [code, sound] : kChatKeySounds) {
    if (chat_has_code(codes, code)) r = sound;
  }
  return r;
}

// Moves a tenth of the remaining distance, but at least the floor, so the slide ends instead of
// creeping. From 0 to 65536 the first step is 6553; at 62000 the floor of 4915 exceeds the 3536
// left, so the target itself is returned and never overshot.
std::int32_t chat_slide_step(std::int32_t slide, std::int32_t target) {
  const std::int64_t delta = static_cast<std::int64_t>(target) - slide;
  std::int64_t step = std::abs((delta * kChatSlideFraction) >> 16);
  if (step < kChatSlideFloor + 1) step = kChatSlideFloor;
  if (step >= std::abs(delta)) return target;
  return static_cast<std::int32_t>(delta > 0 ? slide + step : slide - step);
}

std::int32_t chat_history_width(std::size_t machines) {
  if (machines == 0) return kChatHistoryWidth;
  // One to six machines keep the full width, and the seventh takes off the first 120.
  const std::size_t groups = (machines - 1) / kChatMachineGroup;
  // Four further groups already bring the column down to its narrowest; more would make it negative.
  const std::size_t narrowest_groups =
      static_cast<std::size_t>((kChatHistoryWidth - kChatNarrowestHistory) / kChatGroupNarrowing);
  return kChatHistoryWidth -
         kChatGroupNarrowing * static_cast<std::int32_t>(std::min(groups, narrowest_groups));
}

std::optional<ui::Color32> chat_line_color(std::uint8_t kind) {
  switch (kind) {
    case 1:
      return ui::Color32::rgba(96, 208, 96, 255);
    case 2:
      return ui::Color32::rgba(232, 216, 72, 255);
    case 3:
      return ui::Color32::rgba(112, 160, 255, 255);
    case 4:
      return ui::Color32::rgba(160, 160, 160, 255);
    default:
      return std::nullopt;
  }
}

// Counts the bytes that are not UTF-8 continuation bytes, so C3 A9 counts once.
std::size_t chat_char_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

}  // namespace zk::controller_input
