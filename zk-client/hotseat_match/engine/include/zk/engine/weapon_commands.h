// The weapon commands: the weapon half of the tick's command dispatch. The dispatch hands one
// accepted command (Aim, Fire or SkipTurn matter here) for one actor slot to apply_weapon_command,
// which looks at the weapon the actor has selected and either carries the command out (a utility,
// the Nuclear Bomb, a terrain tool, a strike from the air, an airborne Kamikaze, a placed
// explosive, an animal, the burst of the Dudiv Adered's bomblets) or answers that it is not a
// weapon command, so that the dispatch offers it to the control step.
//
// Which Fire commands are weapon commands (weapon_fire_route):
//   - Skip Go and Surrender (45, 46), the Nuclear Bomb (47): always taken (handled even when they
//     cannot act).
//   - a weapon with a terrain tool (Blow Torch, Pneumatic Drill, Girder): taken.
//   - a weapon with a strike profile (the eight strikes from the air): taken.
//   - a weapon with melee kind 2 (Kamikaze) while the actor is airborne (modes 117, 118, 119, 123):
//     taken.
//   - a weapon with a placed profile (Dynamite, Mine, Ming Vase, ...): taken, but for the Holy
//     Grenade (34) only while the actor is airborne (its placed profile is its throw from the rope).
//   - a weapon with an animal profile (Sheep and the other animals): taken.
//   - the Dudiv Adered (33) while the actor's team owns a live body with a non-zero `remote` byte
//     (its bomblets): taken, they burst.
//   - every other Fire is left to the control step: launched weapons (Bazooka, grenades, ...),
//     whose charge the controls start; the firearms (Shotgun, Handgun, Uzi, Minigun), whose volley
//     the controls start; a melee weapon on the ground (Fire Punch, Zorudi Vado, Prod, Baseball
//     Bat, a Kamikaze that is not airborne), whose strike the controls start; a Holy Grenade thrown
//     on foot; and the Dudiv Adered itself while none of its bomblets is out (its throw). For these apply_weapon_command answers
//     "not a weapon command" and changes nothing.
// Any Aim or SkipTurn is taken for a weapon with a terrain tool; SkipTurn is taken for a utility;
// while the Nuclear Bomb is selected and the actor is in mode 115 every command but Fire and
// SkipTurn is swallowed (taken without effect). Every other non-Fire command is not a weapon
// command.
//
// A taken command answers true (handled, whether or not anything happened); not a weapon command
// answers false; a failure ends the tick's work for this actor. Labelled failures keep the callee's
// text in the engine's failure-detail cell and answer the Invalid error with the step's label.
// Effects made before a failure (modes entered, requests flushed) stay; the tick's working copy
// drops them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/session_error.h"
#include "zk/sim/movement_mode.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}  // namespace zk::weapons

namespace zk::sim {
struct EngineRandomSet;
struct MatchActorSlot;
struct TurnRecord;
}  // namespace zk::sim

namespace zk::terrain_source {
class TerrainSource;
struct TerrainCheckpoint;
}  // namespace zk::terrain_source

namespace zk::engine {

class GirderStamper;
class TerrainChangeLog;
struct ActorTable;
struct EngineInventory;
struct InventoryContext;
struct MatchCommand;
struct MeleeWorld;
struct ModeContext;
struct PlacedContext;
struct RequestJournal;
struct StrikeHostContext;
struct TerrainToolCommandContext;

// ---------------------------------------------------------------------------------------------
// Weapons, labels and routes.

// The Dudiv Adered, whose Fire bursts its bomblets.
inline constexpr std::uint32_t kRemoteBurstWeapon = 33;
inline constexpr std::uint32_t kHolyGrenadeWeapon = 34;
inline constexpr std::uint32_t kNuclearBombWeapon = 47;
inline constexpr std::int32_t kKamikazeMeleeKind = 2;
// A bomblet whose remote state is 1 bursts on its next step; any other state gets a short fuse
// below this many milliseconds.
inline constexpr std::int32_t kBombletFuseBound = 500;

inline constexpr std::string_view kUtilityOwnerReleaseLabel = "utility owner release";
inline constexpr std::string_view kUtilityNormalFireLabel = "utility normal Fire";
inline constexpr std::string_view kNuclearNormalInputLabel = "Nuclear normal input";
inline constexpr std::string_view kStrikeClass3InputLabel = "strike class3 input";
inline constexpr std::string_view kStrikeCommandTerrainLabel = "strike command current terrain";
inline constexpr std::string_view kAirborneKamikazeInputLabel = "airborne Kamikaze input";
inline constexpr std::string_view kAirborneKamikazeTerrainLabel = "airborne Kamikaze current terrain";
inline constexpr std::string_view kPlacedClass2InputLabel = "placed class2 input";
inline constexpr std::string_view kPlacedClass2TerrainLabel = "placed class2 current terrain";
inline constexpr std::string_view kAnimalClass2InputLabel = "animal class2 input";
inline constexpr std::string_view kAnimalClass2TerrainLabel = "animal class2 current terrain";

// Where a Fire for the selected weapon goes.
enum class WeaponFireRoute : std::uint8_t {
  kUtility = 0,           // Skip Go, Surrender
  kNuclear = 1,           // the Nuclear Bomb
  kTerrainTool = 2,       // Blow Torch, Pneumatic Drill, Girder
  kStrike = 3,            // a strike from the air
  kAirborneKamikaze = 4,  // the Kamikaze started in the air
  kPlaced = 5,            // a placed explosive
  kAnimal = 6,            // an animal deployed or steered
  kBomblets = 7,          // the Dudiv Adered's bomblets burst
  kControls = 8,          // not a weapon command: the control step starts the charge, volley or strike
};

// Whether a live body (not vacant, not removed) of the team (`owner_tag` word 0 equal to
// `team_identity`) has a non-zero `remote` byte.
[[nodiscard]] bool team_has_remote_bodies(std::span<const ProjectileRecord> projectiles,
                                          std::uint32_t team_identity) noexcept;
// The same over the table, read through its const side: a span made of a table that is not const
// would reach every record for change, and the tick's undo would copy them all.
[[nodiscard]] inline bool team_has_remote_bodies(const ProjectileTable& projectiles,
                                                 std::uint32_t team_identity) noexcept {
  return team_has_remote_bodies(std::span<const ProjectileRecord>(projectiles.records()), team_identity);
}

// The route of a Fire for `weapon` from an actor in `mode`; `remote_bodies` is
// team_has_remote_bodies for the actor's team. The dispatch passes every Fire whose route is
// kControls by; apply_weapon_command answers false for them itself as well.
[[nodiscard]] WeaponFireRoute weapon_fire_route(const weapons::ConfiguredWeapon& weapon,
                                                sim::MovementMode mode, bool remote_bodies) noexcept;

// The actor is ready (modes 101..103, the five busy words 0, the aim phase 0) / airborne (modes
// 117, 118, 119, 123). `aim_phase` is the actor's AimControl.phase.
[[nodiscard]] bool weapon_actor_ready(const sim::MatchActorSlot& slot, std::uint8_t aim_phase) noexcept;
[[nodiscard]] bool weapon_actor_airborne(sim::MovementMode mode) noexcept;
// The five busy words (the velocity and the three further motion words) hold a non-zero value.
[[nodiscard]] bool weapon_actor_busy(const sim::MatchActorSlot& slot) noexcept;

// ---------------------------------------------------------------------------------------------
// The world objects' animals (not part of this engine).

class AnimalCommands {
 public:
  virtual ~AnimalCommands() = default;
  // Deploys the selected animal of `weapon` from the standing actor in the slot (the descriptor
  // carries the two animal words the deployment reads).
  [[nodiscard]] virtual std::expected<void, base::TextError> deploy_animal(
      std::uint64_t slot, const weapons::ConfiguredWeapon& weapon) = 0;
  // Drives the actor's released animal while the actor is airborne.
  [[nodiscard]] virtual std::expected<void, base::TextError> steer_animal(std::uint64_t slot) = 0;
};

// ---------------------------------------------------------------------------------------------
// The context and the entry point.

// What a weapon command works on. The sub-contexts are those of the callees (their records must
// be the ones named here); apply_weapon_command sets their slot where they carry one. `sequence`
// is the registry sequence (the next body's creation order): the orders a placed use creates are
// appended to `new_entities`. `nuclear_limit` is the Nuclear Bomb's configuration word (the uses
// allowed). `roofed` is the landscape's roof flag. `weapon_acted` is the engine's flag; a
// labelled failure writes `failure_detail`.
struct WeaponCommandContext {
  std::span<const weapons::ConfiguredWeapon> weapons{};
  EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  ActorTable* actors = nullptr;
  RequestJournal* journal = nullptr;
  sim::EngineRandomSet* random = nullptr;
  ProjectileTable* projectiles = nullptr;
  ModeContext* modes = nullptr;
  InventoryContext* utilities = nullptr;
  StrikeHostContext* strikes = nullptr;
  TerrainToolCommandContext* terrain_tools = nullptr;
  PlacedContext* placed = nullptr;
  MeleeWorld* melee = nullptr;
  AnimalCommands* animals = nullptr;
  // The held terrain copy and what renews it.
  std::optional<terrain_source::TerrainCheckpoint>* held = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  TerrainChangeLog* changes = nullptr;
  const GirderStamper* girders = nullptr;
  std::uint64_t* sequence = nullptr;
  std::vector<std::uint64_t>* new_entities = nullptr;
  std::int32_t nuclear_limit = 0;
  std::uint8_t* weapon_acted = nullptr;
  std::optional<std::string>* failure_detail = nullptr;
};

// Applies the command for `slot` (0..47; above is a broken invariant) with the dispatch's copy of
// the slot record and its owner flag; see the file comment. Without a selected weapon the command
// is not a weapon command; a selection beyond the weapon list is a broken invariant.
[[nodiscard]] std::expected<bool, MovementSessionError> apply_weapon_command(
    WeaponCommandContext& context, const MatchCommand& command, const sim::MatchActorSlot& slot_copy,
    std::uint64_t slot, bool may_act);

// The burst of the Dudiv Adered's bomblets for the active actor in `slot` (the branch that does not
// look at the owner flag): the team's live remote bodies in ascending (`order`, table position),
// those in water skipped; remote 1 is triggered, any other remote state is cleared and its fuse
// set to the next EngineRandom value's low 16 bits modulo 500. A vacant slot fails with the slot
// error. Always handled otherwise.
[[nodiscard]] std::expected<void, MovementSessionError> burst_remote_bomblets(WeaponCommandContext& context,
                                                                              std::uint64_t slot);

// flush the actor requests, then restart the actor's idle provider in `mode`.
[[nodiscard]] std::expected<void, base::TextError> restart_actor_idle_provider(ModeContext& modes,
                                                                               ActorTable& actors,
                                                                               RequestJournal& journal,
                                                                               std::uint64_t slot,
                                                                               sim::MovementMode mode);

}  // namespace zk::engine
