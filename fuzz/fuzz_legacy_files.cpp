// Legacy file inspection on arbitrary bytes (the first byte picks the kind): an accepted file is kept
// whole, and its counts agree with the layout of its kind.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/legacy_files.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/legacy_writer.h"

// Accepting or refusing the input are both fine; a run fails only when an accepted file breaks one
// of the size equations below.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  // Without a selector byte, data[0] would be read out of bounds and size - 1 would wrap around.
  if (size == 0) return 0;
  // The remainder keeps every selector in range: a first byte of 5 picks kind 2.
  const auto kind = static_cast<LegacyFileKind>(data[0] % 3);
  const zk::base::Bytes bytes(data + 1, size - 1);
  auto inspected = inspect_legacy_file(kind, bytes);
  // Runs for every kind and before the refusal check, so the two text readers also see records cut
  // from refused bytes.
  for (const zk::base::Bytes record : internet_directory_records(bytes)) {
    (void)directory_entry_first_text(record);
    (void)directory_entry_second_text(record);
  }
  if (!inspected) return 0;
  require(inspected->bytes.size() == bytes.size());
  if (kind == LegacyFileKind::InternetDirectory)
    require(inspected->record_count * kDirectoryRecordBytes == bytes.size());
  // Four bytes count per block on top of block_bytes, so two blocks add 8 even if one is empty.
  if (kind == LegacyFileKind::Session)
    require(inspected->block_bytes + 4 * inspected->block_count + kGameBlockBytes == bytes.size());
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  // The body is taken by value, so the selector goes in front of a copy; the numbers passed below
  // must stay in step with the remainder taken by the target.
  auto with_kind = [](std::uint8_t kind, std::vector<std::uint8_t> body) {
    body.insert(body.begin(), kind);
    return body;
  };
  GameBlockContent content;
  GameTeamSlot slot;
  slot.name = "Seed";
  content.slots[0] = slot;
  const std::vector<std::vector<std::uint8_t>> blocks = {{1, 2, 3}, {}};
  return {with_kind(0, write_legacy_session(write_game_block(content), blocks)),
          with_kind(1, write_statistics_file()), with_kind(2, write_numbered_internet_directory(3))};
}
