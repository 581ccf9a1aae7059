// The actor step: the middle of one engine tick. Every occupied actor slot first takes its movement
// entry (the body motion of the tick), then the world moves once (projectiles, then the tick's
// commands), then each actor in slot order goes through its own sub-steps: bookkeeping, terrain and
// obstacles, prefix, aim and idle poses, rope head, crate pickup, drowning, the charged launch,
// ordinary death or its principal, and finally its movement tick and camera region. After every
// stage the requests the slots queued are moved into the request journal.
//
// The step works under a mark of the slot table and on a copy of the table's tick words, and keeps
// both only when the whole step succeeded: a failed step leaves the actor table as it was. Requests
// already journaled and changes already made to the tick world's records stay; the engine tick
// discards the whole tick then.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/obstacle_table.h"
#include "zk/engine/session_error.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/errors.h"
#include "zk/sim/spawn_placement.h"

namespace zk::sim {
struct EffectSpriteList;
}
namespace zk::terrain_source {
class TerrainSource;
struct TerrainCheckpoint;
}  // namespace zk::terrain_source

namespace zk::engine {

class SlotTable;
struct ActorTable;
struct RequestJournal;
struct EngineInventory;
class TerrainChangeLog;
class GirderStamper;
struct CameraRegionRecord;
struct CameraBounds;
struct RopeVisitWorld;

struct ActorStepSummary {
  std::uint64_t previous_tick = 0;
  std::uint32_t entries_advanced = 0;
  std::uint32_t actors_stepped = 0;
  std::uint32_t actor_step_counter = 0;
  std::uint32_t entry_counter = 0;
  friend bool operator==(const ActorStepSummary&, const ActorStepSummary&) = default;
};

// What the movement entry and the movement tick of one slot receive besides the slot.
struct ActorEntryContext {
  std::uint32_t entry_counter = 0;
  sim::EntryContextWords words{};
  std::uint64_t slot = 0;
  std::uint32_t actor_step_counter = 0;
  // What ActorStepServices::entry_reaches_table answered for this entry: false when the entry runs
  // on the slot in the table and must leave the table alone.
  bool reaches_table = true;
};

// The terrain a stage sees: the source itself, or a terrain with the turn's changes applied.
struct StepTerrain {
  const terrain_source::TerrainSource* source = nullptr;
  const terrain_source::TerrainCheckpoint* changed = nullptr;  // null: the source is current
};

// The actor's aim record and the further per-actor inventory records the step resets.
struct ActorAimRecord {
  std::uint8_t flag = 0;
  std::int32_t value = 0;  // 16.16
  friend bool operator==(const ActorAimRecord&, const ActorAimRecord&) = default;
};
struct ActorStateRecord {
  std::uint8_t state = 0;
  std::int32_t value = 0;
  friend bool operator==(const ActorStateRecord&, const ActorStateRecord&) = default;
};

// The per-actor inventory words the actor step reads and writes beside EngineInventory.
// The actor's selected weapon is the control state's (EngineInventory::actor_controls).
struct ActorStepInventory {
  std::array<std::uint8_t, sim::kActorSlots> weapon_use_mark{};
  std::array<ActorAimRecord, sim::kActorSlots> aim{};
  std::array<ActorStateRecord, sim::kActorSlots> next{};
  std::array<std::array<ActorStateRecord, 2>, sim::kActorSlots> further{};
  std::array<std::uint32_t, sim::kActorSlots> weapon_record_first{};  // the weapon record's first word
  std::array<std::uint32_t, sim::kActorSlots> idle_counter{};
  std::array<std::int32_t, sim::kActorSlots> smoothed_aim{};  // 16.16
  std::array<std::uint8_t, sim::kActorSlots> surrender_hold{};
  friend bool operator==(const ActorStepInventory&, const ActorStepInventory&) = default;
};

// The engine's further per-slot statistics words. The actor step keeps the survival seconds and the
// copy of the rope-contact count current every tick; the tick's statistics step adds the amounts of
// the journal's tool requests to the tool uses and tool actions, and counts the started uses of a
// tool in `tools_started`. A tumbet's tool uses are `tool_uses` and `tools_started` together.
struct ActorStatisticsWords {
  std::array<std::uint32_t, sim::kActorSlots> survival_seconds{};
  std::array<std::int32_t, sim::kActorSlots> tool_uses{};
  std::array<std::int32_t, sim::kActorSlots> tool_actions{};
  // The slot's rope-contact count as of its last step: what is left of it once the slot is vacated.
  std::array<std::uint32_t, sim::kActorSlots> context_copy{};
  std::array<std::int32_t, sim::kActorSlots> tools_started{};
  friend bool operator==(const ActorStatisticsWords&, const ActorStatisticsWords&) = default;
};

// The entry of the weapon table that the step and the death step read for the actor's selected
// weapon: the rope-draw word (also the argument of the rope step of an idle draw) and the fields of
// the idle-weapon test, the release byte among them.
struct ActorStepWeapon {
  std::uint32_t rope_draw = 0;
  IdleWeaponEntry entry{};
};

// The removed-actor list of the ordinary death record.
struct RemovedActors {
  std::vector<std::uint64_t> slots{};
  std::uint8_t actor_removed = 0;
};

// The parts of the tick world that the step itself reads and changes. Everything else of the tick
// world is reached through ActorStepServices.
struct ActorStepWorld {
  const terrain_source::TerrainSource* terrain = nullptr;
  TerrainChangeLog* changes = nullptr;
  const GirderStamper* girders = nullptr;
  EngineInventory* inventory = nullptr;
  ActorStepInventory* actor_inventory = nullptr;
  std::span<const ActorStepWeapon> weapons{};
  ActorStatisticsWords* statistics = nullptr;
  std::uint32_t active_elapsed = 0;  // shared.active_elapsed, milliseconds
  std::int32_t removal_y = 0;        // environment.controller.removal_y, whole pixels
  RemovedActors* removed = nullptr;
  CameraRegionRecord* camera = nullptr;
  CameraCandidates* camera_candidates = nullptr;
  const CameraBounds* camera_bounds = nullptr;
  std::uint64_t team_count = 0;
  const std::array<std::uint8_t, 6>* team_table = nullptr;
  std::optional<std::string>* last_failure = nullptr;
  std::uint8_t* herd_result = nullptr;
  ObstacleContext obstacle_context{};
  // The contexts of the death scenes and the rope visits, for ActorStepSceneServices, which sets
  // their per-call fields (random words, settle-first flag, selected weapon, last failure text).
  DeathStepContext* death_scenes = nullptr;
  RopeVisitWorld* rope_visits = nullptr;
  // Set by the step for its services: the random words of the working actor table, and its tick
  // words (gravity, wind, the water level and the counters).
  sim::EngineRandomSet* random = nullptr;
  const sim::ActorTableTrailer* trailer = nullptr;
  // When set, a successful step marks here every slot whose tumbet ends the step at another
  // position than the one it began the step at (entry motion, the world phase, walking, the movement
  // tick): the motion that lets a tumbet collect the crates it comes upon.
  std::array<std::uint8_t, sim::kActorSlots>* moved = nullptr;
};

// The services of the layers around the actor step. The engine tick implements them over its tick
// world; tests use doubles. Each call receives the step's world, whose records the tick holds
// borrowed for the whole step (an implementation reaches them there, never by borrowing them again).
// Texts are owned failure texts; MovementSessionError results are passed on unchanged.
class ActorStepServices {
 public:
  virtual ~ActorStepServices() = default;

  // Movement entry (the body motion of the tick) of one slot, with the tick's movement context. Fills
  // the contact-effects record. An entry that may reach the table (see entry_reaches_table) has the
  // slot out of the table meanwhile; one that does not is handed the slot in the table itself, and
  // must then leave the table alone.
  [[nodiscard]] virtual std::expected<void, sim::PreparedMovementError> enter_actor_movement(
      ActorStepWorld& world, sim::MatchActorSlot& slot, const ObstacleTable& obstacles, ActorTable& actors,
      const ActorEntryContext& entry) = 0;
  // Whether the entry of the slot, with these obstacles (its own row is not among them), may read or
  // write the table beside the slot, as a contact with another tumbet does. Taking a slot out of the
  // table and putting it back costs three copies of it, so the step does that only for an entry that
  // may see the table.
  [[nodiscard]] virtual bool entry_reaches_table(ActorStepWorld& world, const sim::MatchActorSlot& slot,
                                                 const ObstacleTable& obstacles) {
    static_cast<void>(world);
    static_cast<void>(slot);
    static_cast<void>(obstacles);
    return true;
  }
  [[nodiscard]] virtual bool contact_effects_overflowed(ActorStepWorld& world) = 0;
  // The movement tick with input kind 4, on the slot in the table (the call is not handed the table;
  // the slot's own row is not among the obstacles).
  [[nodiscard]] virtual std::expected<void, sim::PreparedMovementError> tick_actor_movement(
      ActorStepWorld& world, sim::MatchActorSlot& slot, const ObstacleTable& obstacles,
      const ActorEntryContext& entry) = 0;

  // World phase.
  [[nodiscard]] virtual std::expected<bool, base::TextError> checked_collision_footprints(
      ActorStepWorld& world, const StepTerrain& terrain) = 0;
  [[nodiscard]] virtual std::expected<void, MovementSessionError> step_projectiles(
      ActorStepWorld& world, ActorTable& actors, const StepTerrain& terrain) = 0;
  [[nodiscard]] virtual std::expected<void, MovementSessionError> dispatch_tick_commands(
      ActorStepWorld& world, ActorTable& actors, const StepTerrain& terrain,
      std::span<const ObstacleEntry> world_obstacles) = 0;

  // Per-actor phase.
  [[nodiscard]] virtual std::expected<std::vector<ObstacleEntry>, base::TextError> collect_world_obstacles(
      ActorStepWorld& world, const StepTerrain& terrain) = 0;
  // The actor prefix (death_scenes.h); returns the settle-first flag it set.
  [[nodiscard]] virtual std::expected<bool, MovementSessionError> actor_prefix_step(
      ActorStepWorld& world, ActorTable& actors, std::uint64_t slot, const StepTerrain& terrain) = 0;
  [[nodiscard]] virtual bool idle_weapon_draw_due(ActorStepWorld& world, std::uint64_t slot,
                                                  sim::MovementMode mode, bool idle) = 0;
  [[nodiscard]] virtual std::expected<void, MovementSessionError> rope_idle_weapon_draw(
      ActorStepWorld& world, ActorTable& actors, std::uint64_t slot) = 0;
  [[nodiscard]] virtual std::expected<void, MovementSessionError> select_idle_weapon(ActorStepWorld& world,
                                                                                     ActorTable& actors,
                                                                                     std::uint64_t slot) = 0;
  // The rope visits (principal_visits.h): the idle weapon draw of a rope weapon, and the
  // synchronous head prefix, which returns the herd result byte.
  [[nodiscard]] virtual std::expected<std::uint8_t, MovementSessionError> rope_head_prefix_visit(
      ActorStepWorld& world, ActorTable& actors, std::uint64_t slot) = 0;
  // The charged-launch step of an actor that is not drowning (a shot charged while fire is held,
  // launched and run out by the controls), before its death step and principal. A launch builds
  // the flying weapon. The default runs nothing, for the layers that have no controls.
  [[nodiscard]] virtual std::expected<void, MovementSessionError> step_charged_launch(
      ActorStepWorld& world, ActorTable& actors, std::uint64_t slot, const StepTerrain& terrain) {
    static_cast<void>(world);
    static_cast<void>(actors);
    static_cast<void>(slot);
    static_cast<void>(terrain);
    return {};
  }
  [[nodiscard]] virtual std::expected<void, base::TextError> collect_crates_automatically(
      ActorStepWorld& world, ActorTable& actors, std::uint64_t slot) = 0;
  // Re-reads the owned footprints for the refreshed terrain.
  virtual void owned_footprint_view(ActorStepWorld& world, const StepTerrain& terrain) = 0;
  // 0 not drowning, 1 drowning, 2 sunk.
  [[nodiscard]] virtual std::expected<std::uint8_t, base::TextError> step_drowning_actor(
      ActorStepWorld& world, ActorTable& actors, std::uint64_t slot, const StepTerrain& terrain,
      const ObstacleTable& obstacles, std::int32_t removal_y) = 0;
  // Whether step_drowning_actor reads the obstacle table it is handed. When it does not, the step
  // builds no table for it and only checks that the rows would fit, which is all of that table that
  // shows; the table it is handed then holds what an earlier build left.
  [[nodiscard]] virtual bool drowning_reads_obstacles() const { return true; }
  [[nodiscard]] virtual std::expected<void, base::TextError> consume_pending_ammo(ActorStepWorld& world,
                                                                                  std::uint64_t slot) = 0;
  // The damage text task of a removed actor at (x, y) 16.16.
  [[nodiscard]] virtual std::expected<void, base::TextError> construct_damage_text_task(
      ActorStepWorld& world, std::int32_t x, std::int32_t y, std::uint32_t damage, std::uint32_t team,
      std::uint64_t rank) = 0;
  // The ordinary death step (death_scenes.h). True: the actor lives on and the principal step
  // decides the rest of its turn; false: the turn is handled, its movement tick included.
  [[nodiscard]] virtual std::expected<bool, MovementSessionError> actor_ordinary_death(
      ActorStepWorld& world, ActorTable& actors, std::uint64_t slot, const StepTerrain& terrain,
      bool settle_first) = 0;
  // Whether the death record holds a finished death for the slot.
  [[nodiscard]] virtual bool death_finished(ActorStepWorld& world, std::uint64_t slot) = 0;
  // Returns whether the principal step handled the actor's turn.
  [[nodiscard]] virtual std::expected<bool, MovementSessionError> step_actor_principal(
      ActorStepWorld& world, ActorTable& actors, std::uint64_t slot, const StepTerrain& terrain,
      bool settle_first, bool rope_herd) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> construct_fire_children(
      ActorStepWorld& world, ActorTable& actors, std::uint64_t slot, const StepTerrain& terrain) = 0;
};

// The services whose implementations are the engine's own death scenes (death_scenes.h) and rope
// visits (principal_visits.h), run over the contexts in the step's world; the services of the other
// layers are left to the deriving class.
class ActorStepSceneServices : public ActorStepServices {
 public:
  [[nodiscard]] std::expected<bool, MovementSessionError> actor_prefix_step(ActorStepWorld& world,
                                                                            ActorTable& actors,
                                                                            std::uint64_t slot,
                                                                            const StepTerrain& terrain) final;
  [[nodiscard]] std::expected<bool, MovementSessionError> actor_ordinary_death(ActorStepWorld& world,
                                                                               ActorTable& actors,
                                                                               std::uint64_t slot,
                                                                               const StepTerrain& terrain,
                                                                               bool settle_first) final;
  [[nodiscard]] bool death_finished(ActorStepWorld& world, std::uint64_t slot) final;
  [[nodiscard]] std::expected<void, MovementSessionError> rope_idle_weapon_draw(ActorStepWorld& world,
                                                                                ActorTable& actors,
                                                                                std::uint64_t slot) final;
  [[nodiscard]] std::expected<std::uint8_t, MovementSessionError> rope_head_prefix_visit(
      ActorStepWorld& world, ActorTable& actors, std::uint64_t slot) final;
};

// The visit labels of the step's own converters.
inline constexpr std::string_view kCratePickupLabel = "automatic crate pickup";
inline constexpr std::string_view kRegistryObstaclesLabel = "actor registry obstacles";
inline constexpr std::string_view kDrowningLabel = "water synchronous mode entry";
inline constexpr std::string_view kRemovedDamageTextLabel = "removed damage text constructor";
inline constexpr std::string_view kDeathEffectsLabel = "ordinary death shared effects";
inline constexpr std::string_view kRopeVisitsUnavailable = "rope visits without a rope host";

// 0.8 old + 0.2 new in 16.16, each product rounded toward minus infinity.
[[nodiscard]] std::int32_t smooth_aim(std::int32_t old_value, std::int32_t value) noexcept;

// Whether a camera candidate in its mode (its movement record's) counts for the camera regions.
[[nodiscard]] bool camera_candidate_counts(const sim::MovementRecord& candidate) noexcept;

// One tick of every actor. `slots` and `trailer` are the actor table; see the file comment.
[[nodiscard]] std::expected<ActorStepSummary, MovementSessionError> step_match_actors(
    SlotTable& slots, sim::ActorTableTrailer& trailer, std::span<const ObstacleEntry> world_obstacles,
    ActorStepWorld& world, ActorStepServices& services, RequestJournal& journal,
    sim::EffectSpriteList& sprites);

}  // namespace zk::engine
