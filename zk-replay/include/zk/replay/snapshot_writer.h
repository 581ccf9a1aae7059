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
};

// Appends the bytes; in named mode first records a trace entry with a copy of the fixed path.
void write_snapshot_field(SnapshotWriter& writer, std::string_view path, std::span<const std::uint8_t> bytes);
// The same for a path the caller formatted: it moves into the trace entry, or is released in compact
// mode.
void write_snapshot_field_named(SnapshotWriter& writer, std::string path,
                                std::span<const std::uint8_t> bytes);

}  // namespace zk::replay
