/*
 * Checks how a live match becomes comparable evidence: its state is projected to bytes, the bytes
 * are hashed together with a header and a tick, and two lists of snapshots are searched for their
 * first difference. The digest test builds the hashed input by hand, which fixes its layout. The
 * projection test keeps one match throughout, first with no pending input and then with one, and
 * ends by requiring that the direct digest of the state equals the digest of its projected bytes.
 */
#include "zk/replay/runtime_projection.h"

#include <gtest/gtest.h>

#include "runtime_test_support.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"

namespace zk::replay {
namespace {

ReplayHeader digest_header() {
  ReplayHeader h;
  h.profile = 3;
  h.seed = 99;
  h.configuration_digest.fill(0x11);
  h.resources_digest.fill(0x22);
  return h;
}

// Reads eight bytes, lowest first, starting `from_end` bytes before the end: 8 gives the last
// word, 16 the one before it. `from_end` must be at least 8 and no larger than the buffer, or the
// index leaves the vector.
std::uint64_t tail_word(const std::vector<std::uint8_t>& bytes, std::size_t from_end) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v |= std::uint64_t{bytes[bytes.size() - from_end + i]} << (8 * i);
  return v;
}

TEST(CanonicalDigest, CoversTheLabelTheHeaderTheTickAndTheBytes) {
  const ReplayHeader h = digest_header();
  std::vector<std::uint8_t> expected_input(kCanonicalLabel.begin(), kCanonicalLabel.end());
  expected_input.push_back(0);
  // The profile takes eight bytes, lowest first. After it come the seed in four, the two 32-byte
  // digests, the schema version 37 in four, the tick in eight and four zero bytes for the empty
  // snapshot. Reordering or resizing a field changes the digest.
  for (int i = 0; i < 8; ++i) expected_input.push_back(static_cast<std::uint8_t>(i == 0 ? 3 : 0));
  expected_input.insert(expected_input.end(), {99, 0, 0, 0});
  expected_input.insert(expected_input.end(), 32, 0x11);
  expected_input.insert(expected_input.end(), 32, 0x22);
  expected_input.insert(expected_input.end(), {37, 0, 0, 0});
  for (int i = 0; i < 8; ++i) expected_input.push_back(static_cast<std::uint8_t>(i == 0 ? 10 : 0));
  expected_input.insert(expected_input.end(), 4, 0);
  const auto empty = canonical_projection_digest(h, ReplaySnapshot{10, {}}, kReplayCeilings);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, base::sha256(expected_input));
  EXPECT_NE(*canonical_projection_digest(h, ReplaySnapshot{11, {}}, kReplayCeilings), *empty);
  EXPECT_EQ(
      canonical_projection_digest(h, ReplaySnapshot{1, std::vector<std::uint8_t>(2'097'153)}, kReplayCeilings)
          .error()
          .text(),
      "invalid or incompatible replay: Limit { actual: 2097153, maximum: 2097152 }");
}

TEST(SnapshotComparison, FindsTheFirstDivergence) {
  const std::vector<ReplaySnapshot> recorded = {{10, {1, 2}}, {20, {3}}};
  const std::vector<ReplaySnapshot> replayed = {{10, {1, 2}}, {30, {3}}};
  auto d = compare_snapshots(recorded, replayed, kReplayCeilings).value();
  ASSERT_TRUE(d.has_value());
  // Ticks 20 and 30 do not pair up. The earlier one is reported, present in the recording and
  // absent from the replay, with no offset or byte values because there are no two buffers to
  // compare.
  EXPECT_EQ(*d, (SnapshotDivergence{std::nullopt, 20, std::nullopt, std::nullopt, true, false}));
  EXPECT_FALSE(compare_snapshots(recorded, recorded, kReplayCeilings).value().has_value());
  const std::vector<ReplaySnapshot> one = {{5, {}}};
  EXPECT_EQ(*compare_snapshots(one, {}, kReplayCeilings).value(),
            (SnapshotDivergence{std::nullopt, 5, std::nullopt, std::nullopt, true, false}));
  const std::vector<ReplaySnapshot> longer = {{10, {1, 2, 9}}};
  // The shared bytes 1, 2 agree, so the difference lies at offset 2, where the recording has no
  // byte and the replay has 9.
  EXPECT_EQ(*compare_snapshots(std::span(recorded).first(1), longer, kReplayCeilings).value(),
            (SnapshotDivergence{2, 10, std::nullopt, 9, true, true}));
  const std::vector<ReplaySnapshot> changed = {{10, {1, 7}}};
  EXPECT_EQ(*compare_snapshots(std::span(recorded).first(1), changed, kReplayCeilings).value(),
            (SnapshotDivergence{1, 10, 2, 7, true, true}));
  const std::vector<ReplaySnapshot> disorder = {{10, {}}, {10, {}}};
  // The buffers at tick 10 differ as well, but the repeated tick makes the whole list unusable and
  // the error takes precedence over a divergence.
  EXPECT_EQ(compare_snapshots(recorded, disorder, kReplayCeilings).error().text(),
            "invalid or incompatible replay: TickOrder { previous: 10, actual: 10 }");
}

TEST(RuntimeProjection, AppendsTheRuntimeFieldsAfterTheEngine) {
  runtime::testing::TestMatch match(runtime::testing::armed_recipe(2), false);
  runtime::MatchRuntimeState& state = match.state();
  state.pointer_aim = 255;
  auto named = project_runtime_state(state, nullptr);
  ASSERT_TRUE(named.has_value()) << named.error();
  // No pending input: the projection ends with the pending count of 0, after the aim of −1.
  EXPECT_EQ(tail_word(named->buffer, 8), 0u);
  // An aim of 255 comes out as eight 0xFF bytes, as a signed byte of −1 does when widened to 64
  // bits.
  EXPECT_EQ(tail_word(named->buffer, 16), ~std::uint64_t{0});
  EXPECT_EQ(named->trace.back().path, "runtime.pending.count");
  const auto ordinal =
      std::find_if(named->trace.begin(), named->trace.end(),
                   [](const SnapshotFieldTrace& t) { return t.path == "runtime.input_ordinal.present"; });
  ASSERT_NE(ordinal, named->trace.end());
  EXPECT_EQ(named->buffer[ordinal->offset], 0);
  for (std::size_t i = 1; i <= 8; ++i) EXPECT_EQ(named->buffer[ordinal->offset + i], 0);
  // An absent ordinal still takes its eight bytes, as zeros after the presence byte. Offset + 3
  // falls inside them, so the lookup must find the field that covers an offset, not just one that
  // starts there.
  EXPECT_EQ(field_at_offset(named->trace, ordinal->offset + 3), "runtime.input_ordinal");

  // A pending input with a router ordinal projects as a record whose body byte 24 is 1.
  ASSERT_TRUE(match.runtime
                  ->submit_control_input(
                      runtime::ControlInput{runtime::engine_next_tick(match.engine()), state.epoch, 1,
                                            static_cast<std::uint8_t>(runtime::ControlSubKind::kPress), 4})
                  .has_value());
  ASSERT_EQ(state.pending.size(), 1u);
  auto with_pending = project_runtime_state(state, nullptr);
  ASSERT_TRUE(with_pending.has_value());
  const SnapshotFieldTrace& record = with_pending->trace.back();
  EXPECT_EQ(record.path, "runtime.pending[0]");
  // The 4 skips the record's length, whose first byte is then `body[-4]`. The bound of 33 is room
  // for the 25-byte head and an eight-byte ordinal.
  const std::uint8_t* body = with_pending->buffer.data() + record.offset + 4;
  EXPECT_GE(body[-4], 33);
  EXPECT_EQ(body[24], 1);
  // Compact and named projections are the same bytes.
  ReplayCache cache;
  // Passing a cache selects the compact form without a trace; passing null, as above, gives the
  // named one.
  auto compact = project_runtime_state(state, &cache);
  ASSERT_TRUE(compact.has_value());
  EXPECT_EQ(compact->buffer, with_pending->buffer);
  EXPECT_TRUE(compact->trace.empty());
  EXPECT_EQ(cache.last_length, compact->buffer.size());

  const auto digest = runtime_projection_digest(digest_header(), 4, state);
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(*digest, *canonical_projection_digest(digest_header(), ReplaySnapshot{4, compact->buffer},
                                                  kReplayCeilings));
}

}  // namespace
}  // namespace zk::replay
