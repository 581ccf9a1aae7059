// The small actions that end or change what the current actor does with its selected weapon:
// charging the ammunition of a pending shot, clearing that shot, entering and leaving the pose of a
// utility (Skip Go or Surrender), returning to idle, carrying out Skip Go and Surrender, and
// retiring the actor at the end of its action with the seconds it was active.
//
// Every action works on one InventoryContext for one current actor and returns its first failure
// as display text. An action does not undo what it changed before a failure: the caller runs it in
// a transaction (run_actor_transaction and a copy of the inventory and turn records) and drops the
// changes on failure.
//
// The engine's turn record is sim::TurnRecord; the turn words named here map onto it as
// turn.active = owner_present, turn.team = owner_team, turn.tumbet = owner_member, turn.phase =
// phase, turn.retirement_ready = retreat_ended, turn.retreat = retreat_left_ms, turn.attacked =
// turn_start_flag; shooting_acknowledgement, controls_ended, controller_blocked and the selection
// pauses are the engine's TurnControlWords.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"
#include "zk/sim/movement_mode.h"

namespace zk::sim {
class MatchSpriteTable;
struct MoverCollisionView;
struct TurnRecord;
}  // namespace zk::sim

namespace zk::terrain_source {
class TerrainSource;
}  // namespace zk::terrain_source

namespace zk::engine {

struct ActorTable;
struct EngineInventory;
struct RequestJournal;
struct TurnControlWords;

// Weapon numbers of the utilities and the kinds their capability records carry.
inline constexpr std::uint32_t kSkipGoWeapon = 45;
inline constexpr std::uint32_t kSurrenderWeapon = 46;
inline constexpr std::int32_t kSkipGoKind = 14;
inline constexpr std::int32_t kSurrenderKind = 13;
inline constexpr std::int32_t kUtilityFamily = 4;

// The sprites of the utility poses: the sprite that enters the pose from idle, and the pose.
inline constexpr std::uint32_t kSurrenderEnterSprite = 268;
inline constexpr std::uint32_t kSurrenderPoseSprite = 271;
inline constexpr std::uint32_t kSkipGoEnterSprite = 282;
inline constexpr std::uint32_t kSkipGoPoseSprite = 285;

// Seconds of activity a Skip Go adds to the actor's accounting.
inline constexpr std::uint32_t kSkipGoAccountingSeconds = 7;

// Index entry codes these actions journal.
inline constexpr std::uint32_t kShotCommittedEntry = 1061;
inline constexpr std::uint32_t kSelectionPauseEndsEntry = 1076;
inline constexpr std::uint32_t kSkipGoEntry = 1033;
inline constexpr std::uint32_t kSurrenderEntry = 1034;

inline constexpr std::string_view kSelectionPauseOwnerText = "selection pause physical owner";
inline constexpr std::string_view kIdleSurrenderTeamText = "idle surrender team identity";
inline constexpr std::string_view kUtilityTeamText = "utility team identity";
inline constexpr std::string_view kDetachedRequestBudgetText = "match detached request budget";
inline constexpr std::string_view kUtilitySelectionLostText =
    "The utility action lost its current physical selection.";
inline constexpr std::string_view kUtilityCapabilityLostText =
    "The utility action lost its prepared capability.";
inline constexpr std::string_view kNotUtilityText = "The selected physical weapon is not a utility action.";
inline constexpr std::string_view kUtilityDescriptorChangedText = "The retained utility descriptor changed.";
inline constexpr std::string_view kVirtualRecoveryText =
    "Actor416 virtualEC recovery requires the current staged terrain; the complete retirement is rolled "
    "back.";
inline constexpr std::string_view kAccountingStampText =
    "Actor416 accounting requires its actual413 activation stamp; the retirement is rolled back.";

// One entry of the weapon descriptor list that an actor's selected weapon indexes: the weapon
// number (1 ..= 48) and the descriptor's utility word.
struct InventoryWeaponDescriptor {
  std::uint32_t id = 0;
  std::uint32_t utility_word = 0;
  friend bool operator==(const InventoryWeaponDescriptor&, const InventoryWeaponDescriptor&) = default;
};

// The configuration's capability record of a weapon number: family, kind and value words.
struct WeaponCapability {
  std::int32_t family = 0;
  std::int32_t kind = 0;
  std::int32_t value = 0;
  friend bool operator==(const WeaponCapability&, const WeaponCapability&) = default;
};

// What the actions read of the match configuration: the descriptor list, and per weapon number
// (0 ..= 48) the capability record and the configuration word (for a utility: the retreat time in
// milliseconds, signed).
struct InventoryWeaponTable {
  std::span<const InventoryWeaponDescriptor> descriptors{};
  std::span<const WeaponCapability> capabilities{};
  std::span<const std::int32_t> weapon_words{};
};

// What the actions need of the match runtime and of the journal writers that take rosters and cue
// data they do not hold.
class InventoryServices {
 public:
  virtual ~InventoryServices() = default;
  // The reply cue of the other teams to the turn owner's controller input (team 1 ..= 6).
  [[nodiscard]] virtual std::expected<void, base::TextError> push_controller_reply(RequestJournal& journal,
                                                                                   const ActorTable& actors,
                                                                                   std::uint32_t team) = 0;
  // The team speech reply to a team's surrender (team 1 ..= 6).
  [[nodiscard]] virtual std::expected<void, base::TextError> push_surrender_reply(RequestJournal& journal,
                                                                                  const ActorTable& actors,
                                                                                  std::uint32_t team) = 0;
};

// Built by the caller for one call.
struct InventoryContext {
  ActorTable* actors = nullptr;
  InventoryWeaponTable weapons{};
  sim::MatchSpriteTable* sprites = nullptr;  // the resources' sprite table
  EngineInventory* control = nullptr;
  sim::TurnRecord* turn = nullptr;
  TurnControlWords* turn_words = nullptr;
  RequestJournal* journal = nullptr;
  // Set to 1 when a shot is committed (index entry 1061).
  std::uint8_t* changed = nullptr;
  // The staged terrain copy, the terrain whose layout it has, and the collision view (the owned
  // footprint and the bodies) that a virtual actor's recovery is moved against.
  std::optional<std::span<const std::uint8_t>> staged_terrain{};
  const terrain_source::TerrainSource* terrain = nullptr;
  const sim::MoverCollisionView* recovery_view = nullptr;
  InventoryServices* services = nullptr;
  std::uint64_t slot = 0;  // the current actor, 0 ..= 47
  std::uint32_t now = 0;   // the engine's current time in milliseconds
};

// What check_utility_selection answers.
struct UtilitySelection {
  std::int32_t configuration_word = 0;
  std::uint32_t descriptor_word = 0;
  std::uint8_t surrender = 0;  // 1 Surrender, 0 Skip Go
  friend bool operator==(const UtilitySelection&, const UtilitySelection&) = default;
};

inline constexpr std::string_view kInventoryActiveTeamLabel = "inventory active team";

// Clears team (1 ..= 6)'s entry in `inventory.active_tumbet` and returns the entry's index (team - 1);
// another team number fails with the "inventory active team" label and changes nothing.
[[nodiscard]] std::expected<std::size_t, MovementSessionError> claim_active_team_index(
    EngineInventory& inventory, std::uint32_t team);

// Charges the actor's pending shot: with its `ammo_pending` byte set, one unit of its team's
// selected weapon is taken (by the one charge rule: only from a count above 0); the byte is cleared
// in every case. A slot of 48 or more, or a present weapon entry whose ammunition column is above
// 48, is a broken invariant.
void consume_pending_ammo(EngineInventory& inventory, std::uint64_t slot);

[[nodiscard]] std::expected<UtilitySelection, base::TextError> check_utility_selection(
    const InventoryContext& context);
[[nodiscard]] std::expected<void, base::TextError> enter_utility_mode(InventoryContext& context,
                                                                      sim::MovementMode mode);
[[nodiscard]] std::expected<void, base::TextError> return_actor_to_idle(InventoryContext& context);
[[nodiscard]] std::expected<void, base::TextError> clear_pending_shot(InventoryContext& context);
[[nodiscard]] std::expected<void, base::TextError> release_utility_selection(InventoryContext& context);
[[nodiscard]] std::expected<void, base::TextError> retire_inventory_actor(InventoryContext& context);

enum class UtilityAction : std::uint8_t { SkipGo = 0, Surrender = 1 };
[[nodiscard]] std::expected<void, base::TextError> finish_utility_action(InventoryContext& context,
                                                                         UtilityAction which);

// The settlement of a utility actor still in mode 103: when its selected weapon is a utility, it
// leaves the pose for idle (mode 101). Nothing in any other mode or for any other weapon.
[[nodiscard]] std::expected<void, base::TextError> settle_utility_actor(InventoryContext& context);

// One prepared movement of the occupied slot in `mode` against `view`, on a copy: the slot is
// written back only on success. A vacant slot or a number of 48 or more fails with the slot error;
// a movement failure with ActorSlot carrying the slot number and the core's error.
[[nodiscard]] std::expected<void, MovementSessionError> advance_slot_movement(
    ActorTable& actors, std::uint64_t slot, const sim::MoverCollisionView& view, sim::MovementMode mode);

}  // namespace zk::engine
