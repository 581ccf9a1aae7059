// The action replay owner over a scripted hotseat match: recording the live match's actions, the
// requests and their refusals, opening and playing an action back through the preparation worker,
// saving it to the replays folder and loading it again, and the refusals of replay files from
// outside.
#include "zk/action_replay/action_replay_owner.h"

#include <gtest/gtest.h>

#include <fmt/core.h>

#include "action_replay_test_support.h"
#include "replay_texts.h"
#include "zk/action_replay/replay_storage.h"
#include "zk/action_replay/saved_replays.h"
#include "zk/replay/recorded_inputs.h"
#include "zk/replay/replay_verification.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/turn_hud.h"
#include "zk/testkit/game_folder.h"

namespace zk::action_replay {
namespace {

using testing::OwnerMatch;
using testing::recorded_action;

// Folds success and refusal into one string, so a single comparison covers both: "ok" stands for
// an accepted request, and a refusal yields its message. A failed check then prints the refusal's
// text instead of a bare false.
std::string request_error(ActionReplayOwner& owner, ActionReplayRequestCode code, bool flag = false) {
  auto answered = owner.request_action_replay(replay_request(code), flag);
  return answered ? std::string("ok") : answered.error().message();
}

// Takes the bytes by value because the owner consumes them. A caller that still needs its buffer
// passes a copy, as the truncation checks do, and the others move theirs in.
std::string load_error(ActionReplayOwner& owner, std::vector<std::uint8_t> bytes) {
  auto answered = owner.load_action_replay(std::move(bytes));
  return answered ? std::string("ok") : answered.error().message();
}

// Encodes the shared recording afresh on each call, so a caller may alter the bytes without
// touching what other tests read. An encoding failure throws from value() and fails the test
// there.
std::vector<std::uint8_t> recorded_bytes() {
  return replay::write_replay(*recorded_action().replay, kSaveLimits).value();
}

TEST(ActionReplayOwner, RecordsTheFirstActionUpToASnapshotOfItsEnd) {
  const CompletedAction& action = recorded_action();
  ASSERT_NE(action.replay, nullptr);
  const replay::Replay& r = *action.replay;
  ASSERT_FALSE(r.snapshots.empty());
  // This asks for equality, not a bound: the recording has to close with a snapshot on the
  // action's last tick itself, wherever the regular 100-tick interval falls. Playback then has a
  // state to compare at the very end.
  EXPECT_EQ(r.snapshots.back().tick, action.last_tick);
  EXPECT_LE(r.snapshots.front().tick, action.first_tick);
  EXPECT_LT(action.first_tick, action.last_tick);
  ASSERT_FALSE(r.commands.empty());
  EXPECT_EQ(r.commands.front().tick, 0u);  // every command from the first tick
  EXPECT_LE(r.commands.back().tick, action.last_tick);
}

TEST(ActionReplayOwner, EachTurnsActionBecomesTheLatestCompletedAction) {
  OwnerMatch m;
  m.record_first_action();
  const std::uint64_t first = m.owner->latest_completed_action()->first_tick;
  // Runs until the latest action's first tick changes, which marks a new action. The cap of 4,000
  // frames is about 67 seconds of fake time (4,000 × 16.67 ms). If it runs out, the assertion
  // below fails instead of the loop hanging.
  for (int f = 0; f < 4'000 && m.owner->latest_completed_action()->first_tick == first; ++f) m.frame();
  const CompletedAction& second = *m.owner->latest_completed_action();
  ASSERT_GT(second.first_tick, first);
  EXPECT_GE(m.turns, 2);
  // The second action's replay starts from the last snapshot at or before it.
  EXPECT_LE(second.replay->snapshots.front().tick, second.first_tick);
  // With an interval of 100 and an action starting at tick 730, a snapshot at 700 passes, since
  // 700 + 100 > 730. One at 600 fails, since 700 is not past 730, which would mean a nearer
  // snapshot had been skipped.
  EXPECT_GT(second.replay->snapshots.front().tick + testing::kInterval, second.first_tick);
}

// No frame is run here, so the match stands at tick 0 with no completed action. Opening, asking at
// the boundary and saving each have their own refusal text, which tells the player which condition
// is lacking.
TEST(ActionReplayOwner, RequestsThatNeedAnOpenReplayAreRefusedWhileLive) {
  OwnerMatch m;
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kSetPaused, true), kNotOpenText);
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kSetQuarterSpeed, true), kNotOpenText);
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kRunToEnd), kNotOpenText);
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kHoldFastForward, true), kNotOpenText);
  // Acknowledging is accepted even though there was no return to acknowledge, so a caller need not
  // check the state first.
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kAcknowledgeReturn), "ok");
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), kNoCompletedActionText);
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kRequestAtBoundary), kNoEligibleActionText);
  EXPECT_EQ(m.owner->save_action_replay().error().message(), kNothingToSaveText);
  // Return to live with nothing open only stores its message.
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kReturnToLive), "ok");
  EXPECT_EQ(m.owner->replay_state().message, kReturnedText);
  EXPECT_TRUE(m.owner->camera_command(runtime::kInertCameraCommand).has_value());
  EXPECT_FALSE(m.owner->is_network_match());
  EXPECT_EQ(m.owner->world_tick(), 0u);
  EXPECT_EQ(m.owner->send_chat("hi").error().message(), runtime::kOfflineChatText);
  // A local match has no other machines: the chat's function keys answer nothing, toggled or not.
  for (const bool toggle : {false, true}) {
    const auto answer = m.owner->chat_command(1, toggle);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
  }
}

TEST(ActionReplayOwner, WithoutAnInitialPreparationReplaysAreRefusedAndReported) {
  // Passing false leaves the options without a replay source. The bytes loaded below are a valid
  // recording, so the refusal comes from the missing source and not from the file.
  OwnerMatch m(false);
  EXPECT_EQ(m.owner->replay_state().message, kNoInitialPreparationText);
  EXPECT_EQ(load_error(*m.owner, recorded_bytes()), kNoInitialPreparationText);
}

TEST(ActionReplayOwner, OpensTheLatestActionAndPlaysItToItsEnd) {
  OwnerMatch m;
  m.record_first_action();
  // Copied, so the ticks compared during and after playback do not depend on what the owner holds
  // by then.
  const CompletedAction action = *m.owner->latest_completed_action();
  ActionReplayState before = m.owner->replay_state();
  EXPECT_TRUE(before.can_replay_now);
  // The live tick just before opening. It is compared again after the whole playback, to show that
  // replay frames did not step the live match.
  const std::uint64_t frozen = m.live_tick();
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), kAlreadyOpenText);
  ActionReplayState preparing = m.owner->replay_state();
  EXPECT_TRUE(preparing.replay_open);
  EXPECT_TRUE(preparing.preparing);
  EXPECT_EQ(preparing.message, kOpenedMessage);
  // The length is known from the action's range before the worker has answered. For example, an
  // action from tick 320 to tick 560 gives a total of 240.
  EXPECT_EQ(preparing.total, action.last_tick - action.first_tick);
  // Gameplay is suppressed while the replay is open; the inert camera command still succeeds.
  EXPECT_EQ(m.owner->submit_gameplay_action(runtime::GameplayAction{}).error().message(),
            runtime::kReplayActionsSuppressed);
  EXPECT_EQ(m.owner->submit_control_input(runtime::ControlInput{}).error().message(),
            runtime::kReplayInputSuppressed);
  EXPECT_EQ(m.owner->set_match_menu_open(true).error().message(), runtime::kReplayMenuSuppressed);
  EXPECT_TRUE(m.owner->camera_command(runtime::kInertCameraCommand).has_value());
  EXPECT_EQ(m.owner->camera_command(3).error().message(), runtime::kReplaySceneNotReady);
  // The fixture's script depends on this: with no control view, script_inputs returns at once, so
  // frames run during a replay send no turn inputs to the owner.
  EXPECT_EQ(m.owner->local_control_view(), std::nullopt);
  EXPECT_FALSE(m.owner->local_shortcuts_enabled());
  EXPECT_EQ(load_error(*m.owner, recorded_bytes()), kCloseFirstText);
  // The HUD keeps the live match's texts, marked as shown under the replay.
  ASSERT_NE(m.owner->hud_snapshot(), nullptr);
  EXPECT_TRUE(m.owner->hud_snapshot()->replay_view);

  // These frames pass no wall time, so the fake clock stands still however long the worker takes.
  // The wait also ends if the replay closes on an error, which is why the next line checks for a
  // runtime and prints the status message.
  m.wait_until_ready();
  ASSERT_NE(m.owner->replay_runtime(), nullptr) << m.owner->status_message();
  EXPECT_FALSE(m.owner->preparing());
  // An action opened from the live match starts at its own first tick, even when its first
  // snapshot lies earlier. A loaded file starts at its first snapshot instead, as the folder test
  // checks.
  EXPECT_EQ(m.replay_tick(), action.first_tick);
  // Both lists are cleared together because the presenter appends one entry to each per frame. The
  // loop below pairs them by index and would match a view with another frame's text if only one
  // were cleared.
  m.presenter.views.clear();
  m.presenter.latency_texts.clear();
  m.play_until_closed();
  EXPECT_FALSE(m.owner->replay_open());
  EXPECT_FALSE(m.owner->hud_snapshot()->replay_view);
  // The replay's frames show the latency spans of the replay runtime's own steps, which run without a
  // clock.
  ASSERT_EQ(m.presenter.latency_texts.size(), m.presenter.views.size());
  bool replay_spans = false;
  for (std::size_t i = 0; i < m.presenter.views.size(); ++i) {
    // One replay frame with exactly this notice is enough. Testing for 'R' in the same condition
    // keeps a live frame that happens to show the same text from satisfying the check.
    replay_spans = replay_spans || (m.presenter.views[i] == 'R' &&
                                    m.presenter.latency_texts[i] ==
                                        "Input \xE2\x86\x92 work 0.00 ms \xC2\xB7 work \xE2\x86\x92 "
                                        "frame 0.00 ms (CPU; excludes GPU/display)");
  }
  EXPECT_TRUE(replay_spans);
  EXPECT_EQ(m.owner->status_message(), kFinishedText);
  // The flag outlives the close and stays set until the return is acknowledged a few lines below.
  EXPECT_TRUE(m.owner->replay_state().returned_to_live);
  EXPECT_NE(m.presenter.views.find('R'), std::string::npos);  // the replay was shown
  EXPECT_EQ(m.live_tick(), frozen);                           // and the live match stayed frozen
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kAcknowledgeReturn), "ok");
  EXPECT_FALSE(m.owner->replay_state().returned_to_live);
  // The live match runs on from where it stood.
  for (int f = 0; f < 10; ++f) m.frame();
  EXPECT_GT(m.live_tick(), frozen);
}

TEST(ActionReplayOwner, ARecordedMatchSavedToTheFolderLoadsAndReplaysEverySnapshot) {
  testkit::GameFolder folder;
  const std::string replays = folder.root() + "/user/replays";
  std::vector<std::uint8_t> saved;
  {
    OwnerMatch m;
    m.record_first_action();
    saved = m.owner->save_action_replay().value();
    ASSERT_TRUE(save_replay_file(replays, "scripted", saved).has_value());
  }
  std::vector<std::uint8_t> bytes = load_replay_file(replays, "scripted.zkreplay").value();
  ASSERT_EQ(bytes, saved);
  // This comes from another run than the saved file. The two can be compared because both use the
  // same recipe, fake clock and turn script.
  const replay::Replay& recorded = *recorded_action().replay;
  ASSERT_GT(recorded.snapshots.size(), 1u);

  OwnerMatch fresh;
  ASSERT_EQ(load_error(*fresh.owner, std::move(bytes)), "ok");
  EXPECT_EQ(fresh.owner->status_message(), kLoadedMessage);
  fresh.wait_until_ready();
  ASSERT_NE(fresh.owner->replay_runtime(), nullptr) << fresh.owner->status_message();
  EXPECT_EQ(fresh.replay_tick(), recorded.snapshots.front().tick);
  ASSERT_EQ(request_error(*fresh.owner, ActionReplayRequestCode::kRunToEnd), "ok");
  EXPECT_TRUE(fresh.owner->replay_state().fast_forwarding);
  fresh.play_until_closed();
  // A snapshot mismatch would close the replay with a "differs at tick" message, as the next test
  // shows. The finished text therefore stands for a run whose snapshots matched.
  EXPECT_EQ(fresh.owner->status_message(), kFinishedText);
}

TEST(ActionReplayOwner, AFlippedCommandByteIsReportedAtTheFirstDivergentTick) {
  const replay::Replay& recorded = *recorded_action().replay;
  std::vector<std::uint8_t> bytes = recorded_bytes();
  // Changes the encoded bytes in place and answers the tick of the command it changed, or nothing
  // if it found no such command. The decoded recording stays as it was and supplies the snapshot
  // ticks.
  const std::optional<std::uint64_t> changed_tick = replay::testing::flip_first_aim_press(bytes, recorded);
  ASSERT_TRUE(changed_tick.has_value());
  std::uint64_t first_snapshot = 0;
  // A changed input shows up only where states are compared. With snapshots at 100 and 200 and a
  // change at tick 130, the loop passes over 100 and expects the report at 200.
  for (const replay::ReplaySnapshot& s : recorded.snapshots) {
    if (s.tick >= *changed_tick) {
      first_snapshot = s.tick;
      break;
    }
  }
  OwnerMatch m;
  ASSERT_EQ(load_error(*m.owner, std::move(bytes)), "ok");
  m.wait_until_ready();
  // The difference may already have closed the replay by the time the preparation answers, if it
  // lies at or before the starting point. Otherwise it turns up while playing. The checks below
  // accept both routes because the message is the same.
  if (m.owner->replay_open()) {
    ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kRunToEnd), "ok");
    m.play_until_closed();
  }
  EXPECT_FALSE(m.owner->replay_open());
  const std::string expected = fmt::format("Action replay differs at tick {} (", first_snapshot);
  // Compares just the start of the message, since the part in brackets carries details that are
  // not predicted here. A shorter message gives a shorter string and fails the comparison without
  // throwing.
  EXPECT_EQ(m.owner->status_message().substr(0, expected.size()), expected) << m.owner->status_message();
  EXPECT_NE(m.owner->status_message().find("The replay snapshot differs at byte"), std::string::npos);
}

TEST(ActionReplayOwner, ReplayFilesFromOutsideAreRefusedBeforeAnythingIsBuilt) {
  OwnerMatch m;
  const replay::Replay& recorded = *recorded_action().replay;
  // Uses the regular writer, so each altered replay is still a well-formed file and is refused for
  // its contents. The truncation cases further down cover broken encoding.
  const auto encoded = [](const replay::Replay& r) { return replay::write_replay(r, kSaveLimits).value(); };

  replay::Replay no_snapshots = recorded;
  no_snapshots.snapshots.clear();
  EXPECT_EQ(load_error(*m.owner, encoded(no_snapshots)), kNoFinalSnapshotText);

  replay::Replay at_zero = recorded;
  at_zero.snapshots.resize(1);
  at_zero.snapshots[0].tick = 0;
  // With the only snapshot at tick 0, the recorded commands would lie after the end and could
  // bring the range refusal instead, so they are removed.
  at_zero.commands.clear();
  EXPECT_EQ(load_error(*m.owner, encoded(at_zero)), kNoRecordedTicksText);

  // Verified playback's range: a final snapshot past one million ticks, or an input after it.
  replay::Replay far = recorded;
  far.snapshots.back().tick = replay::kReplayTickRange + 1;
  EXPECT_EQ(load_error(*m.owner, encoded(far)), replay::kReplayRangeMessage);

  replay::Replay trailing = recorded;
  // Dropping the last snapshot moves the end back while the commands stay. If the snapshots were
  // at 500 and 547 with a command at 520, the end becomes 500 and that command lies beyond it.
  trailing.snapshots.pop_back();
  EXPECT_EQ(load_error(*m.owner, encoded(trailing)), replay::kReplayRangeMessage);

  std::vector<std::uint8_t> cut = encoded(recorded);
  cut.resize(cut.size() - 1);
  EXPECT_EQ(load_error(*m.owner, cut), "Malformed replay file: data is truncated.");
  EXPECT_EQ(load_error(*m.owner, {}), "Malformed replay file: data is truncated.");
  // The source counts a build as soon as it is entered, before any hold or failure, so zero means
  // the worker never asked for a runtime.
  EXPECT_EQ(m.source->builds.load(), 0);  // nothing was built for any of them
  EXPECT_FALSE(m.owner->replay_open());
}

TEST(ActionReplayOwner, ALoadedReplayWithOneLateSnapshotPlaysFromThreeThousandTicksBefore) {
  OwnerMatch m;
  // Holding the worker inside the build keeps the made-up three-byte snapshot from being compared.
  // The totals are checked while the replay is still preparing.
  m.source->hold.store(true);
  replay::Replay r;
  r.header = replay::project_configuration_fields(m.engine()).value();
  r.snapshots.push_back(replay::ReplaySnapshot{5'000, {1, 2, 3}});
  ASSERT_EQ(load_error(*m.owner, replay::write_replay(r, kSaveLimits).value()), "ok");
  // The snapshot at 5,000 puts the start at tick 2,000, so 3,000 ticks remain to play. The second
  // case ends at 2,000, where going back 3,000 would pass below zero, so the start stays at 0 and
  // the total is 2,000.
  EXPECT_EQ(m.owner->replay_state().total, 3'000u);
  m.owner->cancel_action_replay();
  // The hold has to be lifted before the wait. The held build loops on this flag alone and does
  // not look at the cancellation, so waiting first would run into the time limit.
  m.source->hold.store(false);
  m.wait_for_workers();

  r.snapshots[0].tick = 2'000;
  m.source->hold.store(true);
  m.wait_for_workers();
  ASSERT_EQ(load_error(*m.owner, replay::write_replay(r, kSaveLimits).value()), "ok");
  EXPECT_EQ(m.owner->replay_state().total, 2'000u);  // plays from tick 0
}

TEST(ActionReplayOwner, APreparationFailureReturnsToTheLiveMatchWithItsText) {
  OwnerMatch m;
  m.record_first_action();
  // Set before the request, because the worker reads this plain field from its own thread. The
  // hold and the build counter are atomic and may change while it runs.
  m.source->failure = "no landscape";
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  m.wait_until_ready();
  EXPECT_FALSE(m.owner->replay_open());
  EXPECT_EQ(m.owner->status_message(), "no landscape");
  EXPECT_TRUE(m.owner->replay_state().returned_to_live);
}

TEST(ActionReplayOwner, AHandoffErrorLiftsTheCurtainAndResumesTheLiveMatch) {
  OwnerMatch m;
  m.record_first_action();
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  m.wait_until_ready();
  ASSERT_TRUE(m.owner->replay_open());
  m.owner->report_handoff_error(kMissedFixedPointText);
  // The error is taken up by a frame. This one runs without the script, so the checks that follow
  // see the closed replay before any new turn input.
  m.frame(testing::kFrame, false);
  EXPECT_FALSE(m.owner->replay_open());
  EXPECT_EQ(m.owner->status_message(), handoff_lost_text(kMissedFixedPointText));
  // The curtain lifts over the live match, which runs again.
  const std::uint64_t frozen = m.live_tick();
  // About one second of frames, enough for the curtain to go from closed to fully open. The live
  // tick was read after the replay had closed, so any advance comes from the resumed match.
  for (int f = 0; f < 60; ++f) m.frame();
  EXPECT_EQ(m.owner->live_handoff().curtain_phase, CurtainPhase::kOpen);
  EXPECT_EQ(m.owner->live_handoff().curtain_level, 0);
  EXPECT_GT(m.live_tick(), frozen);
  // A later replay starts from a handoff without the error.
  for (int f = 0; f < 4'000 && !m.owner->replay_state().can_replay_now; ++f) m.frame();
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  EXPECT_FALSE(m.owner->live_handoff().handoff_error.has_value());
}

TEST(ActionReplayOwner, ReturnAndCancelCloseTheReplay) {
  OwnerMatch m;
  m.record_first_action();
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  m.wait_until_ready();
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kReturnToLive), "ok");
  EXPECT_FALSE(m.owner->replay_open());
  EXPECT_EQ(m.owner->status_message(), kReturnedText);
  // The return released every held control of the live match: a replay may start again at once.
  EXPECT_TRUE(action_replay_available(m.owner->live().state(), false));
  // Closing the replay can leave its preparation worker finishing in the background, and a new
  // open is refused while it does.
  m.wait_for_workers();
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  // Cancelling comes right after opening, while the preparation may still be running, and the
  // state it answers already shows the replay as closed.
  const auto after = m.owner->cancel_action_replay();
  EXPECT_FALSE(after->replay_open);
  EXPECT_FALSE(m.owner->replay_open());
}

TEST(ActionReplayOwner, ReturningToAStoppedLiveMatchNamesItsError) {
  OwnerMatch m;
  m.record_first_action();
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  // The error is planted after the replay was opened, because a stopped match refuses to open one,
  // as the later checks show. Returning is still accepted and adds the error to its message.
  m.owner->live().state().pacing.stop_error = "the engine broke";
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kReturnToLive), "ok");
  EXPECT_EQ(m.owner->status_message(),
            "Returned to live match. The match stopped with an error: the engine broke");
  EXPECT_EQ(m.owner->match_outcome(), runtime::kUndecidedOutcome);
  EXPECT_FALSE(m.owner->draw_available());
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction),
            "The match stopped with an error: the engine broke");
  EXPECT_EQ(load_error(*m.owner, recorded_bytes()), "The match stopped with an error: the engine broke");
  m.frame();
  ASSERT_FALSE(m.presenter.stop_errors.empty());
  EXPECT_EQ(m.presenter.stop_errors.back(), "the engine broke");
}

TEST(ActionReplayOwner, SaveAnswersTheOpenReplayOrTheLatestAction) {
  OwnerMatch m;
  m.record_first_action();
  const std::vector<std::uint8_t> latest = m.owner->save_action_replay().value();
  EXPECT_EQ(
      replay::read_replay(latest, m.owner->latest_completed_action()->replay->header, kSaveLimits).value(),
      *m.owner->latest_completed_action()->replay);
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  // The replay is still preparing here, yet saving works: the bytes come from the recording, not
  // from the replay runtime. They equal the earlier save because the open replay is the latest
  // action.
  EXPECT_EQ(m.owner->save_action_replay().value(), latest);
}

TEST(ActionReplayOwner, APreparingReplayNeverHoldsUpTheFrame) {
  OwnerMatch m;
  m.record_first_action();
  m.source->hold.store(true);
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
  // However long the worker takes, every frame returns and shows the frozen live match.
  m.presenter.views.clear();
  for (int f = 0; f < 100; ++f) m.frame(testing::kFrame, false);
  EXPECT_TRUE(m.owner->preparing());
  EXPECT_EQ(m.owner->replay_runtime(), nullptr);
  // The exact string also shows that each of the 100 frames presented one view, with none skipped
  // or doubled.
  EXPECT_EQ(m.presenter.views, std::string(100, 'L'));
  EXPECT_EQ(m.owner->live_handoff().curtain_phase, CurtainPhase::kClosed);
  // Return cancels the worker; a new replay waits until it has finished.
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kReturnToLive), "ok");
  // The held worker cannot end yet, so the cancelled preparation is kept as retired. Until it
  // finishes it blocks a new replay, though the live match is already back.
  EXPECT_TRUE(m.owner->retired_preparation_busy());
  EXPECT_FALSE(m.owner->replay_state().can_replay_now);
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), kRetiredPreparationText);
  m.source->hold.store(false);
  m.wait_for_workers();
  EXPECT_EQ(request_error(*m.owner, ActionReplayRequestCode::kOpenCurrentAction), "ok");
}

TEST(ActionReplayOwner, ABoundaryRequestOpensTheActionOnceItHasSettled) {
  // The third argument turns on boundary replays. The plain match at the end of this test leaves
  // it off and is refused.
  OwnerMatch m(true, testing::kInterval, true);
  for (int f = 0; f < 4'000 && !m.owner->replay_state().boundary_request_available; ++f) m.frame();
  ASSERT_TRUE(m.owner->replay_state().boundary_request_available);
  ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kRequestAtBoundary), "ok");
  EXPECT_EQ(m.owner->status_message(), kBoundaryRequestedText);
  EXPECT_TRUE(m.owner->replay_state().boundary_requested);
  // The request is asked for every action until one settles into a clip of its own.
  static_cast<void>(m.request_boundary_replays_until_open());
  ASSERT_TRUE(m.owner->replay_open()) << m.owner->status_message();
  // The boundary opening names the action by the counts of the window's clip.
  const runtime::ActionWindow& window = m.owner->live().state().window;
  EXPECT_EQ(m.owner->status_message(),
            action_replay_caption(ActionSummary{window.armed_value, window.armed_count}));
  EXPECT_FALSE(m.owner->replay_state().boundary_requested);
  EXPECT_EQ(m.owner->replay_state().total,
            m.owner->latest_completed_action()->last_tick - m.owner->latest_completed_action()->first_tick);
  // Without the rules' permission the request is refused.
  OwnerMatch plain;
  // Some 3.3 seconds of play, so the refusal is checked in a match with a turn under way and not
  // just at tick 0.
  for (int f = 0; f < 200; ++f) plain.frame();
  EXPECT_EQ(request_error(*plain.owner, ActionReplayRequestCode::kRequestAtBoundary), kNoEligibleActionText);
}

TEST(ActionReplayOwner, ABoundaryReplayOpensOnlyWhileTheLiveMatchStandsInTheTickTheNextTurnBegan) {
  // Frames of 40 ms run two live steps each. When the tick in which the next turn began is the second
  // of them, the boundary replay opens; when it is the first, the live match has already run a tick
  // of the new turn when the replay comes due, and the boundary is gone.
  OwnerMatch m(true, testing::kInterval, true);
  const std::string gone = fmt::format("Action replay could not start: {}", kBoundaryGoneText);
  int opened = 0;
  int refused = 0;
  // Runs until both outcomes have been seen. The cap is 320 seconds of fake time (8,000 × 40 ms),
  // and the counts after the loop fail if either outcome never came up.
  for (int f = 0; f < 8'000 && (opened == 0 || refused == 0); ++f) {
    const ActionReplayState state = m.owner->replay_state();
    if (state.boundary_request_available && !state.boundary_requested) {
      ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kRequestAtBoundary), "ok");
    }
    // The status line keeps its text over many frames, so a refusal counts only in the frame where
    // the text changes to it. A new request replaces the message, which lets a later refusal count
    // again.
    const std::string before = m.owner->status_message();
    m.frame(runtime::Duration::from_millis(40));
    if (m.owner->replay_open()) {
      ++opened;
      EXPECT_TRUE(m.owner->live().state().window.last_turn_begun);
      // Goes back to live so that the loop can look for the other outcome. The worker must finish
      // as well, or the next opening would be refused for the busy preparation.
      ASSERT_EQ(request_error(*m.owner, ActionReplayRequestCode::kReturnToLive), "ok");
      m.wait_for_workers();
    } else if (m.owner->status_message() == gone && before != gone) {
      // The refusal changes nothing but the status line: the live match runs on.
      ++refused;
      EXPECT_FALSE(m.owner->live().state().window.last_turn_begun);
      EXPECT_FALSE(m.owner->live().state().pacing.stop_error.has_value());
    }
  }
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

TEST(SavedReplays, SavesTheRunningMatchsReplayAndLoadsItByName) {
  testkit::GameFolder folder;
  const std::expected<std::string, std::string> replays = replay_folder(folder.root() + "/user");
  ASSERT_TRUE(replays.has_value());
  EXPECT_EQ(*replays, folder.root() + "/user/replays");
  EXPECT_EQ(replay_folder(std::nullopt).error(), kNoReplayStorageText);

  SavedReplays list;
  // With no owner there is no match to save from, and this is reported through the status line
  // like the other save results.
  save_action_replay_to_folder(list, nullptr, replays, 7, 1);
  EXPECT_EQ(list.status_line, kNoActiveMatchText);
  OwnerMatch m;
  save_action_replay_to_folder(list, m.owner.get(), replays, 7, 1'700'000'000'000);
  EXPECT_EQ(list.status_line, fmt::format("Could not save replay: {}", kNothingToSaveText));
  m.record_first_action();
  save_action_replay_to_folder(list, m.owner.get(), replays, 7, 1'700'000'000'000);
  // Searching backwards from position 0 matches at the start alone, so this is a prefix check. The
  // name carries the two numbers passed in, 1700000000000 and 7; what follows them is left open.
  ASSERT_EQ(list.status_line.rfind("Saved replay: replay-1700000000000-s7-", 0), 0u) << list.status_line;
  ASSERT_EQ(list.names.size(), 1u);
  EXPECT_EQ(list.selected, list.names.front());
  save_action_replay_to_folder(list, m.owner.get(), std::unexpected(std::string(kNoReplayStorageText)), 7, 1);
  EXPECT_EQ(list.status_line, fmt::format("Could not save replay: {}", kNoReplayStorageText));

  // An unavailable folder empties both the list and the selection, so no stale name stays
  // selected. The next refresh with a working folder fills the list and selects its first entry
  // again.
  refresh_saved_replays(list, std::unexpected(std::string(kNoReplayStorageText)));
  EXPECT_TRUE(list.names.empty());
  EXPECT_TRUE(list.selected.empty());
  refresh_saved_replays(list, replays);
  ASSERT_EQ(list.names.size(), 1u);
  EXPECT_EQ(list.selected, list.names.front());

  OwnerMatch fresh;
  ASSERT_TRUE(load_saved_replay(*fresh.owner, *replays, list.selected).has_value());
  EXPECT_EQ(fresh.owner->status_message(), kLoadedMessage);
  EXPECT_EQ(load_saved_replay(*fresh.owner, *replays, list.selected).error(), kCloseFirstText);
  // A replay is still open here, yet the answer is about the missing file and not about closing
  // first. The file is read before the owner is asked to load it.
  EXPECT_EQ(load_saved_replay(*fresh.owner, *replays, "none.zkreplay").error(),
            "Replay file none.zkreplay was not found.");
}

}  // namespace
}  // namespace zk::action_replay
