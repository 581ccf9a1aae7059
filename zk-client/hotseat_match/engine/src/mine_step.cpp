// The world-record kind step: mines, and the dispatch to the other world kinds (mine_step.h).
#include "zk/engine/mine_step.h"

#include <algorithm>
#include <cstdlib>

#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/animal_step.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {

using base::TextError;

namespace {

// Taken off arming_ms or fuse_ms per step, so a count of 3000 lasts 150 steps.
constexpr std::int32_t kMnTickMs = 20;
constexpr std::int32_t kMnOne = 0x10000;  // 1.0
// A quarter of kMnOne: four wet ticks make one whole unit, which costs a mine one play draw and a
// crate or drum one bubble draw.
constexpr std::int32_t kMnWaterPhaseStep = 0x4000;
constexpr std::int32_t kMnExplosionDrop = 16 * kMnOne;  // a mine explodes 16 px below its centre
constexpr std::int32_t kMnExplosionKnock = 100;
constexpr std::uint32_t kMnWorldCueKind = 21;
// Only bit 22 is set. Written over the collision mask of a mine or oil drum in water, it replaces
// whatever the body collided with before.
constexpr std::int32_t kMnWaterMask = 0x400000;
// The dud's smoke: ten children of sprite 641 from the data word 0x6FF00.
constexpr int kMnDudSmokeChildren = 10;
constexpr std::uint32_t kMnSmokeData = 0x6FF00;
constexpr std::uint32_t kMnSmokeSprite = 641;
// The random part, 0xFFFF / 200 at most, runs from 0 to 327, so a smoke child gets a lifetime of
// 524 to 851.
constexpr std::int32_t kMnSmokeLifetimeBase = 524;
// Contact categories of the bodies a mine senses.
constexpr std::uint32_t kMnGraveCategory = 15;
// The categories are bit numbers, not masks: mn_in_mask tests category 17 against bit 17, which is
// 0x20000.
constexpr std::uint32_t kMnSparkCategory = 17;
constexpr std::uint32_t kMnFlameCategory = 19;
constexpr std::uint32_t kMnAnonymousCategory = 20;
constexpr std::uint32_t kMnObjectCategory = 13;
constexpr std::uint32_t kMnCrateCategory = 14;
constexpr std::uint32_t kMnOilDrumCategory = 23;
// Crates: the parachute's air damping (0.91), the waiting crate's cue, the settle counter's step
// (0.02 s), the fall probes' depths and step.
constexpr std::int32_t kMnParachuteDamping = 59'637;
constexpr std::uint32_t kMnCrateCueSound = 35;
constexpr std::uint32_t kMnCrateCueKind = 2;
// A settle count starting at 0 reaches 65500 after 50 ticks, still within 0xFFFF, and 66810 on the
// 51st, when a waiting crate first probes the ground below.
constexpr std::int32_t kMnSecondStep = 1'310;
// Depths are whole pixels. With a step of 16 the probe for 180 tests offsets 0 to 176, twelve in
// all, and the one for 100 tests 0 to 96, seven in all.
constexpr std::int32_t kMnLongDrop = 180;
constexpr std::int32_t kMnParachuteEnd = 100;
constexpr std::int32_t kMnFallProbeStep = 16;

// The range test comes first because shifting a 32-bit word by 32 or more is undefined. A category
// of 32 or above is simply in no mask.
bool mn_in_mask(std::uint32_t mask, std::uint32_t category) noexcept {
  return category < 32 && ((mask >> category) & 1u) != 0;
}

// The Manhattan distance in whole pixels (each difference shifted arithmetically first).
bool mn_within(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by,
               std::int32_t radius) noexcept {
  // The difference is taken in 64 bits, since two far-apart 32-bit positions could overflow. The
  // shift rounds down, so half a pixel one way (-0x8000) counts as 1 and the other way (0x8000) as
  // 0.
  const std::int64_t dx = (static_cast<std::int64_t>(ax) - bx) >> 16;
  const std::int64_t dy = (static_cast<std::int64_t>(ay) - by) >> 16;
  // The reach is a diamond, not a circle: radius 50 includes an offset of (30, 20) but not (40,
  // 20), and the edge itself counts as inside.
  return std::llabs(dx) + std::llabs(dy) <= radius;
}

// The position stays in 16.16 fixed point, as mn_within expects; the category is a bit number for
// mn_in_mask.
struct MnSensed {
  std::uint32_t category = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The category and position a record is sensed with; none for a world kind no body has.
std::optional<MnSensed> mn_record_sense(const ProjectileRecord& r) noexcept {
  // Flames, sparks and dragon balls keep their position in their own part, so they are tested
  // before the body position is used. The first part present decides the category.
  if (r.flame.present != 0) return MnSensed{kMnFlameCategory, r.flame.live.x, r.flame.live.y};
  if (r.fire_spark.present != 0) return MnSensed{kMnSparkCategory, r.fire_spark.x, r.fire_spark.y};
  if (r.dragon_ball.present != 0) {
    return MnSensed{kMnAnonymousCategory, r.dragon_ball.packet.x, r.dragon_ball.packet.y};
  }
  const std::int32_t x = r.body.x;
  const std::int32_t y = r.body.y;
  switch (r.world.present) {
    case static_cast<std::int32_t>(WorldKind::kUnnamed):
      return MnSensed{kMnObjectCategory, x, y};
    case static_cast<std::int32_t>(WorldKind::kAnonymous):
      return MnSensed{kMnAnonymousCategory, x, y};
    case static_cast<std::int32_t>(WorldKind::kCrate):
      return MnSensed{kMnCrateCategory, x, y};
    case static_cast<std::int32_t>(WorldKind::kOilDrum):
      return MnSensed{kMnOilDrumCategory, x, y};
    case static_cast<std::int32_t>(WorldKind::kNone):
      // With no world kind the mine part decides: any value but the absent tag, live or removed
      // alike, makes the record an object.
      return MnSensed{r.mine.present != kAbsentPartTag ? kMnObjectCategory : kMnAnonymousCategory, x, y};
    default:
      return std::nullopt;
  }
}

std::uint64_t mn_owner_word(const ProjectileRecord& record) noexcept {
  // The team fills the low half and the member the high half: team 1, member 2 gives
  // 0x0000000200000001.
  return std::uint64_t{record.owner_team} | (std::uint64_t{record.owner_member} << 32);
}

// A cue of the record's entity, kind 21, with the owner word.
std::expected<void, TextError> mn_push_world_cue(KindStepContext& context, const CueRequest& cue) {
  auto journal = context.shared->journal.borrow();
  const ProjectileRecord& record = *context.record;
  return movement_error_text(push_unowned_entity_effect(*journal, projectile_entity_id(context.index),
                                                        record.order, mn_owner_word(record), cue_payload(cue),
                                                        kMnWorldCueKind));
}

CueRequest mn_cue(std::uint32_t sound, std::int32_t volume) noexcept {
  return CueRequest{sound, kMineCueKind, volume, kMnOne, 0};
}

// The record is drawn on top: every other live record ranked before it moves back one rank.
void mn_raise_rank(KindStepContext& context) {
  ProjectileRecord& record = *context.record;
  // A record already on top has nothing ranked before it, so the table need not be walked.
  if (record.physical_rank == 0) return;
  ProjectileTable& table = *context.projectiles;
  // The ranks are compared through the const table, so that the tick's undo copies only the records
  // whose rank moves.
  const ProjectileTable& records = table;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == context.index || records[i].vacant()) continue;
    // Raising C in the order A 0, B 1, C 2 makes A 1 and B 2. The others keep their relative order
    // and no rank is used twice.
    if (records[i].physical_rank < record.physical_rank) ++table[i].physical_rank;
  }
  // Set only after the loop, which compares against the old rank; with 0 written first, no record
  // would move back.
  record.physical_rank = 0;
}

// Only posts the blast and leaves the record in place. Both callers follow it with mn_remove,
// which is skipped when the explosion returns an error.
std::expected<void, TextError> mn_explode(KindStepContext& context, WorldStepServices& services) {
  ZK_CHECK(services.explosion != nullptr, "world step lends the explosion context");
  ProjectileRecord& record = *context.record;
  const ExplosionNotice notice{record.body.x, record.body.y + kMnExplosionDrop, record.mine.profile.power,
                               kMnExplosionKnock, 1};
  return explode_at_point(*services.explosion, notice, true, record.order);
}

// Besides the removed mark, present becomes 1, and step_mine calls mn_live only while it is 0. A
// gone mine therefore neither counts its fuse nor senses again.
void mn_remove(ProjectileRecord& record) noexcept {
  record.removed() = 1;
  record.mine.present = 1;
}

// The dud's puff of smoke: ten spark children, each from three EffectRandom steps.
std::expected<void, TextError> mn_dud_smoke(KindStepContext& context) {
  ProjectileRecord& record = *context.record;
  sim::EngineRandom& effects = context.tail->random.effects;
  for (int i = 0; i < kMnDudSmokeChildren; ++i) {
    // Drawn into named values in a fixed order. A dud uses up thirty steps of the effects stream,
    // and changing that number would shift the effects drawn after it.
    const std::uint32_t r1 = effects.draw();
    const std::uint32_t r2 = effects.draw();
    const std::uint32_t r3 = effects.draw();
    FireChildRequest request;
    // The low 16 bits less 0x8000 spread each of the two words after the position over -0.5 to
    // just under 0.5: 0xC000 gives 0x4000, which is 0.25.
    request.payload = fire_child::LiveSpark{SparkRequest{
        kMnSmokeData, record.body.x, record.body.y, static_cast<std::int32_t>(r1 & 0xFFFFu) - 0x8000,
        static_cast<std::int32_t>(r2 & 0xFFFFu) - 0x8000, kMnSmokeSprite,
        static_cast<std::int32_t>((r3 & 0xFFFFu) / 200) + kMnSmokeLifetimeBase}};
    ZK_TRY(child_emission_callback(context, ChildEmission::fire_child(request)));
  }
  return {};
}

// The fuse ran out: a dud or the explosion.
std::expected<void, TextError> mn_fuse_out(KindStepContext& context, WorldStepServices& services) {
  ProjectileRecord& record = *context.record;
  MinePart& mine = record.mine;
  // Drawn before any decision, so a forced mine advances the play stream and the deck just as a
  // free one does. Moving it into the dud test would change later draws of the match.
  const std::uint32_t selector = context.tail->random.play.draw();
  ZK_CHECK(services.mine_deck != nullptr, "world step lends the mine deck");
  // A deck that yields no card counts as card 0, and with card 0 the mine explodes.
  const std::uint32_t card = services.mine_deck->try_draw(selector).value_or(0);
  bool dud = false;
  if (mine.forced == 0) {
    // The dud test reaches by blast power, not by the trigger radius: a power of 50 looks 110
    // pixels around the mine.
    const bool near =
        sense_nearby_entities(context, 2 * mine.profile.power + 10, mine.profile.proximity_mask);
    // All four conditions must hold for a dud. A mine that finds nothing near goes off whatever
    // its card says.
    dud = near && card != 0 && services.duds_enabled && mine.protected_ == 0;
  }
  if (!dud) {
    ZK_TRY(mn_explode(context, services));
    mn_remove(record);
    return {};
  }
  // The dud path never calls mn_remove, so the record stays in the table; its cue plays at twice
  // the volume of the other mine cues.
  ZK_TRY(mn_push_world_cue(context, mn_cue(kMineDudSound, 2 * kMnOne)));
  ZK_TRY(mn_dud_smoke(context));
  mine.triggered = 0;
  mine.beep = 0;
  mine.fuse_ms = 0;
  mine.dud = 1;
  return {};
}

// Arming, the fuse and the sensing of a live mine.
std::expected<void, TextError> mn_live(KindStepContext& context, WorldStepServices& services) {
  // Every stage returns, so one call does just one of them: arming, the fuse, or sensing. Arming
  // is tested before water and so goes on under it.
  ProjectileRecord& record = *context.record;
  MinePart& mine = record.mine;
  if (mine.arming_ms != 0) {
    // The clamp makes the count land on 0 exactly. From 10 it would otherwise step to -10, miss
    // the test below and keep arming forever.
    mine.arming_ms = std::max(mine.arming_ms - kMnTickMs, 0);
    if (mine.arming_ms == 0) {
      mine.response88 = 1;
      // The friction percentage becomes a 16.16 factor once, on the tick that ends the arming: 96
      // gives 62914. The product is taken in 64 bits so that it cannot overflow.
      record.friction() =
          static_cast<std::int32_t>(std::int64_t{services.mine_friction_percent} * 65'536 / 100);
    }
    return {};
  }
  // Water freezes a triggered mine's fuse at its current count and stops an idle mine from
  // sensing.
  if (record.in_water() != 0) return {};
  if (mine.triggered != 0) {
    mine.fuse_ms -= kMnTickMs;
    if (mine.fuse_ms > 0) {
      // The count of whole beep intervals left. A beep sounds only when it differs from the stored
      // one, not on every tick; the tick that ends the fuse goes to mn_fuse_out without one.
      const std::int32_t count = mine.fuse_ms / kMineBeepMs;
      if (count != mine.beep) {
        mine.beep = count;
        ZK_TRY(mn_push_world_cue(context, mn_cue(kMineBeepSound, kMnOne)));
      }
      return {};
    }
    return mn_fuse_out(context, services);
  }
  // Idle and armed: a moving mine senses more often, a fast one every tick.
  const std::int64_t speed =
      std::llabs(std::int64_t{record.body.vx}) + std::llabs(std::int64_t{record.body.vy});
  // The shift turns speed into quarter pixels per tick. A resting mine senses on every 10th tick,
  // one at 1.0 on every 6th (10 - 4), one at 2.0 on every 2nd, and from 2.25 on every tick.
  std::int64_t k = 10 - (speed >> 14);
  // Also keeps the modulo below from dividing by zero or by a negative number when the mine is
  // very fast.
  if (k < 2) k = 1;
  if (services.tick_word % static_cast<std::uint64_t>(k) != 0) return {};
  if (!sense_nearby_entities(context, mine.radius, mine.profile.proximity_mask)) return {};
  ZK_TRY(mn_push_world_cue(context, mn_cue(kMineTriggerSound, kMnOne)));
  // The fuse starts to count on the next step. If the cue cannot be journalled the mine stays
  // idle.
  mine.triggered = 1;
  return {};
}

// What every mine above the removal row does: rank and activity, water, splash, rest, blast.
std::expected<void, TextError> mn_common(KindStepContext& context, WorldStepServices& services) {
  ProjectileRecord& record = *context.record;
  MinePart& mine = record.mine;
  // Being airborne counts as moving even at zero speed, so a mine at the top of its flight does
  // not pass for one at rest.
  const bool moving = record.body.vx != 0 || record.body.vy != 0 || record.airborne() != 0;
  const bool wet = record.in_water() != 0;
  if (moving || wet || mine.triggered != 0) {
    mn_raise_rank(context);
    {
      auto boxes = context.shared->activity.borrow();
      add_activity_point(*boxes, context.bounds, base::Fixed::from_raw(record.body.x),
                         base::Fixed::from_raw(record.body.y), wet);
    }
    if (services.activity != nullptr) services.activity->hold = kWorldActivityHold;
  }
  if (wet) {
    mine.water_phase += kMnWaterPhaseStep;
    while (mine.water_phase >= kMnOne) {
      mine.water_phase -= kMnOne;
      // The value is thrown away but the draw matters: it advances the play stream once in four
      // wet ticks, and leaving it out would change every later play draw.
      static_cast<void>(context.tail->random.play.draw());
    }
    // The flag makes the mask change happen once; nothing here clears it or restores the old mask
    // when the mine leaves the water.
    if (mine.water_collision == 0) {
      record.collision_mask() = kMnWaterMask;
      mine.water_collision = 1;
    }
  }
  // The submerged word is decided here, by the same water test as above (the body physics' water
  // flag, or a centre that has reached the water row); nothing else sets it for a mine, and
  // without it the splash below could never play.
  record.submerged() = (wet || (record.body.y >> 16) >= services.water_level) ? 1 : 0;
  if (record.submerged() != 0) {
    // The contact flag allows one splash per dive. It is set even when the mine sinks too slowly
    // to splash (vy of 1.0 or less), and cleared only once the mine is out of the water.
    if (mine.contact == 0) {
      mine.contact = 1;
      if (record.body.vy > kMnOne) ZK_TRY(mn_push_world_cue(context, mn_cue(kMineSplashSound, kMnOne)));
    }
  } else {
    mine.contact = 0;
  }
  // A forced mine loses that mark once it lies still and dry, after which mn_fuse_out may make it
  // a dud. This runs after mn_live, so it first counts on the next tick.
  if (!moving && !wet) mine.forced = 0;
  // This is the record's own trigger, not mine.triggered: it blows the mine up at once, with no
  // fuse, card draw or dud.
  if (record.triggered() != 0) {
    ZK_TRY(mn_explode(context, services));
    mn_remove(record);
  }
  return {};
}

// The world-object activity box widens to (x, y), or starts there; it is held 12 ticks.
void mn_widen_world_activity(WorldStepServices& services, std::int32_t x, std::int32_t y) noexcept {
  if (services.activity == nullptr) return;
  ActivityBox& box = services.activity->box;
  if (!box.present) {
    // An empty box starts as the single point, since taking the minimum and maximum with its stale
    // corners would stretch it to a place where nothing moved.
    box = ActivityBox{true, x, y, x, y};
  } else {
    box.min_x = std::min(box.min_x, x);
    box.min_y = std::min(box.min_y, y);
    box.max_x = std::max(box.max_x, x);
    box.max_y = std::max(box.max_y, y);
  }
  services.activity->hold = kWorldActivityHold;
}

// The record's identity is journalled as moved, it is drawn on top and the activity box follows it.
std::expected<void, TextError> mn_mark_world_moved(KindStepContext& context, WorldStepServices& services) {
  const ProjectileRecord& record = *context.record;
  {
    auto journal = context.shared->journal.borrow();
    ZK_TRY(acknowledge_physical_identity(
        *journal, PhysicalIdentity::world_object(static_cast<std::uint16_t>(context.index), record.order)));
  }
  mn_raise_rank(context);
  mn_widen_world_activity(services, record.body.x, record.body.y);
  return {};
}

// A retired world object leaves its rank: every record ranked behind it moves up one.
void mn_leave_rank(KindStepContext& context) {
  ProjectileRecord& record = *context.record;
  ProjectileTable& table = *context.projectiles;
  // As in mn_raise_rank, only the records whose rank moves are reached for change.
  const ProjectileTable& records = table;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == context.index || records[i].vacant()) continue;
    // Closes the gap: when rank 1 of 0, 1, 2, 3 leaves, 2 and 3 become 1 and 2. Must run once per
    // record, as a second call would close a gap that is not there.
    if (records[i].physical_rank > record.physical_rank) --table[i].physical_rank;
  }
  record.removed() = 1;
}

// Water alone counts as movement here, so a crate or drum lying still in water is journalled and
// raised every tick.
bool mn_moves(const ProjectileRecord& r) noexcept {
  return r.body.vx != 0 || r.body.vy != 0 || r.airborne() != 0 || r.in_water() != 0;
}

// Bubbles for every whole unit of the bubble phase, each from one EffectRandom draw.
void mn_bubbles(KindStepContext& context, WorldStepServices& services, bool high_bits) {
  ProjectileRecord& record = *context.record;
  record.world.bubble_phase += kMnWaterPhaseStep;
  while (record.world.bubble_phase >= kMnOne) {
    record.world.bubble_phase -= kMnOne;
    // Drawn before the list is looked at, so the effects stream advances alike whether or not a
    // bubble is stored.
    const std::uint32_t d = context.tail->random.effects.draw();
    // Two bits give a variant of 1 to 4. For a draw of 0x00020001 a crate, using the low bits,
    // gets 2 and an oil drum, using bits 16 and 17, gets 3.
    const std::uint32_t variant = ((high_bits ? (d >> 16) : d) & 3u) + 1;
    if (services.bubbles != nullptr && services.bubbles->size() <= kSceneBubbleLimit) {
      services.bubbles->push_back(WorldBubble{record.body.x, record.body.y, record.order, variant});
    }
  }
}

// Closes the record's fire request (its deferred error, then the actors' flush), with the journal
// and the actor block of this step lent to the fire parts for the call.
std::expected<void, TextError> mn_close_fire(KindStepContext& context) {
  auto fire = context.shared->fire.borrow();
  auto journal = context.shared->journal.borrow();
  // The old pointers are kept because the fire state outlives this call, while the journal pointer
  // is good only as long as the borrow above.
  RequestJournal* const journal_before = fire->journal;
  ActorTable* const actors_before = fire->actors;
  fire->journal = &*journal;
  fire->actors = context.actors;
  // The result is held rather than returned early, so the pointers are put back on failure too.
  auto result = close_fire_request(*fire);
  fire->journal = journal_before;
  fire->actors = actors_before;
  return result;
}

std::expected<void, TextError> mn_set_crate_state(KindStepContext& context, std::int32_t state) {
  ProjectileRecord& record = *context.record;
  // A waiting crate gets 0, a parachuting one 0.91 and any other state 1.0.
  record.air_damping() = state == kCrateWaiting ? 0 : state == kCrateParachute ? kMnParachuteDamping : kMnOne;
  // Waiting restarts the settle count and announces itself, leaving crate_swing alone; the other
  // states clear the swing.
  if (state == kCrateWaiting) {
    record.world.settle = 0;
    record.crate_state = kCrateWaiting;
    auto journal = context.shared->journal.borrow();
    return movement_error_text(push_unowned_entity_effect(
        *journal, projectile_entity_id(context.index), record.order, mn_owner_word(record),
        cue_payload(CueRequest{kMnCrateCueSound, kMnCrateCueKind, kMnOne, kMnOne, 0}), kMnWorldCueKind));
  }
  record.crate_swing = 0;
  record.crate_state = state;
  return {};
}

void mn_crate_gone(KindStepContext& context, WorldStepServices& services) {
  mn_leave_rank(context);
  // The test for a positive count keeps it from dropping below zero.
  if (services.crate_count != nullptr && *services.crate_count > 0) --*services.crate_count;
}

}  // namespace

// True means terrain was met, so the drop is short; false means the whole depth is clear. The loop
// tests before it compares, so offset 0 is probed whatever the depth.
std::expected<bool, TextError> probe_fall_clearance(KindStepContext& context, WorldStepServices& services,
                                                    std::int32_t depth) {
  ZK_CHECK(services.receivers != nullptr, "world step lends the world-object receivers");
  const ProjectileRecord& record = *context.record;
  std::int32_t offset = 0;
  do {
    const bool touched = ZK_TRY(services.receivers->footprint_touches_terrain(
        context, record.body.x, record.body.y + offset * kMnOne));
    if (touched) return true;
    offset += kMnFallProbeStep;
  } while (offset < depth);
  return false;
}

KindStepResult step_crate(KindStepContext& context, WorldStepServices& services) {
  ProjectileRecord& record = *context.record;
  if (record.world.event == kAbsentPartTag)
    return std::unexpected(TextError{std::string(kCrateReceiverLost)});
  if (mn_moves(record)) {
    ZK_TRY(mn_mark_world_moved(context, services));
    // The state test makes this change once; after that the crate only bubbles until it passes the
    // removal row.
    if (record.in_water() != 0 && record.crate_state != kCrateSinking) {
      record.air_damping() = kMnOne;
      record.crate_swing = 0;
      record.crate_state = kCrateSinking;
    }
  }
  if (record.crate_state == kCrateCollected) {
    ZK_CHECK(services.receivers != nullptr, "world step lends the world-object receivers");
    // A receiver that answers false leaves the crate in the table, and it is offered again on the
    // next tick.
    if (ZK_TRY(services.receivers->receive_collected_crate(context))) mn_crate_gone(context, services);
  }
  if (record.removed() == 0) {
    if ((record.body.y >> 16) < context.removal_row) {
      switch (record.crate_state) {
        case kCrateWaiting:
          record.world.settle += kMnSecondStep;
          if (record.world.settle > 0xFFFF) {
            const bool touched = ZK_TRY(probe_fall_clearance(context, services, kMnLongDrop));
            // Ground within 176 pixels means a plain fall, otherwise the parachute opens. It is
            // dropped again at 96 pixels or less, so a crate that has just opened it does not lose
            // it at once.
            ZK_TRY(mn_set_crate_state(context, touched ? kCrateFalling : kCrateParachute));
          }
          break;
        case kCrateParachute:
          if (ZK_TRY(probe_fall_clearance(context, services, kMnParachuteEnd))) {
            record.air_damping() = kMnOne;
            record.crate_swing = 0;
            record.crate_state = kCrateFalling;
          }
          break;
        case kCrateSinking:
          mn_bubbles(context, services, false);
          break;
        default:
          break;
      }
    } else {
      mn_crate_gone(context, services);
    }
  }
  // Reached by removed crates as well, so the fire request is closed on every path except an
  // error.
  ZK_TRY(mn_close_fire(context));
  return KindStepOutcome{record.removed() == 0};
}

KindStepResult step_oil_drum(KindStepContext& context, WorldStepServices& services) {
  ProjectileRecord& record = *context.record;
  if (record.world.event == kAbsentPartTag) return std::unexpected(TextError{std::string(kOilReceiverLost)});
  if (mn_moves(record)) ZK_TRY(mn_mark_world_moved(context, services));
  if (record.in_water() != 0) {
    mn_bubbles(context, services, true);
    // Written on every wet tick, without the once-only flag a mine uses.
    record.collision_mask() = kMnWaterMask;
  }
  // The removal row goes before the oil event, so a drum that has fallen out is retired without
  // reaching the receiver.
  if ((record.body.y >> 16) >= context.removal_row) {
    mn_leave_rank(context);
  } else if (record.world.oil_event != 0) {
    ZK_CHECK(services.receivers != nullptr, "world step lends the world-object receivers");
    if (ZK_TRY(services.receivers->receive_oil_drum(context))) mn_leave_rank(context);
  }
  ZK_TRY(mn_close_fire(context));
  return KindStepOutcome{record.removed() == 0};
}

// Stops at the first hit among actors, low-index records, graves and the remaining records.
// Nothing is changed, and without an actor table that part is passed over.
bool sense_nearby_entities(KindStepContext& context, std::int32_t radius, std::uint32_t categories) {
  const ProjectileRecord& self = *context.record;
  const std::int32_t x = self.body.x;
  const std::int32_t y = self.body.y;
  if (context.actors != nullptr && context.actors->slots != nullptr) {
    const SlotTable& slots = *context.actors->slots;
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
      if (!slot_holds_actor(slots, s)) continue;
      const sim::MatchActorSlot& slot = slots[s];
      if (mn_in_mask(categories, slot.movement.category) &&
          mn_within(x, y, slot.movement.x, slot.movement.y, radius)) {
        return true;
      }
    }
  }
  const ProjectileTable& table = *context.projectiles;
  const auto record_near = [&](std::size_t i) {
    // The stepping record is not left out: a mask holding its own category finds it at distance 0.
    const ProjectileRecord& r = i == context.index ? self : table[i];
    if (r.vacant()) return false;
    const std::optional<MnSensed> sensed = mn_record_sense(r);
    return sensed && mn_in_mask(categories, sensed->category) &&
           mn_within(x, y, sensed->x, sensed->y, radius);
  };
  for (std::size_t i = 0; i < table.size() && i < kLowProjectileIndexes; ++i) {
    if (record_near(i)) return true;
  }
  // Graves are borrowed only when the mask asks for them and nothing nearer the front of the scan
  // was found.
  if (mn_in_mask(categories, kMnGraveCategory)) {
    auto graves = context.shared->graves.borrow();
    for (const GraveRecord& grave : *graves) {
      if (!grave.vacant() && mn_within(x, y, grave.body.x, grave.body.y, radius)) return true;
    }
  }
  for (std::size_t i = kLowProjectileIndexes; i < table.size(); ++i) {
    if (record_near(i)) return true;
  }
  return false;
}

KindStepResult step_mine(KindStepContext& context, WorldStepServices& services) {
  ProjectileRecord& record = *context.record;
  if (record.mine.present == kAbsentPartTag) return std::unexpected(TextError{std::string(kMineStateLost)});
  if (record.mine.present == 0) ZK_TRY(mn_live(context, services));
  const bool above = (record.body.y >> 16) < context.removal_row;
  // Skipped when mn_live has just exploded the mine, so one step cannot blow it up twice.
  if (above && record.removed() == 0) ZK_TRY(mn_common(context, services));
  // Falling past the removal row retires the mine without a blast or a cue.
  if (!above) mn_remove(record);
  return KindStepOutcome{record.removed() == 0};
}

KindStepResult step_anonymous_object(KindStepContext& context, WorldStepServices& services) {
  ZK_CHECK(services.animals != nullptr, "world step lends the animal services");
  ProjectileRecord& record = *context.record;
  const std::int32_t x = record.body.x;
  const std::int32_t y = record.body.y;
  // The outcome is dropped because the removed mark on the record already tells the same; only
  // errors are passed on.
  static_cast<void>(ZK_TRY(step_anonymous_world_projectile(context, *services.animals)));
  if (record.removed() == 0 && record.triggered() != 0) {
    // It goes off where the tick found it, as an animal that is set off does.
    record.removed() = 1;
    record.body.x = x;
    record.body.y = y;
    ZK_CHECK(services.receivers != nullptr, "world step lends the world-object receivers");
    ZK_TRY(services.receivers->burst_anonymous_object(context));
  }
  return KindStepOutcome{record.removed() == 0};
}

KindStepResult step_world_record(KindStepContext& context, WorldStepServices& services) {
  switch (context.record->world.present) {
    case static_cast<std::int32_t>(WorldKind::kAnonymous):
      return step_anonymous_object(context, services);
    case static_cast<std::int32_t>(WorldKind::kCrate):
      return step_crate(context, services);
    case static_cast<std::int32_t>(WorldKind::kOilDrum):
      return step_oil_drum(context, services);
    default:
      // Mines carry no world kind of their own and land here. A record without a mine part gets
      // the kMineStateLost error from step_mine.
      return step_mine(context, services);
  }
}

}  // namespace zk::engine
