// Test-only writers of mission files: gzip members holding a payload as stored deflate blocks or
// compressed by zlib (with every header and trailer field open to override), and mission descriptor
// texts with the 16 keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zk::testkit {

// Raw deflate data made of stored blocks of at most 65,535 bytes, the last one final.
[[nodiscard]] std::vector<std::uint8_t> stored_deflate(std::span<const std::uint8_t> payload);

// Raw deflate data compressed by zlib.
[[nodiscard]] std::vector<std::uint8_t> zlib_deflate(std::span<const std::uint8_t> payload);

[[nodiscard]] std::uint32_t crc32_of(std::span<const std::uint8_t> bytes);

struct GzipMemberSpec {
  std::uint8_t flags = 0;
  std::optional<std::uint32_t> crc;    // default: the CRC-32 of the payload
  std::optional<std::uint32_t> isize;  // default: the payload length
  std::vector<std::uint8_t> between;   // bytes between the deflate data and the trailer
};

// Header, `deflate`, the member's extra bytes and the trailer computed from `payload`.
[[nodiscard]] std::vector<std::uint8_t> write_gzip_member(std::span<const std::uint8_t> deflate,
                                                          std::span<const std::uint8_t> payload,
                                                          const GzipMemberSpec& spec = {});

// A LEV file of `payload` as stored blocks, and one compressed by zlib.
[[nodiscard]] std::vector<std::uint8_t> write_stored_lev(std::span<const std::uint8_t> payload);
[[nodiscard]] std::vector<std::uint8_t> write_deflated_lev(std::span<const std::uint8_t> payload);

// "key=value" lines, CR LF separated, for the 16 keys in their table order.
[[nodiscard]] std::string mission_descriptor_text(const std::array<std::uint32_t, 16>& values);

}  // namespace zk::testkit
