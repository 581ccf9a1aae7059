// ASCII-only character rules: case folding of the letters A to Z and the white space of the earlier
// game's text files. Names of the earlier game's archives and files compare this way; full Unicode
// case folding is the asset store's own key rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zk::base {

[[nodiscard]] constexpr char ascii_lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] constexpr std::uint8_t ascii_lower(std::uint8_t c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}
[[nodiscard]] constexpr char ascii_upper(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

[[nodiscard]] constexpr bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}
[[nodiscard]] constexpr bool ascii_starts_with_ignoring_case(std::string_view text,
                                                             std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && ascii_equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}
[[nodiscard]] constexpr bool ascii_ends_with_ignoring_case(std::string_view text,
                                                           std::string_view suffix) noexcept {
  return text.size() >= suffix.size() &&
         ascii_equal_ignoring_case(text.substr(text.size() - suffix.size()), suffix);
}

// Tab, line feed, vertical tab, form feed, carriage return and space.
[[nodiscard]] constexpr bool is_ascii_space(char c) noexcept {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// The text without those six characters at either end.
[[nodiscard]] constexpr std::string_view trim_ascii_space(std::string_view text) noexcept {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace zk::base
