// Explosion roots and the homing constructors.
//
// An explosion root is the first projectile of a weapon that an actor emits (a thrown or fired
// weapon, an animal, a strike payload, an object thrown from the rope, a placed explosive). The
// emission journals the weapon use, settles the actor on the changed terrain, sets the turn's
// retreat time, builds the root body and then detonates every body that is flagged to go off at
// once.
//
// The homing constructors are the two closures through which constructed bodies reach the blast and
// the fire children while the engine's shared records are borrowed: the blast closure borrows the
// control state, turn and graves together with the journal for one blast; the fire-children closure
// borrows the journal and the fire owner for one fire request, or answers with its stored refusal
// when there is no fire owner. A second borrow of a record that is held is a broken invariant.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/homing_explosion.h"
#include "zk/sim/actor_slot.h"

namespace zk::sim {
struct TurnRecord;
}  // namespace zk::sim

namespace zk::terrain_source {
class TerrainSource;
struct TerrainCheckpoint;
}  // namespace zk::terrain_source

namespace zk::engine {

struct BlastContext;
struct EngineInventory;
struct FireContext;
struct RopeLaunch;
struct StagedRecovery;
class GirderStamper;
class TerrainChangeLog;

// ---------------------------------------------------------------------------------------------
// The homing constructors.

// The engine's two shared cells as the closures borrow them: the blast context (the control state,
// the turn and the graves, with the journal it writes) and the fire context of the fire owner (null
// when no fire owner is present). The flags are the borrows; each is held for one call.
struct HomingCells {
  BlastContext* blast = nullptr;
  FireContext* fire = nullptr;
  bool state_borrowed = false;
  bool journal_borrowed = false;
};

// Runs apply_blast with the notice on the receiver plane, holding both cells for the call.
[[nodiscard]] std::expected<void, base::TextError> blast_closure(HomingCells& cells,
                                                                 const BlastNotice& notice,
                                                                 std::span<const std::uint8_t> receiver);

// Runs construct_fire_children with the request, holding the journal cell for the call; without a
// fire owner it answers with `refusal`.
[[nodiscard]] std::expected<void, base::TextError> fire_children_closure(HomingCells& cells,
                                                                         const FireChildRequest& request,
                                                                         std::string_view refusal);

// The production closures of an explosion: the receiver plane of its blasts is the held terrain copy
// when `receiver_copy` holds one, else `receiver`.
class HomingConstructorClosures final : public HomingClosures {
 public:
  HomingConstructorClosures(HomingCells& cells, std::span<const std::uint8_t> receiver, std::string refusal,
                            const std::optional<terrain_source::TerrainCheckpoint>* receiver_copy = nullptr);
  [[nodiscard]] std::expected<void, base::TextError> blast(const BlastNotice& notice) override;
  [[nodiscard]] std::expected<void, base::TextError> fire_children(const FireChildRequest& request) override;

 private:
  HomingCells* cells_;
  std::span<const std::uint8_t> receiver_;
  std::string refusal_;
  const std::optional<terrain_source::TerrainCheckpoint>* receiver_copy_;
};

// ---------------------------------------------------------------------------------------------
// Explosion roots.

// One emitted root: its record index and the launch it was built from.
struct EmittedRoot {
  std::size_t index = 0;
  ConstructorLaunch launch{};
};

// What the emission works on. `explosion` builds the root (its constructor world) and detonates the
// flagged bodies (its closures); its actor table is the one handed to each emission. When `cells`
// is set, an emission detonates through closures of its own over them, which answer the emission's
// refusal without a fire owner and blast the plane that received the root. `recovery`,
// when set, settles the emitting actor on the staged terrain with the stamp pair `recovery_stamps`.
// `terrain_copy`, when set, receives the changed terrain that the detonations blast.
struct ExplosionRootWorld {
  HomingExplosionContext* explosion = nullptr;
  HomingCells* cells = nullptr;
  const EngineInventory* inventory = nullptr;
  std::array<std::uint8_t, sim::kActorSlots>* root_emitted = nullptr;
  sim::TurnRecord* turn = nullptr;
  TerrainChangeLog* changes = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  const GirderStamper* girders = nullptr;
  StagedRecovery* recovery = nullptr;
  std::uint64_t recovery_stamps = 0;
  std::vector<EmittedRoot>* emitted = nullptr;
  std::optional<terrain_source::TerrainCheckpoint>* terrain_copy = nullptr;
};

// Whether an actor emitting a root of this weapon code is settled with the marker set: codes 1..48
// except 16, 25, 26, 27, 29, 30, 31, 32, 45, 46 and 47.
[[nodiscard]] bool root_recovery_marker(std::uint8_t code) noexcept;

// Emits the root of the actor in slot `slot` (0..47; a larger slot, or a selected weapon beyond the
// profiles, is a broken invariant) with the journal value `value` and the launch; `refusal` is the
// answer of its fire-children closure when no fire owner is present.
[[nodiscard]] std::expected<void, base::TextError> emit_actor_explosion_root(
    ExplosionRootWorld& world, ActorTable& actors, std::uint64_t slot, std::uint32_t value,
    const ConstructorLaunch& launch, std::string_view refusal);

// Detonates every live body whose detonate flag (bit 0) is set, in identity order.
[[nodiscard]] std::expected<void, base::TextError> detonate_flagged_projectiles(ExplosionRootWorld& world);

// The root launches of the two existing callers: a placed explosive and an object thrown from the
// rope (the owner's team and member, the position, velocity and fuse of the launch).
[[nodiscard]] ConstructorLaunch placed_root_launch(const PlacedRootParameters& parameters) noexcept;
[[nodiscard]] ConstructorLaunch rope_root_launch(const RopeLaunch& launch, std::uint32_t team,
                                                 std::uint32_t member) noexcept;

// The production ExplosionRootEmitter: the placed explosive's root emitted through
// emit_actor_explosion_root (journal value 0), its closures answering `refusal` without a fire owner.
class ActorExplosionRoots final : public ExplosionRootEmitter {
 public:
  explicit ActorExplosionRoots(ExplosionRootWorld& world) noexcept : world_(&world) {}
  [[nodiscard]] std::expected<void, base::TextError> emit_actor_explosion_root(
      ActorTable& actors, std::uint64_t slot, std::uint32_t team, std::uint32_t member,
      const PlacedRootParameters& parameters, std::string_view refusal) override;

 private:
  ExplosionRootWorld* world_;
};

// The root of an object thrown from the rope (journal value 0): what the rope host's
// emit_actor_explosion_root does. The team and member must be the slot's.
[[nodiscard]] std::expected<void, base::TextError> emit_rope_explosion_root(
    ExplosionRootWorld& world, ActorTable& actors, std::uint64_t slot, std::uint32_t team,
    std::uint32_t member, const RopeLaunch& launch, std::string_view refusal);

}  // namespace zk::engine
