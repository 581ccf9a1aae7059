// The body motion of one tick: gravity, wind and water act on a tumbet's body, the body moves by
// its velocity through the world, swept against terrain and other bodies pixel by pixel, contacts
// go to the landing response, a tumbet on the ninja rope swings instead, and a body that has come to
// rest goes to sleep. Every operation works on copies and writes the slot back only on success.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

#include "zk/sim/actor_slot.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/body_sweep.h"
#include "zk/sim/contact_response.h"
#include "zk/sim/errors.h"
#include "zk/sim/movement.h"
#include "zk/sim/random.h"
#include "zk/sim/rope.h"

namespace zk::sim {

// What the engine hands the body motion for one slot.
struct BodyBinding {
  std::uint32_t tick = 0;       // the engine's entry counter
  std::int32_t waterline = 0;   // whole pixels; a pixel row greater than this is under water
  std::int32_t force_y = 0;     // 16.16 per tick per tick: gravity
  std::int32_t force_x = 0;     // 16.16: wind
  std::uint32_t slot = 0;       // staggers the wake-up checks of sleeping bodies
  std::uint32_t step_tick = 0;  // the actor-step counter, the landing response's current tick
  std::uint32_t context = 0;    // must equal the slot's context byte
};

// The contact value a body moves with: the two leading words must be 0 and the category below 32.
struct BodyContactValue {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::uint8_t category = 9;
  std::uint32_t extra = 0;
};

enum class BodyRestReason : std::uint8_t { Inactive = 0, Held = 1, Asleep = 2 };

struct BodyMotionOutcome {
  bool moved = false;
  BodyRestReason reason = BodyRestReason::Inactive;  // when not moved
  std::uint32_t remaining = 0;                       // 16.16 part of the tick left over
  std::uint8_t passes = 0;                           // sweep passes or rope swings
  std::uint8_t contacts = 0;
  friend bool operator==(const BodyMotionOutcome&, const BodyMotionOutcome&) = default;
};

// The footprint cache of the overlap test: valid for one mover position and category mask, it
// remembers whether the footprint already overlapped the terrain there.
struct BodyFootprintCache {
  bool valid = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t category_mask = 0;
  bool overlaps_terrain = false;
  std::int32_t clip_x0 = 0;
  std::int32_t clip_y0 = 0;
  std::int32_t clip_x1 = 0;
  std::int32_t clip_y1 = 0;
};

// The world the body is swept through: the collision view, its footprint cache, and the category
// number that the terrain takes part with (none: the terrain always takes part, before the bodies).
struct BodyOverlapWorld {
  MoverCollisionView view{};
  BodyFootprintCache cache{};
  std::optional<std::uint8_t> terrain_category{};
};

struct BodyOverlap {
  enum class Kind : std::uint8_t { Free, Terrain, Body };
  Kind kind = Kind::Free;
  std::size_t body = 0;  // the index in the view's bodies
  friend bool operator==(const BodyOverlap&, const BodyOverlap&) = default;
};

// Refreshes the cache at the mover's position (the view's position) and mask.
[[nodiscard]] std::expected<void, PreparedServiceError> refresh_body_footprint(BodyOverlapWorld& world);

// Whether the mover, moved to (x, y) in 16.16, is free, meets terrain or a body it did not touch yet.
[[nodiscard]] std::expected<BodyOverlap, PreparedServiceError> test_body_overlap(BodyOverlapWorld& world,
                                                                                 std::int32_t x,
                                                                                 std::int32_t y);

struct WetBodyState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t water = 0;  // the first rest word: 1 under water
  bool skim = false;
  friend bool operator==(const WetBodyState&, const WetBodyState&) = default;
};

inline constexpr std::int32_t kWaterDrag = (0.8_fx).raw();
inline constexpr std::uint32_t kBodyWaterFlag = 0x400000;

// The water step: drag and raw gravity under water, or a skim off the surface for a fast, flat
// entry. `state.water` holds the previous water state on entry.
[[nodiscard]] std::expected<WetBodyState, PreparedMovementError> step_wet_body(BodyOverlapWorld& world,
                                                                               WetBodyState state,
                                                                               std::uint32_t flags,
                                                                               std::int32_t waterline,
                                                                               std::int32_t force_y);

// The force step: gravity and wind with the record's damping. No gravity, no change at all.
[[nodiscard]] std::expected<BodyVelocity, PreparedMovementError> apply_body_forces(
    BodyOverlapWorld& world, std::int32_t x, std::int32_t y, BodyVelocity velocity, const BodyForces& forces);

// The rest step after the motion: a body without velocity that rests on ground goes to sleep.
[[nodiscard]] std::expected<BodyRest, PreparedMovementError> settle_body_rest(BodyOverlapWorld& world,
                                                                              std::int32_t x, std::int32_t y,
                                                                              BodyRest rest);

enum class ImpactSound : std::uint8_t { Splash, Skim };

// Journals the splash (sound 25, louder with speed) or the skim (sound 26, then the flight after an
// impact unless already in it) on the prepared slot.
[[nodiscard]] std::expected<void, PreparedMovementError> raise_impact_sound(ImpactSound form,
                                                                            MovementRecord& record,
                                                                            MovementContext& context);

// The settings of the swing on the rope that the engine owns: the damping limits over the top
// and the once-per-swing bounce allowance.
struct BodyRopeSettings {
  RopeLimits limits{1, 0};
  std::uint32_t allowance = 0;
  bool no_boost = false;
};

// What the body motion step needs besides the slot.
struct BodyMotionWorld {
  BodyOverlapWorld overlap{};
  ContactWorld* contacts = nullptr;
  MovementEntry* entry = standard_movement_entry();
  BodyRopeSettings rope{};
};

// One tick of the slot's body motion. The slot and the random state change only on success.
[[nodiscard]] std::expected<BodyMotionOutcome, PreparedMovementError> step_static_terrain_body(
    MatchActorSlot& slot, BodyMotionWorld& world, const BodyContactValue& contact, const BodyBinding& binding,
    EngineRandom& random, bool force);

}  // namespace zk::sim
