// Recorded inputs: how a command the runtime admitted becomes a replay command, how a replay command
// is applied again to a runtime during playback, and the check that refuses, before a replay is
// played, every recorded value the runtime could not take.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/replay/replay_file.h"
#include "zk/runtime/runtime_command.h"

namespace zk::runtime {
class LocalMatchRuntime;
}

namespace zk::replay {

inline constexpr std::string_view kReplayStaleText = "Replay admission has a stale tick, owner or receipt.";
inline constexpr std::string_view kReplayShortcutText = "Replay classic shortcut is invalid.";
inline constexpr std::string_view kReplayOrdinalMissingText = "Replay input is missing its router ordinal.";
inline constexpr std::string_view kReplayHudOrdinalText = "Replay HUD action has a router ordinal.";
inline constexpr std::string_view kReplayWeaponText = "Replay weapon selector is invalid.";
inline constexpr std::string_view kReplayTargetText = "Replay target choice names no tumbet of the match.";
inline constexpr std::string_view kReplayPointText = "Replay base visit point is invalid.";

// The highest weapon slot a recorded selection may carry.
inline constexpr std::uint32_t kMaxRecordedWeaponSlot = 48;

// The recorded form of an admitted command; a command the recording has no kind for (none the
// runtime admits) answers InvalidTag with its runtime kind.
[[nodiscard]] std::expected<ReplayCommand, ReplayError> record_runtime_input(
    const runtime::AcceptedCommand& accepted);

// The runtime command a recorded input stands for, or the playback refusal. Checks only the input
// and its ordinal, never the runtime, so a loaded replay can be checked whole before it is played.
[[nodiscard]] std::expected<runtime::RuntimeCommand, base::TextError> recorded_runtime_command(
    const ReplayCommand& command);

// Applies a recorded command at the runtime's current tick, epoch and receipt. A refusal changes
// nothing in the runtime.
[[nodiscard]] std::expected<void, base::TextError> apply_recorded_input(runtime::LocalMatchRuntime& runtime,
                                                                        const ReplayCommand& command);

// Reads a replay file for the live match (its header must be the live one) with the ceiling limits,
// then checks every recorded input, so that nothing the runtime could not take is ever played; the
// reader's failure as the sentence of replay_file_error_message, or the first input's refusal.
[[nodiscard]] std::expected<Replay, std::string> load_replay_checked(std::span<const std::uint8_t> bytes,
                                                                     const ReplayHeader& live);

}  // namespace zk::replay
