// Determinism golden of recording: the scripted hotseat match recorded through the runtime, with its
// commands and its snapshots every 100 ticks, writes to the same replay bytes in every build type.
#include <gtest/gtest.h>

#include "recorded_match.h"
#include "zk/base/sha256.h"

namespace zk::replay {
namespace {

constexpr std::uint64_t kRecordedReplayDigest = 0x98ab78959ec94000ull;

TEST(ReplayGolden, ScriptedMatchRecordsTheSameReplay) {
  const std::vector<std::uint8_t> bytes = write_replay(testing::recorded().replay, kReplayCeilings).value();
  const base::Digest digest = base::sha256(bytes);
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i) head = (head << 8) | digest[i];
  EXPECT_EQ(head, kRecordedReplayDigest) << std::hex << "0x" << head << std::dec << " bytes " << bytes.size();
}

}  // namespace
}  // namespace zk::replay
