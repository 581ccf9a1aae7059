// Effect sprites: the advance and its removal, the draw hand-over, and the projectile trail.
#include "zk/sim/effect_sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::sim {
namespace {

// The age is left at its default of 0, so the sprite lasts until its steps add up to 10.0, which
// is 655,360 in raw 16.16 units. A test picks the number of ticks through the step alone.
EffectSprite casing(Fixed age_step) {
  EffectSprite s;
  s.display = kEffectSpriteDisplay;
  s.lifetime = 10.0_fx;
  s.age_step = age_step;
  s.sprite = 662;
  return s;
}

// Records every scene effect, and refuses from the given call on when asked to.
struct RecordingScene final : NormalSceneEmitter {
  std::vector<NormalSceneEffect> effects;
  // The default is a call number that is not reached, so the scene accepts everything until a test
  // lowers it.
  std::size_t refuse_from = SIZE_MAX;
  std::expected<void, base::TextError> emit_normal_scene_effect(const NormalSceneEffect& effect) override {
    // Refused effects are not recorded, so the size stops growing at the first refusal and the
    // later calls are refused too.
    if (effects.size() >= refuse_from)
      return std::unexpected(base::TextError("Unsupported normal scene emission kind."));
    effects.push_back(effect);
    return {};
  }
};

// The request and the stored record order their fields differently: the ninth request value, 9,
// becomes the last one of the record. The twelve values all differ, so two swapped fields would
// show.
TEST(EffectSprite, RequestIsStoredInRecordOrder) {
  const EffectSpriteRequest q{1.0_fx, 2.0_fx, 3.0_fx, 4,       5.0_fx,  6.0_fx,
                              7.0_fx, 8.0_fx, 9,      10.0_fx, 11.0_fx, 12.0_fx};
  EXPECT_EQ(q.record(), (EffectSprite{1.0_fx, 2.0_fx, 3.0_fx, 4, 5.0_fx, 6.0_fx, 7.0_fx, 8.0_fx, 10.0_fx,
                                      11.0_fx, 12.0_fx, 9}));
}

// After 100 ticks the age is 6553 * 100 = 655,300, still 60 below the lifetime of 655,360. Tick
// 101 brings it to 661,853 and the sprite is removed.
TEST(EffectSprite, CasingWithAgeStep6553LivesOneHundredTicks) {
  EffectSpriteList list;
  ASSERT_TRUE(list.push(casing(Fixed::from_raw(6553))));
  for (int tick = 1; tick <= 100; ++tick) ASSERT_EQ(advance_effect_sprites(list), 0u) << tick;
  EXPECT_EQ(list.count, 1u);
  EXPECT_EQ(list.records[0].age, Fixed::from_raw(655300));
  EXPECT_EQ(advance_effect_sprites(list), 1u);
  EXPECT_EQ(list.count, 0u);
}

// The position moves by the velocity from before this tick: y = 20 - 1 = 19, and then vy = -1 +
// 0.25 = -0.75. Accelerating first would give y = 19.25.
TEST(EffectSprite, AdvanceMovesThenAccelerates) {
  EffectSpriteList list;
  EffectSprite s = casing(Fixed::from_raw(1));
  s.x = 10.0_fx;
  s.y = 20.0_fx;
  s.vx = -0.5_fx;
  s.vy = -1.0_fx;
  s.ay = 0.25_fx;
  ASSERT_TRUE(list.push(s));
  advance_effect_sprites(list);
  EXPECT_EQ(list.records[0].x, 9.5_fx);
  EXPECT_EQ(list.records[0].y, 19.0_fx);
  EXPECT_EQ(list.records[0].vx, -0.5_fx);
  EXPECT_EQ(list.records[0].vy, -0.75_fx);
  EXPECT_EQ(list.records[0].age, Fixed::from_raw(1));
}

TEST(EffectSprite, AdvanceWrapsAtThirtyTwoBits) {
  EffectSpriteList list;
  // A zero age step keeps the sprite alive, so its wrapped position can still be read from place
  // 0.
  EffectSprite s = casing(Fixed{});
  s.x = Fixed::from_raw(INT32_MAX);
  s.vx = Fixed::from_raw(1);
  ASSERT_TRUE(list.push(s));
  advance_effect_sprites(list);
  EXPECT_EQ(list.records[0].x, Fixed::from_raw(INT32_MIN));
}

TEST(EffectSprite, RemovalMovesTheLastRecordIntoThePlaceAndTestsItAgain) {
  EffectSpriteList list;
  // Sprites 1 and 3 age out in this tick; the last (3) moves into place 1, is tested again and
  // removed too, then 2 moves in.
  for (std::int32_t n = 0; n < 4; ++n) {
    EffectSprite s = casing(1.0_fx);
    // One tick brings every age to 1.0, so reaching the lifetime exactly is enough for removal. An
    // advance that moved on to the next place after a removal would leave sprite 3 in the list.
    s.lifetime = (n % 2 == 1) ? 1.0_fx : 5.0_fx;
    s.sprite = n;
    ASSERT_TRUE(list.push(s));
  }
  EXPECT_EQ(advance_effect_sprites(list), 2u);
  ASSERT_EQ(list.count, 2u);
  EXPECT_EQ(list.records[0].sprite, 0);
  EXPECT_EQ(list.records[1].sprite, 2);
}

TEST(EffectSprite, AgeComparedSigned) {
  EffectSpriteList list;
  EffectSprite s = casing(Fixed{});
  s.age = Fixed::from_raw(-5);
  s.lifetime = Fixed::from_raw(-4);
  ASSERT_TRUE(list.push(s));
  EXPECT_EQ(advance_effect_sprites(list), 0u);
}

TEST(EffectSprite, The65thSpriteIsRefused) {
  EffectSpriteList list;
  for (std::size_t n = 0; n < kEffectSpriteLimit; ++n) ASSERT_TRUE(list.push(casing(1.0_fx)));
  const EffectSpriteList before = list;
  // The refused sprite has a different age step from the 64 stored ones, so overwriting any record
  // would show in the comparison as well as a changed count.
  EXPECT_FALSE(list.push(casing(2.0_fx)));
  EXPECT_EQ(list, before);
}

// A count above the limit is a broken invariant, not a refusal handed back to the caller: both the
// advance and the draw hand-over end the program on it.
TEST(EffectSpriteDeathTest, CountAboveTheLimitEndsTheProgram) {
  EffectSpriteList list;
  list.count = kEffectSpriteLimit + 1;
  EXPECT_DEATH(advance_effect_sprites(list), "");
  PresentationDrawList draws;
  EXPECT_DEATH((void)emit_effect_sprite_draws(list, draws), "");
}

TEST(EffectSprite, DrawsOneRecordPerLiveSprite) {
  EffectSpriteList list;
  EffectSprite s = casing(1.0_fx);
  s.x = 3.0_fx;
  s.y = 4.0_fx;
  s.age = 2.0_fx;
  s.sprite = 658 | kEffectSpriteMirrored;
  ASSERT_TRUE(list.push(s));
  list.records[1].sprite = 99;  // beyond the count: not drawn
  PresentationDrawList draws;
  // The hand-over appends, so the record already in the draw list keeps place 0 and the sprite
  // lands in place 1. The mirrored flag travels on inside the sprite word.
  draws.records.push_back(EffectDrawRecord{});
  ASSERT_TRUE(emit_effect_sprite_draws(list, draws).has_value());
  ASSERT_EQ(draws.records.size(), 2u);
  EXPECT_EQ(draws.records[1], (EffectDrawRecord{255, 6, 658 | kEffectSpriteMirrored, 2.0_fx, 3.0_fx, 4.0_fx,
                                                kEffectSpriteDisplay}));
}

TEST(EffectSprite, NonZeroDrawWordRefusesTheWholeHandOver) {
  EffectSpriteList list;
  ASSERT_TRUE(list.push(casing(1.0_fx)));
  EffectSprite odd = casing(1.0_fx);
  odd.draw_word = 1;
  // The faulty sprite comes second on purpose: the valid one before it must not reach the draw
  // list either.
  ASSERT_TRUE(list.push(odd));
  PresentationDrawList draws;
  const auto r = emit_effect_sprite_draws(list, draws);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "The common sprite packet has an unsupported draw word.");
  EXPECT_TRUE(draws.records.empty());
}

ProjectileTrail puff_trail(std::int32_t rate) {
  ProjectileTrail t;
  t.x = 100.0_fx;
  t.y = 50.0_fx;
  t.puff_rate = rate;
  t.particle_rate = 9999;  // not the puff rate
  return t;
}

// One item costs 65,536 in the accumulator and a puff rate adds rate * 65,536 / 200 per tick. Rate
// 100 adds 32,768, so ticks 2 and 4 each emit one puff and leave 0.
TEST(ProjectileTrail, PuffRate100EmitsEverySecondTick) {
  EngineRandomSet random = EngineRandomSet::seeded(7);
  EffectSpriteList particles;
  RecordingScene scene;
  ProjectileTrail t = puff_trail(100);
  std::vector<std::size_t> emitted;
  for (int tick = 0; tick < 4; ++tick) {
    // The new accumulator is handed back as the result, and the caller has to store it or the
    // fraction carried between ticks is lost.
    t.accumulator = emit_projectile_trail(random, t, particles, scene).value();
    emitted.push_back(scene.effects.size());
  }
  EXPECT_EQ(emitted, (std::vector<std::size_t>{0, 1, 1, 2}));
  EXPECT_EQ(t.accumulator, 0);
  EngineRandom expected{7};
  const std::uint32_t first = expected.draw();
  // Two puffs in four ticks take one draw each, from the effects stream alone. The play and setup
  // streams must stay where they were seeded, so that trails do not shift their sequences.
  expected.draw();
  EXPECT_EQ(random.effects, expected);
  EXPECT_EQ(random.play, EngineRandom{7});
  EXPECT_EQ(random.setup, EngineRandom{7});
  EXPECT_EQ(scene.effects[0], (NormalSceneEffect{100.0_fx, 50.0_fx, std::nullopt, (first >> 16) % 3 + 1}));
  EXPECT_EQ(particles.count, 0u);
}

TEST(ProjectileTrail, PuffRate400EmitsTwoPerTick) {
  EngineRandomSet random = EngineRandomSet::seeded(1);
  EffectSpriteList particles;
  RecordingScene scene;
  ProjectileTrail t = puff_trail(400);
  t.accumulator = 100;
  // 100 + 400 * 65,536 / 200 = 131,172, which pays for two puffs and leaves the 100 that was there
  // before.
  EXPECT_EQ(emit_projectile_trail(random, t, particles, scene).value(), 100);
  ASSERT_EQ(scene.effects.size(), 2u);
  for (const NormalSceneEffect& e : scene.effects) {
    EXPECT_GE(e.kind, 1u);
    EXPECT_LE(e.kind, 3u);
  }
}

// Particles use a steeper scale than puffs: rate 25 already yields a whole item per tick with
// nothing left over.
TEST(ProjectileTrail, ParticleRate25EmitsOnePerTickWithTwoDraws) {
  EngineRandomSet random = EngineRandomSet::seeded(12345);
  EffectSpriteList particles;
  RecordingScene scene;
  ProjectileTrail t;
  t.x = 1.0_fx;
  t.y = 2.0_fx;
  t.particles = true;
  t.particle_rate = 25;
  t.puff_rate = 0;
  t.lifetime = 100;
  t.sprite = 629;
  EngineRandom expected{12345};
  const std::uint32_t first = expected.draw();
  const std::uint32_t second = expected.draw();
  EXPECT_EQ(emit_projectile_trail(random, t, particles, scene).value(), 0);
  EXPECT_EQ(random.effects, expected);
  ASSERT_EQ(particles.count, 1u);
  // The draws are used in reverse: the second fills the fifth field and the first the sixth. The
  // low 16 bits less 32,768 give a range from -0.5 to just under 0.5. The age step is 100 * 5242 /
  // 100 = 5242, against a stored lifetime of 1.0.
  EXPECT_EQ(particles.records[0],
            (EffectSprite{6.0_fx, 1.0_fx, 2.0_fx, 0,
                          Fixed::from_raw(static_cast<std::int32_t>(second & 0xFFFF) - 32768),
                          Fixed::from_raw(static_cast<std::int32_t>(first & 0xFFFF) - 32768), Fixed{},
                          Fixed{}, Fixed{}, 1.0_fx, Fixed::from_raw(5242), 629}));
  EXPECT_TRUE(scene.effects.empty());
  EXPECT_EQ(emit_projectile_trail(random, t, particles, scene).value(), 0);
  EXPECT_EQ(particles.count, 2u);
}

// Rate 50 makes two particles of two draws each, so four draws are spent although neither finds a
// place. The random sequence therefore does not depend on how full the list is, and a full list is
// no error.
TEST(ProjectileTrail, ParticleDrawsAreTakenWhenTheListIsFull) {
  EngineRandomSet random = EngineRandomSet::seeded(3);
  EffectSpriteList particles;
  particles.count = kEffectSpriteLimit;
  const EffectSpriteList before = particles;
  RecordingScene scene;
  ProjectileTrail t;
  t.particles = true;
  t.particle_rate = 50;
  t.lifetime = 7;
  EXPECT_EQ(emit_projectile_trail(random, t, particles, scene).value(), 0);
  EngineRandom expected{3};
  expected.draw_many(4);
  EXPECT_EQ(random.effects, expected);
  EXPECT_EQ(particles, before);
}

// A negative rate lowers the accumulator: -50 * 65,536 / 200 = -16,384, leaving 53,616. That is
// less than the 65,536 of one item, so no draw is taken, although the 70,000 at the start would
// have paid for one.
TEST(ProjectileTrail, BelowOneItemNothingIsDrawn) {
  EngineRandomSet random = EngineRandomSet::seeded(3);
  EffectSpriteList particles;
  RecordingScene scene;
  ProjectileTrail t = puff_trail(-50);
  t.accumulator = 70000;
  EXPECT_EQ(emit_projectile_trail(random, t, particles, scene).value(), 70000 - 16384);
  EXPECT_EQ(random, EngineRandomSet::seeded(3));
  EXPECT_TRUE(scene.effects.empty());
}

TEST(ProjectileTrail, UnboundedParticleLifetimeIsRefusedWithoutTrace) {
  // A negative lifetime is refused, and so is one whose product with 5242 leaves 32 bits: 409,669
  // * 5242 = 2,147,484,898, just above INT32_MAX.
  for (const std::int32_t lifetime : {-1, INT32_MAX / 5242 + 1, INT32_MAX}) {
    EngineRandomSet random = EngineRandomSet::seeded(3);
    EffectSpriteList particles;
    RecordingScene scene;
    ProjectileTrail t;
    t.particles = true;
    t.particle_rate = 25;
    t.lifetime = lifetime;
    const auto r = emit_projectile_trail(random, t, particles, scene);
    ASSERT_FALSE(r.has_value()) << lifetime;
    EXPECT_EQ(r.error().message(), "The animal trail lifetime has no admitted nonnegative bounded packet.");
    // The unchanged streams show that the refusal costs no draw.
    EXPECT_EQ(random, EngineRandomSet::seeded(3));
    EXPECT_EQ(particles.count, 0u);
  }
  // The largest lifetime whose scaled word fits is admitted.
  EngineRandomSet random = EngineRandomSet::seeded(3);
  EffectSpriteList particles;
  RecordingScene scene;
  ProjectileTrail t;
  t.particles = true;
  t.particle_rate = 25;
  t.lifetime = INT32_MAX / 5242;  // 409,668; one more would leave 32 bits
  ASSERT_TRUE(emit_projectile_trail(random, t, particles, scene).has_value());
  // The product is 2,147,479,656, and dividing by 100 gives a raw age step of 21,474,796.
  EXPECT_EQ(particles.records[0].age_step,
            Fixed::from_raw(static_cast<std::int32_t>(std::int64_t{INT32_MAX / 5242} * 5242 / 100)));
}

TEST(ProjectileTrail, SceneRefusalIsReturnedAndStoresNothing) {
  EngineRandomSet random = EngineRandomSet::seeded(3);
  EffectSpriteList particles;
  RecordingScene scene;
  // Rate 400 owes two puffs: the scene takes the first and refuses the second, so the failure
  // comes midway through the tick.
  scene.refuse_from = 1;
  ProjectileTrail t = puff_trail(400);
  const auto r = emit_projectile_trail(random, t, particles, scene);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "Unsupported normal scene emission kind.");
  // The random set is as it was before the call, even though one puff was already handed over. The
  // scene keeps that first puff; a refusal does not take it back.
  EXPECT_EQ(random, EngineRandomSet::seeded(3));
}

}  // namespace
}  // namespace zk::sim
