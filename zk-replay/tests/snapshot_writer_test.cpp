// The field writer's two modes and the record's size limit.
#include <gtest/gtest.h>

#include "zk/replay/snapshot_writer.h"
#include "zk/replay/state_projection.h"

namespace zk::replay {
namespace {

TEST(SnapshotWriter, NamedModeTracesEveryFieldAndCompactModeNone) {
  const std::uint8_t four[4] = {1, 2, 3, 4};
  const std::uint8_t one[1] = {9};
  SnapshotWriter named;
  write_snapshot_field(named, "schema.magic", four);
  write_snapshot_field_named(named, "cpu.words[0]", one);
  SnapshotWriter compact;
  compact.named = false;
  write_snapshot_field(compact, "schema.magic", four);
  write_snapshot_field_named(compact, "cpu.words[0]", one);

  EXPECT_EQ(named.buffer, compact.buffer);
  EXPECT_EQ(named.buffer, (std::vector<std::uint8_t>{1, 2, 3, 4, 9}));
  EXPECT_TRUE(compact.trace.empty());
  ASSERT_EQ(named.trace.size(), 2u);
  EXPECT_EQ(named.trace[0], (SnapshotFieldTrace{"schema.magic", 0, 4}));
  EXPECT_EQ(named.trace[1], (SnapshotFieldTrace{"cpu.words[0]", 4, 1}));
}

TEST(SnapshotWriter, AnEmptyFieldIsStillTraced) {
  SnapshotWriter w;
  write_snapshot_field_named(w, "config.teams[0].name", {});
  ASSERT_EQ(w.trace.size(), 1u);
  EXPECT_EQ(w.trace[0].length, 0u);
  EXPECT_TRUE(w.buffer.empty());
}

TEST(SnapshotLimit, TwoMebibytesAreAcceptedAndOneByteMoreIsRefused) {
  SnapshotWriter w;
  w.buffer.assign(2'097'152, 0);
  EXPECT_TRUE(check_snapshot_limit(w).has_value());
  w.buffer.push_back(0);
  const auto refused = check_snapshot_limit(w);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "The match snapshot exceeds the replay limit.");
}

}  // namespace
}  // namespace zk::replay
