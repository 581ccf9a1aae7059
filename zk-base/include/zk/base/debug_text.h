// The debugging forms that error messages embed: texts in double quotes and characters in single
// quotes, with quotes, backslashes and unprintable characters escaped (\n, \t, \u{85}, ...).
#pragma once

#include <string>
#include <string_view>

namespace zk::base {

// `text` in double quotes, escaped; invalid UTF-8 sequences show as U+FFFD.
[[nodiscard]] std::string quoted(std::string_view text);

// One character in single quotes, escaped.
[[nodiscard]] std::string quoted_char(char32_t character);

// Decodes the next UTF-8 scalar value at `pos`, advancing it; an invalid sequence yields U+FFFD and
// advances by one byte.
[[nodiscard]] char32_t next_utf8(std::string_view text, std::size_t& pos) noexcept;

// Appends the UTF-8 form of `character` (a scalar value) to `out`.
void append_utf8(std::string& out, char32_t character);

}  // namespace zk::base
