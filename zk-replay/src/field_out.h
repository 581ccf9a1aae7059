// The appenders the projection's sections write through. A path is either a fixed text or a callable
// that formats it; the callable runs only in named mode, so compact mode formats nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "zk/replay/snapshot_writer.h"

namespace zk::replay::detail {

class FieldOut {
 public:
  explicit FieldOut(SnapshotWriter& writer) : writer_(&writer) {}

  [[nodiscard]] bool named() const noexcept { return writer_->named; }
  [[nodiscard]] SnapshotWriter& writer() noexcept { return *writer_; }
  [[nodiscard]] std::size_t size() const noexcept { return writer_->buffer.size(); }

  template <typename Path>
  void u8(Path&& path, std::uint8_t v) {
    put(std::forward<Path>(path), &v, 1);
  }
  template <typename Path>
  void flag(Path&& path, bool v) {
    u8(std::forward<Path>(path), v ? 1 : 0);
  }
  template <typename Path>
  void u32(Path&& path, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    put(std::forward<Path>(path), b, 4);
  }
  template <typename Path>
  void i32(Path&& path, std::int32_t v) {
    u32(std::forward<Path>(path), static_cast<std::uint32_t>(v));
  }
  template <typename Path>
  void u64(Path&& path, std::uint64_t v) {
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
    put(std::forward<Path>(path), b, 8);
  }
  template <typename Path>
  void raw(Path&& path, std::span<const std::uint8_t> bytes) {
    put(std::forward<Path>(path), bytes.data(), bytes.size());
  }

 private:
  template <typename Path>
  void put(Path&& path, const std::uint8_t* data, std::size_t n) {
    SnapshotWriter& w = *writer_;
    if (w.named) {
      if constexpr (std::is_invocable_v<Path>) {
        w.trace.push_back({std::string(path()), w.buffer.size(), n});
      } else {
        w.trace.push_back({std::string(std::string_view(path)), w.buffer.size(), n});
      }
    }
    // Most fields are a few bytes: appending them one by one inlines to plain stores, where a range
    // insert or a resize would call out for every field.
    if (n <= 8) {
      for (std::size_t i = 0; i < n; ++i) w.buffer.push_back(data[i]);
    } else {
      w.buffer.insert(w.buffer.end(), data, data + n);
    }
  }

  SnapshotWriter* writer_;
};

// A sub-path on a record prefix ("{}.{}"), formatted only when it is asked for.
inline auto on(std::string_view prefix, std::string_view name) {
  return [prefix, name] { return fmt::format("{}.{}", prefix, name); };
}

// Writes a flattened word list: "<base>.word_count" and then "<base>.words[i]".
void write_word_list(FieldOut& out, std::string_view base, std::span<const std::uint32_t> words);

// The low and high words of a 64-bit value.
[[nodiscard]] constexpr std::uint32_t low_word(std::uint64_t v) noexcept {
  return static_cast<std::uint32_t>(v);
}
[[nodiscard]] constexpr std::uint32_t high_word(std::uint64_t v) noexcept {
  return static_cast<std::uint32_t>(v >> 32);
}

}  // namespace zk::replay::detail
