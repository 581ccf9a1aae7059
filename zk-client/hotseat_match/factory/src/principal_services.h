// The production wiring of an armed actor's steps: the weapon table the actor step reads, the
// principals' step of an actor whose weapon is in use (rope, utilities, firearm, placed explosive,
// melee and the movement ticks and terrain suffix that follow them), the idle weapon selection of an
// actor that has stood still long enough and the weapon step of an idle actor whose weapon is in use.
//
// The mobility tools' lifecycle runs for a tumbet whose tool is under way (mobility_host.h), the rope's
// synchronous visit through the rope host (rope_services.h), the Nuclear Bomb's through the nuclear
// wiring (nuclear_wiring.h). The stages whose match contexts are not part of the tick world yet
// (animals) refuse with a sentence of their own when a tick reaches them; a terrain tool's use runs
// through the melee world's mode switch (terrain_tool_wiring.h), a strike's stages through the strike
// wiring (strike_wiring.h), Skip Go and Surrender through the utility wiring (utility_wiring.h), a
// firearm's volley with the fire of the step's own explosion (firearm_wiring.h). The placed explosives'
// roots and the melee weapons' hits, explosions and fireballs belong to the layers that build the fire
// and explosion contexts; those layers lend them through PrincipalLayers, and a stage whose lending is
// missing refuses with its sentence before it acts.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "zk/animal_host/animal_actor.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/session_error.h"

namespace zk::configuration {
struct MatchConfiguration;
}
namespace zk::sim {
struct BodyMask;
struct EngineRandomSet;
struct MoverCollisionView;
struct MatchActorSlot;
}  // namespace zk::sim
namespace zk::engine {
struct ActorBlastWords;
struct StrikeAim;
struct ActorTable;
struct EngineInventory;
struct ExplosionContext;
struct RequestJournal;
struct FireContext;
struct InventoryWeaponTable;
struct SparkList;
struct StrikeFootprintList;
struct TickProjectileSequence;
struct TickSharedWords;
struct TickTurn;
struct TickWorld;
struct TickWorldObjects;
class InventoryServices;
class UtilityRecovery;
class ExplosionRootEmitter;
class MeleeHitReceiver;
class ZorudiVadoLauncher;
}  // namespace zk::engine

namespace zk::factory {

struct MatchStepResources;

inline constexpr std::string_view kFirearmFireUnavailable =
    "The firearm stage has no fire context for its impacts yet.";
inline constexpr std::string_view kPlacedStageUnavailable =
    "The placed explosive stage has no explosion roots yet.";
inline constexpr std::string_view kAnimalStageUnavailable = "The animal stage has no animal host yet.";
inline constexpr std::string_view kHerdStepUnavailable = "The animal herd step has no animal host yet.";
inline constexpr std::string_view kMeleeStageUnavailable =
    "The melee stage has no hit receiver, explosion context or fireball launcher yet.";
inline constexpr std::string_view kToolModeServiceUnavailable =
    "The actor mode switch has no terrain tool or strike layer yet.";
inline constexpr std::string_view kIdleWeaponSelectionLabel = "idle weapon selection";

// The weapon table of the actor step: one entry per configured weapon, in the order of the
// configuration's weapon list (which the actors' selected weapon indexes). See the .cpp for the
// words each field is taken from.
[[nodiscard]] std::vector<engine::ActorStepWeapon> actor_step_weapon_table(
    const configuration::MatchConfiguration& configuration);

// What the principal step borrows from the layers that own the fire and explosion contexts. Every
// pointer is optional: a stage that needs a missing one refuses with its sentence.
struct PrincipalLendings {
  // The fire a firearm impact raises; none: the fire of the step's own explosion.
  engine::FireContext* fire = nullptr;
  engine::SparkList* sparks = nullptr;  // the sparks of a contact; none: a list of this call only
  // The strike footprints a placed stage appends; none: a list of this call only.
  engine::StrikeFootprintList* strike_footprints = nullptr;
  // The utilities' weapon table, their reply cues and the staged recovery of their actor; none: the
  // step makes its own (utility_wiring.h).
  const engine::InventoryWeaponTable* inventory_weapons = nullptr;
  engine::InventoryServices* inventory_services = nullptr;
  engine::UtilityRecovery* utility_recovery = nullptr;
  engine::ExplosionRootEmitter* roots = nullptr;    // the placed explosives' roots
  engine::ExplosionContext* explosion = nullptr;    // the melee explosions
  engine::MeleeHitReceiver* melee_hits = nullptr;   // the melee hits on the entities
  engine::ZorudiVadoLauncher* fireballs = nullptr;  // the Zorudi Vado's fireball
  // The melee weapons' three terrain masks (engine::MeleeTerrainMasks), a resource of the match;
  // none: the tunnels that test them refuse with the melee step's own sentence.
  const std::array<sim::BodyMask, 3>* melee_masks = nullptr;
};

// The records the principal step works on for its call: the actor step's world and table, the journal
// it lends, the actor's terrain and the tick-world records the call borrows (exclusively, for the
// whole call: the turn, the world objects and graves, the actors' contact words, the shared words
// with the fire owner, the projectile sequence).
struct PrincipalRecords {
  engine::ActorStepWorld* world = nullptr;
  engine::ActorTable* actors = nullptr;
  engine::RequestJournal* journal = nullptr;
  const engine::StepTerrain* terrain = nullptr;
  engine::TickTurn* turn = nullptr;
  engine::TickWorldObjects* objects = nullptr;
  std::array<engine::ActorBlastWords, sim::kActorSlots>* contact = nullptr;  // engine::ActorBlastWordTable
  engine::TickSharedWords* shared = nullptr;
  engine::TickProjectileSequence* sequence = nullptr;
};

// The layers around the principal step that lend it their contexts. `lend` is called once per step,
// after the records are borrowed, so that the contexts can be built over them (never by borrowing the
// same tick-world records again); what it returns must stay valid until the step returns.
class PrincipalLayers {
 public:
  virtual ~PrincipalLayers() = default;
  [[nodiscard]] virtual PrincipalLendings lend(const PrincipalRecords& records) = 0;
};

// ActorStepServices::step_actor_principal over the tick world: builds the engine's principal stages
// and runs engine::step_actor_principals with the tick's last failure text and the settlement's
// weapon-fired flag as the weapon-acted cell. True: the principal step handled the actor's turn.
// `layers` may be null: then nothing is lent. `targets` are the actors' chosen world targets
// (`controls.target`), which a Teleport under way goes to; without them a Teleport that reaches its
// teleporting mode fails the step with the lifecycle's sentence.
[[nodiscard]] std::expected<bool, engine::MovementSessionError> step_match_principal(
    engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot,
    const engine::StepTerrain& terrain, bool settle_first, bool rope_herd, engine::TickWorld& tick,
    const MatchStepResources& resources, PrincipalLayers* layers = nullptr,
    std::span<engine::StrikeAim> targets = {}, animal_host::AnimalActorTable* animals = nullptr);

// ActorStepServices::select_idle_weapon: the idle re-selection of the actor's selected weapon. The
// weapon must lie inside the configuration's weapon list ("idle weapon selection"); a Teleport's
// charge is cleared; then the actor enters mode 103 with the weapon's selected pose, its draw sprite
// first where it has one. A missing sprite fails with the pose's lookup text. Nothing changes on a
// failure.
[[nodiscard]] std::expected<void, engine::MovementSessionError> select_match_idle_weapon(
    engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot, engine::TickWorld& tick,
    const MatchStepResources& resources);

// The weapon intake of the player controls: what the controls released for the slot in this tick.
// The controls layer implements it; a match without one releases nothing.
class ControlsWeaponIntake {
 public:
  virtual ~ControlsWeaponIntake() = default;
  [[nodiscard]] virtual std::expected<engine::WeaponIntake, engine::MovementSessionError> take_weapon_intake(
      engine::EngineInventory& inventory, std::uint64_t slot, const sim::MatchActorSlot& record,
      sim::EngineRandomSet& random) = 0;
};

// DeathSceneServices::step_idle_weapon: engine::tick_slot_with_weapon_intake on the slot record the
// death step holds, with the step world's inventory and journal, the tick's turn, settlement and
// attack list, and the configuration's weapons as the descriptors. `controls` may be null.
[[nodiscard]] std::expected<void, engine::MovementSessionError> step_match_idle_weapon(
    engine::ActorStepWorld& world, std::uint64_t slot, sim::MatchActorSlot& record,
    const sim::MoverCollisionView& view, sim::EngineRandomSet& random, engine::TickWorld& tick,
    ControlsWeaponIntake* controls = nullptr);

}  // namespace zk::factory
