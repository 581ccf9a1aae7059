// The collision context that the projectile step sweeps bodies through, and the list of velocities
// that other parts of the tick hand to projectile records.
//
// The context is rebuilt around one moving body at a time: the other live bodies of the projectile
// table (each with its position, velocity and contact category), the 48 actor rows (the tumbets as
// the bodies see them), the staged terrain plane that category 18 stands for, and the footprint of
// the moving body itself. A probe places the body's footprint at a position and reports the first
// thing it meets there; rows and bodies that the footprint already overlapped where the body
// started its tick are ignored, so that a body never sticks to what it was launched from.
//
// Velocities a contact gives to a partner are written into the actor rows and into the other-body
// entries (which are then marked); the projectile step copies them back into the actor slots and
// the records afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/engine/holder_profiles.h"
#include "zk/sim/bit_plane.h"

namespace zk::sim {
struct PhysicalBody;
}  // namespace zk::sim

namespace zk::engine {

inline constexpr std::size_t kStagedActorRows = 48;
inline constexpr std::size_t kPendingVelocityLimit = 96;

// The state byte of an actor row.
inline constexpr std::uint8_t kActorRowActive = 1;
inline constexpr std::uint8_t kActorRowEmpty = 2;

// The contact category of the terrain, and the entity id it is reported with.
inline constexpr std::uint8_t kTerrainContactCategory = 18;
inline constexpr std::uint64_t kTerrainContactEntity = 608;
// Categories are bit numbers of a 32-bit collision mask.
inline constexpr std::uint8_t kContactCategoryLimit = 31;

// One other live body of the projectile table as the moving body sees it.
struct StagedBodyEntry {
  std::uint64_t index = 0;  // slot in the projectile table
  std::uint64_t order = 0;  // the record's `order`, checked before a velocity is written back
  std::int32_t x = 0;       // 16.16
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::uint32_t footprint_selector = 0;  // 3..6, the footprint the body is stamped with
  std::uint8_t category = 0;
  std::uint8_t active = 0;                 // non-zero: takes part in probes
  std::uint8_t initially_overlapping = 0;  // non-zero: the moving body started inside it
  std::uint8_t marked = 0;                 // non-zero: a contact gave it the velocity above
  friend bool operator==(const StagedBodyEntry&, const StagedBodyEntry&) = default;
};
static_assert(sizeof(StagedBodyEntry) == 40);

// One tumbet as the bodies see it, indexed by actor slot.
struct StagedActorRow {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::uint32_t mode = 0;        // movement mode code, 101..132
  std::int32_t weight = 0;       // 16.16, used in the momentum exchange
  std::int32_t restitution = 0;  // 16.16
  std::uint8_t category = 0;
  std::uint8_t state = kActorRowEmpty;  // kActorRowActive or kActorRowEmpty
  friend bool operator==(const StagedActorRow&, const StagedActorRow&) = default;
};

struct StagedCollisionContext {
  std::vector<StagedBodyEntry> bodies{};  // the other-body list
  std::array<std::uint8_t, kStagedActorRows> initial_overlaps{};
  std::array<StagedActorRow, kStagedActorRows> actor_rows{};
  // The moving body's footprint, with its origin offset (the negated hotspot).
  HolderFootprint body_footprint{};
  // The staged terrain plane that category 18 tests.
  sim::BitPlane terrain{};
  // The actor footprint of the rows and the stamp footprints of the other bodies, by selector.
  const HolderFootprints* footprints = nullptr;
  // The active actor rows (bit r: row r is active), kept by an owner that stages many bodies
  // against the same rows, so that the marks and the probes visit those rows only instead of
  // scanning all 48. Whoever changes a row's state sets it again (staged_active_rows) or clears
  // it; without it the rows are scanned.
  std::optional<std::uint64_t> active_rows{};
};

// The active actor rows of the context, scanned from the rows themselves (the index is not read).
[[nodiscard]] std::uint64_t staged_active_rows(const StagedCollisionContext& context) noexcept;

// What a probe met: the partner's entity id (0..47 a tumbet, 608 the terrain, else a projectile
// record), its current velocity (zero for the terrain) and the contact category.
struct StagedContact {
  std::uint64_t partner = 0;
  std::int32_t partner_vx = 0;
  std::int32_t partner_vy = 0;
  std::uint8_t category = 0;
  friend bool operator==(const StagedContact&, const StagedContact&) = default;
};

struct StagedCollisionError {
  enum class Cause : std::uint8_t {
    MissingFootprints,      // the context has no footprint source
    MissingActorFootprint,  // an active actor row was to be tested without the actor footprint
    StampFootprint,         // an other body's footprint selector was refused
  };
  Cause cause = Cause::MissingFootprints;
  std::uint32_t selector = 0;  // StampFootprint
  std::string detail{};        // StampFootprint: the refusal's text

  [[nodiscard]] std::string message() const;
  friend bool operator==(const StagedCollisionError&, const StagedCollisionError&) = default;
};

// Places the body's footprint (the context's body footprint, with the body's collision mask) at
// (x, y) in 16.16 and reports free (none) or the contact there. For each category of the mask in
// ascending order, the active actor rows of that category not flagged as initially overlapping are
// tested in row order, and for category 18 the terrain plane after them; the first hit ends that
// search. Then every active other-body entry not initially overlapping whose category is in the mask
// is tested; a hit replaces the contact found so far when its category is lower, or equal with a
// lower entity id.
[[nodiscard]] std::expected<std::optional<StagedContact>, StagedCollisionError> staged_collision_overlap(
    const StagedCollisionContext& context, const sim::PhysicalBody& body, std::int32_t x, std::int32_t y);

// The actor rows a probe with collision mask `mask` tests: bit r is set for an active row r that is
// not flagged as initially overlapping and whose category is in the mask.
[[nodiscard]] std::uint64_t staged_row_candidates(const StagedCollisionContext& context,
                                                  std::uint32_t mask) noexcept;

// The candidate rows among `rows` that the body's footprint can meet when it is placed anywhere
// within `reach` whole pixels of (x, y) (16.16) in both directions: a row whose rectangle the
// rectangle of no such placement touches is left out, so that a probe placed there gives the same
// answer with these rows as with `rows`. Without an actor footprint (or with a negative reach)
// nothing is left out, so that the probes still report its absence.
[[nodiscard]] std::uint64_t staged_rows_within(const StagedCollisionContext& context, std::uint64_t rows,
                                               std::int32_t x, std::int32_t y, std::int32_t reach) noexcept;

// The same probe with the candidate rows taken beforehand by staged_row_candidates for the body's
// mask; the sweep of one body takes them once for all its probes, while the rows and flags stand.
[[nodiscard]] std::expected<std::optional<StagedContact>, StagedCollisionError> staged_collision_overlap(
    const StagedCollisionContext& context, const sim::PhysicalBody& body, std::int32_t x, std::int32_t y,
    std::optional<std::uint64_t> row_candidates);

// The terrain test of the context's body footprint, worked out once for many probes: whether the
// footprint can be read row by row against the terrain's rows, and what is read. It stands while
// the context's body footprint and terrain stand.
struct StagedTerrainPlan {
  std::uint64_t keep = 0;        // the footprint's pixels of a row
  std::uint64_t plane_last = 0;  // the last terrain byte offset at which eight bytes can be read
  // The placements of the footprint's first pixel that keep it inside the terrain's clip.
  std::int64_t first_x = 0;
  std::int64_t first_y = 0;
  std::int64_t last_x = -1;
  std::int64_t last_y = -1;
  std::uint8_t mask_read = 0;  // bytes read of a footprint row; 0: the row by row read never serves
};

// The plan of the context's body footprint against its terrain.
[[nodiscard]] StagedTerrainPlan staged_terrain_plan(const StagedCollisionContext& context) noexcept;

// The same probe with the terrain plan taken beforehand by staged_terrain_plan; it gives the same
// answer as the probe without it while the body footprint and the terrain stand.
[[nodiscard]] std::expected<std::optional<StagedContact>, StagedCollisionError> staged_collision_overlap(
    const StagedCollisionContext& context, const sim::PhysicalBody& body, std::int32_t x, std::int32_t y,
    std::optional<std::uint64_t> row_candidates, const StagedTerrainPlan& terrain);

// Sets the initial-overlap flag of every active actor row and every active other-body entry that
// the body's footprint overlaps at the body's position, and clears the others.
[[nodiscard]] std::expected<void, StagedCollisionError> mark_initial_overlaps(StagedCollisionContext& context,
                                                                              const sim::PhysicalBody& body);
// The same marks, and then the candidate rows of the body's probes: what staged_row_candidates gives
// for the body's mask once the flags are written. They stand for every probe of the body until
// something changes the rows, their flags or the mask.
[[nodiscard]] std::expected<std::uint64_t, StagedCollisionError> mark_initial_overlaps_with_rows(
    StagedCollisionContext& context, const sim::PhysicalBody& body);

struct StagedRowMarks {
  std::uint64_t candidates = 0;  // what mark_initial_overlaps_with_rows gives
  std::uint64_t near = 0;        // staged_rows_within(candidates, body.x, body.y, reach)
};
// The same marks and candidate rows, with the candidates a probe within `reach` whole pixels of the
// body's position can meet, taken in the same pass over the rows (all candidates for a negative
// reach).
[[nodiscard]] std::expected<StagedRowMarks, StagedCollisionError> mark_initial_overlaps_near(
    StagedCollisionContext& context, const sim::PhysicalBody& body, std::int32_t reach);

// One velocity handed to a projectile record for the next projectile step.
struct PendingVelocity {
  std::uint64_t index = 0;  // projectile table index
  std::int32_t vx = 0;      // 16.16
  std::int32_t vy = 0;
  friend bool operator==(const PendingVelocity&, const PendingVelocity&) = default;
};

// At most 96 pending velocities, applied in the order they were added. The fields are public so
// that the engine's digest walks them like any other record; use push() to add.
struct PendingVelocityList {
  std::array<PendingVelocity, kPendingVelocityLimit> items{};
  std::size_t count = 0;

  // Appends the entry; false (and nothing added) when the list is full.
  [[nodiscard]] bool push(const PendingVelocity& entry) noexcept;
  void clear() noexcept { *this = PendingVelocityList{}; }
  [[nodiscard]] std::size_t size() const noexcept { return count; }
  [[nodiscard]] bool full() const noexcept { return count >= kPendingVelocityLimit; }
  // The entries in order; a count beyond the limit is a broken invariant.
  [[nodiscard]] std::span<const PendingVelocity> entries() const noexcept;

  friend bool operator==(const PendingVelocityList&, const PendingVelocityList&) = default;
};

}  // namespace zk::engine
