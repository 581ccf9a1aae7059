// The appenders the projection's sections write through. A path is either a fixed text or a callable
// that formats it; the callable runs only in named mode, so compact mode formats nothing.
//
// Fields are gathered in a small staging block inside the FieldOut and appended to the writer's
// buffer a block at a time, so that a field costs a few stores instead of a growth check per byte.
// The staged bytes belong to the record already: `size()` counts them, and `writer()` and the
// destructor hand them to the buffer first. Whoever writes to the same SnapshotWriter directly must
// therefore reach it through `writer()` (or call `flush()`) after the last field written here.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/replay/snapshot_writer.h"

#if defined(__GNUC__)
#define ZK_FIELD_INLINE [[gnu::always_inline]] inline
#define ZK_FIELD_COLD [[gnu::noinline, gnu::cold]]
#else
#define ZK_FIELD_INLINE inline
#define ZK_FIELD_COLD
#endif

namespace zk::replay::detail {

// Stores `v` as `Width` little-endian bytes at `at`.
//
// On a little-endian host the store is one unaligned store of T's own type rather than a byte copy:
// a byte store may alias anything, so the compiler would reload the FieldOut's fill count after
// every field, which chains each field behind the last one.
template <std::size_t Width, typename T>
ZK_FIELD_INLINE void store_le(std::uint8_t* at, T v) noexcept {
  static_assert(std::is_unsigned_v<T> && sizeof(T) == Width);
#if defined(__GNUC__)
  if constexpr (std::endian::native == std::endian::little) {
    using Unaligned [[gnu::aligned(1)]] = T;
    *reinterpret_cast<Unaligned*>(at) = v;
    return;
  }
#endif
  for (std::size_t i = 0; i < Width; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A sub-path on a record prefix, "<prefix>.<name>" (see `on`).
struct SubPath {
  std::string_view prefix;
  std::string_view name;
};

class FieldOut;
template <bool Named>
class ModeOut;
template <>
class ModeOut<true>;
template <>
class ModeOut<false>;
class StagedRun;

// The staging block of a FieldOut, and the bytes a one-byte field's wide store reaches past it.
inline constexpr std::size_t kStageBytes = 2048;
inline constexpr std::size_t kStageSlack = 8;

// The field appenders, shared by FieldOut (mode read from the writer) and ModeOut (mode fixed at
// compile time). `Self` provides `tracing()`, `stage(n)` (room for n bytes), `append(data, n)` and
// `add_trace(path, n)`.
template <typename Self>
class FieldAppenders {
 public:
  template <typename Path>
  ZK_FIELD_INLINE void u8(Path&& path, std::uint8_t v) {
    trace(path, 1);
    // Four bytes are stored and one is kept: the next field overwrites the other three (see
    // store_le), and the staging block has room for them.
    store_le<4>(self().stage(1), std::uint32_t{v});
  }
  template <typename Path>
  ZK_FIELD_INLINE void flag(Path&& path, bool v) {
    u8(path, v ? 1 : 0);
  }
  template <typename Path>
  ZK_FIELD_INLINE void u32(Path&& path, std::uint32_t v) {
    trace(path, 4);
    store_le<4>(self().stage(4), v);
  }
  template <typename Path>
  ZK_FIELD_INLINE void i32(Path&& path, std::int32_t v) {
    u32(path, static_cast<std::uint32_t>(v));
  }
  template <typename Path>
  ZK_FIELD_INLINE void u64(Path&& path, std::uint64_t v) {
    trace(path, 8);
    store_le<8>(self().stage(8), v);
  }
  template <typename Path>
  ZK_FIELD_INLINE void raw(Path&& path, std::span<const std::uint8_t> bytes) {
    trace(path, bytes.size());
    self().append(bytes.data(), bytes.size());
  }

  // N 32-bit words, each its own field: `path_at(i)` names word i (named mode only). Compact mode
  // appends them in one copy.
  template <typename PathAt, std::size_t N>
  ZK_FIELD_INLINE void u32s(PathAt&& path_at, const std::array<std::uint32_t, N>& values) {
    if (self().tracing()) [[unlikely]] {
      for (std::size_t i = 0; i < N; ++i) u32([&] { return path_at(i); }, values[i]);
      return;
    }
    static_assert(4 * N <= kStageBytes);
    std::uint8_t* at = self().stage(4 * N);
    for (std::size_t i = 0; i < N; ++i) store_le<4>(at + 4 * i, values[i]);
  }

  // N words under a prefix, word i named "<prefix>.<names[i]>".
  template <std::size_t N>
  ZK_FIELD_INLINE void u32s(std::string_view prefix, const std::array<std::string_view, N>& names,
                            const std::array<std::uint32_t, N>& values) {
    u32s([&](std::size_t i) { return fmt::format("{}.{}", prefix, names[i]); }, values);
  }

  // The same words given one by one, which compact mode stores straight into the staging block.
  // Gathered first into an array on the stack, they would be copied out of it in wide loads that
  // must wait for the array's narrow stores to land, which costs more than the stores themselves.
  template <typename PathAt, typename... Words>
  ZK_FIELD_INLINE void u32_list(PathAt&& path_at, Words... values) {
    // Each word converts as it would into an array of words: widening only.
    constexpr std::size_t n = sizeof...(Words);
    if (self().tracing()) [[unlikely]] {
      u32s(path_at, std::array<std::uint32_t, n>{values...});
      return;
    }
    static_assert(4 * n <= kStageBytes);
    std::uint8_t* at = self().stage(4 * n);
    std::size_t i = 0;
    (store_le<4>(at + 4 * i++, std::uint32_t{values}), ...);
  }
  template <std::size_t N, typename... Words>
  ZK_FIELD_INLINE void u32_list(std::string_view prefix, const std::array<std::string_view, N>& names,
                                Words... values) {
    static_assert(sizeof...(Words) == N, "one word per name");
    u32_list([&](std::size_t i) { return fmt::format("{}.{}", prefix, names[i]); }, values...);
  }

 private:
  [[nodiscard]] Self& self() noexcept { return static_cast<Self&>(*this); }

  // The trace entry of the next n bytes, in named mode.
  template <typename Path>
  ZK_FIELD_INLINE void trace(const Path& path, std::size_t n) {
    if (self().tracing()) [[unlikely]]
      self().add_trace(path, n);
  }
};

class FieldOut : public FieldAppenders<FieldOut> {
 public:
  explicit FieldOut(SnapshotWriter& writer) noexcept : writer_(&writer), named_(writer.named) {}
  ~FieldOut() { flush(); }
  FieldOut(const FieldOut&) = delete;
  FieldOut& operator=(const FieldOut&) = delete;

  [[nodiscard]] bool named() const noexcept { return named_; }
  // The writer with every staged byte in its buffer.
  [[nodiscard]] SnapshotWriter& writer() {
    flush();
    return *writer_;
  }
  [[nodiscard]] std::size_t size() const noexcept { return writer_->buffer.size() + fill_; }

  // Hands the staged bytes to the writer's buffer.
  void flush() {
    if (fill_ == 0) return;
    make_snapshot_room(*writer_, fill_);
    writer_->buffer.insert(writer_->buffer.end(), stage_.data(), stage_.data() + fill_);
    fill_ = 0;
  }

 private:
  friend class FieldAppenders<FieldOut>;
  friend class ModeOut<true>;
  friend class ModeOut<false>;

  [[nodiscard]] bool tracing() const noexcept { return named_; }

  // The cold calls take the path by value or in pieces, so that compact mode need not build it.
  template <typename Path>
  ZK_FIELD_INLINE void add_trace(const Path& path, std::size_t n) {
    if constexpr (std::is_same_v<Path, SubPath>) {
      add_sub_trace(path.prefix, path.name, n);
    } else {
      using Carried = std::conditional_t<std::is_invocable_v<const Path&>, Path, std::string_view>;
      add_path_trace<Carried>(path, n);
    }
  }
  ZK_FIELD_COLD void add_sub_trace(std::string_view prefix, std::string_view name, std::size_t n) {
    writer_->trace.push_back({fmt::format("{}.{}", prefix, name), size(), n});
  }
  template <typename Path>
  ZK_FIELD_COLD void add_path_trace(Path path, std::size_t n) {
    if constexpr (std::is_invocable_v<Path&>) {
      writer_->trace.push_back({std::string(path()), size(), n});
    } else {
      writer_->trace.push_back({std::string(path), size(), n});
    }
  }
  // Room for n more bytes in the staging block (n at most its size).
  ZK_FIELD_INLINE std::uint8_t* stage(std::size_t n) {
    assert(n <= kStageBytes);
    if (kStageBytes - fill_ < n) [[unlikely]]
      flush();
    std::uint8_t* at = stage_.data() + fill_;
    fill_ += n;
    return at;
  }
  ZK_FIELD_INLINE void append(const std::uint8_t* data, std::size_t n) {
    if (n <= kStageBytes) {
      if (n != 0) std::memcpy(stage(n), data, n);
      return;
    }
    flush();
    make_snapshot_room(*writer_, n);
    writer_->buffer.insert(writer_->buffer.end(), data, data + n);
  }

  SnapshotWriter* writer_;
  bool named_;
  std::size_t fill_ = 0;
  std::array<std::uint8_t, kStageBytes + kStageSlack> stage_;
};

// A FieldOut seen with its mode fixed at compile time: the hot sections run as templates over
// ModeOut<true> and ModeOut<false> (see with_mode), so that compact mode carries no trace test and
// builds no path per field. Both write into the FieldOut's staging block.
//
// A function that writes many fields starts with `auto out = parent.nested();`. In compact mode that
// is a cursor of its own: it keeps the staging block's fill count in a local (a register), where a
// count read through a reference is reloaded after every store and chains each field behind the
// last, and hands the count back to its parent when it ends. While a nested cursor lives, its parent
// is not written to.
template <>
class ModeOut<true> : public FieldAppenders<ModeOut<true>> {
 public:
  explicit ModeOut(FieldOut& out) noexcept : out_(&out) {}
  ModeOut(const ModeOut&) = delete;
  ModeOut& operator=(const ModeOut&) = delete;

  [[nodiscard]] static constexpr bool named() noexcept { return true; }
  [[nodiscard]] ModeOut nested() noexcept { return ModeOut(*out_); }
  // Named mode has no room to make: a run is a nested cursor.
  [[nodiscard]] ModeOut run(std::size_t) noexcept { return ModeOut(*out_); }
  [[nodiscard]] SnapshotWriter& writer() { return out_->writer(); }
  [[nodiscard]] std::size_t size() const noexcept { return out_->size(); }

 private:
  friend class FieldAppenders<ModeOut<true>>;
  [[nodiscard]] static constexpr bool tracing() noexcept { return true; }
  template <typename Path>
  ZK_FIELD_INLINE void add_trace(const Path& path, std::size_t n) {
    out_->add_trace(path, n);
  }
  ZK_FIELD_INLINE std::uint8_t* stage(std::size_t n) { return out_->stage(n); }
  ZK_FIELD_INLINE void append(const std::uint8_t* data, std::size_t n) { out_->append(data, n); }

  FieldOut* out_;
};

template <>
class ModeOut<false> : public FieldAppenders<ModeOut<false>> {
 public:
  explicit ModeOut(FieldOut& out) noexcept : out_(&out), fill_(out.fill_), owner_fill_(&out.fill_) {}
  ~ModeOut() { *owner_fill_ = fill_; }
  ModeOut(const ModeOut&) = delete;
  ModeOut& operator=(const ModeOut&) = delete;

  [[nodiscard]] static constexpr bool named() noexcept { return false; }
  [[nodiscard]] ModeOut nested() noexcept { return ModeOut(out_, fill_, &fill_); }
  // A cursor over room for the next n bytes (at most the staging block), made at once.
  [[nodiscard]] StagedRun run(std::size_t n);
  // The writer with every staged byte in its buffer.
  [[nodiscard]] SnapshotWriter& writer() {
    fill_ = spill(*out_, fill_);
    return *out_->writer_;
  }
  [[nodiscard]] std::size_t size() const noexcept { return out_->writer_->buffer.size() + fill_; }

 private:
  friend class FieldAppenders<ModeOut<false>>;
  ModeOut(FieldOut* out, std::size_t fill, std::size_t* owner_fill) noexcept
      : out_(out), fill_(fill), owner_fill_(owner_fill) {}

  [[nodiscard]] static constexpr bool tracing() noexcept { return false; }
  template <typename Path>
  void add_trace(const Path&, std::size_t) {}
  // Flushes the staging block holding `fill` bytes; gives the new fill count (0).
  ZK_FIELD_COLD static std::size_t spill(FieldOut& out, std::size_t fill) {
    out.fill_ = fill;
    out.flush();
    return 0;
  }
  ZK_FIELD_INLINE std::uint8_t* stage(std::size_t n) {
    assert(n <= kStageBytes);
    if (kStageBytes - fill_ < n) [[unlikely]]
      fill_ = spill(*out_, fill_);
    std::uint8_t* at = out_->stage_.data() + fill_;
    fill_ += n;
    return at;
  }
  ZK_FIELD_INLINE void append(const std::uint8_t* data, std::size_t n) {
    if (n <= kStageBytes) {
      if (n != 0) std::memcpy(stage(n), data, n);
      return;
    }
    fill_ = spill(*out_, fill_);
    make_snapshot_room(*out_->writer_, n);
    out_->writer_->buffer.insert(out_->writer_->buffer.end(), data, data + n);
  }

  FieldOut* out_;
  std::size_t fill_;
  std::size_t* owner_fill_;  // where the count goes back to: the FieldOut's or the parent cursor's
};

class StagedGroup;

// Compact mode's cursor over room made at once in the staging block, for a record of known largest
// size. Its fields check only that they stay inside the room, on the crash path, so that nothing
// needs keeping across a flush: the values of a field group are loaded straight into their stores
// and the cursor stays in a register. It hands its count back to its parent when it ends, and
// while it lives its parent is not written to.
class StagedRun : public FieldAppenders<StagedRun> {
 public:
  StagedRun(std::uint8_t* base, std::size_t* fill, std::size_t n) noexcept
      : base_(base), at_(base + *fill), end_(at_ + n), fill_(fill) {}
  ~StagedRun() { *fill_ = static_cast<std::size_t>(at_ - base_); }
  StagedRun(const StagedRun&) = delete;
  StagedRun& operator=(const StagedRun&) = delete;

  [[nodiscard]] static constexpr bool named() noexcept { return false; }
  // A cursor over the next n bytes of this room (see StagedGroup).
  [[nodiscard]] StagedGroup run(std::size_t n);

 private:
  friend class FieldAppenders<StagedRun>;
  [[nodiscard]] static constexpr bool tracing() noexcept { return false; }
  template <typename Path>
  void add_trace(const Path&, std::size_t) {}
  ZK_FIELD_INLINE std::uint8_t* stage(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) [[unlikely]]
      overrun();
    std::uint8_t* at = at_;
    at_ += n;
    return at;
  }
  ZK_FIELD_INLINE void append(const std::uint8_t* data, std::size_t n) {
    if (n != 0) std::memcpy(stage(n), data, n);
  }
  [[noreturn]] ZK_FIELD_COLD static void overrun() {
    base::crash("a staged run of projection fields stays inside the room it made");
  }

  std::uint8_t* base_;
  std::uint8_t* at_;
  std::uint8_t* end_;
  std::size_t* fill_;
};

// A group of fields written one after another inside a staged run, with no field between them
// left out: the group's room is checked once against the run's, and since each of its fields lies
// at a fixed distance from the group's start, the compiler sees that each stays inside the group
// and drops the field's own check. Groups nest; while one lives, its parent is not written to.
class StagedGroup : public FieldAppenders<StagedGroup> {
 public:
  StagedGroup(std::uint8_t** owner_at, std::size_t n) noexcept
      : at_(*owner_at), end_(*owner_at + n), owner_at_(owner_at) {}
  ~StagedGroup() { *owner_at_ = at_; }
  StagedGroup(const StagedGroup&) = delete;
  StagedGroup& operator=(const StagedGroup&) = delete;

  [[nodiscard]] static constexpr bool named() noexcept { return false; }
  [[nodiscard]] StagedGroup run(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) [[unlikely]]
      overrun();
    return StagedGroup(&at_, n);
  }

 private:
  friend class FieldAppenders<StagedGroup>;
  [[nodiscard]] static constexpr bool tracing() noexcept { return false; }
  template <typename Path>
  void add_trace(const Path&, std::size_t) {}
  ZK_FIELD_INLINE std::uint8_t* stage(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) [[unlikely]]
      overrun();
    std::uint8_t* at = at_;
    at_ += n;
    return at;
  }
  ZK_FIELD_INLINE void append(const std::uint8_t* data, std::size_t n) {
    if (n != 0) std::memcpy(stage(n), data, n);
  }
  [[noreturn]] ZK_FIELD_COLD static void overrun() {
    base::crash("a group of projection fields stays inside the room it made");
  }

  std::uint8_t* at_;
  std::uint8_t* end_;
  std::uint8_t** owner_at_;  // the parent run's or group's cursor, which takes this one's back
};

inline StagedGroup StagedRun::run(std::size_t n) {
  if (static_cast<std::size_t>(end_ - at_) < n) [[unlikely]]
    overrun();
  return StagedGroup(&at_, n);
}

inline StagedRun ModeOut<false>::run(std::size_t n) {
  assert(n <= kStageBytes);
  if (kStageBytes - fill_ < n) [[unlikely]]
    fill_ = spill(*out_, fill_);
  return StagedRun(out_->stage_.data(), &fill_, n);
}

// Runs f with the FieldOut's mode fixed: f(ModeOut<true>&) in named mode, f(ModeOut<false>&) else.
template <typename F>
ZK_FIELD_INLINE void with_mode(FieldOut& out, F&& f) {
  if (out.named()) {
    ModeOut<true> named(out);
    f(named);
  } else {
    ModeOut<false> compact(out);
    f(compact);
  }
}

// The 32-bit word of an integer field, as `i32` and `u32` write it: the value modulo 2^32.
template <typename T>
[[nodiscard]] constexpr std::uint32_t word(T v) noexcept {
  static_assert(std::is_integral_v<T> && sizeof(T) <= 8);
  return static_cast<std::uint32_t>(v);
}

// A sub-path on a record prefix ("{}.{}"), formatted only when a trace entry needs it.
[[nodiscard]] constexpr SubPath on(std::string_view prefix, std::string_view name) noexcept {
  return {prefix, name};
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
