// The typed seed reader and the white-space trimming it reads through.
#include "zk/base/decimal_seed.h"

#include <cstddef>

#include "zk/base/debug_text.h"

namespace zk::base {
namespace {

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The white-space character that `text` begins with and its length, or none when the text begins
// with anything else. The decoding is strict: an overlong form, a surrogate, a value past U+10FFFF
// or a cut sequence is no character at all, so it is never taken for white space (C0 A0 is not a
// space).
std::optional<std::size_t> leading_white_space(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t end = 0;
  const char32_t code = next_utf8(text, end);
  // An invalid sequence decodes to U+FFFD, which is not white space either.
  if (!is_unicode_white_space(code)) return std::nullopt;
  return end;
}

}  // namespace

bool is_unicode_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) noexcept {
  while (const auto first = leading_white_space(text)) text.remove_prefix(*first);
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && is_continuation(text[start])) --start;
    const auto last = leading_white_space(text.substr(start));
    if (!last || *last != text.size() - start) break;
    text.remove_suffix(*last);
  }
  return text;
}

std::expected<std::optional<std::uint32_t>, DecimalSeedError> parse_decimal_seed(
    std::string_view text) noexcept {
  text = trim_unicode_white_space(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::unexpected(DecimalSeedError::NotDecimal);
  constexpr std::uint64_t kLargest = 0xFFFF'FFFFu;
  std::uint64_t value = 0;
  bool out_of_range = false;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::unexpected(DecimalSeedError::NotDecimal);
    // Once past the range the value stops growing, so any number of digits reads in bounded time.
    if (!out_of_range) {
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      out_of_range = value > kLargest;
    }
  }
  if (out_of_range) return std::unexpected(DecimalSeedError::OutOfRange);
  return static_cast<std::uint32_t>(value);
}

}  // namespace zk::base
