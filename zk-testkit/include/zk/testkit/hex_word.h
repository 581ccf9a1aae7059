// Bytes written as one word of text, for the records of the test stores: "x" followed by two
// lower-case hexadecimal digits per byte ("x" alone for no bytes), and read back.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/byte_text.h"

namespace zk::testkit {

inline std::string hex_word(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "x";
  for (const std::uint8_t c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

inline std::string hex_word(std::string_view bytes) {
  return hex_word(base::text_bytes(bytes));
}

inline std::vector<std::uint8_t> bytes_of_hex_word(std::string_view word) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 1; i + 1 < word.size(); i += 2) {
    unsigned value = 0;
    std::from_chars(word.data() + i, word.data() + i + 2, value, 16);
    out.push_back(static_cast<std::uint8_t>(value));
  }
  return out;
}

inline std::string text_of_hex_word(std::string_view word) {
  const std::vector<std::uint8_t> bytes = bytes_of_hex_word(word);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace zk::testkit
