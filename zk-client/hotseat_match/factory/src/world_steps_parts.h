// The production parts the world steps share: the engine's footprint fit over the match
// footprints, the push words of the actors, the animal host's move, the blast on the bodies, the exit
// services of a knocked tumbet, and the match's explosion (fire children, blast, body blast) with the
// blast and fire contexts it runs in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "computer_player.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/contact_rules.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/explosion_roots.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/flame_step.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/homing_explosion.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/projectile_step.h"
#include "zk/engine/terrain_adapters.h"
#include "zk/engine/tick_world.h"
#include "zk/sim/terrain_tools.h"

namespace zk::masks {
struct MatchFootprints;
}
namespace zk::sim {
class MatchSpriteTable;
struct ActorTableTrailer;
struct TurnRecord;
}  // namespace zk::sim
namespace zk::configuration {
struct MatchConfiguration;
}
namespace zk::engine {
class GirderStamper;
class TerrainChangeLog;
struct EngineInventory;
struct FireCounters;
struct TurnControlWords;
struct TickWorldObjects;
struct TickTurn;
struct TickWorld;
struct ActorStepWorld;
struct StepTerrain;
}  // namespace zk::engine
namespace zk::factory {
struct MatchStepResources;
}

namespace zk::factory::world_steps_detail {

// The engine's footprint fit over the match footprints: the checked collision footprints are the
// tumbet footprint with one entry per actor slot, the selectors those of the holder footprints.
class MatchFootprintFit final : public engine::MatchFootprints {
 public:
  MatchFootprintFit(const masks::MatchFootprints& footprints,
                    const engine::HolderFootprints& holders) noexcept
      : footprints_(footprints), holders_(holders) {}
  [[nodiscard]] std::expected<engine::CollisionFootprints, base::TextError> checked_collision_footprints(
      const sim::ActorSlotArray& slots, const terrain_source::TerrainLayoutView& layout) const override;
  [[nodiscard]] std::expected<engine::HolderFootprint, base::TextError> select_projectile_footprint(
      std::uint32_t selector) const override;

 private:
  const masks::MatchFootprints& footprints_;
  const engine::HolderFootprints& holders_;
};

// The pending push velocity and push flag of each actor slot. The actor slot has no words for them
// yet, so the table lives beside the slots for one step.
struct PushWords {
  std::array<std::int32_t, 2> velocity{};  // (vx, vy)
  std::uint8_t flag = 0;
};
class ActorPushWords final : public engine::ActorPushVelocities {
 public:
  std::array<PushWords, sim::kActorSlots> words{};
  [[nodiscard]] std::array<std::int32_t, 2> pending_push_velocity(std::size_t slot) const override {
    return words[slot].velocity;
  }
  void store_push_velocity(std::size_t slot, std::int32_t vx, std::int32_t vy) override {
    words[slot].velocity = {vx, vy};
    words[slot].flag = 1;
  }
};

// The animal host's move: re-marks the body's initial overlaps, probes the target and moves there
// when it is free, clearing the rest flag.
class StagedAnimalMoves final : public engine::AnimalMoveHost {
 public:
  [[nodiscard]] std::expected<bool, base::TextError> animal_try_move(sim::PhysicalBody& body,
                                                                     engine::StagedCollisionContext& staged,
                                                                     std::int32_t x, std::int32_t y) override;
};

// The blast on a body that is no flame, once the blast has added its damage to the record's
// `blast_damage`: a loosened crate takes damping 1.0, swing 0 and state 103; an oil drum that is
// not burning yet is set to ignite. An oil drum's contents word is the damage its contacts dealt,
// read against its ignition threshold, and a blast leaves it alone.
class WorldBodyBlasts final : public engine::BodyBlastReceiver {
 public:
  [[nodiscard]] bool skipped_by_main_pass(const engine::ProjectileRecord& record,
                                          std::size_t index) const override;
  void loosen_crate(engine::ProjectileRecord& record, std::size_t index) override;
  void ignite_oil_drum(engine::ProjectileRecord& record, std::size_t index) override;
};

// The exit of a knocked tumbet: sprites from the match sprite table, and the aiming kind of the
// actor's terrain tool (none without the weapons and the inventory: the exit answers its own
// sentence).
class SpriteExitServices final : public engine::ExitServices {
 public:
  explicit SpriteExitServices(sim::MatchSpriteTable* sprites,
                              std::span<const weapons::ConfiguredWeapon> weapons = {},
                              const engine::EngineInventory* inventory = nullptr) noexcept
      : sprites_(sprites), weapons_(weapons), inventory_(inventory) {}
  [[nodiscard]] std::optional<std::uint32_t> exit_aiming_kind(std::uint64_t slot) const override;
  [[nodiscard]] std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(
      std::uint32_t sprite, std::int32_t phase) override;

 private:
  sim::MatchSpriteTable* sprites_;
  std::span<const weapons::ConfiguredWeapon> weapons_;
  const engine::EngineInventory* inventory_;
};

// What the explosion parts work on, lent by the step for its call.
struct ExplosionInputs {
  const configuration::MatchConfiguration* configuration = nullptr;
  const masks::MatchFootprints* footprints = nullptr;
  sim::MatchSpriteTable* sprites = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::ActorTable* actors = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  engine::TerrainChangeLog* changes = nullptr;
  const engine::GirderStamper* girders = nullptr;
  engine::EngineInventory* inventory = nullptr;
  engine::ActorBlastWordTable* contact = nullptr;
  sim::TurnRecord* turn = nullptr;
  engine::TurnControlWords* turn_words = nullptr;
  engine::GraveTable* graves = nullptr;
  engine::ProjectileTable* projectiles = nullptr;
  std::uint64_t* order = nullptr;  // the projectile sequence
  engine::FireCounters* fire_owner = nullptr;
  sim::EngineRandomSet* random = nullptr;
  const sim::ActorTableTrailer* trailer = nullptr;
  std::optional<terrain_source::TerrainCheckpoint>* staged = nullptr;
  std::vector<engine::BlastNotice>* blasts = nullptr;
  sim::EffectSpriteList* sprite_list = nullptr;
};

// The tick-world cells an explosion inside the actor step works on, borrowed by the caller.
struct ActorStepExplosionCells {
  engine::TickWorldObjects* objects = nullptr;
  std::uint64_t* sequence = nullptr;  // the projectile sequence
  engine::TickTurn* turn = nullptr;
  engine::ActorBlastWordTable* contact = nullptr;
  engine::FireCounters* fire_owner = nullptr;
};

// The explosion inputs over the actor step's own records (its journal, actors, change log, girders,
// inventory, random words and tick words), the borrowed cells and the stage's terrain; the caller
// sets the staged terrain copy, the blast list and the sprite list of its call.
[[nodiscard]] ExplosionInputs actor_step_explosion_inputs(
    const engine::TickWorld& tick, const MatchStepResources& resources, engine::ActorStepWorld& world,
    engine::RequestJournal& journal, engine::ActorTable& actors, const engine::StepTerrain& terrain,
    const ActorStepExplosionCells& cells);

// The projectile profiles of the configured weapons, in the list's order. The child kind is the
// children group's tag (plain or steered children); the words no configuration record holds
// (placement, footprint selector, spin, retreat delay, flame source) take their defaults.
[[nodiscard]] std::vector<engine::ProjectileWeaponProfile> match_weapon_profiles(
    const configuration::MatchConfiguration& configuration);

// The number of live crates in the table (the crate collection's crate count).
[[nodiscard]] std::uint32_t live_crates(const engine::ProjectileTable& table) noexcept;

// Appends one crater record per blast notice (centre, power as the crater size, the knock as its
// fourth word, the percentage flag as its flag: the notice's own words in order) to the change log.
void record_craters(engine::TerrainChangeLog& changes, std::span<const engine::BlastNotice> notices);

// The team sizes of the configuration as the cue writers check them.
[[nodiscard]] engine::CueRoster configuration_roster(const configuration::MatchConfiguration& configuration);

// The blast and fire contexts of one step over its inputs, and the explosion services through which
// explode_at_point reaches them. Not copyable: the contexts point into the parts.
class MatchExplosionParts final : public engine::ExplosionServices {
 public:
  explicit MatchExplosionParts(const ExplosionInputs& inputs);
  MatchExplosionParts(const MatchExplosionParts&) = delete;
  MatchExplosionParts& operator=(const MatchExplosionParts&) = delete;
  ~MatchExplosionParts() override = default;

  [[nodiscard]] std::expected<void, base::TextError> construct_fire_children(
      engine::ExplosionContext& context, const engine::ExplosionNotice& notice,
      engine::FireChildProfile profile) override;
  [[nodiscard]] std::expected<void, base::TextError> apply_blast(
      engine::ExplosionContext& context, const engine::ExplosionNotice& notice,
      std::span<const std::uint8_t> plane) override;
  [[nodiscard]] std::expected<void, base::TextError> blast_world_objects(
      engine::ProjectileTable& world_objects, const engine::ExplosionNotice& notice, bool exclude,
      std::uint64_t exclude_serial, std::uint8_t& blast_marks) override;

  [[nodiscard]] engine::ProjectileBlastReceivers receivers() noexcept { return {&flames_, &bodies_}; }
  // Points the blast, its exit and the fire at another actor table (the deferred step's private
  // block).
  void bind_actors(engine::ActorTable& actors) noexcept;

  engine::BlastContext blast{};
  engine::FireContext fire{};

 private:
  SpriteExitServices exit_services_;
  std::optional<MatchActorHolders> exit_holders_;  // over the inputs' world objects and graves
  // The engine keeps the per-slot terrain words beside its slots, outside the tick world; the blast's
  // exit works on a copy of zeros for the step (a knocked tumbet's exit-completed mark is not kept).
  engine::SlotTerrainWordTable slot_words_{};
  engine::ExitContext exit_{};
  // The tick's spark list and scorch stamps: the engine keeps no field for them.
  engine::SparkList sparks_{};
  std::vector<sim::TerrainStamp> scorches_{};
  std::vector<engine::FireLaunchProfile> launch_profiles_{};
  engine::FlamePartBlastReceiver flames_{};
  WorldBodyBlasts bodies_{};
};

// An explosion inside the actor step: the tick-world cells it works on, borrowed for the call in the
// tick world's order, the lists that live for the call (the bursts' falling sprites, the blast list,
// a staged copy of a changed terrain) and the explosion parts over them. The caller records the
// blasts' craters in the change log.
struct ActorStepExplosionScope {
  ActorStepExplosionScope(engine::TickWorld& tick, const MatchStepResources& resources,
                          engine::ActorStepWorld& world, engine::RequestJournal& journal,
                          engine::ActorTable& actors, const engine::StepTerrain& terrain);
  ActorStepExplosionScope(const ActorStepExplosionScope&) = delete;
  ActorStepExplosionScope& operator=(const ActorStepExplosionScope&) = delete;

  engine::TickCell<engine::TickWorldObjects>::Exclusive objects;
  engine::TickCell<engine::TickProjectileSequence>::Exclusive sequence;
  engine::TickCell<engine::TickTurn>::Exclusive turn;
  engine::TickCell<engine::ActorBlastWordTable>::Exclusive blast_words;
  engine::TickCell<engine::TickSharedWords>::Exclusive shared;
  sim::EffectSpriteList burst_sprites{};
  std::vector<engine::BlastNotice> blasts;
  std::optional<terrain_source::TerrainCheckpoint> staged_terrain;
  ExplosionInputs inputs;
  MatchExplosionParts parts;
};

// The explosion-root world of one emission over the tick's records, as the charged launch and the
// placed explosives emit their roots: the constructor over the projectile table, the homing
// explosions over the explosion parts, and the root emitter's cells. Built in place (its members
// point at each other); `root` is what the engine's root emitter takes.
// The power byte the bodies an explosion releases (cluster fragments, strike payload drops) are
// launched with: the match's friction percentage, which their launch turns into the friction word of
// their bodies, as it does for graves and armed mines.
[[nodiscard]] std::uint8_t fragment_launch_power(
    const configuration::MatchConfiguration& configuration) noexcept;

struct RootEmissionInputs {
  const MatchStepResources* resources = nullptr;
  const configuration::MatchConfiguration* configuration = nullptr;
  engine::ProjectileTable* table = nullptr;
  std::uint64_t* sequence = nullptr;
  engine::RequestJournal* journal = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  const std::optional<terrain_source::TerrainCheckpoint>* staged_terrain = nullptr;
  engine::ActorTable* actors = nullptr;
  sim::EngineRandomSet* random = nullptr;
  MatchExplosionParts* parts = nullptr;
  const engine::EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  engine::TerrainChangeLog* changes = nullptr;
  const engine::GirderStamper* girders = nullptr;
};

struct RootEmissionWorld {
  explicit RootEmissionWorld(const RootEmissionInputs& inputs);
  RootEmissionWorld(const RootEmissionWorld&) = delete;
  RootEmissionWorld& operator=(const RootEmissionWorld&) = delete;

  MatchFootprintFit fit;
  std::vector<engine::ProjectileWeaponProfile> profiles;
  engine::ConstructorWorld constructor{};
  engine::ScatterFragmentLauncher fragments{};
  std::vector<engine::RetainedProjectile> retained{};
  engine::HomingExplosionContext homing{};
  engine::HomingCells cells{};
  std::array<std::uint8_t, sim::kActorSlots> root_emitted{};
  std::vector<engine::EmittedRoot> emitted{};
  std::optional<terrain_source::TerrainCheckpoint> terrain_copy{};
  engine::ExplosionRootWorld root{};
};

}  // namespace zk::factory::world_steps_detail
