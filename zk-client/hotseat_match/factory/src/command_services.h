// The production command dispatch of the match: once per tick the actor step hands the tick's
// commands to dispatch_match_commands, which builds the engine's CommandWorld over the tick world
// and runs engine::dispatch_tick_commands with the match's consumers: the controls (zk_controls)
// for the menu, the acted rule, the control application and the weapon activation; the engine's
// mobility tool input, animal owner input and weapon commands for theirs.
//
// The mobility tools (zk_mobility_tools, with the controls' lifecycle) take their commands through
// MatchMobilityHost (mobility_host.h), the ninja rope through the rope host (rope_services.h); both are
// lent the uses of the selected weapon from the hang (hanging_wiring.h). Parts of the match that do
// not exist yet refuse with a sentence of their own when a command reaches them: the uses from the hang
// without a host (hanging_uses.h), and the weapon commands that need a host (the terrain tools, the strikes,
// an airborne Kamikaze, placed explosives). The Nuclear Bomb's Fire runs through nuclear_wiring.h. Skip Go,
// Surrender and the burst of the Dudiv Adered's bomblets run; the animals are released, steered and set off
// through the animal actors and the animal list of animal_wiring.h.
//
// The dispatch runs inside the actor step, which holds the journal, the inventory, the death
// record, the camera records and the last failure: those come from the ActorStepWorld. For the
// length of the call it borrows the turn, the turn cycle's records, the root HUD, the settlement
// state, the world objects, the environment and the held terrain.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/animal_host/animal_actor.h"
#include "zk/controls/control_application.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/session_error.h"
#include "zk/engine/strike_host.h"
#include "zk/factory/hanging_uses.h"
#include "zk/factory/weapon_hosts.h"
#include "zk/mobility_tools/mobility_tools.h"
#include "zk/sim/actor_slot.h"

namespace zk::engine {
struct ActorStepInventory;
struct ActorStepWorld;
struct ActorTable;
struct CameraBounds;
struct CameraRegionRecord;
struct EngineInventory;
struct RequestJournal;
struct StepTerrain;
struct ObstacleEntry;
struct TickRootHud;
struct TickTurn;
struct TickWorld;
struct TurnCycleRecords;
}  // namespace zk::engine
namespace zk::sim {
struct EngineRandomSet;
struct MoverCollisionView;
}  // namespace zk::sim

namespace zk::factory {

struct MatchStepResources;

// The controls' records that the engine keeps no cell for yet (the armed weapons, every actor's
// `controls.target` and strike direction, and its mobility record); they persist from tick to tick with
// whoever owns them.
struct MatchControlState {
  controls::ArmedWeaponTable armed{};
  std::array<engine::StrikeAim, sim::kActorSlots> aims{};
  // The mobility record of every actor (the launch countdown, the Teleport clock, the uses).
  std::array<mobility_tools::MobilityRecord, sim::kActorSlots> mobility{};
  // The animal actor of every actor slot (its release phase and countdowns).
  animal_host::AnimalActorTable animals{};
  // Bit j: the tumbet in slot j rested until its idle request and has no choice to make for its
  // weapon (the presentation's control step only adds bits).
  std::uint64_t idle_mask = 0;
  friend bool operator==(const MatchControlState&, const MatchControlState&) = default;
};

// The records a CommandWorld is built over. Wherever the controls run (the tick's command dispatch
// inside the actor step, the turn start inside the settlement) they come from what that step holds;
// the CommandWorld never borrows a record of the tick world itself.
struct CommandRecords {
  engine::ActorTable* actors = nullptr;
  sim::EngineRandomSet* random = nullptr;
  engine::EngineInventory* inventory = nullptr;
  engine::TickTurn* turn = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::TurnCycleRecords* cycle = nullptr;
  std::optional<std::string>* failure_detail = nullptr;
  bool* weapon_acted = nullptr;
  engine::TickRootHud* hud = nullptr;
  const engine::ProjectileTable* projectiles = nullptr;
  std::uint8_t selection_mode = 0;
  // The camera regions of the tick, while the actor step keeps them (none outside it).
  engine::CameraRegionRecord* camera = nullptr;
  const engine::CameraTeamTable* camera_teams = nullptr;
  const engine::CameraBounds* camera_bounds = nullptr;
  std::uint32_t match_clock = 0;
  std::uint64_t terrain_length = 0;
  std::optional<std::uint64_t> staged_terrain_length{};
  const sim::MoverCollisionView* recovery = nullptr;
  // The actor step's per-actor records, while the actor step keeps them (none outside it).
  engine::ActorStepInventory* actor_inventory = nullptr;
};

// The engine's CommandWorld over `records`, with the control tables of the match (the catalogue,
// the activation flags, the terrain size, the sprites and the armed weapons of `state`), and the
// storage both refer to: the inventory actions' weapon table, the reply writers, the captions and
// the fuse settings. It must not outlive the records, the resources or `state`.
class MatchCommandWorld {
 public:
  MatchCommandWorld(const CommandRecords& records, const engine::TickWorld& tick,
                    const MatchStepResources& resources, MatchControlState& state);
  MatchCommandWorld(const MatchCommandWorld&) = delete;
  MatchCommandWorld& operator=(const MatchCommandWorld&) = delete;
  ~MatchCommandWorld();

  engine::CommandWorld world{};
  controls::ControlTables tables{};

 private:
  struct Storage;
  std::unique_ptr<Storage> storage_;
};

// The tick's command dispatch with the controls' records in `state`.
[[nodiscard]] std::expected<void, engine::MovementSessionError> dispatch_match_commands(
    engine::ActorStepWorld& world, engine::ActorTable& actors, const engine::StepTerrain& terrain,
    std::span<const engine::ObstacleEntry> world_obstacles, engine::TickWorld& tick,
    const MatchStepResources& resources, MatchControlState& state);

// The same with the controls' records kept for this tick only (until the engine or the services
// hold a MatchControlState): armed weapons and targets do not outlive the tick.
[[nodiscard]] std::expected<void, engine::MovementSessionError> dispatch_match_commands(
    engine::ActorStepWorld& world, engine::ActorTable& actors, const engine::StepTerrain& terrain,
    std::span<const engine::ObstacleEntry> world_obstacles, engine::TickWorld& tick,
    const MatchStepResources& resources);

}  // namespace zk::factory
