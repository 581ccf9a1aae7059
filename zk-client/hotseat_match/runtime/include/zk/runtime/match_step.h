// The match step: the only caller of the engine tick. One step turns the commands accepted since the
// previous step into engine controls for the tumbet that holds the turn, performs at most one base
// visit of the presentation, advances the engine by one tick and hands the tick's results to the
// presentation, the replay recorder and audio. A step either completes, or returns its failure and
// leaves the state as it was before its base visit (the engine tick itself is all or nothing).
//
// Numbering: the engine's turn record counts teams (1 to 6) and members (1 to 8) from 1; every slot
// here is the engine's slot rule over those numbers, (team − 1) × 8 + (member − 1), so the sixth
// team's tumbets are slots 40 to 47.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/match_command.h"
#include "zk/runtime/cue_translation.h"
#include "zk/runtime/runtime_command.h"

namespace zk::engine {
struct MatchEngine;
}
namespace zk::controls {
struct PendingSelectionCommand;
}

namespace zk::runtime {

struct MatchRuntimeState;

inline constexpr std::string_view kOwnerExhaustedText = "Match input owner exhausted.";
inline constexpr std::string_view kNumberKeyText = "Select a weapon before using a number key.";
inline constexpr std::string_view kNoGirderOwnerText = "There is no active Girder owner.";
inline constexpr std::string_view kPlacementWeaponText = "Select a placement weapon first.";
inline constexpr std::string_view kWorkReceiptText = "The work presentation receipt is exhausted.";
inline constexpr std::string_view kWorkSerialText = "The work presentation serial is exhausted.";
inline constexpr std::string_view kNoBaseRecordText = "The base visit has no accepted command.";
inline constexpr std::string_view kReplayIncompatiblePrefix = "invalid or incompatible Ostrel replay: ";

// The engine's movement request codes that the controls carry.
inline constexpr std::uint32_t kHeldLeftCode = 1023;
inline constexpr std::uint32_t kHeldRightCode = 1024;
inline constexpr std::uint32_t kPressLeftCode = 1027;
inline constexpr std::uint32_t kPressRightCode = 1028;
inline constexpr std::uint32_t kJumpCode = 1029;
inline constexpr std::uint32_t kBackflipCode = 1030;
inline constexpr std::uint32_t kPlacementDirections = 18;

[[nodiscard]] std::expected<void, base::TextError> run_match_step(MatchRuntimeState& state);

// The controls of one step for the pending commands and the held controls; `resolution_skip` is
// set when a fire in phases 0 and 3 asks for the resolution skip instead. The held flags and the
// pointer state of `state` are updated as the commands are walked.
[[nodiscard]] std::expected<std::vector<engine::MatchCommand>, base::TextError> translate_pending_commands(
    MatchRuntimeState& state, bool& resolution_skip);

// What the resolution skip changed of one crate, so that a failed tick can give it back.
struct SkippedCrate {
  std::size_t index = 0;
  std::int32_t state = 0;
  std::int32_t falling_factor = 0;
  std::int32_t swing = 0;
  friend bool operator==(const SkippedCrate&, const SkippedCrate&) = default;
};

// The resolution skip of a fire while shots resolve: every crate still waiting to fall or coming
// down on its parachute starts its fall at once (falling state, full falling factor, swing counter
// at zero), as the engine's own crate step starts a fall. Returns what it changed, in table order.
[[nodiscard]] std::vector<SkippedCrate> apply_resolution_skip(engine::MatchEngine& engine);
// Gives the crates back what apply_resolution_skip took from them.
void undo_resolution_skip(engine::MatchEngine& engine, std::span<const SkippedCrate> skipped) noexcept;

// The placement direction a rotation key gives: from the stored direction, walked over the pending
// commands received before `receipt`.
[[nodiscard]] std::uint8_t rotation_direction(std::uint8_t stored, std::span<const AcceptedCommand> pending,
                                              std::uint64_t receipt, std::uint8_t code) noexcept;

// The pending commands as the weapon menu's effective selection reads them.
[[nodiscard]] std::vector<controls::PendingSelectionCommand> pending_selection_commands(
    const MatchRuntimeState& state);
// The effective selection (a weapon-table row) of the active tumbet with the pending commands
// received before `receipt` applied.
[[nodiscard]] std::expected<std::optional<std::uint32_t>, base::TextError> effective_selection_before(
    const MatchRuntimeState& state, std::uint64_t receipt);

// The cue sources of the engine: occupied actor slots and registered bodies.
[[nodiscard]] std::shared_ptr<const CueSourceRegistry> collect_cue_sources(const engine::MatchEngine& engine);

}  // namespace zk::runtime
