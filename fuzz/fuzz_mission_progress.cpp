// Mission progress files: any bytes are refused with one of the reader's sentences or decoded into a
// record that the writer turns back into the same bytes.
#include <cstdlib>
#include <cstring>

#include "fuzz_seeds.h"
#include "zk/mission_progress/mission_progress.h"

namespace mp = zk::mission_progress;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto progress = mp::decode_mission_progress(zk::base::Bytes(data, size));
  if (!progress) {
    if (progress.error().message().empty()) std::abort();
    return 0;
  }
  const auto bytes = mp::encode_mission_progress(*progress);
  if (size != bytes.size() || std::memcmp(bytes.data(), data, size) != 0) std::abort();
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  const auto add = [&](const mp::MissionProgress& progress) {
    const auto bytes = mp::encode_mission_progress(progress);
    seeds.emplace_back(bytes.begin(), bytes.end());
  };
  add(mp::MissionProgress{});
  mp::MissionProgress won;
  won.receipt = mp::MissionReceipt{{}, 7, 9, *mp::original_mission_number(45)};
  won.receipt->mission_identity.fill(0xA5);
  won.completed = (std::uint64_t{1} << 45) - 1;
  won.generation = 45;
  add(won);
  // A win part way through the first track: mission 3 completed with its receipt, mission 4 next.
  mp::MissionProgress third;
  third.receipt = mp::MissionReceipt{{}, 11, 12, *mp::original_mission_number(3)};
  third.receipt->mission_identity.fill(0x3C);
  third.completed = 0b111;
  third.generation = 3;
  third.next = *mp::original_mission_number(4);
  add(third);
  return seeds;
}
