// The results-control record: a fresh record for another round, settles that match their request
// or are ignored, the cut of long failure sentences and the reset of the seed entry.
#include "zk/results_controls/results_control_state.h"

#include <gtest/gtest.h>

#include <string>

#include "zk/ui/context.h"
#include "zk/ui_testkit/harness.h"

namespace zk::results_controls::results_control_state_test {
namespace {

// Stores a record in the widget memory of a headless UI context, settles or resets it and compares
// what is left with the expected state. Memory owns the harness whose context holds the record, so
// a test or table case that builds its own starts without one. Loading gives a fresh record when
// none matches the round, so the checks look for values a fresh record would not have. The reset
// and text-cutting tests need no context and work on plain values.
constexpr RoundKey kRound{7, 70};
// Differs from kRound only in the second number, so a comparison of the first alone would not
// pass.
constexpr RoundKey kOtherRound{7, 71};

// The callback draws nothing; the harness is here only for its context and the memory behind it.
struct Memory {
  ui_testkit::UiHarness harness{[](ui::Ui&) {}};
  [[nodiscard]] const ui::UiContext& context() const { return harness.context(); }
  void store_phase(ResultsControlPhase phase) {
    ResultsControlState state = fresh_results_control(kRound);
    state.phase = std::move(phase);
    // This target and the status below differ from what a failed settle writes, which shows
    // whether a settle touched them.
    state.focus_target = kFocusNone;
    state.acknowledged_status = "Acknowledged.";
    store_results_control(context(), state);
  }
  // Cannot tell a missing record from a stored one that equals a fresh record.
  [[nodiscard]] ResultsControlState stored() const { return load_results_control(context(), kRound); }
};

TEST(ResultsControlState, AnotherRoundsKeyGivesAFreshRecordAndLeavesTheStoredOne) {
  Memory memory;
  memory.store_phase(phases::NextRoundPending{});
  const ResultsControlState other = load_results_control(memory.context(), kOtherRound);
  EXPECT_EQ(other, fresh_results_control(kOtherRound));
  EXPECT_EQ(other.focus_target, kFocusRematchSameSeed);
  EXPECT_EQ(other.roster_requested, 1);
  EXPECT_FALSE(other.last_request_frame);
  EXPECT_TRUE(std::holds_alternative<phases::Idle>(other.phase));
  // Loading for the other round must not have written its fresh record over this one.
  EXPECT_TRUE(std::holds_alternative<phases::NextRoundPending>(memory.stored().phase));
}

TEST(ResultsControlState, SettlesChangeOnlyTheRequestTheRecordWaitsFor) {
  struct Case {
    const char* name;
    ResultsControlPhase before;
    ContinuationRequest request;
    std::optional<std::string> failure;
    ResultsControlPhase after;
  };
  // The first four cases match and settle the record. The others must leave the phase alone
  // because of a different seed, kind or round, or because the record waits for nothing; a late
  // failure does not undo Completed.
  const std::vector<Case> cases{
      {"next round carried out",
       phases::NextRoundPending{},
       {kNextRound, 0, kRound},
       {},
       phases::Completed{}},
      {"next round failed",
       phases::NextRoundPending{},
       {kNextRound, 0, kRound},
       "No.",
       phases::NextRoundFailed{"No."}},
      {"rematch with its seed",
       phases::RematchPending{1, 12345},
       {1, 12345, kRound},
       {},
       phases::Completed{}},
      {"rematch failed",
       phases::RematchPending{0, 9},
       {0, 9, kRound},
       "Gone.",
       phases::RematchFailed{"Gone.", 0, 9}},
      {"kind 1 with another seed",
       phases::RematchPending{1, 12345},
       {1, 12346, kRound},
       {},
       phases::RematchPending{1, 12345}},
      {"rematch kind against next round",
       phases::NextRoundPending{},
       {0, 0, kRound},
       {},
       phases::NextRoundPending{}},
      {"another round",
       phases::NextRoundPending{},
       {kNextRound, 0, kOtherRound},
       {},
       phases::NextRoundPending{}},
      {"leave kind", phases::Idle{}, {kLeaveResults, 0, kRound}, {}, phases::Idle{}},
      {"no longer waiting", phases::Completed{}, {kNextRound, 0, kRound}, "Late.", phases::Completed{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memory memory;
    memory.store_phase(c.before);
    // No failure text means the request was carried out. The view points into the table's string,
    // which outlives the call.
    settle_results_control(memory.context(), c.request,
                           c.failure ? std::optional<std::string_view>(*c.failure) : std::nullopt);
    const ResultsControlState after = memory.stored();
    EXPECT_EQ(after.phase, c.after);
    const bool failed = std::holds_alternative<phases::NextRoundFailed>(c.after) ||
                        std::holds_alternative<phases::RematchFailed>(c.after);
    // Only a failure moves the focus and clears the status. After a success or an ignored outcome
    // the values from store_phase remain.
    EXPECT_EQ(after.focus_target, failed ? kFocusRetry : kFocusNone);
    EXPECT_EQ(after.acknowledged_status, failed ? "" : "Acknowledged.");
  }
}

TEST(ResultsControlState, ASettleWithoutAStoredRecordWritesNothing) {
  Memory memory;
  settle_results_control(memory.context(), {kNextRound, 0, kRound}, std::nullopt);
  // Had the settle written a record, its Completed phase would show up here as a difference.
  EXPECT_EQ(memory.stored(), fresh_results_control(kRound));
}

TEST(ResultsControlState, AFailureOf600CharactersKeeps512) {
  Memory memory;
  memory.store_phase(phases::NextRoundPending{});
  std::string failure;
  // One character of two bytes, so the text has 600 characters in 1200 bytes and a cut by bytes
  // would give another result.
  for (int i = 0; i < 600; ++i) failure += "\xC3\xA9";
  settle_results_control(memory.context(), {kNextRound, 0, kRound}, failure);
  const ResultsControlState stored = memory.stored();
  const auto* failed = std::get_if<phases::NextRoundFailed>(&stored.phase);
  ASSERT_NE(failed, nullptr);
  // 512 characters of two bytes each make 1024 bytes.
  EXPECT_EQ(failed->message, failure.substr(0, 1024));
}

TEST(ResultsControlState, AResetPutsTheCompletedSeedInTheEntryUnlessBusy) {
  // The two ends of the 32-bit range, so the seed must be written out as an unsigned number.
  for (const std::uint32_t seed : {0U, 4294967295U}) {
    ResultsControlState state = fresh_results_control(kRound);
    state.phase = phases::RematchFailed{"Refused.", kInvalidSeedEntry, 0};
    state.seed_edited = 1;
    state.focus_target = kFocusSeedEntry;
    std::string seed_text = "12a";
    reset_results_control(state, seed_text, seed, "Status.");
    EXPECT_EQ(seed_text, std::to_string(seed));
    EXPECT_TRUE(std::holds_alternative<phases::Idle>(state.phase));
    EXPECT_EQ(state.seed_edited, 0);
    EXPECT_EQ(state.focus_target, kFocusRematchSameSeed);
    EXPECT_EQ(state.acknowledged_status, "Status.");
  }
  // Completed belongs here too: it is busy although no request is pending any more.
  for (const ResultsControlPhase& busy :
       {ResultsControlPhase{phases::RematchPending{}}, ResultsControlPhase{phases::NextRoundPending{}},
        ResultsControlPhase{phases::Completed{}}}) {
    ResultsControlState state = fresh_results_control(kRound);
    state.phase = busy;
    std::string seed_text = "99";
    // The whole record is compared, so a reset that changed even the focus target or the status
    // would be noticed.
    const ResultsControlState before = state;
    reset_results_control(state, seed_text, 5, "Status.");
    EXPECT_EQ(state, before);
    EXPECT_EQ(seed_text, "99");
  }
}

TEST(ResultsControlState, FirstCharactersNeverSplitACharacter) {
  EXPECT_EQ(first_characters("abc", 2), "ab");
  // The three bytes form one character, so a count of 1 keeps all three.
  EXPECT_EQ(first_characters("\xE2\x82\xAC\xE2\x82\xAC", 1), "\xE2\x82\xAC");
  EXPECT_EQ(first_characters("a\xE2\x82", 2), "a\xE2");  // a stray byte counts as one character
  EXPECT_EQ(first_characters("", 5), "");
}

}  // namespace
}  // namespace zk::results_controls::results_control_state_test
