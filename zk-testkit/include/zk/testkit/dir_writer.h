// Writes DIR archives for tests, fuzz seeds and benchmarks: payloads in the order added after the
// 12-byte header, then the index with its marker, 1,024 bucket heads and one node per entry. The
// writer takes names and placements as given, valid or not, so that tests can also build the
// broken archives the reader must refuse; the returned layout says where everything went.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::testkit {

struct DirWriterEntry {
  std::string name;  // written as given, followed by its zero byte and padding
  std::vector<std::uint8_t> payload;
  // Written here instead of after the previous payload (for overlapping or shared offsets).
  std::optional<std::uint32_t> payload_offset;
  // Chained into this bucket instead of the one its name hashes to.
  std::optional<std::uint16_t> bucket;
};

// A written archive and where its parts lie.
struct DirImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t index_offset = 0;
  // Per entry in the order added: node offset from the index start, payload offset from the file start.
  std::vector<std::uint32_t> node_offsets;
  std::vector<std::uint32_t> payload_offsets;

  // Offset from the file start of entry `i`'s node.
  [[nodiscard]] std::size_t node_position(std::size_t i) const { return index_offset + node_offsets[i]; }
  // Offset from the file start of bucket `b`'s head.
  [[nodiscard]] std::size_t bucket_head_position(std::size_t b) const { return index_offset + 4 + 4 * b; }
  void patch_u32_le(std::size_t offset, std::uint32_t value);
};

class DirWriter {
 public:
  DirWriter& add(std::string_view name, std::span<const std::uint8_t> payload);
  DirWriter& add(std::string_view name, std::string_view payload);
  DirWriter& add(DirWriterEntry entry);
  // Leaves `count` zero bytes that no payload covers before the next payload (or before the index).
  DirWriter& gap(std::size_t count);

  // Nodes are laid out bucket by bucket, each chain in the order its entries were added.
  [[nodiscard]] DirImage build() const;
  [[nodiscard]] std::vector<std::uint8_t> bytes() const { return build().bytes; }

 private:
  struct Item {
    DirWriterEntry entry;
    std::size_t gap_before = 0;
  };
  std::vector<Item> items_;
  std::size_t pending_gap_ = 0;
};

// A payload of `length` bytes (at least 8) that starts like a record of the earlier game's formats:
// the four-byte `magic`, then its own length field (`declared`, by default `length`), then filler.
[[nodiscard]] std::vector<std::uint8_t> nested_record(std::string_view magic, std::uint32_t length,
                                                      std::optional<std::uint32_t> declared = std::nullopt);

}  // namespace zk::testkit
