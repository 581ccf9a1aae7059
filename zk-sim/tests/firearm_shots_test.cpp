// Firearm shots and the airborne deployment: the aim and spread, the body on the line with its
// reach and band edges, the terrain march, the applied record, the draws of a missed shot, the
// request and casing of each kind, and the refusals, which leave every record as it was.
#include "zk/sim/firearm_shots.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "sim_test_support.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/random.h"

namespace zk::sim::firearm_shots_test {
namespace {

using test::px;

// ---------------------------------------------------------------------------------------------
// The firearm host double: bodies, a terrain of set pixels, and the calls it received. mark() and
// rollback() snapshot and restore everything it keeps.

struct FirearmHostState {
  // What stands in this struct is snapshotted, rolled back and compared as a whole by the refusal
  // test. Counters such as pixel_tests, queried and rollbacks live in the host itself, so they
  // survive a rollback.
  std::vector<FirearmShotRecord> shots;
  std::vector<EffectSpriteRequest> sprites;
  std::uint32_t reruns = 0;
  friend bool operator==(const FirearmHostState&, const FirearmHostState&) = default;
};

class FakeFirearmHost final : public FirearmHost {
 public:
  explicit FakeFirearmHost(const ActorSlotArray& slots) : slots_(slots) {}

  // A mark is the index of its snapshot in marks.
  std::uint64_t mark() override {
    marks.push_back(state);
    return marks.size() - 1;
  }
  // Restores the snapshot, then drops it together with those taken after it, so a mark can be
  // rolled back once. An unknown mark makes at() throw.
  void rollback(std::uint64_t mark) override {
    ++rollbacks;
    state = marks.at(mark);
    marks.resize(mark);
  }
  std::expected<void, base::TextError> rerun_prepared_movement(std::uint32_t) override {
    if (rerun_failure) return std::unexpected(base::TextError(*rerun_failure));
    ++state.reruns;
    return {};
  }
  // Reads the slot array at the time of the call, so a test can move or vacate bodies between
  // shots. A vacant or skipped slot yields no body.
  std::optional<FirearmBody> actor_body(std::uint32_t slot) const override {
    const MatchActorSlot& s = slots_[slot];
    if (!s.occupied() || skipped.contains(slot)) return std::nullopt;
    return FirearmBody{s.movement.x, s.movement.y, s.movement.category};
  }
  std::uint32_t registry_entries() const override { return registry_count; }
  std::optional<RegistryBody> registry_body(std::uint32_t entry) const override {
    // The query is noted before the lookup, so entries without a body count too;
    // RegistryIdsSkipTheUnnamedRange relies on that.
    queried.insert(entry);
    for (const auto& [e, body] : registry)
      if (e == entry) return body;
    return std::nullopt;
  }
  std::expected<bool, base::TextError> terrain_pixel(std::int32_t x, std::int32_t y) override {
    ++pixel_tests;
    if (terrain_failure) return std::unexpected(base::TextError(*terrain_failure));
    // The terrain is a half plane: pixels from wall_row downward are set for x of 0 or more.
    // Coordinates are whole pixels, and without a wall_row the terrain is open.
    return wall_row.has_value() && y >= *wall_row && x >= 0;
  }
  std::expected<void, base::TextError> queue_falling_sprite(const EffectSpriteRequest& request) override {
    if (sprite_failure) return std::unexpected(base::TextError(*sprite_failure));
    state.sprites.push_back(request);
    return {};
  }
  std::expected<void, base::TextError> apply_firearm_shot(const FirearmShotRecord& shot) override {
    // Compares with the number of shots already recorded: a value of 1 lets the first shot through
    // and refuses the second, so there is something to roll back.
    if (apply_failure_at && state.shots.size() == *apply_failure_at)
      return std::unexpected(base::TextError(std::string("firearm world refused")));
    state.shots.push_back(shot);
    return {};
  }

  FirearmHostState state;
  std::vector<FirearmHostState> marks;
  std::uint32_t rollbacks = 0;
  std::uint32_t registry_count = 0;
  std::vector<std::pair<std::uint32_t, RegistryBody>> registry;
  mutable std::set<std::uint32_t> queried;
  std::set<std::uint32_t> skipped;
  std::optional<std::int32_t> wall_row;  // every pixel on and below this row is set
  std::uint32_t pixel_tests = 0;
  std::optional<std::string> rerun_failure, terrain_failure, sprite_failure;
  std::optional<std::size_t> apply_failure_at;

 private:
  const ActorSlotArray& slots_;
};

constexpr std::uint32_t kShooter = 3;
// The muzzle lies a quarter pixel right and half a pixel below the whole-pixel start of the line.
// Distances are measured from that start, while the impact is counted from the muzzle, which is
// why the tests place bodies from kLineX and kLineY but expect impacts from kMuzzleX and kMuzzleY.
constexpr std::int32_t kMuzzleX = px(500) + 0x4000;  // the fractions are cleared for the line
constexpr std::int32_t kMuzzleY = px(200) + 0x8000;
constexpr std::int32_t kLineX = px(500);
constexpr std::int32_t kLineY = px(200);
constexpr std::uint32_t kActorMask = 1u << 9;  // tumbets have category 9

// Everything one firearm call works on, with a shooter in slot 3 aiming straight down.
struct FirearmBench {
  FirearmBench() : slots(std::make_unique<ActorSlotArray>()), host(*slots) {
    // The whole array is vacated first, so that the shooter set next is the one body present until
    // a test places more.
    for (auto& s : *slots) s = vacant_actor_slot();
    (*slots)[kShooter] = new_actor_slot(1, 4, 100, kMuzzleX, kMuzzleY);
    // The engine holds pointers into this bench. Tests therefore steer a call by changing timer,
    // fired, use or random directly, and read the outcome from the same members.
    engine.slots = slots.get();
    engine.random = &random;
    engine.host = &host;
    engine.after_shot_timer_ms = &timer;
    engine.fired_flag = &fired;
    engine.use_flag = &use;
    engine.weapon_after_shot_ms = 1000;
    engine.after_shot_seconds = 3;
    engine.gravity = 0x1800;
    config.shots = 1;
    // One bit per category that a shot may hit. The terrain bit is left out, so by default a shot
    // that finds no body is a miss; with kFirearmTerrainBit set it is applied at the end of its
    // march instead.
    config.hit_mask = kActorMask | (1u << 13) | (1u << 20);
    config.power = 30;
    config.damage = 25;
    config.record_word = 77;
    config.range = 400;
    shot.actor = kShooter;
    shot.aim = 0;  // straight down
    shot.facing = 1;
    shot.muzzle_x = kMuzzleX;
    shot.muzzle_y = kMuzzleY;
    shot.knock_scale = 1;
    shot.knock_divisor = 1;
  }

  // Overwrites whatever the slot held. Group and member number are derived from the index: slot 20
  // becomes (3, 5), and the shooter's slot 3 corresponds to (1, 4).
  void place_actor(std::uint32_t slot, std::int32_t x, std::int32_t y, std::uint32_t category = 9) {
    (*slots)[slot] = new_actor_slot(slot / 8 + 1, slot % 8 + 1, 100, x, y);
    (*slots)[slot].movement.category = category;
  }

  // Kind 9 is the default because it is not limited to one request per use, so a test can fire
  // repeatedly without resetting the use flag.
  std::expected<FirearmShotResult, FirearmError> fire(std::int32_t kind = 9) {
    return fire_firearm(config, shot, engine, kind);
  }

  // Must stay declared before host: members are initialised in declaration order, and host binds
  // to *slots.
  std::unique_ptr<ActorSlotArray> slots;
  FakeFirearmHost host;
  EngineRandomSet random = EngineRandomSet::seeded(12345);
  std::int32_t timer = 500;
  std::uint8_t fired = 0;
  std::uint8_t use = 0;
  FirearmEngine engine{};
  FirearmConfig config{};
  FirearmShotState shot{};
};

// The bench is a plain base so that RefusalsLeaveNoTrace can also build a fresh one for each case,
// outside the fixture.
struct FirearmFixture : FirearmBench, ::testing::Test {};

TEST_F(FirearmFixture, AimPointsTheShotAlongTheMirroredAimWord) {
  // Without jitter or spread the shot runs straight along the aim: 0 down, 32,768 to the side the
  // tumbet faces, 65,536 up. A body 50 pixels along that line is hit there.
  struct Case {
    std::uint32_t aim;
    std::int32_t facing;
    std::int32_t dx, dy;  // whole pixels per pixel along the shot
  };
  const Case cases[] = {{0, 1, 0, 1}, {0, -1, 0, 1}, {32768, 1, 1, 0}, {32768, -1, -1, 0}, {65536, 1, 0, -1}};
  for (const auto& c : cases) {
    // The host keeps recording across calls, so the list is emptied before each case; slot 20 is
    // overwritten, leaving one target at a time.
    host.state.shots.clear();
    shot.aim = c.aim;
    shot.facing = c.facing;
    place_actor(20, kLineX + px(50 * c.dx), kLineY + px(50 * c.dy));
    const auto result = fire();
    ASSERT_TRUE(result) << result.error().message();
    ASSERT_EQ(host.state.shots.size(), 1u) << c.aim;
    const FirearmShotRecord& r = host.state.shots[0];
    EXPECT_EQ(result->distance, 50);
    EXPECT_EQ(r.impact, (FixedPair{px(50 * c.dx) + kMuzzleX, px(50 * c.dy) + kMuzzleY}))
        << c.aim << " " << c.facing;
  }
}

TEST_F(FirearmFixture, JitterTurnsTheAimByTheDrawnFractionOfItsDegrees) {
  // A jitter of 90 degrees turns the aim by ((draw AND 0xFFFF) - 32,768) x 90 / 360 aim units.
  config.jitter_degrees = 90;
  // A copy of the generator predicts the draw without advancing the one the shot will use. The aim
  // draw is the first gameplay draw of a call.
  EngineRandom play = random.play;
  const std::uint32_t draw = play.draw();
  // The drawn fraction runs from -32,768 to 32,767, so with 90 degrees j lies between -8,192 and
  // 8,191.
  const std::int64_t j = (static_cast<std::int64_t>(draw & 0xFFFF) - 32768) * 90 / 360;
  // Half a turn is 65,536 aim units, and half the aim gives the BinaryAngle. The y of the
  // direction is negated where it is used, because angle 0 must point down the screen, toward
  // larger y.
  const FixedPair d = angle_direction(static_cast<BinaryAngle>((32768 + j) / 2));
  shot.aim = 32768;
  // A body straight along the jittered direction, 100 pixels out.
  config.hit_mask = kActorMask;
  place_actor(20, kLineX + static_cast<std::int32_t>((std::int64_t{d.x} * 100)),
              kLineY + static_cast<std::int32_t>((-std::int64_t{d.y} * 100)));
  const auto result = fire();
  ASSERT_TRUE(result);
  ASSERT_EQ(host.state.shots.size(), 1u);
  // One pixel of tolerance covers the rounding of the direction and the cut of the distance to
  // whole pixels.
  EXPECT_NEAR(result->distance, 100, 1);
}

TEST_F(FirearmFixture, SpreadTurnsEachShotByItsDrawnAngle) {
  // Aimed straight down, (s0, c0) = (0, 1.0), so a shot turned by alpha runs along (s_alpha,
  // c_alpha); through open terrain it is applied at the end of its 100 steps. The draws are one for
  // the aim, then the spread and damage draws of each shot.
  config.spread_degrees = 40;
  config.range = 100;
  config.shots = 2;
  config.hit_mask = kActorMask | (1u << kFirearmTerrainBit);
  // Replays the draws on a copy in the order the shot makes them. The comparison of both sets at
  // the end also catches an extra draw that changes no impact.
  EngineRandomSet expected = random;
  expected.play.draw();
  std::vector<FixedPair> impacts;
  for (int n = 0; n < 2; ++n) {
    const std::uint32_t d = expected.play.draw();
    // The damage draw is skipped over but must be taken, or the second shot's spread would be read
    // from the wrong word.
    expected.play.draw();
    const auto alpha = static_cast<std::int32_t>((static_cast<std::int64_t>(d & 0xFFFF) - 32768) * 40 / 360);
    // The mask wraps a negative turn into the unsigned angle: -1 becomes 65,535. With 40 degrees
    // alpha stays within -3,640 and 3,640.
    const FixedPair dir =
        angle_direction(static_cast<BinaryAngle>(static_cast<std::uint32_t>(alpha) & 0xFFFF));
    impacts.push_back({dir.x * 100 + kMuzzleX, -dir.y * 100 + kMuzzleY});
  }
  // These two are the casing draws. The shots add none here because they end on terrain and count
  // as applied.
  expected.effects.draw_many(2);
  const auto result = fire();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (FirearmShotResult{true, 100, 2, 2}));
  ASSERT_EQ(host.state.shots.size(), 2u);
  EXPECT_EQ(host.state.shots[0].impact, impacts[0]);
  EXPECT_EQ(host.state.shots[1].impact, impacts[1]);
  EXPECT_EQ(random, expected);
}

TEST_F(FirearmFixture, ReachEdgeIsTenPixelsExclusive) {
  struct Case {
    std::int32_t offset;
    bool hit;
  };
  // A body exactly 10 pixels out is not reached, but one raw unit further is. Its distance still
  // reads 10, since 655,361 >> 16 drops the fraction.
  for (const Case c : {Case{px(10), false}, Case{px(10) + 1, true}, Case{px(11), true}}) {
    host.state.shots.clear();
    config.range = 400;
    config.hit_mask = kActorMask;  // no terrain march
    place_actor(20, kLineX, kLineY + c.offset);
    const auto result = fire();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->applied, c.hit) << c.offset;
    if (c.hit) {
      EXPECT_EQ(result->distance, c.offset >> 16);
    }
  }
}

TEST_F(FirearmFixture, BandOfTheLineDependsOnTheCategory) {
  // Category 13 is hit only within 8 pixels of the line, every other category within 16; a registry
  // body's category comes from its kind.
  struct Case {
    std::uint32_t category;
    std::int32_t across;
    bool hit;
  };
  // Both band edges are exclusive: category 13 misses at 8 pixels and hits one raw unit closer.
  // The same 8 pixels are well inside the band of category 20, which ends at 16.
  const Case cases[] = {{13, px(8), false},  {13, px(8) - 1, true},  {20, px(8), true},
                        {20, px(16), false}, {20, px(16) - 1, true}, {9, px(15), true}};
  config.hit_mask = kActorMask | (1u << 13) | (1u << 20);
  for (const auto& c : cases) {
    host.state.shots.clear();
    place_actor(20, kLineX + c.across, kLineY + px(60), c.category);
    const auto result = fire();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->applied, c.hit) << c.category << " " << c.across;
  }
  // Slot 20 still holds the last case's body, 15 pixels off the line and 60 along it. Left there,
  // it would be hit ahead of the registry body at 70.
  for (auto& s : *slots) s = vacant_actor_slot();
  (*slots)[kShooter] = new_actor_slot(1, 4, 100, kMuzzleX, kMuzzleY);
  host.registry_count = 2;
  // Both bodies lie 8 pixels off the line. Kind 0 maps to category 13 and is outside its band;
  // kind 1 maps to category 20 and is hit.
  host.registry = {{0, {kLineX + px(8), kLineY + px(60), 0}}, {1, {kLineX + px(8), kLineY + px(70), 1}}};
  host.state.shots.clear();
  const auto result = fire();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->distance, 70);  // the kind-0 body (category 13) 8 pixels off the line is missed
}

// The body at 40 pixels must win. Nearer ones are ruled out by category (30), by the skip set (35)
// and by being the shooter (20); the registry body at 45 competes in the same search but is
// further away. Moving the shooter's slot does not move the muzzle, which is part of the shot.
TEST_F(FirearmFixture, NearestAdmittedBodyOtherThanTheShooterIsHit) {
  config.hit_mask = kActorMask | (1u << 20);
  place_actor(10, kLineX, kLineY + px(90));
  place_actor(11, kLineX, kLineY + px(40));
  place_actor(12, kLineX, kLineY + px(30), 14);  // category not admitted
  place_actor(13, kLineX, kLineY + px(35));
  host.skipped.insert(13);                    // skip byte set
  place_actor(14, kLineX, kLineY - px(20));   // behind the muzzle
  place_actor(15, kLineX, kLineY + px(400));  // at the range
  host.registry_count = 1;
  host.registry = {{0, {kLineX, kLineY + px(45), 1}}};
  (*slots)[kShooter].movement.y = kLineY + px(20);  // the shooter itself never counts
  const auto result = fire();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->distance, 40);
}

TEST_F(FirearmFixture, RegistryIdsSkipTheUnnamedRange) {
  // With at most 512 entries ids 48..559 are visited (entries 0..511); with more, the ids from 609
  // continue with entry 512 up to the last entry.
  host.registry_count = 5;
  ASSERT_TRUE(fire());
  // With 5 registered entries 512 are still asked for: the first id range is walked in full,
  // whatever the count.
  EXPECT_EQ(host.queried.size(), 512u);
  EXPECT_EQ(*host.queried.rbegin(), 511u);
  // The queried set is not part of the host state and would otherwise keep the entries of the
  // first shot.
  host.queried.clear();
  host.registry_count = 600;
  // Entry 599 has id 696, since the second range maps id 609 to entry 512, an offset of 97 against
  // 48 in the first range. Hitting this body shows that the walk includes the last entry.
  host.registry = {{599, {kLineX, kLineY + px(33), 1}}};
  const auto result = fire();
  ASSERT_TRUE(result);
  EXPECT_EQ(host.queried.size(), 600u);
  EXPECT_EQ(*host.queried.rbegin(), 599u);
  EXPECT_EQ(result->distance, 33);
}

TEST_F(FirearmFixture, TerrainMarchCountsFreeStepsAndTakesTheNearer) {
  config.hit_mask = kActorMask | (1u << kFirearmTerrainBit);
  // The line starts at row 200 and the march tests one pixel per step. Step 30 meets row 230, so
  // the 29 steps before it are the distance.
  host.wall_row = 230;  // 30 pixels below the line's start: 29 free steps
  auto result = fire();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->distance, 29);
  EXPECT_EQ(host.state.shots.back().impact, (FixedPair{kMuzzleX, px(29) + kMuzzleY}));

  // The body at 20 pixels is nearer than the 29 free steps, so it takes the shot.
  place_actor(20, kLineX, kLineY + px(20));
  result = fire();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->distance, 20);

  // Open terrain: the march runs the whole range and applies the shot at its end.
  host.wall_row.reset();
  (*slots)[20] = vacant_actor_slot();
  // Reset because the earlier marches were counted too; after this shot the count equals the
  // range, one test per step.
  host.pixel_tests = 0;
  result = fire();
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->applied);
  EXPECT_EQ(result->distance, 400);
  EXPECT_EQ(host.pixel_tests, 400u);
}

TEST_F(FirearmFixture, AppliedRecordCarriesKnockBackRadiusAndVariedDamage) {
  config.damage = 100;
  config.variation = 20;  // damage in [80, 100]
  config.power = 45;
  shot.knock_scale = 2;
  shot.knock_divisor = 3;
  place_actor(20, kLineX, kLineY + px(50));
  // Gameplay draws come in a fixed order: aim, spread, damage. The third word is the one that
  // varies the damage.
  EngineRandom play = random.play;
  play.draw();  // aim
  play.draw();  // spread
  const std::uint32_t damage_draw = play.draw();
  const auto result = fire();
  ASSERT_TRUE(result);
  const FirearmShotRecord& r = host.state.shots.at(0);
  EXPECT_EQ(r.shooter, kShooter);
  // The low byte scales the variation: 0 gives 80, 128 gives 2,560 / 255 = 10 and so 90, and 255
  // gives the full 100.
  EXPECT_EQ(r.damage, static_cast<std::int32_t>((damage_draw & 0xFF) * 20 / 255 + 80));
  EXPECT_GE(r.damage, 80);
  EXPECT_LE(r.damage, 100);
  // am = 0, an = 1.0: trunc(trunc(65,536 x 45 / 30) x 2 / 3) = 65,536.
  EXPECT_EQ(r.knock_back, (FixedPair{0, 65536}));
  // The radius is 100 pixels whatever the draw made of the damage, so it follows the configured
  // value and not the varied one. With a configured damage of 5 it is 16 pixels.
  EXPECT_EQ(r.radius, px(100));
  EXPECT_EQ(r.record_word, 77);
  EXPECT_EQ(r.power, 45);
  config.damage = 5;
  config.variation = 0;
  ASSERT_TRUE(fire());
  EXPECT_EQ(host.state.shots.back().radius, px(16));
  EXPECT_EQ(host.state.shots.back().damage, 5);
}

TEST_F(FirearmFixture, MissedShotConsumesItsDraws) {
  // Damage 25: 2 further gameplay draws and 2 x (2 + 3) = 10 effects draws; damage -30 only the two
  // gameplay draws. Per shot the spread and damage draws come first, after the aim draw and the two
  // casing draws.
  struct Case {
    std::int32_t damage;
    std::uint32_t effects_draws;
  };
  // The three effects counts fit 2 x (damage / 10 + 3) with the division truncating toward zero:
  // 25 gives 2 + 3 = 5 pairs, hence 10; -29 gives -2 + 3 = 1 pair; -30 gives none.
  for (const Case c : {Case{25, 10}, Case{-30, 0}, Case{-29, 2}}) {
    // Reseeded so that each case starts from the same words, then copied to replay the expected
    // draws.
    random = EngineRandomSet::seeded(99);
    config.damage = c.damage;
    config.hit_mask = kActorMask;  // no march, no body
    config.shots = 2;
    EngineRandomSet expected = random;
    // One aim draw, then per shot the spread, the damage and the two further draws of a miss: 1 +
    // 2 x 4 = 9.
    expected.play.draw_many(1 + 2 * (2 + 2));
    // The casing's two draws come once per call, not per shot, so damage 25 takes 2 + 2 x 10 = 22.
    expected.effects.draw_many(2 + 2 * c.effects_draws);
    const auto result = fire();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->applied);
    EXPECT_EQ(result->fired, 2);
    EXPECT_EQ(result->applied_count, 0);
    EXPECT_EQ(random, expected) << c.damage;
  }
}

TEST_F(FirearmFixture, RequestAndCasingOfEachKind) {
  struct Case {
    std::int32_t kind;
    std::int32_t facing;
    std::uint32_t code;
    std::int32_t sprite;
  };
  // The casing sprite is mirrored when the shooter faces right and plain when it faces left. Kinds
  // 10, 11 and 12 share one picture; the request code differs for each kind.
  const Case cases[] = {{9, 1, 48, 662 | kEffectSpriteMirrored},
                        {10, -1, 50, 658},
                        {11, 1, 65582, 658 | kEffectSpriteMirrored},
                        {12, -1, 65583, 658}};
  for (const auto& c : cases) {
    (*slots)[kShooter] = new_actor_slot(1, 4, 100, kMuzzleX, kMuzzleY);
    host.state.sprites.clear();
    // Without this, the flag set by kind 11 would keep kind 12 from appending its request. The
    // slot is renewed above for a similar reason, so that the count starts at zero.
    use = 0;
    shot.facing = c.facing;
    // Copied inside the loop because each call advances the effects generator. The first draw sets
    // the vertical speed and the second the horizontal one.
    EngineRandom effects = random.effects;
    const std::uint32_t d1 = effects.draw();
    const std::uint32_t d2 = effects.draw();
    ASSERT_TRUE(fire(c.kind));
    const MatchActorSlot& s = (*slots)[kShooter];
    ASSERT_EQ(s.request_count, 1u);
    EXPECT_EQ(s.requests[0], (ActorRequest{1, kFirearmRequestKind, 1, c.code, 0}));
    ASSERT_EQ(host.state.sprites.size(), 1u);
    const EffectSpriteRequest& sprite = host.state.sprites[0];
    EXPECT_EQ(sprite.sprite, c.sprite);
    EXPECT_EQ(sprite.display, 6.0_fx);
    EXPECT_EQ(sprite.x.raw(), kMuzzleX);
    EXPECT_EQ(sprite.y.raw(), kMuzzleY);
    // The draw less 0x18000 lies between -98,304 and -32,769, about -1.5 to -0.5 pixels. It is
    // negative for whatever word is drawn, which gives the signs checked at the end of the loop.
    EXPECT_EQ(sprite.vx.raw(), c.facing * (static_cast<std::int32_t>(d2 & 0xFFFF) - 0x18000));
    EXPECT_EQ(sprite.vy.raw(), static_cast<std::int32_t>(d1 & 0xFFFF) - 0x18000);
    EXPECT_EQ(sprite.ay.raw(), 0x1800);
    EXPECT_EQ(sprite.lifetime, 10.0_fx);
    // A tenth of 65,536, with the fraction of 6,553.6 cut off.
    EXPECT_EQ(sprite.age_step.raw(), 6553);
    // The casing flies back, against the facing, and up.
    EXPECT_LT(sprite.vx.raw() * c.facing, 0);
    EXPECT_LT(sprite.vy.raw(), 0);
  }
}

// The first shot of kind 11 sets the use flag and the second finds it set, so one request remains.
// Kind 9 ignores the flag and appends twice more, which makes three.
TEST_F(FirearmFixture, OncePerUseKindsAppendTheirRequestOnce) {
  ASSERT_TRUE(fire(11));
  ASSERT_TRUE(fire(11));
  EXPECT_EQ((*slots)[kShooter].request_count, 1u);
  EXPECT_EQ(use, 1);
  ASSERT_TRUE(fire(9));
  ASSERT_TRUE(fire(9));
  EXPECT_EQ((*slots)[kShooter].request_count, 3u);
}

TEST_F(FirearmFixture, AfterShotTimerAndFiredFlag) {
  struct Case {
    std::int32_t timer;
    std::int32_t weapon;
    bool bound;
    std::int32_t health;
    std::int32_t expected;
  };
  // A negative weapon time clears the timer, otherwise the larger of the two stays: 5,000 is not
  // lowered to 1,000. If the shooter has bound health above zero, the result is also raised to at
  // least after_shot_seconds x 1,000 = 3,000; so -1 gives 3,000, while 4,000 stands. Health 0
  // leaves the weapon rule alone.
  const Case cases[] = {
      {500, 1000, false, 0, 1000}, {5000, 1000, false, 0, 5000}, {5000, -1, false, 0, 0},
      {500, -1, true, 10, 3000},   {500, 4000, true, 10, 4000},  {500, 1000, true, 0, 1000},
  };
  for (const auto& c : cases) {
    timer = c.timer;
    // Cleared for each case so that the check below proves this shot set it.
    fired = 0;
    engine.weapon_after_shot_ms = c.weapon;
    (*slots)[kShooter].health.bound = c.bound ? 1 : 0;
    (*slots)[kShooter].health.record.health = c.health;
    ASSERT_TRUE(fire());
    EXPECT_EQ(timer, c.expected) << c.timer << " " << c.weapon << " " << c.bound;
    EXPECT_EQ(fired, 1);
  }
}

TEST_F(FirearmFixture, NoShotsBelowOne) {
  config.shots = 0;
  // A body stands in the line to show that nothing is hit without shots. The request and the
  // casing belong to the call and not to a single shot, so both are still made.
  place_actor(20, kLineX, kLineY + px(50));
  const auto result = fire();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, (FirearmShotResult{false, 0, 0, 0}));
  EXPECT_EQ((*slots)[kShooter].request_count, 1u);
  EXPECT_EQ(host.state.sprites.size(), 1u);
}

// Every refusal leaves the generator words, the timer, the flags, the shooter and the host as they
// were, and comes back as the error of the part that refused.
TEST_F(FirearmFixture, RefusalsLeaveNoTrace) {
  struct Case {
    std::string name;
    std::function<void(FirearmBench&)> arrange;
    FirearmError::Cause cause;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"vacant", [](FirearmBench& f) { (*f.slots)[kShooter] = vacant_actor_slot(); },
       FirearmError::Cause::VacantSlot, "movement session: invalid match actor slot"},
      {"full",
       [](FirearmBench& f) {
         // Fills the request list to its limit, so that the call's own request is the one refused.
         for (std::uint32_t i = 0; i < kSlotRequestLimit; ++i)
           ASSERT_TRUE((*f.slots)[kShooter].append_request(1, 2, 3, 4));
       },
       FirearmError::Cause::RequestCapacity,
       "movement actor slot 3: " + FirearmError::capacity_failure().message()},
      {"rerun", [](FirearmBench& f) { f.host.rerun_failure = "rerun refused"; }, FirearmError::Cause::Text,
       "rerun refused"},
      {"sprite", [](FirearmBench& f) { f.host.sprite_failure = "sprite refused"; }, FirearmError::Cause::Text,
       "sprite refused"},
      {"terrain",
       [](FirearmBench& f) {
         // Terrain is read only when its bit is in the mask; without it the pixel refusal would
         // not be reached.
         f.config.hit_mask |= 1u << kFirearmTerrainBit;
         f.host.terrain_failure = "pixel refused";
       },
       FirearmError::Cause::Text, "pixel refused"},
      {"second shot",
       [](FirearmBench& f) {
         // In open terrain each shot is applied at the end of its march. The first is recorded
         // before the second is refused, so the rollback must take back a shot that had succeeded.
         f.config.shots = 3;
         f.config.hit_mask |= 1u << kFirearmTerrainBit;
         f.host.apply_failure_at = 1;
       },
       FirearmError::Cause::Text, "firearm world refused"},
  };
  for (const auto& c : cases) {
    FirearmBench f;
    c.arrange(f);
    f.use = 0;
    // The snapshots are taken after arrange, because what must survive is the vacant slot or the
    // full list that the case set up.
    const MatchActorSlot shooter = (*f.slots)[kShooter];
    const EngineRandomSet words = f.random;
    const FirearmHostState host_state = f.host.state;
    // Kind 11 would set the use flag on success, so this kind also shows that the flag is put
    // back.
    const auto result = f.fire(11);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().cause, c.cause) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
    EXPECT_EQ((*f.slots)[kShooter], shooter) << c.name;
    EXPECT_EQ(f.random, words) << c.name;
    EXPECT_EQ(f.timer, 500) << c.name;
    EXPECT_EQ(f.fired, 0) << c.name;
    EXPECT_EQ(f.use, 0) << c.name;
    EXPECT_EQ(f.host.state, host_state) << c.name;
    // One rollback is expected even for the vacant slot and the full list, so the mark must be
    // taken before those checks.
    EXPECT_EQ(f.host.rollbacks, 1u) << c.name;
  }
}

TEST_F(FirearmFixture, ZeroKnockBackDivisorIsABrokenInvariant) {
  shot.knock_divisor = 0;
  // No body is placed and the terrain bit is off, yet the call dies: the divisor is checked even
  // when no knock-back is applied. The death test runs the call in a child process and matches its
  // error output.
  EXPECT_DEATH((void)fire(), "divisor");
}

// Kinds -1 and 0 both give category 13, the one with the narrow band. Outside -1 to 3 there is no
// category at all, which callers must handle.
TEST(SimFirearm, RegistryBodyCategories) {
  EXPECT_EQ(registry_body_category(-1), 13u);
  EXPECT_EQ(registry_body_category(0), 13u);
  EXPECT_EQ(registry_body_category(1), 20u);
  EXPECT_EQ(registry_body_category(2), 14u);
  EXPECT_EQ(registry_body_category(3), 23u);
  EXPECT_EQ(registry_body_category(4), std::nullopt);
  EXPECT_EQ(registry_body_category(-2), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Airborne deployment

struct PlacedHostState {
  PlacedActorState state{};
  std::vector<PlacedLaunchRecord> launches;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> finished;
  std::vector<std::uint32_t> detached;
  // Counts writes, so that storing equal words still makes the state differ in a comparison.
  std::uint32_t stores = 0;
  friend bool operator==(const PlacedHostState&, const PlacedHostState&) = default;
};

class FakePlacedHost final : public PlacedActorHost {
 public:
  std::uint64_t mark() override {
    marks.push_back(data);
    return marks.size() - 1;
  }
  void rollback(std::uint64_t mark) override {
    ++rollbacks;
    data = marks.at(mark);
    marks.resize(mark);
  }
  std::expected<PlacedActorState, base::TextError> placed_actor_state(std::uint32_t) override {
    // Counted before the test, so state_failure_at starts at 1 for the first read. The counter is
    // not rolled back.
    ++state_reads;
    if (state_failure_at && state_reads == *state_failure_at)
      return std::unexpected(base::TextError(std::string("The actual drop has no checked placed profile.")));
    return data.state;
  }
  void store_placed_words(std::uint32_t, const PlacedActorState& state) override {
    data.state = state;
    ++data.stores;
  }
  std::expected<PlacedDeploymentRecord, base::TextError> placed_deployment_record(
      std::uint32_t, std::uint32_t mode) override {
    if (record_failure)
      return std::unexpected(base::TextError(std::string("movement session: invalid match actor slot")));
    PlacedDeploymentRecord r = record;
    // The mode passed in is written into the record, so the launch sees the mode of this call and
    // not one set by the bench.
    r.mode = mode;
    return r;
  }
  std::expected<void, base::TextError> launch_placed_explosive(std::uint32_t,
                                                               const PlacedLaunchRecord& launch) override {
    if (launch_failure) return std::unexpected(base::TextError(std::string("launch refused")));
    data.launches.push_back(launch);
    // By default the launch itself ends the pending state by setting phase 1. With the switch off
    // the phase stays at 2, which drives the deployment into finish_placed_deployment.
    if (launch_clears_pending) data.state.phase = 1;
    return {};
  }
  std::expected<void, base::TextError> finish_placed_deployment(std::uint32_t, std::uint32_t first_active,
                                                                std::uint32_t target_word) override {
    data.finished.emplace_back(first_active, target_word);
    data.state.phase = 1;
    return {};
  }
  std::expected<void, base::TextError> detach_actor_slot(std::uint32_t, std::uint32_t code) override {
    if (detach_failure) return std::unexpected(base::TextError(std::string("detach refused")));
    data.detached.push_back(code);
    return {};
  }

  PlacedHostState data;
  std::vector<PlacedHostState> marks;
  PlacedDeploymentRecord record{};
  std::uint32_t rollbacks = 0;
  std::uint32_t state_reads = 0;
  std::optional<std::uint32_t> state_failure_at;
  bool record_failure = false;
  bool launch_failure = false;
  bool detach_failure = false;
  bool launch_clears_pending = true;
};

// A slot with a pending, untargeted placed explosive.
struct DeploymentBench {
  DeploymentBench() {
    // Both active words nonzero and phase 2 make the explosive pending; NothingPendingDoesNothing
    // breaks these one at a time.
    host.data.state.first_active = 7;
    host.data.state.second_active = 9;
    host.data.state.phase = 2;
    host.data.state.first_record_word = 44;
    host.data.state.step = 4;
    // Differs from the 1 that an untargeted release writes, so the tests can tell a kept word from
    // an overwritten one.
    host.data.state.target_word = 5;
    host.record.position = {px(300), px(100)};
    host.record.sign = 1;
    host.record.owners = {2, 3};
    host.record.target = {px(10), px(20)};
    host.record.context = 8;
    host.record.fuse_index = 2;
    host.record.countdown_kind = 1;
  }
  FakePlacedHost host;
};

struct DeploymentFixture : DeploymentBench, ::testing::Test {};

FixedPair expected_velocity(std::int32_t w, BinaryAngle angle) {
  const FixedPair d = angle_direction(angle);
  const auto s = static_cast<std::int64_t>(d.x), c = -static_cast<std::int64_t>(d.y);
  // The shift comes before the factor 24, so the fraction is dropped first and a negative product
  // rounds down: at speed 32,768 a component of -1 becomes -1 and then -24. The products are taken
  // in 64 bits because 32,768 x 65,536 does not fit in 32.
  return {static_cast<std::int32_t>(((w * s) >> 16) * 24), static_cast<std::int32_t>(((w * c) >> 16) * 24)};
}

TEST_F(DeploymentFixture, NothingPendingDoesNothing) {
  for (const auto& [a, b, phase] : {std::tuple{0u, 9u, 2u}, std::tuple{7u, 0u, 2u}, std::tuple{7u, 9u, 1u}}) {
    host.data.state.first_active = a;
    host.data.state.second_active = b;
    host.data.state.phase = phase;
    const PlacedHostState before = host.data;
    const auto result = airborne_deployment(host, 5, 50, 0);
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_EQ(host.data, before);
    // The call returns before it takes a mark, so an idle tick costs no snapshot.
    EXPECT_TRUE(host.marks.empty());
  }
}

TEST_F(DeploymentFixture, ReleaseWritesTheWordsAndThrowsUpToTheSide) {
  const auto result = airborne_deployment(host, 5, 50, 0);
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result);
  const PlacedActorState& s = host.data.state;
  EXPECT_EQ(s.first_record_word, 0u);
  EXPECT_EQ(s.speed, 32768);  // 50 x 65,536 / 100
  EXPECT_EQ(s.step, 5u);
  EXPECT_EQ(s.launched, 1u);
  EXPECT_EQ(s.target_word, 1u);  // not targeted
  ASSERT_EQ(host.data.launches.size(), 1u);
  const PlacedLaunchRecord& l = host.data.launches[0];
  // The angle is chosen by the record's sign, 1 for right and -1 for left, as the second half of
  // the test shows.
  EXPECT_EQ(l.velocity, expected_velocity(32768, kDeployRightAngle));
  EXPECT_GT(l.velocity.x, 0);
  EXPECT_LT(l.velocity.y, 0);  // upward
  EXPECT_EQ(l.position, (FixedPair{px(300), px(100)}));
  EXPECT_EQ(l.owners, (std::array<std::uint32_t, 2>{2, 3}));
  EXPECT_EQ(l.target, (FixedPair{px(10), px(20)}));
  EXPECT_EQ(l.countdown, 60);
  EXPECT_EQ(l.fuse_ms, 3000);
  // An untargeted release detaches the holder with code 1. Nothing is finished, because the launch
  // has already ended the pending state.
  EXPECT_EQ(host.data.detached, (std::vector<std::uint32_t>{1}));
  EXPECT_TRUE(host.data.finished.empty());

  // Facing left throws to the left.
  DeploymentBench fresh;
  fresh.host.record.sign = -1;
  ASSERT_TRUE(airborne_deployment(fresh.host, 5, 50, 0));
  EXPECT_EQ(fresh.host.data.launches.at(0).velocity, expected_velocity(32768, kDeployLeftAngle));
  EXPECT_LT(fresh.host.data.launches.at(0).velocity.x, 0);
}

// Mode 1 replaces the speed computed from the power by a constant, so even power 0 still throws. A
// fresh bench is needed per power, since a release ends the pending state.
TEST_F(DeploymentFixture, ModeOneDeploysSlowlyWhateverThePower) {
  for (const std::int32_t power : {0, 50, 100, 1000}) {
    DeploymentBench f;
    ASSERT_TRUE(airborne_deployment(f.host, 5, power, 1));
    EXPECT_EQ(f.host.data.state.speed, kSlowDeploymentSpeed) << power;
    EXPECT_EQ(f.host.data.launches.at(0).velocity,
              expected_velocity(kSlowDeploymentSpeed, kDeployRightAngle));
  }
}

TEST_F(DeploymentFixture, CountdownAndFuseOfThePlacedEntry) {
  struct Case {
    std::uint8_t kind, fuse;
    std::int32_t countdown, fuse_ms;
  };
  // Countdown kinds 0 and 1 give 30 and 60, and the other kinds tried give 0. The fuse fits (index
  // + 1) x 1,000 up to index 4; indices 5 and 255 give 0 rather than reading past the end.
  for (const Case c : {Case{0, 0, 30, 1000}, Case{1, 4, 60, 5000}, Case{2, 5, 0, 0}, Case{7, 255, 0, 0}}) {
    DeploymentBench f;
    f.host.record.countdown_kind = c.kind;
    f.host.record.fuse_index = c.fuse;
    ASSERT_TRUE(airborne_deployment(f.host, 5, 50, 0));
    EXPECT_EQ(f.host.data.launches.at(0).countdown, c.countdown);
    EXPECT_EQ(f.host.data.launches.at(0).fuse_ms, c.fuse_ms);
  }
}

TEST_F(DeploymentFixture, TargetedDeploymentKeepsItsTargetAndHolder) {
  // The value 2 shows that a targeted word need not be exactly 1. Such a release keeps target word
  // 5 and leaves the holder attached.
  host.data.state.targeted = 2;
  ASSERT_TRUE(airborne_deployment(host, 5, 50, 0));
  EXPECT_EQ(host.data.state.target_word, 5u);
  EXPECT_TRUE(host.data.detached.empty());
}

TEST_F(DeploymentFixture, StillPendingAfterTheReleaseIsFinishedAtOnce) {
  host.launch_clears_pending = false;
  const auto result = airborne_deployment(host, 5, 50, 0);
  ASSERT_TRUE(result);
  EXPECT_TRUE(*result);
  // The finish receives the first active word 7 and target word 1, the value the release has just
  // written in place of 5.
  EXPECT_EQ(host.data.finished, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{7, 1}}));
  EXPECT_FALSE(host.data.state.pending());
  // A second call in the same or a later tick releases nothing more.
  const auto again = airborne_deployment(host, 5, 50, 0);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  EXPECT_EQ(host.data.launches.size(), 1u);
}

TEST_F(DeploymentFixture, RefusalsComeBackAndLeaveNoTrace) {
  struct Case {
    std::string name;
    std::function<void(FakePlacedHost&)> arrange;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"first read", [](FakePlacedHost& h) { h.state_failure_at = 1; },
       "The actual drop has no checked placed profile."},
      {"record", [](FakePlacedHost& h) { h.record_failure = true; },
       "movement session: invalid match actor slot"},
      {"launch", [](FakePlacedHost& h) { h.launch_failure = true; }, "launch refused"},
      {"second read", [](FakePlacedHost& h) { h.state_failure_at = 2; },
       "The actual drop has no checked placed profile."},
      {"detach", [](FakePlacedHost& h) { h.detach_failure = true; }, "detach refused"},
  };
  for (const auto& c : cases) {
    DeploymentBench f;
    c.arrange(f.host);
    // Taken after arrange, which changes the switches of the host but not its data. The whole
    // state is compared, including the store count, so words written before a later refusal must
    // be undone as well.
    const PlacedHostState before = f.host.data;
    const auto result = airborne_deployment(f.host, 5, 50, 0);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
    EXPECT_EQ(f.host.data, before) << c.name;
  }
}

TEST_F(DeploymentFixture, ClassTwoDeploymentIsABrokenInvariant) {
  // A mode outside the supported ones ends the process instead of coming back as an error, unlike
  // the refusals above.
  EXPECT_DEATH((void)airborne_deployment(host, 5, 50, 2), "admitted class2 deployment");
}

}  // namespace
}  // namespace zk::sim::firearm_shots_test
