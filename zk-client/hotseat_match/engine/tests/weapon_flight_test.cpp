// The weapon flight step: puffs, sprite phases, timers, beeps, homing, explosion and trails.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/homing_explosion.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/weapon_flight.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/random.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine::weapon_flight_test {
namespace {

using base::TextError;

// One pixel, or 1.0, in the signed 16.16 format used for positions and velocities here. The
// largest whole pixel an int32 can hold in it is 32,767, so products with kOne that go further
// need the 64-bit literals used in the expectations below.
constexpr std::int32_t kOne = 0x10000;

// Solid pixels given by hand.
class WfTerrain final : public SteeringTerrain {
 public:
  std::set<std::pair<std::int32_t, std::int32_t>> solid_pixels;
  // Mutable because solid() is const but still has to log its calls. Hits and misses are both
  // kept, in call order, so the tests can check how many probes ran as well as which pixels they
  // asked for.
  mutable std::vector<std::pair<std::int32_t, std::int32_t>> probes;
  bool solid(std::int32_t x, std::int32_t y) const override {
    probes.emplace_back(x, y);
    return solid_pixels.contains({x, y});
  }
};

// Records what the step asks of the deferred pass.
class WfServices final : public WeaponFlightServices {
 public:
  WfTerrain terrain;
  std::vector<std::uint8_t> beeps;
  std::vector<std::size_t> explosions;
  std::vector<std::uint32_t> team_cues;
  // Like explode below, this logs the call and reports success, so a failing step in these tests
  // has its cause elsewhere than in the services.
  std::expected<void, TextError> fuse_beep(const ProjectileRecord&, std::uint8_t variant) override {
    beeps.push_back(variant);
    return {};
  }
  std::expected<void, TextError> explode(const ProjectileRecord&, std::size_t index) override {
    explosions.push_back(index);
    return {};
  }
  const SteeringTerrain& steering_terrain() override { return terrain; }
  std::expected<void, TextError> team_cue(std::uint32_t team, std::uint32_t sound, std::uint32_t kind) override {
    // The sound and kind are checked on each call, so a test that compares team_cues alone has
    // also covered the other two arguments.
    EXPECT_EQ(sound, 59u);
    EXPECT_EQ(kind, 8u);
    team_cues.push_back(team);
    return {};
  }
};

// Constructing a payload fails while the other two calls succeed, so a step that tried to drop a
// payload would get an error instead of quietly adding a projectile to the table.
class WfNoPayloads : public StrikePayloadServices {
 public:
  std::expected<std::size_t, TextError> construct_payload(ProjectileTable&, std::uint64_t,
                                                          const StrikePayloadDrop&) override {
    return std::unexpected(TextError("payload"));
  }
  std::expected<void, TextError> detonate_flagged_projectiles(ProjectileTable&, std::string_view) override {
    return {};
  }
  std::expected<void, TextError> refresh_terrain_copy() override { return {}; }
};

// A prepared match with every part a kind step lends wired to it.
struct WfWorld {
  // The world holds pointers and spans into itself: actors.slots into engine, fire into blast and
  // sprites, shared and context into most of the rest. It must therefore stay where it was
  // constructed; moving it would leave those pointers aimed at the old object.
  std::unique_ptr<MatchEngine> engine;
  ActorTable actors;
  RequestJournal journal;
  TerrainChangeLog changes;
  SceneChildBlock scene{};
  CameraRegionRecord activity{};
  std::optional<terrain_source::TerrainCheckpoint> staged;
  std::unique_ptr<sim::EffectSpriteList> sprites = std::make_unique<sim::EffectSpriteList>();
  BlastContext blast;
  FireCounters owner{};
  std::uint64_t order = 100;
  FireContext fire;
  ProjectileTable projectiles = initial_projectile_table();
  std::vector<BlastNotice> craters;
  std::vector<weapons::ConfiguredWeapon> weapons;
  std::vector<FlightWeaponWords> words;
  WfNoPayloads payloads;
  bool strike_activity = false;
  // The record the step works on, through context.record. Tests change this one after
  // construction; projectiles[5] keeps the values copied at the end of the constructor.
  ProjectileRecord working{};
  KindStepShared shared;
  KindStepContext context;
  std::array<std::uint32_t, 6> announced{};
  // Built from a span over announced, so announced has to be declared first. The last value is the
  // number of teams, which must agree with the two-team match built below.
  WeaponFlightState state{{}, std::span<std::uint32_t, 6>(announced), 2};
  WfServices services;

  WfWorld() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
    EXPECT_TRUE(prepared.has_value());
    engine = build_match_engine(std::move(*prepared));
    actors.slots = &engine->actors;
    journal.registry = engine->common_registry;
    blast.random = &engine->trailer.random;
    fire.random = &engine->trailer.random;
    fire.water_level = engine->trailer.entry_context.world_height;
    fire.owner = &owner;
    fire.order = &order;
    fire.blast = &blast;
    fire.sprites = sprites.get();
    fire.roster = CueRoster{2, {3, 3, 0, 0, 0, 0}};

    // Index 0: a Bazooka, 1: a Cluster Bomb, 2: a Ming Vase, 3: a Holy Grenade, 4: a Homing Missile.
    for (const int id : {1, 6, 38, 34, 2}) {
      weapons::ConfiguredWeapon w;
      w.id = static_cast<std::uint8_t>(id);
      weapons.push_back(w);
    }
    // Sized before the span is taken on the next line, since a later resize could reallocate and
    // leave state.words dangling. Tests change elements in place and never the length; the same
    // goes for weapons and shared.descriptors.
    words.resize(weapons.size());
    state.words = words;

    shared.change_log.lend(&changes);
    shared.journal.lend(&journal);
    shared.scene_children.lend(&scene);
    shared.activity.lend(&activity);
    shared.graves.lend(&engine->grave);
    shared.terrain_copy.lend(&staged);
    shared.fire.lend(&fire);
    shared.terrain = &engine->terrain;
    shared.descriptors = weapons;
    shared.blast = &blast;
    shared.strike_payloads = &payloads;
    shared.strike_activity = &strike_activity;

    context.shared = &shared;
    context.actors = &actors;
    context.tail = &engine->trailer;
    context.projectiles = &projectiles;
    context.craters = &craters;
    context.record = &working;
    context.index = 5;
    // Far below the starting row of 100, so a body is removed by depth only in the test that moves
    // it there.
    context.removal_row = 1000;
    context.bounds = CameraBounds{base::Fixed::from_int(20), base::Fixed::from_int(1900), base::Fixed::from_int(0)};

    working.body.contact.present = 0;
    working.body.x = 500 * kOne;
    working.body.y = 100 * kOne;
    working.body.vx = 3 * kOne;
    working.order = 77;
    working.owner_team = 1;
    working.owner_member = 1;
    // Well above the 800 ms at which the beep starts, so tests about other parts of the step do
    // not trip over the fuse.
    working.body.fuse1 = 3000;
    working.body.fuse2 = 0;
    projectiles[5] = working;
  }

  // One call is one tick of 20 ms: a fuse of 810 reads 790 afterwards. State carries over in
  // working, so calling it twice plays two consecutive ticks.
  std::expected<void, TextError> step() { return weapon_flight_kind_step(context, state, services); }
  std::uint32_t water_level() const { return engine->trailer.entry_context.world_height; }
};

// ---------------------------------------------------------------------------------------------
// Homing.

HomingPart homing(std::int32_t kind, std::int32_t delay, std::int32_t duration) {
  // The target is level with the usual start at (500, 100) and 400 px to its right, so steering
  // from there shows up as a gain in x. Fields not set here, such as activity and initialized,
  // keep their defaults.
  HomingPart h;
  h.present = 1;
  h.kind = kind;
  h.delay = delay;
  h.duration = duration;
  h.target_x = 900 * kOne;
  h.target_y = 100 * kOne;
  return h;
}

TEST(SteerTowardTarget, TheDelayRunsDownAndEndsOnTheThirdTickThenSteeringStarts) {
  HomingPart h = homing(1, 50, 1000);
  WfTerrain terrain;
  // Straight up, with no sideways part, so a positive x after steering can only come from the pull
  // toward the target.
  const sim::FixedPair v{0, -2 * kOne};
  std::vector<std::int32_t> delays;
  std::vector<bool> ended;
  for (int tick = 0; tick < 3; ++tick) {
    const auto r = steer_toward_target(h, {500 * kOne, 100 * kOne}, v, false, 0, terrain);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->velocity, v);
    delays.push_back(h.delay);
    ended.push_back(r->delay_ended);
  }
  // Each tick takes 20 off, and the last one stops at 0 instead of going to -10. The tick that
  // reaches 0 reports delay_ended but still returns the velocity unchanged; steering waits for the
  // next call, which is also the first to take 20 off the duration.
  EXPECT_EQ(delays, (std::vector<std::int32_t>{30, 10, 0}));
  EXPECT_EQ(ended, (std::vector<bool>{false, false, true}));
  const auto r = steer_toward_target(h, {500 * kOne, 100 * kOne}, v, false, 0, terrain);
  ASSERT_TRUE(r.has_value());
  EXPECT_NE(r->velocity, v);
  EXPECT_GT(r->velocity.x, 0) << "turned toward the target on the right";
  EXPECT_EQ(h.initialized, 1);
  EXPECT_EQ(h.duration, 980);
  EXPECT_EQ((sim::FixedPair{h.steered_vx, h.steered_vy}), r->velocity);
}

TEST(SteerTowardTarget, StrengthFallsWithDistanceAndBitZeroIsCleared) {
  struct Case {
    std::int32_t target_dx;  // px, straight to the right
    std::int32_t added;      // the steered vx added from rest
  };
  // 1.0 close by (2.0 per tick), 0.25 from 1,440 px on.
  for (const Case c : {Case{100, ((65'536LL * ((1'920 - 100) * 65'536LL / 1'920)) >> 15) & ~1LL},
                       Case{1'500, ((65'536LL * (480 * 65'536LL / 1'920)) >> 15) & ~1LL}}) {
    HomingPart h = homing(1, 0, 100);
    h.target_x = (10 + c.target_dx) * kOne;
    h.target_y = 100 * kOne;
    WfTerrain terrain;
    const auto r = steer_toward_target(h, {10 * kOne, 100 * kOne}, {0, 0}, false, 0, terrain);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->velocity.x, c.added) << c.target_dx;
    // The target is on the same row, so nothing may leak into y.
    EXPECT_EQ(r->velocity.y, 0);
  }
}

TEST(SteerTowardTarget, WaterWithTheWaterTriggerEndsHomingForGood) {
  HomingPart h = homing(1, 0, 1000);
  WfTerrain terrain;
  const sim::FixedPair v{kOne, kOne};
  // Being in water and having bit 22 set in the trigger word are both needed to stop the homing.
  // This call has both; the dry case at the end has the water but a trigger word of 0.
  auto r = steer_toward_target(h, {0, 0}, v, true, 1 << 22, terrain);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->velocity, v);
  EXPECT_EQ(h.activity, 0);
  // Water and trigger are both gone again, yet the velocity still passes through and the duration
  // stays at 1,000. The cleared activity field is what carries the stop from one tick to the next.
  r = steer_toward_target(h, {0, 0}, v, false, 0, terrain);
  EXPECT_EQ(r->velocity, v);
  EXPECT_EQ(h.duration, 1000) << "nothing steers any more";

  HomingPart dry = homing(1, 0, 1000);
  ASSERT_TRUE(steer_toward_target(dry, {0, 0}, v, true, 0, terrain).has_value());
  EXPECT_EQ(dry.activity, kHomingActive) << "in water without the water trigger it keeps homing";
}

TEST(SteerTowardTarget, SteeringTimeRunsOutAndClearsTheInitialisedByte) {
  HomingPart h = homing(1, 0, 30);
  WfTerrain terrain;
  ASSERT_TRUE(steer_toward_target(h, {0, 0}, {kOne, 0}, false, 0, terrain).has_value());
  EXPECT_EQ(h.duration, 10);
  // With 10 left, a tick of 20 takes the duration to 0 and not below. The same call clears
  // initialized, and the third call then hands back the velocity it was given.
  ASSERT_TRUE(steer_toward_target(h, {0, 0}, {kOne, 0}, false, 0, terrain).has_value());
  EXPECT_EQ(h.duration, 0);
  EXPECT_EQ(h.initialized, 0);
  const auto r = steer_toward_target(h, {0, 0}, {kOne, 0}, false, 0, terrain);
  EXPECT_EQ(r->velocity, (sim::FixedPair{kOne, 0}));
}

TEST(AvoidTerrainHeading, SolidTerrainAboveTurnsByPlusEOver700) {
  WfTerrain terrain;
  const sim::FixedPair p{500 * kOne, 300 * kOne};
  // This pixel lies in the column that is probed before the look-ahead. A hit there does not turn
  // the body by itself; it only matters once a look-ahead probe hits as well, which is why the
  // first result equals v.
  terrain.solid_pixels.insert({500, 295});  // 5 px above
  const sim::FixedPair target{800 * kOne, 300 * kOne};  // 300 px ahead
  const sim::FixedPair v{4 * kOne, 0};
  const sim::FixedPair out = avoid_terrain_heading(p, target, v, terrain);
  // The heading angle of (1, 0) is 16,384; the first probe at p is not solid; E = 300.0 at the start.
  // Probes along the heading do not hit here (only the column pixel is solid), so the heading stays.
  EXPECT_EQ(out, (sim::FixedPair{4 * kOne, 0}));

  // A wall 10 px ahead: the second probe hits with E = 280.0, N = 700.
  terrain.solid_pixels.insert({510, 300});
  const sim::FixedPair turned = avoid_terrain_heading(p, target, v, terrain);
  // E starts at 300 and loses 20 per probe, while the probe point moves 10 px along the heading.
  // The wall at x = 510 is met on the second probe with E = 280, so the turn is 280 x 65,536 / 700
  // = 26,214 and the angle becomes 42,598. The nearer the obstacle, the larger the turn.
  const std::int64_t angle = 16'384 + (280LL * kOne) / 700;
  const sim::FixedPair d = sim::angle_direction(static_cast<sim::BinaryAngle>(angle));
  // A turned heading comes out at speed 12.0 whatever the speed going in, here 4.0. As 12.0 is a
  // whole number in 16.16, the shift loses nothing, and both components are exactly 12 times the
  // direction.
  EXPECT_EQ(turned.x, static_cast<std::int32_t>((12LL * kOne * d.x) >> 16));
  EXPECT_EQ(turned.y, static_cast<std::int32_t>(-((12LL * kOne * -static_cast<std::int64_t>(d.y)) >> 16)));
}

TEST(AvoidTerrainHeading, BothSidesFreeWithTheTargetRightAndMovingRightTurnsTheOtherWay) {
  WfTerrain terrain;
  const sim::FixedPair p{500 * kOne, 300 * kOne};
  terrain.solid_pixels.insert({500, 300});  // the first look-ahead probe hits at once, E = 300.0
  const sim::FixedPair v{4 * kOne, 0};
  const sim::FixedPair turned = avoid_terrain_heading(p, {800 * kOne, 300 * kOne}, v, terrain);
  // With neither side of the column blocked, the position of the target and the direction of
  // travel pick the sign, here minus. The turn is 300 x 65,536 / 700 = 28,086, so the angle is
  // 16,384 - 28,086 = -11,702 before the cast.
  const std::int64_t angle = 16'384 - (300LL * kOne) / 700;
  const sim::FixedPair d = sim::angle_direction(static_cast<sim::BinaryAngle>(angle));
  EXPECT_EQ(turned.x, static_cast<std::int32_t>((12LL * kOne * d.x) >> 16));
  // The column probes ran first, in their order.
  ASSERT_GE(terrain.probes.size(), 8u);
  EXPECT_EQ(terrain.probes[0], (std::pair{500, 295}));
  EXPECT_EQ(terrain.probes[1], (std::pair{500, 305}));
  EXPECT_EQ(terrain.probes[7], (std::pair{500, 320}));
}

TEST(AvoidTerrainHeading, TheLookAheadMakesOneProbeEveryTwentyPixelsOfDistance) {
  struct Case {
    std::int32_t distance;
    std::size_t probes;
  };
  // The count is the distance divided by 20, rounded up, but at least 1 and at most 15: 21 px
  // needs 2 probes, and 900 px would need 45 but stops at 15. The terrain is empty, so no hit cuts
  // the run short, and the 8 column probes are added to each count.
  for (const Case c : {Case{0, 1}, Case{20, 1}, Case{21, 2}, Case{100, 5}, Case{900, 15}}) {
    WfTerrain terrain;
    const sim::FixedPair p{500 * kOne, 300 * kOne};
    static_cast<void>(avoid_terrain_heading(p, {(500 + c.distance) * kOne, 300 * kOne}, {kOne, 0}, terrain));
    EXPECT_EQ(terrain.probes.size(), 8 + c.probes) << c.distance;
  }
}

// ---------------------------------------------------------------------------------------------
// Trails.

TEST(FlightTrailRule, TheFirstRuleThatAppliesGivesTheRates) {
  struct Case {
    std::uint8_t id;
    bool fragment;
    std::optional<TrailRule> rule;
  };
  // The rule's fields are the rate in air, the rate in water, the sprite and the lifetime. A rate
  // of 0 in air is still a rule, since the body bubbles in water, whereas nullopt means no trail
  // in either. The fragment flag alone can change the answer: weapon 1 trails as a whole body and
  // not as a fragment.
  for (const Case c : {Case{6, true, TrailRule{20, 50, 629, 100}}, Case{6, false, TrailRule{0, 50, 629, 100}},
                       Case{33, false, TrailRule{0, 50, 629, 100}}, Case{38, true, TrailRule{0, 50, 630, 100}},
                       Case{38, false, TrailRule{0, 50, 629, 100}}, Case{3, true, TrailRule{20, 50, 629, 100}},
                       Case{1, true, std::nullopt}, Case{1, false, TrailRule{50, 50, 629, 100}},
                       Case{37, false, TrailRule{0, 50, 629, 100}}, Case{2, false, std::nullopt}}) {
    weapons::ConfiguredWeapon w;
    w.id = c.id;
    ProjectileRecord r;
    r.fragment = c.fragment ? 1 : 0;
    EXPECT_EQ(flight_trail_rule(r, w, FlightWeaponWords{}), c.rule) << int{c.id} << " " << c.fragment;
  }
}

TEST(FlightTrailRule, StrikePayloadsAndAnimalFragments) {
  weapons::ConfiguredWeapon w;
  w.id = 21;
  w.strike.payload.dry_trail = 7;
  w.strike.payload.wet_trail = 9;
  w.strike.payload.sprite = 640;
  w.strike.payload.trail_lifetime = 55;
  ProjectileRecord r;
  r.strike.payload.present = 1;
  FlightWeaponWords words;
  // The same words object is changed step by step. Family 1 takes sprite and lifetime from the
  // payload, family 2 keeps its rates but falls back to 629 and 100, and family 3 drops the rates
  // to 0.
  words.sprite_family = 1;
  EXPECT_EQ(flight_trail_rule(r, w, words), (TrailRule{7, 9, 640, 55}));
  words.sprite_family = 2;
  EXPECT_EQ(flight_trail_rule(r, w, words), (TrailRule{7, 9, 629, 100}));
  words.sprite_family = 3;
  EXPECT_EQ(flight_trail_rule(r, w, words), (TrailRule{0, 0, 629, 100}));
  // The family is still 3 here, so this shows that a set sprite speed takes precedence over the
  // family and brings its own rates, sprite and lifetime.
  words.sprite_speed = 1;
  EXPECT_EQ(flight_trail_rule(r, w, words), (TrailRule{5, 200, 631, 20}));

  weapons::ConfiguredWeapon sheep;
  sheep.id = 19;
  sheep.animal.secondary_requires_rest = 0;
  sheep.animal.dry_trail = 3;
  sheep.animal.wet_trail = 4;
  ProjectileRecord fragment;
  fragment.fragment = 1;
  FlightWeaponWords trail;
  // The animal's own rates are used only when the weapon's words ask for a fragment trail. With
  // default words the same fragment has no rule at all.
  trail.fragment_trail = true;
  EXPECT_EQ(flight_trail_rule(fragment, sheep, trail), (TrailRule{3, 4, 629, 100}));
  EXPECT_EQ(flight_trail_rule(fragment, sheep, FlightWeaponWords{}), std::nullopt);
}

TEST(FlightTrailRuleDeathTest, AStrikePayloadWithoutSpriteFamilyStops) {
  weapons::ConfiguredWeapon w;
  ProjectileRecord r;
  r.strike.payload.present = 1;
  // The family is left at its default on purpose. This ends the process instead of returning an
  // error, so the call runs in a death test, and the text is matched against what the dying
  // process prints.
  EXPECT_DEATH(static_cast<void>(flight_trail_rule(r, w, FlightWeaponWords{})), "checked strike payload");
}

TEST(AccumulateFragmentTrail, AFragmentClusterSmokesAtPointEightPerTickAndAWholeOneBubblesInWater) {
  sim::EngineRandom effects{1};
  std::vector<TrailEntry> entries;
  std::int32_t fraction = 0;
  const TrailRule fragment{20, 50, 629, 100};
  for (int tick = 0; tick < 5; ++tick) accumulate_fragment_trail(fraction, fragment, true, effects, entries);
  // The rate in air is divided by 25, so 20 / 25 = 0.8, cut down to 52,428 raw. Five ticks add up
  // to 262,140, which is 4 short of four whole puffs: three are made and 65,532 is carried over.
  EXPECT_EQ(entries.size(), 3u);  // 5 x 0.8 = 3.99...: 52,428 a tick
  EXPECT_EQ(fraction, 5 * 52'428 - 3 * kOne);
  EXPECT_TRUE(entries[0].smoke);
  sim::EngineRandom replay{1};
  // Each entry takes two draws in order, first and then second. A generator with the same seed has
  // to reproduce them, so adding a draw or swapping the two would change the random sequence for
  // everything after it.
  EXPECT_EQ(entries[0].first, replay.draw());
  EXPECT_EQ(entries[0].second, replay.draw());

  entries.clear();
  fraction = 0;
  const TrailRule whole{0, 50, 629, 100};
  accumulate_fragment_trail(fraction, whole, true, effects, entries);
  EXPECT_EQ(fraction, 0) << "no smoke in the air";
  for (int tick = 0; tick < 4; ++tick) accumulate_fragment_trail(fraction, whole, false, effects, entries);
  // In water the rate is divided by 200, so 50 / 200 = 0.25 is exactly 16,384 raw. Four ticks make
  // one bubble with nothing left over.
  ASSERT_EQ(entries.size(), 1u);  // 50 / 200 of a bubble a tick
  EXPECT_FALSE(entries[0].smoke);
  EXPECT_EQ(fraction, 0);
}

// ---------------------------------------------------------------------------------------------
// The step.

TEST(WeaponFlightStep, APuffRateOfOneOnAFractionJustUnderOneMakesOnePuff) {
  WfWorld world;
  world.working.weapon = 4;  // no trail of its own
  world.working.behaviour() = kFlightPuffBit;
  world.working.trail.motion.rate = 0x10000;
  world.working.trail.motion.fraction = 0xFFFF;
  // Copied before the step, so that the draws can be replayed and the generator's final state
  // compared.
  sim::EngineRandom replay = world.engine->trailer.random.effects;
  ASSERT_TRUE(world.step().has_value());
  // The full rate is added first: 0xFFFF + 0x10000 makes one puff and leaves 0xFFFF. Only then
  // does the rate fall by about a twentieth, from 65,536 to 62,260. Lowering it first would leave
  // a smaller fraction.
  EXPECT_EQ(world.working.trail.motion.fraction, 0xFFFF);
  EXPECT_EQ(world.working.trail.motion.rate, 0xF334);
  const std::uint32_t r1 = replay.draw();
  const std::uint32_t r2 = replay.draw();
  const std::uint32_t r3 = replay.draw();
  const std::uint32_t r4 = replay.draw();
  EXPECT_EQ(world.engine->trailer.random.effects, replay) << "four steps for the one puff";
  ASSERT_EQ(world.journal.fall_sprites.size(), 1u);
  const sim::EffectSpriteRequest& puff = world.journal.fall_sprites[0].request;
  EXPECT_EQ(puff.sprite, 505);
  EXPECT_EQ(puff.display.raw(), 12 * kOne);
  // The draws are used in reverse order of the fields: vy, vx, y, then x. The mask keeps 18 bits
  // with the lowest two clear, a value from 0 to just under 4 px, so from 498 the puff lands
  // within about 2 px either side of the body at 500. The velocities lie between -0.5 and just
  // under 0.5.
  EXPECT_EQ(puff.x.raw(), 498 * kOne + static_cast<std::int32_t>((r4 << 2) & 0x3FFFCu));
  EXPECT_EQ(puff.y.raw(), 98 * kOne + static_cast<std::int32_t>((r3 << 2) & 0x3FFFCu));
  EXPECT_EQ(puff.vx.raw(), static_cast<std::int32_t>(r2 & 0xFFFFu) - 0x8000);
  EXPECT_EQ(puff.vy.raw(), static_cast<std::int32_t>(r1 & 0xFFFFu) - 0x8000);
  EXPECT_EQ(puff.age_step.raw(), 1'310);
}

TEST(WeaponFlightStep, WithoutThePuffBitOnlyTheFlightRunsAndTheBodyIsMarkedActive) {
  WfWorld world;
  world.working.trail.motion.rate = 0x10000;
  world.working.weapon = 4;  // a Homing Missile without homing: no trail rule
  ASSERT_TRUE(world.step().has_value());
  // The rate falls only while the puff bit is set, so here it must come through untouched.
  EXPECT_EQ(world.working.trail.motion.rate, 0x10000);
  EXPECT_EQ(world.journal.fall_sprites.size(), 0u);
  EXPECT_EQ(world.activity.regions[kActivityInside].present, 1u);
  EXPECT_FALSE(world.working.vacant());
}

TEST(WeaponFlightStep, StrikeSpritePhases) {
  struct Case {
    std::size_t weapon;  // 2 Ming Vase, 0 Bazooka
    std::int32_t family;
    std::int32_t variant;
    bool fragment;
    std::int32_t phase;  // expected, from speed 1,000
    bool fails;
  };
  // One tick at speed 1,000 advances the phase by 20. Variant 4 halves that, variant 6 doubles it
  // and variant 7 holds it at 0, while family 2 stays at 0 even with variant 4. Without a family
  // the vase is still accepted, moving only as a fragment, but the Bazooka fails the step.
  for (const Case c : {Case{2, -1, 0, true, 20, false}, Case{2, -1, 0, false, 0, false}, Case{0, -1, 0, false, 0, true},
                       Case{0, 0, 4, false, 10, false}, Case{0, 1, 5, false, 20, false},
                       Case{0, 0, 6, false, 40, false}, Case{0, 0, 7, false, 0, false}, Case{0, 2, 4, false, 0, false}}) {
    WfWorld world;
    world.words[c.weapon].sprite_family = c.family;
    world.words[c.weapon].sprite_variant = c.variant;
    world.working.weapon = c.weapon;
    world.working.fragment = c.fragment ? 1 : 0;
    world.working.strike.sprite = StrikeParts::Sprite{1, 0, 1'000};
    const auto result = world.step();
    if (c.fails) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message(), "The projectile sprite has no checked family profile.");
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(world.working.strike.sprite.phase, c.phase) << c.weapon << " " << c.family << " " << c.variant;
  }
}

TEST(WeaponFlightStep, ATriggeredBodyExplodesAndIsReleased) {
  WfWorld world;
  world.working.triggered() = 1;
  ASSERT_TRUE(world.step().has_value());
  // The index passed on is context.index, so the service can tell which table row blew up. The
  // record is released in the same tick, and a released body no longer marks the inside region as
  // active.
  EXPECT_EQ(world.services.explosions, (std::vector<std::size_t>{5}));
  EXPECT_TRUE(world.working.vacant());
  EXPECT_EQ(world.activity.regions[kActivityInside].present, 0u);
}

TEST(WeaponFlightStep, ABodyReachingTheRemovalRowSinksWithoutExploding) {
  WfWorld world;
  // Exactly on the removal row, not past it, so reaching the row is already enough.
  world.working.body.y = 1000 * kOne;
  ASSERT_TRUE(world.step().has_value());
  EXPECT_TRUE(world.services.explosions.empty());
  EXPECT_TRUE(world.working.vacant());
}

TEST(WeaponFlightStep, TheFuseBeepIsPlayedOnceBelow800MsAndTheFuseLoopStops) {
  WfWorld world;
  world.words[0].fuse_profile_tag = 0;
  world.words[0].timer_option_tag = 0;
  // One tick brings the fuse to 790, under the limit of 800. The second brings it to 770, still
  // under it, so a beep that was not held to once would show up as a second entry.
  world.working.body.fuse1 = 810;
  world.working.body.notice = 1;
  ASSERT_TRUE(world.step().has_value());
  EXPECT_EQ(world.services.beeps.size(), 1u);
  EXPECT_LE(world.services.beeps[0], 2);
  ASSERT_TRUE(world.step().has_value());
  EXPECT_EQ(world.services.beeps.size(), 1u);

  WfWorld loop;
  loop.words[0].fuse_profile_tag = 0;
  loop.words[0].timer_option_tag = 0;
  loop.working.body.fuse1 = 20;
  loop.working.body.fuse2 = 500;
  // More than the lowest bit is set, so the expectation of 0 also checks that the whole word is
  // cleared and not just one bit of it.
  loop.working.animal.loop_present = 0x101;
  loop.working.animal.loop_cue = 65'566;
  ASSERT_TRUE(loop.step().has_value());
  EXPECT_EQ(loop.working.body.fuse1, 0);
  EXPECT_EQ(loop.working.animal.loop_present, 0u);

  WfWorld other;
  other.working.body.fuse1 = 20;
  other.working.body.fuse2 = 500;
  other.working.animal.loop_present = 1;
  other.working.animal.loop_cue = 65'567;
  ASSERT_TRUE(other.step().has_value());
  EXPECT_EQ(other.working.animal.loop_present, 1u) << "another sound keeps playing";
}

TEST(WeaponFlightStep, TheHomingDelayAnnouncesToTheTeamOnce) {
  WfWorld world;
  world.working.weapon = 4;
  // A delay of 20 is used up in a single tick, so the announcement is due on the first step.
  world.working.homing = homing(1, 20, 1000);
  ASSERT_TRUE(world.step().has_value());
  EXPECT_EQ(world.services.team_cues, (std::vector<std::uint32_t>{1}));
  // Teams count from 1 while the array counts from 0, so team 1 is noted in entry 0. The next
  // world sets that entry beforehand and must stay silent.
  EXPECT_EQ(world.announced[0], 1u);

  WfWorld again;
  again.working.weapon = 4;
  again.working.homing = homing(1, 20, 1000);
  again.announced[0] = 1;
  ASSERT_TRUE(again.step().has_value());
  EXPECT_TRUE(again.services.team_cues.empty());

  WfWorld stranger;
  stranger.working.weapon = 4;
  // The array has six entries, so team 3 would fit in it; it is the team count of 2 held in the
  // state that keeps this team out.
  stranger.working.owner_team = 3;  // beyond the team count
  stranger.working.homing = homing(1, 20, 1000);
  ASSERT_TRUE(stranger.step().has_value());
  EXPECT_TRUE(stranger.services.team_cues.empty());
}

TEST(WeaponFlightStep, ATrailInWaterBubblesAndTheRecordLosesItsRemote) {
  WfWorld world;
  world.working.in_water() = 1;
  world.working.remote = 1;
  // 0xC000 is 0.75, and 50 / 200 adds 0.25, so exactly one bubble is due and the fraction returns
  // to 0. The bubble goes into the scene children, unlike smoke, which is written to the journal.
  world.working.trail.motion.fraction = 0xC000;  // a Bazooka bubbles at 50 / 200 a tick
  ASSERT_TRUE(world.step().has_value());
  EXPECT_EQ(world.working.trail.motion.fraction, 0);
  EXPECT_EQ(world.working.remote, 0);
  EXPECT_EQ(world.scene.children[0].x, world.working.body.x);
  EXPECT_EQ(world.activity.regions[kActivityWater].present, 1u);
}

TEST(WeaponFlightStep, AnInadmissibleTrailLifetimeFailsTheTick) {
  WfWorld world;
  world.weapons[0].id = 21;
  world.weapons[0].strike.payload.trail_lifetime = -1;
  // 25 / 25 is a whole puff per tick, so smoke is due on the first step even from a fraction of 0.
  // Family 0 takes the lifetime from the payload, and the -1 there makes the step return an error.
  world.weapons[0].strike.payload.dry_trail = 25;
  world.words[0].sprite_family = 0;
  world.working.strike.payload.present = 1;
  const auto result = world.step();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "The projectile trail lifetime has no admitted nonnegative bounded packet.");
}

TEST(WeaponFlightStep, AirSmokeCarriesTheRulesSpriteAndLifetime) {
  WfWorld world;
  // A Bazooka adds 50 / 25 = 2.0 per tick, so this starts at 1.0 - 2.0 = -1.0 and reaches exactly
  // 1.0. Starting from 0 would give two puffs and break the size check below.
  world.working.trail.motion.fraction = 0x10000 - 50 * kOne / 25;  // a Bazooka: one puff this tick
  ASSERT_TRUE(world.step().has_value());
  ASSERT_EQ(world.journal.fall_sprites.size(), 1u);
  const sim::EffectSpriteRequest& smoke = world.journal.fall_sprites[0].request;
  EXPECT_EQ(smoke.sprite, 629);
  EXPECT_EQ(smoke.display.raw(), 6 * kOne);
  EXPECT_EQ(smoke.lifetime.raw(), kOne);
  EXPECT_EQ(smoke.age_step.raw(), 5'242);
}

TEST(EngineFlightServices, TeamCuesAndTheSteeringTerrainUseTheEnginesParts) {
  WfWorld world;
  HomingExplosionContext explosion;
  const CueRoster roster{2, {3, 3, 0, 0, 0, 0}};
  EngineFlightServices services(world.context, explosion, {}, world.words, roster);
  ASSERT_TRUE(services.team_cue(2, kHomingAnnouncementSound, kHomingAnnouncementKind).has_value());
  ASSERT_EQ(world.journal.common_cues.size(), 1u);
  EXPECT_EQ(world.journal.common_cues[0].team, 2u);
  EXPECT_EQ(world.journal.common_cues[0].sound, 59u);
  EXPECT_EQ(world.journal.common_cues[0].kind, 8u);
  // The journal is lent out through shared, and the service has to give it back before returning,
  // or the next borrower would find it still held.
  EXPECT_FALSE(world.shared.journal.held());

  // The probes read the match terrain: its top row is open sky, its bottom row is ground.
  const terrain_source::TerrainSource& source = world.engine->terrain;
  const SteeringTerrain& terrain = services.steering_terrain();
  const std::int32_t bottom = static_cast<std::int32_t>(source.layout().height) - 1;
  // Every 16th column is enough of a sample. The bottom row is compared with a direct read of the
  // same plane, so the check does not depend on what the generated terrain looks like.
  for (std::int32_t x = 0; x < static_cast<std::int32_t>(source.layout().width); x += 16) {
    EXPECT_FALSE(terrain.solid(x, 0));
    EXPECT_EQ(terrain.solid(x, bottom), *terrain_source::plane_pixel_solid(source, source.plane(), x, bottom));
  }
  EXPECT_FALSE(terrain.solid(-1, bottom)) << "outside the clip";
}

}  // namespace
}  // namespace zk::engine::weapon_flight_test
