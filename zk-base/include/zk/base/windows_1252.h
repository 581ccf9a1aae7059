// Windows-1252 single-byte text of the earlier game's files: decoding for display, encoding for
// files, paths and network fields, and an escaped form that shows any byte string without loss.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::base {

// Legacy text is at most this many bytes in its encoded form.
inline constexpr std::size_t kMaxLegacyTextBytes = 65536;

struct LegacyTextError {
  enum class Kind : std::uint8_t { TooLong, UndefinedByte, Unrepresentable };
  Kind kind = Kind::TooLong;
  std::uint8_t byte = 0;   // UndefinedByte
  std::size_t offset = 0;  // UndefinedByte: byte offset; Unrepresentable: character index
  char32_t character = 0;  // Unrepresentable

  [[nodiscard]] std::string message() const;
  friend bool operator==(const LegacyTextError&, const LegacyTextError&) = default;
};

// The code point of a Windows-1252 byte, or nothing for the five undefined bytes.
[[nodiscard]] std::optional<char32_t> windows_1252_char(std::uint8_t byte) noexcept;

[[nodiscard]] std::expected<std::string, LegacyTextError> decode_windows_1252(
    std::span<const std::uint8_t> bytes);

// `text` is UTF-8; an invalid sequence counts as U+FFFD, which has no byte.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, LegacyTextError> encode_windows_1252(
    std::string_view text);

// Backslashes doubled, undefined and control bytes as \xHH, everything else as its character.
[[nodiscard]] std::string escape_legacy_text(std::span<const std::uint8_t> bytes);

}  // namespace zk::base
