// The grave pass: vacant graves, the rest stagger by entity id, cue 75 per contact with order 0 and
// owner 0, sinking without wind, the oversized default footprint and a failed grave tick.
#include "zk/engine/grave_pass.h"

#include <gtest/gtest.h>

#include "projectile_step_fixture.h"
#include "zk/sim/random.h"

namespace zk::engine::grave_pass_test {
namespace {

using namespace test_doubles;
using sim::operator""_fx;

constexpr std::int32_t raw(sim::Fixed f) {
  return f.raw();
}

// Only the body is taken from staged_body; the rest of the record keeps its defaults. x and y are
// whole pixels, so a grave made at y 20 with a speed of 1.0 stands at y >> 16 == 21 after one
// step.
GraveRecord gpt_grave(int x, int y) {
  GraveRecord g;
  g.body = staged_body(x, y).body;
  return g;
}

// The context points into `s`, so the world must outlive it and later changes to `s` are seen by
// the pass. The environment belongs to the context, which is why tests set gravity and water on
// `c` after this call.
GravePassContext gpt_context(PsWorld& s, std::uint32_t tick = 1) {
  GravePassContext c;
  c.environment = BodyTickEnvironment{0, raw(3.0_fx), tick, 0, 60};
  c.staged = &s.w.staged;
  c.footprints = &s.w.footprints;
  c.projectiles = &s.table;
  c.graves = &s.graves;
  c.random = &s.random;
  c.journal = &s.journal;
  c.actors = &s.actors;
  return c;
}

TEST(GravePass, VacantGravesAreNotProbedAndRaiseNothing) {
  PsWorld s;
  GravePassContext c = gpt_context(s);
  const GraveTable before = s.graves;
  ASSERT_TRUE(run_grave_pass(c).has_value());
  EXPECT_EQ(s.graves, before);
  EXPECT_TRUE(s.journal.index.empty());
}

TEST(GravePass, AGraveBouncingTwiceRaisesTwoCues75WithOrderAndOwnerZero) {
  PsWorld s;
  // The solid rows lie three pixels below and three above the grave's y of 20. At 8 pixels a tick,
  // one pass meets the lower row, turns back and meets the upper one.
  s.w.solid_row(23);
  s.w.solid_row(17);
  s.graves[4] = gpt_grave(10, 20);
  s.graves[4].body.vy = raw(8.0_fx);
  GravePassContext c = gpt_context(s);
  ASSERT_TRUE(run_grave_pass(c).has_value());
  ASSERT_EQ(s.journal.entity_effects.size(), 2u);
  for (const EntityEffect& e : s.journal.entity_effects) {
    // A grave's entity id is 560 plus its index, so index 4 gives 564.
    EXPECT_EQ(e.entity, 564u);
    EXPECT_EQ(e.handle, 0u);
    EXPECT_EQ(e.value, 0u);
    EXPECT_EQ(ps_cue_words(e)[0], kGraveContactCue);
  }
  // Only the first cue's pitch is compared, because it comes from the known starting speed of 8.0;
  // the second follows the bounce.
  EXPECT_EQ(ps_cue_words(s.journal.entity_effects[0])[3],
            static_cast<std::uint32_t>(impact_cue(75, 0, raw(8.0_fx)).pitch));
}

TEST(GravePass, ATriggeringContactStillRecordsItsCue) {
  PsWorld s;
  s.w.solid_row(23);
  s.graves[0] = gpt_grave(10, 20);
  // Bit 18 is the terrain category, so touching the solid row is what sets `detonating`.
  s.graves[0].body.profile.impact_mask = 1 << 18;
  s.graves[0].body.vy = raw(5.0_fx);
  GravePassContext c = gpt_context(s);
  ASSERT_TRUE(run_grave_pass(c).has_value());
  EXPECT_EQ(s.graves[0].body.detonating, 1);
  EXPECT_EQ(s.journal.entity_effects.size(), 1u);
}

TEST(GravePass, TheRestCheckIsStaggeredByTheGravesEntityId) {
  // Grave 0 is re-examined when t + 560 is a multiple of 13: at t = 12 (572 = 13 * 44), not at
  // t = 13, when projectile slot 0 is.
  for (const std::uint32_t tick : {12u, 13u}) {
    PsWorld s;
    s.graves[0] = gpt_grave(10, 20);
    // 0x10000 is 1.0 in 16.16, so a grave that wakes gains the full 0.25 of gravity in its first
    // tick.
    s.graves[0].body.motion.a8 = 0x10000;
    s.graves[0].body.sleeping = 1;
    GravePassContext c = gpt_context(s, tick);
    c.environment.gravity = raw(0.25_fx);
    ASSERT_TRUE(run_grave_pass(c).has_value());
    // Re-examined with nothing below, it starts to fall; skipped, it keeps resting.
    EXPECT_EQ(s.graves[0].body.vy, tick == 12u ? raw(0.25_fx) : 0) << tick;
    EXPECT_EQ(s.graves[0].body.sleeping, tick == 12u ? 0 : 1) << tick;
  }
}

TEST(GravePass, AGraveInWaterSinksStraightDownWithoutWind) {
  PsWorld s;
  s.graves[0] = gpt_grave(10, 50);
  s.graves[0].body.mask = 1 << 22;
  s.graves[0].body.vx = raw(1.0_fx);
  GravePassContext c = gpt_context(s);
  c.environment.water_level = 40;
  c.environment.gravity = raw(0.25_fx);
  const std::int32_t x0 = s.graves[0].body.x;
  ASSERT_TRUE(run_grave_pass(c).has_value());
  EXPECT_EQ(s.graves[0].body.wet, 1);
  // 52428 / 65536 is about 0.8: the starting 65536 becomes 52428 in one tick in the water.
  EXPECT_EQ(s.graves[0].body.vx, static_cast<std::int32_t>((std::int64_t{raw(1.0_fx)} * 52428) >> 16));
  EXPECT_EQ(s.graves[0].body.vy, raw(0.25_fx));
  // The move uses the speed already slowed, so x advances by 52428 and not by a whole pixel.
  EXPECT_EQ(s.graves[0].body.x, x0 + s.graves[0].body.vx);
}

TEST(GravePass, TheWindDoesNotReachGraves) {
  PsWorld s;
  s.graves[0] = gpt_grave(10, 20);
  s.graves[0].body.motion.a8 = 0x10000;  // gravity factor
  GravePassContext c = gpt_context(s);
  c.environment.gravity = raw(0.25_fx);
  ASSERT_TRUE(run_grave_pass(c).has_value());
  EXPECT_EQ(s.graves[0].body.vx, 0);
  EXPECT_EQ(s.graves[0].body.vy, raw(0.25_fx));
}

TEST(GravePass, AnOversizedDefaultFootprintAndAFailedTickAreReportedByLabel) {
  {
    PsWorld s;
    // The footprint claims 2000 x 1000 pixels but has this one byte behind it, so the refusal must
    // come from the size alone, before a pixel is read.
    std::uint8_t byte = 0;
    s.w.footprints.stamp.footprint.plane.data = &byte;
    s.w.footprints.stamp.footprint.width = 2000;
    s.w.footprints.stamp.footprint.height = 1000;
    s.graves[0] = gpt_grave(10, 20);
    GravePassContext c = gpt_context(s);
    const auto r = run_grave_pass(c);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), MovementSessionError::invalid("grave footprint preparation"));
  }
  {
    PsWorld s;
    s.graves[0] = gpt_grave(10, 20);
    s.graves[0].body.vy = raw(1.0_fx);
    s.graves[1] = gpt_grave(20, 20);
    // A body already marked removed is what makes the tick of grave 1 fail.
    s.graves[1].body.removed = 1;
    s.graves[2] = gpt_grave(30, 20);
    s.graves[2].body.vy = raw(1.0_fx);
    const GraveRecord third = s.graves[2];
    GravePassContext c = gpt_context(s);
    const auto r = run_grave_pass(c);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), MovementSessionError::invalid("match grave physics"));
    // Graves are stepped in index order and a failure undoes nothing: grave 0 keeps its move,
    // while grave 2 is never reached.
    EXPECT_EQ(s.graves[0].body.y >> 16, 21);  // stepped before the failure
    EXPECT_EQ(s.graves[2], third);
  }
}

TEST(GravePass, ARefusedCueEndsThePassWithTheJournalsError) {
  PsWorld s;
  s.w.solid_row(23);
  s.graves[0] = gpt_grave(10, 20);
  s.graves[0].body.vy = raw(5.0_fx);
  const GraveRecord before = s.graves[0];
  // The solid row is needed here as well: without a contact there would be no cue for the poisoned
  // journal to refuse.
  s.journal.poisoned = true;
  GravePassContext c = gpt_context(s);
  const auto r = run_grave_pass(c);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().cause, MovementSessionError::Cause::Invalid);
  // The journal's own text must come through, not the label the pass gives to a failed tick.
  EXPECT_NE(r.error().text, "match grave physics");
  // The moved body is not kept when its cue is refused, so the record equals its copy from before
  // the pass.
  EXPECT_EQ(s.graves[0], before);
}

}  // namespace
}  // namespace zk::engine::grave_pass_test
