/*
 * Throws a horizontal fireball from a launch and moves it one tick at a time as a record of the
 * world's projectile table. The launch takes a table slot, journals the registration, and only
 * then writes the record and advances the sequence. A step works on a copy of the packet: it moves
 * the ball, looks for a reason to burst in the order fuse, body, terrain, queues the burst
 * particle, flushes the requests and finally commits the copy. The kind step at the end derives
 * the thrower's slot from the record and stores the moved packet back.
 */
#include "zk/engine/zorudi_vado.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/melee_strike.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/launched_body.h"
#include "zk/sim/roster.h"
#include "zk/sim/trig.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

namespace {

using base::TextError;

// In 16.16 fixed point this is 6553/65536, a little under 0.1: ten steps add up to 65530, not a
// full 65536.
constexpr std::int32_t zv_phase_step = 0x1999;  // 0.1 per tick
// Both reaches are compared with "greater than", so they are the largest distances that still hit:
// exactly 4 px (0x40000) already misses.
constexpr std::int32_t zv_reach_x = 0x3FFFF;    // just under 4 px
constexpr std::int32_t zv_reach_y = 0x13FFFF;   // just under 20 px
constexpr std::int32_t zv_hit_kind = 5;
constexpr std::uint32_t zv_sound_kind = 5;
// The step multiplies this by six, and its sign carries the ball's direction.
constexpr std::int32_t zv_speed = 0x10000;  // 1.0: six pixels per tick
// The ball's registration: journalled, never ranked, with the payload {1, 6, 0} of a thrown task.
constexpr std::uint8_t zv_unranked = 2;
// Three little-endian 32-bit words.
constexpr std::array<std::uint8_t, 12> zv_task_payload{1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint64_t zv_team_slots = 8;

// The contact categories a fireball knocks away: tumbets, graves and world bodies.
[[nodiscard]] bool zv_hittable(std::uint8_t category) noexcept {
  return category == 9 || category == 10 || category == 13 || category == 14 || category == 23;
}

[[nodiscard]] std::int32_t zv_distance(std::int32_t a, std::int32_t b) noexcept {
  // Subtracted in 64 bits, since two 32-bit coordinates can lie further apart than 32 bits hold.
  // The result saturates: 0x7FFFFFFF against -1 is 0x80000000 apart and gives 0x7FFFFFFF, still
  // far beyond either reach.
  return static_cast<std::int32_t>(std::llabs(static_cast<std::int64_t>(a) - b) > 0x7FFFFFFF
                                       ? 0x7FFFFFFF
                                       : std::llabs(static_cast<std::int64_t>(a) - b));
}

// Whether the terrain at the pixel is solid: the terrain with the tick's changes when the log holds
// any, else the source's own plane.
[[nodiscard]] std::expected<bool, TextError> zv_terrain_solid(MeleeWorld& world, std::int32_t x,
                                                              std::int32_t y) {
  // x and y are whole pixels here, so the caller shifts its fixed-point position down first.
  const terrain_source::TerrainSource& source = *world.terrain;
  if (!world.changes->empty()) {
    const ChangedTerrainView view = ZK_TRY(terrain_with_changes(*world.changes, source, world.girders));
    return ZK_TRY_WITH(terrain_source::plane_pixel_solid(source, view.plane(), x, y),
                       monochrome_storage_text);
  }
  // The borrow checks the row-extent invariant of the private layout (the crash path).
  static_cast<void>(terrain_source::terrain_layout_view(source));
  return ZK_TRY_WITH(terrain_source::plane_pixel_solid(source, source.plane(), x, y),
                     monochrome_storage_text);
}

// The knock of a hit: the packet's angle (degrees) as a binary angle, its direction times the power
// over ten, the horizontal part turned with the ball's direction.
[[nodiscard]] sim::FixedPair zv_knock(const DragonBallPacket& packet) noexcept {
  // 45 degrees gives 45 * 65536 / 360 = 8192. The product needs 64 bits from 32768 degrees up, and
  // the unsigned cast lets a negative angle wrap: -90 becomes -16384 modulo 2^32.
  const auto angle = static_cast<sim::BinaryAngle>(
      static_cast<std::uint32_t>(static_cast<std::int64_t>(packet.knock_angle) * 65'536 / 360));
  const sim::FixedPair direction = sim::angle_direction(angle);
  // A negative divisor mirrors the horizontal knock for a ball flying left. With direction.x 32768
  // and power 50, the result is 163840 (2.5) to the right or -163840 to the left.
  const std::int64_t divisor_x = packet.speed < 0 ? -10 : 10;
  return sim::FixedPair{
      static_cast<std::int32_t>(static_cast<std::int64_t>(direction.x) * packet.knock_power / divisor_x),
      static_cast<std::int32_t>(static_cast<std::int64_t>(direction.y) * packet.knock_power / 10)};
}

// The slot of the turn's tumbet when it is a team 1..6 member 1..8.
[[nodiscard]] std::optional<std::uint64_t> zv_turn_slot(const sim::TurnRecord& turn) noexcept {
  // Rules out a zero team or member, for which the unsigned subtractions below would wrap.
  if (turn.owner_team < 1 || turn.owner_team > 6 || turn.owner_member < 1 || turn.owner_member > 8) {
    return std::nullopt;
  }
  // Team 2, member 3 gives 1 * 8 + 2 = 10; the results run from 0 to 47.
  return std::uint64_t{turn.owner_team - 1u} * zv_team_slots + (turn.owner_member - 1u);
}

}  // namespace

// Builds the starting packet from the weapon's melee words. Word 6 is stored twice: the step
// counts down remaining_ms, while words8[0] keeps the configured value.
DragonBallPacket new_dragon_ball_packet(const weapons::MeleeGroup& melee, sim::FixedPair position,
                                        sim::FixedPair direction) noexcept {
  const auto& p = melee.words;
  DragonBallPacket packet{};
  packet.x = position.x;
  packet.y = position.y;
  packet.word2 = p[0];
  packet.sound = static_cast<std::uint32_t>(p[1]);
  packet.word4 = p[2];
  packet.damage = p[3];
  packet.knock_power = p[4];
  packet.knock_angle = p[5];
  packet.words8[0] = p[6];
  // Only the sign of the horizontal direction counts; zero flies right, and a steep throw is no
  // slower.
  packet.speed = direction.x < 0 ? -zv_speed : zv_speed;
  packet.remaining_ms = p[6];
  return packet;
}

// On a refusal the sequence is not advanced and the table has its earlier size again.
std::expected<void, TextError> launch_dragon_ball(MeleeWorld& world, std::uint64_t& sequence,
                                                  const FireballLaunch& launch) {
  ZK_CHECK(world.projectiles != nullptr && world.journal != nullptr && world.turn != nullptr &&
               launch.weapon < world.weapons.size() && launch.slot < sim::kActorSlots,
           "fireball launch holds its table, journal, turn and weapon");
  ProjectileTable& table = *world.projectiles;
  const std::size_t size_before = table.size();
  const std::optional<std::size_t> taken = take_projectile_slot(table);
  if (!taken) return std::unexpected(TextError(kMeleeTaskRegistryFull));
  // A record appended for the ball goes again when the launch fails after taking it.
  const auto give_back = [&](std::string_view text) {
    // Drops an appended record; when the slot lay within the old size, this changes nothing.
    table.resize(size_before);
    return std::unexpected(TextError(std::string(text)));
  };
  // Checked before anything is registered, because order + 1 would wrap to zero.
  if (sequence == std::numeric_limits<std::uint64_t>::max()) return give_back(kMeleeChildSequenceExhausted);
  const std::size_t index = *taken;
  const std::uint64_t order = sequence;

  const weapons::ConfiguredWeapon& weapon = world.weapons[launch.weapon];
  const ProjectileSection own = projectile_weapon_profile(weapon, ProjectileProfileExtras{}).own;
  // The launch's fuse goes into the body only; the packet's countdown comes from the weapon.
  const sim::LaunchOwner owner{
      launch.position.x, launch.position.y, launch.direction.x, launch.direction.y, 0, launch.fuse_ms};
  ProjectileRecord record{};
  record.body =
      sim::launched_body_params(owner, own.launch, static_cast<std::uint8_t>(launch.bounce), own.body_kind);
  // Must come before the registration, which narrows the index to 16 bits.
  if (index >= kProjectileTableCapacity) return give_back(kMeleeConstructedIdentity);

  const std::optional<std::uint64_t> turn_slot = zv_turn_slot(*world.turn);
  // Without a valid turn slot the flag is false and the table index is passed in its place.
  const std::expected<void, TextError> registered = register_fire_task_source(
      *world.journal, PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), order), zv_unranked,
      turn_slot.has_value(), turn_slot.value_or(index), zv_task_payload);
  if (!registered) return give_back(registered.error().message());

  // Slots count from 0, teams and members from 1: slot 10 is team 2, member 3. The kind step
  // reverses this.
  const auto team = static_cast<std::uint32_t>(launch.slot / zv_team_slots + 1);
  const auto member = static_cast<std::uint32_t>(launch.slot % zv_team_slots + 1);
  record.weapon = launch.weapon;
  record.order = order;
  record.owner_team = team;
  record.owner_member = member;
  record.owner_tag = {team, member};
  record.dragon_ball.present = 1;
  record.dragon_ball.packet = new_dragon_ball_packet(weapon.melee, launch.position, launch.direction);
  // Nothing after this point can refuse, so the record and the sequence change together.
  table[index] = std::move(record);
  sequence = order + 1;
  return {};
}

// Returns whether the ball lives on. On an error the caller's packet is unchanged, since it is
// assigned only at the end.
KindStepResult step_dragon_ball(MeleeWorld& world, DragonBallRange range, std::uint64_t entity,
                                std::uint64_t owner_slot, DragonBallPacket& packet) {
  if (entity < kFirstProjectileEntity) return std::unexpected(TextError(kDragonBallIdentityText));
  // The ball is its own task source for the length of the step: its sound and particle are queued
  // under its entity, owned by the tumbet that threw it.
  struct ZvSourceScope {
    MeleeWorld& world;
    MeleeTaskSource saved;
    // Runs on every return, early errors included, so the caller's task source is put back.
    ~ZvSourceScope() { world.task_source = saved; }
  } const source_scope{world, world.task_source};
  world.task_source = MeleeTaskSource{1, entity, owner_slot};

  DragonBallPacket next = packet;
  // Unsigned arithmetic makes an overflow wrap instead of being undefined. At speed 0x10000 x
  // grows by 0x60000, six pixels; y never changes.
  next.x =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(packet.x) +
                                static_cast<std::uint32_t>(6) * static_cast<std::uint32_t>(packet.speed));
  next.phase = static_cast<std::int32_t>(static_cast<std::uint32_t>(packet.phase) + zv_phase_step);

  bool burst = false;
  bool keep = false;
  if (packet.remaining_ms == 0) {
    burst = true;
  } else {
    // A tick takes 20 ms and stops at zero: a fuse of 50 goes 30, 10, 0 and bursts on the third
    // step.
    next.remaining_ms = packet.remaining_ms > 20 ? packet.remaining_ms - 20 : 0;
    burst = next.remaining_ms == 0;
  }

  // A ball whose fuse has run out skips this search, so it bursts without hitting a body or
  // queuing the hit sound.
  if (!burst) {
    // The first hittable body in the contact order close enough to the new point is knocked away.
    std::uint64_t cursor = 0;
    while (const std::optional<PhysicalContact> contact = next_physical_contact(world, cursor)) {
      // The ball's own record is in the table too (the walk gives a plain record category 13): it
      // never hits itself.
      if (contact->id == entity || !zv_hittable(contact->category)) continue;
      // The test is a box around the new point. Successive boxes overlap, so a body is not skipped
      // between steps: at x 100 the box reaches just under 104, and at 106 it begins just over
      // 102.
      if (zv_distance(next.x, contact->x) > zv_reach_x || zv_distance(packet.y, contact->y) > zv_reach_y)
        continue;
      const sim::FixedPair knock = zv_knock(packet);
      const MeleeHit hit{next.x, packet.y, knock.x, knock.y, zv_hit_kind, packet.damage};
      ZK_TRY(world.hits->apply_melee_hit(world, contact->id, hit));
      ZK_TRY(queue_melee_effect_sound(world, entity, packet.sound, zv_sound_kind));
      burst = true;
      // One body at most is hit, so the contact order decides between several in reach.
      break;
    }
  }

  if (!burst) {
    // The shift rounds down to the pixel. Only the landing pixel is tested, not those crossed on
    // the way.
    burst = ZK_TRY(zv_terrain_solid(world, next.x >> 16, packet.y >> 16));
  }

  if (burst) {
    sim::EffectSpriteRequest particle{};
    particle.display = base::Fixed::from_int(6);
    particle.x = base::Fixed::from_raw(next.x);
    particle.y = base::Fixed::from_raw(packet.y);
    particle.sprite = static_cast<std::int32_t>(kDragonBallBurstSprite);
    particle.lifetime = base::Fixed::from_int(1);
    particle.age_step = base::Fixed::from_raw(0x1999);
    ZK_TRY(queue_melee_particle(world, entity, particle));
    keep = false;
  } else {
    const std::int32_t low = range.narrow ? kDragonBallNarrowLow : kDragonBallWideLow;
    const std::int32_t high = range.narrow ? kDragonBallNarrowHigh : kDragonBallWideHigh;
    // Both bounds are inclusive. Beyond them keep stays false and the ball ends without a burst
    // particle.
    if (next.x >= low && next.x <= high) {
      ZK_TRY(check_melee_source(world.task_source.admitted != 0, world.task_source.id, entity));
      keep = true;
    }
  }

  // Runs for a burst and a flying ball alike, after the sound and particle are queued and before
  // the packet is committed.
  const std::expected<void, MovementSessionError> flushed =
      flush_actor_requests(*world.journal, *world.actors);
  if (!flushed) return std::unexpected(session_text(flushed.error()));

  packet = next;
  return KindStepOutcome{keep};
}

KindStepResult zorudi_vado_kind_step(KindStepContext& context, MeleeWorld& world, DragonBallRange range) {
  ProjectileRecord& record = *context.record;
  // Widened before the subtraction; team 2, member 3 gives 8 + 3 - 1 = 10. This relies on the
  // launch having stored both counted from 1.
  const std::uint64_t slot =
      (static_cast<std::uint64_t>(record.owner_team) - 1) * 8 + record.owner_member - 1;
  DragonBallPacket packet = record.dragon_ball.packet;
  const KindStepOutcome outcome =
      ZK_TRY(step_dragon_ball(world, range, projectile_entity_id(context.index), slot, packet));
  record.dragon_ball.packet = packet;
  record.dragon_ball.present = 1;
  return outcome;
}

}  // namespace zk::engine
