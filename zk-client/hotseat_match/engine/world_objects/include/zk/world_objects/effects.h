// The engine services that world objects reach while they are registered, touched and destroyed:
// the footprint fit, the task-source registration and the actors' request flush, the cues of a
// world object and of a team, the blast and the flames of a fire, and the close of a fire request.
//
// WorldObjectEffects is the narrow face the world-object operations call; EngineWorldObjectEffects
// is its production form over the engine parts of one tick (the journal, the actor table, the
// projectile table, the terrain, the match footprints and, where fire is made, a fire context whose
// parts the caller has lent).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

#include "zk/base/text_error.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/projectile_record.h"

namespace zk::terrain_source {
class TerrainSource;
}  // namespace zk::terrain_source

namespace zk::engine {
class MatchFootprints;
struct ActorTable;
struct FireContext;
struct RequestJournal;
}  // namespace zk::engine

namespace zk::world_objects {

// Footprint selectors of the world objects: a mine covers the default footprint, a crate the first
// world-object footprint (which a new anonymous object is fitted with too), an oil drum the second.
inline constexpr std::uint32_t kMineFootprint = 3;
inline constexpr std::uint32_t kWorldObjectFootprint = 4;
inline constexpr std::uint32_t kCrateFootprint = kWorldObjectFootprint;
inline constexpr std::uint32_t kOilDrumFootprint = 6;

// The contact category bit of the terrain in a fit's category mask.
inline constexpr std::uint32_t kTerrainOnlyMask = 1u << 18;

// A blast of a fire: centre (16.16), request class, power and radius.
struct FireBlast {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t request_class = 1;
  std::int32_t power = 100;
  std::int32_t radius = 50;
  friend bool operator==(const FireBlast&, const FireBlast&) = default;
};

// A flame: position and velocity (16.16) and its six settings words.
struct FlameSpawn {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::array<std::int32_t, 6> settings{};
  friend bool operator==(const FlameSpawn&, const FlameSpawn&) = default;
};

// How a task source is registered: its source class (1: ranked at the front, 0: at the back), the
// registry index, the appearance number, the owner's actor slot (none for an object without an
// owner) and the descriptor pair.
struct TaskSource {
  std::uint8_t source_class = 0;
  std::size_t index = 0;
  std::uint64_t appearance = 0;
  std::optional<std::uint64_t> owner_slot{};
  std::array<std::uint8_t, 2> descriptor{1, 6};
  friend bool operator==(const TaskSource&, const TaskSource&) = default;
};

class WorldObjectEffects {
 public:
  virtual ~WorldObjectEffects() = default;
  // Whether the footprint of `selector` at (x, y) (16.16) meets the terrain (category bit 18) or a
  // body of a category in `category_mask`.
  [[nodiscard]] virtual std::expected<bool, base::TextError> footprint_blocked(
      std::uint32_t selector, std::int32_t x, std::int32_t y, std::uint32_t category_mask) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> register_task_source(
      const TaskSource& source) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> flush_actor_requests() = 0;
  // A cue as an effect of the object's task identity (effect kind 21).
  [[nodiscard]] virtual std::expected<void, base::TextError> push_object_cue(
      std::size_t index, std::uint64_t appearance, const engine::CueRequest& cue) = 0;
  // A team cue: sound `sound` of the team's speech bank, kind 8, volume and pitch 1.0.
  [[nodiscard]] virtual std::expected<void, base::TextError> push_team_cue(std::uint32_t team,
                                                                           std::uint32_t sound) = 0;
  // The blast and the flames of a fire made in the name of world object `index`.
  [[nodiscard]] virtual std::expected<void, base::TextError> apply_blast(std::size_t index,
                                                                         const FireBlast& blast) = 0;
  [[nodiscard]] virtual std::expected<void, base::TextError> construct_flame(std::size_t index,
                                                                             const FlameSpawn& flame) = 0;
  // Ends the fire of an explosion: orders its terrain effects, sparks, debris and children.
  [[nodiscard]] virtual std::expected<void, base::TextError> order_fire_children() = 0;
  // Releases the task identity of a registered object that is removed again.
  [[nodiscard]] virtual std::expected<void, base::TextError> retire_task(std::size_t index,
                                                                         std::uint64_t appearance) = 0;
};

// The engine parts the production effects work on; `fire` is needed only by the blast, the flames
// and the fire close, and must have its parts (actors, terrain, journal, projectile table) lent.
struct EngineEffectParts {
  engine::RequestJournal* journal = nullptr;
  engine::ActorTable* actors = nullptr;
  engine::ProjectileTable* projectiles = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  const engine::MatchFootprints* footprints = nullptr;
  engine::FireContext* fire = nullptr;
  engine::CueRoster roster{};
};

class EngineWorldObjectEffects final : public WorldObjectEffects {
 public:
  explicit EngineWorldObjectEffects(const EngineEffectParts& parts) noexcept : parts_(parts) {}

  [[nodiscard]] std::expected<bool, base::TextError> footprint_blocked(std::uint32_t selector, std::int32_t x,
                                                                       std::int32_t y,
                                                                       std::uint32_t category_mask) override;
  [[nodiscard]] std::expected<void, base::TextError> register_task_source(const TaskSource& source) override;
  [[nodiscard]] std::expected<void, base::TextError> flush_actor_requests() override;
  [[nodiscard]] std::expected<void, base::TextError> push_object_cue(std::size_t index,
                                                                     std::uint64_t appearance,
                                                                     const engine::CueRequest& cue) override;
  [[nodiscard]] std::expected<void, base::TextError> push_team_cue(std::uint32_t team,
                                                                   std::uint32_t sound) override;
  [[nodiscard]] std::expected<void, base::TextError> apply_blast(std::size_t index,
                                                                 const FireBlast& blast) override;
  [[nodiscard]] std::expected<void, base::TextError> construct_flame(std::size_t index,
                                                                     const FlameSpawn& flame) override;
  [[nodiscard]] std::expected<void, base::TextError> order_fire_children() override;
  [[nodiscard]] std::expected<void, base::TextError> retire_task(std::size_t index,
                                                                 std::uint64_t appearance) override;

 private:
  EngineEffectParts parts_;
};

}  // namespace zk::world_objects
