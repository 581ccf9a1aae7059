/*
 * Runs an actor's melee weapons, from the check that a strike may start to the hits it lands. The
 * ground start only records a wind-up, while the airborne Kamikaze start calls the strike at once.
 * The strike works on a caller-held copy of the melee state, applies the turn effects and sounds,
 * then sets the actor moving, launches a fireball or runs a contact query, depending on the weapon
 * kind. A contact query is a box with damage, push and admitted categories, tested against
 * entities that a cursor scan returns one at a time. The actor's movement mode after the action
 * decides the next phase, so the mode changes must come before that decision.
 */
#include "zk/engine/melee_strike.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/control_records.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/melee_strike.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

using base::TextError;
using sim::FixedPair;
using sim::MovementMode;

namespace {

// Positions, reaches and velocities are 16.16 fixed point: 0x10000 is one pixel, and x >> 16 gives
// whole pixels.
constexpr std::int32_t kMsOne = 0x10000;
constexpr std::int32_t kMsPixel = kMsOne;
// run_melee_contact clears this bit from each mask, so category 18 is not hit even if a query
// lists it.
constexpr std::uint32_t kMsNeverAdmitted = 1u << 18;
constexpr std::int32_t kMsSparkSize = 6 * kMsOne;
constexpr std::int32_t kMsContactSparkStep = 6553;  // 0.1
constexpr std::uint32_t kMsHitSoundKind = 3;
constexpr std::uint32_t kMsBatSound = 64;
constexpr std::uint8_t kMsRulesKamikazeBit = 0x02;

// The categories a query admits: one bit per category.
constexpr std::uint32_t ms_bits(std::initializer_list<std::uint32_t> categories) noexcept {
  // Categories must stay below 32 for the shift to be defined. For example {9, 10, 13} gives 0x200
  // + 0x400 + 0x2000 = 0x2600.
  std::uint32_t mask = 0;
  for (std::uint32_t c : categories) mask |= 1u << c;
  return mask;
}
// Categories 13, 14, 20 and 23 come from ms_record_category and 15 is the graves' category. None
// of the three masks admits 15 or 20, and only the bat admits crates (14).
constexpr std::uint32_t kMsSwingCategories = ms_bits({9, 10, 13, 23});
constexpr std::uint32_t kMsProdCategories = ms_bits({9, 10, 13});
constexpr std::uint32_t kMsBatCategories = ms_bits({9, 10, 13, 14, 23});

// 32-bit two's complement arithmetic, as every peer computes it.
constexpr std::int32_t ms_add(std::int32_t a, std::int32_t b) noexcept {
  // The sum is taken unsigned because signed overflow is undefined; 0x7fffffff + 1 wraps to the
  // lowest negative value.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t ms_mul(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

TextError ms_slot_text() { return session_text(actor_slot_error()); }

std::string_view ms_direction_name(sim::MeleeDirectionError e) noexcept {
  return e.cause == sim::MeleeDirectionError::Cause::Aim ? "Aim" : "Facing";
}

TextError ms_prefixed(std::string_view prefix, std::string_view inner) {
  std::string text(prefix);
  text += inner;
  return TextError(std::move(text));
}

// The push of an angled blow: (f x trunc(strength x s / 10), trunc(strength x c / 10)) with (s, c)
// the direction of the angle in degrees.
FixedPair ms_angled_push(std::int32_t strength, std::int32_t degrees, std::int32_t facing) noexcept {
  return sim::strike_velocity(sim::MeleeParams{0, strength, degrees}, facing);
}

// The centre is already fixed point, while the reaches are given in whole pixels and scaled here.
// The closing true makes the query strict: moving entities and the striker are skipped, and damage
// does not fall off with distance.
MeleeContactQuery ms_query(std::int32_t x, std::int32_t y, std::int32_t reach_x, std::int32_t reach_y,
                           std::int32_t damage, FixedPair push, std::int32_t hit_kind, std::int32_t sound,
                           std::int32_t spark, std::uint32_t categories) noexcept {
  return MeleeContactQuery{x, y, reach_x * kMsPixel, reach_y * kMsPixel, damage, push.x, push.y, hit_kind,
                           sound, spark, categories, true};
}

// Facing is used as a multiplier for the box offset, so anything but 1 or -1 would misplace the
// box instead of mirroring it.
bool ms_facing_ok(std::int32_t facing) noexcept { return facing == 1 || facing == -1; }

// Widening before the subtraction matters: two 32-bit coordinates can lie further apart than 32
// signed bits can hold.
std::int64_t ms_abs_diff(std::int32_t a, std::int32_t b) noexcept {
  return std::llabs(std::int64_t{a} - std::int64_t{b});
}

// The contact category of a touchable projectile record, by its world kind.
std::uint8_t ms_record_category(const ProjectileRecord& r) noexcept {
  switch (r.world.present) {
    case static_cast<std::int32_t>(WorldKind::kUnnamed):
      return 13;
    case static_cast<std::int32_t>(WorldKind::kAnonymous):
      return 20;
    case static_cast<std::int32_t>(WorldKind::kCrate):
      return 14;
    case static_cast<std::int32_t>(WorldKind::kOilDrum):
      return 23;
    default:
      return 13;
  }
}

bool ms_record_touchable(const ProjectileRecord& r) noexcept {
  return !r.vacant() && r.physics_active() != 0 && r.removed() == 0;
}

bool ms_body_moving(const sim::PhysicalBody& b) noexcept {
  return b.vx != 0 || b.vy != 0 || b.angular_velocity != 0;
}

bool ms_turn_owner(const sim::TurnRecord& turn, std::uint64_t slot) noexcept {
  // Team and member count from 1, eight slots to a team: team 2, member 3 is slot 1 * 8 + 2 = 10.
  // The tests for at least 1 come first because 0 - 1u would wrap to a huge number.
  return turn.owner_present == 1 && turn.owner_team >= 1 && turn.owner_member >= 1 &&
         slot == std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
}

// The turn effects of a strike: the attack marks, the end of the controls, the retreat bound and
// the pending ammunition.
void ms_turn_effects(MeleeWorld& w, std::uint64_t slot, const weapons::ConfiguredWeapon& weapon,
                     const MeleeState& state) {
  sim::TurnRecord& turn = *w.turn;
  TurnControlWords& words = *w.turn_words;
  if (weapon.id <= 48 && weapon_use_attacks(weapon.id)) {
    turn.turn_start_flag = 1;  // turn.attacked
    words.attack_commentary = 1;
  }
  if (words.controls_ended == 0 && weapon.melee_actions != state.actions_used &&
      words.shooting_acknowledgement == 0) {
    words.controls_ended = 1;
  }
  // A negative weapon retreat clears the bound; otherwise it can only grow. With 3000 in the turn,
  // a weapon value of 5000 gives 5000, 1000 leaves 3000 and -1 gives 0.
  turn.retreat_ms = weapon.melee_retreat_ms < 0 ? 0 : std::max(turn.retreat_ms, weapon.melee_retreat_ms);
  const sim::MatchActorSlot& s = (*w.actors->slots)[slot];
  // Applied after the weapon's own bound, so a living turn owner keeps at least the turn's retreat
  // seconds even when the weapon cleared it: 3 seconds raises 0 to 3000.
  if (ms_turn_owner(turn, slot) && s.health.bound == 1 && s.health.record.health >= 1) {
    turn.retreat_ms = std::max(turn.retreat_ms, static_cast<std::int32_t>(turn.retreat_seconds) * 1000);
  }
  // Only marks the ammunition. strike_melee consumes it when the strike finishes at once; in the
  // moving and recovering phases the mark is still set on return.
  w.inventory->actor_controls[slot].shooting.ammo_pending = 1;
}

// The Kamikaze's launch position: inside the borders when the configuration asks for them, else
// below the roof of a roofed landscape; whole pixels either way.
FixedPair ms_kamikaze_position(const MeleeWorld& w, std::int32_t x, std::int32_t y) noexcept {
  // The shift drops the fraction, rounding towards negative infinity, and the result is scaled
  // back at the end. With borders, x = 10.75 becomes 10 and is then clamped to 24.
  std::int32_t px = x >> 16;
  std::int32_t py = y >> 16;
  if (w.borders) {
    px = std::clamp(px, 24, 1896);
    py = std::clamp(py, 24, 672);
  } else if (w.terrain != nullptr && w.terrain->roof) {
    py = std::max(py, 24);
  }
  return FixedPair{ms_mul(px, kMsOne), ms_mul(py, kMsOne)};
}

std::uint32_t ms_recovery_sprite(std::int32_t kind) noexcept {
  switch (kind) {
    case kMeleeFirePunch:
      return 339;
    case kMeleeZorudiVado:
      return 327;
    case kMeleeBaseballBat:
      return 157;
    default:
      return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Queries.

std::optional<MeleeContactQuery> fire_punch_contact_query(const weapons::MeleeGroup& melee, std::int32_t x,
                                                          std::int32_t y, std::int32_t facing) {
  if (!ms_facing_ok(facing)) return std::nullopt;
  const auto& p = melee.words;
  // Words 0, 1 and 2 are damage, angle and strength; word 3 is the rise used by strike_melee. The
  // reach is a half-width, so facing right the box spans from 8 pixels behind the actor to 24
  // ahead. strike_melee does not run this query itself.
  return ms_query(ms_add(x, 8 * facing * kMsPixel), y, 16, 30, p[0], ms_angled_push(p[2], p[1], facing), 8, 68,
                  504, kMsSwingCategories);
}

std::optional<MeleeContactQuery> kamikaze_contact_query(const weapons::MeleeGroup& melee, std::int32_t x,
                                                        std::int32_t y, std::int32_t facing) {
  if (!ms_facing_ok(facing)) return std::nullopt;
  const auto& p = melee.words;
  // The box is centred on the actor, so facing only affects the push. Here strength (word 4)
  // precedes the angle (word 5), the reverse of the fire punch.
  return ms_query(x, y, 24, 24, p[3], ms_angled_push(p[4], p[5], facing), 4, 68, 504, kMsSwingCategories);
}

std::optional<MeleeContactQuery> prod_contact_query(const weapons::MeleeGroup& melee, std::int32_t x,
                                                    std::int32_t y, std::int32_t facing) {
  if (!ms_facing_ok(facing)) return std::nullopt;
  const auto& p = melee.words;
  // A zero sound and a zero spark make run_melee_contact queue neither. The narrower mask also
  // leaves out oil drums (23).
  return ms_query(ms_add(x, 6 * facing * kMsPixel), y, 12, 12, p[0], ms_angled_push(p[1], p[2], facing), 0, 0, 0,
                  kMsProdCategories);
}

std::optional<MeleeContactQuery> baseball_bat_contact_query(const weapons::MeleeGroup& melee, std::int32_t x,
                                                            std::int32_t y, std::int32_t facing,
                                                            FixedPair direction) {
  if (!ms_facing_ok(facing)) return std::nullopt;
  const auto& p = melee.words;
  // The push follows the aimed direction rather than a fixed angle. Strength 30 with direction.x
  // 32768 (0.5) gives 983040 / 10 = 98304, or 1.5. The product wraps at 32 bits before the
  // division, which truncates towards zero.
  const FixedPair push{ms_mul(p[1], direction.x) / 10, ms_mul(p[1], direction.y) / 10};
  // Offset and reach are both 26, so the box starts at the actor's own x and runs 52 pixels ahead,
  // with both edges excluded.
  return ms_query(ms_add(x, 26 * facing * kMsPixel), y, 26, 30, p[0], push, 6, 65, 506, kMsBatCategories);
}

// ---------------------------------------------------------------------------------------------
// Entities.

std::optional<PhysicalContact> next_physical_contact(const MeleeWorld& world, std::uint64_t& cursor) {
  // The size is read again on each call, so a table that changes between two calls is scanned at
  // its current length. A missing table counts as empty.
  const std::size_t n = world.projectiles != nullptr ? world.projectiles->size() : 0;
  // This bound is inclusive. Above the terrain id an entity id is the record index plus 97, so
  // with n records the last one, index n - 1, has id n + 96.
  const std::uint64_t last = n <= kLowProjectileIndexes ? std::uint64_t{kFirstHighProjectileEntity} - 2 : n + 96;
  while (cursor <= last) {
    // The cursor moves on before any skip or return, so the next call resumes after the entity
    // just returned. Callers start it at 0 and leave it alone between calls.
    const std::uint64_t id = cursor++;
    if (id < sim::kActorSlots) {
      const sim::MatchActorSlot& s = (*world.actors->slots)[id];
      if (!s.occupied()) continue;
      const sim::MovementRecord& m = s.movement;
      // An actor also counts as moving while any of its three rest words is non-zero, even at zero
      // velocity, and strict queries then pass it over.
      const bool moving =
          m.vx != 0 || m.vy != 0 || m.rest_words[0] != 0 || m.rest_words[1] != 0 || m.rest_words[2] != 0;
      return PhysicalContact{id, m.x, m.y, static_cast<std::uint8_t>(m.category), moving};
    }
    if (id >= kFirstGraveEntity && id < kTerrainEntity) {
      if (world.graves == nullptr) continue;
      const GraveRecord& g = (*world.graves)[id - kFirstGraveEntity];
      if (g.vacant()) continue;
      return PhysicalContact{id, g.body.x, g.body.y, 15, ms_body_moving(g.body)};
    }
    if (id == kTerrainEntity) continue;
    // Low record indexes sit below the graves and the rest above the terrain, hence two offsets.
    // The range check that follows also protects the table dereference, because n is 0 when there
    // is no table.
    const std::size_t index = id < kFirstGraveEntity ? id - kFirstProjectileEntity : id - 97;
    if (index >= n) continue;
    // The scan only reads: through the const table the tick's undo copies none of the records.
    const ProjectileTable& table = *world.projectiles;
    const ProjectileRecord& r = table[index];
    if (!ms_record_touchable(r)) continue;
    return PhysicalContact{id, r.body.x, r.body.y, ms_record_category(r), ms_body_moving(r.body)};
  }
  return std::nullopt;
}

// Applies one query to the entities in scan order and returns how many were hit. Finding nothing
// is a success with 0, not an error.
std::expected<std::uint32_t, TextError> run_melee_contact(MeleeWorld& world, std::uint64_t source,
                                                          const MeleeContactQuery& query) {
  ZK_CHECK(world.hits != nullptr, "melee world lends the hit receiver");
  const std::uint32_t mask = query.categories & ~kMsNeverAdmitted;
  std::uint32_t hits = 0;
  std::uint64_t cursor = 0;
  while (const std::optional<PhysicalContact> e = next_physical_contact(world, cursor)) {
    // The limit of 31 must be tested first, since shifting a 32-bit mask by 32 or more is
    // undefined.
    if (e->category > 31 || ((mask >> e->category) & 1u) == 0) continue;
    if (query.strict && (e->moving || e->id == source)) continue;
    const std::int64_t h = ms_abs_diff(query.centre_x, e->x);
    const std::int64_t v = ms_abs_diff(query.centre_y, e->y);
    // The comparison is strict on both axes: an entity exactly at the reach is missed.
    if (!(h < query.reach_x && v < query.reach_y)) continue;
    std::int32_t damage = query.damage;
    if (!query.strict) {
      // Damage falls off with h + v. With reaches of 20 pixels each, reach is 40; at h + v = 24
      // pixels d is 20, so 50 damage becomes 50 * 20 / 40 = 25. Below 8 pixels damage is full.
      // Combined reaches under one pixel give 0 and are skipped to avoid dividing by zero.
      const std::int64_t reach = (std::int64_t{query.reach_x} + query.reach_y) >> 16;
      if (reach == 0) continue;
      const std::int64_t d = h + v < 8 * kMsPixel ? 0 : ((h + v) >> 16) - 4;
      damage = static_cast<std::int32_t>(std::int64_t{query.damage} * (reach - d) / reach);
    }
    const MeleeHit hit{query.centre_x, query.centre_y, query.push_x, query.push_y, query.hit_kind, damage};
    ZK_TRY(world.hits->apply_melee_hit(world, e->id, hit));
    // Sound and spark are queued per entity hit, not per swing, and each spark appears at the box
    // centre rather than at the entity.
    if (query.sound != 0) {
      ZK_TRY(queue_melee_effect_sound(world, source, static_cast<std::uint32_t>(query.sound), kMsHitSoundKind));
    }
    if (query.spark_sprite != 0) {
      sim::EffectSpriteRequest spark;
      spark.display = base::Fixed::from_raw(kMsSparkSize);
      spark.x = base::Fixed::from_raw(query.centre_x);
      spark.y = base::Fixed::from_raw(query.centre_y);
      spark.sprite = query.spark_sprite;
      spark.lifetime = base::Fixed::from_raw(kMsOne);
      spark.age_step = base::Fixed::from_raw(kMsContactSparkStep);
      ZK_TRY(queue_melee_particle(world, source, spark));
    }
    ++hits;
  }
  return hits;
}

// ---------------------------------------------------------------------------------------------
// The strike.

std::expected<void, TextError> strike_melee(MeleeWorld& world, std::uint64_t slot, std::uint64_t weapon_index,
                                            MeleeState& state) {
  // The slot is checked before it indexes the actor controls. On success the new phase is left in
  // state, and storing that in the controls is the caller's job.
  if (!slot_holds_actor(*world.actors->slots, slot)) return std::unexpected(ms_slot_text());
  ZK_CHECK(weapon_index < world.weapons.size(), "melee strike weapon is in the descriptor list");
  const weapons::ConfiguredWeapon& weapon = world.weapons[weapon_index];
  const weapons::MeleeGroup& melee = weapon.melee;
  const std::int32_t kind = melee.kind;
  const auto& p = melee.words;
  ActorControls& controls = world.inventory->actor_controls[slot];

  const std::int32_t facing = (*world.actors->slots)[slot].movement.facing;
  const std::int32_t aim = controls.shooting.aim;
  const auto direction = sim::melee_direction(static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(aim),
                                              facing);
  // An invalid aim or facing is rejected here, before the turn effects and sounds, so such a
  // failure changes nothing.
  if (!direction) return std::unexpected(ms_prefixed(kMeleeFiringDirectionPrefix, ms_direction_name(direction.error())));

  // Fuse settings 0 to 4 mean 1000 to 5000 ms, so setting 2 gives 3000; 5 and above give 0. Fuse,
  // bounce and target are used only by the fireball launch, and a slot without a target passes (0,
  // 0).
  const std::int32_t fuse_ms = controls.shooting.fuse < 5 ? (controls.shooting.fuse + 1) * 1000 : 0;
  const std::int32_t bounce = controls.shooting.bounce != 0 ? 60 : 30;
  FixedPair target{};
  if (slot < world.targets.size() && world.targets[slot]) target = *world.targets[slot];

  ms_turn_effects(world, slot, weapon, state);

  if (kind == kMeleeZorudiVado) {
    ZK_TRY(queue_melee_effect_sound(world, slot, static_cast<std::uint32_t>(p[0]), kMsHitSoundKind));
  } else if (kind == kMeleeKamikaze) {
    ZK_TRY(queue_melee_effect_sound(world, slot, static_cast<std::uint32_t>(p[2]), kMsHitSoundKind));
  } else if (kind == kMeleeBaseballBat) {
    ZK_TRY(queue_melee_effect_sound(world, slot, kMsBatSound, kMsHitSoundKind));
  }

  switch (kind) {
    case kMeleeFirePunch: {
      ZK_TRY(set_melee_actor_mode(world, slot, MovementMode::kToolFlagCleared, 337, true));
      // Word 3 is a percentage of 6 pixels: 50 gives 50 * 393216 / 100 = 196608, or 3.0. It is
      // negated below because y grows downwards.
      const std::int32_t rise = ms_mul(p[3], 6 * kMsOne) / 100;
      ZK_TRY(set_actor_velocity(world, slot, FixedPair{0, -rise}));
      ZK_TRY(stamp_fire_punch_tunnel(world, slot));
      break;
    }
    case kMeleeKamikaze: {
      // With this rule bit set the actor keeps its current mode, and the phase choice after the
      // switch works from that mode.
      if ((world.rules_flags & kMsRulesKamikazeBit) == 0) {
        // Aim times 4 is rounded to the nearest whole step and subtracted from 131: raw aim 0
        // gives 131, 16384 gives 130 and -16384 gives 132. The 64-bit product cannot overflow.
        const auto sprite = static_cast<std::uint32_t>(
            131 - ((static_cast<std::int64_t>(aim) * 4 + 32768) >> 16));
        ZK_TRY(set_melee_actor_mode(world, slot, MovementMode::kToolBodyHeld, sprite, true));
      }
      // The slot is tested again because the mode change ran since the first check and the record
      // is about to be edited.
      if (!slot_holds_actor(*world.actors->slots, slot)) return std::unexpected(ms_slot_text());
      sim::MovementRecord& m = world.actors->slots->edit(slot).movement;
      const FixedPair at = ms_kamikaze_position(world, m.x, m.y);
      m.x = at.x;
      m.y = at.y;
      ZK_TRY(set_actor_velocity(world, slot, *direction));
      ZK_TRY(clear_actor_motion_word(world, slot));
      if (world.kamikaze_started != nullptr) *world.kamikaze_started = 1;
      break;
    }
    case kMeleeZorudiVado: {
      ZK_CHECK(world.fireballs != nullptr, "melee world lends the fireball launcher");
      const sim::MovementRecord& m = (*world.actors->slots)[slot].movement;
      ZK_TRY(world.fireballs->launch_fireball(
          world, FireballLaunch{slot, weapon_index, FixedPair{m.x, m.y}, *direction, target, bounce, fuse_ms}));
      break;
    }
    case kMeleeProd:
    case kMeleeBaseballBat: {
      const sim::MovementRecord& m = (*world.actors->slots)[slot].movement;
      const std::optional<MeleeContactQuery> query =
          kind == kMeleeProd ? prod_contact_query(melee, m.x, m.y, m.facing)
                             : baseball_bat_contact_query(melee, m.x, m.y, m.facing, *direction);
      // The contact builders signal a bad facing with an empty query, which becomes an error text
      // here. A hit count of 0 is not a failure.
      if (!query) return std::unexpected(ms_prefixed(kMeleeContactGeometryPrefix, "Facing"));
      auto hit = run_melee_contact(world, slot, *query);
      if (!hit) return std::unexpected(ms_prefixed(kMeleeContactFailedPrefix, hit.error().message()));
      break;
    }
    default:
      base::crash("melee kind is one of 0..4");
  }

  // The next phase follows the mode the action left the actor in.
  const sim::MovementMode mode = (*world.actors->slots)[slot].movement.mode;
  const bool in_motion = (kind == kMeleeFirePunch && mode == MovementMode::kToolFlagCleared) ||
                         (kind == kMeleeKamikaze && mode == MovementMode::kToolBodyHeld);
  if (in_motion) {
    state.phase = kMeleeInMotion;
    if (kind == kMeleeKamikaze) state.remaining_dig_ms = p[0];
    return {};
  }
  if (mode == MovementMode::kToolFirstStage) {
    state.phase = kMeleeRecovering;
    // Only the bat gets a recovery count; other kinds still in the first stage enter recovery with
    // 0 remaining.
    state.remaining = kind == kMeleeBaseballBat ? kBaseballBatRecovery : 0;
    return set_melee_actor_mode(world, slot, MovementMode::kToolSecondStage, ms_recovery_sprite(kind), true);
  }
  // Any other mode ends the strike here, and this is the one path in this function that consumes
  // the pending ammunition.
  state.phase = kMeleeFinished;
  state.remaining = 0;
  consume_pending_ammo(*world.inventory, slot);
  return {};
}

// ---------------------------------------------------------------------------------------------
// Starts.

std::expected<bool, TextError> start_ground_melee(MeleeWorld& world, std::uint64_t slot) {
  // Returns false when a strike may not start and an error only for an empty slot or a failed mode
  // change. It does not strike: it leaves the state winding up with 1 remaining.
  if (!slot_holds_actor(*world.actors->slots, slot)) return std::unexpected(ms_slot_text());
  ActorControls& controls = world.inventory->actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= world.weapons.size()) return false;
  const weapons::ConfiguredWeapon& weapon = world.weapons[controls.selected_weapon];
  if (!weapon.has_melee()) return false;
  MeleeState state = controls.melee;
  // With 2 actions allowed, counts 0 and 1 may start and 2 is refused; a limit of zero or less
  // never starts. The cast keeps the comparison signed.
  if (state.phase != kMeleeReady || static_cast<std::int64_t>(state.actions_used) >= weapon.melee_actions) {
    return false;
  }
  // The wind-up runs in mode 105; an actor not in it yet is put there first.
  if ((*world.actors->slots)[slot].movement.mode != MovementMode::kToolFirstStage) {
    ZK_TRY(set_melee_actor_mode(world, slot, MovementMode::kToolFirstStage, 0, false));
  }
  state.actions_used += 1;
  state.remaining = 1;
  state.phase = kMeleeWindingUp;
  // Stored only once the mode change has succeeded, so a failed start does not use up an action.
  world.inventory->actor_controls[slot].melee = state;
  return true;
}

std::expected<bool, TextError> start_airborne_kamikaze(MeleeWorld& world, std::uint64_t slot) {
  if (!slot_holds_actor(*world.actors->slots, slot)) return std::unexpected(ms_slot_text());
  const ActorControls& controls = world.inventory->actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= world.weapons.size()) return false;
  const std::uint64_t weapon_index = controls.selected_weapon;
  const weapons::ConfiguredWeapon& weapon = world.weapons[weapon_index];
  if (weapon.melee.kind != kMeleeKamikaze) return false;
  const MovementMode mode = (*world.actors->slots)[slot].movement.mode;
  // Only these four jump and fall modes qualify; from any other mode the function declines with
  // false.
  if (mode != MovementMode::kJumpWindUp && mode != MovementMode::kJumpInAir && mode != MovementMode::kJumpLanding &&
      mode != MovementMode::kFalling) {
    return false;
  }
  // Both exit words must be non-zero, a condition the ground start does not have.
  if (controls.exit.exit_word == 0 || controls.exit.exit_flag == 0) return false;
  MeleeState state = controls.melee;
  if (state.phase != kMeleeReady || static_cast<std::int64_t>(state.actions_used) >= weapon.melee_actions) {
    return false;
  }
  // The count goes up before the strike because ms_turn_effects compares it with the weapon's
  // limit. strike_melee replaces the winding-up phase on each successful path.
  state.actions_used += 1;
  state.remaining = 1;
  state.phase = kMeleeWindingUp;
  // The journal flush and loop reset come after the last test that can return false, so a declined
  // start leaves both untouched.
  ZK_TRY(flush_actor_requests_text(*world.journal, *world.actors));
  world.inventory->actor_controls[slot].loop = 0;
  ZK_TRY(movement_error_text(append_slot_triple(*world.actors->slots, slot, 28, 3, 1)));
  ZK_TRY(strike_melee(world, slot, weapon_index, state));
  // The copy is written back only after the strike succeeds; on an error the stored phase and
  // action count are not updated here.
  world.inventory->actor_controls[slot].melee = state;
  return true;
}

}  // namespace zk::engine
