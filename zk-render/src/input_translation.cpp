// SDL keys by the UI's key names: the named keys one by one, every other character key by its text.
#include "input_translation.h"

#include <array>
#include <utility>

namespace zk::render {
namespace {

// Stateless functions turn SDL key codes into UI key codes, and check, cut and measure UTF-8 text
// for the events that the app handler queues. The text functions find character boundaries by
// looking for bytes that are not continuation bytes. For a composition, the handler first bounds
// the text, then turns SDL's character positions into a byte range of that bounded text. The event
// builder turns this range back into character counts, so both steps must see the same string.
bool is_continuation(unsigned char c) {
  return (c & 0xC0U) == 0x80U;
}

// Decodes one UTF-8 sequence at `at`; returns its code point and advances, or -1 when malformed.
long next_code_point(std::string_view text, std::size_t& at) {
  const auto c = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  long value = c;
  // The highest lead bytes are tested first, since 0xF0 would also pass the tests below. For C3 A9
  // the mask leaves 3, and 3 << 6 | 0x29 gives 233.
  if (c >= 0xF0U) {
    length = 4;
    value = c & 0x07U;
  } else if (c >= 0xE0U) {
    length = 3;
    value = c & 0x0FU;
  } else if (c >= 0xC0U) {
    length = 2;
    value = c & 0x1FU;
  } else if (c >= 0x80U) {
    ++at;
    return -1;
  }
  // A sequence that the end of the text cuts off uses up the rest, so no byte past the end is
  // read.
  if (at + length > text.size()) {
    at = text.size();
    return -1;
  }
  for (std::size_t i = 1; i < length; ++i)
    value = value << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3FU);
  at += length;
  return value;
}

}  // namespace

std::uint8_t key_from_sdl(SDL_Keycode key) {
  using ui::Key;
  struct Named {
    SDL_Keycode sdl;
    Key key;
  };
  static constexpr std::array<Named, 16> kNamed{{{SDLK_RETURN, Key::Enter},
                                                 {SDLK_KP_ENTER, Key::Enter},
                                                 {SDLK_TAB, Key::Tab},
                                                 {SDLK_SPACE, Key::Space},
                                                 {SDLK_DOWN, Key::ArrowDown},
                                                 {SDLK_LEFT, Key::ArrowLeft},
                                                 {SDLK_RIGHT, Key::ArrowRight},
                                                 {SDLK_UP, Key::ArrowUp},
                                                 {SDLK_END, Key::End},
                                                 {SDLK_HOME, Key::Home},
                                                 {SDLK_PAGEDOWN, Key::PageDown},
                                                 {SDLK_PAGEUP, Key::PageUp},
                                                 {SDLK_BACKSPACE, Key::Backspace},
                                                 {SDLK_DELETE, Key::Delete},
                                                 {SDLK_INSERT, Key::Insert},
                                                 {SDLK_ESCAPE, Key::Escape}}};
  // The table goes first: Tab, Space and Delete are also below 0x80 and would otherwise reach the
  // character lookup.
  for (const auto& named : kNamed) {
    if (named.sdl == key) return static_cast<std::uint8_t>(named.key);
  }
  if (key >= SDLK_F1 && key <= SDLK_F12)
    return static_cast<std::uint8_t>(static_cast<int>(Key::F1) + (key - SDLK_F1));
  // SDL's codes for F13 onwards do not follow F12 directly, so they need a range and a base of
  // their own.
  if (key >= SDLK_F13 && key <= SDLK_F20) {
    return static_cast<std::uint8_t>(static_cast<int>(Key::F13) + (key - SDLK_F13));
  }
  // Character keys carry their (unshifted) character as the key code.
  if (key > 0 && key < 0x80 && (key & SDLK_SCANCODE_MASK) == 0) {
    const char text[2] = {static_cast<char>(key), '\0'};
    return ui::key_from_name(std::string_view(text, 1));
  }
  return ui::kNoKey;
}

bool has_control_character(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const long c = next_code_point(text, at);
    // Decoding finds the two-byte controls too: C2 85 gives 133. A malformed sequence gives -1,
    // which is in neither range.
    if ((c >= 0 && c < 32) || (c >= 127 && c <= 159)) return true;
  }
  return false;
}

std::string bounded_event_text(std::string_view text) {
  if (text.size() <= kMaxEventTextBytes) return std::string(text);
  // `text[end]` is the first byte dropped. If a three-byte character starts at 65,535, the cut
  // steps back from 65,536 to 65,535 and drops it whole.
  std::size_t end = kMaxEventTextBytes;
  while (end > 0 && is_continuation(static_cast<unsigned char>(text[end]))) --end;
  return std::string(text.substr(0, end));
}

std::optional<std::pair<std::size_t, std::size_t>> ime_preedit_char_range(std::string_view text,
                                                                          std::size_t start,
                                                                          std::size_t end) {
  const auto boundary = [&](std::size_t at) {
    return at == text.size() || (at < text.size() && !is_continuation(static_cast<unsigned char>(text[at])));
  };
  if (end < start || end > text.size() || !boundary(start) || !boundary(end)) return std::nullopt;
  // In "aéb", byte range 1 to 3 becomes characters 1 to 2, since é takes two bytes but counts
  // once.
  const auto chars_before = [&](std::size_t at) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < at; ++i)
      count += is_continuation(static_cast<unsigned char>(text[i])) ? 0 : 1;
    return count;
  };
  return std::pair{chars_before(start), chars_before(end)};
}

std::optional<std::pair<std::size_t, std::size_t>> sdl_preedit_byte_range(std::string_view text,
                                                                          std::int32_t start,
                                                                          std::int32_t length) {
  if (start < 0) return std::nullopt;
  // The byte offset of a character position; the text's end for the position just past it.
  const auto offset_of = [&](std::int64_t chars) -> std::optional<std::size_t> {
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (is_continuation(static_cast<unsigned char>(text[i]))) continue;
      if (seen == chars) return i;
      ++seen;
    }
    // Reached for the position after the last character, and for position 0 of an empty text.
    if (seen == chars) return text.size();
    return std::nullopt;
  };
  const auto begin = offset_of(start);
  if (!begin) return std::nullopt;
  if (length <= 0) return std::pair{*begin, *begin};
  // The sum is made in 64 bits, as two large 32-bit values could overflow.
  const auto end = offset_of(std::int64_t{start} + length);
  if (!end) return std::nullopt;
  return std::pair{*begin, *end};
}

ui::InputEvent ime_preedit_event(std::string text,
                                 std::optional<std::pair<std::size_t, std::size_t>> byte_range) {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> cursor;
  if (byte_range) {
    // The counts are taken before the text is moved into the event. A refused range loses only the
    // cursor; the text still goes out.
    if (const auto chars = ime_preedit_char_range(text, byte_range->first, byte_range->second)) {
      cursor = std::pair<std::uint64_t, std::uint64_t>{chars->first, chars->second};
    }
  }
  return ui::InputEvent::ime_event(ui::ImeKind::Preedit, std::move(text), cursor);
}

bool composition_allowed(bool window_focused, bool text_input_wanted) {
  return window_focused && text_input_wanted;
}

}  // namespace zk::render
