// Gameplay action routing: the one road by which a local player's gameplay action (and a replayed
// one) reaches command admission. Routing decides from the runtime's running state and the engine's
// turn whether the action may be admitted now and otherwise returns the sentence the player sees;
// a refusal never changes the runtime or the engine. The fire check, the manual tumbet selection
// window and the queries over the pending commands are shared with the classic shortcuts and the
// presentation.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/controls/weapon_menu.h"
#include "zk/runtime/runtime_command.h"

namespace zk::engine {
struct MatchEngine;
struct ActorControls;
}  // namespace zk::engine
namespace zk::sim {
struct MatchActorSlot;
}

namespace zk::runtime {

struct MatchRuntimeState;
struct GameplayAction;

inline constexpr std::string_view kPausedText = "The match is paused.";
inline constexpr std::string_view kManualWindowText =
    "Select a tumbet before movement or action, while the manual selection window is open.";
inline constexpr std::string_view kRoofedStrikeText =
    "This strike is unavailable for the selected landscape.";
inline constexpr std::string_view kWeaponProfileText =
    "This weapon is unavailable in the current match profile.";
inline constexpr std::string_view kNoMenuOwnerText = "There is no active weapon-menu owner.";
inline constexpr std::string_view kNotInStockText =
    "This weapon is absent from the current stock menu or its delay has not ended.";
inline constexpr std::string_view kFinishTeleportText =
    "Finish the current Teleport before selecting another weapon.";
inline constexpr std::string_view kNoStrikeOwnerText = "There is no active strike owner.";
inline constexpr std::string_view kSelectStrikeText =
    "Select an available strike before choosing its direction.";
inline constexpr std::string_view kSelectGirderText =
    "Select an available Girder before choosing its variant.";
inline constexpr std::string_view kNoBounceOwnerText = "There is no active bounce-choice owner.";
inline constexpr std::string_view kSelectBounceWeaponText =
    "Select an available weapon before choosing bounce.";
inline constexpr std::string_view kBounceOwnerGoneText = "The bounce-choice owner is unavailable.";
inline constexpr std::string_view kBounceWindowText =
    "Choose bounce before launch with an available variable-bounce weapon.";
inline constexpr std::string_view kBouncePendingText =
    "Wait for the pending weapon or action change before choosing bounce.";
inline constexpr std::string_view kNoSurrenderTeamText = "There is no active team to surrender.";
inline constexpr std::string_view kSurrenderOwnerText =
    "Only the actual living turn owner can surrender its team.";
inline constexpr std::string_view kSelectBeforeFiringText = "Select an available weapon before firing.";
inline constexpr std::string_view kNoAmmunitionText = "This weapon has no ammunition for the active team.";
inline constexpr std::string_view kChooseTargetFirstText = "Choose a world target before firing this weapon.";
inline constexpr std::string_view kChooseDirectionFirstText =
    "Choose the strike's flight direction before firing.";

// Routes one gameplay action: admitted (or a harmless duplicate surrender), or the refusal.
[[nodiscard]] std::expected<void, base::TextError> route_gameplay_action(MatchRuntimeState& state,
                                                                         const GameplayAction& action);

// The checks of the beginning of a shot (start charge; the classic fire keys).
[[nodiscard]] std::expected<void, base::TextError> fire_check(const MatchRuntimeState& state);

// Whether the player may still pick another tumbet of the turn team by hand.
[[nodiscard]] bool active_tumbet_ready(const MatchRuntimeState& state);

// Whether a world target may be chosen for the turn's tumbet now, so that a pointer click on the
// landscape chooses one: a turn is active, its tumbet is present and has a weapon selected whose
// dispatch takes a point in the world (a strike from the air, kind 3, or a tool, kind 4, of a
// sub-kind outside 1 to 8 and 11 to 15: the Teleport and the Girder), and the tumbet is aiming
// (mode 103) or on a mobility tool (modes 120 to 122).
[[nodiscard]] bool target_choice_open(const engine::MatchEngine& engine);

// Whether the match counts as running for routing: always under the network controller profile.
[[nodiscard]] bool routing_match_runs(const MatchRuntimeState& state);

// The queries over the pending commands of the current epoch.
[[nodiscard]] bool pending_strike_direction(const MatchRuntimeState& state) noexcept;
[[nodiscard]] bool pending_shot(const MatchRuntimeState& state) noexcept;

// The slot's firearm, melee and terrain-tool use records are neither active nor counting, and no
// Teleport is under way.
[[nodiscard]] bool slot_uses_idle(const engine::ActorControls& controls) noexcept;
// One of the slot's four pending action words is set (controls::any_pending_action).
[[nodiscard]] bool slot_action_pending(const sim::MatchActorSlot& slot) noexcept;

// The weapon menu's view of the engine's turn over the given rows of the weapon table.
[[nodiscard]] controls::WeaponMenuSource turn_menu_source(const engine::MatchEngine& engine,
                                                          const std::vector<controls::MenuWeaponRow>& rows);

}  // namespace zk::runtime
