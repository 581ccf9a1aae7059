/*
 * Turns accepted runtime commands into replay records, and turns those records back into commands
 * that a live match can run again. record_runtime_input builds a record and proves that it can be
 * encoded. recorded_runtime_command goes the other way and range-checks the raw words as it
 * converts them. apply_recorded_input hands one converted command to the runtime, but only when
 * its tick, epoch and receipt are the ones the match expects next. load_replay_checked reads a
 * whole file and converts each command once, so a bad record is refused before the replay is
 * handed out.
 */
#include "zk/replay/recorded_inputs.h"

#include "zk/replay/replay_verification.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"

namespace zk::replay {
namespace {

using runtime::ControlSubKind;
using runtime::GameplayKind;
using runtime::RuntimeCommand;

// Gameplay kinds are stored shifted up by this amount, because 0 to 2 are taken by press, release
// and release-all. Gameplay kind 2 is therefore stored as 5. The cheat word is the exception and
// is stored under its own number.
constexpr std::uint8_t kFirstHudKind = 3;
constexpr std::uint8_t kCheatKind = 21;
constexpr std::uint8_t kPointKind = 20;
constexpr std::uint8_t kShortcutKind = 19;
constexpr std::uint8_t kPointerAimKind = 22;
constexpr std::uint8_t kReleaseAllKind = 2;
constexpr std::uint8_t kLastShortcutValue = 22;
constexpr std::uint8_t kPointerPressedValue = 21;
constexpr std::uint32_t kMaxTeam = 6;
constexpr std::uint32_t kMaxTumbet = 8;

std::unexpected<base::TextError> refuse(std::string_view text) {
  return std::unexpected(base::TextError(text));
}

bool is_classic_kind(std::uint8_t kind) noexcept {
  return kind <= kReleaseAllKind || kind == kShortcutKind || kind == kPointerAimKind;
}

// Converts the kinds that reach the runtime as control events. A recorded input ordinal is
// required for all of them except release-all, which is accepted with or without one.
std::expected<RuntimeCommand, base::TextError> classic_command(const ReplayCommand& command) {
  const RecordedInput& input = command.input;
  // Checked first so that the code after the switch sees only shortcut values 0 to 22. There, a
  // value that is neither below 21 nor equal to 21 can only be 22, the release.
  if (input.kind == kShortcutKind && input.value > kLastShortcutValue) return refuse(kReplayShortcutText);
  if (!command.input_ordinal) {
    if (input.kind == kReleaseAllKind)
      return RuntimeCommand::control(ControlSubKind::kReleaseAll, input.value);
    return refuse(kReplayOrdinalMissingText);
  }
  switch (input.kind) {
    case 0:
      return RuntimeCommand::control(ControlSubKind::kPress, input.value);
    case 1:
      return RuntimeCommand::control(ControlSubKind::kRelease, input.value);
    case kReleaseAllKind:
      return RuntimeCommand::control(ControlSubKind::kReleaseAll, input.value);
    case kPointerAimKind:
      return RuntimeCommand::control(ControlSubKind::kPointerAim, input.value);
    default:
      break;
  }
  // Shortcut values 0 to 20 are the shortcut keys themselves; 21 and 22 are the pointer button
  // pressed and released.
  if (input.value < kPointerPressedValue)
    return RuntimeCommand::control(ControlSubKind::kShortcutKey, input.value);
  return RuntimeCommand::control(ControlSubKind::kPointerButton, input.value == kPointerPressedValue ? 1 : 0);
}

}  // namespace

// Copies the ordinal, tick, receipt and epoch as they are, then packs the command into a kind, a
// byte value and up to four words. The finished input is encoded once and the bytes are dropped,
// so a value the decoder would refuse fails here: a press with code 14 gives kInvalidTag, since
// codes end at 13.
std::expected<ReplayCommand, ReplayError> record_runtime_input(const runtime::AcceptedCommand& accepted) {
  ReplayCommand out;
  out.input_ordinal = accepted.input_ordinal;
  out.tick = accepted.tick;
  out.receipt = accepted.receipt;
  out.epoch = accepted.epoch;
  const RuntimeCommand& c = accepted.command;
  RecordedInput& input = out.input;
  if (c.kind <= runtime::kLastGameplayKind) {
    input.kind = c.kind == static_cast<std::uint8_t>(GameplayKind::kCheatWord)
                     ? kCheatKind
                     : static_cast<std::uint8_t>(c.kind + kFirstHudKind);
    switch (static_cast<GameplayKind>(c.kind)) {
      case GameplayKind::kSelectWeapon:
        input.words[0] = c.byte;
        break;
      case GameplayKind::kChooseTarget:
        // Signed coordinates are stored by their bit pattern, so x = -1 becomes 0xFFFFFFFF and
        // recorded_runtime_command casts it back to -1.
        input.words = {c.target.team, c.target.tumbet, static_cast<std::uint32_t>(c.target.x),
                       static_cast<std::uint32_t>(c.target.y)};
        break;
      case GameplayKind::kStrikeDirection:
      case GameplayKind::kGirderVariant:
        input.words[0] = static_cast<std::uint32_t>(c.value);
        break;
      case GameplayKind::kBounce:
      case GameplayKind::kPause:
        input.value = c.byte & 1U;
        break;
      case GameplayKind::kCheatWord:
        input.value = c.byte;
        break;
      default:
        break;
    }
  } else if (c.kind == runtime::kControlEventKind) {
    switch (static_cast<ControlSubKind>(c.byte)) {
      case ControlSubKind::kPress:
        input = {0, c.code, {}};
        break;
      case ControlSubKind::kRelease:
        input = {1, c.code, {}};
        break;
      case ControlSubKind::kShortcutKey:
        input = {kShortcutKind, c.code, {}};
        break;
      case ControlSubKind::kPointerButton:
        // A pressed button has code 1 and is stored as 22 - 1 = 21; a released one has code 0 and
        // is stored as 22. classic_command undoes this mapping, so both sides must change
        // together.
        input = {kShortcutKind, static_cast<std::uint8_t>(kLastShortcutValue - c.code), {}};
        break;
      case ControlSubKind::kReleaseAll:
        // A cancel keeps its code: 0 releases every held control, another code only that one.
        input = {kReleaseAllKind, c.code, {}};
        break;
      case ControlSubKind::kPointerAim:
        input = {kPointerAimKind, c.code, {}};
        break;
      default:
        return std::unexpected(ReplayError{ReplayErrorKind::kInvalidTag, c.byte, 0});
    }
  } else if (c.kind == runtime::kBaseVisitKind) {
    // The base visit's flag is the point's presence and its scene-caller word the point itself;
    // an absent point carries no word.
    if (c.flag > 1 || (c.flag == 0 && c.word != 0)) {
      return std::unexpected(ReplayError{ReplayErrorKind::kInvalidBoolean, c.flag, 0});
    }
    input.kind = kPointKind;
    // The 64-bit word is split with its low half first: 0x0000000500000007 is stored as 7 and then
    // 5. The last word is unused and stays zero.
    input.words = {c.flag, static_cast<std::uint32_t>(c.word), static_cast<std::uint32_t>(c.word >> 32), 0};
  } else {
    return std::unexpected(ReplayError{ReplayErrorKind::kInvalidTag, c.kind, 0});
  }
  // The record must be one the reader takes back.
  if (auto record = encode_recorded_input(input); !record) return std::unexpected(record.error());
  return out;
}

// Rebuilds a command without touching any match state, so it can serve both as a check at load
// time and as the conversion step during playback. The decoder takes the raw words of a weapon,
// target or direction as they come, so the ranges that matter to the runtime are enforced here.
std::expected<RuntimeCommand, base::TextError> recorded_runtime_command(const ReplayCommand& command) {
  const RecordedInput& input = command.input;
  if (is_classic_kind(input.kind)) return classic_command(command);
  // Past this point the kinds are gameplay actions and base visits, which are recorded without an
  // input ordinal. One that carries an ordinal is refused.
  if (command.input_ordinal) return refuse(kReplayHudOrdinalText);
  switch (input.kind) {
    case kFirstHudKind:
      // The range is tested on the full 32-bit word, before the narrowing cast that would turn 256
      // into slot 0.
      if (input.words[0] > kMaxRecordedWeaponSlot) return refuse(kReplayWeaponText);
      return RuntimeCommand::gameplay(GameplayKind::kSelectWeapon, static_cast<std::uint8_t>(input.words[0]));
    case 4: {
      const std::uint32_t team = input.words[0];
      const std::uint32_t tumbet = input.words[1];
      // Team and tumbet count from 1, so zero is refused as well as values above 6 and 8. After
      // this test the casts to a byte lose nothing.
      if (team == 0 || team > kMaxTeam || tumbet == 0 || tumbet > kMaxTumbet)
        return refuse(kReplayTargetText);
      runtime::TargetChoice target;
      // The choice takes its tick and epoch from the command's own stamp; the record's words hold
      // only the team, the tumbet and the position.
      target.tick = command.tick;
      target.epoch = command.epoch;
      target.team = static_cast<std::uint8_t>(team);
      target.tumbet = static_cast<std::uint8_t>(tumbet);
      target.x = static_cast<std::int32_t>(input.words[2]);
      target.y = static_cast<std::int32_t>(input.words[3]);
      return RuntimeCommand::choose_target(target);
    }
    case kPointKind: {
      if (input.words[0] > 1) return refuse(kReplayPointText);
      // The halves are joined only when the point is present. For an absent point the word is
      // forced to zero, which is the form record_runtime_input demands.
      const std::uint64_t word =
          input.words[0] == 1 ? (std::uint64_t{input.words[2]} << 32) | input.words[1] : 0;
      return RuntimeCommand::base_visit(input.words[0], word);
    }
    case kCheatKind:
      return RuntimeCommand::gameplay(GameplayKind::kCheatWord, input.value);
    default:
      break;
  }
  // Kinds 0 to 4 and 19 to 22 have been dealt with above, so this stops numbers past 22 before
  // they are cast to a gameplay kind. Kind 5 then maps back to gameplay kind 2.
  if (input.kind < 5 || input.kind > 18) return refuse(kReplayShortcutText);
  const auto kind = static_cast<GameplayKind>(input.kind - kFirstHudKind);
  switch (kind) {
    case GameplayKind::kStrikeDirection:
    case GameplayKind::kGirderVariant:
      return RuntimeCommand::gameplay(kind, 0, static_cast<std::int32_t>(input.words[0]));
    case GameplayKind::kBounce:
    case GameplayKind::kPause:
      return RuntimeCommand::gameplay(kind, static_cast<std::uint8_t>(input.value & 1U));
    default:
      return RuntimeCommand::gameplay(kind);
  }
}

// Plays one recorded command into the match through the entry point that suits its kind. A failed
// conversion returns before anything is submitted.
std::expected<void, base::TextError> apply_recorded_input(runtime::LocalMatchRuntime& runtime,
                                                          const ReplayCommand& command) {
  runtime::MatchRuntimeState& state = runtime.state();
  // All three stamps must match exactly, so a command can be neither early, late nor out of
  // sequence. If the next receipt is 7, a command with receipt 8 is refused.
  if (command.tick != runtime::engine_next_tick(*state.engine) || command.epoch != state.epoch ||
      command.receipt != state.next_receipt) {
    return refuse(kReplayStaleText);
  }
  std::expected<RuntimeCommand, base::TextError> converted = recorded_runtime_command(command);
  if (!converted) return std::unexpected(std::move(converted).error());
  const RuntimeCommand& c = *converted;
  if (c.kind == runtime::kControlEventKind) {
    // Only a release-all can arrive here without an ordinal, because classic_command refuses the
    // others. With no ordinal to submit, it is admitted directly instead of as a control input.
    if (!command.input_ordinal) return runtime::admit_command_checked(state, c, std::nullopt);
    return runtime.submit_control_input(
        runtime::ControlInput{command.tick, command.epoch, *command.input_ordinal, c.byte, c.code});
  }
  if (c.kind == runtime::kBaseVisitKind) return runtime::admit_command_checked(state, c, std::nullopt);
  // A target choice is admitted with its whole target structure, since the general gameplay action
  // below is built from the kind, byte and value alone.
  if (c.is_gameplay(GameplayKind::kChooseTarget)) return runtime::admit_target_choice(state, c.target);
  return runtime.submit_gameplay_action(
      runtime::GameplayAction{static_cast<GameplayKind>(c.kind), c.byte, c.value, {}});
}

// The file is read under the widest limits allowed, and a read error is turned into a message
// using the bytes and the live header.
std::expected<Replay, std::string> load_replay_checked(std::span<const std::uint8_t> bytes,
                                                       const ReplayHeader& live) {
  std::expected<Replay, ReplayError> replay = read_replay(bytes, live, kReplayCeilings);
  if (!replay) return std::unexpected(replay_file_error_message(replay.error(), bytes, live));
  // The converted commands are thrown away; only success matters. This catches records that are
  // well formed as bytes but mean nothing to the match, such as a target with team 0.
  for (const ReplayCommand& command : replay->commands) {
    if (auto converted = recorded_runtime_command(command); !converted) {
      return std::unexpected(std::move(converted).error().message());
    }
  }
  return std::move(*replay);
}

}  // namespace zk::replay
