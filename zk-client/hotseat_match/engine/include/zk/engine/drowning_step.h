// Small per-actor steps of the actor step: the drowning step, which decides whether a tumbet that
// touched the water starts to drown, has sunk below the line where tumbets leave the world or is
// drowning already; and the movement ticks of one slot, one of which first takes the weapon intake
// of the player controls and turns a weapon use into journal entries, the turn's attack marks and
// its retreat bound.
//
// Every step works on copies (of the slot, the random words, the inventory) or under a mark of the
// slot table and writes back only when the whole step succeeded, so a failure leaves no trace.
//
// Names: the engine keeps one slot table, which the presentation reads once the tick is committed;
// it is the "mirror" of the slots, so a movement tick writes the table (or the record the caller
// took out of it) and nothing else. The turn fields used: `turn.active` / `turn.team` /
// `turn.tumbet` = TurnRecord::owner_present / owner_team / owner_member, `turn.retreat_bound` =
// retreat_ms, `turn.config.retreat` = retreat_seconds, `turn.attacked` = turn_start_flag, and
// `turn.attack_commentary` = TurnControlWords::attack_commentary. The weapon-fired flag is
// TurnSettlementState::weapon_fired (turn_settlement.h). The normal-mobility entry of a slot record
// (`settle_slot_normal_mobility`) is enter_normal_mobility_on_copy (death_scenes.h).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"
#include "zk/engine/turn_settlement.h"
#include "zk/sim/actor_slot.h"

namespace zk::sim {
struct EngineRandomSet;
struct MoverCollisionView;
struct TurnRecord;
}  // namespace zk::sim

namespace zk::engine {

class SlotTable;
struct EngineInventory;
struct ExitContext;
struct RequestJournal;
struct TurnControlWords;

// ---------------------------------------------------------------------------------------------
// Drowning.

// The outcomes of the drowning step.
inline constexpr std::uint8_t kNotDrowning = 0;
inline constexpr std::uint8_t kDrowning = 1;
inline constexpr std::uint8_t kSunk = 2;

inline constexpr std::string_view kDrownProviderMissingText =
    "The required Water wdrown.spr provider was not prepared before Start.";
inline constexpr std::string_view kDrowningRosterHealthText = "The drowning actor has no roster health.";
inline constexpr std::string_view kDrowningHealthBindingLabel = "drowning health binding";

// What the drowning step needs besides the slots. `random` is the actor table's random words;
// `exit` finishes the exit mode of a tool actor (its slots must be the table the step is given).
struct DrowningWorld {
  std::optional<sim::ProviderEntry> drown_provider{};  // the prepared Water provider; none: not prepared
  std::uint8_t tether_tick = 0;                        // the table's tether tick byte
  sim::EngineRandomSet* random = nullptr;
  ExitContext* exit = nullptr;
};

// Whether the actor starts to drown in this step: in neither its death nor a drowning mode, above
// `removal_y` and in the water.
[[nodiscard]] bool drowning_starts(const sim::MatchActorSlot& actor, std::int32_t removal_y) noexcept;
// Whether the drowning step of the actor reaches the exit context: it starts to drown while in mode
// 113 or tethered. A step for which this is false never reads DrowningWorld::exit, which may then
// be null.
[[nodiscard]] bool drowning_needs_exit(const sim::MatchActorSlot& actor, std::int32_t removal_y) noexcept;

// The drowning step of slot `slot`: kNotDrowning, kDrowning (the tumbet is in mode 131 or was
// switched to it) or kSunk (its y in whole pixels reached `removal_y`; one draw of the `play` word).
// A tumbet that touches water while in mode 113 or tethered first takes its whole health as damage,
// loses its tether and finishes its exit mode. Failures are display texts, as the actor step
// expects: the sentences above as written, short labels as the display of MovementSessionError.
[[nodiscard]] std::expected<std::uint8_t, base::TextError> drowning_step(SlotTable& slots, std::uint64_t slot,
                                                                         std::int32_t removal_y,
                                                                         DrowningWorld& world);

// ---------------------------------------------------------------------------------------------
// Movement ticks.

// What a movement tick needs besides the slot: the tick's movement context and the actor table's
// random words (the `play` word is the one the tick draws).
struct MovementTickWorld {
  const sim::MoverCollisionView* view = nullptr;
  sim::EngineRandomSet* random = nullptr;
};

// One movement tick (phase and mode steps) of slot `slot` of the table with the control inputs (at
// most 32 codes). The slot must be below 48 and occupied, else "match actor slot"; a failure of the
// simulation is ActorSlot with the slot number.
[[nodiscard]] std::expected<void, MovementSessionError> tick_slot_movement(
    SlotTable& slots, std::uint64_t slot, std::span<const std::uint32_t> inputs, MovementTickWorld& world);

// The same on a slot record the caller holds (taken out of the table).
[[nodiscard]] std::expected<void, MovementSessionError> tick_given_slot_movement(
    std::uint64_t slot_number, sim::MatchActorSlot& slot, std::span<const std::uint32_t> inputs,
    MovementTickWorld& world);

// ---------------------------------------------------------------------------------------------
// The weapon-intake movement tick.

inline constexpr std::uint32_t kWeaponUseEntryCode = 1060;
inline constexpr std::uint32_t kWeaponShotEntryCode = 1061;
inline constexpr std::string_view kWeaponIntakeBudgetLabel = "match detached request budget";
// The attack list holds at most as many uses as the journal holds index entries.
inline constexpr std::size_t kAttackListLimit = 262144;

// A weapon use the controls released in this tick.
struct WeaponUse {
  std::uint64_t weapon_index = 0;  // into the configuration's descriptor list
  std::array<std::uint32_t, 2> words{};
  std::uint64_t data = 0;  // the use data, handed on unread
  friend bool operator==(const WeaponUse&, const WeaponUse&) = default;
};

// What the weapon intake reports for one slot.
struct WeaponIntake {
  std::optional<WeaponUse> use{};
  bool fired = false;          // a weapon was fired
  bool skip_movement = false;  // the movement tick of the slot is skipped
  friend bool operator==(const WeaponIntake&, const WeaponIntake&) = default;
};

// One record of the attack list: the use and the slot that made it.
struct WeaponAttackRecord {
  std::uint64_t weapon_index = 0;
  std::array<std::uint32_t, 2> words{};
  std::uint64_t data = 0;
  std::uint64_t slot = 0;
  friend bool operator==(const WeaponAttackRecord&, const WeaponAttackRecord&) = default;
};

// The weapon number (`id`, 0 none) of a descriptor with its retreat times.
struct WeaponUseProfile {
  std::uint8_t id = 0;
  WeaponRetreatProfile retreat{};
};

// What a shot journals: the slot's inventory word and the id of the weapon in its weapon entry.
struct FiredWeapon {
  std::uint32_t inventory_word = 0;
  std::uint8_t id = 0;
  friend bool operator==(const FiredWeapon&, const FiredWeapon&) = default;
};

// The player controls' weapon intake and the weapon configuration it is read against (match
// runtime and controls; match configuration). The match assembly provides them; tests use doubles.
class WeaponIntakeServices {
 public:
  virtual ~WeaponIntakeServices() = default;
  // Examines the slot's controls; may change the inventory and draw from the random words.
  [[nodiscard]] virtual std::expected<WeaponIntake, MovementSessionError> take_weapon_intake(
      EngineInventory& inventory, std::uint64_t slot, const sim::MatchActorSlot& record,
      sim::EngineRandomSet& random) = 0;
  // The descriptor `weapon_index` of the configuration, or nothing when the list has none.
  [[nodiscard]] virtual std::optional<WeaponUseProfile> weapon_use_profile(std::uint64_t weapon_index) = 0;
  [[nodiscard]] virtual FiredWeapon fired_weapon(const EngineInventory& inventory, std::uint64_t slot) = 0;
};

// The engine records the weapon-intake tick changes, borrowed by the caller for the call.
struct WeaponIntakeWorld {
  WeaponIntakeServices* services = nullptr;
  EngineInventory* inventory = nullptr;
  RequestJournal* journal = nullptr;
  sim::TurnRecord* turn = nullptr;
  TurnControlWords* turn_words = nullptr;
  std::vector<WeaponAttackRecord>* attacks = nullptr;
  bool* weapon_fired = nullptr;
  MovementTickWorld movement{};
};

// Whether a use of weapon `id` marks the turn as attacked (every weapon but none, Prod, the terrain
// tools, the mobility tools, Teleport, Skip Go, Surrender and the Nuclear Bomb).
[[nodiscard]] bool weapon_use_attacks(std::uint8_t id) noexcept;

// A weapon's retreat time: the firearm's, else the melee profile's, else the terrain tool's, else
// the fire retreat time.
[[nodiscard]] std::int32_t weapon_retreat_time(const WeaponRetreatProfile& profile) noexcept;

// The weapon intake of slot `slot_number` (the record the caller holds), the journal entries of a
// use (1060) and a shot (1061) with the turn's attack marks, retreat bound and attack list, then,
// unless the intake skips it, the movement tick as tick_given_slot_movement.
[[nodiscard]] std::expected<void, MovementSessionError> tick_slot_with_weapon_intake(
    std::uint64_t slot_number, sim::MatchActorSlot& slot, std::span<const std::uint32_t> inputs,
    WeaponIntakeWorld& world);

}  // namespace zk::engine
