// The projectile step: once per engine tick, before the tick's commands, every body of the
// projectile table that moves by itself is advanced by one tick, then the graves.
//
// In slot order, each live record (fire sparks and common debris excepted) has its footprint
// selected and prepared and the other bodies staged around it; flames, Zorudi Vado fireballs and
// strike carriers stop there (the deferred constructor step moves them). The others run the tick of
// their kind on a working copy (contact_rules.h): projectiles raise their recorded impact cues
// afterwards, crates swing under their parachutes, velocities that contacts gave to other bodies are
// handed back to them, and the copy is written back. After the graves, the velocities that contacts
// gave to the tumbets are handed to their actor slots as push velocities.
//
// The step never removes a record and starts no explosion of its own, apart from the contact bursts
// of strike bombs. A failure stops it at once: slots before the failing one keep their new state,
// the failing slot and those after it are unchanged, and the journal keeps nothing of the failing
// slot.
//
// The other bodies a moving body can meet are the world objects and mines of the table. The step
// keeps them in an index over the table instead of scanning the whole table for every record, so that
// a table full of fragments and flames costs one pass; the index gives the same list, entry for
// entry, as collect_staged_bodies. In the same way it keeps the staged context's index of active
// actor rows, it hands the graves their list of every live record from the same index, and it leaves
// out the flush before a record's cues when the step's last flush emptied the slots and only ticks
// that cannot reach them ran since. StagedBodyIndexing::kRebuildPerRecord runs the plain path
// (rebuilt lists, scanned rows, a flush before every record's cues) for comparison.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "zk/engine/contact_rules.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/session_error.h"

namespace zk::sim {
struct EngineRandom;
}  // namespace zk::sim

namespace zk::weapons {
struct ConfiguredWeapon;
}  // namespace zk::weapons

namespace zk::engine {

class HolderFootprints;
struct ActorTable;
struct ExplosionContext;
struct PendingVelocityList;
struct RequestJournal;
struct StagedCollisionContext;

inline constexpr std::string_view kFootprintSelectionLabel = "projectile footprint selection";
inline constexpr std::string_view kFootprintPreparationLabel = "projectile footprint preparation";

// Crate states in which the crate swings: under its parachute and sinking (0.02 per tick), falling
// freely (0.04 per tick).
inline constexpr std::int32_t kCrateParachuteState = 101;
inline constexpr std::int32_t kCrateSinkingState = 102;
inline constexpr std::int32_t kCrateFallingState = 104;
inline constexpr std::int32_t kCrateSlowSwing = 0x51E;
inline constexpr std::int32_t kCrateFastSwing = 0xA3D;

// The pending push velocity of each actor slot and its push flag (the actor slots' own words).
class ActorPushVelocities {
 public:
  // The slot's pending push velocity as (vx, vy).
  [[nodiscard]] virtual std::array<std::int32_t, 2> pending_push_velocity(std::size_t slot) const = 0;
  // Stores a new pending push velocity and sets the slot's push flag.
  virtual void store_push_velocity(std::size_t slot, std::int32_t vx, std::int32_t vy) = 0;

 protected:
  ~ActorPushVelocities() = default;
};

enum class StagedBodyIndexing : std::uint8_t {
  kIndexed,           // the step's indexes: world objects and mines, active rows, flushed slots
  kRebuildPerRecord,  // collect_staged_bodies over the whole table for every record, scanned rows
                      // and a flush before every record's cues
};

struct ProjectileStepContext {
  std::int32_t gravity = 0;             // 16.16, the configured gravity
  std::int32_t wind = 0;                // 16.16
  std::int32_t water_level = 0;         // whole pixels: rows below it are water
  std::uint32_t tick = 0;               // the engine's tick counter
  sim::EngineRandom* random = nullptr;  // the match's EngineRandom

  ProjectileTable* projectiles = nullptr;
  GraveTable* graves = nullptr;
  StagedCollisionContext* staged = nullptr;
  const PendingVelocityList* pending = nullptr;
  // The match resources' footprints (select_projectile_footprint).
  const HolderFootprints* footprints = nullptr;
  RequestJournal* journal = nullptr;
  ActorTable* actors = nullptr;
  ActorPushVelocities* pushes = nullptr;

  std::span<const weapons::ConfiguredWeapon> descriptors{};
  std::span<const ProjectileWeaponWords> weapon_words{};  // one per descriptor
  AnimalMoveHost* animals = nullptr;
  // The explosion that strike bursts go through; its world objects are the projectile table and it
  // holds the change log.
  ExplosionContext* explosion = nullptr;

  StagedBodyIndexing indexing = StagedBodyIndexing::kIndexed;
};

// The footprint selector of a live record: world kinds 0 and 1 take 3, crates 4, oil drums 6; a
// strike payload takes its weapon's selector for its strike state; anything else 3.
[[nodiscard]] std::uint32_t projectile_footprint_selector(
    const ProjectileRecord& record, std::span<const weapons::ConfiguredWeapon> descriptors,
    std::span<const ProjectileWeaponWords> weapon_words);

// One tick of every body; see the file comment.
[[nodiscard]] std::expected<void, MovementSessionError> step_projectiles(ProjectileStepContext& context);

}  // namespace zk::engine
