// The movement tick. The inputs, the phase steps and the mode steps work on the slot itself; the
// parts of the slot a tick can change are saved first and put back when any step fails, so a
// failure anywhere in the tick leaves the caller's slot as it was. (A copy of the whole slot would
// work as well, but it is twice as large as what a tick can change and the engine ticks every
// tumbet every 20 ms.)
#include "zk/sim/movement_tick.h"

#include <algorithm>
#include <optional>
#include <span>

#include "mobility_steps.h"
#include "request_undo.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/sim/health.h"
#include "zk/sim/launch.h"
#include "zk/sim/movement_entry.h"
#include "zk/sim/prepared_movement.h"
#include "zk/sim/sound_ids.h"
#include "zk/sim/sprite_ids.h"
#include "zk/sim/trig.h"

namespace zk::sim {

namespace {

using Cause = PreparedMovementError::Cause;

// Faster than 8 pixels per tick downward, a falling or jumping tumbet goes into the fast fall.
constexpr std::int32_t kFastFallAbove = (8.0_fx).raw() - 1;
// The walk cycle advances by 0.06 of a step per tick while the walking pose plays.
constexpr std::int32_t kWalkCycleStep = 3932;
// The get-up raises its sound once when its animation reaches this phase.
constexpr std::int32_t kGetUpSoundPhase = 44136;
// A flying tumbet turns to face where it flies beyond 0.4 pixels per tick sideways.
constexpr std::int32_t kFlyingFacingSpeed = 26214;

constexpr bool tick_mode_between(MovementMode mode, MovementMode first, MovementMode last) noexcept {
  return mode >= first && mode <= last;
}

PreparedMovementError tick_walking_error(WalkingMovementError::Cause cause,
                                         std::uint32_t value = 0) noexcept {
  WalkingMovementError e;
  e.cause = cause;
  e.value = value;
  return PreparedMovementError::with(Cause::Walking, e);
}

PreparedMovementError tick_unsupported_mode(MovementMode mode) noexcept {
  return tick_walking_error(WalkingMovementError::Cause::UnsupportedMode, mode_code(mode));
}

PreparedMovementError reconciliation(const PreparedServiceError& service) noexcept {
  ControlReconciliationError e;
  e.cause = ControlReconciliationError::Cause::Service;
  e.service = service;
  return PreparedMovementError::with(Cause::ControlReconciliation, e);
}

PreparedMovementError common_control(const CommonControlError& e) noexcept {
  return PreparedMovementError::with(Cause::CommonControl, e);
}

bool tick_has_motion(const MovementRecord& m) noexcept {
  return m.vy != 0 || m.vx != 0 || m.rest_words[0] != 0 || m.rest_words[1] != 0 || m.rest_words[2] != 0;
}

bool phase_complete(const MovementRecord& m) noexcept {
  return m.provider.current.phase >= kFixedOne.raw();
}

MovementContext tick_context(MatchActorSlot& slot, const MoverCollisionView& view, const MovementRecord& m) {
  MovementContext context;
  context.slot = &slot;
  context.view = view;
  context.capture(m);
  return context;
}

// A jump input on the record `m` of `slot`. A forward jump marks itself before the wind-up starts,
// a vertical one once it has started.
std::expected<void, PreparedMovementError> apply_jump(MovementRecord& m, MatchActorSlot& slot,
                                                      const MoverCollisionView& view, std::uint32_t code) {
  if (m.entry_word != 0) {
    WalkingMovementError e;
    e.cause = WalkingMovementError::Cause::UnsupportedWord;
    e.offset = kEntryWordOffset;
    e.value = m.entry_word;
    return std::unexpected(PreparedMovementError::with(Cause::Walking, e));
  }
  if (slot.jump_lock != 0) return {};
  const bool forward = code == kInputForwardJump;
  const MovementMode mode = m.mode;
  if (mode == MovementMode::kIdle || mode == MovementMode::kWalking) {
    if (forward) {
      m.jump_kind = 1;
      m.backflip = 0;
    }
    MovementContext context = tick_context(slot, view, m);
    ZK_CHECK(context.entry != nullptr, "movement context holds its movement entry");
    ZK_TRY_WITH(context.entry->enter_movement_mode(m, MovementMode::kJumpWindUp, slot.context_byte, false, 0,
                                                   context),
                PreparedMovementError::walking_service);
    if (!forward) {
      m.jump_kind = 0;
      m.backflip = 0;
    }
    return {};
  }
  if (mode == MovementMode::kJumpWindUp) {
    if (forward) {
      m.jump_kind = -1;
    } else if (m.jump_kind == 0) {
      m.backflip = 1;
    }
    return {};
  }
  if (tick_mode_between(mode, MovementMode::kToolHolding, MovementMode::kGettingUp) ||
      mode == MovementMode::kJumpInAir || mode == MovementMode::kJumpLanding ||
      tick_mode_between(mode, MovementMode::kFalling, MovementMode::kFlyingAfterImpact)) {
    return {};
  }
  return std::unexpected(tick_unsupported_mode(mode));
}

// Steps 4a to 4d of the tick: animation, health effects, the fall speed check and the walking step.
std::expected<void, PreparedMovementError> run_phase_steps(MovementRecord& m, MatchActorSlot& s,
                                                           MovementContext& context, RequestUndo& undo) {
  ZK_TRY_WITH(advance_provider_phase(m.provider, kProviderTickStep), PreparedMovementError::of_provider);
  const bool bound = s.health.bound == 1;
  if (bound) {
    // The health effects journal particles only for a full turn of the accumulator, which needs a
    // speed or an accumulator already past one turn.
    const TumbetHealth& h = s.health.record;
    if (h.effect_speed != 0 || h.effect_accumulator > 0xFFFFu) undo.arm();
    ZK_TRY_WITH(step_health_effects(m, s.health.record, s, false), PreparedMovementError::walking_service);
  }
  if (m.mode == MovementMode::kJumpInAir || m.mode == MovementMode::kFalling ||
      m.mode == MovementMode::kLandedSliding) {
    m.context_flag = static_cast<std::int32_t>(s.context_byte);
    // A tumbet whose fall an active fall action owns, or that has no health to take the landing,
    // falls on in its mode: the fast fall it would otherwise enter is not part of this game, and
    // refusing the tick would stop the match.
    if (m.vy > kFastFallAbove && bound && m.fall_block == 0) {
      undo.arm();
      ZK_TRY_WITH(advance_prepared_movement(context, m, MovementMode::kFastFall),
                  PreparedMovementError::walking_service);
    }
  }
  // The walking step runs in the modes it knows; the aiming and tool modes only run their
  // counters down and drop their latches, and the mobility-tool modes are left alone.
  auto walked = step_mobility_controls_within(m, s.controls, context, false, &undo);
  if (!walked && walked.error().cause == CommonControlError::Cause::Walking &&
      walked.error().walking.cause == WalkingMovementError::Cause::WalkingFallContinuation) {
    // The turn's tumbet (its fall mark set) walked off a ledge. It falls as any other tumbet does:
    // the step is run again keeping the fall, and its latches are then dropped as a step without
    // the fall drops them. The failed attempt left the record, the controls and the slot alone.
    walked = step_mobility_controls_within(m, s.controls, context, true, &undo);
    m.walk_left = 0;
    s.controls.up = 0;
    s.controls.down = 0;
    s.controls.right = 0;
  }
  if (!walked) return std::unexpected(common_control(walked.error()));
  return {};
}

std::expected<void, PreparedMovementError> jump_modes_within(MovementRecord& record, std::uint32_t jump_boost,
                                                             MovementContext& context, RequestUndo* undo);

// Arms the undo of the step that runs this one, if there is one.
void arm(RequestUndo* undo) noexcept {
  if (undo != nullptr) undo->arm();
}

// Step 5 of the tick: the step of the tumbet's mode.
std::expected<void, PreparedMovementError> run_mode_step(MovementRecord& m, MatchActorSlot& s,
                                                         MovementContext& context, EngineRandom* random,
                                                         RequestUndo& undo) {
  ProviderEntry& current = m.provider.current;
  switch (m.mode) {
    case MovementMode::kHeldPose:
    case MovementMode::kFastFall:
      if (current.sprite == kSpriteFastFall && current.rate == 0) {
        const std::int64_t low = static_cast<std::uint32_t>(m.angle) & 0xFFFFu;
        current.phase = static_cast<std::int32_t>(static_cast<std::uint32_t>(low * m.facing));
      }
      return {};
    case MovementMode::kGettingUp:
      if (m.landing_flag != 0 && current.phase >= kGetUpSoundPhase) {
        undo.arm();
        ZK_TRY_WITH(journal_voice(s, m.team, kSoundGetUpLanded, 0), reconciliation);
        m.landing_flag = 0;
      }
      if (phase_complete(m)) {
        undo.arm();
        ZK_TRY_WITH(advance_prepared_movement(context, m, MovementMode::kIdle), reconciliation);
      }
      return {};
    case MovementMode::kLandedSliding:
      if (!tick_has_motion(m)) {
        // Without a generator the pose of getting up cannot be drawn; the engine always passes one.
        if (random == nullptr)
          return std::unexpected(tick_walking_error(WalkingMovementError::Cause::FastFallContinuation));
        undo.arm();
        ZK_TRY_WITH(enter_get_up(m, context, MovementMode::kGettingUp, random), reconciliation);
      }
      return {};
    case MovementMode::kFlyingAfterImpact: {
      if (m.vx < -kFlyingFacingSpeed) m.facing = -1;
      if (m.vx > kFlyingFacingSpeed) m.facing = 1;
      const std::int32_t up = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(m.vy));
      if (current.sprite == kSpriteFlying && current.rate == 0) {
        if (const auto angle = direction_angle(m.vx, up)) {
          const std::int64_t a = static_cast<std::uint16_t>(*angle);
          const std::int64_t turn = a <= 32768 ? 2 * a : 131072 - 2 * a;
          current.phase = static_cast<std::int32_t>((turn * 65535) >> 16);
        }
      }
      return {};
    }
    case MovementMode::kIdle:
    case MovementMode::kWalking:
    case MovementMode::kJumpWindUp:
    case MovementMode::kJumpInAir:
    case MovementMode::kJumpLanding:
    case MovementMode::kFalling:
      return jump_modes_within(m, s.jump_boost, context, &undo);
    default:
      return {};
  }
}

// Step 6 of the tick: a standing tumbet that moves falls, a falling one that rests stands.
std::expected<void, PreparedMovementError> run_transitions(MovementRecord& m, MovementContext& context,
                                                           RequestUndo& undo) {
  const MovementMode mode = m.mode;
  const bool never_moving = mode == MovementMode::kToolInstalled || mode == MovementMode::kMobilityPose ||
                            mode == MovementMode::kMobilityPoseAlternate;
  const bool moving = !never_moving && tick_has_motion(m);
  std::optional<MovementMode> target;
  switch (mode) {
    case MovementMode::kIdle:
    case MovementMode::kWalking:
    case MovementMode::kGettingUp:
    case MovementMode::kJumpWindUp:
    case MovementMode::kJumpLanding:
      if (moving) target = MovementMode::kFalling;
      break;
    case MovementMode::kHeldPose:
    case MovementMode::kJumpInAir:
    case MovementMode::kParachute:
    case MovementMode::kFalling:
    case MovementMode::kLandedSliding:
    case MovementMode::kFastFall:
    case MovementMode::kFlyingAfterImpact:
      if (!moving) target = MovementMode::kIdle;
      break;
    default:
      break;
  }
  if (target) {
    undo.arm();
    ZK_TRY_WITH(advance_prepared_movement(context, m, *target), reconciliation);
  }
  return {};
}

// Steps 7 and 8 of the tick: the ground probe of a resting tumbet and the tilt it gives.
std::expected<void, PreparedMovementError> run_ground_probe(MovementRecord& m, MatchActorSlot& s,
                                                            const MovementContext& context) {
  std::int32_t slope = s.slope_word;
  if (m.probe_ground != 0 && !tick_has_motion(m)) {
    const std::optional<std::int32_t> found =
        ZK_TRY_WITH(probe_ground_slope(context, m.x, m.y, kGroundProbeLimit), reconciliation);
    slope = 0;
    if (found) {
      m.probe_ground = 0;
      slope = *found;
    }
  }
  s.tilt_state = next_tilt_state(s.tilt_state, m.facing, slope);
  s.slope_word = slope;
  return {};
}

// The parts of a slot that a movement tick can change: the requests it journals, the movement
// record, the controls, the health record and the ground probe's words. The requests are saved
// by their undo, armed by every step of the tick before it may journal (the jump inputs here;
// the health effects, the fast fall, the walking step, the mode steps and the transitions where
// they call what appends), so that a tick that journals nothing saves none. The steps work on the
// slot's record itself, which the animation step changes in every tick, so the record is saved
// whole.
class TickUndo {
 public:
  TickUndo(MatchActorSlot& slot, std::span<const std::uint32_t> inputs)
      : slot_(slot),
        requests_(slot),
        movement_(slot.movement),
        controls_(slot.controls),
        health_(slot.health.record),
        slope_word_(slot.slope_word),
        tilt_state_(slot.tilt_state) {
    for (const std::uint32_t code : inputs) {
      if (code == kInputForwardJump || code == kInputVerticalJump) {
        requests_.arm();
        break;
      }
    }
  }
  TickUndo(const TickUndo&) = delete;
  TickUndo& operator=(const TickUndo&) = delete;
  ~TickUndo() {
    if (kept_) return;
    slot_.movement = movement_;
    slot_.controls = controls_;
    slot_.health.record = health_;
    slot_.slope_word = slope_word_;
    slot_.tilt_state = tilt_state_;
  }
  void keep() noexcept {
    requests_.keep();
    kept_ = true;
  }
  RequestUndo& requests() noexcept { return requests_; }

 private:
  MatchActorSlot& slot_;
  RequestUndo requests_;
  MovementRecord movement_;
  MobilityControls controls_;
  TumbetHealth health_;
  std::int32_t slope_word_;
  std::int32_t tilt_state_;
  bool kept_ = false;
};

}  // namespace

std::int32_t next_tilt_state(std::int32_t state, std::int32_t facing, std::int32_t slope) noexcept {
  const std::int64_t t = static_cast<std::int64_t>(facing) * slope;
  if (state == 1) return t > 0 ? 1 : 0;
  if (state == -1) return t < 0 ? -1 : 0;
  if (t > kTiltStartSlope) return 1;
  if (t < -kTiltStartSlope) return -1;
  return 0;
}

std::expected<void, PreparedMovementError> apply_control_input(MatchActorSlot& slot,
                                                               const MoverCollisionView& view,
                                                               std::uint32_t code) {
  MovementRecord& record = slot.movement;
  switch (code) {
    case kInputWalkLeft:
      record.walk_left = 1;
      return {};
    case kInputWalkRight:
      slot.controls.right = 1;
      return {};
    case kInputUp:
      slot.controls.up = 1;
      return {};
    case kInputDown:
      slot.controls.down = 1;
      return {};
    case kInputFaceLeft:
      record.facing = -1;
      return {};
    case kInputFaceRight:
      record.facing = 1;
      return {};
    case kInputForwardJump:
    case kInputVerticalJump: {
      // The jump works on a copy of the record; the entry takes back its own requests when it
      // refuses, so the slot is as it was after any failure.
      MovementRecord m = record;
      ZK_TRY(apply_jump(m, slot, view, code));
      slot.movement = m;
      return {};
    }
    default: {
      PreparedMovementError e = PreparedMovementError::simple(Cause::UnavailableControlInput);
      e.code = code;
      return std::unexpected(e);
    }
  }
}

namespace {

// The step of the standing and jumping modes inside the undo of the step that runs it, if any;
// each of its journalling steps takes back its own requests when it fails, so it needs none of
// its own.
std::expected<void, PreparedMovementError> jump_modes_within(MovementRecord& record, std::uint32_t jump_boost,
                                                             MovementContext& context, RequestUndo* undo) {
  ZK_CHECK(context.slot != nullptr, "movement context holds its prepared slot");
  MatchActorSlot& slot = *context.slot;
  // Standing and falling have no step of their own, and the walking step cannot fail; they work
  // on the record itself, before it is copied for the steps that may fail half-way.
  if (record.mode == MovementMode::kIdle || record.mode == MovementMode::kFalling) return {};
  if (record.mode == MovementMode::kWalking) {
    ProviderEntry& current = record.provider.current;
    if (current.sprite == kSpriteWalking) {
      const std::int32_t before = record.walk_cycle >> 16;
      record.walk_cycle =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(record.walk_cycle) + kWalkCycleStep);
      if (current.rate == 0) current.phase = record.walk_cycle;
      if ((record.walk_cycle >> 16) != before) {
        record.walk_step = record.walk_cycle >> 16;
        record.walk_anchor = record.x;
      }
    }
    return {};
  }
  MovementRecord m = record;
  ProviderEntry& current = m.provider.current;
  switch (m.mode) {
    case MovementMode::kJumpWindUp:
      // A rope shot fired during the wind-up holds the take-off until it hooks or gives up, as the
      // jump takes no tumbet with its entry tail set (see the landing below).
      if (phase_complete(m) && m.entry_tail == 0) {
        (void)apply_jump_launch(m, jump_boost);
        context.capture(m);
        ZK_CHECK(context.entry != nullptr, "movement context holds its movement entry");
        arm(undo);
        ZK_TRY_WITH(context.entry->enter_movement_mode(m, MovementMode::kJumpInAir, slot.context_byte, false,
                                                       0, context),
                    reconciliation);
      }
      break;
    case MovementMode::kJumpInAir:
      if (current.sprite == kSpriteJump && m.vy > 0) {
        // Each queueing takes back its own request when it fails, so only the one the first
        // queueing appended (at the old count, when there was room) has to be put back.
        const std::uint64_t count = slot.request_count;
        const std::size_t first = static_cast<std::size_t>(std::min(count, kSlotRequestLimit - 1));
        const ActorRequest overwritten = slot.requests[first];
        arm(undo);
        auto queued = queue_provider_sprite(context, m, kSpriteJumpApex);
        if (queued) queued = queue_provider_sprite(context, m, kSpriteJumpDescent);
        if (!queued) {
          slot.requests[first] = overwritten;
          slot.request_count = count;
          return std::unexpected(reconciliation(queued.error()));
        }
      }
      break;
    case MovementMode::kJumpLanding:
      // A rope shot fired during the jump may still be flying when the tumbet lands (its entry
      // tail is set until the rope hooks or gives up): the landing waits for it, as the idle return
      // takes no tumbet with its entry tail set.
      if (phase_complete(m) && m.entry_tail == 0) {
        arm(undo);
        ZK_TRY_WITH(advance_prepared_movement(context, m, MovementMode::kIdle), reconciliation);
      }
      break;
    default:
      return std::unexpected(tick_unsupported_mode(m.mode));
  }
  record = m;
  return {};
}

}  // namespace

std::expected<void, PreparedMovementError> step_jump_modes(MovementRecord& record, std::uint32_t jump_boost,
                                                           MovementContext& context) {
  return jump_modes_within(record, jump_boost, context, nullptr);
}

std::expected<std::optional<std::int32_t>, PreparedServiceError> probe_ground_slope(
    const MovementContext& context, std::int32_t x, std::int32_t y, std::int32_t limit) {
  const MoverCollisionView& view = context.view;
  const std::int32_t below = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + 0x10000u);
  const auto grounded = mover_blocked_at(view, x, below);
  if (!grounded) return std::unexpected(PreparedServiceError::terrain_footprint(grounded.error()));
  if (!*grounded) return std::nullopt;

  struct Side {
    std::int32_t steps = 0;
    std::int32_t y = 0;
  };
  const auto walk_side = [&](std::int32_t dx) -> std::expected<Side, PreparedServiceError> {
    Side side{0, y};
    std::int32_t px = x;
    std::int32_t py = y;
    for (std::int32_t i = 0; i < kGroundProbeSteps; ++i) {
      const auto step = settle_walk_step(view, px, py, dx, limit);
      if (!step) return std::unexpected(walk_step_service_error(step.error()));
      if (step->status == 0) break;
      ++side.steps;
      side.y = step->y;
      px = step->x;
      py = step->y;
    }
    return side;
  };
  const Side left = ZK_TRY(walk_side(-kFixedOne.raw()));
  const Side right = ZK_TRY(walk_side(kFixedOne.raw()));
  const std::int32_t steps = left.steps + right.steps;
  if (steps == 0) return std::nullopt;
  const std::int64_t rise = (left.steps > 0 ? static_cast<std::int64_t>(y) - left.y : 0) +
                            (right.steps > 0 ? static_cast<std::int64_t>(right.y) - y : 0);
  return static_cast<std::int32_t>(rise / steps);
}

std::expected<void, PreparedMovementError> tick_tumbet_movement(MatchActorSlot& slot,
                                                                const MoverCollisionView& view,
                                                                std::span<const std::uint32_t> inputs,
                                                                EngineRandom* random, bool phase, bool mode) {
  if (inputs.size() > kControlInputLimit)
    return std::unexpected(PreparedMovementError::simple(Cause::ControlInputCapacity));
  for (const std::uint32_t code : inputs) {
    if (code < kInputWalkLeft || code > kInputVerticalJump) {
      PreparedMovementError e = PreparedMovementError::simple(Cause::UnavailableControlInput);
      e.code = code;
      return std::unexpected(e);
    }
  }

  TickUndo undo(slot, inputs);
  MatchActorSlot& s = slot;
  for (const std::uint32_t code : inputs) ZK_TRY(apply_control_input(s, view, code));

  MovementRecord& m = s.movement;
  MovementContext context = tick_context(s, view, m);
  ZK_CHECK(context.entry != nullptr, "movement context holds its movement entry");
  if (!tick_mode_between(m.mode, MovementMode::kIdle, MovementMode::kFlyingAfterImpact))
    return std::unexpected(tick_unsupported_mode(m.mode));

  // The generator is drawn on a copy too, so that a failed tick leaves it where it was.
  std::optional<EngineRandom> drawn;
  if (random != nullptr) drawn = *random;
  if (phase) ZK_TRY(run_phase_steps(m, s, context, undo.requests()));
  if (mode) {
    ZK_TRY(run_mode_step(m, s, context, drawn ? &*drawn : nullptr, undo.requests()));
    ZK_TRY(run_transitions(m, context, undo.requests()));
    ZK_TRY(run_ground_probe(m, s, context));
  }
  undo.keep();
  if (drawn) *random = *drawn;
  return {};
}

}  // namespace zk::sim
