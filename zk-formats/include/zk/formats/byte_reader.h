// The bounded little-endian reader every binary format is decoded with, the zero-terminated record
// name scan, and classification of a buffer by its leading magic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace zk::formats {

using Bytes = std::span<const std::uint8_t>;

// A fixed-size read that ran past the end: where it started, what it needed and what was left.
struct Truncated {
  std::uint64_t offset = 0;
  std::uint64_t requested = 0;
  std::uint64_t remaining = 0;

  // "Truncated { offset: o, requested: r, remaining: m }"
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const Truncated&, const Truncated&) = default;
};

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

  [[nodiscard]] std::expected<std::uint8_t, Truncated> read_u8() noexcept {
    if (remaining() < 1) return std::unexpected(truncated(1));
    return bytes_[position_++];
  }

  [[nodiscard]] std::expected<std::uint16_t, Truncated> read_u16() noexcept {
    if (remaining() < 2) return std::unexpected(truncated(2));
    const auto value = static_cast<std::uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
    position_ += 2;
    return value;
  }

  [[nodiscard]] std::expected<std::uint32_t, Truncated> read_u32() noexcept {
    if (remaining() < 4) return std::unexpected(truncated(4));
    const std::uint32_t value = static_cast<std::uint32_t>(bytes_[position_]) |
                                (static_cast<std::uint32_t>(bytes_[position_ + 1]) << 8) |
                                (static_cast<std::uint32_t>(bytes_[position_ + 2]) << 16) |
                                (static_cast<std::uint32_t>(bytes_[position_ + 3]) << 24);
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

// Little-endian values at a fixed offset of a buffer the caller has already sized.
[[nodiscard]] inline std::uint16_t load_u16_le(Bytes bytes, std::size_t offset) noexcept {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
[[nodiscard]] inline std::uint32_t load_u32_le(Bytes bytes, std::size_t offset) noexcept {
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// Length of the zero-terminated name at offset 8 of a record header (signature, declared length,
// name), looking at most `max_length` + 1 bytes; nothing when no zero byte is there. Needs at least
// 8 bytes of input.
[[nodiscard]] std::optional<std::size_t> find_record_name_end(Bytes bytes, std::size_t max_length) noexcept;

enum class FormatMagic : std::uint8_t { Dir, Spr, Img, Lnd, Game, Stat, OptFile, WepFile, Gzip, Unknown };

[[nodiscard]] FormatMagic classify_format_magic(Bytes bytes) noexcept;

}  // namespace zk::formats
