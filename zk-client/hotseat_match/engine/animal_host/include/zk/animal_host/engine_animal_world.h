// The animal actor's engine world over the parts of one tick: the actor table and its slot words,
// the journal, the mode context (provider switch, match sprites, detach), the inventory (the
// actor's bounce and fuse settings, its pending shot and its team's ammunition) and the turn (its
// owner and retreat time). The steps of a construction that build the terrain copy, recover the
// tumbet on it and run the constructors are the constructor layer's, reached through
// AnimalConstructorServices.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "zk/animal_host/animal_actor.h"
#include "zk/base/text_error.h"

namespace zk::sim {
struct TurnRecord;
}  // namespace zk::sim

namespace zk::engine {
struct ActorTable;
struct EngineInventory;
struct ModeContext;
struct RequestJournal;
}  // namespace zk::engine

namespace zk::animal_host {

// The constructor layer's part of a construction.
class AnimalConstructorServices {
 public:
  virtual ~AnimalConstructorServices() = default;
  // The terrain with every recorded change applied (terrain_with_changes) when the change log is
  // not empty, else the match terrain; a layout that disagrees with its row extent gives the
  // terrain error's text.
  [[nodiscard]] virtual std::expected<void, base::TextError> stage_current_terrain() = 0;
  // recover_actor_on_staged_terrain for the slot with the attack flag.
  [[nodiscard]] virtual std::expected<void, base::TextError> recover_actor(engine::ActorTable& actors,
                                                                           std::uint64_t slot,
                                                                           bool attack) = 0;
  // construct_strike_footprints, the released-animal list entry and construct_weapon_root (whose
  // Petrol refusal is kAnimalPetrolRoot).
  [[nodiscard]] virtual std::expected<void, base::TextError> construct_animal_root(
      engine::ActorTable& actors, std::uint64_t slot, std::uint64_t weapon,
      const AnimalLaunchRequest& request) = 0;
};

struct EngineAnimalParts {
  engine::ActorTable* actors = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::ModeContext* modes = nullptr;
  engine::EngineInventory* inventory = nullptr;
  sim::TurnRecord* turn = nullptr;
  // The engine's weapon-acted flag: set when a slot uses its weapon this turn.
  std::uint8_t* weapon_acted = nullptr;
  AnimalConstructorServices* constructors = nullptr;
};

class EngineAnimalActorWorld final : public AnimalActorWorld {
 public:
  // Every part must be set; a missing one is a broken invariant.
  explicit EngineAnimalActorWorld(const EngineAnimalParts& parts);

  // An occupied slot below 48: its mode, position, facing, team and member, the sprite its pose
  // shows, the bounce and fuse settings of its controls and its jump lock (the second lock word is
  // not kept by the engine and reads 0).
  [[nodiscard]] std::optional<AnimalActorView> actor(std::uint64_t slot) const override;
  // start_actor_provider with the match sprite's provider entry at the phase, or without items.
  [[nodiscard]] std::expected<void, base::TextError> start_mode(std::uint64_t slot, sim::MovementMode mode,
                                                                std::optional<std::uint32_t> sprite,
                                                                std::int32_t phase) override;
  // Mode 101 through start_actor_provider; the pose selector is the idle provider's own choice.
  [[nodiscard]] std::expected<void, base::TextError> return_to_idle(std::uint64_t slot,
                                                                    std::uint32_t pose) override;
  [[nodiscard]] std::expected<void, base::TextError> detach(std::uint64_t slot) override;
  void consume_pending_ammo(std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> stage_current_terrain() override;
  [[nodiscard]] std::expected<void, base::TextError> flush_and_mark_used(std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> push_detached_request(
      std::uint64_t slot, const std::array<std::uint32_t, 4>& payload) override;
  // The bonus of the turn's own tumbet (the slot of the turn's owner while an owner is present).
  [[nodiscard]] AnimalTurnFacts turn_facts(std::uint64_t slot) const override;
  // charge_selected_weapon for the slot's team.
  void consume_team_ammo(std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> recover_actor(std::uint64_t slot, bool attack) override;
  void set_retreat_ms(std::int32_t retreat_ms) override;
  [[nodiscard]] std::expected<void, base::TextError> construct_animal_root(
      std::uint64_t slot, std::uint64_t weapon, const AnimalLaunchRequest& request) override;

 private:
  EngineAnimalParts parts_;
};

}  // namespace zk::animal_host
