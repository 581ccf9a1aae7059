// The animal host: the collision questions the projectile step asks about a moving animal body
// (which staged row, body or terrain it touches first, whether it can move to a position, where
// the ground is below or above it), the detached-request writer of the animal releases, and the
// engine's entry points into the animal actors (the weapon commands and the herd step).
//
// The staged rows, the other bodies and the terrain plane are the engine's staged collision
// context; before a move or a ground search the host re-marks what the body already overlaps at
// its current position, so a body never collides with what it already touches.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/animal_input.h"
#include "zk/engine/animal_step.h"
#include "zk/engine/contact_rules.h"
#include "zk/engine/weapon_commands.h"
#include "zk/sim/bit_plane.h"

namespace zk::sim {
struct PhysicalBody;
}  // namespace zk::sim

namespace zk::engine {
struct EngineInventory;
struct RequestJournal;
struct StagedCollisionContext;
}  // namespace zk::engine

namespace zk::weapons {
struct ConfiguredWeapon;
}  // namespace zk::weapons

namespace zk::masks {
struct MatchFootprints;
}  // namespace zk::masks

namespace zk::animal_host {

class AnimalActors;

inline constexpr std::string_view kGroundSearchLimitText =
    "Ground search limit {} exceeds the supported maximum {}";
inline constexpr std::int32_t kGroundSearchLimitMaximum = 64;

// What a probe met: found or not, the partner's identity (608 the terrain), its velocity and its
// contact category.
struct ContactAnswer {
  bool found = false;
  std::uint64_t identity = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::uint8_t category = 0;
  friend bool operator==(const ContactAnswer&, const ContactAnswer&) = default;
};

// The first contact of the body (its footprint and category mask) placed at (x, y) in 16.16: the
// rows of each category in increasing order (category 18 also the terrain plane), then the other
// bodies, a body winning with a lower category or, equal, a lower identity. A refused stamp
// footprint is returned as its text. (The engine's probe of the same name is found by argument
// lookup too: call this one qualified.)
[[nodiscard]] std::expected<ContactAnswer, base::TextError> staged_collision_overlap(
    const engine::StagedCollisionContext& staged, const sim::PhysicalBody& body, std::int32_t x,
    std::int32_t y);

// Re-marks the rows and bodies the body overlaps where it stands. The marking cannot fail for a
// context the engine staged; a failure is a broken invariant.
void rebuild_registry_contacts(engine::StagedCollisionContext& staged, const sim::PhysicalBody& body);

// After the contacts are rebuilt: moves the body to (x, y) when nothing is met there, clearing its
// rest counter; true when it moved.
[[nodiscard]] std::expected<bool, base::TextError> try_move_body(engine::StagedCollisionContext& staged,
                                                                 sim::PhysicalBody& body, std::int32_t x,
                                                                 std::int32_t y);

// The ground search status.
enum class GroundStatus : std::uint8_t { kStillInContact = 0, kFound = 1, kNoGround = 255 };
struct GroundAnswer {
  GroundStatus status = GroundStatus::kNoGround;
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  friend bool operator==(const GroundAnswer&, const GroundAnswer&) = default;
};

// From (body x + x_offset, body y), at most climb_limit + 1 tests (one below a limit of 1): in
// contact there, the search climbs a pixel at a time to the first free position; free, it goes
// down a pixel at a time and answers the last free position above the ground. A limit above 64 is
// refused with its text.
[[nodiscard]] std::expected<GroundAnswer, base::TextError> animal_ground_search(
    engine::StagedCollisionContext& staged, const sim::PhysicalBody& body, std::int32_t x_offset,
    std::int32_t climb_limit);

// Appends the detached request (its kind word and three data words) for the slot, refused with
// "match detached request budget" when the journal is closed, full or over its budget.
[[nodiscard]] std::expected<void, base::TextError> push_detached_request(
    engine::RequestJournal& journal, std::uint64_t slot, const std::array<std::uint32_t, 4>& payload);

// The engine's animal move (AnimalMoveHost) over try_move_body.
class AnimalBodyHost final : public engine::AnimalMoveHost {
 public:
  AnimalBodyHost() = default;
  virtual ~AnimalBodyHost() = default;
  [[nodiscard]] std::expected<bool, base::TextError> animal_try_move(sim::PhysicalBody& body,
                                                                     engine::StagedCollisionContext& staged,
                                                                     std::int32_t x, std::int32_t y) override;
};

// What the animal probes are staged from: the match footprints (checked each time), the engine's
// view of them, the actor slots, the terrain plane of the step (the staged layout when one is
// current), the configured weapons (for the animal's footprint selector) and the journal the jump
// cues go to.
struct AnimalProbeParts {
  const masks::MatchFootprints* footprints = nullptr;
  const engine::HolderFootprints* holder = nullptr;
  const sim::ActorSlotArray* slots = nullptr;
  sim::BitPlane terrain{};
  std::span<const weapons::ConfiguredWeapon> weapons{};
  engine::AnimalJournalContext journal{};
};

inline constexpr std::string_view kAnimalFootprintLabel = "animal footprint preparation";
// The cue kind of an animal's jump cue.
inline constexpr std::uint32_t kAnimalJumpCueKind = 4;

// The engine's walk services of an animal (AnimalWalkHost): the staging of its probes, the walk
// probe (the ground search from one step ahead: ground found is a walk to it, a wall too high to
// climb a turn, no ground within the climb a blocked walk whose position is the last free one) and
// the jump cue (a cue of the animal's owner, or of its entity when it has none).
class AnimalProbeHost final : public engine::AnimalWalkHost {
 public:
  // Every part but the weapons must be set; a missing one is a broken invariant.
  explicit AnimalProbeHost(const AnimalProbeParts& parts);
  virtual ~AnimalProbeHost() = default;
  [[nodiscard]] std::expected<void, base::TextError> stage_animal_probes(
      engine::StagedCollisionContext& staged, engine::StagedBodyList bodies,
      const engine::ProjectileRecord& animal) override;
  [[nodiscard]] std::expected<engine::AnimalWalkProbe, base::TextError> animal_walk_probe(
      const sim::PhysicalBody& body, engine::StagedCollisionContext& staged, std::int32_t step,
      std::int32_t climb) override;
  [[nodiscard]] std::expected<void, base::TextError> queue_animal_jump_cue(
      const engine::ProjectileRecord& animal, std::size_t index, std::uint32_t cue) override;

 private:
  AnimalProbeParts parts_;
};

// The weapon commands of the animals. A Fire of a standing actor first offers the command to a
// ready paced release (step_normal_animal_actor); when none is ready it takes the animal out. A
// Fire of an airborne actor (on the rope or under a mobility tool) launches the animal directly
// with the profile's launch power and class.
class AnimalWeaponCommands final : public engine::AnimalCommands {
 public:
  AnimalWeaponCommands(AnimalActors& actors, std::span<const weapons::ConfiguredWeapon> weapons,
                       const engine::EngineInventory& inventory) noexcept
      : actors_(&actors), weapons_(weapons), inventory_(&inventory) {}
  [[nodiscard]] std::expected<void, base::TextError> deploy_animal(
      std::uint64_t slot, const weapons::ConfiguredWeapon& weapon) override;
  [[nodiscard]] std::expected<void, base::TextError> steer_animal(std::uint64_t slot) override;

 private:
  [[nodiscard]] std::optional<std::uint64_t> weapon_index(
      const weapons::ConfiguredWeapon& weapon) const noexcept;

  AnimalActors* actors_;
  std::span<const weapons::ConfiguredWeapon> weapons_;
  const engine::EngineInventory* inventory_;
};

// The herd step of the current physical animal actor (the release pacing): 1 when it cleared the
// slot's settle flag, else 0.
[[nodiscard]] std::expected<std::uint8_t, base::TextError> step_current_animal_actor(AnimalActors& actors,
                                                                                     std::uint64_t slot);

}  // namespace zk::animal_host
