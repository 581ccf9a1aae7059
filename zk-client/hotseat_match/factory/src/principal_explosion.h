// An explosion inside the principals' step, over the tick-world records the step has borrowed for
// its call. Most calls of the step set nothing off, so the explosion parts (the blast and fire
// contexts, a staged copy of a changed terrain) are built on first use only. The craters of the
// bursts are moved into the step's change log by the user, once an explosion is over, so that the
// step's terrain suffix and the rest of the tick see them.
#pragma once

#include <optional>
#include <vector>

#include "world_steps_parts.h"
#include "zk/engine/blast_application.h"
#include "zk/sim/effect_sprite.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine {
struct ActorStepWorld;
struct ActorTable;
struct RequestJournal;
struct StepTerrain;
struct TickWorld;
}  // namespace zk::engine

namespace zk::factory {

struct MatchStepResources;

// The records the principals' step lends an explosion of its call.
struct PrincipalExplosionRecords {
  engine::TickWorld* tick = nullptr;
  const MatchStepResources* resources = nullptr;
  engine::ActorStepWorld* world = nullptr;
  engine::RequestJournal* journal = nullptr;
  engine::ActorTable* actors = nullptr;
  const engine::StepTerrain* terrain = nullptr;
  world_steps_detail::ActorStepExplosionCells cells{};
};

// The explosion parts of one principals' step call, built when first asked for. Not copyable: the
// parts point into it.
class PrincipalExplosion {
 public:
  explicit PrincipalExplosion(const PrincipalExplosionRecords& records) noexcept : records_(records) {}
  PrincipalExplosion(const PrincipalExplosion&) = delete;
  PrincipalExplosion& operator=(const PrincipalExplosion&) = delete;

  // The explosion parts over the records (built on the first call).
  [[nodiscard]] world_steps_detail::MatchExplosionParts& parts();
  // The staged copy of the step's changed terrain the parts see (none while the terrain is the
  // source's own); valid once parts() was called.
  [[nodiscard]] const std::optional<terrain_source::TerrainCheckpoint>& staged() const noexcept {
    return staged_;
  }
  // Moves the craters of the bursts so far into the step's change log.
  void record_craters();

  [[nodiscard]] const PrincipalExplosionRecords& records() const noexcept { return records_; }

 private:
  PrincipalExplosionRecords records_;
  std::optional<terrain_source::TerrainCheckpoint> staged_{};
  std::vector<engine::BlastNotice> blasts_{};
  sim::EffectSpriteList burst_sprites_{};
  std::optional<world_steps_detail::MatchExplosionParts> parts_{};
};

}  // namespace zk::factory
