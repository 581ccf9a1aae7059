// The contacted-body response. A contacted tumbet is answered on a copy of its slot, installed
// only when the whole answer succeeded.
#include "zk/sim/contact_response.h"

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/prepared_movement.h"
#include "zk/sim/sound_ids.h"

namespace zk::sim {

namespace {

// Scans from the newest entry back, because write_contact_velocity appends without replacing: with
// two entries for one identity, the later one wins. An empty result tells the caller to use its
// own fallback.
std::optional<std::array<std::int32_t, 2>> listed_velocity(const ContactWorld& w, std::uint64_t identity) {
  for (auto it = w.velocities.rbegin(); it != w.velocities.rend(); ++it) {
    if (it->identity == identity) return it->velocity;
  }
  return std::nullopt;
}

// The order of the tests matters: the pointers and the range are checked before the slot is
// indexed. A world without an editor counts as having no actor, even for reads.
bool actor_in_world(const ContactWorld& w, std::uint64_t index) {
  return w.slots != nullptr && w.editor != nullptr && index < kActorSlots && (*w.slots)[index].occupied();
}

// The blast impulse as the tumbet feels it: scaled by its launch factor.
Fixed felt_impulse(const ContactImpulse& impulse, const MovementRecord& m) noexcept {
  // All values are raw fixed point, so a factor of 0.5 turns an impulse of 4.0 into 2.0.
  return Fixed::from_raw(impulse.impulse) * Fixed::from_raw(m.motion_scale);
}

// A fast-fall impulse catches the tumbet only from more than 8.0 pixels above it and within a
// slope of less than one pixel across per pixel down.
bool catches_falling(const ContactImpulse& impulse, const MovementRecord& m) noexcept {
  // y grows downward, so a positive difference puts the impulse below the tumbet. The subtraction
  // is widened to 64 bits first so that distant points cannot overflow it.
  const std::int64_t below = static_cast<std::int64_t>(impulse.y) - m.y;
  // Exactly 8.0 pixels is not enough. Returning here also keeps the divisor below positive.
  if (impulse.kind != 11 || below <= (8.0_fx).raw()) return false;
  // The quotient is itself in raw units: 5 pixels across and 10 down gives 0.5 and catches, while
  // 10 across and 10 down gives exactly 1.0 and does not.
  const std::int64_t slope = ((static_cast<std::int64_t>(impulse.x) - m.x) * Fixed::kRawOne) / below;
  return slope > -kFixedOne.raw() && slope < kFixedOne.raw();
}

}  // namespace

// For a registry body only a listed velocity counts here; without one the caller gets its
// fallback, not the body's own velocity as in read_contact_velocity.
std::array<std::int32_t, 2> read_actor_velocity(const ContactWorld& w, std::uint64_t index,
                                                const std::array<std::int32_t, 2>& fallback) {
  if (w.kind == ContactKind::Actor && actor_in_world(w, index)) {
    const MovementRecord& m = (*w.slots)[index].movement;
    return {m.vx, m.vy};
  }
  if (w.kind == ContactKind::RegistryBody && index < w.bodies.size()) {
    if (auto v = listed_velocity(w, w.bodies[index].identity)) return *v;
  }
  return fallback;
}

std::array<std::int32_t, 2> read_contact_velocity(const ContactWorld& w) {
  if (w.kind == ContactKind::RegistryBody && w.index < w.bodies.size()) {
    if (auto v = listed_velocity(w, w.bodies[w.index].identity)) return *v;
    return {w.bodies[w.index].body.vx, w.bodies[w.index].body.vy};
  }
  return read_actor_velocity(w, w.index, w.default_pair);
}

void write_contact_velocity(ContactWorld& w, const std::array<std::int32_t, 2>& velocity) {
  // Once respond_to_contacted_body has answered, later writes are dropped so they cannot replace
  // the velocities it set.
  if (w.responded) return;
  if (w.kind == ContactKind::Actor && actor_in_world(w, w.index)) {
    MovementRecord& m = w.editor->edit(w.index).movement;
    m.vx = velocity[0];
    m.vy = velocity[1];
  } else if (w.kind == ContactKind::RegistryBody && w.index < w.bodies.size()) {
    // A full list drops the velocity and raises the flag, since this function returns no error.
    if (w.velocities.size() >= kContactVelocityLimit) {
      w.velocity_overflow = true;
    } else {
      w.velocities.push_back(ContactVelocityEntry{w.bodies[w.index].identity, velocity});
    }
  } else {
    // Also taken when the index is out of range or its slot is vacant; read_contact_velocity then
    // hands the same pair back.
    w.default_pair = velocity;
  }
}

// An absent actor counts as success and changes nothing. The slot is edited only at the end, so a
// failed mode change leaves it as it was.
std::expected<void, PreparedServiceError> set_contacted_fall_speed(ContactWorld& w, std::uint64_t actor,
                                                                   std::int32_t speed) {
  if (!actor_in_world(w, actor)) return {};
  MatchActorSlot copy = (*w.slots)[actor];
  if (copy.movement.mode != MovementMode::kFastFall) {
    ZK_CHECK(w.entry != nullptr, "contact world holds its movement entry");
    MovementContext context;
    context.slot = &copy;
    context.entry = w.entry;
    context.capture(copy.movement);
    MovementRecord m = copy.movement;
    ZK_TRY(w.entry->enter_movement_mode(m, MovementMode::kFastFall, copy.context_byte, false, 0, context));
    copy.movement = m;
  }
  // Set after the mode change, so these speeds replace whatever entering the mode left in the
  // record.
  copy.movement.vx = 0;
  copy.movement.vy = speed;
  w.editor->edit(actor) = copy;
  return {};
}

std::expected<bool, PreparedServiceError> respond_to_contacted_body(ContactWorld& w, ContactImpulse& impulse,
                                                                    std::int32_t axis,
                                                                    std::array<std::int32_t, 2>& pair,
                                                                    EngineRandom* random) {
  // Cleared first, so a declined or failed response leaves write_contact_velocity open again.
  w.responded = false;
  if (w.kind == ContactKind::RegistryBody) {
    if (w.index >= w.bodies.size()) return false;
    const ContactedRegistryBody& body = w.bodies[w.index];
    if (!body.responds) return false;
    MovingBody b = body.body;
    // Starting from the newest listed velocity lets a second contact build on the result of the
    // first instead of on the body's old motion.
    if (auto v = listed_velocity(w, body.identity)) {
      b.vx = (*v)[0];
      b.vy = (*v)[1];
    }
    auto r = two_body_contact_response(impulse.mover, b, axis);
    if (!r) return std::unexpected(PreparedServiceError::profile("contacted body response"));
    // Checked before any output is written, so a full list leaves pair and impulse.result
    // untouched.
    if (w.velocities.size() >= kContactVelocityLimit)
      return std::unexpected(PreparedServiceError::request_capacity());
    w.velocities.push_back(ContactVelocityEntry{body.identity, {r->b.vx, r->b.vy}});
    pair = {r->b.vx, r->b.vy};
    impulse.result = {r->a.vx, r->a.vy};
    w.responded = true;
    return true;
  }

  if (!actor_in_world(w, w.index)) return false;
  MatchActorSlot copy = (*w.slots)[w.index];
  MovementRecord& m = copy.movement;
  // The mover keeps its velocity unless the two-body exchange at the end replaces it. This is set
  // even when the function then returns false.
  impulse.result = {impulse.mover.vx, impulse.mover.vy};
  if (impulse.kind == 10 && is_thrown_mode(impulse.target_mode)) {
    // A held body takes no push, but it can still change mode and speak below.
    if (m.body_held == 0) {
      m.vx = (Fixed::from_raw(m.vx) + felt_impulse(impulse, m)).raw();
    }
    // Draws come from a copy of the generator, stored back only once the voice request is
    // accepted, so a failure does not advance the caller's sequence.
    EngineRandom drawn = random != nullptr ? *random : EngineRandom{};
    if (m.mode != impulse.target_mode) {
      ZK_CHECK(w.entry != nullptr, "contact world holds its movement entry");
      MovementContext context;
      context.slot = &copy;
      context.entry = w.entry;
      MovementRecord working = m;
      ZK_TRY(enter_get_up(working, context, impulse.target_mode, random != nullptr ? &drawn : nullptr));
      m = working;
    }
    if (random != nullptr) {
      // Only the low eight bits of the draw count: 0x1FF becomes 255 before the remainder selects
      // the offset from the first voice.
      const std::uint32_t voice = kVoiceBumpFirst + (drawn.draw() & 0xFFu) % kVoiceBumpCount;
      if (!copy.append_request(kRequestVoice, m.team, voice, 1)) {
        return std::unexpected(PreparedServiceError::request_capacity());
      }
      *random = drawn;
    }
    w.editor->edit(w.index) = copy;
    pair = read_actor_velocity(w, w.index, pair);
    w.responded = true;
    return true;
  }
  if (catches_falling(impulse, m)) {
    // This call makes and installs its own copy of the slot; the local one is discarded.
    ZK_TRY(set_contacted_fall_speed(w, w.index, impulse.speed));
    pair = read_actor_velocity(w, w.index, pair);
    w.responded = true;
    return true;
  }
  // The range test relies on the declared order of the modes: one inserted between kFalling and
  // kFlyingAfterImpact would start to respond as well.
  if (m.mode != MovementMode::kJumpInAir &&
      !(m.mode >= MovementMode::kFalling && m.mode <= MovementMode::kFlyingAfterImpact))
    return false;
  auto r = two_body_contact_response(impulse.mover, MovingBody{m.vx, m.vy, w.actor_mass, 0}, axis);
  if (!r) return std::unexpected(PreparedServiceError::profile("contacted body response"));
  m.vx = r->b.vx;
  m.vy = r->b.vy;
  w.editor->edit(w.index) = copy;
  pair = {r->b.vx, r->b.vy};
  impulse.result = {r->a.vx, r->a.vy};
  w.responded = true;
  return true;
}

// Makes the same choices in the same order as the actor half of respond_to_contacted_body, but
// only reports them and writes nothing. The conditions are repeated in both, so a change to one
// must be made in the other.
ActorResponseDecision decide_actor_response(const MovementRecord& m, const ContactImpulse& impulse,
                                            std::int32_t axis, std::int32_t actor_mass) noexcept {
  ActorResponseDecision out;
  if (impulse.kind == 10 && is_thrown_mode(impulse.target_mode)) {
    out.kind = ActorResponseDecision::Kind::Blast;
    if (m.body_held == 0) {
      out.impulse = felt_impulse(impulse, m).raw();
    }
    out.enters_mode = m.mode != impulse.target_mode;
    out.target_mode = impulse.target_mode;
    return out;
  }
  if (catches_falling(impulse, m)) {
    out.kind = ActorResponseDecision::Kind::FastFall;
    out.speed = impulse.speed;
    return out;
  }
  if (m.mode != MovementMode::kJumpInAir &&
      !(m.mode >= MovementMode::kFalling && m.mode <= MovementMode::kFlyingAfterImpact))
    return out;
  auto r = two_body_contact_response(impulse.mover, MovingBody{m.vx, m.vy, actor_mass, 0}, axis);
  if (!r) {
    out.kind = ActorResponseDecision::Kind::Failed;
    // Passes on the exchange's own error, where respond_to_contacted_body substitutes a profile
    // error.
    out.error = r.error();
    return out;
  }
  out.kind = ActorResponseDecision::Kind::Exchange;
  out.velocities = *r;
  return out;
}

// Presence is judged by the flag alone, so a stored coefficient of zero is a valid result.
std::expected<std::uint32_t, PreparedServiceError> attached_coefficient_c8(const MatchActorSlot& slot) {
  if (slot.context.rope_coefficient_present == 0) {
    return std::unexpected(PreparedServiceError::profile("attached coefficient C8"));
  }
  return slot.context.rope_coefficient;
}

}  // namespace zk::sim
