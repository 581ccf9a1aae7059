// The action window and its clips: the window's rules over ticks described by hand (the bounded
// capture, the open window's limit, the replay rules), the capture's refusals, the replay anchor's
// resource limit, admission's rules, and a Grenade thrown in a running match cut into a clip at the
// start of the next turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime_test_support.h"
#include "turn_match.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/action_window.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

using testing::kGrenadeCode;
using testing::TurnMatch;

// A recorder that remembers what the window asked of it and answers the clip cut as told.
class ClipRecorder final : public ReplayRecorder {
 public:
  // Admitted commands are kept in arrival order, so an empty list proves that nothing was
  // recorded.
  void record_command(const AcceptedCommand& record) override { commands.push_back(record); }
  [[nodiscard]] std::uint64_t check_interval() const override { return 1'000'000'000; }
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> project_runtime_state(
      const MatchRuntimeState& state) override {
    // Counted before the failure is looked at, so a test can tell a capture that was refused early
    // (count 0) from one whose projection failed.
    ++projections;
    if (projection_failure) return std::unexpected(base::TextError(*projection_failure));
    // The snapshot is one byte, the low eight bits of the engine's next tick, so its content shows
    // at which tick it was taken: tick 300 gives 300 & 0xFF = 44.
    return std::vector<std::uint8_t>{static_cast<std::uint8_t>(engine_next_tick(*state.engine) & 0xFF)};
  }
  [[nodiscard]] std::expected<void, base::TextError> append_snapshot(std::uint64_t,
                                                                     std::vector<std::uint8_t>) override {
    // Periodic snapshots are accepted and dropped, since these tests look at clip cuts alone.
    return {};
  }
  [[nodiscard]] std::expected<std::shared_ptr<const replay::Replay>, ClipCutError> cut_action_clip(
      std::uint64_t from_tick, std::uint64_t tick, std::vector<std::uint8_t> snapshot) override {
    // The request is stored before the told failure is returned, so a cut that fails is listed as
    // well.
    cuts.push_back(Cut{from_tick, tick, std::move(snapshot)});
    if (cut_failure) return std::unexpected(*cut_failure);
    // Success carries a null replay. Tests can therefore check that a clip exists and which ticks
    // it spans, but must not read the replay inside it.
    return std::shared_ptr<const replay::Replay>{};
  }
  // Each message overwrites the one before, so the field shows the latest message and stays unset
  // while none has come.
  void note_incompatibility(std::string message) override { incompatibility = std::move(message); }

  struct Cut {
    std::uint64_t from = 0;
    std::uint64_t tick = 0;
    std::vector<std::uint8_t> snapshot;
  };
  std::vector<AcceptedCommand> commands{};
  std::vector<Cut> cuts{};
  int projections = 0;
  // Both failures are unset by default, which means success. A test sets one to make that step of
  // the capture fail with exactly this text or error.
  std::optional<std::string> projection_failure{};
  std::optional<ClipCutError> cut_failure{};
  std::optional<std::string> incompatibility{};
};

// A turn match whose recorder is the one above. The match state holds a plain pointer to the
// member, so an object of this type has to stay where it was built: a copy's state would still
// point at the first one's recorder.
struct WindowMatch : TurnMatch {
  ClipRecorder clips{};
  WindowMatch() { state().services.recorder = &clips; }
  // An ASSERT in a helper leaves the helper and not the test, so callers wrap this in
  // ASSERT_NO_FATAL_FAILURE to end the test at the first bad step. A step can return normally and
  // still leave a stop error in the pacing state, hence the second check.
  void step_checked() {
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_FALSE(state().pacing.stop_error.has_value()) << *state().pacing.stop_error;
  }
  // Sends the action through the runtime's public entry, unlike the admission tests below, which
  // call admit_command on the state themselves. The byte carries the action's argument, such as
  // the weapon code.
  void route(GameplayKind kind, std::uint8_t byte = 0) {
    const auto routed = runtime->submit_gameplay_action(GameplayAction{kind, byte, 0});
    ASSERT_TRUE(routed.has_value()) << routed.error().message();
  }
};

// A window armed at `start` that watches team 1's first tumbet.
ActionWindow armed_at(std::uint64_t start) {
  ActionWindow window;
  window.state = ActionWindowState::kArmed;
  window.start_tick = start;
  // The watch words must be set for impacts to count: with both at zero, a window that is shown 40
  // damage keeps the value 0.
  window.watch = {1, 1};
  return window;
}

// Every field stays at its default: no impact, no notice and no settling, so such a tick can
// change a window through the passing of time alone.
ActionTickWatch quiet_tick() {
  return ActionTickWatch{};
}

// One impact of the given damage; a kill clears the impact's last flag and adds one to the
// window's count. Damage 0 still puts an impact in the list, which is enough to open an armed
// window. Class 0 is the one the replay rules below treat as a human's action.
ActionTickWatch damage_tick(std::uint32_t damage, bool killed = false) {
  ActionTickWatch tick;
  tick.impacts.push_back(ActionImpact{damage, true, !killed});
  tick.action_class = 0;
  return tick;
}

// A tick in which the next turn begins: the settling event, its reset and the new owner.
ActionTickWatch settling_tick(std::uint8_t action_class = 0) {
  ActionTickWatch tick;
  // Zero counts as a settling here; it does not mean none. A quiet tick leaves this field at its
  // default and settles nothing.
  tick.settling = 0;
  tick.resets.push_back(0);
  // The new owner is team 2, member 1. A begun turn closes the window whatever the replay rules
  // say, so tests of those rules must reset this field.
  tick.turn_begun = std::array<std::uint8_t, 2>{2, 1};
  tick.action_class = action_class;
  return tick;
}

TEST(ActionWindowRules, AnActionIsCapturedOnlyWhenItSettlesWithin3000Ticks) {
  struct Case {
    std::uint64_t settle;
    bool captured;
  };
  // The distance runs from the start tick to the settling: 3100 - 100 = 3000 is still captured,
  // 3101 - 100 = 3001 is not.
  for (const Case c : {Case{3100, true}, Case{3101, false}}) {
    ActionWindow window = armed_at(100);
    // Nothing happens until the action's first impact, which opens the window.
    EXPECT_FALSE(watch_action_window(window, quiet_tick(), 101));
    EXPECT_EQ(window.state, ActionWindowState::kArmed);
    // The first impact comes 50 ticks before the settling, so the open window's own limit stays
    // out of play and the distance from the start alone decides the result.
    EXPECT_FALSE(watch_action_window(window, damage_tick(25), c.settle - 50));
    EXPECT_EQ(window.state, ActionWindowState::kOpen);
    EXPECT_TRUE(window.completion);
    EXPECT_EQ(window.value, 25u);
    EXPECT_EQ(watch_action_window(window, settling_tick(), c.settle), c.captured) << c.settle;
    // The damage is handed to the armed value before the counters are reset, and this happens for
    // a captured action; the late one leaves it at 0.
    EXPECT_EQ(window.armed_value, c.captured ? 25u : 0u);
    // The settling resets the counters, and the new turn closes the window and watches its owner.
    EXPECT_EQ(window.value, 0u);
    EXPECT_EQ(window.state, ActionWindowState::kClosed);
    EXPECT_EQ(window.watch, (std::array<std::uint32_t, 2>{2, 1}));
  }
}

TEST(ActionWindowRules, AWindowOpenedAt500WithoutSettlingClosesAt1501) {
  // The start lies 20 ticks before the opening to show which tick the limit counts from. Tick 1500
  // is 1020 after the start but 1000 after the opening, and the window is still open then; 1501 is
  // 1001 after the opening and closes it.
  ActionWindow window = armed_at(480);
  ActionTickWatch shot;
  shot.shot_notice = true;
  EXPECT_FALSE(watch_action_window(window, shot, 500));
  ASSERT_EQ(window.state, ActionWindowState::kOpen);
  EXPECT_EQ(window.open_tick, 500u);
  for (std::uint64_t t = 501; t <= 1500; ++t) EXPECT_FALSE(watch_action_window(window, quiet_tick(), t));
  EXPECT_EQ(window.state, ActionWindowState::kOpen);
  EXPECT_FALSE(watch_action_window(window, quiet_tick(), 1501));
  EXPECT_EQ(window.state, ActionWindowState::kClosed);
  EXPECT_FALSE(window.completion);
  // A closed window settles nothing.
  EXPECT_FALSE(watch_action_window(window, settling_tick(), 1502));
}

TEST(ActionWindowRules, AnArmedWindowWaitsForTheActionToShow) {
  struct Case {
    const char* name;
    ActionTickWatch tick;
    bool opens;
  };
  ActionTickWatch entries;
  entries.completion_entries = true;
  ActionTickWatch use;
  use.use_notice = true;
  ActionTickWatch busy;
  busy.owner_busy = true;
  // The impact row uses damage 0 on purpose: the presence of an impact opens the window, not its
  // size. No row settles, so the watch returns false for each of them.
  const Case cases[] = {{"quiet", quiet_tick(), false},
                        {"attack list", entries, true},
                        {"use notice", use, true},
                        {"busy owner", busy, true},
                        {"impact", damage_tick(0), true}};
  for (const Case& c : cases) {
    ActionWindow window = armed_at(10);
    EXPECT_FALSE(watch_action_window(window, c.tick, 20));
    EXPECT_EQ(window.state == ActionWindowState::kOpen, c.opens) << c.name;
  }
  // Use notices and a busy owner open the window but do not mark the action's effects as begun.
  ActionWindow window = armed_at(10);
  static_cast<void>(watch_action_window(window, use, 20));
  EXPECT_FALSE(window.completion);
}

TEST(ActionWindowRules, TheReplayRulesDecideTheHandOverAndTheClosing) {
  struct Case {
    const char* name;
    ReplayRules rules;
    std::uint32_t damage;
    bool killed;
    std::uint8_t action_class;
    bool requested;
    bool pending;
    bool closes;
  };
  // The rules are a value limit, a count limit and a mode; 0xFFFF and 0xFF put the limits out of
  // reach of 30 damage and one kill. In mode 1 a class 0 action with damage is handed over, while
  // class 2 needs a request or a reached limit. The count limit row has 30 damage against 0xFFFF
  // and no request, so its one kill against a limit of 1 decides. Modes 0 and 2 hand nothing over
  // but still close the window.
  const Case cases[] = {
      {"human damage", {0xFFFF, 0xFF, 1}, 30, false, 0, false, true, true},
      {"no damage", {0xFFFF, 0xFF, 1}, 0, false, 0, false, false, false},
      {"computer damage", {0xFFFF, 0xFF, 1}, 30, false, 2, false, false, false},
      {"computer damage, requested", {0xFFFF, 0xFF, 1}, 30, false, 2, true, true, true},
      {"value limit", {20, 0xFF, 1}, 30, false, 2, false, true, true},
      {"count limit", {0xFFFF, 1, 1}, 30, true, 2, false, true, true},
      {"rules off", {0xFFFF, 0xFF, 0}, 30, false, 0, false, false, true},
      {"replays disabled", {0xFFFF, 0xFF, 2}, 0, false, 0, false, false, true},
  };
  for (const Case& c : cases) {
    ActionWindow window = armed_at(100);
    window.rules = c.rules;
    window.replay_requested = c.requested;
    static_cast<void>(watch_action_window(window, damage_tick(c.damage, c.killed), 150));
    ActionTickWatch settle = settling_tick(c.action_class);
    settle.turn_begun.reset();  // the closing here is the settling's own
    // Start 100 and settling 200 lie well inside the 3000 ticks, so each row is captured. The
    // rules decide the pending clip and the closing, not this result.
    EXPECT_TRUE(watch_action_window(window, settle, 200)) << c.name;
    EXPECT_EQ(window.clip_pending, c.pending) << c.name;
    EXPECT_EQ(window.state == ActionWindowState::kClosed, c.closes) << c.name;
    EXPECT_EQ(window.armed_value, c.damage) << c.name;
    EXPECT_EQ(window.armed_count, c.killed ? 1u : 0u) << c.name;
    // A closing drops the player's request, so it cannot carry over to the next action. One row
    // sets a request, and that row closes.
    if (c.closes) {
      EXPECT_FALSE(window.replay_requested) << c.name;
    }
  }
}

TEST(ActionWindowRules, OnlyAWatchedOwnersImpactsCountAndArmAClosedWindow) {
  // A default window is closed and watches nobody, so the impact at 300 neither arms it nor adds
  // to its value.
  ActionWindow window;
  EXPECT_FALSE(watch_action_window(window, damage_tick(40), 300));
  EXPECT_EQ(window.state, ActionWindowState::kClosed);
  EXPECT_EQ(window.value, 0u);
  // Once watched, a closed window that sees impacts arms one tick back (and opens at once).
  window.watch = {3, 2};
  EXPECT_FALSE(watch_action_window(window, damage_tick(40, true), 301));
  EXPECT_EQ(window.state, ActionWindowState::kOpen);
  // Seen at tick 301, the impact sets the start to 301 - 1 = 300, so the span to a later settling
  // includes the tick before the impact.
  EXPECT_EQ(window.start_tick, 300u);
  EXPECT_EQ(window.value, 40u);
  EXPECT_EQ(window.count, 1u);
  // An assignment and a clear index the tick output lists set and clear the watch words.
  ActionTickWatch lists = damage_tick(5);
  lists.assignments.push_back(WatchAssignment{0, {4, 4}});
  static_cast<void>(watch_action_window(window, lists, 302));
  EXPECT_EQ(window.watch, (std::array<std::uint32_t, 2>{4, 4}));
  // The assignment is removed first, so the next tick has a clear and no new watch to compete with
  // it.
  lists.assignments.clear();
  lists.clears.push_back(0);
  static_cast<void>(watch_action_window(window, lists, 303));
  EXPECT_EQ(window.watch, (std::array<std::uint32_t, 2>{}));
  // 40 + 5 + 5 = 50: the impact in the tick that clears the watch still counts, so impacts must be
  // handled before clears.
  EXPECT_EQ(window.value, 50u);
}

TEST(ActionClipCapture, RefusesAnActionOutsideTheBoundedWindowAndDropsTheOldClip) {
  WindowMatch m;
  struct Case {
    std::uint64_t start;
    std::uint64_t t;
  };
  // Each case breaks one bound: a tick past 1'000'000 although the span is just 501, an empty
  // span, and a span of 3401 - 400 = 3001 ticks.
  for (const Case c : {Case{999'500, 1'000'001}, Case{400, 400}, Case{400, 3401}}) {
    m.state().window.clip = ActionClip{nullptr, 1, 2, nullptr};
    m.state().window.start_tick = c.start;
    capture_action_clip(m.state(), c.t);
    EXPECT_EQ(m.state().window.clip_error, std::string(kClipWindowText)) << c.t;
    EXPECT_FALSE(m.state().window.clip.has_value()) << c.t;
  }
  // The refusal comes before the snapshot and the cut, so an action out of bounds costs no
  // projection.
  EXPECT_TRUE(m.clips.cuts.empty());
  EXPECT_EQ(m.clips.projections, 0);
  // The last tick inside the window is captured.
  m.state().window.start_tick = 997'000;
  capture_action_clip(m.state(), 1'000'000);
  ASSERT_TRUE(m.state().window.clip.has_value());
  EXPECT_EQ(m.state().window.clip->end_tick, 1'000'000u);
  EXPECT_FALSE(m.state().window.clip_error.has_value());
}

TEST(ActionClipCapture, KeepsEachFailureAsTheClipErrorWithoutStoppingTheMatch) {
  struct Case {
    const char* name;
    std::optional<std::string> projection;
    std::optional<ClipCutError> cut;
    std::string error;
  };
  // The projection's text is kept as it stands, an allocation failure is replaced by the fixed
  // text whatever its own message, and an assembly failure gets the replay prefix.
  const Case cases[] = {
      {"projection", "The runtime snapshot exceeds the replay limit.", std::nullopt,
       "The runtime snapshot exceeds the replay limit."},
      {"copy", std::nullopt, ClipCutError{ClipCutError::Kind::kAllocation, "Allocation"},
       std::string(kClipAllocationText)},
      {"assembly", std::nullopt,
       ClipCutError{ClipCutError::Kind::kAssembly, "Limit { actual: 262145, maximum: 262144 }"},
       "invalid or incompatible Ostrel replay: Limit { actual: 262145, maximum: 262144 }"},
  };
  for (const Case& c : cases) {
    WindowMatch m;
    m.clips.projection_failure = c.projection;
    m.clips.cut_failure = c.cut;
    const ActionClip earlier{nullptr, 7, 9, nullptr};
    m.state().window.clip = earlier;
    // A span of one tick, the shortest that is accepted. The ticks are unsigned, so the engine's
    // next tick must be at least 1 here.
    m.state().window.start_tick = engine_next_tick(m.engine()) - 1;
    capture_action_clip(m.state(), engine_next_tick(m.engine()));
    EXPECT_EQ(m.state().window.clip_error, c.error) << c.name;
    ASSERT_TRUE(m.state().window.clip.has_value()) << c.name;
    // Start tick 7 shows that the earlier clip survives a failed projection or cut, whereas a
    // refusal for the window's bounds drops it.
    EXPECT_EQ(m.state().window.clip->start_tick, 7u) << c.name;
    EXPECT_FALSE(m.state().pacing.stop_error.has_value()) << c.name;
  }
  // A stored replay-check failure takes no clip at all.
  WindowMatch m;
  // The stored failure ends the capture before any work, so it leaves neither a clip nor a clip
  // error.
  m.state().replay_check_failure = "snapshot 3 differs";
  m.state().window.start_tick = engine_next_tick(m.engine()) - 1;
  capture_action_clip(m.state(), engine_next_tick(m.engine()));
  EXPECT_EQ(m.clips.projections, 0);
  EXPECT_FALSE(m.state().window.clip.has_value());
  EXPECT_FALSE(m.state().window.clip_error.has_value());
}

TEST(ActionReplayAnchor, AcceptsResourcesOfExactly64MiBAndRefusesOneByteMore) {
  WindowMatch m;
  // 64 * 1'048'576 = 67'108'864. The size is passed in, so the limit can be tested without a
  // terrain that large.
  const auto at_limit = make_replay_anchor(m.state(), 67'108'864);
  ASSERT_TRUE(at_limit.has_value()) << at_limit.error().message();
  EXPECT_EQ((*at_limit)->terrain_resource_bytes, 67'108'864u);
  const auto over = make_replay_anchor(m.state(), 67'108'865);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message(), kAnchorResourceLimitText);
  // The match's own measure is the terrain with the fixed part, well inside the limit.
  const auto measured = measure_anchor_resources(m.state());
  ASSERT_TRUE(measured.has_value()) << measured.error().message();
  EXPECT_GT(*measured, 1'466'368u);
  EXPECT_LE(*measured, kAnchorResourceLimit);
}

TEST(ActionReplayAnchor, CopiesTheRuntimeAndPresentationStateOfItsTick) {
  WindowMatch m;
  // The values set here differ from the defaults, so a field left out of the anchor shows up as a
  // mismatch.
  m.state().presentation.particles.push_back(EnvironmentParticle{1, 2, 3, 4, 5, 6, 7});
  m.state().presentation.scene_random = 0x12345678;
  m.state().pointer_aim = 255;
  m.state().held[4] = true;
  m.state().pacing.requested_pause = true;
  const auto anchor = make_replay_anchor(m.state());
  ASSERT_TRUE(anchor.has_value()) << anchor.error().message();
  // The reference points into the anchor that the result above owns, so it is valid as long as
  // that result lives.
  const ReplayAnchor& a = **anchor;
  EXPECT_EQ(a.tick, engine_next_tick(m.engine()));
  EXPECT_EQ(a.epoch, m.state().epoch);
  EXPECT_EQ(a.next_receipt, m.state().next_receipt);
  EXPECT_EQ(a.accepted_history.size(), m.state().accepted_history.size());
  EXPECT_EQ(a.accepted_history_len, m.state().accepted_history_len);
  EXPECT_EQ(a.last_accepted, m.state().last_accepted);
  EXPECT_EQ(a.pointer_aim, 255);
  EXPECT_TRUE(a.held[4]);
  EXPECT_TRUE(a.requested_pause);
  // The expected value is taken from the live state after the anchor was made, which works because
  // no step runs in between.
  EXPECT_EQ(a.presentation, snapshot_presentation(m.state().presentation));
  EXPECT_EQ(a.presentation.particles.size(), 1u);
  EXPECT_EQ(a.presentation.scene_random, 0x12345678u);
}

TEST(ActionWindowAdmission, AStartArmsTheWindowAndAReleaseClosesItOnlyBeforeTheEffects) {
  WindowMatch m;
  const std::uint64_t tick = engine_next_tick(m.engine());
  ASSERT_TRUE(
      admit_command(m.state(), RuntimeCommand::gameplay(GameplayKind::kStartCharge), std::nullopt, true));
  EXPECT_EQ(m.state().window.state, ActionWindowState::kArmed);
  EXPECT_EQ(m.state().window.start_tick, tick);
  ASSERT_NE(m.state().window.anchor, nullptr);
  EXPECT_EQ(m.state().window.anchor->tick, tick);
  // The anchor is taken after the start's own record.
  EXPECT_EQ(m.state().window.anchor->accepted_history.back().command,
            RuntimeCommand::gameplay(GameplayKind::kStartCharge));
  // A second start changes nothing; a release while the effects have begun keeps the window.
  const std::shared_ptr<const ReplayAnchor> anchor = m.state().window.anchor;
  ASSERT_TRUE(
      admit_command(m.state(), RuntimeCommand::gameplay(GameplayKind::kStartCharge), std::nullopt, true));
  EXPECT_EQ(m.state().window.anchor, anchor);
  // Set by hand, since no tick runs in this test that could mark the effects as begun.
  m.state().window.completion = true;
  m.state().window.replay_requested = true;
  ASSERT_TRUE(admit_command(m.state(), RuntimeCommand::release_all(), std::nullopt, true));
  EXPECT_EQ(m.state().window.state, ActionWindowState::kArmed);
  EXPECT_EQ(m.state().window.anchor, anchor);
  m.state().window.completion = false;
  ASSERT_TRUE(admit_command(m.state(), RuntimeCommand::release_all(), std::nullopt, true));
  // A release before the effects cancels the action: the window closes, and both the request and
  // the anchor are dropped.
  EXPECT_EQ(m.state().window.state, ActionWindowState::kClosed);
  EXPECT_FALSE(m.state().window.replay_requested);
  EXPECT_EQ(m.state().window.anchor, nullptr);
}

TEST(ActionWindowAdmission, WithoutARecorderAStartTakesNoAnchorAndNothingIsRecorded) {
  WindowMatch m;
  m.state().services.recorder = nullptr;
  ASSERT_TRUE(
      admit_command(m.state(), RuntimeCommand::gameplay(GameplayKind::kStartCharge), std::nullopt, true));
  EXPECT_EQ(m.state().window.state, ActionWindowState::kArmed);
  EXPECT_EQ(m.state().window.anchor, nullptr);
  // A stored replay-check failure stops the recording of commands.
  m.state().services.recorder = &m.clips;
  m.state().replay_check_failure = "snapshot 3 differs";
  ASSERT_TRUE(admit_command(m.state(), RuntimeCommand::gameplay(GameplayKind::kAimUp), std::nullopt, true));
  EXPECT_TRUE(m.clips.commands.empty());
}

TEST(ReplayIncompatibility, ReplacesTheRecordersMessageOnlyWithARefusal) {
  ClipRecorder recorder;
  note_replay_incompatibility(&recorder, std::nullopt);
  EXPECT_FALSE(recorder.incompatibility.has_value());
  note_replay_incompatibility(&recorder, base::TextError("snapshot 3 differs"));
  EXPECT_EQ(recorder.incompatibility, "invalid or incompatible Ostrel replay: snapshot 3 differs");
  note_replay_incompatibility(&recorder, base::TextError("tick order"));
  EXPECT_EQ(recorder.incompatibility, "invalid or incompatible Ostrel replay: tick order");
  // A missing recorder is accepted, and the call has nothing to write to.
  note_replay_incompatibility(nullptr, base::TextError("tick order"));
}

TEST(ActionClipsOfARunningMatch, AThrownGrenadeIsCutIntoAClipWhenTheNextTurnBegins) {
  WindowMatch m;
  // A copy, because the engine's own record moves on to the next owner and the loop below compares
  // against the first one.
  const sim::TurnRecord first = m.engine().turn;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectWeapon, kGrenadeCode));
  ASSERT_NO_FATAL_FAILURE(m.step_checked());
  // Read after the weapon's selection has been stepped and before the charge starts, so this is
  // the tick at which the window arms and the clip must begin.
  const std::uint64_t start = engine_next_tick(m.engine());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  EXPECT_EQ(m.state().window.state, ActionWindowState::kArmed);
  for (int t = 0; t < 10; ++t) ASSERT_NO_FATAL_FAILURE(m.step_checked());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  // The launch (its weapon-use notice) opens the window; the explosion marks the action's effects as
  // begun.
  for (int t = 0; t < 10 && m.state().window.state != ActionWindowState::kOpen; ++t)
    ASSERT_NO_FATAL_FAILURE(m.step_checked());
  EXPECT_EQ(m.state().window.state, ActionWindowState::kOpen);
  EXPECT_FALSE(m.state().window.completion);
  // Stops at the first tick with a crater. The output belongs to the last tick, so the checks that
  // follow must come before another step.
  for (int t = 0; t < 400 && m.state().last_tick_output->craters.empty(); ++t)
    ASSERT_NO_FATAL_FAILURE(m.step_checked());
  ASSERT_FALSE(m.state().last_tick_output->craters.empty());
  EXPECT_TRUE(m.state().window.completion);
  EXPECT_EQ(m.state().window.state, ActionWindowState::kOpen);
  EXPECT_FALSE(m.state().window.clip.has_value());

  // The Grenade goes off; the action settles when the other team's turn begins.
  int steps = 0;
  // Waits until the other team owns the turn and the low bit of owner_present is set, since a
  // changed team alone does not yet mean that its turn has begun. The bound of 3000 ends a match
  // that makes no progress, and the team check after the loop then fails.
  while (steps < 3000 &&
         (m.engine().turn.owner_team == first.owner_team || (m.engine().turn.owner_present & 1) == 0)) {
    ASSERT_NO_FATAL_FAILURE(m.step_checked());
    ++steps;
  }
  ASSERT_NE(m.engine().turn.owner_team, first.owner_team);
  // The last step made the cut, so the engine's next tick is now the clip's end tick, and its low
  // byte must match the snapshot.
  const std::uint64_t end = engine_next_tick(m.engine());
  EXPECT_TRUE(m.state().window.last_turn_begun);
  ASSERT_EQ(m.clips.cuts.size(), 1u);
  EXPECT_EQ(m.clips.cuts[0].from, start);
  EXPECT_EQ(m.clips.cuts[0].tick, end);
  EXPECT_EQ(m.clips.cuts[0].snapshot, std::vector<std::uint8_t>{static_cast<std::uint8_t>(end & 0xFF)});
  const ActionWindow& window = m.state().window;
  ASSERT_TRUE(window.clip.has_value()) << window.clip_error.value_or("");
  EXPECT_EQ(window.clip->start_tick, start);
  EXPECT_EQ(window.clip->end_tick, end);
  ASSERT_NE(window.clip->anchor, nullptr);
  // The anchor belongs to the tick at which the charge started, so a playback of the clip has the
  // state for its first tick.
  EXPECT_EQ(window.clip->anchor->tick, start);
  EXPECT_FALSE(window.clip_error.has_value());
  // The new turn closed the window and watches its owner.
  EXPECT_EQ(window.state, ActionWindowState::kClosed);
  EXPECT_EQ(window.watch,
            (std::array<std::uint32_t, 2>{m.engine().turn.owner_team, m.engine().turn.owner_member}));
  EXPECT_EQ(window.value, 0u);
  ASSERT_NO_FATAL_FAILURE(m.step_checked());
  // The mark holds for the tick in which the turn began, and the next step clears it.
  EXPECT_FALSE(m.state().window.last_turn_begun);
}

}  // namespace
}  // namespace zk::runtime
