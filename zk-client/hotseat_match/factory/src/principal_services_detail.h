// The pieces the principal and idle weapon services share: the terrain plane a stage sees, the
// tumbet's movement view over it, and the actor mode services over the match sprites.
#pragma once

#include <cstdint>
#include <expected>

#include "zk/engine/actor_modes.h"
#include "zk/engine/idle_poses.h"
#include "zk/sim/bit_plane.h"

namespace zk::sim {
class MatchSpriteTable;
}
namespace zk::terrain_source {
class TerrainSource;
struct TerrainCheckpoint;
}  // namespace zk::terrain_source

namespace zk::factory {

struct MatchStepResources;

namespace principal_detail {

// The plane of the source, or of the changed terrain when there is one.
[[nodiscard]] sim::BitPlane terrain_plane(const terrain_source::TerrainSource& source,
                                          const terrain_source::TerrainCheckpoint* changed);

// The tumbet footprint over the plane, against every body category, without bodies.
[[nodiscard]] sim::MoverCollisionView movement_view(const sim::BitPlane& plane,
                                                    const MatchStepResources& resources);

[[nodiscard]] engine::SurrenderFlags surrender_flags(const engine::EngineInventory& inventory) noexcept;

// The actor mode services of the match: sprites from the match sprite table, the idle pose of the
// tumbet's team and health, the detach of a held actor and the release of its terrain binding; the
// attached tools and strike targets belong to the terrain tool and strike layers, which refuse with
// their sentence.
class MatchActorModes final : public engine::ActorModeServices {
 public:
  MatchActorModes(sim::MatchSpriteTable& sprites, const engine::EngineInventory& inventory) noexcept
      : sprites_(sprites), inventory_(inventory) {}

  [[nodiscard]] std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(
      std::uint32_t sprite, std::int32_t phase) override;
  [[nodiscard]] std::expected<engine::IdlePose, base::TextError> actor_idle_pose(
      const sim::MatchActorSlot& slot, std::uint64_t slot_number) override;
  [[nodiscard]] std::expected<void, base::TextError> release_terrain_binding(engine::ModeContext& context,
                                                                             engine::ActorTable& actors,
                                                                             std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> detach_held_actor(engine::ModeContext& context,
                                                                       engine::ActorTable& actors,
                                                                       std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> complete_attached_tool(engine::ModeContext& context,
                                                                            engine::ActorTable& actors,
                                                                            std::uint64_t slot,
                                                                            std::int32_t first,
                                                                            std::int32_t second) override;
  [[nodiscard]] std::expected<std::uint32_t, base::TextError> admitted_strike_target(
      engine::ModeContext& context, std::uint64_t slot) override;
  [[nodiscard]] std::expected<void, base::TextError> register_strike_carrier(
      engine::ModeContext& context, engine::ActorTable& actors, std::uint64_t slot, std::int32_t value,
      std::uint32_t delay, std::uint32_t length) override;

 private:
  sim::MatchSpriteTable& sprites_;
  const engine::EngineInventory& inventory_;
};

}  // namespace principal_detail
}  // namespace zk::factory
