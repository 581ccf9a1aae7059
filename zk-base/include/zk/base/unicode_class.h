// Character classes by the Unicode character database, for the rules that admit characters by what
// they are rather than by a list of bytes.
#pragma once

namespace zk::base {

// Alphanumeric as Unicode defines it: the Alphabetic property, or any numeric type (so besides the
// letters and digits of every script also signs such as ² or ½).
[[nodiscard]] bool is_unicode_alphanumeric(char32_t character) noexcept;

}  // namespace zk::base
