// The physics tick of one body and the plain contact rule. The swept move, the gravity-and-wind step
// and the rest check are the simulation's shared body steps; this file gives them the staged
// collision context as their probe and adds what only the engine's bodies do: the water skip, the
// contact rules and the momentum exchange with tumbets.
#include "zk/engine/body_physics.h"

#include <algorithm>
#include <optional>

#include "zk/base/try.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/staged_collision.h"
#include "zk/sim/body_sweep.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/launch.h"
#include "zk/sim/launched_body.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/random.h"

namespace zk::engine {

namespace {

using sim::operator""_fx;

constexpr std::int32_t bp_kOne = sim::kFixedOne.raw();
constexpr std::uint32_t bp_kFullTick = 0x10000;
constexpr std::uint32_t bp_kWaterBit = 0x400000;
constexpr std::int32_t bp_kWaterDrag = (0.8_fx).raw();
// A body entering water this fast and this flat skips off the surface.
constexpr std::uint32_t bp_kSkipMinSpeed = static_cast<std::uint32_t>((6.0_fx).raw());
constexpr std::uint32_t bp_kSkipMaxSink = static_cast<std::uint32_t>((8.0_fx).raw());
constexpr std::int32_t bp_kSpinRadius = (16.0_fx).raw();
constexpr std::int32_t bp_kSpeedLimit = (32.0_fx).raw();
constexpr std::uint32_t bp_kRestCycle = 13;

std::int32_t bp_mul(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 16);
}

std::int32_t bp_wrap(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

std::uint32_t bp_magnitude(std::int32_t v) noexcept {
  return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

std::uint64_t bp_speed(std::int32_t vx, std::int32_t vy) noexcept {
  return std::uint64_t{bp_magnitude(vx)} + bp_magnitude(vy);
}

ProjectilePhysicsError bp_error(ProjectilePhysicsError::Cause cause) noexcept {
  return ProjectilePhysicsError{cause, 0};
}

std::unexpected<ProjectilePhysicsError> bp_fail(ProjectilePhysicsError::Cause cause) noexcept {
  return std::unexpected(bp_error(cause));
}

// The candidate rows of a body's probes, and those of them that a probe near the body's position
// can meet. They stand while the rows, their flags and the body's mask stand: a body's tick takes
// them when the body is marked and again after each contact of a rule that may restage; an empty
// store is filled at the next probe. The terrain plan is taken with the rows and again with them,
// as such a rule may stage another context.
struct BpRows {
  // Probes at most this many whole pixels from the first one in both directions test the near
  // rows; a body moves less than that in a tick, and a probe farther away tests them all.
  static constexpr std::int32_t kReach = 64;

  explicit BpRows(const StagedCollisionContext& staged) noexcept : terrain(staged_terrain_plan(staged)) {}

  std::optional<std::uint64_t> all{};  // staged_row_candidates for the body's mask
  bool centred = false;                // the near rows are taken around (x, y)
  std::int64_t x = 0;                  // whole pixels
  std::int64_t y = 0;
  // Kept as the probe takes it, so that each probe copies a value written before it rather than
  // one it has just assembled.
  std::optional<std::uint64_t> near{};
  // The terrain plan of the body's footprint, which stands as long as the footprint and the
  // terrain do.
  StagedTerrainPlan terrain;

  // After a contact rule, which may have changed the rows, their flags or the whole context.
  void reset(const StagedCollisionContext& staged) noexcept {
    all.reset();
    centred = false;
    terrain = staged_terrain_plan(staged);
  }
};

// The staged context as the probe of the shared body steps: it keeps the contact of the last probe.
class BpStagedProbe final : public sim::BodyProbe {
 public:
  BpStagedProbe(const StagedCollisionContext& staged, const sim::PhysicalBody& body, BpRows& rows)
      : staged_(staged), body_(body), rows_(rows) {}

  sim::BodyProbeAnswer probe_at(std::int32_t x, std::int32_t y) override {
    if (!rows_.all) rows_.all = staged_row_candidates(staged_, static_cast<std::uint32_t>(body_.mask));
    const std::int64_t px = x >> 16;
    const std::int64_t py = y >> 16;
    if (!rows_.centred) {
      rows_.near = staged_rows_within(staged_, *rows_.all, x, y, BpRows::kReach);
      rows_.x = px;
      rows_.y = py;
      rows_.centred = true;
    }
    const bool near = px - rows_.x <= BpRows::kReach && rows_.x - px <= BpRows::kReach &&
                      py - rows_.y <= BpRows::kReach && rows_.y - py <= BpRows::kReach;
    const auto r =
        staged_collision_overlap(staged_, body_, x, y, near ? rows_.near : rows_.all, rows_.terrain);
    if (!r) return sim::BodyProbeAnswer::Failed;
    if (!r->has_value()) {
      contact_.reset();
      return sim::BodyProbeAnswer::Free;
    }
    // Field by field: the answer was just written field by field, and a copy of the whole
    // contact would read it back in wider pieces than were stored.
    const StagedContact& met = **r;
    contact_.emplace(StagedContact{met.partner, met.partner_vx, met.partner_vy, met.category});
    return sim::BodyProbeAnswer::Contact;
  }
  [[nodiscard]] const std::optional<StagedContact>& contact() const noexcept { return contact_; }

 private:
  const StagedCollisionContext& staged_;
  const sim::PhysicalBody& body_;
  BpRows& rows_;
  std::optional<StagedContact> contact_{};
};

bool bp_rest_check_due(const BodyTickEnvironment& environment) noexcept {
  const auto cycle = static_cast<std::int32_t>(environment.tick + environment.rest_stagger);
  return cycle % static_cast<std::int32_t>(bp_kRestCycle) == 0;
}

// Step 5: water. True when the body is in water after it (and step 6 is left out).
std::expected<bool, ProjectilePhysicsError> bp_water(sim::PhysicalBody& body,
                                                     const BodyTickEnvironment& environment,
                                                     const StagedCollisionContext& staged, BpRows& rows,
                                                     BodyPhysicsOutcome& outcome) {
  const std::int32_t was_in_water = body.wet;
  body.wet = 0;
  body.force = 0;
  const bool below = (body.y >> 16) > environment.water_level;
  if (!below || (static_cast<std::uint32_t>(body.mask) & bp_kWaterBit) == 0) return false;

  if (was_in_water == 0) {
    const std::uint32_t h = bp_magnitude(body.vx);
    const std::uint32_t v = bp_magnitude(body.vy);
    if (3 * std::uint64_t{v} < h && h > bp_kSkipMinSpeed && v < bp_kSkipMaxSink) {
      const std::int32_t surface = bp_wrap(static_cast<std::int64_t>(environment.water_level) * 65536);
      BpStagedProbe probe(staged, body, rows);
      const sim::BodyProbeAnswer answer = probe.probe_at(body.x, surface);
      if (answer == sim::BodyProbeAnswer::Failed)
        return bp_fail(ProjectilePhysicsError::Cause::ContactPreparation);
      if (answer == sim::BodyProbeAnswer::Free) {
        body.y = surface;
        body.vy = bp_wrap(-static_cast<std::int64_t>(body.vy));
        body.vx = bp_mul(body.vx, bp_kWaterDrag);
        outcome.skipped_on_water = true;
        return false;
      }
    }
    outcome.entered_water = true;
  }
  body.vy = bp_wrap(static_cast<std::int64_t>(environment.gravity) + bp_mul(body.vy, bp_kWaterDrag));
  body.vx = bp_mul(body.vx, bp_kWaterDrag);
  body.wet = 1;
  return true;
}

ProjectilePhysicsError bp_sweep_error(sim::BodySweepFailure failure) noexcept {
  switch (failure) {
    case sim::BodySweepFailure::NoMagnitude:
      return bp_error(ProjectilePhysicsError::Cause::SweepSignedMagnitude);
    case sim::BodySweepFailure::PositionOverflow:
      return bp_error(ProjectilePhysicsError::Cause::SweepCoordinateOverflow);
    case sim::BodySweepFailure::ContactQuery:
      break;
  }
  return bp_error(ProjectilePhysicsError::Cause::SweepContactQuery);
}

// Step 7: the swept move of at most two passes, each ended by at most one contact.
std::expected<void, ProjectilePhysicsError> bp_sweep(sim::PhysicalBody& body, StagedCollisionContext& staged,
                                                     BpRows& rows, sim::EngineRandom& random,
                                                     BodyContactRule& rule, BodyPhysicsOutcome& outcome) {
  std::uint32_t r = bp_kFullTick;
  for (int pass = 1; pass <= 2; ++pass) {
    if (r > bp_kFullTick) return bp_fail(ProjectilePhysicsError::Cause::SweepRemainingFraction);
    BpStagedProbe probe(staged, body, rows);
    const auto stop = sim::sweep_body_pass(probe, body.x, body.y, body.vx, body.vy, r);
    if (!stop) return std::unexpected(bp_sweep_error(stop.error()));
    if (!*stop) return {};
    const StagedContact contact = *probe.contact();
    r -= static_cast<std::uint32_t>((std::uint64_t{(*stop)->used} * r) >> 16);
    outcome.contacts = static_cast<std::uint8_t>(outcome.contacts + 1);
    const auto direction = static_cast<ContactDirection>((*stop)->edge);
    const auto handled = rule.at_contact(body, contact, direction, staged, random);
    // The rows and the plan stand after a rule that only gives velocities: the candidates depend
    // on the rows' states, flags and categories, the near rows on their positions (and serve any
    // probe within reach of where they were taken), and the plan on the footprint and the terrain.
    if (rule.may_restage()) rows.reset(staged);
    if (!handled) return std::unexpected(handled.error());
    // A body its rule stopped (triggered) is not swept on: a second pass would only meet the same
    // contact again and run the rule a second time.
    if (r == 0 || body.enabled != 1) return {};
  }
  return {};
}

// Steps 5-6 without water: gravity and wind, probing with the tick's candidate rows.
std::expected<void, ProjectilePhysicsError> bp_gravity_and_wind(sim::PhysicalBody& body,
                                                                const BodyTickEnvironment& environment,
                                                                const StagedCollisionContext& staged,
                                                                ForceRoles roles, BpRows& rows) {
  const bool swapped = roles == ForceRoles::kSwapped;
  sim::BodyForces forces;
  forces.force_y = environment.gravity;
  forces.force_x = environment.wind;
  forces.gravity_factor = body.motion.a8;
  forces.percent_scale = swapped ? body.motion.a0 : body.motion.a4;
  forces.speed_scale = swapped ? body.motion.a4 : body.motion.a0;
  BpStagedProbe probe(staged, body, rows);
  const auto v =
      sim::apply_body_forces(probe, body.x, body.y, sim::BodyVelocity{body.vx, body.vy, body.force}, forces);
  if (!v) return bp_fail(ProjectilePhysicsError::Cause::ContactPreparation);
  body.vx = v->vx;
  body.vy = v->vy;
  body.force = v->forced;
  return {};
}

// Step 10, probing with the tick's candidate rows.
std::expected<void, ProjectilePhysicsError> bp_settle(sim::PhysicalBody& body,
                                                      const StagedCollisionContext& staged, BpRows& rows) {
  BpStagedProbe probe(staged, body, rows);
  // The rest words of the shared step: in water, an unused word, airborne.
  const auto rest = sim::settle_body_rest(
      probe, body.x, body.y, sim::BodyRest{body.vx, body.vy, {body.wet, 0, body.force}, body.sleeping});
  if (!rest) return bp_fail(ProjectilePhysicsError::Cause::ContactPreparation);
  body.force = rest->rest_words[2];
  body.sleeping = rest->wake;
  return {};
}

}  // namespace

std::string_view ProjectilePhysicsError::text() const noexcept {
  switch (cause) {
    case Cause::RemovedBody:
      return "match projectile physics: already removed body";
    case Cause::UnsupportedCategory:
      return "match projectile physics: unsupported contact category";
    case Cause::ContactPreparation:
      return "match projectile physics: contact preparation or force query";
    case Cause::SweepRemainingFraction:
      return "match projectile physics: sweep remaining fraction";
    case Cause::SweepSignedMagnitude:
      return "match projectile physics: sweep signed magnitude overflow";
    case Cause::SweepCoordinateOverflow:
      return "match projectile physics: sweep coordinate overflow";
    case Cause::SweepContactQuery:
      return "match projectile physics: sweep contact query";
    case Cause::AngularZeroDivisor:
      return "match projectile physics: angular zero divisor";
    case Cause::AngularQuotientOverflow:
      return "match projectile physics: angular quotient overflow";
  }
  return "match projectile physics: contact preparation or force query";
}

std::string ProjectilePhysicsError::message() const {
  return std::string(text());
}

std::expected<BodyPhysicsOutcome, ProjectilePhysicsError> step_body_physics(
    sim::PhysicalBody& body, const BodyTickEnvironment& environment, StagedCollisionContext& staged,
    sim::EngineRandom& random, BodyContactRule& rule, ForceRoles roles) {
  using Cause = ProjectilePhysicsError::Cause;
  BodyPhysicsOutcome outcome;
  // 1-2. Removed, inactive or suspended bodies.
  if (body.removed != 0) return bp_fail(Cause::RemovedBody);
  if (body.enabled != 1 || body.held90 != 0) return outcome;

  // 3. The rest check, every 13th tick staggered by slot.
  if (bp_rest_check_due(environment) || body.vx != 0 || body.vy != 0 || body.force != 0 || body.wet != 0) {
    body.sleeping = 0;
  } else if (body.sleeping != 0) {
    return outcome;
  }
  outcome.stepped = true;

  // 4. What the body already overlaps is ignored by its probes this tick; the marks give the
  // candidate rows of its probes.
  const auto marked = mark_initial_overlaps_near(staged, body, BpRows::kReach);
  if (!marked) return bp_fail(Cause::ContactPreparation);
  BpRows rows(staged);
  rows.all = marked->candidates;
  // The near rows are centred on the body's position rather than on its first probe: any centre
  // gives the probes within reach of it the same answers.
  rows.near = marked->near;
  rows.x = body.x >> 16;
  rows.y = body.y >> 16;
  rows.centred = true;

  // 5-6. Water, else gravity and wind.
  const bool in_water = ZK_TRY(bp_water(body, environment, staged, rows, outcome));
  if (!in_water) ZK_TRY(bp_gravity_and_wind(body, environment, staged, roles, rows));

  // 7. The swept move.
  ZK_TRY(bp_sweep(body, staged, rows, random, rule, outcome));

  // 8. Rolling spin.
  const auto spin = sim::rolling_spin_step(sim::RollingBody{
      body.vx, body.vy, bp_kSpinRadius, body.angular_phase, body.angular_velocity, body.angular_phase});
  if (!spin) {
    return bp_fail(spin.error().cause == sim::FixedDivisionError::Cause::DenominatorZero
                       ? Cause::AngularZeroDivisor
                       : Cause::AngularQuotientOverflow);
  }
  body.angular_velocity = spin->increment;
  body.angular_phase = spin->angle;

  // 9. The speed clamp, after the move.
  body.vx = std::clamp(body.vx, -bp_kSpeedLimit, bp_kSpeedLimit);
  body.vy = std::clamp(body.vy, -bp_kSpeedLimit, bp_kSpeedLimit);

  // 10. Settle.
  ZK_TRY(bp_settle(body, staged, rows));
  return outcome;
}

std::expected<BodyPhysicsOutcome, ProjectilePhysicsError> step_plain_body(
    ProjectileRecord& record, const BodyTickEnvironment& environment, StagedCollisionContext& staged,
    sim::EngineRandom& random) {
  PlainContactRule rule;
  return step_body_physics(record.body, environment, staged, random, rule, ForceRoles::kNamed);
}

std::expected<void, ProjectilePhysicsError> apply_gravity_and_wind(sim::PhysicalBody& body,
                                                                   const BodyTickEnvironment& environment,
                                                                   const StagedCollisionContext& staged,
                                                                   ForceRoles roles) {
  BpRows rows(staged);
  return bp_gravity_and_wind(body, environment, staged, roles, rows);
}

std::expected<void, ProjectilePhysicsError> settle_body(sim::PhysicalBody& body,
                                                        const StagedCollisionContext& staged) {
  BpRows rows(staged);
  return bp_settle(body, staged, rows);
}

std::expected<void, ProjectilePhysicsError> check_contact_category(std::uint8_t category) {
  if (category > kContactCategoryLimit)
    return std::unexpected(
        ProjectilePhysicsError{ProjectilePhysicsError::Cause::UnsupportedCategory, category});
  return {};
}

bool plain_trigger(sim::PhysicalBody& body, std::uint8_t category) noexcept {
  if (category > kContactCategoryLimit) return false;
  if (((static_cast<std::uint32_t>(body.profile.impact_mask) >> category) & 1u) == 0) return false;
  body.impact_vx = body.vx;
  body.impact_vy = body.vy;
  body.enabled = 0;
  body.detonating = 1;
  return true;
}

bool plain_ricochet(sim::PhysicalBody& body, ContactDirection direction, sim::EngineRandom& random) noexcept {
  sim::BodyContact& ricochet = body.contact;
  if (ricochet.present != kRicochetPresent) return false;
  const auto bit = static_cast<std::uint32_t>(direction);
  if (((static_cast<std::uint32_t>(ricochet.edge_mask) >> bit) & 1u) == 0) return false;
  if (ricochet.remaining != 0) {
    ricochet.remaining = bp_wrap(static_cast<std::int64_t>(ricochet.remaining) - 1);
    if (ricochet.remaining <= 0) {
      body.enabled = 0;
      body.detonating = 1;
      return true;
    }
  }
  const std::uint32_t roll = (random.draw() & 1023u) % 100u;
  if (ricochet.reverse_percent > static_cast<std::int32_t>(roll)) {
    const std::int64_t side = bp_magnitude(body.vy);
    body.vx = body.vx > 0 ? bp_wrap(-static_cast<std::int64_t>(body.vx) - side)
                          : bp_wrap(side - static_cast<std::int64_t>(body.vx));
  }
  return false;
}

std::expected<void, ProjectilePhysicsError> plain_contact_rule(sim::PhysicalBody& body,
                                                               const StagedContact& contact,
                                                               ContactDirection direction,
                                                               StagedCollisionContext& staged,
                                                               sim::EngineRandom& random) {
  ZK_TRY(check_contact_category(contact.category));
  if (plain_trigger(body, contact.category)) return {};
  if (plain_ricochet(body, direction, random)) return {};
  bounce_at_contact(body, contact, direction, staged);
  return {};
}

std::expected<void, ProjectilePhysicsError> PlainContactRule::at_contact(sim::PhysicalBody& body,
                                                                         const StagedContact& contact,
                                                                         ContactDirection direction,
                                                                         StagedCollisionContext& staged,
                                                                         sim::EngineRandom& random) {
  return plain_contact_rule(body, contact, direction, staged, random);
}

void bounce_at_contact(sim::PhysicalBody& body, const StagedContact& contact, ContactDirection direction,
                       StagedCollisionContext& staged) noexcept {
  if (push_tumbet_at_contact(body, contact.partner, direction, staged)) return;
  const std::int32_t friction = body.motion.bc;
  if (direction == ContactDirection::kUp || direction == ContactDirection::kDown) {
    body.vx = bp_mul(body.vx, friction);
    body.vy = bp_wrap(-static_cast<std::int64_t>(bp_mul(body.vy, body.motion.b8)));
  } else {
    body.vx = bp_wrap(-static_cast<std::int64_t>(bp_mul(body.vx, body.motion.b4)));
    body.vy = bp_mul(body.vy, friction);
  }
  finish_contact_bounce(body, contact, staged);
}

void finish_contact_bounce(sim::PhysicalBody& body, const StagedContact& contact,
                           StagedCollisionContext& staged) noexcept {
  if (bp_speed(body.vx, body.vy) < static_cast<std::uint64_t>(sim::kRestingSpeed)) {
    body.vx = 0;
    body.vy = 0;
  }
  std::int32_t pvx = contact.partner_vx;
  std::int32_t pvy = contact.partner_vy;
  if (bp_speed(pvx, pvy) < static_cast<std::uint64_t>(sim::kRestingSpeed)) {
    pvx = 0;
    pvy = 0;
  }
  if (contact.partner < kStagedActorRows) {
    StagedActorRow& row = staged.actor_rows[contact.partner];
    if (row.state != kActorRowEmpty) {
      row.vx = pvx;
      row.vy = pvy;
    }
    return;
  }
  for (StagedBodyEntry& entry : staged.bodies) {
    if (entry.index >= kProjectileTableCapacity || projectile_entity_id(entry.index) != contact.partner)
      continue;
    entry.vx = pvx;
    entry.vy = pvy;
    entry.marked = 1;
    return;
  }
}

bool push_tumbet_at_contact(sim::PhysicalBody& body, std::uint64_t partner, ContactDirection direction,
                            StagedCollisionContext& staged) noexcept {
  if (partner >= kStagedActorRows) return false;
  StagedActorRow& row = staged.actor_rows[partner];
  if (row.state == kActorRowEmpty) return false;
  using sim::MovementMode;
  const bool tumbling = row.mode == sim::mode_code(MovementMode::kJumpInAir) ||
                        (row.mode >= sim::mode_code(MovementMode::kFalling) &&
                         row.mode <= sim::mode_code(MovementMode::kFlyingAfterImpact));
  if (!tumbling) return false;
  const sim::MovingBody mover{body.vx, body.vy, body.impulse94, body.motion.bc};
  // The tumbet's friction word is not read by the exchange; its restitution word rides there.
  const sim::MovingBody tumbet{row.vx, row.vy, row.weight, row.restitution};
  const auto exchanged = sim::two_body_contact_response(mover, tumbet, static_cast<std::int32_t>(direction));
  if (!exchanged) return false;
  body.vx = exchanged->a.vx;
  body.vy = exchanged->a.vy;
  row.vx = exchanged->b.vx;
  row.vy = exchanged->b.vy;
  return true;
}

}  // namespace zk::engine
