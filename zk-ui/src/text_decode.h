// Lossy UTF-8 decoding for text layout: a job's text may hold any bytes, and each byte of an invalid
// sequence stands for one U+FFFD, so every byte offset maps to at most one character.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zk::ui {

inline constexpr char32_t kReplacement = 0xFFFD;

struct DecodedChar {
  char32_t c = 0;
  std::size_t byte = 0;
};

inline void decode_text(std::string_view text, std::vector<DecodedChar>& out) {
  out.clear();
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
      length = 1;
      c = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
      length = 2;
      c = b0 & 0x1FU;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      length = 3;
      c = b0 & 0x0FU;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      length = 4;
      c = b0 & 0x07U;
    }
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0U) != 0x80U) valid = false;
      c = (c << 6U) | (b & 0x3FU);
    }
    if (valid && ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                  (length == 4 && (c < 0x10000 || c > 0x10FFFF)))) {
      valid = false;
    }
    if (!valid) {
      out.push_back({kReplacement, i});
      i += 1;
    } else {
      out.push_back({c, i});
      i += length;
    }
  }
}

}  // namespace zk::ui
