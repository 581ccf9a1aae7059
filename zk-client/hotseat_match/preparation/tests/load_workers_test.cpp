// The asset load job and the replay preparation's searches over recorded segments and inputs.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "preparation_fixture.h"
#include "zk/preparation/load_workers.h"

namespace zk::preparation {
namespace {

TEST(AssetLoadJob, ReadsTheFileOrSaysWhy) {
  test::PreparationFolder folder;
  // The job takes this flag as its cancel signal, so false lets the read go ahead.
  const std::atomic<bool> go{false};
  const AssetLoadResult read = run_asset_load_job(*folder.store, testkit::kMatchLandscape, go);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->bytes, start_order::test::flat_landscape());
  const AssetLoadResult missing = run_asset_load_job(*folder.store, "Data/None.lnd", go);
  ASSERT_FALSE(missing.has_value());
  // Only the file name is looked for, so the rest of the sentence can change without breaking this
  // test.
  EXPECT_NE(missing.error().find("None.lnd"), std::string::npos) << missing.error();
}

TEST(AssetLoadJob, CancelledBeforeItStartsReadsNothing) {
  test::PreparationFolder folder;
  const std::atomic<bool> cancel{true};
  // Even a path that would fail gives the cancellation sentence: nothing was read.
  for (const std::string_view path : {testkit::kMatchLandscape, std::string_view("Data/None.lnd")}) {
    const AssetLoadResult read = run_asset_load_job(*folder.store, path, cancel);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), kLoadCancelledText);
  }
}

TEST(ReplaySegments, FirstSegmentHoldingTheCheckpoint) {
  // Each segment is a label, its first tick and its length, with the end excluded: a holds 0 to
  // 99, b 100 to 149 and c 120 to 619, so b and c overlap. The last starts five below the largest
  // 64-bit tick, where first tick plus length wraps round to 94; a search comparing against that
  // sum would miss it.
  const std::vector<ReplaySegment> segments = {
      {{'a'}, 0, 100}, {{'b'}, 100, 50}, {{'c'}, 120, 500}, {{'d'}, ~std::uint64_t{0} - 5, 100}};
  struct Case {
    std::optional<ReplayCheckpoint> checkpoint;
    std::optional<std::vector<std::uint8_t>> label;
  };
  // Tick 130 lies in both b and c and the earlier entry wins; 150 is just past b, so c is found.
  // Tick 620 is c's excluded end and far below d, so nothing matches.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {ReplayCheckpoint{0, 7}, std::vector<std::uint8_t>{'a'}},
      {ReplayCheckpoint{99, 7}, std::vector<std::uint8_t>{'a'}},
      {ReplayCheckpoint{100, 7}, std::vector<std::uint8_t>{'b'}},
      {ReplayCheckpoint{130, 7}, std::vector<std::uint8_t>{'b'}},
      {ReplayCheckpoint{150, 7}, std::vector<std::uint8_t>{'c'}},
      {ReplayCheckpoint{620, 7}, std::nullopt},
      {ReplayCheckpoint{~std::uint64_t{0}, 7}, std::vector<std::uint8_t>{'d'}},
  };
  for (const Case& c : cases) {
    const auto found = find_replay_segment(42, segments, c.checkpoint);
    ASSERT_EQ(found.has_value(), c.label.has_value());
    if (!found) continue;
    // The 42 and the checkpoint's 7 come back unchanged beside the label and tick.
    EXPECT_EQ(*found, (ReplaySegmentMatch{*c.label, 42, c.checkpoint->tick, 7}));
  }
}

RecordedInput input(std::uint64_t tick, std::uint8_t byte) {
  return RecordedInput{tick, {byte}};
}

TEST(ReplayAnchor, AcceptedInputsArePrefixOfTheRecording) {
  const std::vector<RecordedInput> recorded = {input(3, 1), input(5, 2), input(9, 3)};
  // Every recorded input accepted: the lists agree entry for entry and no entry past the end of
  // either is looked at.
  EXPECT_TRUE(check_accepted_prefix(recorded, recorded).has_value());
  EXPECT_TRUE(check_accepted_prefix(std::span(recorded).first(2), recorded).has_value());
  const std::vector<RecordedInput> longer = {input(3, 1), input(5, 2), input(9, 3), input(12, 4)};
  // An accepted list longer than the recording also passes: only the three entries both lists have
  // are compared.
  EXPECT_TRUE(check_accepted_prefix(longer, recorded).has_value());
  EXPECT_TRUE(check_accepted_prefix({}, recorded).has_value());
  const std::vector<RecordedInput> first_differs = {input(3, 9)};
  EXPECT_EQ(check_accepted_prefix(first_differs, recorded).error(), kReplayAnchorText);
  // The first entry agrees and the second differs only in its tick, 6 against 5, so ticks count as
  // well as bytes.
  const std::vector<RecordedInput> tick_differs = {input(3, 1), input(6, 2)};
  EXPECT_EQ(check_accepted_prefix(tick_differs, recorded).error(), kReplayAnchorText);
}

TEST(ReplayAnchor, FirstInputAfterATick) {
  // Two inputs share tick 5. The result is the index of the first input strictly later than the
  // tick, so 5 skips both and gives 3.
  const std::vector<RecordedInput> recorded = {input(3, 1), input(5, 2), input(5, 3), input(9, 4)};
  EXPECT_EQ(first_input_after(recorded, 0), 0u);
  EXPECT_EQ(first_input_after(recorded, 3), 1u);
  EXPECT_EQ(first_input_after(recorded, 5), 3u);
  // With no later input the result is the list's size, which is not a valid index.
  EXPECT_EQ(first_input_after(recorded, 9), 4u);
  EXPECT_EQ(first_input_after({}, 9), 0u);
}

}  // namespace
}  // namespace zk::preparation
