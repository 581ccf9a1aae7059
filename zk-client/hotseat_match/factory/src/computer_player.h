// The match assembly's computer player: the production services of the engine's computer-player
// step (the computer player's world with its holder constraints and its weapon evaluation), and the
// start and end of a computer team's turn task.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

#include "zk/ai/holder_constraints.h"
#include "zk/base/text_error.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/match_command.h"
#include "zk/engine/session_error.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}
namespace zk::masks {
struct MatchFootprints;
}
namespace zk::sim {
struct ActorTableTrailer;
}
namespace zk::engine {
class SlotTable;
struct TickWorld;
struct EngineInventory;
}  // namespace zk::engine

namespace zk::factory {

// The actor contact registry of the match, which the engine asks when it commits an actor's
// position: the holders of the actor's own collision categories among the actors, the bound world
// objects and graves and the terrain, the actor itself passed over. The footprints must outlive it,
// and the bound records must stay unchanged while it is asked.
class MatchActorHolders final : public engine::HolderConstraintBuilder {
 public:
  explicit MatchActorHolders(const masks::MatchFootprints& footprints) noexcept : holders_(footprints) {}
  void bind(const engine::ProjectileTable* world_objects, const engine::GraveTable* graves) noexcept {
    world_objects_ = world_objects;
    graves_ = graves;
  }
  [[nodiscard]] std::expected<sim::ContactRegistry, base::TextError> build_holder_constraints(
      const sim::ActorSlotArray& slots, const terrain_source::TerrainSource& terrain,
      std::span<const std::uint8_t> terrain_bytes, std::uint64_t slot) override;

 private:
  ai::MatchHolderConstraints holders_;
  const engine::ProjectileTable* world_objects_ = nullptr;
  const engine::GraveTable* graves_ = nullptr;
};

class MatchComputerPlayer {
 public:
  // The footprints must outlive the player.
  explicit MatchComputerPlayer(const masks::MatchFootprints& footprints);
  MatchComputerPlayer(const MatchComputerPlayer&) = delete;
  MatchComputerPlayer& operator=(const MatchComputerPlayer&) = delete;
  ~MatchComputerPlayer();

  // One computer-player step of the tick with the real world and evaluation.
  [[nodiscard]] std::expected<std::vector<engine::MatchCommand>, base::TextError> step(
      engine::TickWorld& world, const engine::SlotTable& actors, const sim::ActorTableTrailer& trailer);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Whether the computer player may offer itself `weapon`: its commands go into the tick with no
// admission in front of them, and a weapon command whose host the match lacks stops the tick. So
// every command it may give with the weapon selected (the Fire, the aim and the end of the turn,
// from the standing modes it gives them in) must reach a host the match has, and so must what the
// Fire leaves in the world; `blast_material` is whether the terrain holds the cluster layer a strong
// blast's crater is staged in. The team's stock of any other weapon counts none for the computer.
[[nodiscard]] bool computer_weapon_hosted(const weapons::ConfiguredWeapon& weapon,
                                          bool blast_material) noexcept;

// Starts the computer team's turn task when `team`'s turn begins: a computer team's turn pressure
// falls by 15 (kept at 0 or more) and its player record is created with the planner's word seeded
// from the match's play word, its level and its pressure from before the fall, and its live members.
// A human team gets none. Any task still running is ended first.
[[nodiscard]] std::expected<void, engine::MovementSessionError> start_computer_turn(
    engine::TickWorld& world, const sim::ActorTableTrailer& trailer, std::uint8_t team, std::uint32_t live);

// Ends the running computer task (its team's pressure rises by 40, at most 100); with
// `only_without_tumbet` only when the team no longer plays a tumbet.
[[nodiscard]] std::expected<void, base::TextError> end_computer_turn(engine::TickWorld& world,
                                                                     const engine::EngineInventory& inventory,
                                                                     bool only_without_tumbet);

}  // namespace zk::factory
