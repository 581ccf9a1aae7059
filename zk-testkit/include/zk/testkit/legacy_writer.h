// Writers of the earlier game's saved sessions (a GAME block followed by length-prefixed blocks),
// statistics files and internet directories (348-byte server records).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zk::testkit {

[[nodiscard]] std::vector<std::uint8_t> write_legacy_session(
    std::span<const std::uint8_t> game_block, std::span<const std::vector<std::uint8_t>> blocks);
[[nodiscard]] std::vector<std::uint8_t> write_statistics_file(std::size_t length = 4572);

// Texts are cut at their windows (33 and 49 bytes); a text as long as its window has no terminator.
struct DirectoryRecordContent {
  std::string label;
  std::string host;
  std::uint8_t filler = 0;  // the uninterpreted rest of the record
};

[[nodiscard]] std::vector<std::uint8_t> write_internet_directory(
    std::span<const DirectoryRecordContent> records);
// `count` records labelled "Server 1", "Server 2", ...
[[nodiscard]] std::vector<std::uint8_t> write_numbered_internet_directory(std::size_t count);

}  // namespace zk::testkit
