// Launched bodies: the builders, the per-tick timers and the two-body exchange.
#include <gtest/gtest.h>

#include "zk/sim/launched_body.h"

namespace zk::sim {
namespace {

TEST(SimLaunchedBody, LaunchKindRules) {
  LaunchSettings s;
  s.velocity = 100;
  s.gravity = 50;
  s.collision_mask = 0x1234;
  s.late_notice = 1;
  // The owner supplies position, velocity, a bounce of 60 percent and a default fuse of 3,000. The
  // horizontal speed of -1 is a single raw unit, enough to give a sign without a visible movement.
  const LaunchOwner owner{10 << 16, 20 << 16, -1, 2, 60, 3000};
  const PhysicalBody b = launched_body_params(owner, s, 60, 0);
  // Percentages become fractions of 65,536, cut to whole units: 100 gives 65,536, 50 gives 32,768
  // and 60 gives 39,321.
  EXPECT_EQ(b.motion.a0, 65536);
  EXPECT_EQ(b.motion.a8, 32768);
  EXPECT_EQ(b.motion.bc, 39321);
  EXPECT_EQ(b.motion.b8, 0);
  // The direction is +1 although the owner moves left: with a last argument of 0 the sign of the
  // velocity is ignored. With 4, below, it is followed, and a speed of exactly 0 counts as +1.
  EXPECT_EQ(b.motion.direction, 1);
  EXPECT_EQ(b.fuse1, 3000);  // the owner's default
  EXPECT_EQ(b.mask, 0x1234);
  EXPECT_EQ(b.contact.present, 0u);
  EXPECT_EQ(b.notice, 1);
  EXPECT_EQ(b.motion.vx, -1);

  EXPECT_EQ(launched_body_params(owner, s, 60, 4).motion.direction, -1);
  LaunchOwner still = owner;
  still.vx = 0;
  EXPECT_EQ(launched_body_params(still, s, 60, 4).motion.direction, 1);
  EXPECT_EQ(launched_body_params(still, s, 60, 4).motion.bc, 0);

  s.friction = 50;
  const PhysicalBody rolling = launched_body_params(owner, s, 60, 3);
  // With a last argument of 3 the contact part is present and the bounce moves from bc to b8,
  // while bc takes the bounce reduced by the friction.
  EXPECT_EQ(rolling.contact.present, 1u);
  EXPECT_EQ(rolling.motion.b8, 39321);             // the owner's 60 % bounce
  EXPECT_EQ(rolling.motion.bc, 30 * 65536 / 100);  // 60 * 50 / 100 = 30 %
}

TEST(SimLaunchedBody, WorldObjectBuilder) {
  const WorldObjectBody fall = world_object_body_params({500 << 16, 300 << 16, 3, 4, false}, 50, false);
  // Here the given position is not used for the body: it starts at x 0 and y -1,024.0, which is
  // 0xFC000000. The position still feeds the phase below.
  EXPECT_EQ(fall.body.x, 0);
  EXPECT_EQ(fall.body.y, static_cast<std::int32_t>(0xFC000000u));
  EXPECT_EQ(fall.body.mask, 0xE44200);
  EXPECT_EQ(fall.body.motion.b8, 39321);
  EXPECT_EQ(fall.body.motion.bc, 32768);
  EXPECT_EQ(fall.placed, 1u);
  EXPECT_EQ(fall.object_class, 13);
  // ((500 + 300) * 65,536 / 256) mod 65,536 = 8,192, and 8,192 / 20 = 409.
  EXPECT_EQ(fall.phase, 52428u + 409u);
  // With both flags set the body keeps its own position and has no bc value. The phase is worked
  // out the same way: (5 + 7) * 256 = 3,072, and 3,072 / 20 = 153 is added to 52,428.
  const WorldObjectBody placed = world_object_body_params({5 << 16, 7 << 16, 0, 0, true}, 50, true);
  EXPECT_EQ(placed.body.x, 5 << 16);
  EXPECT_EQ(placed.body.motion.bc, 0);
  EXPECT_EQ(placed.placed, 0u);
  EXPECT_EQ(placed.phase, 52428u + ((12 * 256) & 0xFFFFu) / 20u);
}

TEST(SimLaunchedBody, LateNoticeIsRaisedBelow800) {
  PhysicalBody b;
  b.fuse1 = 820;
  b.notice = 1;
  EngineRandomSet r = EngineRandomSet::seeded(0);
  const WorldLimits limits{1000};
  // A call takes 20 off the fuse. Landing exactly on 800 raises nothing; the notice needs a value
  // below 800, which the second call reaches with 780.
  EXPECT_EQ(advance_body_timers(b, r, limits, true, false).notice, std::nullopt);
  EXPECT_EQ(b.fuse1, 800);
  const BodyTickOutcome second = advance_body_timers(b, r, limits, true, false);
  EXPECT_EQ(b.fuse1, 780);
  ASSERT_TRUE(second.notice.has_value());
  // The notice is one of three, picked by bits 16 to 23 of the first word drawn from seed 0. Those
  // bits hold 110, and 110 % 3 is 2.
  EXPECT_EQ(*second.notice, ((1013904223u >> 16) & 0xFFu) % 3u);
  // Raising the notice clears the request, so it comes at most once per body unless the field is
  // set again.
  EXPECT_EQ(b.notice, 0);
  EXPECT_FALSE(advance_body_timers(b, r, limits, true, false).notice.has_value());
}

TEST(SimLaunchedBody, DriftDrawsTwoWordsAtOnce) {
  PhysicalBody b;
  b.fuse1 = 5000;
  b.vx = 65536;
  b.profile.random = 100;
  EngineRandomSet r = EngineRandomSet::seeded(0);
  (void)advance_body_timers(b, r, WorldLimits{1000}, true, false);
  // This is the play state after two words, and the effects stream has not moved. Code that drew a
  // single word would put later users of the play stream out of step.
  EXPECT_EQ(r.play.state, 1196435762u);
  EXPECT_EQ(r.effects.state, 0u);
  // Bits 8 to 23 of the first word, centred on zero, give a drift between -0.5 and just under 0.5.
  // Here 28,403 - 32,768 = -4,365, so the speed falls to 61,171.
  const std::int32_t jx = static_cast<std::int32_t>((1013904223u >> 8) & 0xFFFFu) - 32768;
  EXPECT_EQ(b.vx, 65536 + jx);
}

TEST(SimLaunchedBody, FusesEndsAndOutOfWorld) {
  EngineRandomSet r = EngineRandomSet::seeded(1);
  PhysicalBody b;
  b.profile.secondary_fuse = 40;
  b.fuse2 = 40;
  // A nonzero force marks the body as moving and freezes the second fuse at its full 40. The start
  // is reported by the call that first takes time off it.
  b.force = 1;
  EXPECT_FALSE(advance_body_timers(b, r, WorldLimits{1000}, true, true).fuse2_started);
  EXPECT_EQ(b.fuse2, 40);  // held while moving
  b.force = 0;
  EXPECT_TRUE(advance_body_timers(b, r, WorldLimits{1000}, true, true).fuse2_started);
  EXPECT_EQ(b.fuse2, 20);
  (void)advance_body_timers(b, r, WorldLimits{1000}, true, true);
  // This is the third counting call: the fuse went from 40 to 20 to 0 before it. The outcome and
  // the body's own removed field both report the end.
  const BodyTickOutcome done = advance_body_timers(b, r, WorldLimits{1000}, true, true);
  EXPECT_TRUE(done.finished);
  EXPECT_EQ(b.removed, 1);

  PhysicalBody far;
  // The running first fuse keeps a burnt-out fuse from being the reason for the detonation. The
  // limit is 12,500 pixels from x = 960, and that distance itself is already outside.
  far.fuse1 = 1000;
  far.x = (960 + 12500) << 16;
  (void)advance_body_timers(far, r, WorldLimits{1000}, true, false);
  EXPECT_EQ(far.detonating, 1);
  PhysicalBody edge;
  edge.fuse1 = 1000;
  edge.x = (960 + 12499) << 16;
  (void)advance_body_timers(edge, r, WorldLimits{1000}, true, false);
  EXPECT_EQ(edge.detonating, 0);

  PhysicalBody sinking;
  sinking.fuse1 = 1000;
  // The body sits exactly on the limit, so reaching the level is enough to sink.
  sinking.y = 700 << 16;
  EXPECT_TRUE(advance_body_timers(sinking, r, WorldLimits{700}, true, false).sank);

  PhysicalBody wet;
  wet.fuse1 = 1000;
  // The wet field alone stops the first fuse and replaces the mask; this body's y of 0 is well
  // above the level of 700.
  wet.wet = 1;
  (void)advance_body_timers(wet, r, WorldLimits{700}, true, false);
  EXPECT_EQ(wet.fuse1, 1000);
  EXPECT_EQ(wet.mask, 0x400000);
}

TEST(SimLaunchedBody, TwoBodyResponse) {
  const MovingBody a{0, 3 * 65536, 65536, 32768};
  // b moves the same way along the axis but no faster: a is unchanged, b's tangent is damped.
  const MovingBody b{65536, 2 * 65536, 65536, 0};
  const ContactVelocities same = two_body_contact_response(a, b, 3).value();
  EXPECT_EQ(same.a, a);
  EXPECT_EQ(same.b.vy, 2 * 65536);
  EXPECT_EQ(same.b.vx, 32768);
  // Head-on: the momentum difference (halved) is exchanged.
  const MovingBody c{0, -65536, 65536, 0};
  // The difference is -1.0 - 3.0 = -4.0. Half of it goes to a and is taken from b, so both leave
  // at 1.0 and the total of 2.0 is kept.
  const ContactVelocities hit = two_body_contact_response(a, c, 1).value();
  EXPECT_EQ(hit.a.vy, 3 * 65536 + (-4 * 65536) / 2);
  EXPECT_EQ(hit.b.vy, -65536 - (-4 * 65536) / 2);
  EXPECT_EQ(two_body_contact_response(a, c, 5).error().cause, ContactResponseError::Cause::Axis);
  MovingBody massless = a;
  // The other body still has a mass of 1.0, so the zero denominator is this body's own mass and
  // not the sum of both. The division error is carried inside the contact error.
  massless.mass = 0;
  EXPECT_EQ(two_body_contact_response(massless, c, 1).error().division.cause,
            FixedDivisionError::Cause::DenominatorZero);
}

TEST(SimLaunchedBody, ContactEntryIsLive) {
  // The first number tells whether an entry refers to a physical record (0), the second is the
  // index of that record.
  const ContactQueryEntry entries[] = {{0, 0, 7}, {1, 9, 0}, {0, 1, 8}, {0, 5, 1}};
  const ContactQueryRecord records[] = {{0, 7, true}, {2, 8, true}};
  const ContactQueryContext with{entries, std::span<const ContactQueryRecord>(records)};
  EXPECT_TRUE(contact_entry_is_live(with, 0));
  EXPECT_TRUE(contact_entry_is_live(with, 1));   // not a physical record
  EXPECT_FALSE(contact_entry_is_live(with, 2));  // empty record
  EXPECT_FALSE(contact_entry_is_live(with, 3));  // record index outside
  // There are four entries, so index 4 is past the end and is answered with false instead of being
  // read.
  EXPECT_FALSE(contact_entry_is_live(with, 4));
  const ContactQueryContext without{entries, std::nullopt};
  // Without a record list there is nothing to check against, so the entry that failed above counts
  // as live. A missing list is not the same as an empty one.
  EXPECT_TRUE(contact_entry_is_live(without, 2));
}

TEST(SimLaunchedBody, LevelPair) {
  // The second value is the first input less the second, 300 - 120 = 180. It is held at 0 when
  // negative, while the first value may stay negative.
  EXPECT_EQ(level_pair(300, 120, 9), (LevelPair{300 << 16, 180 << 16, 0, 9}));
  EXPECT_EQ(level_pair(100, 120, 1), (LevelPair{100 << 16, 0, 0, 1}));  // never negative
  EXPECT_EQ(level_pair(-5, -5, 0), (LevelPair{-(5 << 16), 0, 0, 0}));
}

TEST(SimLaunchedBody, LevelBodyRecord) {
  LevelTarget target;
  target.y = 400 << 16;
  target.count = 3;
  // One value at the start of head and one in the last place of next show that the copy covers
  // both ends.
  target.head[0] = 0x11;
  target.next[15] = 0x22;
  LevelSource source{6, true, 100, 0xABCD};
  // With the flag set the speed is trunc(4 n / 3) alone.
  LevelBodyRecord r = level_body_record(source, target);
  EXPECT_EQ(r.zero, 0);
  // Each unit of the target's count raises the start by 1,024, a 64th of a pixel.
  EXPECT_EQ(r.y, (400 << 16) - 3 * 1024);
  // 0xFF300000 is -208.0, the same 208 pixels that the height share adds to the height.
  EXPECT_EQ(r.start, static_cast<std::int32_t>(0xFF300000u));
  EXPECT_EQ(r.speed, 8 << 16);
  EXPECT_EQ(r.word, 0xABCDu);
  EXPECT_EQ(r.head[0], 0x11);
  EXPECT_EQ(r.next[15], 0x22);

  // The height share: (m * 65,536 / D) * (h + 208.0) >> 16, with D by the height band.
  struct Case {
    std::int32_t height;
    std::int32_t divisor;
  };
  // The bands go by whole pixels: 231 with any fraction still divides by 100, and 145 holds until
  // just below 464.
  const Case cases[] = {{231 << 16, 100},
                        {(231 << 16) + 0xFFFF, 100},
                        {232 << 16, 145},
                        {(464 << 16) - 1, 145},
                        {464 << 16, 180}};
  source.flag = false;
  source.percentage = 50;
  for (const Case& c : cases) {
    target.height = c.height;
    const std::int64_t share = 50 * 65536 / c.divisor;
    const auto expected = static_cast<std::int32_t>((share * (c.height + (std::int64_t{208} << 16))) >> 16);
    // At height 464 the share is 50 * 65,536 / 180 = 18,204, and 672 pixels times that is about
    // 186.7. The count of 6 is worth just 8.0, so the height decides in each of these rows.
    EXPECT_EQ(level_body_record(source, target).speed, expected) << c.height;
  }
  // The count's speed wins when it is the larger.
  source.count = 3000;
  target.height = 0;
  // At height 0 the share is half of 208, that is 104.0, far below the 4,000.0 from the count.
  EXPECT_EQ(level_body_record(source, target).speed, 4000 << 16);
}

}  // namespace
}  // namespace zk::sim
