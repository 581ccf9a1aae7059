// A fuzz input read as a stream of fields: bytes, zero once the input has ended, and texts of a
// two-byte little-endian length cut to the target's bound.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class FuzzReader {
 public:
  FuzzReader(const std::uint8_t* data, std::size_t size, std::size_t max_text)
      : data_(data), size_(size), max_text_(max_text) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string text() {
    const std::size_t length = std::min<std::size_t>(byte() | (std::size_t{byte()} << 8), max_text_);
    std::string out;
    for (std::size_t i = 0; i < length && at_ < size_; ++i) out.push_back(static_cast<char>(data_[at_++]));
    return out;
  }
  // `value` or nothing, as the next byte's lowest bit says.
  template <class T>
  std::optional<T> maybe(T value) {
    return (byte() & 1U) != 0 ? std::optional<T>(value) : std::nullopt;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t max_text_;
  std::size_t at_ = 0;
};
