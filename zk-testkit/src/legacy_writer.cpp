// Legacy session, statistics and internet directory writers.
#include "zk/testkit/legacy_writer.h"

#include <fmt/format.h>

#include "text_window.h"
#include "zk/base/bytes.h"

namespace zk::testkit {

// Builds legacy session, statistics and internet directory files as plain bytes. A session opens
// with the game block exactly as given, and each further block follows behind its own u32 length.
// The numbered directory makes its contents and leaves the layout to write_internet_directory.
std::vector<std::uint8_t> write_legacy_session(std::span<const std::uint8_t> game_block,
                                               std::span<const std::vector<std::uint8_t>> blocks) {
  zk::base::ByteWriter out;
  out.raw(game_block);
  for (const auto& block : blocks) out.u32_le(static_cast<std::uint32_t>(block.size())).raw(block);
  return std::move(out).take();
}

std::vector<std::uint8_t> write_statistics_file(std::size_t length) {
  std::vector<std::uint8_t> out(length, 0);
  // The cast keeps the low byte, so index 37 gives 259, stored as 3, and the pattern repeats every
  // 256 bytes.
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<std::uint8_t>(i * 7);
  return out;
}

std::vector<std::uint8_t> write_internet_directory(std::span<const DirectoryRecordContent> records) {
  std::vector<std::uint8_t> out;
  for (const DirectoryRecordContent& content : records) {
    // The filler goes in first; the two text windows end at byte 82, so the rest of the record
    // keeps it.
    std::vector<std::uint8_t> record(348, content.filler);
    put_text_window(record, 0, 33, content.label);
    put_text_window(record, 33, 49, content.host);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

std::vector<std::uint8_t> write_numbered_internet_directory(std::size_t count) {
  std::vector<DirectoryRecordContent> records(count);
  for (std::size_t i = 0; i < count; ++i) {
    records[i].label = fmt::format("Server {}", i + 1);
    records[i].host = fmt::format("host{}.example", i + 1);
    records[i].filler = 0x5A;
  }
  return write_internet_directory(records);
}

}  // namespace zk::testkit
