/*
 * Checks the two-way mapping between runtime commands and the kind, value and payload words a
 * replay stores, then the gates a stored command passes before it reaches a match. The first test
 * goes from command to record, the second from record to command with its refusals. The last two
 * meet such refusals again, through apply_recorded_input on a live match and through
 * load_replay_checked on written bytes. Refusals are compared by their exact text.
 */
#include "zk/replay/recorded_inputs.h"

#include <gtest/gtest.h>

#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"

namespace zk::replay {
namespace {

using runtime::AcceptedCommand;
using runtime::ControlSubKind;
using runtime::GameplayKind;
using runtime::RuntimeCommand;

// Tick, receipt and epoch stay zero because conversion is tested here on the ordinal and the input
// alone.
ReplayCommand recorded(RecordedInput input, std::optional<std::uint64_t> ordinal = std::nullopt) {
  return ReplayCommand{ordinal, 0, 0, 0, input};
}

// A converted command gives "ok", so one string comparison tells success from each refusal.
std::string refusal(const ReplayCommand& command) {
  auto converted = recorded_runtime_command(command);
  return converted ? std::string("ok") : converted.error().message();
}

TEST(RecordedInputs, RuntimeCommandsRecordAsTheirKinds) {
  struct Case {
    RuntimeCommand command;
    RecordedInput input;
  };
  // The leading 9 and 2 do not reach the record; 3, 4, -5 and 6 do, with -5 stored as its 32-bit
  // two's complement, 0xFFFFFFFB.
  runtime::TargetChoice target{9, 2, 3, 4, -5, 6};
  // Some values change on the way: a bounce of 3 is stored as 1, a pause of 2 as 0, and pointer
  // button 1 or 0 as value 21 or 22 of kind 19. A base visit splits its 64-bit number low word
  // first, so (3 << 32) | 0xFFFF0000 becomes 0xFFFF0000, 3.
  const std::vector<Case> cases = {
      {RuntimeCommand::gameplay(GameplayKind::kSelectWeapon, 48), {3, 0, {48}}},
      {RuntimeCommand::choose_target(target), {4, 0, {3, 4, 0xFFFFFFFB, 6}}},
      {RuntimeCommand::gameplay(GameplayKind::kStrikeDirection, 0, -1), {5, 0, {0xFFFFFFFF}}},
      {RuntimeCommand::gameplay(GameplayKind::kBounce, 3), {10, 1, {}}},
      {RuntimeCommand::gameplay(GameplayKind::kPause, 2), {13, 0, {}}},
      {RuntimeCommand::gameplay(GameplayKind::kSelectNextTumbet), {18, 0, {}}},
      {RuntimeCommand::gameplay(GameplayKind::kCheatWord, 7), {21, 7, {}}},
      {RuntimeCommand::control(ControlSubKind::kPress, 4), {0, 4, {}}},
      {RuntimeCommand::control(ControlSubKind::kRelease, 9), {1, 9, {}}},
      {RuntimeCommand::control(ControlSubKind::kShortcutKey, 20), {19, 20, {}}},
      {RuntimeCommand::control(ControlSubKind::kPointerButton, 1), {19, 21, {}}},
      {RuntimeCommand::control(ControlSubKind::kPointerButton, 0), {19, 22, {}}},
      {RuntimeCommand::release_all(), {2, 0, {}}},
      {RuntimeCommand::control(ControlSubKind::kReleaseAll, 6), {2, 6, {}}},  // ends control 6 only
      {RuntimeCommand::control(ControlSubKind::kPointerAim, 255), {22, 255, {}}},
      {RuntimeCommand::base_visit(1, (std::uint64_t{3} << 32) | 0xFFFF0000U),
       {20, 0, {1, 0xFFFF0000U, 3, 0}}},
      {RuntimeCommand::base_visit(0, 0), {20, 0, {}}},
  };
  for (const Case& c : cases) {
    // 11, 12 and 13 differ so that a swap of tick, receipt and epoch would fail.
    const AcceptedCommand accepted{std::optional<std::uint64_t>(5), c.command, 11, 12, 13};
    auto out = record_runtime_input(accepted);
    ASSERT_TRUE(out.has_value()) << int(c.command.kind);
    EXPECT_EQ(out->input, c.input) << int(c.command.kind) << " " << int(c.command.byte);
    EXPECT_EQ(out->tick, 11u);
    EXPECT_EQ(out->receipt, 12u);
    EXPECT_EQ(out->epoch, 13u);
    EXPECT_EQ(out->input_ordinal, std::optional<std::uint64_t>(5));
  }
}

TEST(RecordedInputs, ClassicShortcutsMapBack) {
  EXPECT_EQ(recorded_runtime_command(recorded({19, 21, {}}, 1)).value(),
            RuntimeCommand::control(ControlSubKind::kPointerButton, 1));
  // Code 3 with value 0 records as kind 19 with 22 and applies back as code 3 with value 0.
  EXPECT_EQ(recorded_runtime_command(recorded({19, 22, {}}, 1)).value(),
            RuntimeCommand::control(ControlSubKind::kPointerButton, 0));
  EXPECT_EQ(recorded_runtime_command(recorded({19, 7, {}}, 1)).value(),
            RuntimeCommand::control(ControlSubKind::kShortcutKey, 7));
  // Value 23 is refused with the same text with or without an ordinal.
  EXPECT_EQ(refusal(recorded({19, 23, {}})), kReplayShortcutText);
  EXPECT_EQ(refusal(recorded({19, 23, {}}, 1)), kReplayShortcutText);
  EXPECT_EQ(recorded_runtime_command(recorded({2, 0, {}})).value(), RuntimeCommand::release_all());
  EXPECT_EQ(recorded_runtime_command(recorded({2, 6, {}}, 1)).value(),
            RuntimeCommand::control(ControlSubKind::kReleaseAll, 6));
  // A press needs an ordinal and kind 5 must not carry one.
  EXPECT_EQ(refusal(recorded({0, 3, {}})), kReplayOrdinalMissingText);
  EXPECT_EQ(refusal(recorded({5, 0, {1}}, 4)), kReplayHudOrdinalText);
  EXPECT_EQ(refusal(recorded({3, 0, {48}})), "ok");
  EXPECT_EQ(refusal(recorded({3, 0, {49}})), kReplayWeaponText);
  // Targets must name a tumbet a match can have: teams 1 to 6, tumbets 1 to 8.
  EXPECT_EQ(refusal(recorded({4, 0, {6, 8, 0, 0}})), "ok");
  EXPECT_EQ(refusal(recorded({4, 0, {7, 1, 0, 0}})), kReplayTargetText);
  EXPECT_EQ(refusal(recorded({4, 0, {1, 9, 0, 0}})), kReplayTargetText);
  EXPECT_EQ(refusal(recorded({4, 0, {0, 1, 0, 0}})), kReplayTargetText);
}

TEST(RecordedInputs, ApplicationChecksTickEpochAndReceiptFirst) {
  runtime::testing::TestMatch match(runtime::testing::armed_recipe(2), false);
  runtime::MatchRuntimeState& state = match.state();
  const std::uint64_t tick = runtime::engine_next_tick(match.engine());
  // Only the tick is wrong at first. Each field is put right before the next is spoiled, so every
  // stale refusal below has a single cause.
  ReplayCommand command{std::nullopt, tick + 1, state.next_receipt, state.epoch, {2, 0, {}}};
  EXPECT_EQ(apply_recorded_input(*match.runtime, command).error().message(), kReplayStaleText);
  command.tick = tick;
  command.epoch += 1;
  EXPECT_EQ(apply_recorded_input(*match.runtime, command).error().message(), kReplayStaleText);
  command.epoch -= 1;
  command.receipt += 1;
  EXPECT_EQ(apply_recorded_input(*match.runtime, command).error().message(), kReplayStaleText);
  command.receipt -= 1;
  const std::uint64_t history = state.accepted_history_len;
  // Kind 2 without an ordinal is admitted as the runtime's own release of every control.
  ASSERT_TRUE(apply_recorded_input(*match.runtime, command).has_value());
  EXPECT_EQ(state.accepted_history_len, history + 1);
  EXPECT_EQ(state.accepted_history.back().command, RuntimeCommand::release_all());
  // A refusal changes nothing.
  command.receipt = state.next_receipt;
  // The receipt was read afresh above; with the old one the command could be refused as stale
  // before its missing ordinal was noticed.
  command.input = {0, 3, {}};
  EXPECT_EQ(apply_recorded_input(*match.runtime, command).error().message(), kReplayOrdinalMissingText);
  EXPECT_EQ(state.accepted_history_len, history + 1);
}

TEST(RecordedInputs, LoadingRefusesInputsTheRuntimeCouldNotTake) {
  const ReplayHeader header{};
  // Writing must accept even the inputs that loading refuses, since value() throws on an error;
  // the refusals below therefore come from load_replay_checked.
  const auto file = [&](RecordedInput input) {
    return write_replay(Replay{header, {ReplayCommand{std::nullopt, 0, 0, 0, input}}, {}}, kReplayCeilings)
        .value();
  };
  EXPECT_TRUE(load_replay_checked(file({4, 0, {2, 3, 0, 0}}), header).has_value());
  EXPECT_EQ(load_replay_checked(file({4, 0, {7, 1, 0, 0}}), header).error(), kReplayTargetText);
  EXPECT_EQ(load_replay_checked(file({3, 0, {49}}), header).error(), kReplayWeaponText);
  EXPECT_EQ(load_replay_checked(file({0, 1, {}}), header).error(), kReplayOrdinalMissingText);
  ReplayHeader other = header;
  // The file keeps seed 0, so the message shows the file's value first and the current one second.
  other.seed = 1;
  EXPECT_EQ(load_replay_checked(file({2, 0, {}}), other).error(),
            "Incompatible replay: mismatch in seed (file 0, current 1).");
}

}  // namespace
}  // namespace zk::replay
