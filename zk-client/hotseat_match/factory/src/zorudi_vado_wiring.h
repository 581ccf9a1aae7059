// The Zorudi Vado in a running match. Its strike, in the principals' step, throws a fireball: the
// launcher lent to the melee world builds the ball's record into the tick's projectile table under
// the next number of the projectile sequence. The deferred step of the same tick and the ticks after
// it fly the ball along its row through the melee world this file builds for its kind step, until it
// knocks away the first tumbet or world body it meets, bursts on the landscape, runs out of time or
// leaves the landscape's range.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "zk/base/text_error.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/melee_strike.h"
#include "zk/sim/effect_sprite.h"
#include "zk/world_objects/receivers.h"

namespace zk::terrain_source {
class TerrainSource;
struct TerrainCheckpoint;
}  // namespace zk::terrain_source
namespace zk::weapons {
struct ConfiguredWeapon;
}
namespace zk::engine {
class GirderStamper;
class TerrainChangeLog;
struct ActorTable;
struct BlastContext;
struct EngineInventory;
struct RequestJournal;
}  // namespace zk::engine

namespace zk::factory {

inline constexpr std::string_view kFireballContactPlaneUnavailable =
    "The fireball contact's terrain plane does not match the match terrain.";

// The launcher of the principals' step: engine::launch_dragon_ball over the melee world's
// projectile table, journal and turn, numbering the ball from the tick's projectile sequence, which
// the step has borrowed for its call.
class MatchFireballs final : public engine::ZorudiVadoLauncher {
 public:
  explicit MatchFireballs(std::uint64_t& sequence) noexcept : sequence_(sequence) {}

  [[nodiscard]] std::expected<void, base::TextError> launch_fireball(
      engine::MeleeWorld& world, const engine::FireballLaunch& launch) override;

 private:
  std::uint64_t& sequence_;
};

// What the flight of a fireball in one deferred step works on: the step's own records and the blast
// context of its explosions, whose records (the inventory, the turn, the actors' contact words, the
// exit, the sparks and random words) a knocked tumbet's contact uses. `staged` is the step's terrain
// copy, which the contact tumbles the tumbet against when it holds one.
struct FireballFlightRecords {
  std::span<const weapons::ConfiguredWeapon> weapons{};
  engine::BlastContext* blast = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::ProjectileTable* projectiles = nullptr;
  engine::GraveTable* graves = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  engine::TerrainChangeLog* changes = nullptr;
  const engine::GirderStamper* girders = nullptr;
  sim::EffectSpriteList* sprites = nullptr;
  const std::optional<terrain_source::TerrainCheckpoint>* staged = nullptr;
  std::uint64_t tick_counter = 0;
};

// The melee world of one fireball's kind step over `actors` (the deferred step's private block).
// The ball knocks a tumbet with the deferred step's actor contact (deferred_actor_contact), and a
// crate, an oil drum or a mine through the world objects' contact receiver; a weapon body in flight
// takes the hit unchanged. The ball flies in the narrow range when the terrain's flag word is set
// (the match configuration holds no range flag of its own). Not copyable: the world points into it.
class FireballFlight {
 public:
  FireballFlight(const FireballFlightRecords& records, engine::ActorTable& actors);
  FireballFlight(const FireballFlight&) = delete;
  FireballFlight& operator=(const FireballFlight&) = delete;

  [[nodiscard]] engine::MeleeWorld& melee() noexcept { return melee_; }
  [[nodiscard]] bool narrow_range() const noexcept;

 private:
  class Hits final : public engine::MeleeHitReceiver {
   public:
    explicit Hits(const FireballFlightRecords& records) noexcept : records_(records) {}
    [[nodiscard]] std::expected<void, base::TextError> apply_melee_hit(engine::MeleeWorld& world,
                                                                       std::uint64_t entity,
                                                                       const engine::MeleeHit& hit) override;

   private:
    const FireballFlightRecords& records_;
    world_objects::WorldObjectContactReceiver objects_;
  };

  FireballFlightRecords records_;
  Hits hits_;
  engine::MeleeWorld melee_{};
};

}  // namespace zk::factory
