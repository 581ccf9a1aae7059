// The replay file check's sentences and range, and verified playback of the scripted match on a
// second runtime built from the same recipe: the whole replay completes, a changed input diverges at
// the first snapshot after it, and a replay of another match is refused before anything is played.
#include "zk/replay/replay_verification.h"

#include <gtest/gtest.h>

#include "recorded_match.h"
#include "zk/runtime/match_runtime.h"

namespace zk::replay {
namespace {

using testing::cut_at_final_snapshot;
using testing::flip_first_aim_press;
using testing::recorded;
using testing::Recorded;
using testing::Verified;
using testing::verify;

// The identity written into the hand-made files and the default to check them against.
// `schema_version` keeps its default, which the mismatch test expects to see printed as v37.
ReplayIdentity check_identity() {
  ReplayIdentity h;
  h.profile = 3;
  h.seed = 4242;
  h.configuration_digest.fill(7);
  h.resources_digest.fill(8);
  return h;
}

// A replay of `check_identity()` with inputs at `input_ticks` and snapshots at `snapshot_ticks`.
std::vector<std::uint8_t> file_with(std::vector<std::uint64_t> input_ticks,
                                    std::vector<std::uint64_t> snapshot_ticks) {
  // Receipts count up from 0, so only the ticks chosen by a test can break a rule. The input `{2,
  // 0, {}}` takes one byte in the file, and the receipt offset computed further down depends on
  // that.
  Replay r{check_identity(), {}, {}};
  std::uint64_t receipt = 0;
  for (std::uint64_t tick : input_ticks) r.commands.push_back({std::nullopt, tick, receipt++, 0, {2, 0, {}}});
  for (std::uint64_t tick : snapshot_ticks) r.snapshots.push_back({tick, {1, 2, 3}});
  return write_replay(r, kReplayCeilings).value();
}

std::string check_text(const std::vector<std::uint8_t>& bytes,
                       const ReplayIdentity& identity = check_identity()) {
  std::expected<Replay, std::string> checked = check_replay_file(bytes, identity);
  return checked ? std::string("ok") : checked.error();
}

// Overwrites in place, lowest byte first, and never grows the vector, so `at + width` must lie
// within it. 262'145 with width 4 becomes 01 00 04 00.
void put_le(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(CheckReplayFile, EachReaderFailureHasItsSentence) {
  const std::vector<std::uint8_t> good = file_with({3, 5}, {10});
  ASSERT_EQ(check_text(good), "ok");
  struct Case {
    const char* name;
    std::size_t at;
    std::uint64_t value;
    std::size_t width;
    std::string_view expected;
  };
  // Offsets into the 100-byte header: the magic starts at 0, the version at 8, the tick rate at 10
  // and the command count at 92. The count is one over the limit while the file holds only two
  // commands, so the limit must be tested before the records are read, or another failure would be
  // reported first.
  const std::vector<Case> cases = {
      {"magic", 0, 'X', 1, "Invalid replay file: missing ZKREPLAY header."},
      {"version", 8, 2, 2, "Incompatible replay format version 2 (expected 1)."},
      {"tick rate", 10, 60, 2, "Incompatible replay tick rate 60 Hz (expected 50 Hz)."},
      {"command count", 92, 262'145, 4, "Replay exceeds supported limit (262145 > 262144)."},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    put_le(bytes, c.at, c.value, c.width);
    EXPECT_EQ(check_text(bytes), c.expected) << c.name;
  }
  EXPECT_EQ(check_text(std::vector<std::uint8_t>(good.begin(), good.end() - 1)),
            "Malformed replay file: data is truncated.");
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  EXPECT_EQ(check_text(trailing), "Malformed replay file: unexpected trailing bytes.");
  // Two inputs with the same receipt: a failure without a sentence of its own.
  std::vector<std::uint8_t> bytes = good;
  // The header, the first record (length, 25-byte body head, one-byte input), the second's length
  // and tick.
  const std::size_t second_receipt = 100 + 30 + 4 + 8;
  // Offset 142: 100 + 30 reaches the second record, 4 skips its length and 8 its tick. The receipt
  // there goes from 1 to 0, equal to the first, which shows that receipts must rise strictly.
  put_le(bytes, second_receipt, 0, 8);
  EXPECT_EQ(check_text(bytes), "Malformed replay file: ReceiptOrder { previous: 0, actual: 0 }.");
}

TEST(CheckReplayFile, MismatchNamesTheFieldsThatDiffer) {
  const std::vector<std::uint8_t> good = file_with({}, {10});
  ReplayIdentity seed = check_identity();
  seed.seed = 17;
  EXPECT_EQ(check_text(good, seed), "Incompatible replay: mismatch in seed (file 4242, current 17).");
  ReplayIdentity all = seed;
  all.schema_version = 36;
  all.profile = 9;
  // One bit changes in the last byte of this digest and one in the first byte of the next, so a
  // comparison that left out either end would miss a field.
  all.configuration_digest[31] ^= 1;
  all.resources_digest[0] ^= 1;
  EXPECT_EQ(check_text(good, all),
            "Incompatible replay: mismatch in snapshot version (file v37, current v36), engine profile, seed "
            "(file 4242, current 17), match configuration, game assets/resources.");
  // A header too short to compare field by field.
  EXPECT_EQ(replay_mismatch_message(std::span(good).first(91), seed), kGenericMismatchMessage);
  // No field differs here, so there is nothing to name and the generic sentence is the fallback.
  EXPECT_EQ(replay_mismatch_message(good, check_identity()), kGenericMismatchMessage);
}

TEST(CheckReplayFile, RangeOfTheFinalSnapshotAndTheInputs) {
  EXPECT_EQ(check_text(file_with({1}, {})), kNoFinalSnapshotMessage);
  EXPECT_EQ(check_text(file_with({}, {1'000'000})), "ok");
  EXPECT_EQ(check_text(file_with({}, {1'000'001})), kReplayRangeMessage);
  EXPECT_EQ(check_text(file_with({50}, {10, 50})), "ok");
  // Inputs are measured against the final snapshot, not the first: 50 is accepted although a
  // snapshot at 10 precedes it, and 51 is one tick too late.
  EXPECT_EQ(check_text(file_with({51}, {10, 50})), kReplayRangeMessage);
}

TEST(ReplayVerification, TheRecordedMatchReproducesEverySnapshot) {
  const Recorded& r = recorded();
  ASSERT_GT(r.replay.commands.size(), 10u);
  ASSERT_GT(r.replay.snapshots.size(), 1u);
  // The whole recording survives the file unchanged.
  const std::vector<std::uint8_t> whole = write_replay(r.replay, kReplayCeilings).value();
  ASSERT_EQ(read_replay(whole, r.header, kReplayCeilings).value(), r.replay);
  // `check_replay_file` refuses inputs later than the final snapshot, so a recording that goes on
  // past it has to be cut before it can pass.
  const Replay replay = cut_at_final_snapshot(r.replay);
  const std::vector<std::uint8_t> bytes = write_replay(replay, kReplayCeilings).value();
  const Replay checked = check_replay_file(bytes, r.header).value();
  const Verified v = verify(checked);
  EXPECT_EQ(v.state, VerificationState::kCompleted);
  EXPECT_EQ(v.verified, replay.snapshots.size());
  EXPECT_EQ(v.tick, replay.snapshots.back().tick);
  EXPECT_EQ(v.digest,
            canonical_projection_digest(r.header, replay.snapshots.back(), kReplayCeilings).value());
}

TEST(ReplayVerification, AChangedInputDivergesAtTheFirstLaterSnapshot) {
  const Recorded& r = recorded();
  const Replay replay = cut_at_final_snapshot(r.replay);
  std::vector<std::uint8_t> bytes = write_replay(replay, kReplayCeilings).value();
  // The change is made in the written bytes, with `replay` as the guide to them, so both must
  // describe the same commands. The result still passes the file check; only playback reveals it.
  const std::optional<std::uint64_t> changed = flip_first_aim_press(bytes, replay);
  ASSERT_TRUE(changed.has_value());
  const Verified v = verify(check_replay_file(bytes, r.header).value());
  ASSERT_EQ(v.state, VerificationState::kDiverged);
  std::uint64_t expected_tick = 0;
  std::uint64_t expected_count = 0;
  for (const ReplaySnapshot& s : replay.snapshots) {
    ++expected_count;
    // A snapshot at the very tick of the change is still expected to match, hence `>`. With
    // snapshots at 100, 200 and 300 and a change at 200, the divergence is expected at 300 with a
    // count of 3, because the differing snapshot is counted too.
    if (s.tick > *changed) {
      expected_tick = s.tick;
      break;
    }
  }
  EXPECT_EQ(v.tick, expected_tick);
  EXPECT_EQ(v.verified, expected_count);
  ASSERT_TRUE(v.report.has_value());
  ASSERT_TRUE(v.report->offset.has_value());
  EXPECT_TRUE(v.report->path.has_value());
}

TEST(ReplayVerification, BeginRefusesBeforeAnythingIsPlayed) {
  const Recorded& r = recorded();
  const Replay replay = cut_at_final_snapshot(r.replay);
  // One runtime serves the four refusals below, so the checks at the end cover whatever any of
  // them might have left behind.
  runtime::testing::TestMatch match(runtime::testing::armed_recipe(2), false);
  match.state().services.clock = nullptr;
  runtime::ReplayRecorder* before = match.state().services.recorder;
  const auto begin_text = [&](Replay candidate) {
    std::expected<ReplayVerification, std::string> v = begin_replay_verification(*match.runtime, candidate);
    return v ? std::string("ok") : v.error();
  };
  Replay other = replay;
  other.header.seed ^= 1;
  EXPECT_EQ(begin_text(other), kIdentityIncompatibleMessage);
  Replay disorder = replay;
  disorder.commands[1].receipt = disorder.commands[0].receipt;
  // Only the start is compared, since the receipts later in the message depend on the recording.
  EXPECT_EQ(begin_text(disorder).rfind("invalid or incompatible Ostrel replay: ReceiptOrder", 0), 0u);
  Replay late = replay;
  // Moving the last command one tick past the final snapshot keeps the commands in tick order, so
  // only the range rule is broken.
  late.commands.back().tick = replay.snapshots.back().tick + 1;
  EXPECT_EQ(begin_text(late), kReplayRangeMessage);
  Replay empty = replay;
  empty.snapshots.clear();
  EXPECT_EQ(begin_text(empty), kNoFinalSnapshotMessage);
  // Nothing of the runtime was touched by the refusals.
  EXPECT_EQ(match.state().services.recorder, before);
  EXPECT_EQ(runtime::engine_next_tick(match.engine()), 0u);
}

}  // namespace
}  // namespace zk::replay
