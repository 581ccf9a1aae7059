// Character classes by the Unicode character database, for the rules that admit characters by what
// they are rather than by a list of bytes.
#pragma once

namespace zk::base {

// Alphanumeric as Unicode defines it: the Alphabetic property, or any numeric type (so besides the
// letters and digits of every script also signs such as ² or ½).
[[nodiscard]] bool is_unicode_alphanumeric(char32_t character) noexcept;

// A control character of the texts that peers and services exchange: below 32, or 127 to 159.
[[nodiscard]] constexpr bool is_control_character(char32_t code) noexcept {
  return code < 32 || (code >= 127 && code <= 159);
}

}  // namespace zk::base
