// Small readers shared by the record parsers. They only bound a value: leading zeros and other
// spellings that are not canonical are refused later, when the parsed values are written again and
// compared with the file.
#pragma once

#include <charconv>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/byte_text.h"
#include "zk/base/text_error.h"

namespace zk::preferences {

// A decimal unsigned number of the type's width: digits only, at least one.
template <class T>
[[nodiscard]] std::optional<T> parse_decimal(std::string_view text) noexcept {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

[[nodiscard]] inline std::unexpected<base::TextError> refused(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

[[nodiscard]] inline std::string_view as_text(std::span<const std::uint8_t> bytes) noexcept {
  return base::bytes_text(bytes);
}

}  // namespace zk::preferences
