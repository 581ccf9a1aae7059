// Command admission: the capacity, the refusals with their sentences (each leaving the runtime and
// the engine as they were), the local commands, the accepted history and the target check, through
// a running match.
#include "zk/runtime/command_admission.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "runtime_test_support.h"
#include "turn_match.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/local_requests.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

using testing::kBazookaCode;
using testing::kGrenadeCode;
using testing::kTeleportWeaponCode;
using testing::TurnMatch;

// A match whose first turn is under way (the turn start has run).
struct AdmissionMatch : TurnMatch {
  // Nothing is chosen yet in the turn these tests play.
  AdmissionMatch() {
    // The phase is compared as a raw number. An EXPECT is used because a fatal ASSERT needs a
    // function returning void, which a constructor is not, so a wrong phase is reported and the
    // test carries on.
    EXPECT_EQ(engine_turn_phase(engine()), 1);
    clear_turn_selection();
  }
  // Every admission in this fixture passes true as the last argument. An omitted ordinal is an
  // empty optional, which differs from ordinal 0: the refusal cases below depend on telling "none"
  // from a number.
  [[nodiscard]] std::expected<Admission, base::TextError> admit(const RuntimeCommand& c,
                                                                std::optional<std::uint64_t> ordinal = {}) {
    return admit_command(state(), c, ordinal, true);
  }
  // Dereferences the optional unchecked, so call it while a tumbet has the turn. Tests that clear
  // owner_present read the slot before doing so.
  [[nodiscard]] std::uint64_t slot() { return *active_slot(engine()); }
  // Stamps the choice with the engine's next tick, the epoch and the owner of this moment. A step
  // makes it stale, so tests build a new one after each step. The coordinates are 16.16 fixed
  // point: 600 << 16 is pixel 600.
  [[nodiscard]] TargetChoice target_at(std::int32_t x, std::int32_t y) {
    return TargetChoice{engine_next_tick(engine()),
                        state().epoch,
                        engine().turn.owner_team,
                        engine().turn.owner_member,
                        x,
                        y};
  }
  // Admission merely queues the choice, and the step applies it. The selection is therefore
  // checked after the step, and the engine's next tick has moved on when this returns.
  void select(std::uint8_t code) {
    ASSERT_TRUE(admit(RuntimeCommand::gameplay(GameplayKind::kSelectWeapon, code)).has_value());
    step();
    ASSERT_NE(engine().inventory.actor_controls[slot()].selection_present, 0);
  }
  // The settings are held through a pointer to const, so a new object is built and swapped in
  // instead of editing the old one. The other teams get default settings. The index counts from 0
  // while turn.owner_team counts from 1, hence the caller's subtraction.
  void make_computer_team(std::size_t team_index) {
    auto cpu = std::make_shared<configuration::CpuSettings>();
    cpu->teams[team_index].is_computer = 1;
    engine().configuration.cpu =
        configuration::SharedCpuSettings(std::shared_ptr<const configuration::CpuSettings>(cpu));
  }
};

// The refusal's text, or "accepted".
template <typename T>
std::string refusal(const std::expected<T, base::TextError>& result) {
  // Calling error() on a result that holds a value is undefined, so success gets a word of its
  // own. A command that is admitted by surprise then shows up as a readable text mismatch.
  return result ? std::string("accepted") : result.error().message();
}

// What a refusal must leave alone.
struct Snapshot {
  // One hash stands for the whole engine, so a mismatch tells that something changed but not what.
  std::uint64_t digest = 0;
  std::uint64_t next_receipt = 0;
  std::uint64_t history = 0;
  // Just the number of pending commands is kept; swapping one command for another would go
  // unnoticed here.
  std::size_t pending = 0;
  bool pause = false;
  PresentationState presentation{};

  // Copies values instead of keeping references, so the snapshot stays as it was while the match
  // goes on. Take it after any set-up edit, or that edit counts as a difference.
  explicit Snapshot(AdmissionMatch& m)
      : digest(match_testkit::engine_digest(m.engine()).whole),
        next_receipt(m.state().next_receipt),
        history(m.state().accepted_history_len),
        pending(m.state().pending.size()),
        pause(m.state().pacing.requested_pause),
        presentation(m.state().presentation) {}
  // The defaulted comparison goes through all the fields, so a field added to the struct is
  // compared without further work, provided its type has an equality operator.
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

TEST(CommandAdmission, TwentyNinePendingRefuseAThirtiethButNotReleaseEveryControl) {
  AdmissionMatch m;
  // Each aim weighs 1, so 29 of them fill the capacity exactly and the last one is still accepted.
  for (int i = 0; i < 29; ++i) {
    ASSERT_TRUE(m.admit(RuntimeCommand::gameplay(GameplayKind::kAimUp)).has_value()) << i;
  }
  const auto refused = m.admit(RuntimeCommand::gameplay(GameplayKind::kAimDown));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), kCapacityText);
  // Release every held control skips the weight rule and first prunes the pending list (aims go).
  ASSERT_TRUE(m.admit(RuntimeCommand::release_all()).has_value());
  // The 29 aims are gone and the release itself is the one entry left, with a weight of 1 that
  // counts in the sum below.
  ASSERT_EQ(m.state().pending.size(), 1u);
  EXPECT_TRUE(is_release_all(m.state().pending[0].command));
  // Two weight-2 commands count double.
  for (int i = 0; i < 14; ++i)
    ASSERT_TRUE(m.admit(RuntimeCommand::gameplay(GameplayKind::kSkipTurn)).has_value());
  // The release weighs 1 and the fourteen skips 2 each: 1 + 14 * 2 = 29. The list holds just 15
  // entries, so this refusal shows that weight is counted, not entries.
  EXPECT_EQ(refusal(m.admit(RuntimeCommand::gameplay(GameplayKind::kCycleFuse))), kCapacityText);
}

TEST(CommandAdmission, ABaseVisitIsNeverRefusedForCapacity) {
  AdmissionMatch m;
  for (int i = 0; i < 29; ++i)
    ASSERT_TRUE(m.admit(RuntimeCommand::gameplay(GameplayKind::kAimUp)).has_value());
  ASSERT_TRUE(m.admit(RuntimeCommand::release_all()).has_value());
  for (int i = 0; i < 28; ++i)
    ASSERT_TRUE(m.admit(RuntimeCommand::gameplay(GameplayKind::kAimUp)).has_value());
  // The pending weight is now 29 with the release counted; a visit still goes through.
  RuntimePacingHost host(m.state());
  // The flag and scene caller are taken from the runtime's present scene. Made-up values would be
  // refused as a bad base record before capacity could matter.
  const BaseVisitCommand visit = base_visit_command(host.base_visit_scene());
  const auto admitted = m.admit(RuntimeCommand::base_visit(visit.flag, visit.scene_caller));
  ASSERT_TRUE(admitted.has_value()) << admitted.error().message();
  EXPECT_TRUE(admitted->visit.has_value());
}

TEST(CommandAdmission, TheHistoryStopsRetainingButKeepsCounting) {
  AdmissionMatch m;
  m.state().services.recorder = nullptr;
  const std::uint64_t receipt = m.state().next_receipt;
  const std::uint64_t before = m.state().accepted_history_len;
  // Fills the history with default records up to one short of the limit: the first release takes
  // the last place and the second finds none.
  m.state().accepted_history.resize(kAcceptedHistoryLimit - 1);
  // Releasing the pause control is accepted and queues nothing.
  const RuntimeCommand release = RuntimeCommand::control(ControlSubKind::kRelease, kPauseControlCode);
  ASSERT_TRUE(m.admit(release).has_value());
  EXPECT_EQ(m.state().accepted_history.size(), kAcceptedHistoryLimit);
  ASSERT_TRUE(m.admit(release).has_value());
  EXPECT_EQ(m.state().accepted_history.size(), kAcceptedHistoryLimit);
  // The length counter is separate from the vector's size, so it rises by 2 while the vector grew
  // by 1.
  EXPECT_EQ(m.state().accepted_history_len, before + 2);
  EXPECT_EQ(m.state().next_receipt, receipt + 2);
  ASSERT_TRUE(m.state().last_accepted.has_value());
  // Receipts are handed out before the counter moves: the first release got receipt, the second
  // receipt + 1, and the next command would get receipt + 2. The last accepted record is kept even
  // though the full history did not retain it.
  EXPECT_EQ(m.state().last_accepted->receipt, receipt + 1);
  EXPECT_TRUE(m.state().pending.empty());
}

TEST(CommandAdmission, ComputerTurnsRefuseGameplayControlsButNotReleases) {
  AdmissionMatch m;
  // owner_team counts from 1 and the settings from 0, so the team whose turn it is becomes the
  // computer's.
  m.make_computer_team(m.engine().turn.owner_team - 1u);
  const Snapshot before(m);
  for (const RuntimeCommand& c :
       {RuntimeCommand::gameplay(GameplayKind::kAimUp), RuntimeCommand::control(ControlSubKind::kPress, 0),
        RuntimeCommand::control(ControlSubKind::kShortcutKey, 17),
        RuntimeCommand::control(ControlSubKind::kPointerButton, 1)}) {
    const auto refused = m.admit(c);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kComputerTurnText);
  }
  // Compared once after all four refusals, so a difference here does not tell which command caused
  // it.
  EXPECT_EQ(Snapshot(m), before);
  EXPECT_TRUE(m.admit(RuntimeCommand::control(ControlSubKind::kRelease, 0)).has_value());
  EXPECT_TRUE(m.admit(RuntimeCommand::release_all()).has_value());
  // The same pointer command was refused above with value 1 and passes with 0, so the value
  // decides, not the kind.
  EXPECT_TRUE(m.admit(RuntimeCommand::control(ControlSubKind::kPointerButton, 0)).has_value());
}

TEST(CommandAdmission, NetworkPlayRefusesTheLocalCommands) {
  AdmissionMatch m;
  m.engine().profile = static_cast<std::uint64_t>(ControllerProfile::kNetworkController);
  // Taken after the profile is changed, so that the refused commands are the one thing left that
  // could make a difference.
  const Snapshot before(m);
  for (const RuntimeCommand& c :
       {RuntimeCommand::gameplay(GameplayKind::kPause, 1), RuntimeCommand::gameplay(GameplayKind::kDraw),
        RuntimeCommand::gameplay(GameplayKind::kSuddenDeath),
        RuntimeCommand::control(ControlSubKind::kPress, kPauseControlCode),
        RuntimeCommand::control(ControlSubKind::kRelease, kPauseControlCode)}) {
    const auto refused = m.admit(c);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kNetworkLocalCommandText);
  }
  EXPECT_EQ(Snapshot(m), before);
}

TEST(CommandAdmission, ThePauseKeyTogglesAndTwoPressesCancel) {
  AdmissionMatch m;
  const RuntimeCommand press = RuntimeCommand::control(ControlSubKind::kPress, kPauseControlCode);
  // Setting up the match may already have snapped the presentation, so the count is compared with
  // this baseline and not with zero.
  const int snaps = m.presentation.snaps;
  ASSERT_TRUE(m.admit(press).has_value());
  EXPECT_TRUE(m.state().pacing.requested_pause);
  ASSERT_TRUE(m.admit(press).has_value());
  EXPECT_FALSE(m.state().pacing.requested_pause);
  EXPECT_EQ(m.presentation.snaps, snaps + 2);
  // The ordinary pause stores its flag; neither queues anything.
  ASSERT_TRUE(m.admit(RuntimeCommand::gameplay(GameplayKind::kPause, 1)).has_value());
  // Unlike the key, this command carries the wanted state in its byte, so sending 1 sets the pause
  // whatever it was before.
  EXPECT_TRUE(m.state().pacing.requested_pause);
  EXPECT_TRUE(m.state().pending.empty());
}

// A per-visit control step that fails, so that a catch-up's base visit stores a stop error.
class FailingVisitControls final : public VisitControls {
 public:
  [[nodiscard]] std::expected<void, base::TextError> run_visit_controls(const PresentationState&) override {
    return std::unexpected(base::TextError("match detached request budget"));
  }
};

TEST(CommandAdmission, APauseCatchesTheClockUpBeforeItsRecordIsBuilt) {
  AdmissionMatch m;
  // A decided match runs its base visits in the catch-up; each takes a receipt before the pause.
  m.engine().turn.no_winner = 1;
  // This only moves the clock. The overdue visits run inside the admission below, which is why the
  // receipt read next is still the one before them.
  m.clock.advance(Duration::from_millis(100));
  const std::uint64_t receipt = m.state().next_receipt;
  const auto paused = m.admit(RuntimeCommand::gameplay(GameplayKind::kPause, 1));
  ASSERT_TRUE(paused.has_value()) << paused.error().message();
  EXPECT_EQ(paused->record.receipt, receipt + 5);  // five visits for 100 ms
  EXPECT_EQ(paused->record.tick, engine_next_tick(m.engine()));
  // The visits take receipt to receipt + 4 and the pause receipt + 5, which leaves receipt + 6 as
  // the next.
  EXPECT_EQ(m.state().next_receipt, receipt + 6);
  EXPECT_TRUE(m.state().pacing.requested_pause);

  // A catch-up whose visit fails stores the stop error, and the pause is refused with it.
  FailingVisitControls failing;
  m.state().services.visit_controls = &failing;
  m.clock.advance(Duration::from_millis(40));
  const auto refused = m.admit(RuntimeCommand::control(ControlSubKind::kPress, kPauseControlCode));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "match detached request budget");
  // The pause was already on, so a press that got through would have toggled it off. Still being
  // on shows the refusal came before the toggle.
  EXPECT_TRUE(m.state().pacing.requested_pause);
  // The error is stored, not tied to that one press: even the release of all controls, which
  // passes the capacity rule, is now refused with it.
  EXPECT_EQ(refusal(m.admit(RuntimeCommand::release_all())), "match detached request budget");
}

TEST(CommandAdmission, RefusedCommandsGiveTheirSentenceAndChangeNothing) {
  AdmissionMatch m;
  struct Case {
    RuntimeCommand command;
    std::optional<std::uint64_t> ordinal;
    std::string_view text;
  };
  const std::vector<Case> cases{
      {RuntimeCommand::gameplay(GameplayKind::kStrikeDirection, 0, 2), {}, kStrikeDirectionText},
      {RuntimeCommand::gameplay(GameplayKind::kStrikeDirection, 0, 0), {}, kStrikeDirectionText},
      {RuntimeCommand::gameplay(GameplayKind::kGirderVariant, 0, 18), {}, kGirderVariantText},
      {RuntimeCommand::gameplay(GameplayKind::kGirderVariant, 0, -1), {}, kGirderVariantText},
      {RuntimeCommand::gameplay(GameplayKind::kDraw), 7, kMenuOrdinalText},
      {RuntimeCommand::gameplay(GameplayKind::kSuddenDeath), 7, kMenuOrdinalText},
      {RuntimeCommand::gameplay(GameplayKind::kCheatWord, 1), 7, kCheatOrdinalText},
      {RuntimeCommand::gameplay(GameplayKind::kCheatWord, 9), {}, engine::kNotACheatWord},
      {RuntimeCommand::control(ControlSubKind::kShortcutKey, 2), {}, kNumberKeyText},
      {RuntimeCommand::control(ControlSubKind::kShortcutKey, 20), {}, kPlacementWeaponText},
      {RuntimeCommand::base_visit(0, 0), 3, kBaseOrdinalText},
      {RuntimeCommand::base_visit(1, 0), {}, kBaseRecordText},
      {RuntimeCommand::base_visit(1, (std::uint64_t{5} << 32)), {}, kBaseRecordText},
      {RuntimeCommand::base_visit(1, (std::uint64_t{1} << 32) | 0x0001'0000u), {}, kBaseEmissionText},
  };
  // A new snapshot for each case ties any change to the command that made it.
  for (const Case& c : cases) {
    const Snapshot before(m);
    const auto refused = m.admit(c.command, c.ordinal);
    ASSERT_FALSE(refused.has_value()) << c.text;
    EXPECT_EQ(refused.error().message(), c.text);
    EXPECT_EQ(Snapshot(m), before) << c.text;
  }
  // Exhausted serials.
  m.state().next_receipt = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(refusal(m.admit(RuntimeCommand::gameplay(GameplayKind::kAimUp))), kReceiptExhaustedText);
  // A base visit runs out sooner than other commands. With a next tick of 50 the counter would
  // stand 50 below the maximum, so receipts remain, yet the visit is refused.
  m.state().next_receipt = std::numeric_limits<std::uint64_t>::max() - engine_next_tick(m.engine());
  RuntimePacingHost host(m.state());
  const BaseVisitCommand visit = base_visit_command(host.base_visit_scene());
  EXPECT_EQ(refusal(m.admit(RuntimeCommand::base_visit(visit.flag, visit.scene_caller))),
            kBaseSerialExhaustedText);
  // A stored stop error refuses everything with its text.
  m.state().next_receipt = 0;
  // The receipt counter was put back to 0 first, so exhaustion cannot be the reason for the
  // refusal that follows.
  m.state().pacing.stop_error = "The engine stopped.";
  EXPECT_EQ(refusal(m.admit(RuntimeCommand::release_all())), "The engine stopped.");
}

TEST(CommandAdmission, ARotationKeyOutsideATurnHasNoGirderOwner) {
  AdmissionMatch m;
  m.engine().turn.owner_present = 0;
  EXPECT_EQ(refusal(m.admit(RuntimeCommand::control(ControlSubKind::kShortcutKey, 19))), kNoGirderOwnerText);
}

TEST(CommandAdmission, DrawEndsTheMatchAndClearsWhatWasPending) {
  AdmissionMatch m;
  ASSERT_TRUE(m.admit(RuntimeCommand::control(ControlSubKind::kPress, 0)).has_value());
  // No tick runs in this test to apply the queued press, so the held control is set by hand to
  // give the draw something to clear.
  m.state().held[0] = true;
  ASSERT_TRUE(m.admit(RuntimeCommand::gameplay(GameplayKind::kDraw)).has_value());
  EXPECT_TRUE(m.state().pending.empty());
  EXPECT_FALSE(m.state().held[0]);
  // No step was made since the draw: admission itself closes the result instead of queueing the
  // command for a tick.
  EXPECT_FALSE(engine_result_open(m.engine()));
  // A second draw is the engine's refusal.
  EXPECT_EQ(refusal(m.admit(RuntimeCommand::gameplay(GameplayKind::kDraw))), engine::kDrawUnavailable);
}

TEST(CommandAdmission, AdmittedCommandsAreRecordedWithTheirReceipts) {
  AdmissionMatch m;
  const std::size_t recorded = m.recorder.commands.size();
  const auto admitted = m.admit(RuntimeCommand::gameplay(GameplayKind::kAimUp), 41);
  ASSERT_TRUE(admitted.has_value());
  ASSERT_EQ(m.recorder.commands.size(), recorded + 1);
  EXPECT_EQ(m.recorder.commands.back(), admitted->record);
  EXPECT_EQ(m.state().input_ordinal, 41u);
  EXPECT_EQ(admitted->record.epoch, m.state().epoch);
  // A charge start arms the action window at its tick, with an anchor of that tick.
  ASSERT_TRUE(m.admit(RuntimeCommand::control(ControlSubKind::kPress, kChargeControlCode)).has_value());
  // The window is armed on admission, before any tick applies the press, so its start is still the
  // engine's next tick.
  EXPECT_EQ(m.state().window.state, ActionWindowState::kArmed);
  EXPECT_EQ(m.state().window.start_tick, engine_next_tick(m.engine()));
  ASSERT_NE(m.state().window.anchor, nullptr);
  EXPECT_EQ(m.state().window.anchor->tick, engine_next_tick(m.engine()));
  ASSERT_TRUE(m.admit(RuntimeCommand::release_all()).has_value());
  EXPECT_EQ(m.state().window.state, ActionWindowState::kClosed);
  EXPECT_EQ(m.state().window.anchor, nullptr);
}

TEST(TargetCheck, RefusesInTheFixedOrder) {
  AdmissionMatch m;
  const TargetChoice good = m.target_at(600 << 16, 200 << 16);
  EXPECT_EQ(refusal(validate_target_choice(m.state(), good)), kTargetWeaponText);
  m.select(kBazookaCode);
  // A weapon is chosen now, but not one that takes a target, so the sentence differs from the one
  // above.
  EXPECT_EQ(refusal(validate_target_choice(m.state(), m.target_at(600 << 16, 200 << 16))),
            kTargetedWeaponText);
  TargetChoice stale = m.target_at(600 << 16, 200 << 16);
  stale.tick -= 1;
  // The untargeted weapon is still selected, so this shows that staleness is checked before the
  // weapon. The pause below is likewise reported ahead of it.
  EXPECT_EQ(refusal(validate_target_choice(m.state(), stale)), kStaleTargetText);
  stale = m.target_at(600 << 16, 200 << 16);
  stale.tumbet = static_cast<std::uint8_t>(stale.tumbet + 1);
  EXPECT_EQ(refusal(validate_target_choice(m.state(), stale)), kStaleTargetText);
  m.state().pacing.requested_pause = true;
  EXPECT_EQ(refusal(validate_target_choice(m.state(), m.target_at(600 << 16, 200 << 16))), kTargetPhaseText);
  m.state().pacing.requested_pause = false;
  m.engine().turn.owner_present = 0;
  // This choice was stamped before the weapon selection stepped the engine, so it is stale as
  // well; the absent owner is reported first.
  EXPECT_EQ(refusal(validate_target_choice(m.state(), good)), kNoTargetOwnerText);
}

TEST(TargetCheck, ATeleportTargetIsCheckedAsTheToolTakesIt) {
  AdmissionMatch m;
  m.select(kTeleportWeaponCode);
  const std::int32_t width = m.engine().terrain.layout().width;
  // A target at the terrain's width is outside the landscape.
  const auto outside = admit_target_choice(m.state(), m.target_at(width << 16, 100 << 16));
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(outside.error().message(), kTargetOutsideText);
  // While the controls hold the tumbet the tool would refuse the destination and stop the tick:
  // admission refuses it with the aiming-phase sentence.
  const std::uint64_t slot = m.slot();
  // Set before the snapshot, so the comparison covers just what the refused target might have
  // changed.
  m.engine().inventory.actor_controls[slot].control_byte = 1;
  const Snapshot before(m);
  const auto held = admit_target_choice(m.state(), m.target_at(600 << 16, 100 << 16));
  ASSERT_FALSE(held.has_value());
  EXPECT_EQ(held.error().message(), kTargetPhaseText);
  EXPECT_EQ(Snapshot(m), before);
  // Free again, the destination is admitted and the tick that carries it succeeds.
  m.engine().inventory.actor_controls[slot].control_byte = 0;
  const auto admitted = admit_target_choice(m.state(), m.target_at(600 << 16, 100 << 16));
  ASSERT_TRUE(admitted.has_value()) << admitted.error().message();
  m.step();
  EXPECT_FALSE(m.state().pacing.stop_error.has_value());
}

TEST(TargetCheck, APendingWeaponChangeHoldsTheTargetBack) {
  AdmissionMatch m;
  m.select(kTeleportWeaponCode);
  ASSERT_TRUE(m.admit(RuntimeCommand::gameplay(GameplayKind::kSelectWeapon, kGrenadeCode)).has_value());
  // The teleport is still the engine's selected weapon, as no step has applied the queued change.
  // The choice is fresh and otherwise valid, so the pending entry alone holds it back.
  EXPECT_EQ(refusal(validate_target_choice(m.state(), m.target_at(600 << 16, 100 << 16))),
            kPendingChangeText);
}

TEST(ActiveTumbetOnTool, FollowsTheMobilityModes) {
  AdmissionMatch m;
  EXPECT_FALSE(active_tumbet_on_tool(m.engine()));
  m.engine().actors.edit(m.slot()).movement.mode = sim::MovementMode::kParachute;
  EXPECT_TRUE(active_tumbet_on_tool(m.engine()));
  m.engine().turn.owner_present = 0;
  // The movement mode is still the parachute, so a tool in use counts for nothing without a turn
  // owner.
  EXPECT_FALSE(active_tumbet_on_tool(m.engine()));
}

}  // namespace
}  // namespace zk::runtime
