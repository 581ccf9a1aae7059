/*
 * Moves one weapon projectile through its flight step, from smoke puffs and sprite phase through
 * timers and homing to an explosion or a trail. weapon_flight_kind_step runs these in a fixed
 * order on the record in its context, and a failing step ends the whole step with its error. Puffs
 * and trails draw from the same effects random stream and share one fraction in the record, so
 * their order and number of draws matter. The journal is borrowed for short stretches, because the
 * engine services borrow it again for their own cues. A record that is removed by the end gives up
 * its task slot and is marked vacant; one still flying adds its position to the camera activity.
 */
#include "zk/engine/weapon_flight.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/homing_explosion.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/errors.h"
#include "zk/sim/launched_body.h"
#include "zk/sim/random.h"
#include "zk/sim/spawn_placement.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

namespace {

using base::TextError;

// Positions, velocities and rates are 16.16 fixed point, so 0x10000 is 1.0 and a shift right by 16
// gives the whole pixel.
constexpr std::int32_t wf_one = 0x10000;
constexpr std::int32_t wf_velocity_box = 16 * wf_one;
constexpr std::int32_t wf_water_trigger_bit = 1 << 22;

// Keeps the low 32 bits, so a sum that leaves the range wraps instead of being undefined:
// 0x80000000 becomes -2147483648. Callers add in 64 bits first.
[[nodiscard]] std::int32_t wf_wrap(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

[[nodiscard]] std::int32_t wf_clamp_box(std::int32_t v) noexcept {
  return std::clamp(v, -wf_velocity_box, wf_velocity_box);
}

[[nodiscard]] TextError wf_steering_error(const sim::FixedDivisionError& error) {
  const char* cause =
      error.cause == sim::FixedDivisionError::Cause::DenominatorZero ? "DivideByZero" : "QuotientOverflow";
  return TextError(std::string(kSteeringArithmeticPrefix) + cause);
}

// A kind-0 child (a fall sprite) in the fire children's data layout.
[[nodiscard]] FireChildRequest wf_fall_sprite(std::int32_t first, std::int32_t x, std::int32_t y,
                                              std::int32_t vx, std::int32_t vy, std::int32_t sprite,
                                              std::int32_t last) {
  // `first` goes into display and `last` into the age step, beside a fixed lifetime of 1.0. With
  // 1,310 as the step, about 50 steps add up to that lifetime.
  sim::EffectSpriteRequest request{};
  request.display = base::Fixed::from_raw(first);
  request.x = base::Fixed::from_raw(x);
  request.y = base::Fixed::from_raw(y);
  request.vx = base::Fixed::from_raw(vx);
  request.vy = base::Fixed::from_raw(vy);
  request.sprite = sprite;
  request.lifetime = base::Fixed::from_raw(wf_one);
  request.age_step = base::Fixed::from_raw(last);
  return FireChildRequest{FireChildRequest::FallSprite{request}};
}

[[nodiscard]] const weapons::ConfiguredWeapon& wf_descriptor(const KindStepContext& context,
                                                             const ProjectileRecord& record) {
  const std::span<const weapons::ConfiguredWeapon> descriptors = context.shared->descriptors;
  // An index outside the table stops the program here, whereas the flight words fall back to
  // defaults for such a weapon.
  ZK_CHECK(record.weapon < descriptors.size(), "flight weapon index inside the descriptor table");
  return descriptors[record.weapon];
}

// Step A: the smoke puffs of a body whose behaviour asks for them.
[[nodiscard]] std::expected<void, TextError> wf_flight_puffs(KindStepContext& context,
                                                             ProjectileRecord& record) {
  if ((record.behaviour() & kFlightPuffBit) == 0) return {};
  TrailPart::Motion& motion = record.trail.motion;
  const std::int64_t sum = std::int64_t{motion.fraction} + motion.rate;
  // The fraction saves up parts of a puff between ticks. A fraction of 0.5 and a rate of 1.0 make
  // 1.5, which gives one puff and leaves 0.5.
  if (sum >= wf_one) {
    const std::int64_t count = ((sum - wf_one) >> 16) + 1;
    motion.fraction = wf_wrap(sum - count * wf_one);
    sim::EngineRandom& effects = context.tail->random.effects;
    for (std::int64_t k = 0; k < count; ++k) {
      // Four draws for each puff, used in reverse: the last sets x and the first sets vy. Keep the
      // order, since it decides both the look and the state of the stream for later effects.
      const std::uint32_t r1 = effects.draw();
      const std::uint32_t r2 = effects.draw();
      const std::uint32_t r3 = effects.draw();
      const std::uint32_t r4 = effects.draw();
      // The masked draw spans 0 to just under 4.0, so the puff starts within two pixels of the
      // body. A draw of 0x8000 becomes 2.0 and lands exactly on it.
      const std::int32_t x = wf_wrap(std::int64_t{record.body.x} - 2 * wf_one + ((r4 << 2) & 0x3FFFCu));
      const std::int32_t y = wf_wrap(std::int64_t{record.body.y} - 2 * wf_one + ((r3 << 2) & 0x3FFFCu));
      // Each velocity part lies from -0.5 to just under 0.5.
      const std::int32_t vx = static_cast<std::int32_t>(r2 & 0xFFFFu) - 0x8000;
      const std::int32_t vy = static_cast<std::int32_t>(r1 & 0xFFFFu) - 0x8000;
      const FireChildRequest puff = wf_fall_sprite(12 * wf_one, x, y, vx, vy, kFlightPuffSprite, 1'310);
      ZK_TRY(child_emission_callback(context, ChildEmission::fire_child(puff)));
    }
  } else {
    motion.fraction = static_cast<std::int32_t>(sum);
  }
  // The rate shrinks each tick down to 0, so the puffs thin out and then stop. The upper clamp
  // holds them to one whole unit a tick.
  motion.rate = std::clamp(motion.rate - kFlightPuffRateLoss, 0, wf_one);
  return {};
}

// Step B: the animation phase of a body drawn with a strike sprite.
[[nodiscard]] std::expected<void, TextError> wf_sprite_phase(ProjectileRecord& record,
                                                             const weapons::ConfiguredWeapon& weapon,
                                                             const FlightWeaponWords& words) {
  StrikeParts::Sprite& sprite = record.strike.sprite;
  if (sprite.present != 1) return {};
  std::int32_t phase = sprite.phase;
  const std::int32_t speed = sprite.speed;
  // A negative family means the words hold no sprite family, so just the two weapons named here
  // are accepted; others end in an error. Weapon 38 turns its sprite on fragments alone.
  if (words.sprite_family < 0) {
    if (weapon.id == 48) {
      // the Magic Bullet keeps its phase
    } else if (weapon.id == 38) {
      if (record.fragment != 0) phase = wf_wrap(std::int64_t{phase} + speed / 50);
    } else {
      return std::unexpected(TextError(kSpriteFamilyProfileText));
    }
  } else if (words.sprite_family <= 1) {
    // Variants 4, 5 and 6 select ever faster animation, and other variants leave the phase alone.
    // The division drops the remainder: speed 120 adds 1, 2 or 4.
    const std::int32_t v = words.sprite_variant - 4;
    if (v == 0) phase = wf_wrap(std::int64_t{phase} + speed / 100);
    if (v == 1) phase = wf_wrap(std::int64_t{phase} + speed / 50);
    if (v == 2) phase = wf_wrap(std::int64_t{phase} + speed / 25);
  } else if (words.sprite_family >= 3 && words.sprite_speed == 1) {
    phase = wf_wrap(std::int64_t{phase} + speed / 50);
  }
  sprite.present = 1;
  sprite.phase = phase;
  return {};
}

[[nodiscard]] bool wf_is_fuse_loop(std::uint32_t cue) noexcept {
  return std::find(kFuseLoopCues.begin(), kFuseLoopCues.end(), cue) != kFuseLoopCues.end();
}

void wf_put_word(std::array<std::uint8_t, 20>& payload, std::size_t at, std::uint32_t word) noexcept {
  // Lowest byte first, whatever the machine's own order: 0x00010000 is stored as 00 00 01 00. `at`
  // may be at most 16.
  for (std::size_t k = 0; k < 4; ++k) payload[at + k] = static_cast<std::uint8_t>(word >> (8 * k));
}

// Step E: the chant, a cue of the record's own entity with its owner's tag beside it. The 20 bytes
// are the cue itself (sound, cue kind, volume, pitch and a zero word), as every entity cue carries.
[[nodiscard]] std::expected<void, TextError> wf_chant(KindStepContext& context,
                                                      const ProjectileRecord& record) {
  const KindStepRegion<RequestJournal>::Borrow journal = context.shared->journal.borrow();
  // Waiting actor requests go into the journal ahead of the chant, which keeps the entries in the
  // order of their causes.
  ZK_TRY(flush_actor_requests_text(*journal, *context.actors));
  // Zero-filled, and the four writes below stop at byte 15, so the last word stays zero.
  std::array<std::uint8_t, 20> payload{};
  wf_put_word(payload, 0, kChantSound);
  wf_put_word(payload, 4, kChantCueKind);
  wf_put_word(payload, 8, static_cast<std::uint32_t>(wf_one));
  wf_put_word(payload, 12, static_cast<std::uint32_t>(wf_one));
  // The team sits in the low half and the member in the high half: team 2, member 3 becomes
  // 0x0000000300000002.
  const std::uint64_t owner = std::uint64_t{record.owner_team} | (std::uint64_t{record.owner_member} << 32);
  ZK_TRY_WITH(push_unowned_entity_effect(*journal, projectile_entity_id(context.index), record.order, owner,
                                         payload, kChantEffectKind),
              session_text);
  return {};
}

// Step F: homing, with the team's announcement when the delay runs out.
[[nodiscard]] std::expected<void, TextError> wf_homing(KindStepContext& context, WeaponFlightState& state,
                                                       WeaponFlightServices& services,
                                                       ProjectileRecord& record) {
  const SteeringResult steered = ZK_TRY(
      steer_toward_target(record.homing, {record.body.x, record.body.y}, {record.body.vx, record.body.vy},
                          record.in_water() != 0, record.trigger_mask(), services.steering_terrain()));
  record.body.vx = steered.velocity.x;
  record.body.vy = steered.velocity.y;
  // True just in the tick in which the delay reaches zero, so the announcement below is tried once
  // for each body.
  if (!steered.delay_ended) return {};
  const std::uint32_t team = record.owner_team;
  // A body without a valid team still steers but is not announced. The flag tested below then
  // limits the cue to one for each team while it stays set.
  if (team < 1 || team > state.team_count) return {};
  ZK_CHECK(team <= state.homing_announced.size(), "homing team inside the six announcement flags");
  if (state.homing_announced[team - 1] != 0) return {};
  {
    // The inner block ends this borrow before team_cue runs, because the engine's team_cue borrows
    // the journal itself.
    const KindStepRegion<RequestJournal>::Borrow journal = context.shared->journal.borrow();
    ZK_TRY(flush_actor_requests_text(*journal, *context.actors));
  }
  ZK_TRY(services.team_cue(team, kHomingAnnouncementSound, kHomingAnnouncementKind));
  // Set after the cue went through; a failed cue leaves the team unannounced.
  state.homing_announced[team - 1] = 1;
  return {};
}

// Step H: the trail of smoke in the air or bubbles in water.
[[nodiscard]] std::expected<void, TextError> wf_trail(KindStepContext& context, ProjectileRecord& record,
                                                      const weapons::ConfiguredWeapon& weapon,
                                                      const FlightWeaponWords& words) {
  const std::optional<TrailRule> rule = flight_trail_rule(record, weapon, words);
  if (rule) {
    const std::int32_t water_level = context.tail->entry_context.world_height;
    // All three must agree for smoke: neither water flag is set and the body's row lies above the
    // water level. Otherwise the water rate applies and bubbles are made.
    const bool above =
        record.submerged() == 0 && record.in_water() == 0 && (record.body.y >> 16) < water_level;
    std::vector<TrailEntry> entries;
    // This is the same fraction the puffs use, so for a body with both, what one leaves over
    // counts towards the other.
    accumulate_fragment_trail(record.trail.motion.fraction, *rule, above, context.tail->random.effects,
                              entries);
    for (const TrailEntry& entry : entries) {
      if (!entry.smoke) {
        // The high half of the draw picks one of three bubbles, numbered 1 to 3.
        const sim::NormalSceneEffect bubble{base::Fixed::from_raw(record.body.x),
                                            base::Fixed::from_raw(record.body.y), std::nullopt,
                                            ((entry.first >> 16) % 3) + 1};
        ZK_TRY(child_emission_callback(context, ChildEmission::scene_child(bubble)));
        continue;
      }
      // 100 percent gives 5,242 and 20 percent gives 1,048. The value ends up as the sprite's age
      // step, so a larger percentage ages the smoke in bigger steps.
      const std::int64_t lifetime = std::int64_t{rule->lifetime_percent} * 5'242 / 100;
      // Checked while still 64 bits wide, before the cast below could cut it off.
      if (lifetime < 0 || lifetime > std::numeric_limits<std::int32_t>::max()) {
        return std::unexpected(TextError(kTrailLifetimeText));
      }
      const std::int32_t vx = static_cast<std::int32_t>(entry.second & 0xFFFFu) - 0x8000;
      const std::int32_t vy = static_cast<std::int32_t>(entry.first & 0xFFFFu) - 0x8000;
      const FireChildRequest smoke = wf_fall_sprite(6 * wf_one, record.body.x, record.body.y, vx, vy,
                                                    rule->sprite, static_cast<std::int32_t>(lifetime));
      ZK_TRY(child_emission_callback(context, ChildEmission::fire_child(smoke)));
    }
  }
  // Runs with or without a trail rule. A body in water thus loses its remote value and is no
  // longer found by a remote burst.
  if (record.in_water() != 0) record.remote = 0;
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Homing.

sim::FixedPair avoid_terrain_heading(sim::FixedPair position, sim::FixedPair target, sim::FixedPair velocity,
                                     const SteeringTerrain& terrain) {
  const std::optional<sim::FixedDirection> to_target = sim::fixed_direction(
      wf_wrap(std::int64_t{target.x} - position.x), wf_wrap(std::int64_t{target.y} - position.y));
  const std::optional<sim::FixedDirection> heading = sim::fixed_direction(velocity.x, velocity.y);
  const bool moving = velocity.x != 0 || velocity.y != 0;
  std::int32_t angle = 0;
  std::int32_t speed = 0;
  // A body at rest keeps angle 0 and speed 0. The y part is negated because rows grow downwards
  // while the angle is measured with y upwards.
  if (moving && heading) {
    angle = sim::direction_angle(heading->unit_x, -heading->unit_y).value_or(0);
    speed = heading->length;
  }

  // The column above and below the body: the first solid probe says which side is closed.
  bool up = true;
  bool down = true;
  bool free = true;
  const std::int32_t column = position.x >> 16;
  const std::int32_t row = position.y >> 16;
  // The nearest rows come first and the upper one before the lower, so solid ground at both -5 and
  // 5 counts as above. After a find, exactly one of up and down stays true and names the solid
  // side.
  for (const std::int32_t offset : {-5, 5, -10, 10, -15, 15, -20, 20}) {
    if (!terrain.solid(column, row + offset)) continue;
    free = false;
    up = offset < 0;
    down = offset > 0;
    break;
  }

  // The look-ahead along the heading, 10 px a probe.
  std::int32_t n = to_target ? std::min(to_target->length >> 16, 300) : 0;
  std::int64_t reach = std::int64_t{n} << 16;
  const sim::FixedPair unit = sim::angle_direction(static_cast<sim::BinaryAngle>(angle));
  const std::int64_t step_x = std::int64_t{unit.x} * 10;
  const std::int64_t step_y = std::int64_t{unit.y} * 10;
  std::int64_t qx = position.x;
  std::int64_t qy = position.y;
  bool hit = false;
  for (;;) {
    if (terrain.solid(static_cast<std::int32_t>(qx >> 16), static_cast<std::int32_t>(qy >> 16))) {
      hit = true;
      break;
    }
    qx += step_x;
    qy += step_y;
    // n and reach drop by 20 for each step of 10 px, so only half the distance is searched. With
    // 300 px to the target there are at most 15 probes, from 0 to 140 px ahead.
    reach -= 20 * wf_one;
    n -= 20;
    if (n <= 0) break;
  }

  std::int64_t new_angle = angle;
  if (hit) {
    std::int64_t divisor = 700;
    // The sign sets the turning direction. With no solid found above or below, it is negative just
    // when target and motion are both to the right. With solid above, it is negative for motion to
    // the left; with solid below, for motion to the right.
    if (free) {
      if (std::int64_t{target.x} - position.x > 0 && velocity.x > 0) divisor = -700;
    } else if (velocity.x < 0 && !down) {
      divisor = -700;
    } else if (velocity.x <= 0 || up) {
      divisor = 700;
    } else {
      divisor = -700;
    }
    // What is left of reach makes near obstacles turn the body harder. From 300 px, a hit at the
    // first probe adds 19,660,800 / 700 = 28,086 to the angle, while a hit after ten clear probes
    // adds 9,362. With a reach of 0 the angle stays and just the speed changes.
    new_angle = angle + reach / divisor;
    // A hit sets the speed to 12.0 whatever it was before; on a clear path the old speed is kept.
    speed = 12 * wf_one;
  }
  const sim::FixedPair d =
      sim::angle_direction(static_cast<sim::BinaryAngle>(static_cast<std::uint64_t>(new_angle)));
  const std::int32_t vx = wf_wrap((std::int64_t{speed} * d.x) >> 16);
  // The two minus signs do not cancel, because the shift rounds down. A product of 0x18000 gives 2
  // here and would give 1 without them.
  const std::int32_t vy = wf_wrap(-((std::int64_t{speed} * -std::int64_t{d.y}) >> 16));
  return sim::FixedPair{wf_clamp_box(vx), wf_clamp_box(vy)};
}

// Works out the velocity for one tick and advances the homing record. The early returns hand back
// the velocity they were given, so inactive, delayed or expired homing leaves the flight alone.
std::expected<SteeringResult, TextError> steer_toward_target(HomingPart& homing, sim::FixedPair position,
                                                             sim::FixedPair velocity, bool in_water,
                                                             std::int32_t trigger_mask,
                                                             const SteeringTerrain& terrain) {
  SteeringResult result{velocity, false};
  if (homing.activity != kHomingActive) return result;
  // Water ends homing for a body whose mask has bit 22. The activity is cleared, so leaving the
  // water does not start it again here.
  if ((trigger_mask & wf_water_trigger_bit) != 0 && in_water) {
    homing.activity = 0;
    return result;
  }
  if (homing.delay != 0) {
    // The delay counts down by 20 a tick and stops at zero: 50, 30, 10, 0. The tick that reaches
    // zero does not steer yet; the next one does.
    homing.delay = std::max(homing.delay - 20, 0);
    result.delay_ended = homing.delay == 0;
    return result;
  }
  if (homing.duration == 0) return result;

  if (homing.kind == 1 || homing.kind == 2) {
    // The first steering tick takes over the body's velocity. From then on the record's own copy
    // is accelerated, so changes made to the body's velocity between ticks do not build up in the
    // steering.
    if (homing.initialized == 0) {
      homing.steered_vx = velocity.x;
      homing.steered_vy = velocity.y;
      homing.initialized = 1;
    }
    const sim::FixedPair target{homing.target_x, homing.target_y};
    const std::optional<sim::FixedDirection> toward = sim::fixed_direction(
        wf_wrap(std::int64_t{target.x} - position.x), wf_wrap(std::int64_t{target.y} - position.y));
    // Closer than one pixel there is no usable direction, so no pull is added.
    if (toward && toward->length > 0xFFFF) {
      // 1.0 close by, falling to 0.25 from 1,440 px on.
      const std::int64_t strength =
          std::max(std::int64_t{1'920} * wf_one - toward->length, std::int64_t{480} * wf_one) / 1'920;
      // Shifting by 15 instead of 16 doubles the pull, and clearing the low bit makes it exactly
      // twice the rounded product. At 960 px the strength is 0.5, so a target straight to the
      // right adds 1.0 to vx.
      const std::int64_t ax = ((std::int64_t{toward->unit_x} * strength) >> 15) & ~std::int64_t{1};
      const std::int64_t ay = ((std::int64_t{toward->unit_y} * strength) >> 15) & ~std::int64_t{1};
      const std::expected<sim::FixedPair, sim::FixedDivisionError> clamped =
          sim::limit_velocity(wf_wrap(homing.steered_vx + ax), wf_wrap(homing.steered_vy + ay));
      // On a failed division the stored steering velocity has not been touched yet.
      if (!clamped) return std::unexpected(wf_steering_error(clamped.error()));
      homing.steered_vx = clamped->x;
      homing.steered_vy = clamped->y;
      result.velocity = *clamped;
    }
    // Kind 2 passes the new velocity on to the terrain search and stores the answer, so the next
    // tick accelerates from the avoiding course.
    if (homing.kind == 2) {
      result.velocity =
          avoid_terrain_heading(position, target, {homing.steered_vx, homing.steered_vy}, terrain);
      homing.steered_vx = result.velocity.x;
      homing.steered_vy = result.velocity.y;
    }
  }
  homing.duration -= 20;
  // Clearing `initialized` with the end of the duration makes a later run start from the body's
  // velocity again.
  if (homing.duration <= 0) {
    homing.duration = 0;
    homing.initialized = 0;
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// Trails.

std::optional<TrailRule> flight_trail_rule(const ProjectileRecord& record,
                                           const weapons::ConfiguredWeapon& weapon,
                                           const FlightWeaponWords& words) {
  // The first matching rule wins, and an empty result means no trail. The values are the rate in
  // air, the rate in water, the smoke sprite and the lifetime percentage.
  const bool fragment = record.fragment != 0;
  const std::uint8_t id = weapon.id;
  // In the air just the fragments of these two weapons smoke; in water both fragment and parent
  // leave bubbles.
  if (id == 6 || id == 8) return TrailRule{fragment ? 20 : 0, 50, 629, 100};
  if (id == 7 || id == 33) return TrailRule{0, 50, 629, 100};
  if (fragment && weapon.has_animal() && words.fragment_trail) {
    return TrailRule{weapon.animal.dry_trail, weapon.animal.wet_trail, 629, 100};
  }
  if (record.strike.payload.present == 1) {
    // A strike payload needs a sprite family to choose its trail, so a record without one stops
    // the program.
    ZK_CHECK(words.sprite_family >= 0, "checked strike payload");
    const weapons::StrikePayload& payload = weapon.strike.payload;
    if (words.sprite_family <= 1) {
      return TrailRule{payload.dry_trail, payload.wet_trail, payload.sprite, payload.trail_lifetime};
    }
    if (words.sprite_family == 2) return TrailRule{payload.dry_trail, payload.wet_trail, 629, 100};
    return words.sprite_speed == 1 ? TrailRule{5, 200, 631, 20} : TrailRule{0, 0, 629, 100};
  }
  if (id == 38) return TrailRule{0, 50, fragment ? 630 : 629, 100};
  // Fragments that no earlier rule covered leave a trail just for weapon 3, at a lower air rate
  // than its parent's 50.
  if (fragment) {
    if (id == 3) return TrailRule{20, 50, 629, 100};
    return std::nullopt;
  }
  if (id == 1 || id == 3) return TrailRule{50, 50, 629, 100};
  if (id == 5 || id == 37) return TrailRule{0, 50, 629, 100};
  return std::nullopt;
}

// Adds one step's share to the fraction and makes an entry for each whole unit. An air rate of 50
// gives 50 / 25 = 2 smoke entries a step; a water rate of 50 gives 50 / 200, one bubble every
// fourth step.
void accumulate_fragment_trail(std::int32_t& fraction, const TrailRule& rule, bool above,
                               sim::EngineRandom& effects, std::vector<TrailEntry>& entries) {
  const std::int64_t rate =
      above ? std::int64_t{rule.air_rate} * wf_one / 25 : std::int64_t{rule.water_rate} * wf_one / 200;
  std::int64_t sum = std::int64_t{fraction} + rate;
  while (sum >= wf_one) {
    if (above) {
      // Smoke takes two draws and a bubble one, so the state of the stream afterwards depends on
      // which side of the water level the body is.
      const std::uint32_t first = effects.draw();
      const std::uint32_t second = effects.draw();
      entries.push_back(TrailEntry{true, first, second});
    } else {
      entries.push_back(TrailEntry{false, effects.draw(), 0});
    }
    sum -= wf_one;
  }
  fraction = wf_wrap(sum);
}

// ---------------------------------------------------------------------------------------------
// The step.

std::expected<void, TextError> weapon_flight_kind_step(KindStepContext& context, WeaponFlightState& state,
                                                       WeaponFlightServices& services) {
  ProjectileRecord& record = *context.record;
  const weapons::ConfiguredWeapon& weapon = wf_descriptor(context, record);
  const FlightWeaponWords words =
      record.weapon < state.words.size() ? state.words[record.weapon] : FlightWeaponWords{};

  ZK_TRY(wf_flight_puffs(context, record));
  ZK_TRY(wf_sprite_phase(record, weapon, words));

  // Step C: the fuses and end conditions.
  const bool timer_mode = record.fragment == 0 && words.fuse_profile_tag != 2 && words.timer_option_tag != 2;
  // Kept from before the timers run, since the test below needs to see the fuse go from running to
  // zero in this very tick.
  const std::int32_t fuse_before = record.body.fuse1;
  const sim::BodyTickOutcome timers =
      sim::advance_body_timers(record.body, context.tail->random, sim::WorldLimits{context.removal_row},
                               timer_mode, words.timer_parameter != 0);
  // A fuse that has just run out silences its looping cue. Loops that are not in the fuse list go
  // on, and just the low byte of loop_present says whether one is playing.
  if (fuse_before != 0 && record.body.fuse1 == 0 && (record.animal.loop_present & 0xFFu) != 0 &&
      wf_is_fuse_loop(record.animal.loop_cue)) {
    record.animal.loop_present = 0;
  }

  if (timers.notice) ZK_TRY(services.fuse_beep(record, *timers.notice));
  if (timers.fuse2_started && record.fragment == 0 && weapon.id == kChantWeapon)
    ZK_TRY(wf_chant(context, record));
  // Homing comes before the explosion and the trail, so it also runs in the tick in which the
  // timers finish. A body that sank is not steered.
  if (!timers.sank && record.homing.present != 0) ZK_TRY(wf_homing(context, state, services, record));

  // A finished body explodes instead of leaving a trail.
  if (timers.finished) {
    ZK_TRY(services.explode(record, context.index));
  } else if (record.removed() == 0) {
    ZK_TRY(wf_trail(context, record, weapon, words));
  }

  // Step I.
  if (record.removed() == 0) {
    const KindStepRegion<CameraRegionRecord>::Borrow boxes = context.shared->activity.borrow();
    add_activity_point(*boxes, context.bounds, base::Fixed::from_raw(record.body.x),
                       base::Fixed::from_raw(record.body.y), record.in_water() != 0);
    return {};
  }
  {
    const KindStepRegion<RequestJournal>::Borrow journal = context.shared->journal.borrow();
    // Released before the record is marked vacant; if this fails, the error returns and the mark
    // is not written.
    ZK_TRY(release_task_slot(*journal, context.index, record.order));
  }
  // The ricochet word doubles as the vacancy mark, so the table entry counts as free from here on.
  record.ricochet() = kVacantRecordTag;
  return {};
}

// ---------------------------------------------------------------------------------------------
// The engine's services.

EngineFlightServices::EngineFlightServices(KindStepContext& context, HomingExplosionContext& explosion,
                                           std::span<const ProjectileWeaponProfile> profiles,
                                           std::span<const FlightWeaponWords> words,
                                           const CueRoster& roster) noexcept
    : context_(context), explosion_(explosion), profiles_(profiles), words_(words), roster_(roster) {}

std::expected<void, TextError> EngineFlightServices::fuse_beep(const ProjectileRecord& record,
                                                               std::uint8_t variant) {
  // Just the error matters: the profile itself is dropped, but a weapon or child section without a
  // valid one stops the beep.
  static_cast<void>(ZK_TRY(child_projectile_profile(profiles_, record.weapon, record.homing.child_section)));
  const std::int32_t fuse_cue = record.weapon < words_.size() ? words_[record.weapon].fuse_cue : 0;
  const KindStepRegion<RequestJournal>::Borrow journal = context_.shared->journal.borrow();
  ZK_CHECK(context_.actors->slots != nullptr, "flight actors lend their slot table");
  const std::optional<CommonCueRecord> cue =
      ZK_TRY(late_fuse_warning_cue(variant, record.body.x, record.body.y, wf_wrap(std::int64_t{fuse_cue} * 2),
                                   journal->registry, *context_.actors->slots));
  // No cue for this variant and place means silence, not an error.
  if (!cue) return {};
  return push_common_cue_receipt(*journal, *cue, roster_);
}

std::expected<void, TextError> EngineFlightServices::explode(const ProjectileRecord& record,
                                                             std::size_t index) {
  return explode_homing_child(explosion_, record, index);
}

// Borrows the journal itself, so a caller must have ended its own borrow first, as wf_homing does.
// The kind passed in replaces the one the turn-flow cue comes with.
std::expected<void, TextError> EngineFlightServices::team_cue(std::uint32_t team, std::uint32_t sound,
                                                              std::uint32_t kind) {
  CommonCueRecord cue = turn_flow_team_cue(team, sound);
  cue.kind = kind;
  const KindStepRegion<RequestJournal>::Borrow journal = context_.shared->journal.borrow();
  return push_common_cue_receipt(*journal, cue, roster_);
}

bool EngineFlightServices::solid(std::int32_t x, std::int32_t y) const {
  const terrain_source::TerrainSource& source = *context_.shared->terrain;
  // The borrow checks the row-extent invariant of the layout (the crash path).
  static_cast<void>(terrain_source::terrain_layout_view(source));
  // The staged plane takes precedence when there is one, so steering sees the staged terrain and
  // not the plane beneath it.
  const std::span<const std::uint8_t> plane = source.staged ? source.staged->plane() : source.plane();
  const auto pixel = terrain_source::plane_pixel_solid(source, plane, x, y);
  ZK_CHECK(pixel.has_value(), "private terrain layout and row extent remain valid");
  return *pixel;
}

}  // namespace zk::engine
