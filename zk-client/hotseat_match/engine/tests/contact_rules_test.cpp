// The contact rules by kind: the impact cues and when they are raised, the mine's ledge step and
// tumbet push, the animal's walking rule, the Ming Vase, strike bursts, crates and oil drums, and
// the kind labels of failed ticks.
#include "zk/engine/contact_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "projectile_step_fixture.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/sim/random.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine::contact_rules_test {
namespace {

using namespace test_doubles;
using sim::operator""_fx;

// Records and cues store plain 32-bit words, so expected values are written as fixed-point
// literals and unwrapped here: 5.0 becomes 0x50000.
constexpr std::int32_t raw(sim::Fixed f) {
  return f.raw();
}

// Ticks the record and generator handed in, which the tests fill with copies, so the originals in
// the world remain for comparison. The kind is read from the record on each call, so changing a
// part's tag between two calls changes which rule runs.
std::expected<KindTickOutcome, MovementSessionError> crt_tick(PsWorld& s, std::size_t index,
                                                              ProjectileRecord& r,
                                                              sim::EngineRandom& working) {
  KindTickContext k = s.kind_context(index, working);
  return step_kind_tick(projectile_kind(r, s.descriptors), r, k);
}

TEST(ContactRulesCues, TheContactSpeedWordIsAFifthOfTheManhattanSpeed) {
  // |0| + |5.0| is 5.0, and a fifth of it is 1.0, or 0x10000. The next line gets the same from
  // |-3.0| + |2.0|, so signs do not cancel.
  EXPECT_EQ(impact_cue(73, 0, raw(5.0_fx)), (CueRequest{73, 0, 0x10000, 0x10000, 0}));
  EXPECT_EQ(impact_cue(75, raw(-3.0_fx), raw(2.0_fx)).pitch, 0x10000);
  // Neither the absolute value of INT32_MIN nor the sum of two fits in 32 bits, so the sum needs
  // 64: 2^32 / 5 = 858993459, which fits in the word again.
  EXPECT_EQ(impact_cue(75, INT32_MIN, INT32_MIN).pitch,
            static_cast<std::int32_t>((std::int64_t{1} << 32) / 5));
}

TEST(ContactRulesCues, ProjectileCueChoiceByWeaponNumberLaunchClassAndFragment) {
  struct Case {
    std::uint8_t id;
    std::int32_t launch_class;
    std::uint32_t fragment;
    std::optional<std::uint32_t> cue;
  };
  // A cue needs launch class 3 and one of the listed weapon numbers; weapon 5 falls silent at
  // class 2. Being a fragment silences weapon 34 but not weapon 7.
  const std::vector<Case> cases{
      {5, 3, 0, 79},
      {6, 3, 0, 79},
      {8, 3, 0, 79},
      {17, 3, 0, 79},
      {37, 3, 0, 79},
      {7, 3, 0, 77},
      {33, 3, 0, 77},
      {34, 3, 0, 72},
      {34, 3, 1, std::nullopt},
      {7, 3, 1, 77},
      {5, 2, 0, std::nullopt},
      {34, 1, 0, std::nullopt},
      {38, 3, 0, std::nullopt},
      {1, 3, 0, std::nullopt},
      {47, 3, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(projectile_cue_sound(c.id, c.launch_class, c.fragment), c.cue)
        << int(c.id) << " " << c.launch_class;
  }
}

TEST(ContactRulesCues, StrikeBurstPowerFollowsTheSpread) {
  sim::EngineRandom r{12345};
  sim::EngineRandom probe = r;
  // Only the low byte of the draw counts. At spread 100 the power is 40 * b / 255 in integers, so
  // a byte of 128 would give 20.
  const std::uint32_t b = probe.draw() & 0xFF;
  // With no spread the power is exact, yet one draw is still taken; later draws therefore do not
  // depend on the spread.
  EXPECT_EQ(strike_burst_power(40, 0, r), 40);
  EXPECT_EQ(r, probe);  // one draw
  sim::EngineRandom again{12345};
  EXPECT_EQ(strike_burst_power(40, 100, again), static_cast<std::int32_t>(40 * b / 255));
  // Over every low byte, spread 100 runs from 0 up to the power.
  for (std::uint32_t state : {0u, 1u, 200u, 77777u}) {
    sim::EngineRandom x{state};
    const std::int32_t p = strike_burst_power(90, 100, x);
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 90);
  }
}

TEST(ContactRulesMine, AMineHittingTheFloorRaisesCue73WithTheSpeedBeforeTheBounce) {
  PsWorld s;
  s.w.solid_row(23);
  ProjectileRecord r = ps_weapon_body(10, 20, kPsGrenade);
  // The tag 0 means the part is present and turns the grenade body into a mine; absence has a tag
  // of its own, kAbsentPartTag.
  r.mine.present = 0;
  r.owner_tag = {0x11, 0x22};
  r.body.vy = raw(5.0_fx);
  r.floor_bounce() = raw(0.5_fx);
  s.put(3, r);
  ProjectileRecord work = s.table[3];
  sim::EngineRandom random = s.random;
  const auto tick = crt_tick(s, 3, work, random);
  ASSERT_TRUE(tick.has_value()) << tick.error().message();
  // A mine puts its cue into the journal during the tick, unlike a plain projectile, whose cue
  // only comes back in the tick's result.
  ASSERT_EQ(s.journal.entity_effects.size(), 1u);
  const EntityEffect& cue = s.journal.entity_effects[0];
  EXPECT_EQ(cue.entity, 51u);
  EXPECT_EQ(cue.handle, 4u);  // the order
  // The two owner words are packed into 64 bits, the second in the upper half: 0x22 above 0x11.
  EXPECT_EQ(cue.value, 0x2200000011ull);
  // The speed word 0x10000 is a fifth of 5.0, the speed before the bounce; the -2.5 left
  // afterwards would have given 0x8000.
  EXPECT_EQ(ps_cue_words(cue), (std::array<std::uint32_t, 5>{73, 0, 0x10000, 0x10000, 0}));
  EXPECT_EQ(s.journal.index.back().kind, kImpactCueEffectKind);
  EXPECT_EQ(work.body.vy, raw(-2.5_fx));
  EXPECT_EQ(work.triggered(), 0);  // mines never trigger on contact
}

TEST(ContactRulesMine, ALedgeOfOnePixelIsClimbedAndAWallOfTwoBouncesTheMineBack) {
  for (const bool high_wall : {false, true}) {
    PsWorld s;
    // The mine rests at row 20 on a floor at row 21, so the pixel at (14, 20) is a ledge of one
    // and the one at (14, 19) makes it two. step_over is set in both rounds, so the height alone
    // decides.
    s.w.solid_row(21);
    s.w.solid(14, 20);
    if (high_wall) s.w.solid(14, 19);
    ProjectileRecord r = ps_world_body(10, 20);
    r.world.present = -1;
    r.mine.present = 0;
    r.step_over = 1;
    r.friction() = raw(0.5_fx);
    r.body.vx = raw(6.0_fx);
    s.put(0, r);
    ProjectileRecord work = s.table[0];
    sim::EngineRandom random = s.random;
    ASSERT_TRUE(crt_tick(s, 0, work, random).has_value());
    if (!high_wall) {
      // Up one pixel, then on at 30/32 of the friction-scaled speed: 6.0 * 0.46875.
      EXPECT_EQ(work.body.y >> 16, 19);
      // The friction of 0.5 turns 6.0 into 3.0, and 30/32 of that is 2.8125.
      EXPECT_EQ(work.body.vx, raw(2.8125_fx));
      EXPECT_GT(work.body.x >> 16, 14);
    } else {
      EXPECT_EQ(work.body.y >> 16, 20);
      // The full speed comes back reversed, so the climb's friction and its 30/32 are not applied
      // when the climb fails.
      EXPECT_EQ(work.body.vx, raw(-6.0_fx));
      EXPECT_LT(work.body.x >> 16, 14);
    }
  }
}

TEST(ContactRulesMine, AFlyingTumbetTakesTheImpactAndTheContactIsDone) {
  PsWorld s;
  StagedActorRow& row = s.w.tumbet(5, 20, 20, 9, 123);
  // Starting from rest means that any speed found afterwards came from the mine.
  row.vx = 0;
  ProjectileRecord r = ps_weapon_body(10, 20, kPsGrenade);
  // The mask lets the mine collide with the tumbet's category, 9, and with nothing else.
  r.collision_mask() = 1 << 9;
  r.mine.present = 0;
  r.body.vx = raw(12.0_fx);
  // Half of 12.0 reversed is -6.0, a value chosen so that a wall bounce applied by mistake would
  // be easy to recognise.
  r.wall_bounce() = raw(0.5_fx);
  s.put(0, r);
  ProjectileRecord work = s.table[0];
  sim::EngineRandom random = s.random;
  ASSERT_TRUE(crt_tick(s, 0, work, random).has_value());
  EXPECT_GE(s.journal.entity_effects.size(), 1u);
  // The momentum exchange moved the tumbet; the wall bounce (which would give -6.0) did not apply.
  EXPECT_NE(s.w.staged.actor_rows[5].vx, 0);
  EXPECT_NE(work.body.vx, raw(-6.0_fx));
}

TEST(ContactRulesProjectile, AThrownHolyGrenadeRecordsCue72AndAFragmentNone) {
  // The two rounds differ only in the fragment word, so that word alone decides whether the cue is
  // recorded.
  for (const std::uint32_t fragment : {0u, 1u}) {
    PsWorld s;
    s.w.solid_row(23);
    ProjectileRecord r = ps_weapon_body(10, 20, kPsHolyGrenade);
    r.fragment = fragment;
    r.body.vy = raw(5.0_fx);
    s.put(0, r);
    ProjectileRecord work = s.table[0];
    sim::EngineRandom random = s.random;
    const auto tick = crt_tick(s, 0, work, random);
    ASSERT_TRUE(tick.has_value());
    EXPECT_TRUE(s.journal.entity_effects.empty());  // recorded, raised by the step afterwards
    if (fragment == 0) {
      ASSERT_EQ(tick->cues.count, 1u);
      EXPECT_EQ(tick->cues.cues[0], impact_cue(72, 0, raw(5.0_fx)));
    } else {
      EXPECT_EQ(tick->cues.count, 0u);
    }
  }
}

TEST(ContactRulesProjectile, ATriggeringContactRecordsNoCueButAnOilDrumsDoes) {
  for (const bool drum : {false, true}) {
    PsWorld s;
    s.w.solid_row(23);
    ProjectileRecord r = drum ? ps_world_body(10, 20, 3) : ps_weapon_body(10, 20, kPsGrenade);
    // Contact with the solid floor answers to bit 18, so this mask makes the landing a triggering
    // one for both bodies.
    r.trigger_mask() = 1 << 18;
    r.body.vy = raw(5.0_fx);
    s.put(0, r);
    ProjectileRecord work = s.table[0];
    sim::EngineRandom random = s.random;
    const auto tick = crt_tick(s, 0, work, random);
    ASSERT_TRUE(tick.has_value());
    EXPECT_EQ(work.triggered(), 1);
    // The speed at the contact is kept in the record even when no cue is recorded.
    EXPECT_EQ(work.body.impact_vy, raw(5.0_fx));
    EXPECT_EQ(tick->cues.count, drum ? 1u : 0u);
    if (drum) {
      EXPECT_EQ(tick->cues.cues[0].sound, kOilDrumContactCue);
    }
  }
}

TEST(ContactRulesProjectile, TheTrailRateGrowsByHalfTheContactSpeedWithoutACue) {
  PsWorld s;
  s.w.solid_row(23);
  ProjectileRecord r = ps_weapon_body(10, 20, kPsBazooka);  // no cue
  // This behaviour makes the trail rate grow at a contact; the weapon was picked because it has no
  // cue, which shows that the growth does not depend on one.
  r.behaviour() = static_cast<std::int32_t>(kTrailAtContactBehaviour);
  r.trail.motion.rate = raw(1.0_fx);
  r.body.vx = raw(1.0_fx);
  r.body.vy = raw(5.0_fx);
  s.put(0, r);
  ProjectileRecord work = s.table[0];
  sim::EngineRandom random = s.random;
  const auto tick = crt_tick(s, 0, work, random);
  ASSERT_TRUE(tick.has_value());
  // The contact speed is |1.0| + |5.0| = 6.0, half of which is 3.0, added to the starting rate of
  // 1.0.
  EXPECT_EQ(work.trail.motion.rate, raw(4.0_fx));
  EXPECT_EQ(tick->cues.count, 0u);
}

TEST(ContactRulesCrate, ACrateRaisesCue76AtOnceWithOwnerZeroAndNeverTriggers) {
  PsWorld s;
  s.w.solid_row(23);
  ProjectileRecord r = ps_world_body(10, 20, 2);
  // The owner words are set only to show that the crate ignores them: its cue carries the value 0.
  r.owner_tag = {5, 6};
  // -1 has every bit set, so each category would trigger if a crate looked at its trigger mask.
  r.trigger_mask() = -1;
  r.body.vy = raw(10.0_fx);
  s.put(600, r);
  ProjectileRecord work = s.table[600];
  sim::EngineRandom random = s.random;
  ASSERT_TRUE(crt_tick(s, 600, work, random).has_value());
  ASSERT_EQ(s.journal.entity_effects.size(), 1u);
  EXPECT_EQ(s.journal.entity_effects[0].entity, 697u);
  EXPECT_EQ(s.journal.entity_effects[0].value, 0u);
  EXPECT_EQ(ps_cue_words(s.journal.entity_effects[0])[0], kCrateContactCue);
  // 2.0 is a fifth of the 10.0 at which the crate lands.
  EXPECT_EQ(ps_cue_words(s.journal.entity_effects[0])[3], static_cast<std::uint32_t>(raw(2.0_fx)));
  EXPECT_EQ(work.triggered(), 0);
}

TEST(ContactRulesMingVase, FlushesThenRaisesCue79WithTheOwnerTag) {
  PsWorld s;
  s.w.solid_row(23);
  s.slots->edit(2) = sim::new_actor_slot(1, 3, 100, 0, 0);
  // A request of kind 25 waits in an actor's slot. The contact has to flush it before raising the
  // cue, or the journal would show the two in the wrong order.
  ASSERT_TRUE(s.slots->edit(2).append_request(25, 1, 2, 3));
  ProjectileRecord r = ps_weapon_body(10, 20, kPsMingVase);
  r.owner_tag = {9, 0};
  r.body.vy = raw(5.0_fx);
  s.put(0, r);
  ProjectileRecord work = s.table[0];
  sim::EngineRandom random = s.random;
  ASSERT_TRUE(crt_tick(s, 0, work, random).has_value());
  ASSERT_EQ(s.journal.index.size(), 2u);
  EXPECT_EQ(s.journal.index[0].kind, 25u);  // the flushed request first
  EXPECT_EQ(s.journal.index[1].kind, kImpactCueEffectKind);
  // The owner words {9, 0} pack to plain 9, since the upper half is zero.
  EXPECT_EQ(s.journal.entity_effects[0].value, 9u);
  EXPECT_EQ(ps_cue_words(s.journal.entity_effects[0])[0], kMingVaseContactCue);
}

TEST(ContactRulesMingVase, ARefusedCueFailsTheTickUnderTheMingLabel) {
  PsWorld s;
  s.w.solid_row(23);
  s.journal.poisoned = true;
  ProjectileRecord r = ps_weapon_body(10, 20, kPsMingVase);
  r.body.vy = raw(5.0_fx);
  s.put(0, r);
  ProjectileRecord work = s.table[0];
  sim::EngineRandom random = s.random;
  const auto tick = crt_tick(s, 0, work, random);
  ASSERT_FALSE(tick.has_value());
  // The error names the kind and its phase, not the journal's own reason for refusing.
  EXPECT_EQ(tick.error(), MovementSessionError::invalid("Ming synchronous physics/contact"));
}

TEST(ContactRulesAnimal, InMidAirItBouncesOffAWallAndOnTheGroundItStopsDead) {
  {
    PsWorld s;
    s.w.solid_column(14);
    ProjectileRecord r = ps_weapon_body(10, 20, kPsSheep);
    r.animal.present = 0;
    // A walk tag of 0 means the animal walks; kAbsentPartTag in a later test means it does not.
    r.animal.walk = 0;
    r.body.vx = raw(6.0_fx);
    s.put(0, r);
    ProjectileRecord work = s.table[0];
    sim::EngineRandom random = s.random;
    ASSERT_TRUE(crt_tick(s, 0, work, random).has_value());
    EXPECT_EQ(work.body.vx, raw(-6.0_fx));
    // The tally grows by half the contact speed of 6.0.
    EXPECT_EQ(work.animal.contact_tally, raw(3.0_fx));
    EXPECT_EQ(s.animals.calls, 2u);
    EXPECT_NE(random, s.random);  // the facing roll drew once
  }
  {
    PsWorld s;
    // With a floor at row 22 right under row 21 the animal counts as standing, which is the only
    // difference that matters from the round above: the same wall now takes all its speed instead
    // of turning it back.
    s.w.solid_row(22);
    s.w.solid_column(14);
    ProjectileRecord r = ps_weapon_body(10, 21, kPsSheep);
    r.animal.present = 0;
    r.animal.walk = 0;
    r.body.vx = raw(6.0_fx);
    s.put(0, r);
    ProjectileRecord work = s.table[0];
    sim::EngineRandom random = s.random;
    ASSERT_TRUE(crt_tick(s, 0, work, random).has_value());
    EXPECT_EQ(work.body.vx, 0);
    EXPECT_EQ(work.body.vy, 0);
    // Stopping at a wall does not set the animal off.
    EXPECT_EQ(work.triggered(), 0);
  }
}

TEST(ContactRulesAnimal, ATriggerCategoryOrANonWalkingAnimalGoesOff) {
  for (const bool walking : {true, false}) {
    PsWorld s;
    // The obstacle is a tumbet and not terrain, so even the walking animal goes off, where at the
    // wall above it stopped or bounced.
    s.w.tumbet(0, 14, 20, 9);
    ProjectileRecord r = ps_weapon_body(10, 20, kPsSheep);
    r.collision_mask() = (1 << 9) | (1 << 18);
    r.animal.present = 0;
    r.animal.walk = walking ? 0 : kAbsentPartTag;
    r.body.vx = raw(6.0_fx);
    s.put(0, r);
    ProjectileRecord work = s.table[0];
    sim::EngineRandom random = s.random;
    ASSERT_TRUE(crt_tick(s, 0, work, random).has_value());
    EXPECT_EQ(work.triggered(), 1);
    // Going off ends the physics, while the impact speed stays in the record.
    EXPECT_EQ(work.physics_active(), 0);
    EXPECT_EQ(work.body.impact_vx, raw(6.0_fx));
  }
}

TEST(ContactRulesAnimal, AnAnimalWithoutItsProfileFailsWithTheProfileLabel) {
  PsWorld s;
  // The animal part makes this an animal by kind, but its weapon has no animal profile, so the
  // tick fails before any movement rule can run without one.
  ProjectileRecord r = ps_weapon_body(10, 20, kPsGrenade);
  r.animal.present = 0;
  s.put(0, r);
  ProjectileRecord work = s.table[0];
  sim::EngineRandom random = s.random;
  const auto tick = crt_tick(s, 0, work, random);
  ASSERT_FALSE(tick.has_value());
  EXPECT_EQ(tick.error(), MovementSessionError::invalid("animal checked profile"));
  // An anonymous world projectile that walks needs no profile.
  work.world.present = 1;
  EXPECT_TRUE(crt_tick(s, 0, work, random).has_value());
}

// The explosion services as a recorder of the calls.
class CrtExplosions final : public ExplosionServices {
 public:
  std::vector<ExplosionNotice> fire;
  std::vector<std::pair<bool, std::uint64_t>> excluded;
  std::expected<void, base::TextError> construct_fire_children(ExplosionContext&,
                                                               const ExplosionNotice& notice,
                                                               FireChildProfile) override {
    fire.push_back(notice);
    return {};
  }
  std::expected<void, base::TextError> apply_blast(ExplosionContext&, const ExplosionNotice&,
                                                   std::span<const std::uint8_t>) override {
    return {};
  }
  std::expected<void, base::TextError> blast_world_objects(ProjectileTable&, const ExplosionNotice&,
                                                           bool exclude, std::uint64_t serial,
                                                           std::uint8_t&) override {
    excluded.emplace_back(exclude, serial);
    return {};
  }
};

TEST(ContactRulesStrike, AStateTwoBombBurstsAtItsContactWithTheDrawnPower) {
  for (const std::int32_t spread : {0, 100}) {
    PsWorld s;
    s.w.solid_row(23);
    // The burst happens only for contacts whose category is in this mask; bit 18 covers the solid
    // floor used here.
    s.words[kPsSheepStrike].strike_contact.burst_categories = 1u << 18;
    s.words[kPsSheepStrike].strike_contact.burst_power = 60;
    s.words[kPsSheepStrike].strike_contact.power_spread = spread;
    s.words[kPsSheepStrike].strike_contact.knock_percent = 35;
    ProjectileRecord r = ps_weapon_body(10, 20, kPsSheepStrike);
    r.strike.payload.present = 1;
    r.body.vy = raw(5.0_fx);
    s.put(0, r);
    terrain_source::TerrainSource terrain;
    CrtExplosions services;
    // The context holds pointers to these locals, so they have to stay in scope until the tick has
    // returned.
    ExplosionContext explosion;
    explosion.world_objects = &s.table;
    explosion.terrain = &terrain;
    explosion.journal = &s.journal;
    explosion.services = &services;
    ProjectileRecord work = s.table[0];
    // Kept apart because the tick also moves the world's own generator, s.random, and the expected
    // draw has to start from the state before it.
    const sim::EngineRandom start = s.random;
    sim::EngineRandom random = s.random;
    KindTickContext k = s.kind_context(0, random);
    k.explosion = &explosion;
    // Calls the rule directly instead of through crt_tick, because the explosion has to be put
    // into the context first.
    const auto tick = step_kind_tick(ProjectileKind::kStrikePayload, work, k);
    ASSERT_TRUE(tick.has_value()) << tick.error().message();
    EXPECT_TRUE(tick->services_called);
    ASSERT_EQ(services.fire.size(), 1u);
    sim::EngineRandom expected = start;
    // Replays the same draw: with spread 0 the power is 60, with spread 100 it is 60 * b / 255 for
    // the low byte b.
    const std::int32_t power = strike_burst_power(60, spread, expected);
    // The match's state was brought up to the tick's before the burst.
    EXPECT_EQ(random, expected);
    EXPECT_EQ(s.random, expected);
    // At the contact point: the floor's far edge above row 23.
    EXPECT_EQ(services.fire[0],
              (ExplosionNotice{test_doubles::staged_mid(10), 23 * 65536 - 1, power, 35, 0}));
    if (spread == 0) {
      EXPECT_EQ(power, 60);
    }
    // The blast on world objects is told to leave out the one with serial 1.
    EXPECT_EQ(services.excluded.at(0), (std::pair<bool, std::uint64_t>{true, 1}));
  }
}

TEST(ContactRulesStrike, AStateZeroBombRaisesItsContactCueAndHandsOnItsBurst) {
  PsWorld s;
  s.w.solid_row(23);
  StrikeContactWords& words = s.words[kPsAirStrike].strike_contact;
  // The fields are filled by position; the checks below show 40 as the knock, 50 as the power and
  // 88 as the cue sound. The spread is zero, so the power arrives as exactly 50.
  words = StrikeContactWords{1, 1u << 18, 40, 50, 0, 88, 0};
  ProjectileRecord r = ps_weapon_body(10, 20, kPsAirStrike);
  r.strike.payload.present = 1;
  r.body.vy = raw(5.0_fx);
  s.put(0, r);
  terrain_source::TerrainSource terrain;
  CrtExplosions services;
  ExplosionContext explosion;
  explosion.world_objects = &s.table;
  explosion.terrain = &terrain;
  explosion.journal = &s.journal;
  explosion.services = &services;
  ProjectileRecord work = s.table[0];
  sim::EngineRandom random = s.random;
  KindTickContext k = s.kind_context(0, random);
  k.explosion = &explosion;
  ASSERT_TRUE(step_kind_tick(ProjectileKind::kStrikePayload, work, k).has_value());
  // Here the cue is in the journal as soon as the tick returns, with a speed word of 1.0 from the
  // landing at 5.0.
  ASSERT_EQ(s.journal.entity_effects.size(), 1u);
  EXPECT_EQ(ps_cue_words(s.journal.entity_effects[0]),
            (std::array<std::uint32_t, 5>{88, 0, 0x10000, 0x10000, 0}));
  ASSERT_EQ(services.fire.size(), 1u);
  EXPECT_EQ(services.fire[0].power, 50);
  EXPECT_EQ(services.fire[0].knock, 40);
}

TEST(ContactRulesLabels, EachKindReportsItsOwnLabelAndTheProjectileItsPhysicsText) {
  ProjectilePhysicsError e;
  e.cause = ProjectilePhysicsError::Cause::SweepContactQuery;
  const std::vector<std::pair<ProjectileKind, std::string_view>> cases{
      {ProjectileKind::kMine, "mine shared physics/contact"},
      {ProjectileKind::kAnimal, "animal shared physics/contact"},
      {ProjectileKind::kCrate, "crate shared physics/contact"},
      {ProjectileKind::kWorldProjectile, "world shared physics/contact"},
      {ProjectileKind::kOilDrum, "world shared physics/contact"},
      {ProjectileKind::kMingVase, "Ming synchronous physics/contact"},
      {ProjectileKind::kStrikePayload, "strike synchronous physics/contact"},
      {ProjectileKind::kProjectile, "match projectile physics: sweep contact query"},
  };
  for (const auto& [kind, text] : cases) EXPECT_EQ(kind_failure(kind, e).text, text);
  // The projectile kind reports every physics error by its own text.
  for (std::uint8_t cause = 0;
       cause <= static_cast<std::uint8_t>(ProjectilePhysicsError::Cause::AngularQuotientOverflow); ++cause) {
    e.cause = static_cast<ProjectilePhysicsError::Cause>(cause);
    EXPECT_EQ(kind_failure(ProjectileKind::kProjectile, e).text, e.message());
  }
}

TEST(ContactRulesKinds, DispatchOrderMineAnimalThenWeaponThenWorldKind) {
  PsWorld s;
  // The same record gains one part after another and the kind changes each time, which shows the
  // precedence: the animal part wins over the weapon, and the mine part over both.
  ProjectileRecord r = ps_weapon_body(1, 1, kPsMingVase);
  EXPECT_EQ(projectile_kind(r, s.descriptors), ProjectileKind::kMingVase);
  r.animal.present = 0;
  EXPECT_EQ(projectile_kind(r, s.descriptors), ProjectileKind::kAnimal);
  r.mine.present = 1;
  EXPECT_EQ(projectile_kind(r, s.descriptors), ProjectileKind::kMine);
  ProjectileRecord p = ps_weapon_body(1, 1, kPsAirStrike);
  // The weapon number alone does not make a strike; the payload part does.
  EXPECT_EQ(projectile_kind(p, s.descriptors), ProjectileKind::kProjectile);
  p.strike.payload.present = 1;
  EXPECT_EQ(projectile_kind(p, s.descriptors), ProjectileKind::kStrikePayload);
  for (const auto& [kind, expected] :
       std::vector<std::pair<std::int32_t, ProjectileKind>>{{0, ProjectileKind::kWorldProjectile},
                                                            {1, ProjectileKind::kWorldProjectile},
                                                            {2, ProjectileKind::kCrate},
                                                            {3, ProjectileKind::kOilDrum}}) {
    // The payload part is still set from above, so these checks also show that the world kind
    // takes precedence over it.
    p.world.present = kind;
    p.weapon = 999;  // world objects read no weapon
    EXPECT_EQ(projectile_kind(p, s.descriptors), expected);
  }
}

}  // namespace
}  // namespace zk::engine::contact_rules_test
