// Command admission: the one routine every runtime command passes before it can act. It refuses what
// is not allowed now (a stop error, a computer-controlled turn, network play, full capacity,
// exhausted serials, a target or setting that the controls could not take), applies the local
// commands at once (pause, draw, sudden death, typed cheat words), runs base visits through the
// presentation update, queues everything else for the next match step, and keeps the accepted
// history and the replay recording in step. A refused command changes nothing.
//
// Admission and the engine tick agree: a command admission accepts never makes the controls fail
// the tick. Values the controls would refuse as broken (a strike direction other than −1 or +1, a
// Girder variant above 17, a target outside the landscape or one a Teleport could not take) are
// refused here with the sentence the player sees, and so is a Fire of a tumbet hanging from the rope
// or a mobility tool with a weapon whose use from the hang the match has no host for, and a Fire,
// aim, skip or surrender with a weapon whose command the match has no host for.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/runtime/presentation_state.h"
#include "zk/runtime/runtime_command.h"

namespace zk::engine {
struct MatchEngine;
}

namespace zk::runtime {

struct MatchRuntimeState;

inline constexpr std::string_view kComputerTurnText =
    "This team is computer-controlled. Gameplay controls resume on a human turn.";
inline constexpr std::string_view kNetworkLocalCommandText =
    "Local draw, sudden death and pause commands are unavailable in network play.";
inline constexpr std::string_view kCapacityText = "The match command capacity has been reached.";
inline constexpr std::string_view kReceiptExhaustedText = "Match receipt order exhausted.";
inline constexpr std::string_view kBaseSerialExhaustedText = "The base presentation serial is exhausted.";
inline constexpr std::string_view kBaseOrdinalText = "Environment base events have no input router ordinal.";
inline constexpr std::string_view kBaseRecordText =
    "Environment base record is outside its checked scene caller.";
inline constexpr std::string_view kBaseEmissionText =
    "Environment base emission does not match its retained scene caller.";
inline constexpr std::string_view kMenuOrdinalText = "Match menu actions have no input ordinal.";
inline constexpr std::string_view kCheatOrdinalText = "Typed cheat words have no input ordinal.";

// The target check's sentences.
inline constexpr std::string_view kNoTargetOwnerText = "There is no active target owner.";
inline constexpr std::string_view kStaleTargetText = "The target belongs to an earlier tick or tumbet.";
inline constexpr std::string_view kTargetPhaseText =
    "Choose a target during the active tumbet's aiming phase.";
inline constexpr std::string_view kTargetWeaponText = "Select an available weapon before choosing a target.";
inline constexpr std::string_view kGirderCommittedText =
    "The Girder placement is already committed for this use.";
inline constexpr std::string_view kTargetedWeaponText =
    "Select an available targeted weapon before choosing its target.";
inline constexpr std::string_view kPendingChangeText =
    "Wait for the pending weapon or action change before choosing a target.";
inline constexpr std::string_view kTargetOutsideText = "Choose a target inside the landscape.";
// The setting sentences of a strike direction and a Girder variant.
inline constexpr std::string_view kStrikeDirectionText =
    "Choose left or right during an available horizontal strike's aiming phase.";
inline constexpr std::string_view kGirderVariantText =
    "Choose a Girder size and orientation during its aiming phase.";
// A Fire from the rope, a Bungee or a Parachute with a weapon whose use from there has no host yet.
inline constexpr std::string_view kHangingWeaponText = "This weapon cannot be used while hanging yet.";
// A Fire, aim or skip with a weapon whose use has no host in this match yet.
inline constexpr std::string_view kUnhostedWeaponText = "This weapon cannot be used in this match yet.";
// A Fire of a tumbet that has let go of its Bungee, which fires the match's rope again, in a match
// without a rope.
inline constexpr std::string_view kReleasedFireText =
    "This match has no rope to fire again after letting go.";

// The result of an admission: the accepted record and, for a base visit, its presentation result.
struct Admission {
  AcceptedCommand record{};
  std::optional<VisitResult> visit{};
};

[[nodiscard]] std::expected<Admission, base::TextError> admit_command(
    MatchRuntimeState& state, const RuntimeCommand& command, std::optional<std::uint64_t> input_ordinal,
    bool record);
// Admits with recording on and drops the accepted record.
[[nodiscard]] std::expected<void, base::TextError> admit_command_checked(
    MatchRuntimeState& state, const RuntimeCommand& command, std::optional<std::uint64_t> input_ordinal);

// The target check: the target position, or the refusal.
[[nodiscard]] std::expected<TargetChoice, base::TextError> validate_target_choice(
    const MatchRuntimeState& state, const TargetChoice& target);
// Validates a world-target choice and admits it as gameplay action 1.
[[nodiscard]] std::expected<void, base::TextError> admit_target_choice(MatchRuntimeState& state,
                                                                       const TargetChoice& target);

// A turn is active, its actor slot is occupied and its tumbet is on a mobility tool (modes 120 to
// 122).
[[nodiscard]] bool active_tumbet_on_tool(const engine::MatchEngine& engine) noexcept;
// A pending command of this epoch that changes the weapon or acts.
[[nodiscard]] bool pending_weapon_change(const MatchRuntimeState& state) noexcept;
// The weapon-table rows a command received at `receipt` may meet in the tick: the active tumbet's
// selection and each selection the pending commands received before it would leave, as the controls
// may turn any of them down (a weapon out of stock, a use under way) and leave the one before.
[[nodiscard]] std::expected<std::vector<std::uint32_t>, base::TextError> selections_met_before(
    const MatchRuntimeState& state, std::uint64_t receipt);

}  // namespace zk::runtime
