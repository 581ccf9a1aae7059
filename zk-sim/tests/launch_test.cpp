// Blast pushes, child scatter, the charged throw, the stepped aims, the rolling spin and the jump
// take-off.
#include "zk/sim/launch.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim_test_support.h"

namespace zk::sim::launch_test {
namespace {

using test::px;

// Distance here is |dx| + |dy|, so the body at (30, -20) counts as 50 pixels away, like the one 50
// pixels to the side, and gets the same falloff. Its direction still comes from the true unit
// vector, which is why the two components differ while the fraction is the same.
TEST(SimLaunch, BlastPushFallsOffWithManhattanDistance) {
  // Strength 10 reaches 100 pixels; at 50 pixels the falloff is one half and the strength 5.
  BlastBody body{px(150), px(80), 0, 0, 0};
  EXPECT_EQ(blast_push(body, 10, px(100), px(80)), BlastPushStatus::Applied);
  // 3,276 is 5 percent of 65,536 (3,276.8) cut to a whole number: the strength left after the
  // falloff acts as a percentage.
  EXPECT_EQ(body, (BlastBody{px(150), px(80), 3276, 5 * 65536 / 2, 0}));

  // Off the axes the push follows the unit vector, each component halved toward zero.
  BlastBody diagonal{px(130), px(60), 0, 0, 0};
  EXPECT_EQ(blast_push(diagonal, 10, px(100), px(80)), BlastPushStatus::Applied);
  const FixedDirection u = *fixed_direction(px(30), px(-20));
  EXPECT_EQ(u.unit_x, 54529);
  // 54,529 * 5 / 2 = 136,322.5, cut to 136,322. The vertical part is -36,352 * 5 / 2 = -90,880.
  EXPECT_EQ(diagonal.push_vx, 136322);
  EXPECT_EQ(diagonal.push_vy, -90880);
  EXPECT_EQ(diagonal.blast_fraction, 3276);
}

TEST(SimLaunch, BlastPushWithoutEffect) {
  struct Case {
    std::int32_t strength;
    std::int32_t x;
  };
  // In order: 101 pixels away, one past the reach of 100; no strength; a body exactly on the
  // blast's centre, where there is no direction to push in; a negative strength.
  for (const Case c : std::vector<Case>{{10, px(201)}, {0, px(150)}, {10, px(100)}, {-3, px(101)}}) {
    // The last three fields start nonzero so that a reset to zero would be noticed as well as an
    // added push.
    BlastBody body{c.x, px(80), 7, 1, 2};
    const BlastBody before = body;
    EXPECT_EQ(blast_push(body, c.strength, px(100), px(80)), BlastPushStatus::NoEffect) << c.strength;
    EXPECT_EQ(body, before);
  }
}

TEST(SimLaunch, BlastFractionIsCappedBelowOne) {
  // The fraction adds to what the body already carries. Strength 100 at one pixel would take
  // 65,000 past 65,536, so the sum stops at 65,535, just under 1.0.
  BlastBody body{px(101), px(80), 65000, 0, 0};
  EXPECT_EQ(blast_push(body, 100, px(100), px(80)), BlastPushStatus::Applied);
  EXPECT_EQ(body.blast_fraction, 65535);
}

TEST(SimLaunch, ScatterChildWithoutVariationOrSpread) {
  EngineRandomSet random = EngineRandomSet::seeded(7);
  // The setting holds speed in percent, its variation, the angle in degrees, the spread in degrees
  // and the child count. Angle 90 points right, and the launch speed is 24 times the scaled unit
  // vector.
  const ScatterSetting setting{50, 0, 90, 0, 3};
  const auto child = scatter_child(setting, 2, {px(100), px(50)}, {px(1), px(2)}, random);
  ASSERT_TRUE(child.has_value());
  // Speed 0.5 exactly, straight to the right.
  EXPECT_EQ(*child, (ChildLaunch{px(108), px(50), 24 * 32768, 0, 2}));
  // Two words are drawn although variation and spread are both 0. The play stream therefore moves
  // by the same amount with or without them; skipping a draw for a zero setting would change the
  // numbers that later users of the stream receive.
  EngineRandom expected{7};
  expected.draw_many(2);
  EXPECT_EQ(random.play, expected);
  EXPECT_EQ(random.effects.state, 7u);
}

// Child numbers start at 1 and end at the count, so with three children 0 and 4 are both outside.
// The check has to come before the draws, or a refused child would still move the random stream.
TEST(SimLaunch, ScatterChildOutsideTheCountDrawsNothing) {
  EngineRandomSet random = EngineRandomSet::seeded(7);
  const ScatterSetting setting{50, 0, 90, 0, 3};
  EXPECT_FALSE(scatter_child(setting, 0, {}, {}, random).has_value());
  EXPECT_FALSE(scatter_child(setting, 4, {}, {}, random).has_value());
  EXPECT_EQ(random, EngineRandomSet::seeded(7));
}

TEST(SimLaunch, ScatterChildLeavesAgainstTheDirectionOfTravel) {
  struct Case {
    FixedPair velocity;
    FixedPair start;  // offset from the parent
    FixedPair launch;
  };
  const std::int32_t v = 24 * 32768;
  const std::vector<Case> cases{
      {{px(1), px(3)}, {0, px(-20)}, {0, -v}},  // mostly down: leaves upward
      {{px(1), px(-3)}, {0, px(20)}, {0, v}},   // mostly up: leaves downward
      {{px(-3), px(1)}, {px(8), 0}, {v, 0}},    // mostly left: leaves to the right
      {{px(2), px(-2)}, {px(-8), 0}, {-v, 0}},  // a tie counts as horizontal: moving right
  };
  for (const Case& c : cases) {
    EngineRandomSet random = EngineRandomSet::seeded(1);
    // An angle of -1 takes the direction from the parent's velocity instead of a fixed angle. The
    // larger component picks the axis, and the child starts on the side opposite to the travel: 8
    // pixels out horizontally or 20 vertically, with positive y pointing down.
    const auto child = scatter_child({50, 0, -1, 0, 1}, 1, {px(300), px(300)}, c.velocity, random);
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(child->x, px(300) + c.start.x) << c.velocity.x << "," << c.velocity.y;
    EXPECT_EQ(child->y, px(300) + c.start.y);
    EXPECT_EQ(child->vx, c.launch.x);
    EXPECT_EQ(child->vy, c.launch.y);
  }
}

TEST(SimLaunch, ScatterChildVariationAndSpreadUseTheTwoDraws) {
  // Seed 7 draws 1,025,555,898 and 3,923,423,697 (low halves 48,570 and 45,521).
  EngineRandomSet random = EngineRandomSet::seeded(7);
  const auto child = scatter_child({100, 50, 180, 90, 1}, 1, {0, 0}, {}, random);
  ASSERT_TRUE(child.has_value());
  // The first draw sets the speed. Base 100 percent with variation 50 gives a floor of 0.5 and a
  // span of 0.5, so the speed lies between 0.5 and just under 1.0; here 24,285 is added to 32,768.
  const std::int64_t speed = 32768 + ((48570ll * 32768) >> 16);
  ASSERT_EQ(speed, 57053);
  // The second draw is centred by taking off 32,768, so a spread of 90 degrees means up to 45 to
  // either side. Here 12,753 * 90 / 360 = 3,188 is added to the half turn, giving 35,956.
  const auto angle = static_cast<BinaryAngle>(32768 + (45521 - 32768) * 90 / 360);
  const FixedPair u = angle_direction(angle);
  // The start offset is an ellipse around the parent, 8 pixels wide and 20 high on either side,
  // and the speed does not affect it.
  EXPECT_EQ(child->x, 8 * u.x);
  EXPECT_EQ(child->y, 20 * u.y);
  EXPECT_EQ(child->vx, 24 * ((u.x * speed) >> 16));
  // The sign is flipped before the shift and back after it. A right shift rounds down, so this
  // form rounds the vertical part up; shifting u.y * speed directly could differ by one, which the
  // factor turns into 24.
  EXPECT_EQ(child->vy, -24 * ((-u.y * speed) >> 16));
}

TEST(SimLaunch, ChargedThrowLaunchesOnTheSeventyEighthCall) {
  EngineRandomSet random = EngineRandomSet::seeded(3);
  // The cycle starts in state 1 with no charge. The fuse count of 2 becomes the 3,000 in the
  // launch record, that is (2 + 1) * 1,000.
  LaunchState launch{32768, 1, 0, 0, 2, false};
  const FixedPair launcher{px(100), px(200)};
  for (int call = 1; call <= 77; ++call) {
    ASSERT_EQ(charge_and_launch_step(launch, 1, 9, launcher, 1, 0xABCD, random).kind, LaunchStepKind::Pending)
        << call;
    if (call == 75) {
      EXPECT_EQ(launch.state, 1);
    }
    if (call == 76) {
      // The charge reaches 1.0 on call 76, which also moves to state 2 with a countdown of 1. Call
      // 77 uses up that countdown and call 78 launches.
      EXPECT_EQ(launch, (LaunchState{32768, 2, 1, 65536, 2, false}));
    }
  }
  // Charging and waiting take no random words. The launch itself takes exactly one from the play
  // stream, and the closing steps below take none, so the stream is compared again at the end.
  EXPECT_EQ(random, EngineRandomSet::seeded(3));
  const LaunchStep step = charge_and_launch_step(launch, 1, 9, launcher, 1, 0xABCD, random);
  ASSERT_EQ(step.kind, LaunchStepKind::Launched);
  // Aim word 32,768 is level: 14 pixels ahead at a full charge of 1.0 times 24.
  EXPECT_EQ(step.launch, (LaunchRecord{9, px(114), px(200), 24 * 65536, 0, 0xABCD, 30, 3000}));
  EngineRandom drawn{3};
  drawn.draw();
  EXPECT_EQ(random.play, drawn);
  EXPECT_EQ(launch.state, 3);
  EXPECT_EQ(launch.countdown, 0);
  // After the launch the cycle winds down one state per call: 3 to 4 is still pending, 4 to 0
  // reports that it finished, and further calls in state 0 are idle. A caller can thus see the
  // finish once.
  EXPECT_EQ(charge_and_launch_step(launch, 1, 9, launcher, 1, 0, random).kind, LaunchStepKind::Pending);
  EXPECT_EQ(launch.state, 4);
  EXPECT_EQ(charge_and_launch_step(launch, 1, 9, launcher, 1, 0, random).kind, LaunchStepKind::Finished);
  EXPECT_EQ(launch.state, 0);
  EXPECT_EQ(charge_and_launch_step(launch, 1, 9, launcher, 1, 0, random).kind, LaunchStepKind::Idle);
  EXPECT_EQ(random.play, drawn);
}

TEST(SimLaunch, ChargedThrowDirectionFuseAndLife) {
  struct Case {
    std::int32_t phase;
    std::int32_t facing;
    std::uint32_t kind;
    std::uint8_t fuse_count;
    bool long_life;
    LaunchRecord expected;
    std::int32_t countdown_after;
  };
  const std::int32_t full = 24 * 65536;
  const std::vector<Case> cases{
      // Facing left mirrors the level throw.
      {32768, -1, 1, 0, false, {1, px(86), px(200), -full, 0, 5, 30, 1000}, 0},
      // Aim word 1.0 is straight up; a fuse count of 5 gives no fuse.
      {65536, 1, 1, 5, true, {1, px(100), px(186), 0, -full, 5, 60, 0}, 0},
      // Kinds that start on the launcher itself wait five ticks after the launch.
      {32768, 1, 6, 4, false, {1, px(100), px(200), full, 0, 5, 30, 5000}, 5},
      {32768, 1, 37, 4, false, {1, px(100), px(200), full, 0, 5, 30, 5000}, 5},
  };
  for (const Case& c : cases) {
    EngineRandomSet random = EngineRandomSet::seeded(3);
    // Starting in state 2 with a full charge and no countdown makes the very first call launch, so
    // each row checks the launch record alone. The long_life flag turns the 30 in the record into
    // 60.
    LaunchState launch{c.phase, 2, 0, 65536, c.fuse_count, c.long_life};
    const LaunchStep step =
        charge_and_launch_step(launch, c.kind, 1, {px(100), px(200)}, c.facing, 5, random);
    ASSERT_EQ(step.kind, LaunchStepKind::Launched);
    EXPECT_EQ(step.launch, c.expected) << c.kind << " " << c.phase;
    EXPECT_EQ(launch.countdown, c.countdown_after);
  }
  // After a launch from the launcher the cycle runs five more ticks in state 3.
  EngineRandomSet random = EngineRandomSet::seeded(3);
  LaunchState launch{32768, 3, 5, 65536, 0, false};
  // Five calls use up the countdown and the sixth moves on to state 4, all of them still pending.
  for (int call = 0; call < 6; ++call) {
    EXPECT_EQ(charge_and_launch_step(launch, 6, 1, {}, 1, 0, random).kind, LaunchStepKind::Pending);
  }
  EXPECT_EQ(launch.state, 4);
}

TEST(SimLaunch, SextantAimRestsOnThreePositions) {
  AimGuards guards;
  // The first key lowers the aim and the second raises it. The rests are 21,504, 32,768 and
  // 43,520, so the steps are not equal: 10,752 up from level and 11,264 down. A step up loads the
  // second guard with 16, a step down the first.
  EXPECT_EQ(step_sextant_aim(kSextantWeapon, 32768, false, true, guards).value(), 43520);
  EXPECT_EQ(guards, (AimGuards{0, 16}));
  // Again at once: the guard blocks the repeat.
  EXPECT_EQ(step_sextant_aim(kSextantWeapon, 43520, false, true, guards).value(), 43520);
  // Clearing the guards shows that the aim now stays because it is at the top position, not
  // because a repeat is blocked.
  guards = {};
  EXPECT_EQ(step_sextant_aim(kSextantWeapon, 43520, false, true, guards).value(), 43520);  // top
  guards = {};
  EXPECT_EQ(step_sextant_aim(kSextantWeapon, 32768, true, true, guards).value(), 21504);  // down wins
  EXPECT_EQ(guards, (AimGuards{16, 0}));
  guards = {};
  EXPECT_EQ(step_sextant_aim(kSextantWeapon, 21504, true, false, guards).value(), 21504);  // bottom
  guards = {};
  // With no key held, an aim between the rests still goes to the nearest one, and no guard is
  // loaded.
  EXPECT_EQ(step_sextant_aim(kSextantWeapon, 30000, false, false, guards).value(), 32768);
  EXPECT_EQ(guards, (AimGuards{}));
  // A weapon other than the sextant gets its aim back as it was, without snapping, even with a key
  // held.
  EXPECT_EQ(step_sextant_aim(3, 12345, true, false, guards).value(), 12345);
}

TEST(SimLaunch, AimsBeyondOneAreRefused) {
  AimGuards guards{0, 0};
  // 65,537 is the first value refused. The error comes back before any guard is loaded, so a
  // refused call leaves the repeat timing as it was.
  EXPECT_EQ(step_sextant_aim(kSextantWeapon, 65537, true, false, guards).error().message(),
            "aim 0x10001 exceeds 1.0");
  EXPECT_EQ(step_stepped_aim(15, 65537, true, false, guards).error(), AimRangeError{65537});
  EXPECT_EQ(guards, (AimGuards{}));
  // Exactly 1.0 is still accepted and goes to the nearest rest, the top one.
  EXPECT_EQ(step_sextant_aim(kSextantWeapon, 65536, false, false, guards).value(), 43520);
}

TEST(SimLaunch, SteppedAimInQuarters) {
  // Go by the values, not the field names: the first key raises the aim by 16,384 and loads the
  // second guard, the second key lowers it and loads the first. This is the reverse of the key
  // order in step_sextant_aim. A clamped step still loads its guard, and a running guard is not
  // counted down here.
  struct Case {
    std::int32_t aim;
    bool now;
    bool before;
    AimGuards guards;
    std::int32_t expected;
    AimGuards guards_after;
  };
  const std::vector<Case> cases{
      {32768, true, false, {}, 49152, {0, 16}},    {32768, false, true, {}, 16384, {16, 0}},
      {32768, true, true, {}, 32768, {}},           // both keys: unchanged
      {20000, false, false, {}, 20000, {}},         // neither: unchanged, not even rounded
      {20000, true, false, {}, 32768, {0, 16}},     // 36,384 rounds to the nearest quarter
      {20000, true, false, {0, 3}, 16384, {0, 3}},  // guarded: only the rounding
      {65536, true, false, {}, 65536, {0, 16}},     // clamped at 1.0
      {4000, false, true, {}, 0, {16, 0}},          // clamped at 0
  };
  for (const Case& c : cases) {
    AimGuards guards = c.guards;
    EXPECT_EQ(step_stepped_aim(15, c.aim, c.now, c.before, guards).value(), c.expected) << c.aim;
    EXPECT_EQ(guards, c.guards_after) << c.aim;
  }
  // These kinds are accepted but have no steps: 20,000 comes back unrounded with a key held.
  for (std::uint32_t kind : {13u, 14u, 16u}) {
    AimGuards guards;
    EXPECT_EQ(step_stepped_aim(kind, 20000, true, false, guards).value(), 20000);
    EXPECT_EQ(guards, AimGuards{});
  }
}

TEST(SimLaunch, SteppedAimOfKindTwentyEightMovesByHalfAStep) {
  struct Case {
    std::int32_t aim;
    bool now;
    std::int32_t expected;
  };
  // For the second row, 40,000 + 512 = 40,512, which rounds down to 79 * 512 = 40,448. In the last
  // one 55,808 is cut to 55,705 and then rounded down to 108 * 512 = 55,296, so the aim stays
  // where it was.
  const std::vector<Case> cases{
      {40448, true, 40960},                         // held: up by 512 a tick
      {40000, true, 40448},                         // rounded down to a multiple of 512
      {40448, false, 39936},                        // the other key: down by 512
      {33280, false, 32768},                        // below 33,281 after the change it snaps to 32,768
      {20000, true, 32768},  {55296, true, 55296},  // at most 55,705, rounded down
  };
  for (const Case& c : cases) {
    AimGuards guards;
    EXPECT_EQ(step_stepped_aim(28, c.aim, c.now, !c.now, guards).value(), c.expected) << c.aim;
    // This kind loads no guard, so a held key moves the aim on every call.
    EXPECT_EQ(guards, AimGuards{});
  }
}

TEST(SimLaunch, SteppedAimOfAnotherKindBreaksTheInvariant) {
  AimGuards guards;
  // Unlike step_sextant_aim, which passes a foreign weapon through, this function ends the process
  // on a kind it does not know. Callers have to pick the kind first.
  EXPECT_DEATH((void)step_stepped_aim(12, 0, true, false, guards), "stepped aim weapon kind");
}

TEST(SimLaunch, RollingSpin) {
  // 16 pixels of radius give a circumference of 6,588,384; a vertical 3.0 travels 1.0.
  const auto up = rolling_spin_step({0, px(3), px(16), 100, 0, 0});
  ASSERT_TRUE(up.has_value());
  // 65,536 * 65,536 / 6,588,384 is 651 after truncation. The first result is this step and the
  // second is the old angle plus the step, 100 + 651.
  EXPECT_EQ(*up, (SpinStep{651, 751}));
  const auto left = rolling_spin_step({px(-1), px(1), px(16), 0, 0, 0});
  // The step takes its sign from the horizontal speed. The third of the vertical speed is not
  // added on top: a travel of 1.33 would give 869 instead of 651.
  EXPECT_EQ(left.value(), (SpinStep{-651, -651}));
  // With a radius of 0 there is no circumference to divide by, so the last two inputs come back as
  // the result.
  EXPECT_EQ(rolling_spin_step({px(5), 0, 0, 9, 17, 23}).value(), (SpinStep{17, 23}));
  // A radius of one raw unit gives a circumference of only 6, and 16.0 divided by that is far
  // beyond 2,147,483,647. The call returns an error instead of a wrapped step.
  EXPECT_EQ(rolling_spin_step({px(16), 0, 1, 0, 0, 0}).error().message(),
            "fixed division quotient exceeds a signed word");
}

// The record of a tumbet at the end of its wind-up, facing `facing`.
MovementRecord wound_up(std::int32_t jump_kind, std::int32_t backflip, std::int32_t facing) {
  // The fields not set here keep their defaults. The expected speeds rely on those being a motion
  // scale of 1.0 and no velocity, because the take-off scales its speed and adds it to what is
  // there.
  MovementRecord m;
  m.mode = MovementMode::kJumpWindUp;
  m.jump_kind = jump_kind;
  m.backflip = backflip;
  m.facing = facing;
  return m;
}

TEST(SimLaunch, JumpTakeOffAngles) {
  struct Case {
    const char* name;
    std::int32_t jump_kind;  // forward once: 1; forward twice: -1; vertical: 0
    std::int32_t backflip;   // vertical twice
    std::int32_t facing;
    std::uint32_t boost;
    std::int32_t angle;
    std::int32_t vx;
    std::int32_t vy;
  };
  // Angles are in 65,536ths of a turn, cut to whole units: 60 degrees is 10,922 and 80 degrees is
  // 14,563. The boost replaces the speed 4.5 by 6.75 before the split into components: 32,771 *
  // 6.75 gives 221,204, while one and a half times the finished 147,469 would be cut to 221,203.
  const std::vector<Case> cases{
      {"forward once: 60 degrees along facing", 1, 0, 1, 0, 10922, 147469, -255388},
      {"forward twice: 80 degrees against facing", -1, 0, 1, 0, 14563, -51223, -290425},
      {"forward twice facing left", -1, 0, -1, 0, 14563, 51223, -290425},
      {"backflip: 86.4 degrees, 1.5 times, against facing", 0, 1, 1, 0, 15728, -27802, -441490},
      {"backflip facing left", 0, 1, -1, 0, 15728, 27802, -441490},
      {"vertical", 0, 0, 1, 0, 16384, 0, -294912},
      {"vertical with the boost", 0, 0, 1, 1, 16384, 0, -442368},
      {"forward with the boost", 1, 0, 1, 1, 10922, 221204, -383082},
      {"backflip ignores the boost", 0, 1, 1, 1, 15728, -27802, -441490},
  };
  for (const Case& c : cases) {
    MovementRecord m = wound_up(c.jump_kind, c.backflip, c.facing);
    // The returned angle does not depend on facing; the mirroring shows up in vx alone.
    EXPECT_EQ(apply_jump_launch(m, c.boost), c.angle) << c.name;
    EXPECT_EQ(m.vx, c.vx) << c.name;
    EXPECT_EQ(m.vy, c.vy) << c.name;
  }
  // Without a backflip the 4.5 and 6.75 speeds of a plain jump are the same 1.5 apart.
  MovementRecord plain = wound_up(0, 0, 1);
  (void)apply_jump_launch(plain, 0);
  MovementRecord flip = wound_up(0, 1, 1);
  (void)apply_jump_launch(flip, 0);
  // A backflip is scaled after the split, unlike the boost: 18,535 * 3 / 2 is cut to 27,802,
  // whereas splitting a speed of 6.75 directly would give 27,803. Changing the order would move vx
  // by one unit.
  EXPECT_EQ(flip.vy, -(294327 + 294327 / 2));
  EXPECT_EQ(flip.vx, -(3 * 18535 / 2));
  EXPECT_EQ(plain.vx, 0);
}

TEST(SimLaunch, JumpTakeOffScalesAddsAndRespectsTheHeldBody) {
  MovementRecord blocked = wound_up(1, 0, 1);
  blocked.fast_jump_block = 1;
  (void)apply_jump_launch(blocked, 1);
  EXPECT_EQ(blocked.vx, 147469);  // the block keeps the plain speed

  MovementRecord half = wound_up(1, 0, 1);
  // The scale applies to the take-off speed and not to the velocity already there: 10 + 73,734 and
  // -20 - 127,694.
  half.motion_scale = 32768;
  half.vx = 10;
  half.vy = -20;
  (void)apply_jump_launch(half, 0);
  EXPECT_EQ(half.vx, 10 + (147469 >> 1));
  EXPECT_EQ(half.vy, -20 + ((-255388) >> 1));

  MovementRecord held = wound_up(-1, 0, 1);
  // A held body still gets its take-off angle back, but neither speed component is written.
  held.body_held = 1;
  held.vx = 5;
  EXPECT_EQ(apply_jump_launch(held, 0), 14563);
  EXPECT_EQ(held.vx, 5);
  EXPECT_EQ(held.vy, 0);
}

}  // namespace
}  // namespace zk::sim::launch_test
