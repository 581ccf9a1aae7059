// The movement entry and the walking step. Both journal into the context's prepared slot; the
// entry works on a copy of the record, the walking step on the record itself with what a failure
// must put back saved. When a step fails part-way, the requests it appended are taken back, so
// that a refused operation leaves the slot, the record and the controls exactly as they were.
#include "zk/sim/movement_entry.h"

#include <optional>

#include "mobility_steps.h"
#include "request_undo.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/sim/prepared_movement.h"
#include "zk/sim/sound_ids.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim {

namespace {

constexpr std::string_view kNormalMobilityText = "normal mobility common mode";

// A fall of at least 6 pixels per tick ends in the hard landing pose.
constexpr std::int32_t kHardLandingSpeed = (6.0_fx).raw();
// A slide faster than 8 pixels per tick gets up with the fast pose.
constexpr std::int32_t kFastGetUpSpeed = (8.0_fx).raw() + 1;

constexpr bool mode_between(MovementMode mode, MovementMode first, MovementMode last) noexcept {
  return mode >= first && mode <= last;
}

// The modes the thrown targets (124 to 126) may be entered from.
constexpr bool thrown_entry_source(MovementMode from) noexcept {
  return mode_between(from, MovementMode::kIdle, MovementMode::kHeldPose) ||
         mode_between(from, MovementMode::kGettingUp, MovementMode::kFlyingAfterImpact);
}

constexpr bool walking_step_mode(MovementMode mode) noexcept {
  return mode_between(mode, MovementMode::kIdle, MovementMode::kWalking) ||
         mode_between(mode, MovementMode::kGettingUp, MovementMode::kJumpLanding) ||
         mode_between(mode, MovementMode::kFalling, MovementMode::kFlyingAfterImpact);
}

// The entry after its checks have passed.
std::expected<std::uint32_t, PreparedServiceError> perform_entry(MovementRecord& record, MovementMode target,
                                                                 std::uint32_t context_byte,
                                                                 std::uint32_t voice_sound,
                                                                 MovementContext& context) {
  MatchActorSlot& slot = *context.slot;
  MovementRecord m = record;
  const MovementMode from = m.mode;
  const std::uint32_t sprite = movement_entry_sprite(record, target, context.captured_sprite);
  if (!slot.append_request(kRequestSnapshot, context.captured_sprite,
                           static_cast<std::uint32_t>(context.captured_phase), 0)) {
    return std::unexpected(PreparedServiceError::request_capacity());
  }
  if (from == MovementMode::kParachute) m.percent_scale = 0;
  if (from == MovementMode::kToolFlagCleared) m.flags |= 0x200u;
  if (target == MovementMode::kJumpInAir) m.response = 0;
  if (from == MovementMode::kJumpInAir) m.response = 1;
  if (m.entry_word != 0) {
    m.context_flag = static_cast<std::int32_t>(context_byte);
    if (!slot.append_request(kRequestEntryValue, m.entry_value, 0, 0))
      return std::unexpected(PreparedServiceError::request_capacity());
    m.entry_value = 0;
  }
  m.speed_scale = kFixedOne.raw();
  m.entry_word = 0;
  if (from == MovementMode::kToolInstalled) {
    m.body_active = 1;
    m.body_held = 0;
  }
  const std::uint32_t category = movement_entry_category(target);
  if (category != m.category) {
    ZK_TRY(journal_category_old(slot, m));
    m.category = category;
    ZK_TRY(journal_category_new(slot, m));
  }
  if (target != MovementMode::kGettingUp) m.landing_flag = 0;
  if ((target == MovementMode::kWalking || target == MovementMode::kGettingUp || is_thrown_mode(target)) &&
      m.fall_block == 0)
    m.fall_extra = 0;

  ZK_TRY(journal_queue_reset(slot));
  m.provider.current = ProviderEntry{};
  m.provider.queue_write = 0;
  m.provider.queue_read = 0;
  ZK_TRY(journal_provider_sprite(slot, sprite));
  const ProviderEntry entry = ZK_TRY(lookup_movement_resource(slot, sprite));
  ZK_TRY_WITH(push_provider_entry(m.provider, entry), PreparedServiceError::of_provider);

  switch (target) {
    case MovementMode::kGettingUp:
      if (m.landing_flag != 0) ZK_TRY(journal_voice(slot, m.team, voice_sound, 0));
      m.probe_ground = 1;
      break;
    case MovementMode::kJumpInAir:
      if (m.jump_kind > 0) {
        ZK_TRY(journal_voice(slot, m.team, kVoiceJumpForward, 1));
      } else if (m.jump_kind == 0 && m.backflip != 0) {
        ZK_TRY(journal_voice(slot, m.team, kVoiceBackflip, 0));
      } else {
        ZK_TRY(journal_voice(slot, m.team, kVoiceJumpVertical, 1));
      }
      break;
    case MovementMode::kJumpLanding:
      m.probe_ground = 1;
      break;
    case MovementMode::kFastFall:
      m.angle = 0;
      break;
    default:
      break;
  }
  const std::uint32_t receipt = ZK_TRY(commit_movement_mode(m, target, slot));
  record = m;
  return receipt;
}

CommonControlError walk_failure(const WalkingMovementError& walking) noexcept {
  CommonControlError e;
  e.cause = CommonControlError::Cause::Walking;
  e.walking = walking;
  return e;
}

CommonControlError walk_service_failure(const PreparedServiceError& service) noexcept {
  return walk_failure(WalkingMovementError::of_service(service));
}

std::expected<WalkStep, CommonControlError> settle_walk(const MovementContext& context, std::int32_t x,
                                                        std::int32_t y, std::int32_t dx) {
  auto step = settle_walk_step(context.view, x, y, dx, kWalkClimbLimit);
  if (!step) return std::unexpected(walk_service_failure(walk_step_service_error(step.error())));
  return *step;
}

std::int32_t wrapping_sum(std::int32_t a, std::int32_t b, std::int32_t minus) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b) -
                                   static_cast<std::uint32_t>(minus));
}

// The sideways part of the walking step in modes 101 and 102; true when the tumbet walked off a
// ledge.
std::expected<bool, CommonControlError> walk_sideways(MovementRecord& m, MovementContext& context,
                                                      std::int32_t dir, RequestUndo& undo) {
  if (m.facing != -1 && m.facing != 1) {
    WalkingMovementError e;
    e.cause = WalkingMovementError::Cause::UnsupportedFacing;
    e.value = static_cast<std::uint32_t>(m.facing);
    return std::unexpected(walk_failure(e));
  }
  if (m.facing != dir || m.mode != MovementMode::kWalking) {
    m.walk_anchor = m.x;
    m.walk_step = 0;
    m.walk_cycle = 0;
  }
  m.facing = dir;
  if (context.slot->jump_lock != 0) return false;

  const std::int32_t dx = wrapping_sum(m.walk_anchor, walk_table_offset(m.walk_cycle) * dir, m.x);
  const WalkStep first = ZK_TRY(settle_walk(context, m.x, m.y, dx));
  WalkStep candidate = first;
  MovementMode next = first.status == 0 ? MovementMode::kIdle : MovementMode::kWalking;
  bool fell = false;
  if (first.status < 0) {
    // No ground within reach of the whole step: try a single pixel before giving up.
    candidate = ZK_TRY(settle_walk(context, m.x, m.y, kFixedOne.raw() * dir));
    fell = candidate.status < 0;
  }
  if (fell) {
    // The tumbet stands in idle with the falling pose queued; the body motion step finds no ground
    // under it and the tick's transitions take it into the fall.
    undo.arm();
    context.capture(m);
    ZK_CHECK(context.entry != nullptr, "movement context holds its movement entry");
    ZK_TRY_WITH(context.entry->enter_movement_mode(m, MovementMode::kFalling, context.slot->context_byte,
                                                   false, 0, context),
                walk_service_failure);
    ZK_TRY_WITH(advance_prepared_movement(context, m, MovementMode::kIdle), walk_service_failure);
  } else if (next != m.mode) {
    undo.arm();
    ZK_TRY_WITH(advance_prepared_movement(context, m, next), walk_service_failure);
  }
  const auto blocked = mover_blocked_at(context.view, candidate.x, candidate.y);
  if (!blocked)
    return std::unexpected(walk_service_failure(PreparedServiceError::terrain_footprint(blocked.error())));
  if (!*blocked) {
    m.x = candidate.x;
    m.y = candidate.y;
    m.wake = 0;
  }
  m.probe_ground = 1;
  return fell;
}

// The resolved inputs of one step: an opposite pair held together counts as neither.
struct WalkInputs {
  bool left = false;
  bool right = false;
  bool up = false;
  bool down = false;

  static WalkInputs of(const MovementRecord& m, const MobilityControls& c) noexcept {
    return WalkInputs{m.walk_left != 0 && c.right == 0, c.right != 0 && m.walk_left == 0,
                      c.up != 0 && c.down == 0, c.down != 0 && c.up == 0};
  }
};

void count_holds(MobilityControls& c, const WalkInputs& in) noexcept {
  c.up_hold = next_hold_counter(c.up_hold, in.up);
  c.down_hold = next_hold_counter(c.down_hold, in.down);
}

void clear_latches(MovementRecord& m, MobilityControls& c) noexcept {
  m.walk_left = 0;
  c.up = 0;
  c.down = 0;
  c.right = 0;
}

}  // namespace

PreparedServiceError walk_step_service_error(const WalkStepError& e) noexcept {
  if (e.cause == WalkStepError::Cause::FootprintUnavailable)
    return PreparedServiceError::terrain_footprint(e.code);
  PreparedServiceError s;
  s.cause = PreparedServiceError::Cause::Terrain;
  s.terrain_flag = 1;
  s.search = GroundSearchLimitError{e.steps, e.limit};
  return s;
}

bool movement_entry_needs_clear_tail(MovementMode target) noexcept {
  return target == MovementMode::kWalking || target == MovementMode::kGettingUp ||
         mode_between(target, MovementMode::kJumpWindUp, MovementMode::kJumpLanding) ||
         target == MovementMode::kFalling;
}

bool movement_entry_allowed(const MovementRecord& record, MovementMode target, bool voice_drawn) noexcept {
  const MovementMode from = record.mode;
  switch (target) {
    case MovementMode::kWalking:
      return from == MovementMode::kIdle;
    case MovementMode::kGettingUp:
      // A flagged landing gets up from any thrown mode, but only with the voice its caller drew.
      if (record.landing_flag != 0) return voice_drawn && is_thrown_mode(from);
      return from == MovementMode::kLandedSliding;
    case MovementMode::kJumpWindUp:
      return from == MovementMode::kIdle || from == MovementMode::kWalking;
    case MovementMode::kJumpInAir:
      return from == MovementMode::kJumpWindUp;
    case MovementMode::kJumpLanding:
      return from == MovementMode::kJumpInAir || from == MovementMode::kFalling ||
             from == MovementMode::kParachute;
    case MovementMode::kFalling:
      return from == MovementMode::kIdle || from == MovementMode::kWalking ||
             from == MovementMode::kGettingUp || from == MovementMode::kJumpWindUp ||
             from == MovementMode::kJumpLanding;
    case MovementMode::kLandedSliding:
    case MovementMode::kFastFall:
      return thrown_entry_source(from);
    case MovementMode::kFlyingAfterImpact:
      return thrown_entry_source(from) || from == MovementMode::kDrowningPose;
    default:
      return false;
  }
}

std::uint32_t movement_entry_category(MovementMode target) noexcept {
  if (target == MovementMode::kGettingUp || is_thrown_mode(target)) return 10;
  if (target == MovementMode::kJumpInAir) return 11;
  return 9;
}

std::uint32_t movement_entry_sprite(const MovementRecord& record, MovementMode target,
                                    std::uint32_t captured_sprite) noexcept {
  switch (target) {
    case MovementMode::kWalking:
      return kSpriteWalking;
    case MovementMode::kGettingUp:
      if (record.landing_flag != 0) return kSpriteGetUpVoiced;
      return record.landing_speed >= kFastGetUpSpeed ? kSpriteGetUpFast : kSpriteGetUp;
    case MovementMode::kJumpWindUp:
      return kSpriteJumpWindUp;
    case MovementMode::kJumpInAir:
      return record.jump_kind == 0 && record.backflip != 0 ? kSpriteBackflip : kSpriteJump;
    case MovementMode::kJumpLanding: {
      if (record.mode == MovementMode::kParachute) return kSpriteParachuteLanding;
      if (captured_sprite == kSpriteHeldLandingFrom) return kSpriteHeldLanding;
      // The magnitude is taken in 64 bits so that the most negative speed counts as fast.
      const std::int64_t speed = record.vy < 0 ? -static_cast<std::int64_t>(record.vy) : record.vy;
      return speed >= kHardLandingSpeed ? kSpriteJumpLandingHard : kSpriteJumpLanding;
    }
    case MovementMode::kFalling:
      return kSpriteFalling;
    case MovementMode::kLandedSliding:
      return kSpriteLanded;
    case MovementMode::kFastFall:
      return kSpriteFastFall;
    case MovementMode::kFlyingAfterImpact:
      return kSpriteFlying;
    default:
      return 0;
  }
}

std::expected<std::uint32_t, PreparedServiceError> enter_movement_mode(
    MovementRecord& record, MovementMode target, std::uint32_t context_byte, bool voice_drawn,
    std::uint32_t voice_sound, MovementContext& context) {
  ZK_CHECK(context.slot != nullptr, "movement context holds its prepared slot");
  if (!movement_entry_allowed(record, target, voice_drawn))
    return std::unexpected(
        PreparedServiceError::unavailable_entry(mode_code(record.mode), mode_code(target)));
  if (movement_entry_needs_clear_tail(target) && record.entry_tail != 0)
    return std::unexpected(PreparedServiceError::unavailable_entry_tail(kEntryTailOffset, record.entry_tail));
  // The entry appends its first request at once, so its undo is armed from the start.
  RequestUndo undo(*context.slot);
  undo.arm();
  auto entered = perform_entry(record, target, context_byte, voice_sound, context);
  if (entered) undo.keep();
  return entered;
}

std::expected<std::uint32_t, PreparedServiceError> TumbetMovementEntry::enter_movement_mode(
    MovementRecord& record, MovementMode target, std::uint32_t context_byte, bool voice_drawn,
    std::uint32_t voice_sound, MovementContext& context) {
  return sim::enter_movement_mode(record, target, context_byte, voice_drawn, voice_sound, context);
}

MovementEntry* standard_movement_entry() noexcept {
  static TumbetMovementEntry entry;
  return &entry;
}

std::int32_t walk_table_offset(std::int32_t walk_cycle) noexcept {
  const std::uint32_t fraction = static_cast<std::uint32_t>(walk_cycle) & 0xFFFFu;
  return kWalkTable[(fraction * kWalkTable.size()) >> 16];
}

std::int32_t next_hold_counter(std::int32_t counter, bool held) noexcept {
  if (counter > 0) return counter - 1;
  return held ? counter : 0;
}

namespace {

// What a refused walking step puts back of its record and controls. The step works on both in
// place. The controls are saved whole (they are small). The record is saved only before the
// sideways walk, the one part of the step that changes the record and may still fail afterwards:
// the return to idle of a tumbet that stops changes the record only when it succeeds, and
// nothing after it can fail, and dropping or keeping the latches comes after every failure.
class WalkUndo {
 public:
  WalkUndo(MovementRecord& record, MobilityControls& controls) noexcept
      : record_(record), controls_(controls), controls_before_(controls) {}
  WalkUndo(const WalkUndo&) = delete;
  WalkUndo& operator=(const WalkUndo&) = delete;
  ~WalkUndo() {
    if (kept_) return;
    controls_ = controls_before_;
    if (record_before_) record_ = *record_before_;
  }
  void save_record() { record_before_ = record_; }
  void keep() noexcept { kept_ = true; }

 private:
  MovementRecord& record_;
  MobilityControls& controls_;
  MobilityControls controls_before_;
  std::optional<MovementRecord> record_before_;
  bool kept_ = false;
};

// The walking step inside the undo `outer` of the step that runs it, if any. Its own undo of the
// requests is armed only where the step may append (starting or stopping the walk, or the fall
// off a ledge); a step that keeps walking or standing saves no request.
std::expected<bool, CommonControlError> walk_within(MovementRecord& record, MobilityControls& controls,
                                                    MovementContext& context, bool commit,
                                                    RequestUndo* outer) {
  ZK_CHECK(context.slot != nullptr, "movement context holds its prepared slot");
  if (!walking_step_mode(record.mode)) {
    CommonControlError e;
    e.cause = CommonControlError::Cause::UnsupportedMode;
    e.mode = mode_code(record.mode);
    return std::unexpected(e);
  }
  RequestUndo undo(*context.slot, outer);
  WalkUndo walk_undo(record, controls);
  MovementRecord& m = record;
  MobilityControls& c = controls;
  const WalkInputs inputs = WalkInputs::of(m, c);
  count_holds(c, inputs);
  bool fell = false;
  if (!inputs.left && !inputs.right) {
    // A vertical input alone stands for no input: the branch that would give it a meaning in
    // the standing modes is not part of this game, and refusing it would stop the match.
    if (m.mode == MovementMode::kWalking) {
      undo.arm();
      auto stopped = advance_prepared_movement(context, m, MovementMode::kIdle);
      if (!stopped) {
        CommonControlError e;
        e.cause = CommonControlError::Cause::EntryService;
        e.service = stopped.error();
        return std::unexpected(e);
      }
    }
  } else if (m.mode == MovementMode::kIdle || m.mode == MovementMode::kWalking) {
    walk_undo.save_record();
    fell = ZK_TRY(walk_sideways(m, context, inputs.right ? 1 : -1, undo));
  }
  if (fell && commit) {
    m.walk_left = inputs.left ? 1 : 0;
    c.up = inputs.up ? 1u : 0u;
    c.down = inputs.down ? 1u : 0u;
    c.right = inputs.right ? 1u : 0u;
  } else {
    if (fell && m.fall_block != 0) {
      WalkingMovementError e;
      e.cause = WalkingMovementError::Cause::WalkingFallContinuation;
      return std::unexpected(walk_failure(e));
    }
    fell = false;
    clear_latches(m, c);
  }
  walk_undo.keep();
  undo.keep();
  return fell;
}

}  // namespace

std::expected<bool, CommonControlError> step_walking(MovementRecord& record, MobilityControls& controls,
                                                     MovementContext& context, bool commit) {
  return walk_within(record, controls, context, commit, nullptr);
}

std::expected<bool, CommonControlError> step_mobility_controls_within(MovementRecord& record,
                                                                      MobilityControls& controls,
                                                                      MovementContext& context, bool commit,
                                                                      RequestUndo* outer) {
  if (mode_between(record.mode, MovementMode::kAiming, MovementMode::kToolPose)) {
    count_holds(controls, WalkInputs::of(record, controls));
    clear_latches(record, controls);
    return false;
  }
  if (mode_between(record.mode, MovementMode::kMobilityPose, MovementMode::kParachute)) return false;
  return walk_within(record, controls, context, commit, outer);
}

std::expected<bool, CommonControlError> step_mobility_controls(MovementRecord& record,
                                                               MobilityControls& controls,
                                                               MovementContext& context, bool commit) {
  return step_mobility_controls_within(record, controls, context, commit, nullptr);
}

std::expected<bool, PreparedMovementError> enter_normal_mobility(MatchActorSlot& slot,
                                                                 const MoverCollisionView& view,
                                                                 bool settle) {
  MatchActorSlot s = slot;
  MovementContext context;
  context.slot = &s;
  context.view = view;
  context.capture(s.movement);
  MovementRecord m = s.movement;
  if (settle && (m.mode == MovementMode::kToolFlagCleared || m.mode == MovementMode::kJumpInAir ||
                 m.mode == MovementMode::kFalling || m.mode == MovementMode::kLandedSliding)) {
    ZK_TRY_WITH(
        context.entry->enter_movement_mode(m, MovementMode::kFastFall, s.context_byte, false, 0, context),
        PreparedMovementError::walking_service);
  }
  if (!mode_between(m.mode, MovementMode::kIdle, MovementMode::kFlyingAfterImpact)) {
    return std::unexpected(
        PreparedMovementError::walking_service(PreparedServiceError::profile(kNormalMobilityText)));
  }
  MobilityControls controls = s.controls;
  const bool fell =
      ZK_TRY_WITH(step_mobility_controls(m, controls, context, true), [](const CommonControlError& e) {
        return PreparedMovementError::with(PreparedMovementError::Cause::CommonControl, e);
      });
  s.movement = m;
  s.controls = controls;
  slot = s;
  return fell;
}

}  // namespace zk::sim
