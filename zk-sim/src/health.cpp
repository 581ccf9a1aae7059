// Damage and the landing response. Both work on a copy of the slot (record, health, receipts and
// requests) and on a copy of the random word, and install them only when the whole step succeeded.
#include "zk/sim/health.h"

#include <algorithm>
#include <cstdlib>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/launched_body.h"
#include "zk/sim/prepared_movement.h"
#include "zk/sim/sound_ids.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim {

namespace {

// Lowers a tumbet's health, runs the after-effects of a hit and settles what a contact does to
// velocity, position and mode. respond_to_landing is the main path: thrown modes may take damage,
// journal particles and a voice, and then bounce, while ground modes bounce, stop or land by mode
// and edge. take_damage serves both direct hits and hard landings, and bounce_off_contact serves
// both kinds of mode. Random draws happen only on the branches that need them, so adding or moving
// one changes the later results of the same random word. The two team walks at the end stand apart
// and find the next team with a positive total.
constexpr std::int32_t kOnePixel = (1.0_fx).raw();
// A horizontal velocity beyond 0.4 pixels per tick turns the tumbet to face its motion.
constexpr std::int32_t kTurningSpeed = (0.4_fx).raw();
// Landing speeds up to 7.0 pixels per tick never hurt.
constexpr std::int32_t kHarmlessLandingSpeed = (7.0_fx).raw();

// A 16.16 value as the unsigned word of a request.
constexpr std::uint32_t request_word(Fixed v) noexcept {
  // The bits carry over unchanged: 7.0 becomes 0x00070000 and -1.0 becomes 0xFFFF0000.
  return static_cast<std::uint32_t>(v.raw());
}

// Negating in unsigned arithmetic avoids signed overflow. INT32_MIN has no positive counterpart
// and comes back unchanged, so the result is still negative for that one input.
std::int32_t word_magnitude(std::int32_t v) noexcept {
  return v < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v;
}

// Fills the first free receipt; false when both are present.
bool fill_receipt(MatchActorSlot& s, std::uint32_t applied, std::uint32_t flag) {
  // The receipt records the request count and the health as they stand at the call. take_damage
  // therefore lowers the health first and appends its request afterwards: the receipt shows the
  // remaining health and the number of requests that preceded the damage request.
  for (HealthReceipt& r : s.health_receipts) {
    if (r.present != 0) continue;
    r = HealthReceipt{
        1,    static_cast<std::uint32_t>(s.request_count),       s.movement.team, s.movement.member, applied,
        flag, static_cast<std::uint32_t>(s.health.record.health)};
    return true;
  }
  return false;
}

// Subtracts `damage` and records the receipt and the kind-1059 request.
bool take_damage(MatchActorSlot& s, std::int32_t damage, std::uint32_t flag, std::uint32_t& applied_out) {
  // Changes s step by step and may return false halfway, with the receipt already filled. Callers
  // must pass a working copy and drop it on false.
  TumbetHealth& h = s.health.record;
  // Only the health that was there can be lost: with 20 health and 35 damage, applied is 20 and
  // the new health is 0. The receipt, the request and the total all use applied, not the damage
  // asked for.
  const std::int32_t applied = std::min(h.health, damage);
  // The subtraction runs in 64 bits so that no pair of words can overflow before the clamp.
  const std::int64_t after =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(h.health) - damage, 0, kHealthMaximum);
  const std::int32_t before = h.health;
  h.health = static_cast<std::int32_t>(after);
  if (!fill_receipt(s, static_cast<std::uint32_t>(applied), flag)) {
    h.health = before;
    return false;
  }
  if (!s.append_request(kRequestDamage, s.movement.team, s.movement.member,
                        static_cast<std::uint32_t>(applied))) {
    return false;
  }
  h.damage_total += static_cast<std::uint32_t>(applied);
  // A new hit starts the acknowledgement progress over, but only for a tumbet already marked as
  // acknowledged.
  if (h.acknowledged != 0) h.acknowledge_progress = 0;
  applied_out = static_cast<std::uint32_t>(applied);
  return true;
}

PreparedMovementError contact_error(const MovementContactError& e) {
  return PreparedMovementError::with(PreparedMovementError::Cause::MovementContact, e);
}

}  // namespace

// Returns the health actually lost. Damage that has no effect is a success with 0, not an error;
// errors are kept for an unbound health record and for full receipts or requests.
std::expected<std::uint32_t, PreparedMovementError> apply_tumbet_damage(MatchActorSlot& slot,
                                                                        std::int32_t damage, bool flag) {
  if (slot.health.bound != 1) {
    return std::unexpected(
        PreparedMovementError::walking_service(PreparedServiceError::profile("match health binding")));
  }
  const TumbetHealth& h = slot.health.record;
  // A set flag overrides the damage guard but not the other two conditions, so a tumbet without
  // health never gets a second receipt.
  if (damage <= 0 || h.health <= 0 || (h.damage_guard != 0 && !flag)) return 0u;
  MatchActorSlot s = slot;
  std::uint32_t applied = 0;
  // The receipt and request are written to the copy s, which replaces the slot only after both
  // fit. A body held by a tool is marked with 0 in the receipt, every other mode with 1.
  if (!take_damage(s, damage, s.movement.mode == MovementMode::kToolBodyHeld ? 0u : 1u, applied)) {
    // take_damage does not say which list was full, so a lack of free receipts is reported as
    // request capacity too.
    return std::unexpected(PreparedMovementError::walking_service(PreparedServiceError::request_capacity()));
  }
  slot = s;
  return applied;
}

// Runs one tick of the effects that follow a hard landing. On refusal neither health nor the
// requests change, and the countdown does not run either, because the return comes before both.
std::expected<void, PreparedServiceError> step_health_effects(const MovementRecord& record,
                                                              TumbetHealth& health, MatchActorSlot& prepared,
                                                              bool forced) {
  TumbetHealth h = health;
  // The fall mark is set on the tumbet whose turn it is, so refusing the step while it is set would
  // fail nearly every tick of a turn. An active fall owns the accumulator and the speed instead:
  // unless forced, they are left as they are and only the countdown runs.
  if (forced || record.fall_block == 0) {
    // A nonzero rest word drops the progress toward the next particle but leaves the speed alone,
    // so the effect starts again from an empty accumulator once the word is zero.
    if (record.rest_words[0] != 0) {
      h.effect_accumulator = 0;
    } else {
      const std::int32_t speed = h.effect_speed;
      std::uint32_t accumulator = h.effect_accumulator + static_cast<std::uint32_t>(speed / 4);
      // Every full turn of the accumulator journals two requests; all of them must fit before the
      // first is written, so that a refusal leaves the slot as it was.
      const std::uint64_t turns = accumulator > 0xFFFFu ? ((accumulator - 0x10000u) >> 16) + 1 : 0;
      // Testing first keeps the unsigned subtraction from wrapping to a huge number of free places
      // if the count is at or beyond the limit.
      const std::uint64_t free_requests =
          prepared.request_count >= kSlotRequestLimit ? 0 : kSlotRequestLimit - prepared.request_count;
      if (turns * 2 > free_requests) return std::unexpected(PreparedServiceError::request_capacity());
      for (std::uint64_t i = 0; i < turns; ++i) {
        // Place and motion go in as a pair, place first. The particle starts 7.0 pixels below the
        // tumbet, since y grows downward, and its motion uses the speed from before this tick's
        // decay.
        const bool appended =
            prepared.append_request(kRequestFallParticle, static_cast<std::uint32_t>(record.x),
                                    static_cast<std::uint32_t>(record.y) + request_word(7.0_fx),
                                    kSpriteHealthEffectParticle) &&
            prepared.append_request(kRequestFallParticleMotion, request_word(12.0_fx),
                                    static_cast<std::uint32_t>(speed),
                                    static_cast<std::uint32_t>(speed / 20));
        ZK_CHECK(appended, "health effect requests fit the checked capacity");
      }
      // Removes the whole turns and keeps the rest for the next tick: 0x12345 holds one turn and
      // leaves 0x2345.
      accumulator -= static_cast<std::uint32_t>(turns << 16);
      h.effect_accumulator = accumulator;
      // The speed decays by 0.1 per tick; a speed of 0.1 or less stops.
      h.effect_speed = speed < (0.1_fx).raw() + 1 ? 0 : speed - (0.1_fx).raw();
    }
  }
  // The countdown runs even during an active fall. respond_to_landing sets it to 12 after an
  // impact voice and stays silent until it is back at 0.
  if (h.effect_countdown > 0) --h.effect_countdown;
  health = h;
  return {};
}

// Works out the velocity after a contact, first against another body and otherwise against
// terrain. record and pair change only on success. The random word may already have advanced when
// an error returns, so the caller passes a copy.
std::expected<void, MovementContactError> bounce_off_contact(MovementRecord& record, MovementContext& context,
                                                             const LandingContact& contact,
                                                             std::array<std::int32_t, 2>& pair,
                                                             EngineRandom& random) {
  using C = MovementContactError::Cause;
  MovementRecord m = record;
  // body_word holds the tick of the last turn, which limits turning to once in 11 ticks: after a
  // turn at tick 100, a contact at 110 changes nothing and one at 111 may. The tick is stored even
  // if the tumbet already faced that way, which starts the wait again.
  const auto facing_rule = [&](MovementRecord& r) {
    if (is_thrown_mode(r.mode) || r.mode == MovementMode::kJumpInAir || r.mode == MovementMode::kParachute)
      return;
    if (contact.tick - r.body_word < 11u) return;
    if (r.vx < -kTurningSpeed) {
      r.facing = -1;
      r.body_word = contact.tick;
    } else if (r.vx > kTurningSpeed) {
      r.facing = 1;
      r.body_word = contact.tick;
    }
  };

  if (contact.world != nullptr && contact.impulse != nullptr) {
    // The call writes into a copy, so when it declines the contact, the terrain bounce below still
    // starts from the caller's pair.
    std::array<std::int32_t, 2> filled = pair;
    auto handled = respond_to_contacted_body(*contact.world, *contact.impulse,
                                             static_cast<std::int32_t>(contact.edge), filled, &random);
    if (!handled)
      return std::unexpected(MovementContactError::with_service(C::ContactedHandler, handled.error()));
    if (*handled) {
      // A handled body contact replaces the terrain bounce completely: the velocity comes from the
      // impulse, and neither the friction nor the resting threshold below applies.
      m.vx = contact.impulse->result[0];
      m.vy = contact.impulse->result[1];
      m.body_head = filled;
      pair = filled;
      facing_rule(m);
      record = m;
      return {};
    }
  }

  const Fixed friction = Fixed::from_raw(m.tangent_scale);
  const Fixed vx = Fixed::from_raw(m.vx);
  const Fixed vy = Fixed::from_raw(m.vy);
  Fixed nvx, nvy;
  bool reflected = false;
  // Edges 1 and 3 are ceiling and floor, so the vertical speed turns round and the horizontal
  // speed only rubs. With a friction and a vertical scale of 0.5, a velocity of (2.0, 4.0) becomes
  // (1.0, -2.0).
  if (contact.edge == 1 || contact.edge == 3) {
    nvx = vx * friction;
    nvy = -(vy * Fixed::from_raw(m.vertical_scale));
    reflected = true;
  } else if (m.response != 0) {
    // At a side edge a responding body first tries to step past the obstacle, one pixel ahead and
    // one pixel up, then one pixel ahead and one down. The first free place wins, so climbing is
    // preferred. A horizontal speed of 0 counts as moving right.
    const std::int32_t px = m.vx >= 0 ? m.x + kOnePixel : m.x - kOnePixel;
    bool moved = false;
    for (const std::int32_t py : {m.y - kOnePixel, m.y + kOnePixel}) {
      auto blocked = mover_blocked_at(context.view, px, py);
      if (!blocked) {
        MovementContactError e = MovementContactError::with_service(
            C::BodyPosition, PreparedServiceError::terrain_footprint(blocked.error()));
        return std::unexpected(e);
      }
      if (!*blocked) {
        m.x = px;
        m.y = py;
        moved = true;
        break;
      }
    }
    if (moved) {
      // Stepping over the ledge costs a further 1/16 of the friction factor.
      nvx = vx * (friction * 30 / 32);
      // The step takes the place of the bounce, so the vertical speed stays and the horizontal
      // speed keeps its sign. With a friction of 1.0 the factor is 0.9375, and 4.0 becomes 3.75.
      nvy = vy;
      m.wake = 0;
      reflected = true;
    }
  }
  // A side that was not stepped over acts as a wall: the horizontal speed turns round and the
  // vertical speed rubs.
  if (!reflected) {
    nvx = -(vx * Fixed::from_raw(m.horizontal_scale));
    nvy = vy * friction;
  }
  // Bounces only shrink the speed by factors, so a threshold on the sum of both magnitudes brings
  // the body to a full stop. The sum is taken in 64 bits to keep large speeds from wrapping below
  // it.
  if (static_cast<std::int64_t>(word_magnitude(nvx.raw())) + word_magnitude(nvy.raw()) < kRestingSpeed) {
    nvx = Fixed{};
    nvy = Fixed{};
  }
  if (static_cast<std::int64_t>(word_magnitude(pair[0])) + word_magnitude(pair[1]) < kRestingSpeed)
    pair = {0, 0};
  m.body_head = pair;
  m.vy = nvy.raw();
  m.vx = nvx.raw();
  facing_rule(m);
  record = m;
  return {};
}

// Returns true when the contact went through bounce_off_contact and false when the tumbet was
// stopped with both velocities at zero. On an error the slot and the random word keep their old
// values.
std::expected<bool, PreparedMovementError> respond_to_landing(MovementContext& context, EngineRandom& random,
                                                              const LandingContact& contact) {
  ZK_CHECK(context.slot != nullptr, "movement context holds its prepared slot");
  MatchActorSlot& original = *context.slot;
  MatchActorSlot s = original;
  EngineRandom rnd = random;
  // Calls that reach the slot through the context now work on the copy. Restore puts the real
  // pointer back on each way out, including the early returns inside the ZK_TRY macros; otherwise
  // the context would point at a dead local.
  context.slot = &s;
  struct Restore {
    MovementContext& c;
    MatchActorSlot* p;
    ~Restore() { c.slot = p; }
  } restore{context, &original};

  // Movement changes go to m, while health and requests go straight to s. commit writes m over
  // s.movement, so anything stored only in s.movement before that is lost.
  MovementRecord m = s.movement;
  const auto commit = [&](bool result) -> std::expected<bool, PreparedMovementError> {
    s.movement = m;
    original = s;
    random = rnd;
    return result;
  };
  // Failures in the thrown branch are reported as dry motion service errors, those in the ground
  // branch as movement contact errors.
  const auto dry = [](const PreparedServiceError& e) {
    return std::unexpected(PreparedMovementError::dry_motion_service(e));
  };

  // A held pose is turned into a fast fall before the mode is classified, so the test below sees
  // the mode this entry left in m.
  if (m.mode == MovementMode::kHeldPose) {
    context.capture(m);
    ZK_CHECK(context.entry != nullptr, "movement context holds its movement entry");
    ZK_TRY_WITH(
        context.entry->enter_movement_mode(m, MovementMode::kFastFall, s.context_byte, false, 0, context),
        PreparedMovementError::dry_motion_service);
  }

  if (is_thrown_mode(m.mode)) {
    if (s.health.bound != 1) return dry(PreparedServiceError::profile("unbound fall health"));
    // h refers into s, so the health that take_damage lowers further down is seen through it at
    // once.
    TumbetHealth& h = s.health.record;
    const std::uint32_t u =
        static_cast<std::uint32_t>(word_magnitude(m.vx)) + static_cast<std::uint32_t>(word_magnitude(m.vy));
    const std::int32_t su = static_cast<std::int32_t>(u);
    // A sixth of the combined speed feeds the after-effect, up to a limit of 1.0: landing at (1.0,
    // 2.0) adds 0.5. step_health_effects spends this speed tick by tick.
    h.effect_speed = std::min(h.effect_speed + word_magnitude(su) / 6, kFixedOne.raw());
    m.idle_extra = std::max(m.idle_extra, word_magnitude(m.vx));
    m.landing_speed = std::max(m.landing_speed, word_magnitude(m.vy));
    // Only the speed into the surface can hurt: vertical on ceiling and floor, horizontal on the
    // sides.
    const std::int32_t f =
        (contact.edge == 1 || contact.edge == 3) ? word_magnitude(m.vy) : word_magnitude(m.vx);
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(f - kHarmlessLandingSpeed) *
                                                   static_cast<std::uint32_t>(m.context_flag));
    // Dropping the fraction leaves whole units, and each full 18 of them costs one point of
    // health. With a context_flag of 18, hitting at 10.0 gives (10.0 - 7.0) * 18 = 54 and so 3
    // damage. Below 7.0 the difference is negative, and a positive flag then yields no harm.
    const std::int32_t hi = product >> 16;
    if (hi >= 18) {
      if (h.health > 0 && h.damage_guard == 0) {
        // take_damage reads team, member and the rest of the movement from s, so the current m has
        // to be stored there first.
        s.movement = m;
        std::uint32_t applied = 0;
        if (!take_damage(s, hi / 18, 1, applied)) return dry(PreparedServiceError::request_capacity());
      }
      // The particle appears for any landing this hard, even if the guard or a health of zero
      // prevented the damage.
      const std::uint32_t particle = h.fall_variant != 0 ? kSpriteFallParticleVariant : kSpriteFallParticle;
      if (!s.append_request(kRequestFallParticle, static_cast<std::uint32_t>(m.x),
                            static_cast<std::uint32_t>(m.y + (7.0_fx).raw()), particle) ||
          !s.append_request(kRequestFallParticleMotion, request_word(12.0_fx), request_word(1.0_fx),
                            request_word(0.1_fx))) {
        return dry(PreparedServiceError::request_capacity());
      }
    }
    // A fast and nearly vertical fall onto category 18 ends at once in getting up. idle_extra
    // already includes this contact's horizontal speed, so at a vy of 10.0 the largest sideways
    // speed recorded must be below 0.5.
    if (contact.category == 18 && m.vy >= (8.0_fx).raw() && word_magnitude(m.vy / 20) > m.idle_extra) {
      m.landing_flag = 1;
      m.angular_velocity = 0;
      m.vy = 0;
      m.vx = 0;
      // The velocities are cleared before this because both capture and the mode entry are handed
      // m as it stands.
      context.capture(m);
      const std::uint32_t pose = kVoiceGetUpFirst + (rnd.draw() & 0xFFu) % kVoiceGetUpCount;
      ZK_CHECK(context.entry != nullptr, "movement context holds its movement entry");
      ZK_TRY_WITH(context.entry->enter_movement_mode(m, MovementMode::kGettingUp, s.context_byte, true, pose,
                                                     context),
                  PreparedMovementError::dry_motion_service);
      return commit(false);
    }
    if (u > request_word(3.0_fx) && h.effect_countdown == 0) {
      const std::uint32_t voice = kVoiceImpactFirst + (rnd.draw() & 0xFFu) % kVoiceImpactCount;
      if (!s.append_request(kRequestVoice, m.team, voice, 1))
        return dry(PreparedServiceError::request_capacity());
      h.effect_countdown = 12;
    }
    std::array<std::int32_t, 2> pair = m.body_head;
    if (auto r = bounce_off_contact(m, context, contact, pair, rnd); !r) {
      return dry(r.error().service);
    }
    // The speed left after the bounce decides between falling on and sliding, with 4.0 as the
    // border. A ceiling hit keeps its mode, and a mode already in force is not entered again.
    if (contact.edge != 1) {
      const MovementMode target =
          word_magnitude(m.vx) >= (4.0_fx).raw() ? MovementMode::kFastFall : MovementMode::kLandedSliding;
      if (m.mode != target) {
        ZK_TRY_WITH(enter_get_up(m, context, target, &rnd), PreparedMovementError::dry_motion_service);
      }
    }
    // bounce_off_contact leaves the facing of thrown modes alone, so the same 11-tick rule is
    // applied here, after the bounce and the possible change of mode.
    if (contact.tick - m.body_word >= 11u) {
      if (m.vx < -kTurningSpeed) {
        m.facing = -1;
        m.body_word = contact.tick;
      } else if (m.vx > kTurningSpeed) {
        m.facing = 1;
        m.body_word = contact.tick;
      }
    }
    return commit(true);
  }

  const MovementMode mode = m.mode;
  // A drowning tumbet sinks with whatever speed it went into the water with, and may meet the
  // ground under the water or a body on its way down. It has no landing of its own: the contact
  // only stops it where it is, so that a sinking tumbet never stops the match.
  if (mode == MovementMode::kDrowning || mode == MovementMode::kDrowningPose) {
    m.vx = 0;
    m.vy = 0;
    return commit(false);
  }
  // The range tests rely on the order of the MovementMode enumerators; a mode inserted inside a
  // range is accepted here without further notice.
  const bool ground_mode = (mode >= MovementMode::kIdle && mode <= MovementMode::kToolFlagCleared) ||
                           mode == MovementMode::kToolInUse || mode == MovementMode::kToolExit ||
                           (mode >= MovementMode::kToolPose && mode <= MovementMode::kJumpLanding) ||
                           mode == MovementMode::kParachute || mode == MovementMode::kFalling;
  if (!ground_mode) {
    MovementContactError e;
    e.cause = MovementContactError::Cause::UnsupportedMode;
    e.value = mode_code(mode);
    return std::unexpected(contact_error(e));
  }
  m.entry_tail = 0;
  m.body_mid = {0, 0};
  const auto base_response = [&]() -> std::expected<bool, PreparedMovementError> {
    std::array<std::int32_t, 2> pair = m.body_head;
    ZK_TRY_WITH(bounce_off_contact(m, context, contact, pair, rnd), contact_error);
    return commit(true);
  };
  // Only these four modes can land or be stopped by a ceiling; the other ground modes just bounce.
  const bool special = mode == MovementMode::kToolFlagCleared || mode == MovementMode::kJumpInAir ||
                       mode == MovementMode::kParachute || mode == MovementMode::kFalling;
  if (!special) return base_response();

  std::uint32_t edge = contact.edge;
  // A side hit while rising at 1.0 or faster bounces. A slower rise or a fall is treated as a
  // floor contact, so a vy of -2.0 bounces but -0.5 goes on to the floor test. This must precede
  // the rewrite of edge below.
  if ((edge == 2 || edge == 4) && m.vy <= (-1.0_fx).raw()) return base_response();
  if (edge == 2 || edge == 4) edge = 3;
  if (edge == 1) {
    if (mode == MovementMode::kJumpInAir && contact.category == 9) return base_response();
    m.vy = 0;
    m.vx = 0;
    m.angular_velocity = 0;
    const std::uint32_t voice = kVoiceBumpFirst + (rnd.draw() & 0xFFu) % kVoiceBumpCount;
    // If the voice does not fit, the whole response is refused, and the draw just made is dropped
    // with the copy.
    if (!s.append_request(kRequestVoice, m.team, voice, 1)) {
      return std::unexpected(contact_error(MovementContactError::with_service(
          MovementContactError::Cause::CeilingVoice, PreparedServiceError::request_capacity())));
    }
    return commit(false);
  }
  // Floor.
  const auto probe = [&](std::int32_t px, std::int32_t py) -> std::expected<bool, PreparedMovementError> {
    auto blocked = mover_blocked_at(context.view, px, py);
    if (!blocked) {
      return std::unexpected(contact_error(MovementContactError::with_service(
          MovementContactError::Cause::Position, PreparedServiceError::terrain_footprint(blocked.error()))));
    }
    return *blocked;
  };
  // Ground one pixel below means a real landing. A mode with its tool flag cleared stops without
  // changing mode; the others enter the landing while m still holds the impact velocity, which is
  // cleared only afterwards.
  if (ZK_TRY(probe(m.x, m.y + kOnePixel))) {
    if (mode != MovementMode::kToolFlagCleared) {
      if (auto r = advance_prepared_movement(context, m, MovementMode::kJumpLanding); !r) {
        return std::unexpected(contact_error(
            MovementContactError::with_service(MovementContactError::Cause::FullEntry, r.error())));
      }
    }
    m.vy = 0;
    m.vx = 0;
    m.angular_velocity = 0;
    return commit(false);
  }
  const std::int32_t original_y = m.y;
  m.y += kOnePixel;
  m.wake = 0;
  // The pixel below is known to be free here. The body keeps the shift only if its present place
  // is blocked: from a y of 100.0 it moves to 101.0 when stuck and otherwise stays at 100.0.
  if (!ZK_TRY(probe(m.x, original_y))) m.y = original_y;
  return base_response();
}

// Each call goes on where the last one stopped. Team numbers start at 1 and the walk wraps round:
// with 4 teams and current team 2, a k of 1 gives index 2, which is team 3, and a k of 4 comes
// back to team 2.
std::optional<std::uint8_t> NextLivingTeam::next() {
  while (!exhausted_ && k_ <= end_) {
    const std::uint64_t k = k_;
    ++k_;
    if (k == end_) exhausted_ = true;
    ZK_CHECK(teams_ > 0, "registered team count is positive");
    const std::uint64_t i = (k + current_ - 1) % teams_;
    ZK_CHECK(i < 6, "team index stays below six");
    if (totals_[i] > 0) return static_cast<std::uint8_t>(i + 1);
  }
  exhausted_ = true;
  return std::nullopt;
}

std::optional<std::uint8_t> next_living_team(LivingTeamIterator& it,
                                             const std::array<std::int32_t, 6>& totals, std::uint8_t current,
                                             std::uint64_t teams) {
  // No registered team leaves nothing to visit.
  if (teams == 0) it.exhausted = true;
  while (!it.exhausted && it.start <= it.end) {
    const std::uint64_t k = it.start;
    if (k == it.end) {
      // The end is included in the walk. Marking it here instead of stepping past it keeps start
      // from overflowing when end is the largest value.
      it.exhausted = true;
    } else {
      it.start = k + 1;
    }
    const std::uint64_t i = (k + current - 1) % teams;
    ZK_CHECK(i < totals.size(), "team index lies below six");
    if (totals[i] > 0) return static_cast<std::uint8_t>(i + 1);
  }
  it.exhausted = true;
  return std::nullopt;
}

}  // namespace zk::sim
