// The writer of stored chat word lists.
#include "zk/testkit/chat_word_writer.h"

namespace zk::testkit {

std::vector<std::uint8_t> chat_word_line(std::string_view line) {
  std::vector<std::uint8_t> out;
  out.reserve(line.size());
  for (const char c : line) {
    const auto byte = static_cast<std::uint8_t>(c);
    // The reader takes bytes below 33 as they are and takes 17 off every other one, so each byte
    // from 16 to 238 but the space is stored shifted; the rest cannot be stored shifted.
    out.push_back(byte >= 16 && byte <= 238 && byte != ' ' ? static_cast<std::uint8_t>(byte + 17) : byte);
  }
  return out;
}

std::vector<std::uint8_t> chat_word_file(std::span<const std::string_view> lines, bool crlf) {
  std::vector<std::uint8_t> out;
  for (const std::string_view line : lines) {
    const std::vector<std::uint8_t> stored = chat_word_line(line);
    out.insert(out.end(), stored.begin(), stored.end());
    if (crlf) out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

}  // namespace zk::testkit
