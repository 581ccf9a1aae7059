// The two field appenders every section writes through.
#include "zk/replay/snapshot_writer.h"

#include <utility>

namespace zk::replay {

void write_snapshot_field(SnapshotWriter& writer, std::string_view path,
                          std::span<const std::uint8_t> bytes) {
  // The trace entry takes the buffer's size as the field's offset, so it is pushed before the
  // insert: a 4-byte field that follows 8 bytes is traced as offset 8, length 4.
  if (writer.named) writer.trace.push_back({std::string(path), writer.buffer.size(), bytes.size()});
  make_snapshot_room(writer, bytes.size());
  writer.buffer.insert(writer.buffer.end(), bytes.begin(), bytes.end());
}

void write_snapshot_field_named(SnapshotWriter& writer, std::string path,
                                std::span<const std::uint8_t> bytes) {
  // Takes over the caller's string, so a path built for one field moves into the trace without a
  // copy.
  if (writer.named) writer.trace.push_back({std::move(path), writer.buffer.size(), bytes.size()});
  make_snapshot_room(writer, bytes.size());
  writer.buffer.insert(writer.buffer.end(), bytes.begin(), bytes.end());
}

}  // namespace zk::replay
