// The field writer's two modes, the staged runs and groups of fields, and the record's size limit.
#include <gtest/gtest.h>

#include <vector>

#include "field_out.h"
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

// Groups inside a run, nested too, write their fields in order, and the run and its parent go on
// after them; a group larger than what is left of its run or its parent group ends on the crash
// path before it writes.
TEST(StagedGroup, GroupsWriteInOrderInsideTheirRunAndOneTooLargeCrashes) {
  SnapshotWriter w;
  w.named = false;
  {
    detail::FieldOut out(w);
    detail::ModeOut<false> mode(out);
    mode.u8("", 1);
    {
      auto run = mode.run(12);
      {
        auto g = run.run(5);
        g.u8("", 2);
        auto inner = g.run(4);
        inner.u32("", 0x06050403);
      }
      run.u32("", 0x0A090807);
      auto g = run.run(3);
      g.u8("", 11);
      g.u8("", 12);
      g.u8("", 13);
    }
    mode.u8("", 14);
  }
  EXPECT_EQ(w.buffer, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));

  EXPECT_DEATH(
      {
        SnapshotWriter d;
        d.named = false;
        detail::FieldOut out(d);
        detail::ModeOut<false> mode(out);
        auto run = mode.run(8);
        run.u32("", 1);
        auto g = run.run(5);
        g.u8("", 2);
      },
      "a staged run of projection fields stays inside the room it made");
  EXPECT_DEATH(
      {
        SnapshotWriter d;
        d.named = false;
        detail::FieldOut out(d);
        detail::ModeOut<false> mode(out);
        auto run = mode.run(8);
        auto g = run.run(6);
        g.u8("", 1);
        auto inner = g.run(6);
        inner.u8("", 2);
      },
      "a group of projection fields stays inside the room it made");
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
