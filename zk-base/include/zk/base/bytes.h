// The one byte vocabulary of every layer: borrowed byte views, the bounded reader that binary formats
// are decoded with, little-endian values at a fixed offset, and the growable writer that encoders
// build their outputs with. Every name carries its byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::base {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

// A fixed-size read that ran past the end: where it started, what it needed and what was left.
struct Truncated {
  std::uint64_t offset = 0;
  std::uint64_t requested = 0;
  std::uint64_t remaining = 0;

  // "Truncated { offset: o, requested: r, remaining: m }"
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const Truncated&, const Truncated&) = default;
};

// Little-endian values at a fixed offset of a buffer the caller has already sized.
[[nodiscard]] constexpr std::uint16_t read_u16_le(Bytes bytes, std::size_t offset) noexcept {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
[[nodiscard]] constexpr std::uint32_t read_u32_le(Bytes bytes, std::size_t offset) noexcept {
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}
[[nodiscard]] constexpr std::int32_t read_i32_le(Bytes bytes, std::size_t offset) noexcept {
  return static_cast<std::int32_t>(read_u32_le(bytes, offset));
}

// Stores little-endian values at a fixed offset of a buffer the caller has already sized.
constexpr void put_u16_le(MutableBytes bytes, std::size_t offset, std::uint16_t value) noexcept {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
constexpr void put_u32_le(MutableBytes bytes, std::size_t offset, std::uint32_t value) noexcept {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Walks a borrowed byte view. A failed read leaves the position where it was. Offsets in the
// Truncated records are relative to the view the reader was made over.
class ByteReader {
 public:
  explicit ByteReader(Bytes bytes) noexcept : bytes_(bytes) {}

  [[nodiscard]] std::expected<Bytes, Truncated> take(std::size_t count) noexcept {
    if (remaining() < count) return std::unexpected(truncated(count));
    Bytes out = bytes_.subspan(position_, count);
    position_ += count;
    return out;
  }
  [[nodiscard]] std::expected<void, Truncated> skip(std::size_t count) noexcept {
    if (remaining() < count) return std::unexpected(truncated(count));
    position_ += count;
    return {};
  }
  [[nodiscard]] std::expected<std::uint8_t, Truncated> read_u8() noexcept {
    if (remaining() < 1) return std::unexpected(truncated(1));
    return bytes_[position_++];
  }
  [[nodiscard]] std::expected<std::uint16_t, Truncated> peek_u16_le() const noexcept {
    if (remaining() < 2) return std::unexpected(truncated(2));
    return base::read_u16_le(bytes_, position_);
  }
  [[nodiscard]] std::expected<std::uint16_t, Truncated> read_u16_le() noexcept {
    if (remaining() < 2) return std::unexpected(truncated(2));
    const std::uint16_t value = base::read_u16_le(bytes_, position_);
    position_ += 2;
    return value;
  }
  [[nodiscard]] std::expected<std::uint32_t, Truncated> read_u32_le() noexcept {
    if (remaining() < 4) return std::unexpected(truncated(4));
    const std::uint32_t value = base::read_u32_le(bytes_, position_);
    position_ += 4;
    return value;
  }

  [[nodiscard]] std::size_t position() const noexcept { return position_; }
  [[nodiscard]] std::size_t remaining() const noexcept { return bytes_.size() - position_; }
  [[nodiscard]] Bytes rest() const noexcept { return bytes_.subspan(position_); }

 private:
  [[nodiscard]] Truncated truncated(std::size_t requested) const noexcept {
    return {position_, requested, remaining()};
  }

  Bytes bytes_;
  std::size_t position_ = 0;
};

// A growable little-endian byte buffer.
class ByteWriter {
 public:
  ByteWriter() = default;
  // Starts with room for `capacity` bytes, so that a writer that knows its size allocates once.
  explicit ByteWriter(std::size_t capacity) { bytes_.reserve(capacity); }

  ByteWriter& u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  ByteWriter& u16_le(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  ByteWriter& u32_le(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
    return *this;
  }
  ByteWriter& i32_le(std::int32_t v) { return u32_le(static_cast<std::uint32_t>(v)); }
  ByteWriter& text(std::string_view s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return *this;
  }
  ByteWriter& raw(Bytes b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  ByteWriter& zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  // Overwrites four bytes at `offset` (a length field written before its value is known).
  void patch_u32_le(std::size_t offset, std::uint32_t v) { put_u32_le(bytes_, offset, v); }

  [[nodiscard]] std::size_t size() const noexcept { return bytes_.size(); }
  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const& noexcept { return bytes_; }
  [[nodiscard]] std::vector<std::uint8_t> take() && noexcept { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zk::base
