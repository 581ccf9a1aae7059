// The animal kind step and the anonymous world projectile's tick (animal_step.h).
#include "zk/engine/animal_step.h"

#include <algorithm>
#include <cstdlib>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/animal_input.h"
#include "zk/engine/contact_rules.h"
#include "zk/engine/crate_collection.h"
#include "zk/engine/fall_sprites.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/staged_collision.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/spawn_placement.h"
#include "zk/sim/trig.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

using base::Fixed;
using base::TextError;

namespace {

constexpr std::int32_t kAsTickMs = 20;
constexpr std::int32_t kAsOne = 0x10000;
constexpr std::int32_t kAsFlightScale = 8;
// The largest raw value below 4 pixels, since 4 * 0x10000 is 0x40000.
constexpr std::int32_t kAsUnderFourPixels = 0x3FFFF;
constexpr std::int32_t kAsLookAhead = 60;
constexpr std::int32_t kAsLookAheadRise = 8;
constexpr std::int32_t kAsNearAhead = 30;
constexpr std::int32_t kAsHeadRoom = 48;
constexpr std::int32_t kAsPuffDisplay = 6 * kAsOne;
constexpr std::int32_t kAsPuffAgeStep = 1'310;
constexpr std::int32_t kAsMaxTeam = 6;
constexpr std::int32_t kAsMaxMember = 8;

// How the anonymous world projectile differs from a weapon's animal.
struct AsRules {
  bool wobble = true;
  // When false the crate collection is not touched, so services.crates may be null.
  bool crates = true;
};

// The step's working state beside the record.
struct AsRun {
  KindStepContext& context;
  AnimalStepServices& services;
  const AnimalStepProfile& profile;
  StagedCollisionContext& staged;
  AsRules rules;
  std::uint8_t tag = 0;  // the event's tag while the event is out of the record

  [[nodiscard]] ProjectileRecord& record() const noexcept { return *context.record; }
};

AnimalJournalContext as_journal_context(AsRun& run, RequestJournal& journal) {
  return AnimalJournalContext{&journal, run.context.actors, run.services.members};
}

AnimalSource as_source(const AsRun& run) {
  const ProjectileRecord& r = *run.context.record;
  return AnimalSource{run.context.index, r.order, r.owner_team, r.owner_member};
}

std::expected<bool, TextError> as_try_move(AsRun& run, std::int32_t x, std::int32_t y) {
  ZK_CHECK(run.services.moves != nullptr, "animal step lends the move host");
  return run.services.moves->animal_try_move(run.record().body, run.staged, x, y);
}

bool as_at_rest(const ProjectileRecord& r) noexcept {
  return r.in_water() == 0 && r.submerged() == 0 && r.body.vx == 0 && r.body.vy == 0 && r.airborne() == 0;
}

// The landing in water that ends a flight.
std::expected<void, TextError> as_land_in_water(AsRun& run) {
  ProjectileRecord& r = run.record();
  // Three paths lead here: a timer that has run out, a flight tick that reaches the water level,
  // and a flying animal already marked as in water. Once the kind changes, as_move stops flying
  // the animal.
  r.animal.kind = kAnimalInWater;
  r.animal.facing = r.animal.direction >= 0 ? 1 : -1;
  r.body.vx /= 3;
  r.body.vy /= 3;
  r.suspended() = 0;
  // push_animal_request refuses an animal without an owner, which would fail the step.
  if (r.owner_team != 0) {
    auto journal = run.context.shared->journal.borrow();
    AnimalJournalContext writers = as_journal_context(run, *journal);
    ZK_TRY(push_animal_request(writers, as_source(run), kAnimalLandingSound, r.owner_team));
  }
  if (run.profile.loop_stop != 0) r.animal.loop_present = 0;
  return {};
}

// The fuse runs before the timer, 20 ms a tick, and the event comes a tick after both are 0. A
// timer of 50 ms goes 30, 10, 0, and the fourth tick acts.
std::expected<void, TextError> as_advance_timers(AsRun& run) {
  ProjectileRecord& r = run.record();
  if (r.in_water() != 0) return {};
  AnimalPart& a = r.animal;
  if (a.fuse_ms != 0) {
    a.fuse_ms = std::max(a.fuse_ms - kAsTickMs, 0);
    if (a.fuse_ms == 0) a.loop_present = 0;
    return {};
  }
  if (a.timer_ms != 0) {
    // With rest_timer set, the countdown waits until the animal stands still; it keeps the time
    // already counted.
    if (run.profile.rest_timer == 0 || (r.body.vx == 0 && r.body.vy == 0 && r.airborne() == 0)) {
      a.timer_ms = std::max(a.timer_ms - kAsTickMs, 0);
      // The tag keeps the cue from repeating on each tick: as_step saves it back into the record,
      // so later ticks find 1.
      if (run.tag == 0) {
        run.tag = 1;
        auto journal = run.context.shared->journal.borrow();
        AnimalJournalContext writers = as_journal_context(run, *journal);
        ZK_TRY(push_animal_cue(writers, as_source(run), static_cast<std::uint32_t>(run.profile.timer_cue),
                               kAnimalTimerCueKind));
      }
    }
    return {};
  }
  // A profile with 0 here is triggered; with another value the timer only ends a flight.
  if (run.profile.explode_on_timer == 0) {
    r.triggered() = 1;
  } else if (a.kind == kAnimalFlying) {
    ZK_TRY(as_land_in_water(run));
  }
  return {};
}

std::expected<void, TextError> as_jump(AsRun& run, const AnimalJump& jump) {
  ProjectileRecord& r = run.record();
  // Drawn before the suspended test, so the play stream moves on by one whether or not the impulse
  // is applied.
  const std::uint32_t d = run.context.tail->random.play.draw();
  if (r.suspended() == 0) {
    // The random factor runs from 2.5 to just under 3.5 in 16.16. With strength 100 and low bits
    // of 0, 0x28000 * 100 / 50 is 327680, or 5.0. The product wraps as unsigned and bit 31 is
    // masked off, so the speed is not negative.
    const std::uint32_t product = ((d & 0xFFFFu) + 0x28000u) * static_cast<std::uint32_t>(jump.strength);
    const std::int64_t speed = static_cast<std::int64_t>(product & 0x7FFFFFFFu) / 50;
    // Degrees become 65536 units a turn, so 90 gives 16384.
    const auto angle = static_cast<sim::BinaryAngle>(std::int64_t{jump.angle} * 65'536 / 360);
    const sim::FixedPair dir = sim::angle_direction(angle);
    const std::int64_t along = (speed * dir.x) >> 16;
    // The double negation rounds up where a plain shift rounds down: an exact 1.5 raw units gives
    // 2, not 1.
    const std::int64_t rise = -((speed * -std::int64_t{dir.y}) >> 16);
    const std::int64_t weight = r.weight();
    r.body.vx += static_cast<std::int32_t>((weight * (r.animal.facing * along)) >> 16);
    r.body.vy += static_cast<std::int32_t>((weight * rise) >> 16);
  }
  // Jumps within kAnimalJumpCueTicks ticks of the last cue are silent; a suspended animal may
  // still sound.
  if (jump.cue != 0 && run.services.tick >= r.animal.last_jump_cue_tick + kAnimalJumpCueTicks) {
    ZK_CHECK(run.services.walks != nullptr, "animal step lends the walk host");
    ZK_TRY(run.services.walks->queue_animal_jump_cue(r, run.context.index,
                                                     static_cast<std::uint32_t>(jump.cue)));
    r.animal.last_jump_cue_tick = run.services.tick;
  }
  return {};
}

// A flight tick: the heading moves the animal 8 px; the water ends the flight; a puff falls.
std::expected<void, TextError> as_fly(AsRun& run) {
  ProjectileRecord& r = run.record();
  const sim::FixedPair dir = sim::angle_direction(static_cast<sim::BinaryAngle>(r.animal.direction));
  // Velocity is set afresh from the heading on each flight tick, so the target lies 8 pixels away
  // whatever the earlier speed.
  r.body.vx = kAsFlightScale * dir.x;
  r.body.vy = kAsFlightScale * dir.y;
  const std::int32_t tx = r.body.x + r.body.vx;
  const std::int32_t ty = r.body.y + r.body.vy;
  const bool moved = ZK_TRY(as_try_move(run, tx, ty));
  if (!moved) r.triggered() = 1;
  // Tested on the target row, not on where the body ended up, so a refused move at the water level
  // ends the flight too.
  if ((ty >> 16) >= run.services.water_level) ZK_TRY(as_land_in_water(run));
  sim::EngineRandom& effects = run.context.tail->random.effects;
  // The four draws are made before the owner test, and their order matters: d4 and d3 shift the
  // puff by less than 4 pixels in x and y (0x8000 is 2 pixels), while d2 and d1 become values from
  // -0.5 to just under 0.5. Swapping them changes the puff.
  const std::int32_t d1 = static_cast<std::int32_t>(effects.draw() & 0xFFFFu);
  const std::int32_t d2 = static_cast<std::int32_t>(effects.draw() & 0xFFFFu);
  const std::int32_t d3 = static_cast<std::int32_t>(effects.draw() & 0xFFFFu);
  const std::int32_t d4 = static_cast<std::int32_t>(effects.draw() & 0xFFFFu);
  if (r.owner_team != 0) {
    const bool admitted = r.owner_team <= kAsMaxTeam && r.owner_member >= 1 &&
                          r.owner_member <= kAsMaxMember && run.services.members[r.owner_team - 1] != 0;
    if (!admitted) return std::unexpected(TextError{std::string(kAnimalWithoutSource)});
  }
  const sim::EffectSpriteRequest puff{Fixed::from_raw(kAsPuffDisplay),
                                      Fixed::from_raw(tx + 4 * d4),
                                      Fixed::from_raw(ty + 4 * d3),
                                      0,
                                      Fixed::from_raw(d2 - 0x8000),
                                      Fixed::from_raw(d1 - 0x8000),
                                      Fixed{},
                                      Fixed{},
                                      static_cast<std::int32_t>(kAnimalPuffSprite),
                                      Fixed{},
                                      Fixed::from_raw(kAsOne),
                                      Fixed::from_raw(kAsPuffAgeStep)};
  ZK_CHECK(run.services.sprites != nullptr, "animal step lends the sprite list");
  // Borrowed only now, after as_land_in_water has given its own borrow back.
  auto journal = run.context.shared->journal.borrow();
  const auto queued = queue_fall_sprite(*journal, *run.context.actors, *run.services.sprites, puff);
  if (!queued) return std::unexpected(session_text(queued.error()));
  return {};
}

// A walk tick of an animal at rest.
std::expected<void, TextError> as_walk(AsRun& run) {
  ProjectileRecord& r = run.record();
  const AnimalStepProfile& profile = run.profile;
  // The sign chooses what a stop leads to: above 0 the second jump, below 0 the trigger, 0
  // neither.
  const std::int32_t second = profile.second_jump.angle;
  const std::int32_t y_before = r.body.y;
  // With facing 1 and a walk speed of 50 the step is 65536, one pixel; facing -1 makes it
  // negative.
  const std::int32_t step =
      static_cast<std::int32_t>(std::int64_t{r.animal.facing} * profile.walk_speed * 2 * kAsOne / 100);
  ZK_CHECK(run.services.walks != nullptr, "animal step lends the walk host");
  const AnimalWalkProbe probe =
      ZK_TRY(run.services.walks->animal_walk_probe(r.body, run.staged, step, profile.climb_height));
  std::int32_t px = probe.x;
  std::int32_t py = probe.y;
  bool stop = false;
  switch (probe.outcome) {
    case AnimalWalkProbe::Outcome::kBlocked: {
      static_cast<void>(ZK_TRY(as_try_move(run, px, py)));
      const std::int32_t first = profile.first_jump.angle;
      if (first < 0) {
        r.triggered() = 1;
        return {};
      }
      // A blocked animal jumps at once unless the second angle is exactly 1; then the second jump
      // is considered below, if there is head room.
      if (first > 0 && second != 1) return as_jump(run, profile.first_jump);
      stop = second >= 0;
      break;
    }
    case AnimalWalkProbe::Outcome::kWalk:
      static_cast<void>(ZK_TRY(as_try_move(run, px, py)));
      stop = false;
      break;
    case AnimalWalkProbe::Outcome::kTurn:
      stop = true;
      // With a negative second angle the facing stays, since the animal is triggered at the end of
      // this function instead.
      if (second >= 0) r.animal.facing = -r.animal.facing;
      break;
  }
  if ((py >> 16) >= run.services.water_level) {
    // One row above the water: a level of 600 gives row 599.
    py = run.services.water_level * kAsOne - kAsOne;
    stop = true;
  }
  bool jump = stop;
  if (second > 0) {
    const std::int32_t ahead = r.animal.facing * kAsOne;
    bool decided = false;
    // The moves run in order and stop at the first refusal: 60 pixels ahead and 8 up, then 30
    // ahead on the level. If both succeed, the row changed by less than 4 pixels and nothing
    // stopped the walk, there is no jump; otherwise a move 48 pixels up decides.
    if (ZK_TRY(as_try_move(run, px + kAsLookAhead * ahead, py - kAsLookAheadRise * kAsOne)) &&
        ZK_TRY(as_try_move(run, px + kAsNearAhead * ahead, py)) &&
        std::llabs(std::int64_t{py} - y_before) <= kAsUnderFourPixels && !stop) {
      jump = false;
      decided = true;
    }
    if (!decided) jump = ZK_TRY(as_try_move(run, px, py - kAsHeadRoom * kAsOne));
  }
  const std::int32_t mask = r.collision_mask();
  // The look-ahead makes its moves with the animal's own body, so this last move aims back at the
  // walked position under a special mask. The result is kept aside until the old mask is back, or
  // an error would leave the settle mask in the record.
  r.collision_mask() = kAnimalSettleMask;
  const auto settled = as_try_move(run, px, py);
  r.collision_mask() = mask;
  if (!settled) return std::unexpected(settled.error());
  if (second != 0 && jump) {
    if (second > 0) return as_jump(run, profile.second_jump);
    r.triggered() = 1;
  }
  return {};
}

std::expected<void, TextError> as_move(AsRun& run) {
  ProjectileRecord& r = run.record();
  if (r.animal.kind == kAnimalFlying) return as_fly(run);
  if (!as_at_rest(r)) return {};
  return as_walk(run);
}

bool as_team_has_slot(const KindStepContext& context, std::uint32_t team) {
  const SlotTable& slots = *context.actors->slots;
  for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
    if (slot_holds_actor(slots, s) && slots[s].movement.team == team) return true;
  }
  return false;
}

// The owner is gone: no occupied slot of its team and member, or one whose bound health is below 0.
bool as_owner_gone(const KindStepContext& context, const ProjectileRecord& r) {
  const SlotTable& slots = *context.actors->slots;
  for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
    if (!slot_holds_actor(slots, s)) continue;
    const sim::MatchActorSlot& slot = slots[s];
    if (slot.movement.team != r.owner_team || slot.movement.member != r.owner_member) continue;
    // The first matching slot decides. At health 0 the owner is not gone yet; at -1 it is,
    // provided the health is bound.
    return slot.health.bound == 1 && slot.health.record.health < 0;
  }
  return true;
}

// The scene's emitter for the trail's puffs.
class AsSceneEmitter final : public sim::NormalSceneEmitter {
 public:
  AsSceneEmitter(KindStepContext& context, std::int32_t water_level)
      : context_(context), water_(water_level) {}
  [[nodiscard]] std::expected<void, TextError> emit_normal_scene_effect(
      const sim::NormalSceneEffect& e) override {
    auto children = context_.shared->scene_children.borrow();
    auto journal = context_.shared->journal.borrow();
    return engine::emit_normal_scene_effect(*children, e, water_, *journal);
  }

 private:
  KindStepContext& context_;
  std::int32_t water_;
};

std::expected<void, TextError> as_trail(AsRun& run) {
  ProjectileRecord& r = run.record();
  const bool above = r.submerged() == 0 && r.in_water() == 0 && (r.body.y >> 16) < run.services.water_level;
  {
    // The braces end this borrow before the trail is emitted, because AsSceneEmitter borrows the
    // same journal. Flushing and committing first puts the waiting requests ahead of the trail's.
    auto journal = run.context.shared->journal.borrow();
    ZK_TRY(flush_actor_requests_text(*journal, *run.context.actors));
    ZK_CHECK(run.services.sprites != nullptr, "animal step lends the sprite list");
    const auto committed = commit_fall_sprite_requests(*journal, *run.services.sprites, false);
    if (!committed) return std::unexpected(session_text(committed.error()));
  }
  const sim::ProjectileTrail trail{
      Fixed::from_raw(r.body.x),  Fixed::from_raw(r.body.y),    above,
      run.profile.air_trail_rate, run.profile.water_trail_rate, run.profile.trail_lifetime_percent,
      run.profile.trail_sprite,   r.animal.trail_accumulator};
  AsSceneEmitter scene(run.context, run.services.water_level);
  r.animal.trail_accumulator =
      ZK_TRY(sim::emit_projectile_trail(run.context.tail->random, trail, *run.services.sprites, scene));
  if (r.in_water() != 0) {
    // With remote at 0, as_rules no longer asks for an occupied slot of the owner's team from the
    // next tick on.
    r.remote = 0;
    r.collision_mask() = kAnimalWaterMask;
    r.animal.loop_present = 0;
  }
  return {};
}

// Steps 4 to 14 of the animal rules; returns early where a rule ends the step.
std::expected<void, TextError> as_rules(AsRun& run) {
  ProjectileRecord& r = run.record();
  r.animal.trail_accumulator += r.animal.trail_rate / 25;
  const bool moving = r.body.vx != 0 || r.body.vy != 0 || r.airborne() != 0;
  if (moving && r.in_water() == 0 && r.submerged() == 0) {
    sim::EngineRandom& play = run.context.tail->random.play;
    // Both draws are taken for a moving animal even when no impulse follows, so wobble and
    // suspension do not shift the play stream for later users.
    const std::uint32_t r1 = play.draw();
    const std::uint32_t r2 = play.draw();
    if (run.rules.wobble && r.suspended() == 0) {
      const auto impulse = [&](std::uint32_t draw) {
        // Sixteen middle bits give -0.5 to just under 0.5. Bits of 0xC000 leave 16384; at 50
        // percent and weight 1.0 the impulse is 8192, an eighth of a pixel.
        const std::int64_t centred = static_cast<std::int64_t>((draw >> 8) & 0xFFFFu) - 0x8000;
        return static_cast<std::int32_t>(((centred * run.profile.wobble_percent / 100) * r.weight()) >> 16);
      };
      r.body.vx += impulse(r1);
      r.body.vy += impulse(r2);
    }
  }
  ZK_TRY(as_advance_timers(run));
  // A trigger from the timers ends the step before the animal moves, whereas the triggers set
  // further down for the side limit, a crate or a lost owner still let as_move run.
  if (r.triggered() != 0) return {};
  if (std::abs((r.body.x >> 16) - kAnimalCentreColumn) > kAnimalSideLimit) r.triggered() = 1;
  if (r.animal.kind != kAnimalWalking) {
    if (run.services.activity != nullptr) {
      *run.services.activity = ActivityBox{true, r.body.x, r.body.y, r.body.x, r.body.y};
    }
    if (r.animal.kind == kAnimalFlying && r.in_water() != 0) ZK_TRY(as_land_in_water(run));
  }
  if ((r.body.y >> 16) >= run.context.removal_row) {
    r.removed() = 1;
    return {};
  }
  if (r.owner_team != 0) {
    if (run.rules.crates) {
      ZK_CHECK(run.services.crates != nullptr, "animal step lends the crate collection");
      CrateContext& crates = *run.services.crates;
      const CrateOutcome outcome =
          ZK_TRY(collect_crates_at(crates, CrateCollector{r.owner_team, r.owner_member}, r.body.x, r.body.y,
                                   crates.health_amount, run.context.index));
      if (outcome.kind == CrateOutcome::Kind::kCollected && run.services.crate_counters != nullptr &&
          r.owner_team >= 1 && r.owner_team <= kAsMaxTeam && r.owner_member >= 1 &&
          r.owner_member <= kAsMaxMember) {
        // Eight counters per team: team 2, member 3 is entry 1 * 8 + 2 = 10.
        ++(*run.services.crate_counters)[(r.owner_team - 1) * 8 + r.owner_member - 1];
      } else if (outcome.kind != CrateOutcome::Kind::kNothing &&
                 outcome.kind != CrateOutcome::Kind::kCollected) {
        r.triggered() = 1;
      }
    }
    if (as_owner_gone(run.context, r)) r.triggered() = 1;
  }
  ZK_TRY(as_move(run));
  if (r.triggered() != 0) return {};
  if (r.remote != 0 && r.owner_team != 0 && !as_team_has_slot(run.context, r.owner_team)) {
    r.triggered() = 1;
    return {};
  }
  return as_trail(run);
}

// The whole step around the rules: the event out and back, the staged bodies, the write-back.
KindStepResult as_step(KindStepContext& context, AnimalStepServices& services,
                       const AnimalStepProfile& profile, AsRules rules, std::uint8_t tag) {
  ProjectileRecord& r = *context.record;
  // The event is out of the record for the whole step, and run.tag carries it. It goes back below
  // on failure as well as success, before the result is tested.
  r.animal.present = kAbsentPartTag;
  StagedCollisionContext staged;
  AsRun run{context, services, profile, staged, rules, tag};
  ZK_CHECK(services.walks != nullptr, "animal step lends the walk host");
  auto staged_ok = services.walks->stage_animal_probes(
      staged, collect_staged_bodies(*context.projectiles, context.index, kKindStepFootprintParameter), r);
  std::expected<void, TextError> result = staged_ok ? as_rules(run) : std::move(staged_ok);
  r.animal.present = run.tag;
  if (!result) return std::unexpected(result.error());
  ProjectileTable& table = *context.projectiles;
  for (const StagedBodyEntry& body : staged.bodies) {
    if (body.marked == 0 || body.index >= table.size()) continue;
    ProjectileRecord& other = table[body.index];
    // A staged body may no longer match its table entry; the order must agree so that another
    // projectile in the same place keeps its speed. Only velocities are copied back, not
    // positions.
    if (other.vacant() || other.order != body.order) continue;
    other.body.vx = body.vx;
    other.body.vy = body.vy;
  }
  return KindStepOutcome{r.removed() == 0};
}

}  // namespace

KindStepResult step_animal(KindStepContext& context, AnimalStepServices& services) {
  ProjectileRecord& r = *context.record;
  ZK_CHECK(r.animal.present != kAbsentPartTag, kSelectedAnimalEvent);
  const auto descriptors = context.shared->descriptors;
  ZK_CHECK(r.weapon < descriptors.size() && descriptors[r.weapon].has_animal() &&
               r.weapon < services.profiles.size(),
           kCheckedAnimalProfile);
  const AnimalStepProfile profile = services.profiles[r.weapon];
  return as_step(context, services, profile, AsRules{true, true}, r.animal.present);
}

// Runs the same step under a fixed profile, so it needs no weapon entry. A missing event is
// returned as an error here, where step_animal checks for it.
KindStepResult step_anonymous_world_projectile(KindStepContext& context, AnimalStepServices& services) {
  ProjectileRecord& r = *context.record;
  if (r.animal.present == kAbsentPartTag) return std::unexpected(TextError{std::string(kAnonymousStateLost)});
  return as_step(context, services, kAnonymousWorldProfile, AsRules{false, false}, r.animal.present);
}

}  // namespace zk::engine
