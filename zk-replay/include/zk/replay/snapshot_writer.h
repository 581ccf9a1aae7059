// The field writer of the state projection: one little-endian byte record that grows field by
// field, and in named mode a trace that names every field with its dotted path, offset and length.
// The two modes give the same bytes; compact mode formats no path at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::replay {

namespace detail {
class RecordDigestJob;
}

struct SnapshotFieldTrace {
  std::string path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  friend bool operator==(const SnapshotFieldTrace&, const SnapshotFieldTrace&) = default;
};

struct SnapshotWriter {
  std::vector<std::uint8_t> buffer;
  std::vector<SnapshotFieldTrace> trace;  // empty in compact mode
  bool named = true;
  // The digest that reads the finished front of the buffer on another thread while the record
  // grows, or null. While it is set, everything that grows the buffer calls make_snapshot_room
  // first, and bytes already in the buffer are never written again.
  detail::RecordDigestJob* digest = nullptr;
};

// Tells the digest reading this writer (if any) that the bytes in the buffer so far are final, and
// that n more are about to be appended: when they would move the buffer, the reader first stops
// reading it. Without a reader it does nothing.
void snapshot_room_for_reader(SnapshotWriter& writer, std::size_t n);
inline void make_snapshot_room(SnapshotWriter& writer, std::size_t n) {
  if (writer.digest != nullptr) snapshot_room_for_reader(writer, n);
}
// Tells the digest reading this writer (if any) that the first `end` bytes of the buffer are final,
// for a section that fills room it made at the end of the buffer piece by piece.
void snapshot_final_for_reader(SnapshotWriter& writer, std::size_t end);
inline void mark_snapshot_final(SnapshotWriter& writer, std::size_t end) {
  if (writer.digest != nullptr) snapshot_final_for_reader(writer, end);
}

// Appends the bytes; in named mode first records a trace entry with a copy of the fixed path.
void write_snapshot_field(SnapshotWriter& writer, std::string_view path, std::span<const std::uint8_t> bytes);
// The same for a path the caller formatted: it moves into the trace entry, or is released in compact
// mode.
void write_snapshot_field_named(SnapshotWriter& writer, std::string path,
                                std::span<const std::uint8_t> bytes);

}  // namespace zk::replay
