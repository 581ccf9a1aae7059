// The passive step. A held tumbet is worked on in a copy of its slot so that a failure of the
// provider, the health effects or the fall entry leaves the slot as it was.
#include "zk/sim/passive_movement.h"

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/health.h"

namespace zk::sim {

namespace {

// From 8 pixels per tick downward a tumbet on a tool that lets it fall goes into the fast fall.
constexpr std::int32_t kFastFallSpeed = (8.0_fx).raw();

// A positive counter runs down by one; a negative one is kept only while its latch holds it.
std::int32_t run_down(std::int32_t counter, std::uint32_t latch) noexcept {
  if (counter > 0) return counter - 1;
  if (counter < 0 && latch == 0) return 0;
  return counter;
}

}  // namespace

bool takes_held_passive_step(MovementMode mode) noexcept {
  return (mode >= MovementMode::kAiming && mode <= MovementMode::kToolInUse) ||
         mode == MovementMode::kToolExit || mode == MovementMode::kToolPose || mode == MovementMode::kDeath ||
         mode == MovementMode::kDrowning || mode == MovementMode::kDrowningPose;
}

std::expected<void, PreparedMovementError> passive_movement_step(MatchActorSlot& slot,
                                                                 MovementContext& context,
                                                                 TumbetMovementTick tick) {
  if (!takes_held_passive_step(slot.movement.mode)) {
    ZK_CHECK(tick != nullptr, "passive movement step holds the movement tick");
    return tick(slot, context.view, {}, nullptr, true, false);
  }

  MatchActorSlot s = slot;
  MatchActorSlot* const prepared = context.slot;
  context.slot = &s;
  struct Restore {
    MovementContext& c;
    MatchActorSlot* p;
    ~Restore() { c.slot = p; }
  } restore{context, prepared};

  MovementRecord m = s.movement;
  ZK_TRY_WITH(advance_provider_phase(m.provider, kProviderTickStep), PreparedMovementError::of_provider);
  if (s.health.bound == 1) {
    ZK_TRY_WITH(step_health_effects(m, s.health.record, s, false), PreparedMovementError::walking_service);
  }
  // A tumbet whose fall is owned by an active fall action, or that has no health to take the
  // landing, keeps its mode and falls on in it: the fast fall would need the landing's health.
  if (m.mode == MovementMode::kToolFlagCleared && m.vy >= kFastFallSpeed && s.health.bound == 1 &&
      m.fall_block == 0) {
    ZK_CHECK(context.entry != nullptr, "movement context holds its movement entry");
    ZK_TRY_WITH(
        context.entry->enter_movement_mode(m, MovementMode::kFastFall, s.context_byte, false, 0, context),
        PreparedMovementError::walking_service);
  }
  MobilityControls& controls = s.controls;
  controls.up_hold = run_down(controls.up_hold, controls.up);
  controls.down_hold = run_down(controls.down_hold, controls.down);
  controls.up = 0;
  controls.down = 0;
  controls.right = 0;
  m.walk_left = 0;
  s.movement = m;
  slot = s;
  return {};
}

}  // namespace zk::sim
