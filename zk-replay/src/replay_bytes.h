// The little-endian integers of the replay byte forms, read from bounds the caller has checked and
// appended to a growing record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zk::replay::detail {

[[nodiscard]] inline std::uint64_t load_le(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                                           std::size_t width) noexcept {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{bytes[offset + i]} << (8 * i);
  return value;
}

inline void append_le(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace zk::replay::detail
