// World objects: registration, events and pickups (events.h).
#include "zk/world_objects/events.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/firearms.h"
#include "zk/engine/mine_step.h"
#include "zk/sim/launched_body.h"
#include "zk/weapons/configured_weapon.h"
#include "zk/world_objects/effects.h"

namespace zk::world_objects {

using base::TextError;
using engine::ProjectileRecord;
using engine::ProjectileTable;
using engine::WorldKind;

namespace {

using base::operator""_fx;

// Raw words carry 16 fraction bits, so one is 65,536 and a half is 32,768. Positions, velocities
// and factors in this code share that scale, with y growing downwards.
constexpr std::int32_t ev_kOne = (1.0_fx).raw();
constexpr std::int32_t ev_kHalf = (0.5_fx).raw();
// A destroyed crate or drum throws its four flames at 8.0 px per tick on both axes and blasts
// 16 px below a crate's centre.
constexpr std::int32_t ev_kFlameSpeed = (8.0_fx).raw();
constexpr std::int32_t ev_kCrateBlastDrop = (16.0_fx).raw();
// A creature jumps out at 1.5 px per tick sideways and 8.0 up, towards the centre of the world.
constexpr std::int32_t ev_kCreatureSideways = (1.5_fx).raw();
constexpr std::int32_t ev_kCreatureRise = (-8.0_fx).raw();
constexpr std::int32_t ev_kWorldCentreX = (960.0_fx).raw();
constexpr std::int32_t ev_kWorldCentreY = (348.0_fx).raw();
// The last appearance number is never given out: the increment after it would wrap to 0 and start
// repeating identities.
constexpr std::uint64_t ev_kOrderExhausted = ~std::uint64_t{0};

constexpr std::int32_t ev_kind_value(WorldKind kind) noexcept {
  return static_cast<std::int32_t>(kind);
}

engine::CueRequest ev_cue(std::uint32_t sound, std::uint32_t kind) noexcept {
  return engine::CueRequest{sound, kind, ev_kOne, ev_kOne, 0};
}

// Covers only the parts that these methods need in common. The random generator and the creature
// bag are checked where they are drawn from, and the drop record, drop counter and grant list may
// be null.
void ev_check_context(const WorldObjectContext& c) {
  ZK_CHECK(c.table != nullptr && c.appearance != nullptr && c.effects != nullptr,
           "world-object context lends its table, order and effects");
}

// The contact velocity change: unless the record's velocity is locked, the impulse times the push
// factor (each product shifted right by 16).
void ev_push_by_contact(ProjectileRecord& record, const engine::ActorContact& contact) noexcept {
  if (record.suspended() != 0) return;
  // The record's weight serves as the push factor. A push of 2.0 (131,072) at a weight of 0.5
  // (32,768) gives 4,294,967,296, which shifts down to 65,536, a change of 1.0. That product no
  // longer fits 32 bits, hence the 64-bit factor.
  const std::int64_t factor = record.weight();
  record.body.vx =
      static_cast<std::int32_t>(record.body.vx + ((std::int64_t{contact.push_x} * factor) >> 16));
  record.body.vy =
      static_cast<std::int32_t>(record.body.vy + ((std::int64_t{contact.push_y} * factor) >> 16));
}

}  // namespace

// Builds the common body of crates and oil drums. The position is taken as given, so fitting,
// parking and settling are the caller's work.
sim::PhysicalBody registered_object_body(std::int32_t x, std::int32_t y,
                                         std::int32_t friction_percent) noexcept {
  sim::PhysicalBody body;
  body.contact.present = 0;
  body.contact.edge_mask = 8;
  body.profile.velocity = 100;
  body.profile.wind = 0;
  body.profile.random = 0;
  body.profile.gravity = 100;
  body.profile.collision_mask = kCrateCollisionMask;
  body.mask = kCrateCollisionMask;
  body.x = x;
  body.y = y;
  body.motion.a0 = ev_kOne;
  body.motion.a8 = ev_kOne;
  body.motion.a4 = 0;
  body.motion.b8 = ev_kHalf;
  // Turns the percentage into a 16-bit fraction, rounding towards zero: 96 becomes 62,914.
  // Multiplying in 64 bits keeps a large percentage from overflowing before the division.
  body.motion.bc = static_cast<std::int32_t>(std::int64_t{friction_percent} * 65'536 / 100);
  body.enabled = 1;
  body.impulse94 = ev_kOne;
  return body;
}

namespace {

// The four flames of a destroyed crate or drum, with their settings words.
std::expected<void, TextError> ev_four_flames(WorldObjectContext& c, std::size_t index, std::int32_t x,
                                              std::int32_t y, const std::array<std::int32_t, 6>& settings) {
  constexpr std::int32_t s = ev_kFlameSpeed;
  constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> velocities{
      {{-s, -s}, {s, -s}, {-s, s}, {s, s}}};
  // The flames are built in a fixed order: up-left, up-right, down-left, down-right. The first
  // failure ends the loop, and flames already built stay built.
  for (const auto& [vx, vy] : velocities) {
    ZK_TRY(c.effects->construct_flame(index, FlameSpawn{x, y, vx, vy, settings}));
  }
  return {};
}

// The cue a destroyed crate plays for its content; none for the others.
std::optional<std::uint32_t> ev_content_cue(std::int32_t content) noexcept {
  // The contents that release a creature are missing here because explode_crate tests for them
  // first. When the context makes every crate a creature crate, this choice is not consulted at
  // all.
  switch (content) {
    case 4:
      return 19;  // "PigeonCoo.wav"
    case 34:
      return 71;  // "HolyGrenade.wav"
    case 35:
      return 29;  // "SalvationArmy.wav"
    case 41:
      return 17;  // "CowMoo.wav"
    case 42:
      return 33;  // "OldWoman.wav"
    case 44:
      return 69;  // "HolyDonkey.wav"
    default:
      return std::nullopt;
  }
}

// The burst of an anonymous object at (x, y): EngineRandom advances once, and the blast of class 1,
// power 100 and radius 75 is made in the object's name.
std::expected<void, TextError> ev_burst(WorldObjectContext& c, std::size_t index, std::int32_t x,
                                        std::int32_t y) {
  ZK_CHECK(c.random != nullptr, "world-object context lends EngineRandom");
  // The drawn value is not used, but the draw has to stay: without it every later draw from the
  // same generator would yield a different number.
  static_cast<void>(c.random->draw());
  return c.effects->apply_blast(index, FireBlast{x, y, 1, 100, 75});
}

bool ev_releases_creature(std::int32_t content) noexcept {
  return content == 19 || content == 20 || content == 39 || content == 43;
}

// Returns the weapon's position in the configured list, not its id; the position is also the
// weapon's row in the ammunition table. If two entries share an id, the first one is taken.
std::expected<std::size_t, TextError> ev_crate_weapon_index(
    std::span<const weapons::ConfiguredWeapon> weapons, std::int32_t content) {
  // The range is tested before the search so that an impossible selector and a valid weapon that
  // was not prepared give different error texts.
  if (content < 0 || content > 48)
    return std::unexpected(TextError(fmt::format(kCrateSelectorText, content)));
  for (std::size_t i = 0; i < weapons.size(); ++i) {
    if (weapons[i].id == content) return i;
  }
  return std::unexpected(TextError(fmt::format(kCrateWeaponNotPreparedText, content)));
}

}  // namespace

// Hands out an entry that stays vacant until the caller writes a record into it. The appearance is
// only tested here; the caller uses the current number and advances it once the record is stored.
std::expected<std::size_t, TextError> take_world_object_entry(ProjectileTable& table,
                                                              std::uint64_t appearance) {
  if (appearance == ev_kOrderExhausted) {
    // The entry would stay vacant: the order is checked first so that nothing is appended.
    const ProjectileTable& records = table;
    // With the order exhausted, a full table is still reported as full. The exhaustion text
    // appears only when an entry could have been had, because one is vacant or the table may still
    // grow.
    if (std::none_of(records.begin(), records.end(), [](const ProjectileRecord& r) { return r.vacant(); }) &&
        table.size() >= engine::kProjectileTableCapacity) {
      return std::unexpected(TextError(engine::kTaskArenaFullText));
    }
    return std::unexpected(TextError(kAppearanceExhaustedText));
  }
  const std::optional<std::size_t> index = engine::take_projectile_slot(table);
  if (!index) return std::unexpected(TextError(engine::kTaskArenaFullText));
  return *index;
}

// An index at or beyond the table's capacity has no identity. The creation methods turn that into
// an error before they journal anything.
std::optional<std::uint16_t> world_object_identity(std::size_t index) noexcept {
  if (index >= engine::kProjectileTableCapacity) return std::nullopt;
  return engine::projectile_entity_id(index);
}

std::int32_t live_object_count(const ProjectileTable& table) noexcept {
  // Called before a new record is stored, the count is also the next free rank at the back. With
  // three occupied entries the new object gets rank 3, since its own entry is still vacant.
  return static_cast<std::int32_t>(
      std::count_if(table.begin(), table.end(), [](const ProjectileRecord& r) { return !r.vacant(); }));
}

CreatureBag new_creature_bag() noexcept {
  return engine::kNewCrateCreatureBag;
}

// Works in two halves: first everything that can fail, namely the entry, the fit and the journal
// calls, then the table, the ranks and the counters. A failure in the first half therefore leaves
// the existing ranks and the appearance number as they were.
std::expected<RegisteredCrate, TextError> register_dropped_crate(WorldObjectContext& c, std::int32_t x,
                                                                 std::int32_t y, std::int32_t content,
                                                                 std::int32_t amount, bool placed) {
  ev_check_context(c);
  ProjectileTable& table = *c.table;
  const std::size_t i = ZK_TRY(take_world_object_entry(table, *c.appearance));
  const bool blocked = ZK_TRY(c.effects->footprint_blocked(kCrateFootprint, x, y, kTerrainOnlyMask));
  // A crate that does not fit is not refused. It is registered all the same and parked at x 0 and
  // kParkedY, while the drop record below keeps the requested point.
  const std::int32_t stored_x = blocked ? 0 : x;
  const std::int32_t stored_y = blocked ? kParkedY : y;
  // This one choice must steer the arrival cue, the air damping and the crate state alike. A
  // visible crate is waiting and undamped, and any other comes down by parachute.
  const bool visible = y >= kCrateVisibleFrom || placed;
  const engine::CueRequest arrival = ev_cue(visible ? kCrateLandCue : kCrateDropCue, kCrateCueKind);
  if (!world_object_identity(i)) return std::unexpected(TextError(engine::kFlameTaskIdentityText));

  const std::uint64_t appearance = *c.appearance;
  // The journal keeps this sequence: the task is registered, the waiting actor requests are
  // flushed, and only then does the arrival cue name the new object.
  ZK_TRY(c.effects->register_task_source(TaskSource{1, i, appearance, std::nullopt, {1, 6}}));
  ZK_TRY(c.effects->flush_actor_requests());
  ZK_TRY(c.effects->push_object_cue(i, appearance, arrival));

  // The records are told apart through the const table, so that the tick's undo copies only the
  // occupied records whose rank moves, not the vacant ones.
  const ProjectileTable& records = table;
  for (std::size_t k = 0; k < records.size(); ++k) {
    // The new crate takes rank 0, so the others move back by one: ranks 0, 1, 2 become 1, 2, 3.
    // The new entry is skipped because its whole record is written below.
    if (k != i && !records[k].vacant()) ++table[k].physical_rank;
  }
  ProjectileRecord record;
  record.body = registered_object_body(stored_x, stored_y, c.friction_percent);
  record.air_damping() = visible ? 0 : kParachuteDamping;
  record.world.present = ev_kind_value(WorldKind::kCrate);
  record.world.contents = content;
  record.world.amount = amount;
  record.world.event = 0;
  record.crate_state = visible ? engine::kCrateWaiting : engine::kCrateParachute;
  record.order = appearance;
  record.owner_team = 0;
  record.owner_member = 0;
  record.physical_rank = 0;
  // Replaces the whole record, so the parts not set above hold their defaults and nothing of the
  // entry's former holder remains.
  table[i] = record;
  // Advanced last, because the registration, the cue and the record's order must all carry the
  // same number.
  ++*c.appearance;

  if (c.dropped_objects != nullptr) ++*c.dropped_objects;
  // Both points are the requested position, even when the crate itself was parked.
  if (c.drop != nullptr) *c.drop = DropRecord{1, {x, y}, {x, y}, 12};
  return RegisteredCrate{i, true};
}

std::expected<void, TextError> announce_crate_grant(WorldObjectContext& c, std::uint32_t team,
                                                    std::int32_t content) {
  ZK_CHECK(c.effects != nullptr, "world-object context lends its effects");
  // The waiting actor requests go out first, so they stand in the journal ahead of the team's
  // speech.
  ZK_TRY(c.effects->flush_actor_requests());
  ZK_TRY(c.effects->push_team_cue(team, kTeamCrateSpeech));
  // Once the list holds kCrateGrantLimit entries the speech is still journaled, but the grant is
  // no longer listed. That is not an error.
  if (c.grants != nullptr && c.grants->size() < kCrateGrantLimit)
    c.grants->push_back(CrateGrant{team, content});
  return {};
}

std::expected<void, TextError> explode_crate(WorldObjectContext& c, ProjectileRecord& working,
                                             std::size_t index) {
  ev_check_context(c);
  ZK_CHECK(index < c.table->size(), "an exploding crate is a record of the table");
  // The caller's working copy is written back to the table before any effect. The effects below
  // know the crate only by its index, so the table must already hold its current state.
  working.world.present = ev_kind_value(WorldKind::kCrate);
  (*c.table)[index] = working;
  const std::int32_t x = working.body.x;
  const std::int32_t y = working.body.y;
  // Adding to y moves the blast down. The flames on the next line start from the undropped centre.
  ZK_TRY(c.effects->apply_blast(index, FireBlast{x, y + ev_kCrateBlastDrop, 1, 100, 50}));
  ZK_TRY(ev_four_flames(c, index, x, y, {0, 4, 1, 3000, 100, 5}));
  ZK_TRY(c.effects->push_object_cue(index, working.order, ev_cue(kFireCue, kCrateCueKind)));
  const std::int32_t content = working.world.contents;
  // A creature takes the place of the content's own cue; the two never sound together.
  if (ev_releases_creature(content) || c.creature_crates) {
    ZK_CHECK(c.random != nullptr && c.creatures != nullptr, "world-object context lends the creature bag");
    // Drawn only on this branch, so a crate without a creature takes no number for one.
    const std::uint32_t draw = c.random->draw();
    // The bag turns the draw into a side: 0 sends the creature to the right at 1.5 px per tick,
    // and other values send it to the left.
    const std::uint8_t side = c.creatures->draw(draw);
    const std::int32_t vx = side == 0 ? ev_kCreatureSideways : -ev_kCreatureSideways;
    // Team and member 0 leave the creature without an owner. The world's centre is only its target
    // and does not decide the side it jumps to.
    const AnonymousObjectRequest creature{
        0, 0, x, y, vx, ev_kCreatureRise, ev_kWorldCentreX, ev_kWorldCentreY};
    // The returned index is ignored on purpose of control flow only: a creature without room has
    // already burst inside the call, and the creature cue is pushed in both cases.
    ZK_TRY(spawn_anonymous_object(c, creature));
    ZK_TRY(c.effects->push_object_cue(index, working.order, ev_cue(kCreatureCue, kCrateCueKind)));
  } else if (const std::optional<std::uint32_t> sound = ev_content_cue(content)) {
    ZK_TRY(c.effects->push_object_cue(index, working.order, ev_cue(*sound, kCrateCueKind)));
  }
  return c.effects->order_fire_children();
}

std::expected<void, TextError> explode_oil_drum(WorldObjectContext& c, ProjectileRecord& working,
                                                std::size_t index) {
  ev_check_context(c);
  ZK_CHECK(index < c.table->size(), "an exploding oil drum is a record of the table");
  working.world.present = ev_kind_value(WorldKind::kOilDrum);
  (*c.table)[index] = working;
  const std::int32_t x = working.body.x;
  const std::int32_t y = working.body.y;
  // Unlike a crate, a drum blasts at its own centre. Its flames differ in burn weight, 5000
  // against 3000, and in generation, 15 against 5.
  ZK_TRY(c.effects->apply_blast(index, FireBlast{x, y, 1, 100, 50}));
  ZK_TRY(ev_four_flames(c, index, x, y, {0, 4, 1, 5000, 100, 15}));
  ZK_TRY(c.effects->push_object_cue(index, working.order, ev_cue(kFireCue, kOilDrumCueKind)));
  return c.effects->order_fire_children();
}

// Returns the new object's index, or none when the place was blocked and the object burst at once.
// None is thus a normal outcome, and errors come only as the unexpected value.
std::expected<std::optional<std::size_t>, TextError> spawn_anonymous_object(WorldObjectContext& c,
                                                                            const AnonymousObjectRequest& r) {
  ev_check_context(c);
  ProjectileTable& table = *c.table;
  const std::size_t i = ZK_TRY(take_world_object_entry(table, *c.appearance));
  sim::LaunchSettings settings;
  settings.velocity = 100;
  settings.wind = 0;
  settings.random = 0;
  settings.gravity = 100;
  settings.collision_mask = 0xE45E00;
  settings.impact_mask = 0x41E00;
  // The friction is clamped before it is narrowed to a byte: 300 becomes 255, where a bare cast
  // would wrap it to 44.
  sim::PhysicalBody body =
      sim::launched_body_params(sim::LaunchOwner{r.x, r.y, r.vx, r.vy, 0, 20'000}, settings,
                                static_cast<std::uint8_t>(std::clamp(c.friction_percent, 0, 255)), 4);
  // Tested before the record is stored, but acted on only at the end. A blocked object is still
  // registered and stored first, since its blast is made in the name of a real entry.
  const bool blocked = ZK_TRY(c.effects->footprint_blocked(kWorldObjectFootprint, r.x, r.y, 0x41E00));
  if (!world_object_identity(i)) return std::unexpected(TextError(engine::kFlameTaskIdentityText));

  const std::uint64_t appearance = *c.appearance;
  // Team and member must both be in range. If either is not, the object has no owner, and both
  // owner fields are stored as 0.
  const bool owned = r.team >= 1 && r.team <= 6 && r.member >= 1 && r.member <= 8;
  // Slots run eight to a team from 0: team 2, member 3 gives 8 + 2 = 10, and team 6, member 8
  // gives 47.
  const std::optional<std::uint64_t> owner =
      owned ? std::optional<std::uint64_t>((r.team - 1) * 8 + (r.member - 1)) : std::nullopt;
  ZK_TRY(c.effects->register_task_source(TaskSource{0, i, appearance, owner, {1, 6}}));

  ProjectileRecord record;
  record.body = body;
  // The object's body steps as an animal's, with the wind and damping roles swapped: its velocity is
  // damped by the wind-factor word and the wind scaled by the air-damping word. The launch laid the
  // words out for the named roles, so they are exchanged, as for a released animal: laid out as
  // launched, the object would lose all its velocity every tick it is off the ground and hang in
  // mid-air where it left the crate.
  std::swap(record.air_damping(), record.wind_factor());
  record.world.present = ev_kind_value(WorldKind::kAnonymous);
  record.world.event = 0;
  // For this part 0 means present, as world_object_category shows: only kAbsentPartTag means that
  // there is no animal part.
  record.animal.present = 0;
  record.animal.facing = body.vx < 0 ? -1 : 1;
  record.animal.fuse_ms = 5'000;
  // Two derived words spread objects by where they start: a trail accumulator and a rate.
  const std::int64_t sum = std::int64_t{r.x} + r.y;
  // Keeps the low 16 bits, so the result lies from 0 to 65,535 even for a negative sum. At (100,
  // 200) px with velocity (1.5, -8.0) the terms are 98,304 - 524,288 + 786,432 = 360,448, which
  // leaves 32,768.
  record.animal.trail_accumulator =
      static_cast<std::int32_t>(static_cast<std::uint16_t>(std::int64_t{r.vx} + r.vy + sum / 25));
  const std::int64_t rounded = sum < 0 ? sum + 255 : sum;
  // The remainder stays below 16,777,216 in size, so the rate differs from 65,536 by at most
  // 3,276. For the same start, 19,660,800 leaves 2,883,584, which adds 563 and gives 66,099.
  record.animal.trail_rate = static_cast<std::int32_t>((rounded % (std::int64_t{1} << 24)) / 5120 + 65'536);
  record.owner_team = owned ? r.team : 0;
  record.owner_member = owned ? r.member : 0;
  record.homing.target_x = r.target_x;
  record.homing.target_y = r.target_y;
  record.order = appearance;
  // Counted while the entry is still vacant, so the object goes behind all the others. This is the
  // opposite of a dropped crate, which goes to the front.
  record.physical_rank = live_object_count(table);
  table[i] = record;
  ++*c.appearance;

  if (!blocked) return std::optional<std::size_t>(i);
  ZK_TRY(ev_burst(c, i, r.x, r.y));
  // The task is retired while the appearance is still at hand, and then the entry is emptied for
  // reuse. The appearance number itself stays spent.
  ZK_TRY(c.effects->retire_task(i, appearance));
  table[i] = engine::vacant_projectile_record();
  return std::optional<std::size_t>{};
}

// Writes the working copy back, bursts at its position and closes the fire request. It neither
// retires the task nor empties the entry itself, as a blocked spawn does.
std::expected<void, TextError> burst_anonymous_object(WorldObjectContext& c, ProjectileRecord& working,
                                                      std::size_t index) {
  ev_check_context(c);
  ZK_CHECK(index < c.table->size(), "a bursting anonymous object is a record of the table");
  (*c.table)[index] = working;
  ZK_TRY(ev_burst(c, index, working.body.x, working.body.y));
  return c.effects->order_fire_children();
}

// Only marks the record: a contact sets an event, a state or a fuse here, and no explosion is
// started from this method.
std::expected<void, TextError> world_object_contact_receiver(ProjectileRecord& record,
                                                             const engine::ActorContact& contact) {
  switch (record.world.present) {
    case ev_kind_value(WorldKind::kOilDrum): {
      // A set lock makes the drum ignore the contact entirely, so it takes no more damage and
      // raises no second event.
      if (oil_ignite_lock(record) != 0) return {};
      if (contact.kind == 1) {
        // A drum's contents hold the damage taken so far, and its amount is the threshold. With a
        // threshold of 50, 30 taken and a hit of 25 make 55, which raises the event. The sum
        // saturates, so it cannot wrap to a negative value and fall below the threshold again.
        const std::int64_t damage = std::int64_t{record.world.contents} + contact.damage;
        record.world.contents = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            damage, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        if (record.world.contents >= record.world.amount) record.world.oil_event = 1;
      } else {
        // A contact of another kind raises the event at once, whatever damage has been counted.
        record.world.oil_event = 1;
      }
      return {};
    }
    case ev_kind_value(WorldKind::kCrate):
      // The contact's kind is not asked: whatever touches a crate pushes it and marks it
      // collected.
      ev_push_by_contact(record, contact);
      record.air_damping() = ev_kOne;
      record.crate_swing = 0;
      record.crate_state = engine::kCrateCollected;
      return {};
    default:
      // World kinds other than drum and crate can take a contact only if the record has a mine
      // part. Otherwise the contact is an error and the record stays unchanged.
      if (record.mine.present == engine::kAbsentPartTag)
        return std::unexpected(TextError(kNoMineReceiverText));
      ev_push_by_contact(record, contact);
      // Other kinds only push the mine. Each contact of these two kinds sets the fuse to its full
      // contact length again, even on a mine already triggered.
      if (contact.kind == 6 || contact.kind == 8) {
        record.mine.triggered = 1;
        record.mine.fuse_ms = kMineContactFuseMs;
      }
      return {};
  }
}

std::expected<CrateWeapon, TextError> find_crate_weapon(std::span<const weapons::ConfiguredWeapon> weapons,
                                                        const std::array<std::uint8_t, 6>& roster_counts,
                                                        std::uint32_t team, std::int32_t content) {
  // The range test must come first, because team 0 would turn team - 1 into a huge index. A team
  // without members is refused with the same text.
  if (team < 1 || team > 6 || roster_counts[team - 1] == 0)
    return std::unexpected(TextError(kCrateGrantTeamText));
  const std::size_t weapon = ZK_TRY(ev_crate_weapon_index(weapons, content));
  // Teams count from 1 outside and from 0 in the table, so team 3 becomes column 2.
  return CrateWeapon{weapon, team - 1};
}

// Uses the same lookup as grant_crate_ammo, so the count read here is the one a grant would
// change.
std::expected<std::int32_t, TextError> crate_weapon_ammo(std::span<const weapons::ConfiguredWeapon> weapons,
                                                         const std::array<std::uint8_t, 6>& roster_counts,
                                                         const AmmunitionTable& ammo, std::uint32_t team,
                                                         std::int32_t content) {
  const CrateWeapon found = ZK_TRY(find_crate_weapon(weapons, roster_counts, team, content));
  ZK_CHECK(found.weapon < ammo.size(), "a prepared weapon has an ammunition row");
  return ammo[found.weapon][found.team];
}

std::expected<void, TextError> grant_crate_ammo(std::span<const weapons::ConfiguredWeapon> weapons,
                                                const std::array<std::uint8_t, 6>& roster_counts,
                                                AmmunitionTable& ammo, std::uint32_t team,
                                                std::int32_t content, std::int32_t amount) {
  const CrateWeapon found = ZK_TRY(find_crate_weapon(weapons, roster_counts, team, content));
  ZK_CHECK(found.weapon < ammo.size(), "a prepared weapon has an ammunition row");
  std::int32_t& count = ammo[found.weapon][found.team];
  // A negative count is left as it is and the grant succeeds; adding to it would turn it into an
  // ordinary count.
  if (count < 0) return {};
  // Summed in 64 bits and held between 0 and the 32-bit maximum: 2 and 3 give 5, while 1 and -4
  // give 0. The stored count therefore cannot become negative here.
  const std::int64_t sum = std::int64_t{count} + amount;
  count =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::int32_t>::max()));
  return {};
}

}  // namespace zk::world_objects
