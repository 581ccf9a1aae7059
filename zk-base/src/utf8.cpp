// A table-free UTF-8 validator following the well-formed byte sequences of the Unicode standard.
#include "zk/base/utf8.h"

#include <cstddef>

namespace zk::base {

// Walks the bytes once, taking the sequence length from the lead byte and checking the bytes that
// must follow; the first malformed sequence ends it with false, and empty input is valid.
bool is_utf8(std::span<const std::uint8_t> bytes) noexcept {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  const auto continuation = [&](std::size_t at, std::uint8_t low = 0x80, std::uint8_t high = 0xBF) {
    // The bound is tested first, so a sequence cut off by the end fails without a read past it.
    return at < n && bytes[at] >= low && bytes[at] <= high;
  };
  while (i < n) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      ++i;
    } else if (b >= 0xC2 && b <= 0xDF) {
      if (!continuation(i + 1)) return false;
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      // Below 0xA0 after 0xE0 is an overlong form; above 0x9F after 0xED is a surrogate, as ED A0
      // 80 would be U+D800.
      const std::uint8_t low = b == 0xE0 ? 0xA0 : 0x80;
      const std::uint8_t high = b == 0xED ? 0x9F : 0xBF;
      if (!continuation(i + 1, low, high) || !continuation(i + 2)) return false;
      i += 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      // Below 0x90 after 0xF0 is overlong; above 0x8F after 0xF4 lies past U+10FFFF.
      const std::uint8_t low = b == 0xF0 ? 0x90 : 0x80;
      const std::uint8_t high = b == 0xF4 ? 0x8F : 0xBF;
      if (!continuation(i + 1, low, high) || !continuation(i + 2) || !continuation(i + 3)) return false;
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace zk::base
