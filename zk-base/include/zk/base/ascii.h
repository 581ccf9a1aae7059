// ASCII-only character rules: case folding of the letters A to Z and the white space of the earlier
// game's text files. Names of the earlier game's archives and files compare this way; full Unicode
// case folding is the asset store's own key rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// Whether name `a` sorts strictly before name `b` when the letters A to Z are read as their small
// forms: byte by byte as unsigned values, a prefix first. Other bytes, those of non-ASCII
// characters included, keep their values, so "Z" sorts before "\xC3\xA9". Names equal but for case
// are not less than each other, so a stable sort by this order keeps their earlier order.
[[nodiscard]] constexpr bool case_insensitive_name_order(std::string_view a, std::string_view b) noexcept {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<std::uint8_t>(ascii_lower(a[i]));
    const auto y = static_cast<std::uint8_t>(ascii_lower(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The text with the letters A to Z replaced by their small forms; every other byte stays.
[[nodiscard]] inline std::string ascii_lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = ascii_lower(c);
  return lowered;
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
