// The stored form of the earlier game's chat word list, for tests and fuzz seeds: each line as it
// reads, with every byte from 16 up (but the space) stored 17 higher, lines ended by a line feed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zk::testkit {

// One stored line (no line feed) for the text `line`, such as "bad f good".
[[nodiscard]] std::vector<std::uint8_t> chat_word_line(std::string_view line);

// The whole file: every line stored and followed by "\n", or by "\r\n" when `crlf` is set.
[[nodiscard]] std::vector<std::uint8_t> chat_word_file(std::span<const std::string_view> lines,
                                                       bool crlf = false);

}  // namespace zk::testkit
