// The typed seed reader and the white-space trimming it reads through.
#include "zk/base/decimal_seed.h"

#include <cstddef>

namespace zk::base {
namespace {

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The code point that `text` begins with and its length, or none for a byte that starts no
// well-formed character.
struct Decoded {
  char32_t code;
  std::size_t length;
};
std::optional<Decoded> decode_first(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80u           ? 1
                             : (lead >> 5) == 0x6u  ? 2
                             : (lead >> 4) == 0xEu  ? 3
                             : (lead >> 3) == 0x1Eu ? 4
                                                    : 0;
  if (length == 0 || text.size() < length) return std::nullopt;
  char32_t code = length == 1   ? lead
                  : length == 2 ? (lead & 0x1Fu)
                  : length == 3 ? (lead & 0x0Fu)
                                : (lead & 0x07u);
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(text[i])) return std::nullopt;
    code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
  }
  return Decoded{code, length};
}

}  // namespace

bool is_unicode_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_unicode_white_space(std::string_view text) noexcept {
  while (const auto first = decode_first(text)) {
    if (!is_unicode_white_space(first->code)) break;
    text.remove_prefix(first->length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && is_continuation(text[start])) --start;
    const auto last = decode_first(text.substr(start));
    if (!last || last->length != text.size() - start || !is_unicode_white_space(last->code)) break;
    text.remove_suffix(last->length);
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
