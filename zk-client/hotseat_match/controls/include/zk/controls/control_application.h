// The control application: one command of the tick's command dispatch, addressed to an actor slot,
// applied to the control state of the tumbet that holds the turn (weapon selection, world target,
// strike direction, Girder variant, aim, fuse, herd count, bounce, fire, launch and cancel, the end
// of the turn), and movement inputs, which go on to the movement system. The engine's dispatch calls
// it as the last consumer of a command (engine::TickCommandConsumers::apply_control_input).
//
// Lenient towards the player, strict towards the engine: a command the turn does not admit now is
// ignored (success, nothing changes); only broken engine state, a malformed command and failed
// resource lookups fail, with the invalid-state MovementSessionError naming what was missing. A
// successful call may carry the readout of the armed weapon (fuse, herd count, bounce) as the
// dispatch's caption (kind 2: none).
//
// Where the records live: `shooting[]`, the firearm, melee and terrain-tool use records, the
// selection and `controls.actor_draw` are the actor's engine::ActorControls; `controls.target` and
// the strike direction are the dispatch's StrikeAim; the turn-control flag is the slot words'
// `controlled`; the flag word that enables the readout is ActorControls::control_record; a Teleport
// under way is ActorControls::mobility_control 1 or 2; the four pending action words are those of
// pending_actions.h and the five pending-motion words the slot's velocity pair and three rest words. The
// armed weapon record (armed code, herd count, hold, value word, selected stock, Girder variant, melee
// held-aim words) has no engine cell yet: it is an ArmedWeaponTable the caller keeps.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/engine/command_dispatch.h"
#include "zk/engine/session_error.h"
#include "zk/sim/actor_slot.h"

namespace zk::sim {
class MatchSpriteTable;
struct EngineRandom;
}  // namespace zk::sim
namespace zk::engine {
struct AimControl;
}
namespace zk::weapons {
struct ConfiguredWeapon;
struct GameWeaponDescriptor;
}  // namespace zk::weapons

namespace zk::controls {

// The texts of the control application's failures.
inline constexpr std::string_view kActorSlotText = "match actor slot";
inline constexpr std::string_view kCurrentSelectionText = "current match weapon selection";
inline constexpr std::string_view kSelectedWeaponText = "selected match weapon";
inline constexpr std::string_view kMenuCapabilityRowText = "menu physical capability";
inline constexpr std::string_view kTargetBoundsText = "match target context or world bounds";
inline constexpr std::string_view kStrikeDirectionText = "strike direction admission";
inline constexpr std::string_view kGirderOrientationText = "Girder orientation context";
inline constexpr std::string_view kMeleeHeldAimText = "melee held aim";
inline constexpr std::string_view kPrefireSpriteText = "weapon prefire sprite";
inline constexpr std::string_view kFirearmPrefireSpriteText = "firearm prefire sprite";
inline constexpr std::string_view kMeleeBeforeSpriteText = "melee before sprite";

inline constexpr std::uint32_t kGirderVariants = 18;  // variants 0 ..= 17
inline constexpr std::size_t kMeleeHeldWords = 5;

// Who issued a command: a player's input, the computer player, the engine's own weapon activation.
enum class CommandOrigin : std::uint8_t { kPlayer = 0, kComputer = 1, kActivation = 2 };

// The armed weapon of an actor and the per-shot words kept with it.
struct ArmedWeapon {
  std::uint32_t code = 0;  // the armed weapon code, 0 while nothing is armed
  std::uint32_t herd_count = 1;
  std::int32_t hold = 0;  // a positive hold blocks a change of weapon
  std::uint32_t value_word = 0;
  std::int32_t stock = 0;  // the team's stock when the weapon was selected; negative: unlimited
  std::int32_t girder_variant = 0;
  std::array<std::int32_t, kMeleeHeldWords> melee_held{};
  friend bool operator==(const ArmedWeapon&, const ArmedWeapon&) = default;
};
using ArmedWeaponTable = std::array<ArmedWeapon, sim::kActorSlots>;

// The Girder images of the match's resource bank, by variant (0 ..= 17): the image's size in whole
// pixels, or nothing while the bank is unavailable.
struct GirderImageSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};
class GirderImages {
 public:
  virtual ~GirderImages() = default;
  [[nodiscard]] virtual std::optional<GirderImageSize> girder_image(std::uint32_t variant) const = 0;
};

// What the control application reads beside the CommandWorld: the weapon catalogue per weapon code
// (class, sub-kind, parameter; codes 0 ..= 48), the per-code activation flags and value words (an
// empty span reads as 0), the Nuclear Bomb's value word, the terrain size in whole pixels, the
// sprite table, the Girder images (none: the bank is unavailable) and the armed weapons.
struct ControlTables {
  std::span<const weapons::GameWeaponDescriptor> catalogue{};
  std::span<const std::uint8_t> activation{};
  std::span<const std::uint32_t> value_words{};
  std::uint32_t nuclear_value = 0;
  std::uint32_t terrain_width = 0;
  std::uint32_t terrain_height = 0;
  sim::MatchSpriteTable* sprites = nullptr;
  const GirderImages* girders = nullptr;
  ArmedWeaponTable* armed = nullptr;
};

// The movement system, which takes the movement input codes 1023 ..= 1030 for a slot (through the
// movement context it keeps) and refuses any other code.
class MovementInput {
 public:
  virtual ~MovementInput() = default;
  [[nodiscard]] virtual std::expected<void, engine::MovementSessionError> movement_input(
      engine::CommandWorld& world, std::uint64_t slot, std::uint32_t code) = 0;
};

// Applies one command of the dispatch for `slot`; `from_cpu` gives the computer player's origin.
[[nodiscard]] std::expected<engine::ControlCaption, engine::MovementSessionError> apply_control(
    engine::CommandWorld& world, const engine::MatchCommand& command, std::uint64_t slot, bool from_cpu,
    const ControlTables& tables, MovementInput& movement);

// A select-weapon command of the engine's own activation (origin 2) for `row`, through the same
// admission as a player's.
[[nodiscard]] std::expected<engine::ControlCaption, engine::MovementSessionError> apply_activation_selection(
    engine::CommandWorld& world, std::uint64_t slot, std::uint64_t row, const ControlTables& tables,
    MovementInput& movement);

// The next available weapon code of team `team_index`'s menu after the selected one (its code
// `selected_code`, when `selected`), wrapping; the first one without a selection; nothing when the
// menu offers none; the inventory domain's failure.
[[nodiscard]] std::expected<std::optional<std::uint32_t>, engine::MovementSessionError> next_menu_weapon(
    const engine::CommandWorld& world, std::uint64_t team_index, bool selected, std::uint32_t selected_code);

// The acted rule: whether the command counts as the turn's living tumbet acting (only in phase 1 of
// an active turn). A yes sets the turn's acted mark (`turn.attacked`). The dispatch runs it for every
// command (engine::TickCommandConsumers::controller_input_counts) before the command reaches
// apply_control, so apply_control does not run it again.
[[nodiscard]] bool mark_turn_acted(engine::CommandWorld& world, std::uint64_t slot,
                                   const engine::MatchCommand& command);

// Equality of two commands: equal tags and equal payload fields of that tag (the slots compared too).
[[nodiscard]] bool match_command_eq(const engine::MatchCommand& a, const engine::MatchCommand& b) noexcept;

// Whether a weapon row qualifies for a charged launch (not 45, 46, 47, no firearm, melee, animal,
// mobility, rope, strike or terrain tool, and no placed profile or the Holy Grenade's, whose
// deployment kind is 2).
[[nodiscard]] bool is_charged_launch(const weapons::ConfiguredWeapon& weapon) noexcept;

// The prefire sprite of a weapon code (the pose of a shot about to leave).
[[nodiscard]] std::uint32_t prefire_sprite(std::uint32_t code) noexcept;

// The first press of fire for a charged launch. Only while nothing is held (`shot.phase` 0): the
// charge starts from 0; a weapon with a fixed power (`fixed_power` percent, 0 for none) is launched
// at once at that power (phase 2, one tick to go), any other starts charging (phase 1); the match
// random generator advances once, and the request due for the slot has the value 14 when bit 16 of
// the new state is set, else 52. In any other phase nothing changes and no request is due.
[[nodiscard]] std::optional<std::uint32_t> begin_launch_hold(engine::AimControl& shot,
                                                             std::int32_t fixed_power,
                                                             sim::EngineRandom& random) noexcept;

// The sprite item a melee strike starts its pose with: `sprite` of the table at phase 0, or the
// "melee before sprite" failure when the table has none.
[[nodiscard]] std::expected<sim::ProviderEntry, engine::MovementSessionError> start_melee_pose(
    const ControlTables& tables, std::uint32_t sprite);

}  // namespace zk::controls
