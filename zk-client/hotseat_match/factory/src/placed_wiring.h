// The placed explosives of a running match: Dynamite, the Mine and the Ming Vase set down by a
// standing tumbet or dropped while it hangs from the rope or a tool, and the Holy Grenade thrown from
// the rope.
//
// The engine's placed operations (placed_weapons.h) run the use; what the match gives them here is
// the explosion root of the explosive, built by the engine's root constructor over the tick world's
// records, the mode switch over the match sprites, the weapon-use mark that hands a tumbet in a
// placed use to its principals' step each tick, and the held terrain copy the command dispatch
// renews after the use. A record that a caller already holds borrowed is handed in, never borrowed
// again; the others are borrowed for one emission.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "principal_services.h"
#include "principal_services_detail.h"
#include "use_mark_latch.h"
#include "zk/base/text_error.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/placed_weapons.h"
#include "zk/sim/actor_slot.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}
namespace zk::sim {
struct TurnRecord;
}
namespace zk::terrain_source {
struct TerrainCheckpoint;
}
namespace zk::engine {
struct ActorStepWorld;
struct ActorTable;
struct EngineInventory;
struct CommandWorld;
struct MatchCommand;
struct FireCounters;
struct RequestJournal;
struct StepTerrain;
struct TickTurn;
struct TickWorld;
struct TickWorldObjects;
struct WeaponCommandContext;
class StrikePayloadServices;
}  // namespace zk::engine
namespace zk::factory::world_steps_detail {
struct RootEmissionWorld;
}

namespace zk::factory {

struct MatchStepResources;

// The tick-world records a placed root is built over. The world objects and the turn are always
// the caller's; a null sequence, contact table or fire owner is borrowed from the tick world for the
// emission (the command dispatch holds none of them).
struct PlacedRootCells {
  engine::TickWorldObjects* objects = nullptr;
  engine::TickTurn* turn = nullptr;
  std::uint64_t* sequence = nullptr;
  engine::ActorBlastWordTable* contact = nullptr;
  engine::FireCounters* fire_owner = nullptr;
};

// The explosion roots of the placed explosives: each root is the body of the actor's selected weapon,
// built and detonated (for a body flagged to go off at once) by engine::ActorExplosionRoots over the
// match's explosion parts; the blasts' craters join the change log. A Mine's body carries the mine
// record of its weapon, so that it arms, senses and fires in the mine step. The released unit is
// marked pending in the tumbet's aim record (`ammo_pending`). `sequence_mirror`, when set, follows
// the projectile sequence after each emission. `fired`, when set, is the settlement's weapon-fired
// flag, set by an emission: a drop from the hang or the air is the turn's shot as soon as it leaves
// the tumbet, while a standing use is the principals' step's to report when it ends.
class MatchPlacedRoots final : public engine::ExplosionRootEmitter {
 public:
  MatchPlacedRoots(engine::TickWorld& tick, const MatchStepResources& resources,
                   engine::ActorStepWorld& world, engine::RequestJournal& journal,
                   const engine::StepTerrain& terrain, const PlacedRootCells& cells,
                   std::uint64_t* sequence_mirror = nullptr, bool* fired = nullptr) noexcept
      : tick_(tick),
        resources_(resources),
        world_(world),
        journal_(journal),
        terrain_(terrain),
        cells_(cells),
        sequence_mirror_(sequence_mirror),
        fired_(fired) {}

  [[nodiscard]] std::expected<void, base::TextError> emit_actor_explosion_root(
      engine::ActorTable& actors, std::uint64_t slot, std::uint32_t team, std::uint32_t member,
      const engine::PlacedRootParameters& parameters, std::string_view refusal) override;

  // Runs `use` with the engine's strike payload constructors over the records an emission is built
  // over: the payloads of a strike without a carrier called in from the hang, which all fall at the
  // launch. `sequence`, when set, is the projectile sequence the caller holds borrowed. The craters
  // of payloads that go off at once join the change log.
  using PayloadUse = std::function<std::expected<void, base::TextError>(engine::StrikePayloadServices&)>;
  [[nodiscard]] std::expected<void, base::TextError> with_strike_payloads(engine::ActorTable& actors,
                                                                          std::uint64_t* sequence,
                                                                          const PayloadUse& use);

 private:
  using EmissionUse =
      std::function<std::expected<void, base::TextError>(world_steps_detail::RootEmissionWorld&)>;
  // Builds the emission world over `cells`, runs `use` on it and records the craters of its blasts.
  [[nodiscard]] std::expected<void, base::TextError> over_emission(engine::ActorTable& actors,
                                                                   const PlacedRootCells& cells,
                                                                   const EmissionUse& use);
  [[nodiscard]] std::expected<void, base::TextError> emit_over(engine::ActorTable& actors, std::uint64_t slot,
                                                               std::uint32_t team, std::uint32_t member,
                                                               const engine::PlacedRootParameters& parameters,
                                                               std::string_view refusal,
                                                               const PlacedRootCells& cells);

  engine::TickWorld& tick_;
  const MatchStepResources& resources_;
  engine::ActorStepWorld& world_;
  engine::RequestJournal& journal_;
  const engine::StepTerrain& terrain_;
  PlacedRootCells cells_;
  std::uint64_t* sequence_mirror_;
  bool* fired_;
};

// Gives a placed explosive's body of a Mine the mine record of its weapon: armed after its arming
// time, sensing within its radius, with its fuse and its power. Any other body is left as it is.
void arm_placed_mine(engine::ProjectileRecord& record, const weapons::ConfiguredWeapon& weapon) noexcept;

// Lends the principals' step the placed explosives' roots over the records the step borrowed.
class PlacedPrincipalLayers final : public PrincipalLayers {
 public:
  PlacedPrincipalLayers(engine::TickWorld& tick, const MatchStepResources& resources) noexcept
      : tick_(tick), resources_(resources) {}
  [[nodiscard]] PrincipalLendings lend(const PrincipalRecords& records) override;

 private:
  engine::TickWorld& tick_;
  const MatchStepResources& resources_;
  std::optional<MatchPlacedRoots> roots_;
};

// The weapon-use marks of the placed uses: a tumbet whose selected weapon has a placed profile (but
// the Holy Grenade, which the controls throw on foot) and which aims, lights or lets go of it (modes 105 to
// 107 with the aim phase 2 to 4) is marked, so that the principals' step advances its use; the mark set here
// is cleared once the use is over, and so is the phase an ended use leaves behind. Marks set by others are
// left alone.
class PlacedUseMarks {
 public:
  void update(engine::ActorStepWorld& world, const engine::ActorTable& actors, std::uint64_t slot,
              std::span<const weapons::ConfiguredWeapon> weapons) noexcept;

 private:
  UseMarkLatch latch_;
};

// The placed explosives in the command dispatch of one tick: the placed context of a weapon command,
// the deployment from the hang and the renewal of the held terrain copy. The world objects, the turn
// the held copy and the weapon-fired flag are the dispatch's borrows.
class PlacedCommandParts {
 public:
  PlacedCommandParts(engine::TickWorld& tick, const MatchStepResources& resources,
                     engine::ActorStepWorld& world, engine::ActorTable& actors,
                     engine::RequestJournal& journal, const engine::StepTerrain& terrain,
                     engine::TickWorldObjects& objects, engine::TickTurn& turn,
                     std::optional<terrain_source::TerrainCheckpoint>& held, bool& weapon_fired);
  PlacedCommandParts(const PlacedCommandParts&) = delete;
  PlacedCommandParts& operator=(const PlacedCommandParts&) = delete;

  // Sets the placed context, the sequence, the new-entity list and (unless another host set it
  // already) the held terrain copy of a weapon command.
  void bind(engine::WeaponCommandContext& context);
  // TickCommandConsumers::deploy_placed_explosive: the engine's deployment from the hang.
  [[nodiscard]] std::expected<void, base::TextError> deploy_from_hang(engine::CommandWorld& world,
                                                                      std::uint64_t slot);
  // TickCommandConsumers::refresh_terrain_copy: the held copy becomes the terrain with every change
  // of the log. A copy that holds changes outside the log (the tick's changed flag) is kept.
  [[nodiscard]] std::expected<void, base::TextError> refresh_terrain_copy();
  // The explosion roots of the tumbets' selected weapons over the dispatch's borrows.
  [[nodiscard]] engine::ExplosionRootEmitter& roots() noexcept { return roots_; }
  [[nodiscard]] MatchPlacedRoots& placed_roots() noexcept { return roots_; }

 private:
  engine::TickWorld& tick_;
  const MatchStepResources& resources_;
  engine::ActorStepWorld& world_;
  std::optional<terrain_source::TerrainCheckpoint>& held_;
  const sim::TurnRecord* turn_;
  principal_detail::MatchActorModes mode_services_;
  engine::ModeContext modes_{};
  engine::ActorPlacedDeployment deployment_;
  std::uint64_t sequence_ = 0;
  std::vector<std::uint64_t> new_entities_;
  MatchPlacedRoots roots_;
  engine::PlacedContext placed_{};
};

}  // namespace zk::factory
