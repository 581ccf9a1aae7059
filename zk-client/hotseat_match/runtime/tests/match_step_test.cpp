// The match step: input translation into engine controls, the epoch, the work serial, the base visit
// with its rollback, the replay check snapshots and the cue hand-over, through a running match.
#include "zk/runtime/match_step.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <utility>

#include "runtime_test_support.h"
#include "turn_match.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/mine_step.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/tick.h"
#include "zk/factory/tick_services.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/presentation_state.h"

namespace zk::runtime {
namespace {

using engine::CommandTag;
using testing::kGrenadeCode;
using testing::TurnMatch;

// Splits a match step into parts a test can look at: `admit` queues a command through the normal
// admission, and `translate` shows the engine controls that the queue would give. The engine
// itself moves on only with `step`.
struct StepMatch : TurnMatch {
  void admit(const RuntimeCommand& c) {
    const auto admitted = admit_command(state(), c, std::nullopt, true);
    ASSERT_TRUE(admitted.has_value()) << admitted.error().message();
  }
  [[nodiscard]] std::vector<engine::MatchCommand> translate() {
    // The skip request is dropped here. A test that needs it calls the translation directly with
    // its own flag.
    bool skip = false;
    auto controls = translate_pending_commands(state(), skip);
    EXPECT_TRUE(controls.has_value());
    // A failed translation is reported above and then stands as an empty list, so the caller can
    // go on without reading a value that is not there.
    return controls.value_or(std::vector<engine::MatchCommand>{});
  }
};

// Reduces each control to its kind and the word at offset 4, enough to compare whole lists at
// once. The slot is left out and has to be checked separately.
[[nodiscard]] std::vector<std::pair<std::uint8_t, std::uint32_t>> tags_and_words(
    const std::vector<engine::MatchCommand>& controls) {
  std::vector<std::pair<std::uint8_t, std::uint32_t>> out;
  for (const engine::MatchCommand& c : controls) out.emplace_back(c.kind(), engine::command_u32(c, 4));
  return out;
}

constexpr std::uint8_t tag(CommandTag t) {
  return static_cast<std::uint8_t>(t);
}

TEST(SlotRule, TeamsAndMembersCountFromOne) {
  // Eight slots belong to each team: (team - 1) * 8 + (member - 1). Team 2, member 3 gives 8 + 2 =
  // 10.
  EXPECT_EQ(slot_of_member(1, 1), 0u);
  EXPECT_EQ(slot_of_member(2, 3), 10u);
  // The sixth team's last tumbet is the last slot; no pair reaches slot 48.
  EXPECT_EQ(slot_of_member(6, 1), 40u);
  EXPECT_EQ(slot_of_member(6, 8), 47u);
  EXPECT_EQ(slot_of_member(7, 1), std::nullopt);
  EXPECT_EQ(slot_of_member(0, 1), std::nullopt);
  EXPECT_EQ(slot_of_member(1, 0), std::nullopt);
  // Without the check on the member, a ninth one of team 1 would get 0 + 8 = 8, which is the slot
  // of team 2's first member.
  EXPECT_EQ(slot_of_member(1, 9), std::nullopt);
}

TEST(InputTranslation, TwoPressesGiveOneFirstPressAndTheHeldCode) {
  StepMatch m;
  const std::uint64_t slot = *active_slot(m.engine());
  m.admit(RuntimeCommand::control(ControlSubKind::kPress, 0));
  // The second press arrives while the control already counts as down, so it must not give another
  // first-press code in the same tick.
  m.admit(RuntimeCommand::control(ControlSubKind::kPress, 0));
  const auto controls = m.translate();
  EXPECT_EQ(tags_and_words(controls),
            (std::vector<std::pair<std::uint8_t, std::uint32_t>>{{tag(CommandTag::Control), kPressLeftCode},
                                                                 {tag(CommandTag::Control), kHeldLeftCode}}));
  for (const engine::MatchCommand& c : controls) EXPECT_EQ(c.slot(), slot);
  m.step();
  // While held, each step carries the held code alone.
  EXPECT_EQ(tags_and_words(m.translate()),
            (std::vector<std::pair<std::uint8_t, std::uint32_t>>{{tag(CommandTag::Control), kHeldLeftCode}}));
  m.admit(RuntimeCommand::control(ControlSubKind::kRelease, 0));
  // The release takes effect within its own tick: not even the held code is sent once more.
  EXPECT_TRUE(m.translate().empty());
}

TEST(InputTranslation, ACancelOfOneControlEndsOnlyThatControl) {
  StepMatch m;
  m.admit(RuntimeCommand::control(ControlSubKind::kPress, 1));
  m.admit(RuntimeCommand::control(ControlSubKind::kPress, 4));
  // The step turns the two presses into held controls; the cancels below need something that is
  // held.
  m.step();
  ASSERT_TRUE(m.state().held[1] && m.state().held[4]);
  // The aim-up input ended without effect: the walk goes on.
  m.admit(RuntimeCommand::control(ControlSubKind::kReleaseAll, 4));
  m.step();
  EXPECT_TRUE(m.state().held[1]);
  EXPECT_FALSE(m.state().held[4]);
  // Code 0 cancels every held control at once.
  m.admit(RuntimeCommand::release_all());
  m.step();
  EXPECT_FALSE(m.state().held[1]);
  // An error in one of the steps would have stopped the match, and the cleared flags above would
  // then prove little.
  EXPECT_FALSE(m.state().pacing.stop_error.has_value());
}

// The cancel of every held control also lets go of the pointer button: a button whose release was
// lost with the cancel (the window lost the focus while it was down) would otherwise swallow the
// next click's Fire and answer its release with a Fire release after the cancel.
TEST(InputTranslation, ACancelOfEveryControlAlsoLetsGoOfThePointerButton) {
  StepMatch m;
  m.admit(RuntimeCommand::control(ControlSubKind::kPointerButton, 1));
  const auto pressed = m.translate();
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].kind(), tag(CommandTag::Fire));
  m.step();
  ASSERT_TRUE(m.state().pointer_pressed);

  // Pointer aiming is a second piece of pointer state beside the button. It is set here so that
  // the cancel has both to clear.
  m.admit(RuntimeCommand::control(ControlSubKind::kPointerAim, 1));
  m.step();
  ASSERT_EQ(m.state().pointer_aim, 1);
  m.admit(RuntimeCommand::release_all());
  // The cancel gives one control. A Fire release beside it would end the charge as a shot instead
  // of calling it off.
  const auto cancelled = m.translate();
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].kind(), tag(CommandTag::CancelCharge));
  m.step();
  EXPECT_FALSE(m.state().pointer_pressed);
  EXPECT_EQ(m.state().pointer_aim, 0);

  // The next click fires again, and its release ends that Fire.
  m.admit(RuntimeCommand::control(ControlSubKind::kPointerButton, 1));
  // Press and release arrive within one tick. Both must come through, in this order, or a quick
  // click would be lost or leave the charge running.
  m.admit(RuntimeCommand::control(ControlSubKind::kPointerButton, 0));
  const auto clicked = m.translate();
  ASSERT_EQ(clicked.size(), 2u);
  EXPECT_EQ(clicked[0].kind(), tag(CommandTag::Fire));
  EXPECT_EQ(clicked[1].kind(), tag(CommandTag::FireRelease));
}

TEST(InputTranslation, CommandsMapToTheirControls) {
  StepMatch m;
  m.admit(RuntimeCommand::gameplay(GameplayKind::kAimUp));
  m.admit(RuntimeCommand::gameplay(GameplayKind::kCycleFuse));
  m.admit(RuntimeCommand::gameplay(GameplayKind::kSkipTurn));
  // This press is admitted after the skip on purpose: the order decides whether it outlives the
  // skip's clearing of held controls.
  m.admit(RuntimeCommand::control(ControlSubKind::kPress, 4));  // aim up while held
  const auto controls = m.translate();
  // The tick's aim is the action's: the held aim joins from the next tick on.
  ASSERT_EQ(controls.size(), 4u);
  EXPECT_EQ(controls[0].kind(), tag(CommandTag::Aim));
  EXPECT_EQ(controls[0].bytes[1], 1);
  EXPECT_EQ(controls[1].kind(), tag(CommandTag::CycleFuse));
  // A skip is preceded by the cancel and clears the held controls.
  EXPECT_EQ(controls[2].kind(), tag(CommandTag::CancelCharge));
  EXPECT_EQ(controls[3].kind(), tag(CommandTag::SkipTurn));
  // The skip cleared what was held before it. The press came later in the queue, so it stays held.
  EXPECT_TRUE(m.state().held[4]);

  // A second match without an aim action shows the other half of the rule: here the held key alone
  // supplies the tick's aim, with the same direction byte.
  StepMatch held;
  held.admit(RuntimeCommand::control(ControlSubKind::kPress, 4));
  const auto aimed = held.translate();
  ASSERT_EQ(aimed.size(), 1u);
  EXPECT_EQ(aimed[0].kind(), tag(CommandTag::Aim));
  EXPECT_EQ(aimed[0].bytes[1], 1);
}

// The vertical jump key during a jump's wind-up is passed on only while the wind-up still takes the
// backflip: the wind-up of a vertical jump before the backflip was asked for. Outside the wind-up the
// key is the vertical jump itself.
TEST(InputTranslation, TheVerticalJumpKeyDuringTheWindUpAsksForTheBackflip) {
  // `jump_kind` is 0 for a vertical jump, 1 for a forward one and -1 for a high forward one;
  // `backflip` is 1 once it has been asked for. `passed` tells whether the key reaches the engine.
  struct Case {
    const char* name;
    sim::MovementMode mode;
    std::int32_t jump_kind;
    std::int32_t backflip;
    bool passed;
  };
  const Case cases[] = {
      {"idle: the vertical jump", sim::MovementMode::kIdle, 0, 0, true},
      {"a vertical jump's wind-up", sim::MovementMode::kJumpWindUp, 0, 0, true},
      {"the backflip already asked for", sim::MovementMode::kJumpWindUp, 0, 1, false},
      {"a forward jump's wind-up", sim::MovementMode::kJumpWindUp, 1, 0, false},
      {"a high forward jump's wind-up", sim::MovementMode::kJumpWindUp, -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a match of its own, so a press held from one case cannot change the next.
    StepMatch m;
    const std::optional<std::uint64_t> slot = active_slot(m.engine());
    ASSERT_TRUE(slot.has_value());
    // The movement record is set directly, because the wind-up state is what matters here and not
    // the way a tumbet gets into it.
    sim::MovementRecord& movement = m.engine().actors.edit(*slot).movement;
    movement.mode = c.mode;
    movement.jump_kind = c.jump_kind;
    movement.backflip = c.backflip;
    m.admit(RuntimeCommand::control(ControlSubKind::kPress, 3));
    // A key that is passed on carries the same code when idle and during the wind-up. What it
    // means then follows from the movement mode, so the translation only decides whether to send
    // it.
    const auto expected =
        c.passed
            ? std::vector<std::pair<std::uint8_t, std::uint32_t>>{{tag(CommandTag::Control), kBackflipCode}}
            : std::vector<std::pair<std::uint8_t, std::uint32_t>>{};
    EXPECT_EQ(tags_and_words(m.translate()), expected);
  }
}

TEST(InputTranslation, AFireWhileShotsResolveAsksForTheResolutionSkip) {
  StepMatch m;
  // With the turn over there is no charge to start. The same command then asks to shorten the
  // resolution, so it yields the flag and no control.
  m.engine().turn.phase = sim::TurnPhase::TurnOver;
  m.admit(RuntimeCommand::gameplay(GameplayKind::kStartCharge));
  bool skip = false;
  // Called directly rather than through the helper, which would throw the flag away.
  const auto controls = translate_pending_commands(m.state(), skip);
  ASSERT_TRUE(controls.has_value());
  EXPECT_TRUE(controls->empty());
  EXPECT_TRUE(skip);
}

TEST(InputTranslation, CommandsOfAnotherEpochAreIgnoredAndNothingCarriesOver) {
  StepMatch m;
  m.admit(RuntimeCommand::gameplay(GameplayKind::kAimUp));
  // The command was admitted under the current epoch; moving its mark afterwards makes it look
  // like one from another input owner.
  m.state().pending.back().epoch += 1;
  EXPECT_TRUE(m.translate().empty());
  m.step();
  // The ignored command is dropped by the step and not kept for a later epoch that would match it.
  EXPECT_TRUE(m.state().pending.empty());
}

TEST(InputTranslation, ANumberKeySetsTheFuseOfTheEffectiveSelection) {
  StepMatch m;
  // Selection and fuse key wait in the same tick, so the engine does not yet hold the grenade when
  // the key is translated. The key has to be judged by the selection queued before it.
  m.admit(RuntimeCommand::gameplay(GameplayKind::kSelectWeapon, kGrenadeCode));
  m.admit(RuntimeCommand::control(ControlSubKind::kShortcutKey, 3));
  const auto controls = m.translate();
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].kind(), tag(CommandTag::SelectWeapon));
  EXPECT_EQ(controls[1].kind(), tag(CommandTag::SetFuse));
  EXPECT_EQ(controls[1].bytes[1], 3);
  m.step();
  // The value reaches the engine only with the step; the translation above just described it.
  EXPECT_EQ(m.engine().inventory.actor_controls[*active_slot(m.engine())].shooting.fuse, 3);
}

TEST(RotationDirection, WrapsWithinTheEighteenVariants) {
  // The stored direction 17 turned right is variant 0 (the variant table has no 18).
  EXPECT_EQ(rotation_direction(17, {}, 0, 20), 0);
  // Key 19 turns left and key 20 right. Left from 0 has to give 17 and not a negative number.
  EXPECT_EQ(rotation_direction(0, {}, 0, 19), 17);
  EXPECT_EQ(rotation_direction(5, {}, 0, 20), 6);
  // Pending commands received before the key are walked first.
  std::vector<AcceptedCommand> pending(3);
  pending[0].command = RuntimeCommand::gameplay(GameplayKind::kGirderVariant, 0, 10);
  pending[0].receipt = 1;
  pending[1].command = RuntimeCommand::control(ControlSubKind::kShortcutKey, 20);
  pending[1].receipt = 2;
  pending[2].command = RuntimeCommand::control(ControlSubKind::kShortcutKey, 20);
  pending[2].receipt = 3;
  // Only receipts below the given one count. The variant command sets 10, receipt 2 turns it to
  // 11, receipt 3 is the key itself and is left out, and the key's own turn gives 12.
  EXPECT_EQ(rotation_direction(0, pending, 3, 20), 12);
  // With receipt 4 all three commands come first: 10, 11, 12. The left turn then gives 11.
  EXPECT_EQ(rotation_direction(0, pending, 4, 19), 11);
}

TEST(MatchStep, TheEpochGrowsOnlyWhenTheInputOwnerChanges) {
  StepMatch m;
  const std::uint64_t epoch = m.state().epoch;
  // Steps within one owner's turn must not change the epoch, or inputs stamped with the earlier
  // one would be ignored in the middle of the turn.
  for (int i = 0; i < 5; ++i) m.step();
  EXPECT_EQ(m.state().epoch, epoch);
  m.admit(RuntimeCommand::gameplay(GameplayKind::kSkipTurn));
  m.state().held[4] = true;
  // The skip does not hand over the turn at once, so the loop waits for it. The bound of 300 steps
  // makes a match that never changes owner fail at the check below instead of hanging.
  for (int i = 0; i < 300 && m.state().epoch == epoch; ++i) m.step();
  EXPECT_GT(m.state().epoch, epoch);
  EXPECT_FALSE(m.state().held[4]);
}

TEST(MatchStep, EveryTurnThatBeginsAsksForTheMusicToRestart) {
  StepMatch m;
  // The first turn's start asked for it; steps within the turn do not ask again.
  EXPECT_TRUE(std::exchange(m.state().music_restart, false));
  for (int i = 0; i < 5; ++i) m.step();
  EXPECT_FALSE(m.state().music_restart);
  // A copy, because the engine's own record is overwritten when the next turn begins and the
  // comparison at the end needs the old owner.
  const sim::TurnRecord first = m.engine().turn;
  m.admit(RuntimeCommand::gameplay(GameplayKind::kSkipTurn));
  int begun = 0;
  for (int i = 0; i < 600 && begun == 0; ++i) {
    m.step();
    // Stored as the step's number plus one, so that 0 keeps the meaning "no turn has begun yet"
    // even if the very first step begins one.
    if (m.state().window.last_turn_begun) begun = i + 1;
    // The end of the turn, its retreat and the settling before the next one leave the flag clear.
    if (begun == 0) {
      EXPECT_FALSE(m.state().music_restart) << "step " << i;
    }
  }
  ASSERT_NE(begun, 0);
  EXPECT_TRUE(m.state().music_restart);
  // The team or the member must differ. Otherwise the restart could have been asked for by the
  // same turn.
  EXPECT_TRUE(m.engine().turn.owner_team != first.owner_team ||
              m.engine().turn.owner_member != first.owner_member);
}

TEST(MatchStep, AStepCreditPaysForOneBaseVisitAndItsRecord) {
  StepMatch m;
  // Two credits are given so that the test can tell "one is spent" from "all are spent".
  m.state().pacing.step_credits = 2;
  m.state().pacing.visit_credits = 2;
  const std::uint64_t receipt = m.state().next_receipt;
  const std::uint64_t tick = engine_next_tick(m.engine());
  const std::size_t recorded = m.recorder.commands.size();
  // The base visit takes a receipt of its own and is recorded like a command, so receipt, tick and
  // recorder must each move by exactly one.
  m.step();
  EXPECT_EQ(m.state().pacing.step_credits, 1u);
  EXPECT_EQ(m.state().next_receipt, receipt + 1);
  EXPECT_EQ(engine_next_tick(m.engine()), tick + 1);
  ASSERT_EQ(m.recorder.commands.size(), recorded + 1);
  EXPECT_EQ(m.recorder.commands.back().command.kind, kBaseVisitKind);
  EXPECT_GE(m.presentation.team_updates, 1);
  EXPECT_FALSE(m.state().cues.cue_events.empty());
}

TEST(MatchStep, ReplayCheckSnapshotsFollowTheInterval) {
  StepMatch m;
  // Forgets snapshots from before the test, so that the counts below come from these steps alone.
  m.recorder.snapshot_ticks.clear();
  m.recorder.interval = 4;
  for (int i = 0; i < 8; ++i) m.step();
  // Any eight ticks in a row contain two multiples of four, so the count does not depend on the
  // tick the match starts at.
  ASSERT_EQ(m.recorder.snapshot_ticks.size(), 2u);
  EXPECT_EQ(m.recorder.snapshot_ticks[0] % 4, 0u);
  // A refused snapshot becomes the recorder's incompatibility text; the step goes on and no
  // replay-check failure is stored, so the recording keeps being offered its inputs and snapshots.
  m.recorder.append_refusal = "snapshot 3 differs";
  for (int i = 0; i < 4; ++i) m.step();
  EXPECT_EQ(m.recorder.incompatibility, std::string(kReplayIncompatiblePrefix) + "snapshot 3 differs");
  EXPECT_FALSE(m.state().replay_check_failure.has_value());
  m.recorder.append_refusal.reset();
  for (int i = 0; i < 4; ++i) m.step();
  // Two from the first eight steps, none from the refused four and one from the last four make
  // three.
  EXPECT_EQ(m.recorder.snapshot_ticks.size(), 3u);
}

// Tick services that fail the turn settlement, so that the engine tick fails.
class FailingTick final : public engine::TickServices {
 public:
  // The inner services are borrowed and must outlive this object. Everything but the settlement is
  // passed through to them, so the tick runs normally up to that point.
  explicit FailingTick(engine::TickServices& inner) : inner_(inner) {}
  std::expected<std::size_t, base::TextError> step_presentation_controls(engine::MatchEngine& e, bool enable,
                                                                         bool short_request) override {
    return inner_.step_presentation_controls(e, enable, short_request);
  }
  std::shared_ptr<engine::CpuPlayerRecord> copy_cpu_record(const engine::CpuPlayerRecord& r) override {
    return inner_.copy_cpu_record(r);
  }
  std::expected<std::vector<engine::MatchCommand>, base::TextError> step_computer_player(
      engine::TickWorld& w, const engine::SlotTable& a, const sim::ActorTableTrailer& t) override {
    return inner_.step_computer_player(w, a, t);
  }
  std::expected<std::vector<engine::ObstacleEntry>, base::TextError> collect_world_obstacles(
      const engine::TickWorld& w) override {
    return inner_.collect_world_obstacles(w);
  }
  const engine::GirderStamper* girder_stamper() override { return inner_.girder_stamper(); }
  std::span<const engine::ActorStepWeapon> actor_step_weapons() override {
    return inner_.actor_step_weapons();
  }
  engine::ActorStepServices& actor_step_services(engine::TickWorld& w) override {
    return inner_.actor_step_services(w);
  }
  engine::DeathSceneServices* death_scene_services(engine::TickWorld& w) override {
    return inner_.death_scene_services(w);
  }
  const sim::MoverCollisionView* movement_view() override { return inner_.movement_view(); }
  std::expected<void, base::TextError> step_homing_constructors(engine::SlotTable& a,
                                                                sim::ActorTableTrailer& t,
                                                                engine::TickWorld& w) override {
    return inner_.step_homing_constructors(a, t, w);
  }
  // Fails late in the step, after the base visit and the pending commands have already changed the
  // state; this gives the rollback something to undo. The message must come out of the step
  // unchanged.
  std::expected<void, base::TextError> settle_turn(engine::SlotTable&, sim::ActorTableTrailer&,
                                                   engine::TickWorld&,
                                                   const engine::TickMovementContext&) override {
    return std::unexpected(base::TextError("settlement failed"));
  }

 private:
  engine::TickServices& inner_;
};

TEST(MatchStep, AFailedTickRollsTheBaseVisitBack) {
  StepMatch m;
  FailingTick failing(*m.tick_services);
  // Replaced only after the match has been set up, so the setup itself runs with the working
  // services.
  m.state().services.tick = &failing;
  m.state().pacing.step_credits = 1;
  // Without credits no base visit would run, and an unchanged state would then say nothing about
  // the rollback.
  m.state().pacing.visit_credits = 1;
  m.admit(RuntimeCommand::control(ControlSubKind::kPress, 0));
  // The visit's controls would move this draw pair; the failed tick takes that back too.
  std::array<std::uint32_t, engine::kActorDrawWords>& draw =
      m.engine().inventory.actor_controls[0].actor_draw;
  draw[0] = 0;
  draw[2] = 65536;
  // Everything that is compared later is copied before the step. The whole engine is covered by
  // one digest instead of a field-by-field list.
  const std::uint64_t digest = match_testkit::engine_digest(m.engine()).whole;
  const PresentationState presentation = m.state().presentation;
  const std::uint64_t receipt = m.state().next_receipt;
  const std::uint64_t history = m.state().accepted_history_len;
  const std::optional<AcceptedCommand> last = m.state().last_accepted;
  // Called directly and not through the fixture's step, because the failure and its text are the
  // result wanted here.
  const auto failed = run_match_step(m.state());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "settlement failed");
  EXPECT_EQ(match_testkit::engine_digest(m.engine()).whole, digest);
  EXPECT_EQ(draw[0], 0u);
  EXPECT_EQ(m.state().presentation, presentation);
  EXPECT_EQ(m.state().next_receipt, receipt);
  EXPECT_EQ(m.state().accepted_history_len, history);
  EXPECT_EQ(m.state().last_accepted, last);
  // The credit is given back, so the visit is still owed to a later step and does not vanish with
  // the failed one.
  EXPECT_EQ(m.state().pacing.step_credits, 1u);
  EXPECT_FALSE(m.state().held[0]);
  // The press is neither lost nor half applied: it is not held, and it waits in the queue as
  // before.
  EXPECT_EQ(m.state().pending.size(), 1u);
}

TEST(VisitControls, ABaseVisitMovesEveryShownDrawPairTowardsItsTarget) {
  StepMatch m;
  const std::uint64_t slot = active_slot(m.engine()).value_or(0);
  std::array<std::uint32_t, engine::kActorDrawWords>& draw =
      m.engine().inventory.actor_controls[slot].actor_draw;
  // Word 0 is the shown value and word 2 its target. Putting them far apart makes a single move
  // easy to see.
  draw[0] = 0;
  draw[2] = 65536;
  // Without a step credit no visit runs and the pair stays.
  m.step();
  EXPECT_EQ(draw[0], 0u);
  m.state().pacing.step_credits = 1;
  m.state().pacing.visit_credits = 1;
  m.step();
  // The first step of 0 towards 65536 is 5 % of the distance.
  EXPECT_EQ(draw[0], 3276u);
}

TEST(VisitControls, ATumbetThatRestedLongEnoughRaisesItsIdleRequest) {
  // The two values lie on either side of the threshold: 249 raises nothing, 250 raises the
  // request.
  for (const std::uint32_t rest : {249u, 250u}) {
    StepMatch m;
    const std::uint64_t slot = active_slot(m.engine()).value_or(0);
    m.engine().inventory.slot_words[slot].controlled = 1;
    sim::MovementRecord& movement = m.engine().actors.edit(slot).movement;
    // The tumbet has to count as lying still, so its speed and rest words are cleared; movement
    // left over from the setup could keep the request from being raised.
    movement.vx = 0;
    movement.vy = 0;
    movement.rest_words = {};
    std::array<std::uint32_t, engine::kActorDrawWords>& draw =
        m.engine().inventory.actor_controls[slot].actor_draw;
    // Word 4 holds the rest count. The others start at zero, so a value in words 2 and 3
    // afterwards can only come from this call.
    draw = {0, 0, 0, 0, rest, 0, 0, 0};
    // The service is called directly, without the credits, the visit and the tick of a whole step,
    // so that the prepared count is judged as it stands.
    const auto raised = m.tick_services->step_presentation_controls(m.engine(), true, false);
    ASSERT_TRUE(raised.has_value()) << raised.error().message();
    EXPECT_EQ(*raised, rest == 250u ? 1u : 0u) << rest;
    EXPECT_EQ(draw[2], rest == 250u ? 65536u : 0u) << rest;
    EXPECT_EQ(draw[3], rest == 250u ? 65536u : 0u) << rest;
  }
}

TEST(MatchStep, ExhaustedSerialsFailBeforeAnythingChanges) {
  StepMatch m;
  // The epoch is checked in every step, because any step might hand the input to a new owner and
  // need the next number. No credit is needed for this refusal.
  m.state().epoch = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(run_match_step(m.state()).error().message(), kOwnerExhaustedText);
  // The epoch is put back first; its check comes earlier and would otherwise hide the one tested
  // next.
  m.state().epoch = 0;
  m.state().pacing.step_credits = 1;
  // With a credit the step wants a receipt for the base visit, and after the largest value there
  // is no next one.
  m.state().next_receipt = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(run_match_step(m.state()).error().message(), kWorkReceiptText);
  // Without a credit no receipt is taken, which gets the step past the previous check.
  m.state().pacing.step_credits = 0;
  // Receipt and next tick now add up to exactly the largest 64-bit value. Each fits alone, but the
  // step is refused because of the two together.
  m.state().next_receipt = std::numeric_limits<std::uint64_t>::max() - engine_next_tick(m.engine());
  EXPECT_EQ(run_match_step(m.state()).error().message(), kWorkSerialText);
}

// A world object of `kind` in `state`, high above the ground in the middle of the world.
[[nodiscard]] engine::ProjectileRecord world_object(engine::WorldKind kind, std::int32_t state) {
  engine::ProjectileRecord record;
  // Positions carry 16 fractional bits, so 600 is shifted up to stand for 600 whole units.
  record.body.x = 600 << 16;
  record.body.y = 40 << 16;
  record.world.present = static_cast<std::int32_t>(kind);
  record.world.event = 0;
  record.crate_state = state;
  // Damping and swing get values that differ from what the skip writes, 65536 and 0. Otherwise
  // neither the change nor its undoing could be seen.
  record.air_damping() = 59'637;
  record.crate_swing = 0x1234;
  return record;
}

TEST(ResolutionSkip, OnlyCratesThatWaitOrHangFromTheirParachuteStartToFall) {
  struct Case {
    engine::WorldKind kind;
    std::int32_t state;
    // `vacant` marks a row whose body is no longer in use, and `falls` is the expected result. The
    // last case has a kind and state that would qualify, so only the vacancy keeps it out.
    bool vacant;
    bool falls;
  };
  const std::array<Case, 7> cases{{
      {engine::WorldKind::kCrate, engine::kCrateWaiting, false, true},
      {engine::WorldKind::kCrate, engine::kCrateParachute, false, true},
      {engine::WorldKind::kCrate, engine::kCrateSinking, false, false},
      {engine::WorldKind::kCrate, engine::kCrateCollected, false, false},
      {engine::WorldKind::kCrate, engine::kCrateFalling, false, false},
      {engine::WorldKind::kOilDrum, engine::kCrateWaiting, false, false},
      {engine::WorldKind::kCrate, engine::kCrateParachute, true, false},
  }};
  // A bare engine is enough: the skip and its undoing work on the projectile table alone and need
  // no running match.
  engine::MatchEngine match;
  for (const Case& c : cases) {
    engine::ProjectileRecord record = world_object(c.kind, c.state);
    if (c.vacant) record.body.contact.present = engine::kVacantRecordTag;
    match.projectile.push_back(record);
  }
  // A full copy, so that untouched rows and the undone table can be compared in every field.
  const engine::ProjectileTable before = match.projectile;
  const std::vector<SkippedCrate> skipped = apply_resolution_skip(match);
  ASSERT_EQ(skipped.size(), 2u);
  // The entry keeps the row's index with the old state, damping and swing, which are the fields
  // the skip overwrites and the undo needs.
  EXPECT_EQ(skipped[0], (SkippedCrate{0, engine::kCrateWaiting, 59'637, 0x1234}));
  EXPECT_EQ(skipped[1].index, 1u);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const engine::ProjectileRecord& record = match.projectile[i];
    if (!cases[i].falls) {
      // Rows that do not qualify must be equal as a whole, not only in their state: damping and
      // swing may not change either.
      EXPECT_EQ(record, before[i]) << i;
      continue;
    }
    EXPECT_EQ(record.crate_state, engine::kCrateFalling) << i;
    EXPECT_EQ(record.air_damping(), 65536) << i;
    EXPECT_EQ(record.crate_swing, 0) << i;
  }
  undo_resolution_skip(match, skipped);
  // Undoing must restore the table exactly, since a failed tick relies on it to leave no trace.
  EXPECT_EQ(match.projectile, before);
}

TEST(MatchStep, AFailedTickGivesTheSkippedCratesBack) {
  StepMatch m;
  FailingTick failing(*m.tick_services);
  m.state().services.tick = &failing;
  m.engine().projectile.push_back(world_object(engine::WorldKind::kCrate, engine::kCrateWaiting));
  m.engine().turn.phase = sim::TurnPhase::TurnOver;
  // With the turn over, this command asks for the resolution skip. The crate is let go before the
  // tick fails, so the step has to undo more than the base visit.
  m.admit(RuntimeCommand::gameplay(GameplayKind::kStartCharge));
  // Taken after the crate was added and before the step, so it shows the crate still waiting.
  const engine::ProjectileTable before = m.engine().projectile;
  ASSERT_FALSE(run_match_step(m.state()).has_value());
  EXPECT_EQ(m.engine().projectile, before);
}

TEST(CameraInFlight, FollowsACrateUntilItFallsFreely) {
  StepMatch m;
  m.engine().projectile.push_back(world_object(engine::WorldKind::kCrate, engine::kCrateParachute));
  // The drum has the same state and position as the crate. If its kind were not checked, there
  // would be two boxes below instead of one.
  m.engine().projectile.push_back(world_object(engine::WorldKind::kOilDrum, engine::kCrateParachute));
  // Left, top, right and bottom collapse to one point here, the object's own position.
  const FocusBox box{600 << 16, 40 << 16, 600 << 16, 40 << 16};
  // Computes the inputs anew on each call, so every check sees the crate state set just before it.
  const auto boxes = [&] {
    return presentation_inputs(m.engine(), ControllerProfile::kOrdinaryOffline).in_flight;
  };
  EXPECT_EQ(boxes(), std::vector<FocusBox>{box});
  // The crate was pushed before the drum, so it is second from the end. Counting from the end
  // stays right whatever objects the match already held.
  m.engine().projectile[m.engine().projectile.size() - 2].crate_state = engine::kCrateWaiting;
  EXPECT_EQ(boxes(), std::vector<FocusBox>{box});
  m.engine().projectile[m.engine().projectile.size() - 2].crate_state = engine::kCrateFalling;
  // The drum still has its parachute state, so an empty list also shows that it gives no box of
  // its own.
  EXPECT_TRUE(boxes().empty());
}

TEST(CueSources, AdmitTheOccupiedSlotsAndTheRegisteredBodies) {
  StepMatch m;
  const auto sources = collect_cue_sources(m.engine());
  const std::optional<CueSource> first = sources->find(0);
  ASSERT_TRUE(first.has_value());
  // The source names the actor's team as its physical value, read from the same movement record
  // that the engine uses.
  EXPECT_EQ(first->physical, m.engine().actors[0].movement.team);
  // A vacant slot is no source.
  EXPECT_FALSE(sources->admitted_actor(47).has_value());
}

}  // namespace
}  // namespace zk::runtime
