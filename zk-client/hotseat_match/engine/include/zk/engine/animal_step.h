// The kind step of a walking or flying animal: the record of an animal weapon (a Sheep and its
// kin) and the anonymous world projectile, which walks by the same rules with a built-in profile.
//
// Once per tick the deferred pass hands the animal's record to step_animal. The step makes the
// animal wobble in flight, runs its fuse and its second timer, lets it collect crates, walks or
// jumps it along the terrain, ends it when its owner's team is gone and leaves its trail. It never
// explodes the animal itself: it sets the triggered byte (the deferred pass explodes it) or the
// removed byte (the deferred pass retires it).
//
// The walk probe, the move and the jump cue belong to the world-object layer: the step reaches
// them through AnimalMoveHost (contact_rules.h) and AnimalWalkHost below. The step works on the
// context's working record only, plus the staged other-body velocities it writes back at the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/kind_step.h"

namespace zk::sim {
struct EffectSpriteList;
struct PhysicalBody;
}  // namespace zk::sim

namespace zk::engine {

class AnimalMoveHost;
struct CrateContext;
struct StagedCollisionContext;

// Broken invariants of the step.
inline constexpr std::string_view kSelectedAnimalEvent = "selected animal event";
inline constexpr std::string_view kCheckedAnimalProfile = "checked animal profile";

// Event kinds of the animal event.
inline constexpr std::uint8_t kAnimalWalking = 0;
inline constexpr std::uint8_t kAnimalFlying = 1;
inline constexpr std::uint8_t kAnimalInWater = 2;

// The request an animal journals when it lands in water, and the side limit: an animal more than
// this many pixels from the centre column 960 is triggered.
inline constexpr std::uint32_t kAnimalLandingSound = 1067;
inline constexpr std::int32_t kAnimalCentreColumn = 960;
inline constexpr std::int32_t kAnimalSideLimit = 12'499;
// A jump cue is played at most once in this many ticks (26 must have passed).
inline constexpr std::uint64_t kAnimalJumpCueTicks = 26;
// The cue kind of the second timer's cue.
inline constexpr std::uint32_t kAnimalTimerCueKind = 4;
// The collision mask of an animal once it is in water, and the mask of the settling move.
inline constexpr std::int32_t kAnimalWaterMask = 0x400000;
inline constexpr std::int32_t kAnimalSettleMask = 0x40000;
// The sprite of the puff a flying animal leaves.
inline constexpr std::uint32_t kAnimalPuffSprite = 505;

// One jump of the profile: its angle (degrees), its strength and its cue (0: none).
struct AnimalJump {
  std::int32_t angle = 0;
  std::int32_t strength = 0;
  std::int32_t cue = 0;
  friend bool operator==(const AnimalJump&, const AnimalJump&) = default;
};

// The words of an animal profile this step reads, in profile order. `rest_timer` is the profile's
// tag byte: set, the second timer runs only while the animal has no velocity and is not airborne.
// The first jump's angle also decides what a blocked walk does (negative: the animal is triggered;
// positive: it jumps), the second jump's angle selects the walk rules (negative: triggered where it
// turns or reaches the water; 0: stops; positive: the look-ahead jump).
struct AnimalStepProfile {
  std::uint8_t rest_timer = 0;
  std::int32_t explode_on_timer = 0;
  std::int32_t loop_stop = 0;
  std::int32_t air_trail_rate = 0;
  std::int32_t water_trail_rate = 0;
  std::int32_t walk_speed = 0;    // percent of 2.0 px per tick
  std::int32_t climb_height = 0;  // px, at most 64
  AnimalJump first_jump{};
  AnimalJump second_jump{};
  std::int32_t timer_cue = 0;
  std::int32_t trail_lifetime_percent = 0;
  std::int32_t trail_sprite = 0;
  std::int32_t wobble_percent = 0;
  friend bool operator==(const AnimalStepProfile&, const AnimalStepProfile&) = default;
};

// The built-in profile of the anonymous world projectile: walks at 2.0 px per tick, climbs 4 px,
// never jumps when blocked, jumps 25 degrees with strength 100 and cue 18 where the look-ahead
// says so, leaves a water trail of 50 with sprite 629 and does not wobble.
inline constexpr AnimalStepProfile kAnonymousWorldProfile{
    .rest_timer = 0,
    .explode_on_timer = 0,
    .loop_stop = 0,
    .air_trail_rate = 0,
    .water_trail_rate = 50,
    .walk_speed = 100,
    .climb_height = 4,
    .first_jump = {0, 0, 0},
    .second_jump = {25, 100, 18},
    .timer_cue = 0,
    .trail_lifetime_percent = 100,
    .trail_sprite = 629,
    .wobble_percent = 0,
};

// What the walk probe reports: blocked, a walk to a new position, or a turn, each with a position
// (16.16).
struct AnimalWalkProbe {
  enum class Outcome : std::int8_t { kBlocked = -1, kTurn = 0, kWalk = 1 };
  Outcome outcome = Outcome::kTurn;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const AnimalWalkProbe&, const AnimalWalkProbe&) = default;
};

// The world-object layer's services of a walking animal beside its move (AnimalMoveHost): the
// collision footprints the other-body list is staged with, the walk probe and the jump cue.
class AnimalWalkHost {
 public:
  // Checks the resources' collision footprints and stages the other bodies (with the tumbets'
  // rows, the animal's footprint and the terrain plane) for the animal's probes.
  [[nodiscard]] virtual std::expected<void, base::TextError> stage_animal_probes(
      StagedCollisionContext& staged, StagedBodyList bodies, const ProjectileRecord& animal) = 0;
  // Probes a walk of `step` (16.16, signed by the facing) that may climb `climb` px.
  [[nodiscard]] virtual std::expected<AnimalWalkProbe, base::TextError> animal_walk_probe(
      const sim::PhysicalBody& body, StagedCollisionContext& staged, std::int32_t step,
      std::int32_t climb) = 0;
  // Queues a jump cue (volume 1.0, pitch 1.0) through the animal's actor.
  [[nodiscard]] virtual std::expected<void, base::TextError> queue_animal_jump_cue(
      const ProjectileRecord& animal, std::size_t index, std::uint32_t cue) = 0;

 protected:
  ~AnimalWalkHost() = default;
};

// An activity box the camera follows: present, and its corners (16.16).
struct ActivityBox {
  bool present = false;
  std::int32_t min_x = 0;
  std::int32_t min_y = 0;
  std::int32_t max_x = 0;
  std::int32_t max_y = 0;
  friend bool operator==(const ActivityBox&, const ActivityBox&) = default;
};

// What the animal step needs beside the kind-step context.
struct AnimalStepServices {
  AnimalMoveHost* moves = nullptr;
  AnimalWalkHost* walks = nullptr;
  // The animal profile of each configured weapon, in the descriptors' order (the configuration's
  // animal group does not name these words); an entry of a weapon without an animal is unused.
  std::span<const AnimalStepProfile> profiles{};
  // The crate collection at the animal's position, and the crate counter of each actor slot.
  CrateContext* crates = nullptr;
  std::array<std::uint32_t, 48>* crate_counters = nullptr;
  // The configuration's members per team (the animal writers check the owner against them).
  std::array<std::uint8_t, 6> members{};
  // The effect sprite list the fall puffs are committed to and the trail particles go to.
  sim::EffectSpriteList* sprites = nullptr;
  // The activity box of the animals.
  ActivityBox* activity = nullptr;
  // The water level (whole pixels; rows from it down are water) and the tick number.
  std::int32_t water_level = 0;
  std::uint64_t tick = 0;
};

// One tick of the animal in the context's working record. Keeps the record unless its removed
// byte was set. A record without an animal event, or a weapon without an animal profile, is a
// broken invariant.
[[nodiscard]] KindStepResult step_animal(KindStepContext& context, AnimalStepServices& services);

// The anonymous world projectile's tick: the animal rules with the built-in profile, without the
// wobble impulse (its two draws are still taken) and without crate collection. A record without
// an animal event fails with "The anonymous world projectile lost its retained state.".
inline constexpr std::string_view kAnonymousStateLost =
    "The anonymous world projectile lost its retained state.";
[[nodiscard]] KindStepResult step_anonymous_world_projectile(KindStepContext& context,
                                                             AnimalStepServices& services);

}  // namespace zk::engine
