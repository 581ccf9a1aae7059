// The team bars, announcements, water, envelope and timed drops that settlement advances each tick.
#include "zk/engine/team_bars.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/roster.h"

namespace zk::engine::team_bars_test {
namespace {

using base::TextError;

// One in 16.16 fixed point. Progress, opacity, volume and bar fractions treat it as full scale,
// and coordinates are whole units times it, so 600 * kOne is row 600.
constexpr std::int32_t kOne = 65536;

CueRoster two_teams() {
  CueRoster r;
  r.team_count = 2;
  r.members[0] = 2;
  r.members[1] = 2;
  return r;
}

// ---------------------------------------------------------------------------------------------
// Rows.

TEST(TeamBarSlideHold, CountsDownAndSendsTheTargetBackOnTheLastTick) {
  // The hold acts on its change from 1 to 0, and that tick sets the target to 0. A hold resting at
  // 0 has no such change, so a target set afterwards survives.
  TeamBarMotion m;
  m.slide_target = kOne;
  m.slide_hold = 2;
  step_slide_hold(m);
  EXPECT_EQ(m.slide_hold, 1u);
  EXPECT_EQ(m.slide_target, kOne);
  step_slide_hold(m);
  EXPECT_EQ(m.slide_hold, 0u);
  EXPECT_EQ(m.slide_target, 0);
  m.slide_target = kOne;  // a hold already at 0 leaves the target alone
  step_slide_hold(m);
  EXPECT_EQ(m.slide_target, kOne);
}

// Progress grows by 3,932 a tick: 16 ticks give 62,912, still below 65,536, and the 17th gives
// 66,844. The list keeps its old order during the animation and changes on that last tick alone.
TEST(TeamBarRowSwap, ExchangesTheRowsOnTheSeventeenthTick) {
  std::vector<std::uint32_t> rows{1, 2, 3};
  TeamOrderWords order;
  // The index names the upper of two neighbouring rows, so 1 exchanges rows[1] and rows[2]. It
  // goes back to -1 when no swap is running.
  order.order_swap_index = 1;  // started at tick t: progress 0, row 1
  order.order_swap_progress = 0;
  for (int tick = 1; tick <= 16; ++tick) {
    step_row_swap(rows, order);
    ASSERT_EQ(rows, (std::vector<std::uint32_t>{1, 2, 3})) << tick;
    ASSERT_EQ(order.order_swap_index, 1) << tick;
  }
  EXPECT_EQ(order.order_swap_progress, 16 * 3932);
  step_row_swap(rows, order);
  EXPECT_EQ(rows, (std::vector<std::uint32_t>{1, 3, 2}));
  EXPECT_EQ(order.order_swap_index, -1);
  step_row_swap(rows, order);  // no swap running: nothing
  EXPECT_EQ(rows, (std::vector<std::uint32_t>{1, 3, 2}));
}

// 61,604 + 3,932 is exactly 65,536, so a single step completes the swap. Index 1 is the last of
// two rows and has no partner below it, which ends the process instead of returning an error.
TEST(TeamBarRowSwapDeathTest, ASwapOfTheLastRowIsABrokenInvariant) {
  std::vector<std::uint32_t> rows{1, 2};
  TeamOrderWords order;
  order.order_swap_index = 1;
  order.order_swap_progress = 61604;
  EXPECT_DEATH(step_row_swap(rows, order), "row below");
}

// bars() hands out a view of the fixture's own rows, order and motion, so whatever a step writes
// can be read back from these members.
struct DropFixture {
  std::vector<std::uint32_t> rows{1, 2, 3};
  TeamOrderWords order;
  TeamBarMotion motion;
  RequestJournal journal;
  CueRoster roster = two_teams();
  TeamBarRows bars() { return TeamBarRows{rows, order, motion}; }
  // A bouncing row just above the floor whose speed after this tick's growth is `speed`.
  void bounce_at(std::int32_t speed) {
    // The step adds 524 to the speed and then the speed to the amount, so both are set back by one
    // tick. For 873 the motion starts at 349 and the amount at 64,663; the tick makes them 873 and
    // exactly 65,536, the floor.
    order.order_shift_mode = kRowDropBouncing;
    order.order_shift_index = 2;
    order.order_shift_amount = kOne - speed;
    motion.drop_speed = speed - 524;
  }
};

TEST(TeamBarRowDrop, TheFirstFallEndsInTheBouncingFallFromTheTop) {
  DropFixture f;
  f.order.order_shift_mode = kRowDropFalling;
  f.order.order_shift_index = 2;
  int ticks = 0;
  while (f.order.order_shift_mode == kRowDropFalling) {
    ASSERT_TRUE(step_row_drop(f.bars(), f.journal, f.roster));
    ++ticks;
    // Keeps a fall that does not end from hanging the run.
    ASSERT_LT(ticks, 100);
  }
  // 524 x n (n + 1) / 2 reaches 65,536 on tick 16.
  EXPECT_EQ(ticks, 16);
  // The first landing is silent and does not rebound. Amount and speed restart at 0 and the row
  // falls a second time, now in the mode whose landings bounce and journal a cue.
  EXPECT_EQ(f.order.order_shift_mode, kRowDropBouncing);
  EXPECT_EQ(f.order.order_shift_amount, 0);
  EXPECT_EQ(f.motion.drop_speed, 0);
  EXPECT_TRUE(f.journal.common_cues.empty());
}

TEST(TeamBarRowDrop, ABounceAt874KeepsTheRowAndAt873RemovesIt) {
  struct Case {
    std::int32_t speed;
    std::int32_t after;
    bool removed;
  };
  for (const Case c : {Case{874, -655, false}, Case{873, -654, true}, Case{4000, -3000, false}}) {
    DropFixture f;
    f.bounce_at(c.speed);
    ASSERT_TRUE(step_row_drop(f.bars(), f.journal, f.roster));
    EXPECT_EQ(f.motion.drop_speed, c.after) << c.speed;
    EXPECT_EQ(f.order.order_shift_amount, kOne);
    // Removal writes 0 into the row's place and does not shorten the list, so the indexes of the
    // other rows stay valid.
    EXPECT_EQ(f.rows[2], c.removed ? 0u : 3u) << c.speed;
    EXPECT_EQ(f.order.order_shift_mode, c.removed ? kRowDropNone : kRowDropBouncing) << c.speed;
    // The landing that removes the row sounds like the others. Volume is fixed at one, while pitch
    // follows the speed: 4 x 874 = 3,496.
    ASSERT_EQ(f.journal.common_cues.size(), 1u);
    const CommonCueRecord& cue = f.journal.common_cues[0];
    EXPECT_EQ(cue.type, kCommonEnvironmentCue);
    EXPECT_EQ(cue.sound, kRowBounceSound);
    EXPECT_EQ(cue.kind, 8u);
    EXPECT_EQ(cue.volume, kOne);
    EXPECT_EQ(cue.pitch, 4 * c.speed);
  }
}

TEST(TeamBarRowDrop, AWholeDropBouncesAndRemovesTheRow) {
  DropFixture f;
  f.order.order_shift_mode = kRowDropFalling;
  f.order.order_shift_index = 0;
  for (int tick = 0; tick < 2000 && f.order.order_shift_mode != kRowDropNone; ++tick) {
    ASSERT_TRUE(step_row_drop(f.bars(), f.journal, f.roster));
  }
  EXPECT_EQ(f.order.order_shift_mode, kRowDropNone);
  EXPECT_EQ(f.rows, (std::vector<std::uint32_t>{0, 2, 3}));
  // The first fall adds no cue. The second lands at 16 x 524 = 8,384, far above 873, so it
  // rebounds and at least one more landing follows before the row goes.
  EXPECT_GE(f.journal.common_cues.size(), 2u);
  for (const CommonCueRecord& cue : f.journal.common_cues) EXPECT_EQ(cue.sound, kRowBounceSound);
}

// A landing at 873 would remove the row, so rows, order and motion all stand to change. The
// poisoned journal refuses the cue, and then none of the three may be left written.
TEST(TeamBarRowDrop, ARefusedBounceCueChangesNothing) {
  DropFixture f;
  f.bounce_at(873);
  f.journal.poisoned = true;
  const auto rows = f.rows;
  const TeamOrderWords order = f.order;
  const TeamBarMotion motion = f.motion;
  EXPECT_FALSE(step_row_drop(f.bars(), f.journal, f.roster));
  EXPECT_EQ(f.rows, rows);
  EXPECT_EQ(f.order, order);
  EXPECT_EQ(f.motion, motion);
}

// A tick moves 3,276, and 20 of them make 65,520, which is 16 short of one. Without the snap the
// position would miss its target and step past it. At a distance of 6,553 it jumps the whole way.
TEST(TeamBarSlide, MovesTowardTheTargetAndSnapsWithin6553) {
  TeamBarMotion m;
  m.slide_target = kOne;
  step_bar_slide(m);
  EXPECT_EQ(m.slide_position, 3276);
  m.slide_position = kOne - 6553;
  step_bar_slide(m);
  EXPECT_EQ(m.slide_position, kOne);
  m.slide_target = 0;
  step_bar_slide(m);
  EXPECT_EQ(m.slide_position, kOne - 3276);
}

// ---------------------------------------------------------------------------------------------
// Health bars.

struct Slots {
  // Eight consecutive slots belong to one team, and both numbers count from 1: slot 16 is team 3,
  // member 1. The pending amount goes to damage_total, which the health bars count on top of the
  // health.
  std::unique_ptr<SlotTable> table = new_slot_table();
  void put(std::size_t slot, std::int32_t health, std::uint32_t pending = 0) {
    sim::MatchActorSlot s = sim::new_actor_slot(static_cast<std::uint32_t>(slot / 8 + 1),
                                                static_cast<std::uint32_t>(slot % 8 + 1), health, 0, 0);
    s.health.record.damage_total = pending;
    table->edit(slot) = s;
  }
};

TEST(TeamBarHealth, EightFullTeamsOfMaximumHealthDoNotOverflow) {
  // 8 x 9,999 x 65,536 is beyond 32 bits; the wide sum keeps the true quotient.
  Slots s;
  for (std::size_t m = 0; m < 8; ++m) s.put(m, 9999);
  // The 1,000 pending on one member lifts team 2's sum to 80,992 but leaves the maximum at 79,992,
  // the largest sum of health alone. Its target therefore comes out above one, at 66,355.
  for (std::size_t m = 0; m < 8; ++m) s.put(8 + m, 9999, m == 0 ? 1000 : 0);
  s.put(16, 4000);
  HealthBars bars;
  std::uint32_t wait = 0;
  ASSERT_TRUE(step_health_bars(bars, *s.table, wait));
  EXPECT_EQ(bars.maximum, 79992);
  EXPECT_EQ(bars.target[0], kOne);
  EXPECT_EQ(bars.target[1], static_cast<std::int32_t>(std::int64_t{80992} * kOne / 79992));
  EXPECT_EQ(bars.target[2], static_cast<std::int32_t>(std::int64_t{4000} * kOne / 79992));
  EXPECT_EQ(bars.target[3], 0);
  // Displayed values start at 0 and move by 655 a tick, so even a full bar needs many ticks to
  // fill. Team 4 has no slots in use and stays at 0.
  EXPECT_EQ(bars.displayed[0], 655);
  EXPECT_EQ(bars.displayed[3], 0);
  EXPECT_EQ(wait, 12u);
}

TEST(TeamBarHealth, SmallSumsKeepThePlainResult) {
  EXPECT_EQ(team_bar_target(300, 400), 300 * kOne / 400);
  EXPECT_EQ(team_bar_target(-25, 100), -25 * kOne / 100);  // truncated toward zero
  // A quotient beyond 32 bits is held at the largest signed value. Here it is 2 to the power 56,
  // whose low 32 bits are all 0, so plain narrowing would show an empty bar.
  EXPECT_EQ(team_bar_target(std::int64_t{1} << 40, 1), 0x7FFFFFFF);
}

TEST(TeamBarHealth, DisplayedValuesStepOrSnapAndTheWaitFollowsTheTargets) {
  Slots s;
  s.put(0, 100);
  s.put(8, 50);
  HealthBars bars;
  // The sums 100 and 50 over the kept maximum of 200 give one half and one quarter. Because the
  // maximum outlasts smaller sums, the bars shrink as teams lose health instead of being rescaled.
  bars.maximum = 200;  // a larger earlier maximum stays
  bars.target = {kOne / 2, kOne / 4, 0, 0, 0, 0};
  // Team 1 is 600 below its target, within one step of 655, and snaps to it. Team 2 is 656 above,
  // one more than a step, so it moves by 655 and ends 1 away.
  bars.displayed = {kOne / 2 - 600, kOne / 4 + 656, 0, 0, 0, 0};
  std::uint32_t wait = 0;
  ASSERT_TRUE(step_health_bars(bars, *s.table, wait));
  EXPECT_EQ(bars.maximum, 200);
  EXPECT_EQ(bars.displayed[0], kOne / 2);
  EXPECT_EQ(bars.displayed[1], kOne / 4 + 1);
  EXPECT_EQ(wait, 12u);  // the displayed values differed from the targets

  // With the displayed values already on their targets, the step leaves wait as the caller set it.
  bars.displayed = bars.target;
  wait = 0;
  ASSERT_TRUE(step_health_bars(bars, *s.table, wait));
  EXPECT_EQ(wait, 0u);
}

// The maximum divides every target, so a table whose health sums to 0 is an error, and bars and
// wait keep their values. The AdvanceTeamBars tests leave the table empty to make a settlement
// fail at this point.
TEST(TeamBarHealth, AZeroMaximumIsRefused) {
  Slots s;
  s.put(0, 0);
  HealthBars bars;
  std::uint32_t wait = 0;
  const auto r = step_health_bars(bars, *s.table, wait);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Environmental team bars have an invalid signed health denominator.");
  EXPECT_EQ(bars, HealthBars{});
  EXPECT_EQ(wait, 0u);
}

// ---------------------------------------------------------------------------------------------
// Water and envelope.

class RecordingRows final : public WaterRowRule {
 public:
  std::vector<std::int32_t> rows;
  // Names one row to refuse, which lets a rise fail part of the way through.
  std::optional<std::int32_t> refuse;
  std::expected<void, TextError> apply_water_row(std::int32_t row) override {
    // A refused row is not recorded, so rows lists the accepted ones in the order they came.
    if (refuse && row == *refuse) return std::unexpected(TextError("row refused"));
    rows.push_back(row);
    return {};
  }
};

// The level is 600 - 100 x 6,553 / 65,536, a fraction above 590, and floors to 590. Rows count
// downwards, so rising water lowers the number: the rule gets 593, the row above the old line,
// first and 590 last.
TEST(WaterRise, RaisesRowByRowAndMovesTheBounds) {
  Environment e;
  e.water_start = 600 * kOne;
  e.water_target = 500 * kOne;
  e.water_progress = kOne / 10;  // level 590
  e.water_coefficient = 1;
  e.controller.top_fixed = 0;
  std::int32_t line = 594;
  std::uint32_t wait = 0;
  RecordingRows rule;
  ASSERT_TRUE(step_water_rise(environment_words(e), line, wait, rule));
  EXPECT_EQ(rule.rows, (std::vector<std::int32_t>{593, 592, 591, 590}));
  EXPECT_EQ(line, 590);
  // The lower bound lies 160 below the new line, 590 + 160 = 750, and the removal row another 40
  // below that.
  EXPECT_EQ(e.controller.lower_fixed, 750 * kOne);
  EXPECT_EQ(e.controller.removal_y, 790);
  EXPECT_EQ(wait, 12u);
  // Progress grows by 65,536 / (50 x coefficient), which is 1,310 here. The level of this tick
  // comes from the progress before that growth.
  EXPECT_EQ(e.water_progress, kOne / 10 + 1310);
}

TEST(WaterRise, ALevelBelowTheLineKeepsTheLine) {
  Environment e;
  e.water_start = 600 * kOne;
  e.water_target = 500 * kOne;
  // Level 600 lies beneath the line at 580. The line does not sink back to it, so no row is
  // applied, yet the progress still advances and the rise can overtake the line later.
  e.water_progress = 0;  // level 600
  e.water_coefficient = 2;
  e.controller.top_fixed = 300 * kOne;  // 580 + 160 - 300 = 440 < 480
  e.controller.left_fixed = 7 * kOne;
  std::int32_t line = 580;
  std::uint32_t wait = 0;
  RecordingRows rule;
  ASSERT_TRUE(step_water_rise(environment_words(e), line, wait, rule));
  EXPECT_TRUE(rule.rows.empty());
  EXPECT_EQ(line, 580);
  EXPECT_EQ(e.controller.lower_fixed, (7 + 480) * kOne);
  EXPECT_EQ(e.controller.removal_y, 527);
  EXPECT_EQ(e.water_progress, 655);  // 65,536 / 100
}

TEST(WaterRise, TheLastStepEndsTheRise) {
  Environment e;
  e.water_start = 600 * kOne;
  // Equal start and target put the level on the line already, which leaves only the progress to
  // watch: 64,536 + 1,310 passes 65,536, and the word becomes -1, the mark for no rise.
  e.water_target = 600 * kOne;
  e.water_progress = kOne - 1000;
  e.water_coefficient = 1;
  std::int32_t line = 600;
  std::uint32_t wait = 0;
  RecordingRows rule;
  ASSERT_TRUE(step_water_rise(environment_words(e), line, wait, rule));
  EXPECT_EQ(e.water_progress, -1);
  wait = 0;
  ASSERT_TRUE(step_water_rise(environment_words(e), line, wait, rule));  // no rise running
  EXPECT_EQ(wait, 0u);
}

TEST(WaterRise, AZeroCoefficientOrARefusedRowFailsAndLeavesTheWords) {
  Environment e;
  e.water_start = 600 * kOne;
  e.water_target = 500 * kOne;
  e.water_progress = kOne / 10;
  // The divisor is 50 times the coefficient, so 0 has to be refused before the division.
  e.water_coefficient = 0;
  std::int32_t line = 594;
  std::uint32_t wait = 0;
  RecordingRows rule;
  auto r = step_water_rise(environment_words(e), line, wait, rule);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Environmental request 0 has a zero wrapped50-word divisor.");

  e.water_coefficient = 1;
  // Rows 593 and 592 are accepted before 591 is refused, so the failure falls in the middle of the
  // rise. The environment, the line and the wait must still hold their old values.
  rule.refuse = 591;
  const Environment before = e;
  r = step_water_rise(environment_words(e), line, wait, rule);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "row refused");
  EXPECT_EQ(e, before);
  EXPECT_EQ(line, 594);
  EXPECT_EQ(wait, 0u);
}

// The level is start + (target - start) x progress / 65,536, shifted down to a whole row. For the
// first call the product is -100 x 65,536 x 32,768, far beyond 32 bits. The second leaves 600 /
// 65,536 of a row, which becomes 0.
TEST(WaterLevel, TakesTheProductWideAndShiftsTheSum) {
  EXPECT_EQ(water_level(600 * kOne, 500 * kOne, kOne / 2), 550);
  EXPECT_EQ(water_level(600 * kOne, 0, kOne - 1), 0);
  EXPECT_EQ(water_level(-kOne, -kOne, 0), -1);
}

TEST(AmbientEnvelope, TheTriangleRisesAndFallsWithTheProgress) {
  struct Case {
    std::int32_t progress;
    std::int32_t triangle;
  };
  // The triangle is twice the progress up to the middle and twice the remainder after it: 50,000
  // leaves 15,536 and gives 31,072.
  for (const Case c : {Case{0, 0}, Case{10000, 20000}, Case{32768, 65536}, Case{50000, 31072}}) {
    Environment e;
    e.environmental_progress = c.progress;
    e.environmental_value = 10;
    AmbientLoop loop;
    std::uint32_t wait = 0;
    ASSERT_TRUE(step_ambient_envelope(environment_words(e), loop, wait));
    EXPECT_EQ(e.envelope_triangle, c.triangle) << c.progress;
    // The aim sits 13,107, a fifth of one, above the triangle, so a running loop still aims above
    // 0 where the triangle is 0.
    EXPECT_EQ(loop.aim, c.triangle + 13107);
    EXPECT_EQ(e.environmental_progress, c.progress + 131);  // 65,536 / 500
    EXPECT_EQ(e.envelope_gain, 3276);
    // The loop gets the values computed in this tick, not those of the tick before; its last word
    // is eight times the new gain, 26,208.
    EXPECT_EQ(loop, (AmbientLoop{1, c.triangle, c.triangle + 13107, 3276, 8 * 3276}));
    EXPECT_EQ(wait, 12u);
  }
}

TEST(AmbientEnvelope, GainStepsTowardTheAimWithoutOvershootingUpward) {
  struct Case {
    std::int32_t progress;
    std::int32_t gain;
    std::int32_t after;
  };
  // Idle (aim 0): the gain falls and stops at 0. Running at progress 0 (aim 13,107): a rise that
  // would overshoot is undone.
  for (const Case c :
       {Case{-1, 10000, 6724}, Case{-1, 1000, 0}, Case{0, 12000, 12000}, Case{0, 9000, 12276}}) {
    Environment e;
    e.environmental_progress = c.progress;
    e.environmental_value = 1;
    e.envelope_gain = c.gain;
    // The value 777 is a marker: an idle step must leave the old triangle alone, although it still
    // lowers the gain.
    e.envelope_triangle = 777;
    AmbientLoop loop;
    std::uint32_t wait = 0;
    ASSERT_TRUE(step_ambient_envelope(environment_words(e), loop, wait));
    // From 12,000 a step would reach 15,276, past the aim of 13,107, so the gain stays put. From
    // 9,000 it reaches 12,276, which fits.
    EXPECT_EQ(e.envelope_gain, c.after) << c.gain;
    if (c.progress < 0) {
      EXPECT_EQ(e.envelope_triangle, 777);
      EXPECT_EQ(loop.aim, 0);
      EXPECT_EQ(wait, 0u);
    }
  }
}

TEST(AmbientEnvelope, AZeroValueFailsAndTheCycleEndsAtOne) {
  Environment e;
  e.environmental_progress = 0;
  e.environmental_value = 0;
  AmbientLoop loop;
  std::uint32_t wait = 0;
  const auto r = step_ambient_envelope(environment_words(e), loop, wait);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Environmental request 0 has a zero wrapped50-word divisor.");
  EXPECT_EQ(loop, AmbientLoop{});

  e.environmental_value = 1;
  // With a value of 1 the step is 1,310, so 65,535 passes one and the progress becomes -1. The
  // cycle does not restart by itself.
  e.environmental_progress = kOne - 1;
  ASSERT_TRUE(step_ambient_envelope(environment_words(e), loop, wait));
  EXPECT_EQ(e.environmental_progress, -1);
}

// ---------------------------------------------------------------------------------------------
// Announcements.

TEST(Announcements, OnePendingIsHeld2000Ms) {
  // Phase 0 is idle, 1 fades in, 2 holds and 3 fades out. The head moves on only when the fade out
  // ends, so the announcement on show still counts as pending.
  AnnouncementQueue q;
  q.tail = 1;
  step_announcements(q);
  EXPECT_EQ(q.phase, 1u);
  int fade_in = 0;
  while (q.phase == 1) {
    step_announcements(q);
    ++fade_in;
  }
  EXPECT_EQ(fade_in, 15);
  EXPECT_EQ(q.opacity, kOne);
  int held = 0;
  while (q.phase == 2) {
    step_announcements(q);
    ++held;
  }
  // A tick adds 20 ms. After 100 ticks the hold is exactly 2,000, which is not yet past the limit,
  // and the 101st makes it 2,020.
  EXPECT_EQ(held, 101);  // ends on the tick the hold passes 2,000 ms
  EXPECT_EQ(q.hold_ms, 2020);
  while (q.phase == 3) step_announcements(q);
  EXPECT_EQ(q.phase, 0u);
  EXPECT_EQ(q.head, 1u);
  step_announcements(q);  // nothing pending: nothing happens
  EXPECT_EQ(q.phase, 0u);
}

TEST(Announcements, ASecondOneShortensTheRunningHold) {
  AnnouncementQueue q;
  q.tail = 1;
  q.phase = 2;
  q.opacity = kOne;
  q.hold_ms = 1500;
  step_announcements(q);
  EXPECT_EQ(q.phase, 2u);  // 1,520 is within the 2,000 ms of a single announcement
  q.hold_ms = 1500;
  // The limit is looked up again on each tick of the hold, so a late arrival counts at once: 1,520
  // is now past 1,500 and the fade out begins.
  q.tail = 2;
  step_announcements(q);
  EXPECT_EQ(q.phase, 3u);  // with two pending the limit is 1,500 ms
}

TEST(Announcements, TheHoldLimitAndThePendingCountWrapAtEight) {
  EXPECT_EQ(announcement_hold_limit(1), 2000);
  EXPECT_EQ(announcement_hold_limit(2), 1500);
  EXPECT_EQ(announcement_hold_limit(3), 1000);
  EXPECT_EQ(announcement_hold_limit(7), 1000);
  AnnouncementQueue q;
  q.head = 6;
  q.tail = 1;
  // Positions wrap at eight, so (1 - 6) modulo 8 is 3: the announcements at 6, 7 and 0.
  EXPECT_EQ(pending_announcements(q), 3u);
}

// One settlement's step 8 over the ring, its display words written back.
void show(AnnouncementQueue& q, RootHud& hud) {
  // The new read position and timer come back as a result. Unless they are stored, shown captions
  // stay in the ring and the timer does not count.
  const RootHudDisplay display = show_root_captions(q, hud);
  hud.read = display.read;
  hud.timer = display.timer;
}

// The queue shows the root HUD's captions: each one stored is queued, runs for its fade in, hold
// and fade out, and is then taken from the ring, so that a ring that has shown seven captions takes
// an eighth.
TEST(Announcements, TheRootHudsCaptionsRunThroughTheQueueAndLeaveTheRing) {
  RootHud hud = new_root_hud(2);
  AnnouncementQueue q;
  // The ring has eight places but takes seven captions: equal read and write positions mean an
  // empty ring, so an eighth caption would make a full one look empty.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(push_root_caption(hud, "caption", 23));
  ASSERT_FALSE(push_root_caption(hud, "one too many", 23));
  show(q, hud);
  EXPECT_EQ(q.tail, 7u);
  EXPECT_EQ(pending_announcements(q), 7u);
  EXPECT_EQ(q.phase, 1u);
  EXPECT_EQ(hud.timer, 1u);
  int ticks = 1;
  while (hud.read == 0 && ticks < 1000) {
    show(q, hud);
    ++ticks;
  }
  EXPECT_EQ(hud.timer, 0u);
  // 1 tick to start, 15 to fade in, 51 held past the 1,000 ms of seven waiting, 15 to fade out.
  EXPECT_EQ(ticks, 82);
  // Queue and ring move their read positions together, which keeps both naming the same caption.
  EXPECT_EQ(hud.read, 1u);
  EXPECT_EQ(q.head, 1u);
  EXPECT_EQ(q.phase, 0u);
  EXPECT_TRUE(push_root_caption(hud, "now there is room", 23));
  show(q, hud);
  EXPECT_EQ(q.tail, 0u);  // the write position wrapped
  // Write position 0 and read position 1 give (0 - 1) modulo 8 = 7, so the ring is full again.
  EXPECT_EQ(pending_announcements(q), 7u);
}

// A caption that begins with "!" empties the ring: the running announcement is dropped and the
// queue starts idle at the new read position, with the "!" caption as its only announcement.
TEST(Announcements, AnUrgentCaptionEmptiesTheQueueWithTheRing) {
  RootHud hud = new_root_hud(2);
  AnnouncementQueue q;
  ASSERT_TRUE(push_root_caption(hud, "first", 23));
  ASSERT_TRUE(push_root_caption(hud, "second", 23));
  // One tick starts the caption, 15 fade it in and 14 hold it for 280 ms, well within the 1,500 ms
  // of two waiting. The urgent caption thus arrives in the middle of a hold.
  for (int i = 0; i < 30; ++i) show(q, hud);
  ASSERT_EQ(q.phase, 2u);
  ASSERT_EQ(hud.timer, 30u);
  ASSERT_TRUE(push_root_caption(hud, "!at once", 23));
  // The same call drops the old announcement and starts the new one, so phase and timer already
  // read 1 and not 0.
  show(q, hud);
  EXPECT_EQ(q.head, 0u);
  EXPECT_EQ(q.tail, 1u);
  EXPECT_EQ(q.phase, 1u);
  EXPECT_EQ(q.opacity, 0);
  EXPECT_EQ(hud.read, 0u);
  EXPECT_EQ(hud.timer, 1u);
  EXPECT_EQ(hud.entries[0].caption(), "at once");
}

// ---------------------------------------------------------------------------------------------
// Steps 1 to 8 together.

struct Settlement {
  // Holds all that advance_team_bars works on. target() builds its argument from these members, so
  // the outcome of a settlement is read back from them.
  std::vector<std::uint32_t> rows{1, 2};
  TeamOrderWords order;
  TeamBarMotion motion;
  HealthBars health_bars;
  Environment environment;
  AnnouncementQueue announcements;
  AmbientLoop ambient;
  std::int32_t water_line = 696;
  std::uint32_t wait = 0;
  Slots slots;
  RequestJournal journal;
  CueRoster roster = two_teams();
  RecordingRows rule;

  TeamBarSettlement target() {
    return TeamBarSettlement{TeamBarRows{rows, order, motion},
                             health_bars,
                             environment_words(environment),
                             announcements,
                             ambient,
                             water_line,
                             wait,
                             captions};
  }
  // Left null, the queue runs on its own tail. A test that wants the ring followed sets this
  // before it calls target().
  RootHud* captions = nullptr;
};

TEST(AdvanceTeamBars, RunsTheEightSteps) {
  Settlement s;
  s.slots.put(0, 100);
  s.slots.put(8, 100);
  s.motion.slide_target = kOne;
  s.order.order_shift_mode = kRowDropFalling;
  s.order.order_shift_index = 1;
  s.announcements.tail = 1;
  s.environment.environmental_progress = 0;
  s.environment.environmental_value = 1;
  // One call carries all the steps, so the values below match the first tick of each step run
  // alone: 3,276 for slide and gain, 524 for the fall.
  ASSERT_TRUE(advance_team_bars(s.target(), *s.slots.table, s.journal, s.roster, s.rule));
  EXPECT_EQ(s.motion.slide_position, 3276);
  EXPECT_EQ(s.motion.drop_speed, 524);
  EXPECT_EQ(s.health_bars.target[0], kOne);
  EXPECT_EQ(s.announcements.phase, 1u);
  EXPECT_EQ(s.ambient.gain, 3276);
  EXPECT_EQ(s.wait, 12u);
}

// With the root HUD the queue follows its ring, and the announcement that has faded out is taken
// from the ring; a refused settlement takes neither the queue nor the ring's read position.
TEST(AdvanceTeamBars, TheQueueTakesTheRingsCaptionsOnlyWithASettlementThatWentThrough) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing" : "going through");
    Settlement s;
    // The filled slot is what lets the settlement pass. Without it the maximum stays 0 and the
    // health bars refuse.
    if (!fails) s.slots.put(0, 100);
    RootHud hud = new_root_hud(2);
    ASSERT_TRUE(push_root_caption(hud, "shown", 23));
    ASSERT_TRUE(push_root_caption(hud, "next", 23));
    hud.timer = 120;
    s.captions = &hud;
    // Tail 2, head 0 and phase 3 agree with a ring of two captions whose first is on show.
    s.announcements = AnnouncementQueue{2, 0, 3, 1500, 4000};  // fading out the last step
    const auto r = advance_team_bars(s.target(), *s.slots.table, s.journal, s.roster, s.rule);
    EXPECT_EQ(r.has_value(), !fails);
    if (fails) {
      EXPECT_EQ(s.announcements, (AnnouncementQueue{2, 0, 3, 1500, 4000}));
      EXPECT_EQ(hud.read, 0u);
      EXPECT_EQ(hud.timer, 120u);
    } else {
      EXPECT_EQ(s.announcements.head, 1u);
      EXPECT_EQ(s.announcements.phase, 0u);
      EXPECT_EQ(hud.read, 1u);
      EXPECT_EQ(hud.timer, 0u);
    }
  }
}

TEST(AdvanceTeamBars, ALateFailureTakesBackTheBounceCueAndEveryRecord) {
  Settlement s;  // no tumbets: the health bars refuse their zero maximum after the bounce
  s.order.order_shift_mode = kRowDropBouncing;
  s.order.order_shift_index = 1;
  // This is the landing of DropFixture::bounce_at(873): the row would be removed and a cue
  // journalled, and the hold of 1 would send the slide target to 0. All of it has happened or is
  // staged when the health bars refuse.
  s.order.order_shift_amount = kOne - 873;
  s.motion.drop_speed = 873 - 524;
  s.motion.slide_hold = 1;
  s.motion.slide_target = kOne;
  const auto rows = s.rows;
  const TeamOrderWords order = s.order;
  const TeamBarMotion motion = s.motion;
  const auto r = advance_team_bars(s.target(), *s.slots.table, s.journal, s.roster, s.rule);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Environmental team bars have an invalid signed health denominator.");
  // The cue goes together with its index, so the journal shows no trace of the refused settlement.
  EXPECT_TRUE(s.journal.common_cues.empty());
  EXPECT_TRUE(s.journal.index.empty());
  EXPECT_EQ(s.rows, rows);
  EXPECT_EQ(s.order, order);
  EXPECT_EQ(s.motion, motion);
  EXPECT_EQ(s.wait, 0u);
}

// The rows are worked on in a copy of any length, written back only with a settlement that went
// through: a swap of the last two rows of six and of seven, and the same swap with a late failure.
TEST(AdvanceTeamBars, SwapsRowsOfAnyLengthAndWritesThemBackOnlyOnSuccess) {
  for (const std::size_t length : {6u, 7u}) {
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(testing::Message() << length << " rows, failing " << fails);
      Settlement s;
      s.rows.clear();
      for (std::uint32_t t = 1; t <= length; ++t) s.rows.push_back(t);
      if (!fails) s.slots.put(0, 100);  // without tumbets the health bars refuse their zero maximum
      // The last index that still has a row below it: among six rows, 4 exchanges teams 5 and 6.
      // Progress 61,604 finishes the swap in this one tick.
      s.order.order_swap_index = static_cast<std::int32_t>(length - 2);
      s.order.order_swap_progress = 61604;
      std::vector<std::uint32_t> swapped = s.rows;
      std::swap(swapped[length - 2], swapped[length - 1]);
      const std::vector<std::uint32_t> rows = s.rows;
      const RequestJournal journal = s.journal;
      const auto r = advance_team_bars(s.target(), *s.slots.table, s.journal, s.roster, s.rule);
      EXPECT_EQ(r.has_value(), !fails);
      EXPECT_EQ(s.rows, fails ? rows : swapped);
      // A swap makes no sound, so the journal is equal whether the settlement passes or fails.
      EXPECT_EQ(s.journal, journal);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Timed drops.

DropBag bag_of(std::initializer_list<DropEntry> entries) {
  DropBag bag;
  // Entries go in from the front in the order given, and the dealt part starts empty. A draw picks
  // by position, so this order decides what comes out.
  for (const DropEntry& e : entries) bag.available[bag.available_len++] = e;
  return bag;
}

TEST(DropBagDraw, TakesEveryBitOfTheShiftedValue) {
  // (value >> 8) = 65,536: modulo 3 that is entry 1; the bag's own 16 selector bits would read 0.
  DropBag bag = bag_of({{1, 10}, {1, 11}, {0, 0}});
  // The shift drops the low 8 bits, and 65,536 = 3 x 21,845 + 1 picks entry 1.
  const auto drawn = draw_drop_entry(bag, 0x01000000u);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(*drawn, (DropEntry{1, 11}));
  EXPECT_EQ(bag.available_len, 2u);
  EXPECT_EQ(bag.available[1], (DropEntry{0, 0}));  // the last entry took the drawn one's place
  EXPECT_EQ(bag.dealt_len, 1u);
}

TEST(DropBagDraw, AnEmptiedBagRefillsAndAnEmptyOneGivesNothing) {
  DropBag bag = bag_of({{1, 5}});
  EXPECT_EQ(draw_drop_entry(bag, 12345u), (DropEntry{1, 5}));
  // The draw that takes the last entry returns the dealt ones at once, so the bag is full again
  // afterwards and not on the next draw.
  EXPECT_EQ(bag.available_len, 1u);
  EXPECT_EQ(bag.dealt_len, 0u);
  DropBag empty;
  EXPECT_FALSE(draw_drop_entry(empty, 12345u));
  EXPECT_EQ(empty, DropBag{});
}

class ScriptedPlacement final : public DropPlacement {
 public:
  // The place offered to each search; a test resets it to stand for a world without room.
  std::optional<std::pair<std::int32_t, std::int32_t>> place{{100 * kOne, 50 * kOne}};
  // The default is success. With an error here the registration is refused and nothing is
  // recorded.
  std::expected<void, MovementSessionError> answer{};
  struct Registration {
    std::int32_t x, y, kind, value;
    friend bool operator==(const Registration&, const Registration&) = default;
  };
  std::vector<Registration> registered;
  int searches = 0;
  std::optional<std::pair<std::int32_t, std::int32_t>> find_drop_place() override {
    ++searches;
    return place;
  }
  std::expected<void, MovementSessionError> register_world_object(std::int32_t x, std::int32_t y,
                                                                  std::int32_t kind,
                                                                  std::int32_t value) override {
    if (!answer) return answer;
    registered.push_back({x, y, kind, value});
    return {};
  }
};

TimedDrops drops_with(std::initializer_list<DropEntry> entries, std::int32_t pending,
                      std::int32_t countdown) {
  // An entry's first number picks the sort. With 1 the second number is a weapon slot that looks
  // up weapon_values; with 0 the drop uses general_value.
  TimedDrops d;
  d.bag = bag_of(entries);
  d.pending = pending;
  d.countdown_ms = countdown;
  d.general_value = 77;
  d.weapon_values[12] = 3;
  return d;
}

TEST(TimedDrops, TheCountdownRunsThenAWeaponIsRegistered) {
  TimedDrops d = drops_with({{1, 12}}, 2, 40);
  sim::EngineRandom random{5};
  std::uint32_t wait = 0;
  ScriptedPlacement place;
  ASSERT_TRUE(step_timed_drops(d, wait, random, place));
  // A tick takes 20 ms off. While time remains, nothing is drawn and no place is searched, so the
  // random word keeps its value.
  EXPECT_EQ(d.countdown_ms, 20);
  EXPECT_EQ(wait, 12u);
  EXPECT_EQ(random.state, 5u);
  EXPECT_EQ(place.searches, 0);

  ASSERT_TRUE(step_timed_drops(d, wait, random, place));
  // The countdown reached 0, so one drop is made and the time for the next starts at 4,000.
  EXPECT_EQ(d.countdown_ms, 4000);
  // A drop steps the random word exactly once, by a multiply and an add.
  EXPECT_EQ(random.state, 5u * 1664525u + 1013904223u);
  ASSERT_EQ(place.registered.size(), 1u);
  EXPECT_EQ(place.registered[0], (ScriptedPlacement::Registration{100 * kOne, 50 * kOne, 12, 3}));
  EXPECT_EQ(d.pending, 1);
}

TEST(TimedDrops, AGeneralEntryTakesKindMinusOneAndTheGeneralValue) {
  TimedDrops d = drops_with({{0, 30}}, 1, 20);
  sim::EngineRandom random{1};
  std::uint32_t wait = 0;
  ScriptedPlacement place;
  ASSERT_TRUE(step_timed_drops(d, wait, random, place));
  ASSERT_EQ(place.registered.size(), 1u);
  // The 30 of a general entry does not reach the registration; kind -1 alone marks it there.
  EXPECT_EQ(place.registered[0].kind, -1);
  EXPECT_EQ(place.registered[0].value, 77);
  EXPECT_EQ(d.pending, 0);
}

TEST(TimedDrops, AnEmptyBagOrNoPlaceCancelsEveryPendingDrop) {
  {
    // The bag is drawn from before a place is sought, so an empty bag ends the step without a
    // search. All three pending drops are given up, not just one.
    TimedDrops d = drops_with({}, 3, 20);
    sim::EngineRandom random{1};
    std::uint32_t wait = 0;
    ScriptedPlacement place;
    ASSERT_TRUE(step_timed_drops(d, wait, random, place));
    EXPECT_EQ(d.pending, 0);
    EXPECT_EQ(place.searches, 0);
    EXPECT_NE(random.state, 1u);  // the word is stepped all the same
  }
  {
    TimedDrops d = drops_with({{1, 12}}, 3, 20);
    sim::EngineRandom random{1};
    std::uint32_t wait = 0;
    ScriptedPlacement place;
    place.place.reset();
    ASSERT_TRUE(step_timed_drops(d, wait, random, place));
    EXPECT_EQ(d.pending, 0);
    EXPECT_TRUE(place.registered.empty());
  }
}

TEST(TimedDrops, NothingPendingDoesNothing) {
  TimedDrops d = drops_with({{1, 12}}, 0, 20);
  const TimedDrops before = d;
  sim::EngineRandom random{1};
  std::uint32_t wait = 0;
  ScriptedPlacement place;
  ASSERT_TRUE(step_timed_drops(d, wait, random, place));
  // The countdown stands still as well while nothing is pending.
  EXPECT_EQ(d, before);
  EXPECT_EQ(wait, 0u);
  EXPECT_EQ(random.state, 1u);
}

TEST(TimedDrops, ARefusedRegistrationChangesNothing) {
  TimedDrops d = drops_with({{1, 12}, {0, 0}}, 2, 20);
  const TimedDrops before = d;
  sim::EngineRandom random{1};
  std::uint32_t wait = 0;
  ScriptedPlacement place;
  // The refusal comes after the draw and the search, so bag, countdown, pending count and random
  // word must all be as before. A second attempt would then draw the same entry.
  place.answer = std::unexpected(MovementSessionError::invalid("match world object"));
  const auto r = step_timed_drops(d, wait, random, place);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "movement session: invalid match world object");
  EXPECT_EQ(d, before);
  EXPECT_EQ(random.state, 1u);
  EXPECT_EQ(wait, 0u);
}

TEST(TimedDropsDeathTest, AWeaponEntryBeyondTheSlotsIsABrokenInvariant) {
  // Slot 49 is out of range. Such an entry stops the process, unlike a refused registration, which
  // comes back as an error.
  TimedDrops d = drops_with({{1, 49}}, 1, 20);
  sim::EngineRandom random{1};
  std::uint32_t wait = 0;
  ScriptedPlacement place;
  EXPECT_DEATH((void)step_timed_drops(d, wait, random, place), "weapon slot");
}

}  // namespace
}  // namespace zk::engine::team_bars_test
