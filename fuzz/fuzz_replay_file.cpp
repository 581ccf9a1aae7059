// Replay files on arbitrary bytes: the reader either refuses with an error text or gives a replay
// that validates and writes back to exactly the bytes it was read from; a recorded input record
// decodes only to what re-encodes to the same record.
#include <algorithm>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/replay/replay_file.h"

namespace {

using namespace zk::replay;

// The header the bytes themselves carry, so that most inputs get past the header comparison.
ReplayHeader header_of(std::span<const std::uint8_t> bytes) {
  ReplayHeader h;
  if (bytes.size() < 92) return h;
  for (std::size_t i = 0; i < 8; ++i) h.profile |= std::uint64_t{bytes[12 + i]} << (8 * i);
  for (std::size_t i = 0; i < 4; ++i) h.seed |= std::uint32_t{bytes[20 + i]} << (8 * i);
  std::copy_n(bytes.begin() + 24, 32, h.configuration_digest.begin());
  std::copy_n(bytes.begin() + 56, 32, h.resources_digest.begin());
  h.schema_version = 0;
  for (std::size_t i = 0; i < 4; ++i) h.schema_version |= std::uint32_t{bytes[88 + i]} << (8 * i);
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto read = read_replay(bytes, header_of(bytes), kReplayCeilings);
  if (!read) {
    require(read.error().text().starts_with(kReplayErrorPrefix));
  } else {
    require(validate_replay(*read, kReplayCeilings).has_value());
    auto written = write_replay(*read, kReplayCeilings);
    require(written.has_value() && std::equal(written->begin(), written->end(), bytes.begin(), bytes.end()));
  }
  std::span<const std::uint8_t> cursor = bytes.first(std::min<std::size_t>(size, kMaxInputRecordBytes));
  const std::size_t before = cursor.size();
  if (auto input = decode_recorded_input(cursor); input) {
    auto record = encode_recorded_input(*input);
    require(record.has_value() && record->size() == before - cursor.size() &&
            std::equal(record->begin(), record->end(), bytes.begin()));
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  ReplayHeader h;
  h.profile = 2;
  h.seed = 12345;
  h.configuration_digest.fill(7);
  h.resources_digest.fill(9);
  Replay replay{h, {}, {}};
  const std::vector<RecordedInput> inputs = {{0, 4, {}},  {2, 0, {}},   {3, 0, {5}}, {4, 0, {1, 1, 3, 4}},
                                             {10, 1, {}}, {19, 21, {}}, {20, 0, {}}, {20, 0, {1, 2, 3, 0}},
                                             {21, 3, {}}, {22, 255, {}}};
  std::uint64_t receipt = 0;
  for (const RecordedInput& input : inputs) {
    const bool routed = input.kind <= 2 || input.kind == 19 || input.kind == 22;
    replay.commands.push_back(
        {routed ? std::optional<std::uint64_t>(receipt) : std::nullopt, receipt / 2, receipt, 1, input});
    ++receipt;
  }
  replay.snapshots.push_back({0, {1, 2, 3, 4}});
  replay.snapshots.push_back({50, {5}});
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(write_replay(replay, kReplayCeilings).value());
  seeds.push_back(write_replay(Replay{h, {}, {}}, kReplayCeilings).value());
  seeds.push_back(encode_recorded_input({4, 0, {1, 2, 3, 4}}).value());
  return seeds;
}
