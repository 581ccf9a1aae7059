// The Windows-1252 tables: 0x00-0x7F and 0xA0-0xFF map to themselves, 0x80-0x9F through the
// published table with five holes.
#include "zk/base/windows_1252.h"

#include <array>

#include <fmt/format.h>

#include "zk/base/debug_text.h"

namespace zk::base {
namespace {

// 0 marks the undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The inverse of windows_1252_char. The table index gives the byte back: U+20AC at index 0 becomes
// 0x80 and U+0178 at index 31 becomes 0x9F. The control characters U+0080 to U+009F are not in the
// table, so they have no byte.
std::optional<std::uint8_t> encode_char(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
  for (std::size_t i = 0; i < kHighTable.size(); ++i) {
    if (kHighTable[i] != 0 && kHighTable[i] == c) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace

// The offset counts bytes for an undefined byte but characters for an unrepresentable one, as the
// decoder and the encoder fill it in.
std::string LegacyTextError::message() const {
  switch (kind) {
    case Kind::TooLong:
      return "Legacy text exceeds the 64 KiB encoded-byte limit.";
    case Kind::UndefinedByte:
      return fmt::format(
          "Original byte 0x{:02X} at {} is undefined in Windows-1252; original bytes retained.", byte,
          offset);
    case Kind::Unrepresentable:
      return fmt::format("Character {} at {} cannot be represented in Windows-1252; previous text retained.",
                         quoted_char(character), offset);
  }
  return {};
}

std::optional<char32_t> windows_1252_char(std::uint8_t byte) noexcept {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  // Byte 0x99, for example, reads index 25 and gives U+2122.
  const char16_t c = kHighTable[byte - 0x80];
  if (c == 0) return std::nullopt;
  return c;
}

std::expected<std::string, LegacyTextError> decode_windows_1252(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxLegacyTextBytes) return std::unexpected(LegacyTextError{});
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = windows_1252_char(bytes[i]);
    if (!c) {
      return std::unexpected(
          LegacyTextError{.kind = LegacyTextError::Kind::UndefinedByte, .byte = bytes[i], .offset = i});
    }
    // One byte can grow to three here, as 0x80 becomes U+20AC, so the output may outgrow the
    // reserved size.
    append_utf8(out, *c);
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, LegacyTextError> encode_windows_1252(std::string_view text) {
  std::vector<std::uint8_t> out;
  out.reserve(std::min(text.size(), kMaxLegacyTextBytes));
  std::size_t index = 0;
  // next_utf8 moves pos by bytes while index counts characters: a failure right after a two-byte
  // first character is reported at 1, not 2.
  for (std::size_t pos = 0; pos < text.size(); ++index) {
    const char32_t c = next_utf8(text, pos);
    // Tested once a further character is known to exist, so a text of exactly the limit passes.
    // Past the limit the length error wins, even if that character has no byte.
    if (out.size() == kMaxLegacyTextBytes) return std::unexpected(LegacyTextError{});
    const auto byte = encode_char(c);
    if (!byte) {
      return std::unexpected(
          LegacyTextError{.kind = LegacyTextError::Kind::Unrepresentable, .offset = index, .character = c});
    }
    out.push_back(*byte);
  }
  return out;
}

// Unlike decode_windows_1252 this has no failure result: a byte without a character is written as
// an escape.
std::string escape_legacy_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    const auto c = windows_1252_char(b);
    if (b == '\\') {
      // Doubled so that a backslash in the text cannot be mistaken for the start of an escape.
      out += "\\\\";
    } else if (!c || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) {
      // The decoded character decides, not the byte: 0x80 shows as the euro sign, while 0x0A, 0x7F
      // and the undefined 0x81 are written in hexadecimal.
      out += fmt::format("\\x{:02X}", b);
    } else {
      append_utf8(out, *c);
    }
  }
  return out;
}

}  // namespace zk::base
