// The follow-up of the turn owner's decision (controls check, controller reply, time-out and
// countdown cues, statistics pass, round-over announcement, computer-player tasks) and the
// sudden-death operations.
#include "zk/engine/turn_outcome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine::turn_outcome_test {
namespace {

using base::TextError;

// Cue factors and map positions here both use 16.16 fixed point, so 65536 is a factor of 1.0 as
// well as a distance of one pixel. The two names only tell a reader which of the two is meant.
constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kPixel = 65536;

// Answers each caption read with a made-up text and keeps what was asked, so a test can check the
// kind of caption, its parameter and how often the tables were read. It never reports a missing
// caption or an error; a failure in a test that uses it comes from elsewhere.
class EchoCaptions final : public RootCaptionTables {
 public:
  struct Read {
    std::uint32_t kind;
    std::uint32_t selector;
    std::string parameter;
  };
  // Mutable because the interface's read is const while the double has to log each call.
  mutable std::vector<Read> reads;
  std::expected<std::optional<std::string>, TextError> read_root_captions(
      std::uint32_t kind, std::uint8_t, std::uint32_t selector, std::string_view parameter) const override {
    reads.push_back({kind, selector, std::string(parameter)});
    return std::optional<std::string>("caption " + std::to_string(kind) + " " + std::string(parameter));
  }
};

// Stands in for the parts of the follow-up that live outside the turn records. Each call succeeds
// and is counted or logged, so the refusals tested below come from the settlement's own checks and
// not from a service.
class ScriptedOutcome final : public TurnOutcomeServices {
 public:
  // The observed statistics count that the settlement compares with the recorded count in its
  // inputs. The pass is refused when they differ, as with 3 recorded against 5 observed.
  std::uint64_t prefix = 0;
  // Damage reported for whichever team is asked about. Zero makes a win flawless; 40 makes it an
  // ordinary one.
  std::int64_t damage = 0;
  std::vector<std::uint64_t> recorded;
  std::vector<std::uint64_t> finished_slots;
  int finished_cpu = 0;
  int ended_cpu = 0;
  std::expected<std::uint64_t, TextError> statistics_switches(const RequestJournal&) override {
    return prefix;
  }
  std::expected<void, TextError> record_statistics_receipts(const RequestJournal&, std::uint64_t p) override {
    recorded.push_back(p);
    return {};
  }
  std::expected<std::int64_t, TextError> received_damage(std::uint32_t) override { return damage; }
  std::expected<void, TextError> end_finished_cpu_task(const EngineInventory&) override {
    ++finished_cpu;
    return {};
  }
  std::expected<void, TextError> end_cpu_task(const EngineInventory&) override {
    ++ended_cpu;
    return {};
  }
  std::expected<void, TextError> finish_tumbet_inventory_turn(std::uint64_t slot) override {
    finished_slots.push_back(slot);
    return {};
  }
};

// Two teams of two tumbets; team 1's tumbet 1 (slot 0) plays.
struct Outcome {
  // The slot table sits on the heap and is owned here, while records() hands out access to it and
  // to the other members. Such a bundle must not outlive its Outcome.
  std::unique_ptr<SlotTable> slots = new_slot_table();
  sim::ActorTableTrailer trailer{};
  RequestJournal journal{};
  sim::TurnRecord turn{};
  TurnControlWords control{};
  EngineInventory inventory{};
  TurnCycleRecords cycle{};
  CountdownState countdown{};
  RootHud hud = new_root_hud(2);
  EchoCaptions captions;
  std::vector<configuration::ConfigTeam> teams;
  CueRoster roster;
  bool turn_over = false;
  ScriptedOutcome services;

  // Checks in here are EXPECT and not ASSERT, because a fatal gtest assertion returns from its
  // function and can't be used in a constructor.
  Outcome() {
    // Registered last to first, so that slot 0's identity is ranked last.
    for (std::size_t n : {9u, 8u, 1u, 0u}) {
      // Slot n belongs to team n / 8 + 1 as tumbet n % 8 + 1 and stands 50 pixels further right
      // per slot number. Slot 9, for example, is team 2's tumbet 2 at x = 100 + 450 = 550 pixels;
      // slot 0 is at 100.
      slots->edit(n) =
          sim::new_actor_slot(static_cast<std::uint32_t>(n / 8 + 1), static_cast<std::uint32_t>(n % 8 + 1),
                              100, static_cast<std::int32_t>(100 + 50 * n) * kPixel, 300 * kPixel);
      EXPECT_TRUE(register_physical_identity(journal.registry,
                                             PhysicalIdentity::actor(static_cast<std::uint8_t>(n))));
    }
    teams.resize(2);
    teams[0].name = {'R', 'e', 'd'};
    teams[1].name = {'B', 'l', 'u', 'e'};
    roster.team_count = 2;
    roster.members = {2, 2, 0, 0, 0, 0};
    // Team and member numbers start at 1, so this owner is slot 0. A test that needs a turn
    // without an owner clears owner_present and leaves the other words in place.
    turn.owner_present = 1;
    turn.owner_team = 1;
    turn.owner_member = 1;
    turn.phase = sim::TurnPhase::Active;
    turn.turn_left_ms = 30000;
    turn.current_team = 1;
    // Indexed by team number less one, with the tumbet number as the value; 0 means that the team
    // has no active tumbet, which is what a finished turn must leave.
    inventory.active_tumbet[0] = 1;
    // The retained controller position. The reply to a time-out depends on it, and a test that
    // resets it gets the failure path of the time-out.
    cycle.controller = std::pair{400 * kPixel, 300 * kPixel};
  }
  // Builds a fresh bundle per call over the same members, so what one settlement changes is seen
  // by the test and by the next settlement.
  TurnOutcomeRecords records() {
    return TurnOutcomeRecords{*slots,    trailer, journal,  turn,  control, inventory, cycle,
                              countdown, hud,     captions, teams, roster,  turn_over};
  }
  // The turn words as they are, to be the "before" of the next owner step.
  TurnOwnerView view() const { return turn_owner_view(turn, control); }
  // Looks through the whole journal, which the tests in this file don't clear between ticks. The
  // counts therefore cover all ticks run so far, and a cue that is wrongly repeated shows up as a
  // second entry.
  std::vector<CommonCueRecord> cues_of(std::uint32_t sound) const {
    std::vector<CommonCueRecord> out;
    for (const CommonCueRecord& c : journal.common_cues)
      if (c.sound == sound) out.push_back(c);
    return out;
  }
};

// One tick of the turn clock of an active phase-1 turn as the turn owner runs it.
TurnResult clock_tick(sim::TurnRecord& turn) {
  // The comparison includes 20, so the clock lands on 0 and can't go below it: 40 becomes 20, then
  // 0 with the turn over. An odd rest such as 19 also ends at 0. Called again at 0, it reports the
  // end of the turn once more.
  if (turn.turn_left_ms <= 20) {
    turn.turn_left_ms = 0;
    turn.phase = sim::TurnPhase::TurnOver;
    return TurnResult{kTurnResultTurnOver, turn.owner_team, 0};
  }
  turn.turn_left_ms -= 20;
  return {};
}

TEST(TurnOutcome, ATimeOutPlaysItsCueOnceAndEndsTheTurn) {
  Outcome o;
  // The clock reaches 0 on the second of the three ticks. On the third, clock_tick reports the
  // turn over again with no time left before it, which must not bring a second time-out cue or a
  // second finish.
  o.turn.turn_left_ms = 40;
  int timeouts = 0;
  for (int tick = 0; tick < 3; ++tick) {
    TurnOutcomeInputs in;
    // The view has to be taken before the clock moves; the settlement finds what happened in this
    // tick by comparing it with the turn words afterwards.
    in.before = o.view();
    in.result = clock_tick(o.turn);
    ASSERT_TRUE(settle_turn_outcome(o.records(), in, o.services)) << tick;
    timeouts = static_cast<int>(o.cues_of(kTurnTimeoutSound).size());
  }
  // Sound 61 also ticks the last seconds; the time-out's own cue has both factors 1.0 and comes
  // on the tick the clock reaches 0 only.
  int full = 0;
  for (const CommonCueRecord& c : o.cues_of(kTurnTimeoutSound)) {
    // The volume and the cue type together pick out the time-out's own cue. A second tick at four
    // seconds left, for example, has volume 65536 - 13107 = 52429 and isn't counted.
    if (c.volume == kOne && c.type == kCommonEnvironmentCue) ++full;
  }
  EXPECT_EQ(full, 1);
  EXPECT_GE(timeouts, 1);
  ASSERT_EQ(o.cues_of(2).size(), 1u);  // the timeout reply of the farthest other team
  EXPECT_EQ(o.cues_of(2)[0].team, 2u);
  // One entry after three ticks: the owner's inventory turn is finished once, for slot 0, although
  // the last two ticks both carry a turn-over result.
  EXPECT_EQ(o.services.finished_slots, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(o.turn.owner_present, 0);
  EXPECT_EQ(o.turn.phase, sim::TurnPhase::TurnOver);
  EXPECT_TRUE(o.turn_over);
  EXPECT_EQ(o.inventory.active_tumbet[0], 0u);
}

// The tick's form of the outcome does the same work; only a failure differs, which it leaves for the
// tick around it to take back.
TEST(TurnOutcome, TheTicksFormDoesTheSameWorkWithoutAnUndo) {
  // Two equal sets of records go through the same ticks, one with each form of the call, so any
  // difference at the end is due to the form alone.
  Outcome all_or_nothing;
  Outcome in_tick;
  // From 5,019 ms, 250 ticks leave 19 ms and the 251st ends the turn. The run of 300 thus covers
  // the last-seconds cues, the time-out and 49 ticks after it.
  for (Outcome* o : {&all_or_nothing, &in_tick}) o->turn.turn_left_ms = 5019;
  for (int tick = 0; tick < 300; ++tick) {
    for (Outcome* o : {&all_or_nothing, &in_tick}) {
      TurnOutcomeInputs in;
      in.before = o->view();
      in.result = clock_tick(o->turn);
      const auto settled = o == &in_tick ? settle_tick_turn_outcome(o->records(), in, o->services)
                                         : settle_turn_outcome(o->records(), in, o->services);
      ASSERT_TRUE(settled) << tick;
    }
  }
  ASSERT_TRUE(in_tick.turn_over);
  EXPECT_TRUE(in_tick.journal == all_or_nothing.journal);
  EXPECT_EQ(in_tick.turn, all_or_nothing.turn);
  EXPECT_TRUE(in_tick.inventory == all_or_nothing.inventory);
  EXPECT_EQ(in_tick.countdown, all_or_nothing.countdown);
  EXPECT_EQ(in_tick.services.finished_slots, all_or_nothing.services.finished_slots);

  // A time-out without a retained position fails after the time-out cue was pushed: the tick's form
  // leaves the cue for the tick's undo.
  Outcome failing;
  failing.cycle.controller.reset();
  // With 20 ms left the very next clock tick is the time-out, so no cue of an earlier second can
  // be mixed into the count below.
  failing.turn.turn_left_ms = 20;
  TurnOutcomeInputs in;
  in.before = failing.view();
  in.result = clock_tick(failing.turn);
  const auto r = settle_tick_turn_outcome(failing.records(), in, failing.services);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "The timeout reply has no retained controller position.");
  // One cue although the call failed. A caller of this form has to undo the journal itself;
  // settle_turn_outcome leaves the journal empty in the same situation.
  EXPECT_EQ(failing.cues_of(kTurnTimeoutSound).size(), 1u);
}

TEST(TurnOutcome, TheLastSecondsSpeakOnceThenTickEachWholeSecond) {
  Outcome o;
  // Chosen so that the first tick crosses five seconds, which brings the speech line, and the 51st
  // crosses four seconds, which brings the first tick sound.
  o.turn.turn_left_ms = 5019;  // 4,999 ms after the first tick
  std::vector<std::int32_t> ticks;
  for (int tick = 0; tick < 60; ++tick) {
    TurnOutcomeInputs in;
    in.before = o.view();
    in.result = clock_tick(o.turn);
    ASSERT_TRUE(settle_turn_outcome(o.records(), in, o.services));
  }
  // 60 ticks: from 4,999 down to 3,819 ms.
  EXPECT_EQ(o.turn.turn_left_ms, 3819);
  ASSERT_EQ(o.cues_of(22).size(), 1u);
  EXPECT_EQ(o.cues_of(22)[0].type, kCommonTeamCue);
  const auto second_ticks = o.cues_of(kTurnTimeoutSound);
  ASSERT_EQ(second_ticks.size(), 1u);  // at 3,999 ms: four seconds left
  // The volume drops by a twentieth of 1.0 for each second left. Integer division gives 4 * 65536
  // / 20 = 13107, hence 52429; the expression is kept in the same form so that it truncates alike.
  EXPECT_EQ(second_ticks[0].volume, kOne - 4 * kOne / 20);
}

TEST(TurnOutcome, ATimeOutWithoutARetainedPositionFailsAndLeavesNoTrace) {
  Outcome o;
  o.cycle.controller.reset();
  o.turn.turn_left_ms = 20;
  TurnOutcomeInputs in;
  in.before = o.view();
  in.result = clock_tick(o.turn);
  // Copied after clock_tick on purpose. The clock has already set 0 ms and TurnOver, and those
  // changes belong to the turn owner; only what the settlement adds has to be taken back.
  const sim::TurnRecord turn = o.turn;
  const auto r = settle_turn_outcome(o.records(), in, o.services);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "The timeout reply has no retained controller position.");
  EXPECT_TRUE(o.journal.common_cues.empty());
  EXPECT_EQ(o.countdown, CountdownState{});
  EXPECT_EQ(o.turn, turn);
  // A time-out that settles clears this word and sets turn_over, so the two checks show that the
  // failure stopped the end of the turn as a whole.
  EXPECT_EQ(o.inventory.active_tumbet[0], 1u);
  EXPECT_FALSE(o.turn_over);
}

TEST(TurnOutcome, TheJournalsControllerReplyIsRetained) {
  Outcome o;
  // A reply found in the journal replaces the position held from before, here 400 and 300 pixels.
  // The turn itself has no result in this tick, so the reply is taken over without any turn event.
  o.journal.controller_position = std::pair{7, 9};
  TurnOutcomeInputs in;
  in.before = o.view();
  ASSERT_TRUE(settle_turn_outcome(o.records(), in, o.services));
  EXPECT_EQ(o.cycle.controller, (ControllerPosition{std::pair{7, 9}}));
}

// One expected announcement. In the result, the first number is 1 for a round without a winner and
// the second is the winning team. An empty sound means that no speech cue may appear, and the
// speaker is then not looked at.
struct RoundCase {
  const char* name;
  TurnResult result;
  std::int64_t damage;
  std::uint8_t previous_team;
  std::uint32_t caption_kind;
  std::uint32_t caption_number;
  std::optional<std::uint32_t> sound;
  std::uint32_t speaker;
};

TEST(TurnOutcome, TheRoundEndIsAnnouncedWithACaptionAndASpeechLine) {
  // A winner speaks for itself, with the line chosen by the damage it received. In a draw the team
  // of the last turn speaks, here team 1; with previous team 0 there is nobody to speak, yet the
  // caption must still be raised.
  const RoundCase cases[] = {
      {"flawless winner", {kTurnResultRoundOver, 0, 2}, 0, 1, kWinnerCaptionKind, 18, kFlawlessWinSound, 2},
      {"winner", {kTurnResultRoundOver, 0, 2}, 40, 1, kWinnerCaptionKind, 18, kWinSound, 2},
      {"draw", {kTurnResultRoundOver, 1, 0}, 0, 1, kDrawCaptionKind, 23, kDrawSpeechSound, 1},
      {"draw before any turn", {kTurnResultRoundOver, 1, 0}, 0, 0, kDrawCaptionKind, 23, std::nullopt, 0},
  };
  for (const RoundCase& c : cases) {
    Outcome o;
    o.turn.owner_present = 0;
    o.turn.phase = sim::TurnPhase::MatchOver;
    // The turn record is set to agree with the result passed in, as it would after the turn owner
    // had ended the match.
    o.turn.no_winner = c.result.first;
    o.turn.outcome_team = c.result.second;
    o.turn.current_team = c.previous_team;
    o.services.damage = c.damage;
    TurnOutcomeInputs in;
    in.before = o.view();
    in.result = c.result;
    ASSERT_TRUE(settle_turn_outcome(o.records(), in, o.services)) << c.name;
    // Checked with ASSERT because the next lines index the first read, which would be out of
    // bounds if no caption had been asked for.
    ASSERT_EQ(o.captions.reads.size(), 1u) << c.name;
    EXPECT_EQ(o.captions.reads[0].kind, c.caption_kind) << c.name;
    EXPECT_EQ(o.hud.entries[0].caption_word, c.caption_number) << c.name;
    if (c.caption_kind == kWinnerCaptionKind) {
      // The caption's parameter is the configured name of team 2, found at index 1.
      EXPECT_EQ(o.captions.reads[0].parameter, "Blue");
    }
    if (c.sound) {
      ASSERT_EQ(o.journal.common_cues.size(), 1u) << c.name;
      EXPECT_EQ(o.journal.common_cues[0].sound, *c.sound) << c.name;
      EXPECT_EQ(o.journal.common_cues[0].team, c.speaker) << c.name;
      EXPECT_EQ(o.journal.common_cues[0].type, kCommonTeamCue) << c.name;
    } else {
      EXPECT_TRUE(o.journal.common_cues.empty()) << c.name;
    }
    EXPECT_EQ(o.services.ended_cpu, 1) << c.name;  // the outcome ends the computer task
  }
}

TEST(TurnOutcome, AWinnerWithoutAConfiguredTeamFailsAndLeavesNoTrace) {
  Outcome o;
  // Only team 1 keeps a configuration, while the result below names team 2 as the winner.
  o.teams.resize(1);
  o.turn.phase = sim::TurnPhase::MatchOver;
  TurnOutcomeInputs in;
  in.result = TurnResult{kTurnResultRoundOver, 0, 2};
  const RootHud hud = o.hud;
  // The random state is compared too: a draw made on the way to the failure would shift later
  // random results even if the HUD and the journal looked untouched.
  const auto random = o.trailer.random;
  const auto r = settle_turn_outcome(o.records(), in, o.services);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "The winning caption has no configured team.");
  EXPECT_EQ(o.hud, hud);
  EXPECT_EQ(o.trailer.random, random);
  EXPECT_TRUE(o.journal.common_cues.empty());
}

TEST(TurnOutcome, RestoredControlsOfAVanishedTurnFail) {
  Outcome o;
  TurnOutcomeInputs in;
  in.before = o.view();
  // Controls ended before the tick and live after it are what the settlement takes as restored;
  // the control words of a new Outcome have controls_ended at 0.
  in.before.controls_ended = true;
  o.turn.owner_present = 0;  // phase 1 without an active turn
  const auto r = settle_turn_outcome(o.records(), in, o.services);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Restored controls lost their owner.");
}

TEST(TurnOutcome, RestoredControlsRefocusTheCurrentTumbet) {
  Outcome o;
  o.cycle.slots[0].action_marker = 1;
  // The identities were registered in the order 9, 8, 1, 0, so slot 0 starts at rank 3. Without
  // this starting point the later check for rank 0 wouldn't show that the refocus moved anything.
  ASSERT_EQ(physical_identity_rank(o.journal.registry, PhysicalIdentity::actor(0)),
            std::optional<std::uint32_t>(3));
  TurnOutcomeInputs in;
  in.before = o.view();
  in.before.controls_ended = true;
  ASSERT_TRUE(settle_turn_outcome(o.records(), in, o.services));
  EXPECT_EQ(physical_identity_rank(o.journal.registry, PhysicalIdentity::actor(0)),
            std::optional<std::uint32_t>(0));
  EXPECT_EQ(o.cycle.slots[0].action_marker, 0);
  ASSERT_TRUE(o.cycle.camera_focus);
  // Both coordinate pairs of the focus hold the tumbet's own position, not the retained controller
  // position at x = 400 pixels.
  EXPECT_EQ(*o.cycle.camera_focus, (CameraFocus{100 * kPixel, 300 * kPixel, 100 * kPixel, 300 * kPixel}));
}

TEST(TurnOutcome, ControlsStillEndedAreLeftAlone) {
  Outcome o;
  // Set before the view is taken, so the controls are ended both before and after. No change is
  // seen and the camera must not be moved.
  o.control.controls_ended = 1;
  TurnOutcomeInputs in;
  in.before = o.view();
  ASSERT_TRUE(settle_turn_outcome(o.records(), in, o.services));
  EXPECT_FALSE(o.cycle.camera_focus);
}

TEST(TurnOutcome, TheStatisticsPassChecksTheRecordedCountAgainstThePrefix) {
  Outcome o;
  o.services.prefix = 5;
  TurnOutcomeInputs in;
  in.before = o.view();
  // Three receipts recorded against five observed: clearing the attribution now would lose two, so
  // the pass is refused before anything is recorded.
  in.recorded_receipts = 3;
  const auto r = settle_turn_outcome(o.records(), in, o.services);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "The statistics attribution clear precedes its observed prefix.");
  EXPECT_TRUE(o.services.recorded.empty());

  in.recorded_receipts = 5;
  ASSERT_TRUE(settle_turn_outcome(o.records(), in, o.services));
  // Without a recorded count there is nothing to compare, and the pass goes on with the observed
  // prefix. That is why the log holds 5 twice.
  in.recorded_receipts.reset();
  ASSERT_TRUE(settle_turn_outcome(o.records(), in, o.services));
  EXPECT_EQ(o.services.recorded, (std::vector<std::uint64_t>{5, 5}));
  // Only the two passes that succeeded reach the computer task; the refused one stopped earlier.
  EXPECT_EQ(o.services.finished_cpu, 2);
  EXPECT_EQ(o.services.ended_cpu, 0);  // no outcome yet
}

// With the slots watched since the settlement's last flush, the statistics pass flushes what a slot
// took since, and a poisoned journal still refuses the pass.
TEST(TurnOutcome, TheStatisticsPassFlushesWhatTheSlotsTookSinceTheLastFlush) {
  Outcome o;
  // A request is a kind followed by three words. This one is flushed before the watch begins, so
  // the pass must neither journal it a second time nor lose it.
  ASSERT_TRUE(o.slots->edit(8).append_request(12, 1, 2, 3));
  ASSERT_TRUE(settle_flush(SettlementSlots{*o.slots, o.trailer}, o.journal));
  const SlotTable::Mark watch = o.slots->mark();
  TurnOutcomeInputs in;
  in.before = o.view();
  // Tells the pass how far the slot changes had already been flushed. No slot has changed since,
  // so the index stays at one entry.
  in.flushed_log = watch.log_length;
  ASSERT_TRUE(settle_turn_outcome(o.records(), in, o.services));
  EXPECT_EQ(o.journal.index.size(), 1u);

  ASSERT_TRUE(o.slots->edit(9).append_request(12, 4, 5, 6));
  in.before = o.view();
  ASSERT_TRUE(settle_turn_outcome(o.records(), in, o.services));
  ASSERT_EQ(o.journal.index.size(), 2u);
  // The journal entry names the slot, the request kind and its three words.
  EXPECT_EQ(o.journal.index[1], (JournalIndexEntry{9, 12, {4, 5, 6}}));
  EXPECT_EQ((*o.slots)[9].request_count, 0u);
  o.slots->keep(watch);

  const SlotTable::Mark unchanged = o.slots->mark();
  in.flushed_log = unchanged.log_length;
  // No slot has changed since the new mark. The refusal thus shows that the journal is checked
  // even when there is nothing to flush.
  o.journal.poisoned = true;
  in.before = o.view();
  const auto r = settle_turn_outcome(o.records(), in, o.services);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "movement session: invalid match committed request budget");
  o.slots->keep(unchanged);
}

// ---------------------------------------------------------------------------------------------
// Sudden death.

TEST(SuddenDeathNotice, AppendsTheCueAndRaisesTheCaption) {
  // One short of the limit of 64 cues: the first notice just fits and the second must be refused.
  std::vector<CueRequest> cues(63);
  RootHud hud = new_root_hud(2);
  sim::EngineRandomSet random{};
  EchoCaptions captions;
  ASSERT_TRUE(sudden_death_notice(cues, &hud, random, captions));
  ASSERT_EQ(cues.size(), 64u);
  EXPECT_EQ(cues.back(), (CueRequest{62, 8, kOne, kOne, 0}));
  ASSERT_EQ(captions.reads.size(), 1u);
  EXPECT_EQ(captions.reads[0].kind, kSuddenDeathCaptionKind);
  EXPECT_EQ(hud.entries[0].caption_word, 23u);

  const auto r = sudden_death_notice(cues, &hud, random, captions);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Environmental notice budget exceeded; the tick was not committed.");
  EXPECT_EQ(cues.size(), 64u);
  // Still one read: the budget is checked before the caption is raised, so a refused notice leaves
  // neither a cue nor a caption.
  EXPECT_EQ(captions.reads.size(), 1u);
}

TEST(SuddenDeathNotice, WithoutARootHudOnlyTheCueIsAppended) {
  std::vector<CueRequest> cues;
  sim::EngineRandomSet random{};
  EchoCaptions captions;
  ASSERT_TRUE(sudden_death_notice(cues, nullptr, random, captions));
  EXPECT_EQ(cues.size(), 1u);
  EXPECT_TRUE(captions.reads.empty());
}

TEST(SuddenDeathHealthDrop, EveryHealthBoundTumbetIsLeftWithOneHealth) {
  auto slots = new_slot_table();
  const std::int32_t health[] = {100, 1, 9999, 0};
  // Slots 0 and 1 are team 1, 8 and 9 team 2. The healths cover an ordinary drop, a tumbet already
  // at 1, a very large value and a dead tumbet.
  const std::size_t at[] = {0, 1, 8, 9};
  for (int i = 0; i < 4; ++i) {
    slots->edit(at[i]) = sim::new_actor_slot(static_cast<std::uint32_t>(at[i] / 8 + 1),
                                             static_cast<std::uint32_t>(at[i] % 8 + 1), health[i], 0, 0);
  }
  RequestJournal journal;
  ActorTable actors{};
  // The actor table only points at the slots; the unique_ptr keeps owning them and has to live
  // through the call.
  actors.slots = slots.get();
  ASSERT_TRUE(sudden_death_health_drop(journal, actors));
  EXPECT_EQ((*slots)[0].health.record.health, 1);
  EXPECT_EQ((*slots)[1].health.record.health, 1);
  EXPECT_EQ((*slots)[8].health.record.health, 1);
  EXPECT_EQ((*slots)[9].health.record.health, 0);  // a tumbet at 0 is not brought back
  // The drop is booked as damage of 100 - 1 = 99 and is not simply written over the health.
  EXPECT_EQ((*slots)[0].health.record.damage_total, 99u);
  EXPECT_FALSE(journal.health_receipts.empty());  // the damage went through the journal
  EXPECT_EQ((*slots)[0].request_count, 0u);       // and the requests were flushed
}

TEST(SuddenDeathHealthDrop, AnUnboundTumbetFailsAndLeavesNoTrace) {
  auto slots = new_slot_table();
  slots->edit(0) = sim::new_actor_slot(1, 1, 100, 0, 0);
  sim::MatchActorSlot unbound = sim::new_actor_slot(1, 2, 100, 0, 0);
  // The unbound tumbet is in slot 1, behind a valid one in slot 0, so a drop that checked slots
  // only as it went would already have changed slot 0.
  unbound.health.bound = 0;
  slots->edit(1) = unbound;
  RequestJournal journal;
  ActorTable actors{};
  actors.slots = slots.get();
  const auto r = sudden_death_health_drop(journal, actors);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Environmental419 requires the existing actor health binding.");
  EXPECT_EQ((*slots)[0].health.record.health, 100);
  EXPECT_TRUE(journal.health_receipts.empty());
}

TEST(SuddenDeathFlush, MovesTheRequestsIntoTheJournal) {
  auto slots = new_slot_table();
  slots->edit(0) = sim::new_actor_slot(1, 1, 100, 0, 0);
  ASSERT_TRUE(slots->edit(0).append_request(1, 2, 3, 4));
  RequestJournal journal;
  ActorTable actors{};
  actors.slots = slots.get();
  // No damage is dealt here: a pending request alone must leave the slot and appear in the
  // journal's index.
  ASSERT_TRUE(sudden_death_flush(journal, actors));
  EXPECT_EQ((*slots)[0].request_count, 0u);
  EXPECT_FALSE(journal.index.empty());
}

}  // namespace
}  // namespace zk::engine::turn_outcome_test
