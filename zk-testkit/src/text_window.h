// Fixed-size text windows of the earlier game's records: the text's bytes as they stand, cut at the
// window's end, and zeros after them (so a text as long as its window leaves no terminator).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zk::testkit {

inline void put_text_window(std::vector<std::uint8_t>& out, std::size_t offset, std::size_t window,
                            std::string_view text) {
  const auto at = out.begin() + static_cast<std::ptrdiff_t>(offset);
  std::fill_n(at, window, std::uint8_t{0});
  std::copy_n(text.begin(), std::min(window, text.size()), at);
}

}  // namespace zk::testkit
