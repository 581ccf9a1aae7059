// The computer player's weapon rules and output script: description cells and profiles, aim
// jitter, weighted candidates and picks, option and shot order, and the modes of the output script.
#include "zk/sim/cpu_weapon_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>
#include <vector>

#include "zk/base/fixed.h"

namespace zk::sim {
namespace {

using base::operator""_fx;

constexpr std::int32_t kPx = 65536;  // one pixel in 16.16

// ---------------------------------------------------------------------------------------------
// Descriptions and profiles.

TEST(CpuWeaponChoice, DescriptionCellsMapCodesToWords) {
  WeaponDescription d;
  for (std::size_t i = 0; i < d.cells.size(); ++i) d.cells[i] = 1000 + static_cast<std::int32_t>(i);
  const std::uint32_t codes[] = {100, 104, 108, 120, 124, 136, 144, 152, 156, 176,
                                 184, 192, 276, 284, 292, 300, 316, 332, 472, 476};
  for (std::size_t i = 0; i < std::size(codes); ++i) {
    EXPECT_EQ(cpu_description_cell(d, codes[i]), 1000 + static_cast<std::int32_t>(i)) << codes[i];
  }
  for (const std::uint32_t none : {0u, 101u, 112u, 168u, 308u, 480u, 0xFFFFFFFFu}) {
    EXPECT_EQ(cpu_description_cell(d, none), std::nullopt) << none;
  }
}

WeaponDescription damage_description(std::int32_t damage) {
  WeaponDescription d;
  d.cells[5] = damage;  // cell 136
  return d;
}

TEST(CpuWeaponChoice, DamageProfileWithAndWithoutSplit) {
  EXPECT_EQ(cpu_damage_profile(damage_description(30), 0), (CpuDamageProfile{76, 30}));

  WeaponDescription split = damage_description(30);
  split.cells[12] = 1;   // cell 276: splits
  split.cells[13] = 5;   // cell 284: children
  split.cells[16] = 10;  // cell 316: child damage
  EXPECT_EQ(cpu_damage_profile(split, 0), (CpuDamageProfile{152, 80}));
  split.cells[12] = 2;  // only 1 marks a split
  EXPECT_EQ(cpu_damage_profile(split, 0), (CpuDamageProfile{76, 30}));

  // Fire mode 1 reads the cells 16 codes on: 152, 292, 300 and 332.
  WeaponDescription second;
  second.cells[7] = 20;
  second.cells[14] = 1;
  second.cells[15] = 3;
  second.cells[17] = 4;
  EXPECT_EQ(cpu_damage_profile(second, 1), (CpuDamageProfile{112, 32}));
  EXPECT_EQ(cpu_damage_profile(second, 0), (CpuDamageProfile{16, 0}));
}

TEST(CpuWeaponChoice, DamageProfileSaturatesHugeDescriptions) {
  WeaponDescription d = damage_description(std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(cpu_damage_profile(d, 0).radius, std::numeric_limits<std::int32_t>::max());
}

TEST(CpuWeaponChoiceDeathTest, FireModeTwoHasNoDamageCell) {
  EXPECT_DEATH((void)cpu_damage_profile(damage_description(30), 2), "CPU damage cell");
}

TEST(CpuWeaponChoice, ShotProfileFields) {
  WeaponDescription d = damage_description(30);
  d.percent_a = 50;
  d.percent_b = 100;
  d.fuse_ms = 3000;
  d.mode = 1;
  d.kind = 7;
  d.bounce_guard = 4;
  CpuShotRequest request;
  request.power_x = 65536;
  request.power_y = 32768;
  request.bytes = {1, 2, 3, 4};
  request.flags = {5, 6};

  CpuShotProfile p = build_cpu_shot_profile(d, request);
  EXPECT_EQ(p.power_x, 32768);
  EXPECT_EQ(p.power_y, 32768);
  EXPECT_EQ(p.radius, 76);
  EXPECT_EQ(p.damage, 30);
  // The weapon's own fuse, 3 seconds, at both ends.
  EXPECT_EQ(p.fuse_low, (3.0_fx).raw());
  EXPECT_EQ(p.fuse_high, (3.0_fx).raw());
  EXPECT_EQ(p.fuse_factor, (1.0_fx).raw());
  EXPECT_TRUE(p.fused);
  EXPECT_EQ(p.drop, (-40.0_fx).raw());
  EXPECT_EQ(p.bytes, (std::array<std::uint8_t, 4>{1, 2, 4, 3}));
  EXPECT_TRUE(p.fused_first);
  EXPECT_TRUE(p.marked_kind);
  EXPECT_TRUE(p.fused_second);
  EXPECT_EQ(p.request_flags, (std::array<std::uint8_t, 2>{5, 6}));
  EXPECT_FALSE(p.second_mode);
  EXPECT_TRUE(p.bounce_guarded);

  // A fuse the player chooses: 0.1 to 3.0 with factor 0.4, not fused.
  d.flags = kWeaponFlagFreeFuse;
  d.mode = 2;
  d.kind = 3;
  d.bounce_guard = 0;
  p = build_cpu_shot_profile(d, request);
  EXPECT_EQ(p.fuse_low, 6553);
  EXPECT_EQ(p.fuse_high, (3.0_fx).raw());
  EXPECT_EQ(p.fuse_factor, 26214);
  EXPECT_FALSE(p.fused);
  EXPECT_FALSE(p.fused_first);
  EXPECT_FALSE(p.fused_second);
  EXPECT_EQ(p.drop, (8.0_fx).raw());
  EXPECT_TRUE(p.second_mode);
  EXPECT_TRUE(p.marked_kind);
  EXPECT_FALSE(p.bounce_guarded);

  // A fixed fuse in the request wins over both.
  request.fixed_fuse = true;
  p = build_cpu_shot_profile(d, request);
  EXPECT_EQ(p.fuse_low, (1.0_fx).raw());
  EXPECT_EQ(p.fuse_high, (5.0_fx).raw());
  EXPECT_EQ(p.fuse_factor, (1.0_fx).raw());
  EXPECT_TRUE(p.fused);
  d.kind = 5;
  EXPECT_FALSE(build_cpu_shot_profile(d, request).marked_kind);
}

// ---------------------------------------------------------------------------------------------
// Aim jitter.

TEST(CpuWeaponChoice, AimJitterWorkedValues) {
  // From word 0 the draws are 0x3C6EF35F and 0x47502932: jitters -4,365 and -12,247.
  const CpuAim wild = jitter_cpu_aim(32768, 30000, 0, EngineRandom{0});
  EXPECT_EQ(wild.aim, 31744);    // 32,768 - 545 = 32,223, down to the 512 grid
  EXPECT_EQ(wild.power, 27936);  // 30,000 - 1,530 = 28,470, down to the 873 grid
  EXPECT_EQ(wild.word.state, 0x47502932u);
  const CpuAim half = jitter_cpu_aim(32768, 30000, 50, EngineRandom{0});
  EXPECT_EQ(half.aim, 32256);
  EXPECT_EQ(half.power, 28809);
}

TEST(CpuWeaponChoice, AimJitterAtFullAccuracyOnlyAdvancesTheWord) {
  EngineRandom expected{77};
  expected.draw_many(2);
  const CpuAim still = jitter_cpu_aim(512 * 40, 873 * 30, 100, EngineRandom{77});
  EXPECT_EQ(still, (CpuAim{512 * 40, 873 * 30, expected}));
  EXPECT_EQ(jitter_cpu_aim(65536, 65536, 100, EngineRandom{77}).aim, 65536);
  EXPECT_EQ(jitter_cpu_aim(65536, 65536, 100, EngineRandom{77}).power, 65536);
}

// Over many words: the aim moves by at most 4,096 before its grid, stays in 0 to 1.0 and on the
// grid below 1.0; the power stays on the 873 grid (or 1.0) between 6,111 (the raised 0.1 put on
// the grid) and 1.0.
TEST(CpuWeaponChoice, AimJitterStaysInRangeAndOnTheGrids) {
  std::set<std::int32_t> lowest_powers;
  for (std::uint32_t seed = 0; seed < 4000; ++seed) {
    for (const std::int32_t aim : {0, 2048, 32768, 63488, 65536}) {
      for (const std::int32_t power : {6553, 30555, 65536}) {
        const CpuAim j = jitter_cpu_aim(aim, power, 0, EngineRandom{seed * 2654435761u});
        ASSERT_GE(j.aim, 0);
        ASSERT_LE(j.aim, 65536);
        ASSERT_TRUE(j.aim == 65536 || j.aim % kCpuAimGrid == 0);
        ASSERT_GE(j.aim, aim - 4096 - 511);
        ASSERT_LE(j.aim, aim + 4096);
        ASSERT_GE(j.power, 6111);
        ASSERT_LE(j.power, 65536);
        ASSERT_TRUE(j.power == 65536 || j.power % kCpuPowerGrid == 0);
        ASSERT_LE(std::abs(j.power - power), 4096 + 873);
        if (power == 6553) lowest_powers.insert(j.power);
      }
    }
  }
  EXPECT_TRUE(lowest_powers.contains(6111));
  EXPECT_TRUE(lowest_powers.contains(6984));
}

// ---------------------------------------------------------------------------------------------
// Candidates and the pick.

struct TeamTables {
  std::array<std::int32_t, kCpuWeaponSlots> counts{};
  std::array<std::int32_t, kCpuWeaponSlots> preferences{};
};

TEST(CpuWeaponChoice, CandidateWeightsFollowTheStock) {
  TeamTables t;
  t.counts[5] = 19;  // 20 x preference
  t.counts[7] = 20;  // 21 x preference
  t.counts[9] = -1;  // unlimited: 21 x preference
  t.counts[11] = 0;  // none left: passed over
  t.counts[13] = 3;  // preference 0: weight 0, passed over
  t.counts[15] = 1;  // negative preference, passed over
  t.counts[17] = 1;
  t.counts[48] = 100;
  t.preferences[5] = 2;
  t.preferences[7] = 3;
  t.preferences[9] = 1;
  t.preferences[11] = 5;
  t.preferences[15] = -4;
  t.preferences[17] = 1;
  t.preferences[48] = 1;
  const std::vector<std::uint32_t> weapons{5, 7, 9, 5, 11, 13, 15, 17, 48};
  const auto list = list_cpu_weapon_candidates(weapons, t.counts, t.preferences);
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->count, 5u);
  EXPECT_EQ(list->entries[0], (WeaponCandidate{5, 40}));
  EXPECT_EQ(list->entries[1], (WeaponCandidate{7, 63}));
  EXPECT_EQ(list->entries[2], (WeaponCandidate{9, 21}));
  EXPECT_EQ(list->entries[3], (WeaponCandidate{17, 2}));
  EXPECT_EQ(list->entries[4], (WeaponCandidate{48, 21}));
  EXPECT_EQ(list->entries[5], WeaponCandidate{});
}

TEST(CpuWeaponChoice, CandidateListRefusesNumbersOutsideTheWeapons) {
  TeamTables t;
  t.counts[5] = 1;
  t.preferences[5] = 1;
  for (const std::uint32_t bad : {0u, 49u, 255u}) {
    const std::vector<std::uint32_t> weapons{5, bad, 5};
    const auto list = list_cpu_weapon_candidates(weapons, t.counts, t.preferences);
    ASSERT_FALSE(list.has_value());
    EXPECT_EQ(list.error(), (CpuWeaponListError{CpuWeaponListError::Cause::WeaponOutOfRange, bad, 0}));
  }
  EXPECT_EQ((CpuWeaponListError{CpuWeaponListError::Cause::WeaponOutOfRange, 49, 0}).debug_string(),
            "WeaponOutOfRange { weapon: 49 }");
}

WeaponCandidates candidates_of(std::initializer_list<WeaponCandidate> entries) {
  WeaponCandidates c;
  for (const WeaponCandidate& e : entries) c.entries[c.count++] = e;
  return c;
}

// Word 0 draws selectors 28,403, 20,521 and 52,470: the middle of three equal weights, then the
// first of the two left (the last moved into the hole), then the only one; then nothing.
TEST(CpuWeaponChoice, PicksRemoveTheChosenWeaponUntilNoneIsLeft) {
  WeaponCandidates c = candidates_of({{5, 1}, {7, 1}, {9, 1}});
  EngineRandom word{0};
  auto pick = pick_cpu_weapon(c, word);
  ASSERT_TRUE(pick.has_value());
  EXPECT_EQ(*pick, std::optional<std::uint8_t>{7});
  EXPECT_EQ(c.count, 2u);
  EXPECT_EQ(c.entries[0], (WeaponCandidate{5, 1}));
  EXPECT_EQ(c.entries[1], (WeaponCandidate{9, 1}));
  EXPECT_EQ(c.entries[2], WeaponCandidate{});
  EXPECT_EQ(word.state, 0x3C6EF35Fu);

  EXPECT_EQ(pick_cpu_weapon(c, word).value(), std::optional<std::uint8_t>{5});
  EXPECT_EQ(pick_cpu_weapon(c, word).value(), std::optional<std::uint8_t>{9});
  EXPECT_EQ(c.count, 0u);
  const EngineRandom before_nothing = word;
  EXPECT_EQ(pick_cpu_weapon(c, word).value(), std::nullopt);
  EngineRandom advanced = before_nothing;
  advanced.draw();
  EXPECT_EQ(word, advanced);  // the draw is made even when nothing can be chosen
}

TEST(CpuWeaponChoice, PickPassesOverWeightsThatAreNotPositive) {
  WeaponCandidates c = candidates_of({{5, 0}, {7, -3}});
  EngineRandom word{9};
  EXPECT_EQ(pick_cpu_weapon(c, word).value(), std::nullopt);
  EXPECT_EQ(c.count, 2u);
  WeaponCandidates one = candidates_of({{5, 0}, {7, 4}});
  EXPECT_EQ(pick_cpu_weapon(one, word).value(), std::optional<std::uint8_t>{7});
  EXPECT_EQ(one.count, 1u);
  EXPECT_EQ(one.entries[0], (WeaponCandidate{5, 0}));
}

TEST(CpuWeaponChoice, PickErrorsLeaveCandidatesAndWordUnchanged) {
  const WeaponCandidates heavy = candidates_of({{5, 40000}});
  WeaponCandidates c = heavy;
  EngineRandom word{3};
  auto pick = pick_cpu_weapon(c, word);
  ASSERT_FALSE(pick.has_value());
  EXPECT_EQ(pick.error().cause, CpuWeaponListError::Cause::WeightOverflow);
  EXPECT_EQ(pick.error().weight, 40000);
  EXPECT_EQ(c, heavy);
  EXPECT_EQ(word, EngineRandom{3});

  const WeaponCandidates stray = candidates_of({{5, 1}, {60, 2}});
  c = stray;
  pick = pick_cpu_weapon(c, word);
  ASSERT_FALSE(pick.has_value());
  EXPECT_EQ(pick.error(), (CpuWeaponListError{CpuWeaponListError::Cause::WeaponOutOfRange, 60, 0}));
  EXPECT_EQ(c, stray);
  EXPECT_EQ(word, EngineRandom{3});
}

// Over many words each weapon comes up in proportion to its weight.
TEST(CpuWeaponChoice, PickFollowsTheWeights) {
  std::array<int, 49> hits{};
  EngineRandom word{12345};
  for (int i = 0; i < 6000; ++i) {
    WeaponCandidates c = candidates_of({{3, 1}, {4, 2}, {8, 3}});
    ++hits[*pick_cpu_weapon(c, word).value()];
  }
  EXPECT_NEAR(hits[3], 1000, 150);
  EXPECT_NEAR(hits[4], 2000, 200);
  EXPECT_NEAR(hits[8], 3000, 200);
}

// ---------------------------------------------------------------------------------------------
// Option scores and order.

AiOption option(std::uint8_t kind, std::int32_t gain, std::int32_t loss) {
  AiOption o;
  o.kind = kind;
  o.w[0] = gain;
  o.w[1] = loss;
  return o;
}

TEST(CpuWeaponChoice, OptionScoresByKind) {
  AiOption walk = option(1, 40, 20);  // net 20: 1.0
  walk.w[3] = 2;
  walk.w[7] = 3 * kPx;
  walk.w[8] = kPx;  // span 4 px / 2 = 2.0, clamped to 1.0
  EXPECT_EQ(score_ai_option(walk, 50), (AiOptionScore{true, 65536 + 10 * 65536}));
  walk.kind = 4;
  EXPECT_EQ(score_ai_option(walk, 50), (AiOptionScore{true, 65536 + 10 * 65536}));
  walk.w[3] = 0;
  EXPECT_FALSE(score_ai_option(walk, 50).valid);

  AiOption thrown = option(2, 40, 20);
  thrown.w[10] = 960 * kPx;  // half of 1,920 pixels: 0.5
  thrown.w[5] = 960 * kPx;   // w5 / 1,920: 0.5
  EXPECT_EQ(score_ai_option(thrown, 50), (AiOptionScore{true, 5 * 65536 - 20 * 65536}));

  AiOption shot = option(3, 100, 0);
  shot.w[6] = 500;          // 0.5 of a second
  shot.w[17] = 1000;        // bonus
  shot.w[11] = 1920 * kPx;  // target 1,920 px from the shooter
  shot.w[7] = 3840 * kPx;   // and from the second point (clamped to 1.0 each)
  // Accuracy 100: k1 = k2 = -10.
  EXPECT_EQ(score_ai_option(shot, 100).score, 230 * 65536 - 10 * 32768 - 10 * 1000 - 1000 * 131072);
  // Accuracy 0: k1 = -25, k2 = -40.
  EXPECT_EQ(score_ai_option(shot, 0).score, 230 * 65536 - 40 * 32768 - 25 * 1000 - 1000 * 131072);

  EXPECT_EQ(score_ai_option(option(5, 7, 10), 50), (AiOptionScore{true, -3}));
  EXPECT_FALSE(score_ai_option(option(0, 7, 1), 50).valid);
  EXPECT_FALSE(score_ai_option(option(6, 7, 1), 50).valid);
}

TEST(CpuWeaponChoice, OptionOrderFirstRules) {
  // Without loss first, whatever else.
  EXPECT_TRUE(prefer_ai_option(option(5, 1, 0), option(5, 100, 3), 50));
  EXPECT_FALSE(prefer_ai_option(option(5, 100, 3), option(5, 1, 0), 50));
  // Then with a gain.
  EXPECT_TRUE(prefer_ai_option(option(5, 1, 9), option(5, 0, 1), 50));
  EXPECT_FALSE(prefer_ai_option(option(5, 0, 1), option(5, 1, 9), 50));
  // Same kind: the greater valid score.
  EXPECT_TRUE(prefer_ai_option(option(5, 9, 2), option(5, 8, 2), 50));
  EXPECT_FALSE(prefer_ai_option(option(5, 8, 2), option(5, 9, 2), 50));
  EXPECT_FALSE(prefer_ai_option(option(5, 8, 2), option(5, 8, 2), 50));
  AiOption invalid = option(1, 50, 1);  // no divisor
  AiOption valid = option(1, 1, 1);
  valid.w[3] = 1;
  EXPECT_FALSE(prefer_ai_option(invalid, valid, 50));
  EXPECT_FALSE(prefer_ai_option(valid, invalid, 50));
}

// Different kinds compare (factor x gain + 25) / (loss + 25), and the challenger needs five sixths
// of its value above the other's.
TEST(CpuWeaponChoice, OptionOrderAcrossKinds) {
  const AiOption five = option(1, 100, 0);                      // (100 + 25) / 25 = 5.0
  EXPECT_FALSE(prefer_ai_option(option(5, 125, 0), five, 50));  // 6.0: 5/6 of it is 5.0
  EXPECT_TRUE(prefer_ai_option(option(5, 150, 0), five, 50));   // 7.0
  EXPECT_FALSE(prefer_ai_option(five, option(5, 150, 0), 50));

  // A far throw counts for nothing: its factor is 0 and its value 1.0.
  AiOption far = option(2, 100, 0);
  far.w[10] = 1920 * kPx;
  EXPECT_TRUE(prefer_ai_option(option(5, 10, 0), far, 50));  // 1.4 against 1.0
  far.w[10] = 0;
  EXPECT_FALSE(prefer_ai_option(option(5, 10, 0), far, 50));
  EXPECT_TRUE(prefer_ai_option(far, option(5, 10, 0), 50));

  // A kind-4 option half the distance away counts half its gain: (50 + 25) / 25 = 3.0.
  AiOption half = option(4, 100, 0);
  half.w[9] = 960 * kPx;
  EXPECT_TRUE(prefer_ai_option(half, option(5, 20, 0), 50));   // 3.0 against 1.8
  EXPECT_FALSE(prefer_ai_option(half, option(5, 40, 0), 50));  // 3.0 against 2.6

  // A slow kind-3 shot keeps a tenth of its gain: trunc(0.1 x 1000) = 99 (the factor is 6,553).
  AiOption slow = option(3, 1000, 0);
  slow.w[6] = 100000;
  EXPECT_TRUE(prefer_ai_option(slow, option(5, 75, 0), 50));   // 5/6 of 4.96 is 4.13: against 4.0
  EXPECT_FALSE(prefer_ai_option(slow, option(5, 80, 0), 50));  // against 4.2
}

TEST(CpuWeaponChoice, OptionWithLossMinusTwentyFiveNeverRanksAheadNorIsPassed) {
  const AiOption broken = option(5, 10, -25);
  const AiOption other = option(1, 1000, 5);
  EXPECT_FALSE(prefer_ai_option(broken, other, 50));
  EXPECT_FALSE(prefer_ai_option(other, broken, 50));
  // A value beyond the 32-bit range is no better.
  const AiOption huge = option(5, std::numeric_limits<std::int32_t>::max(), -24);
  EXPECT_FALSE(prefer_ai_option(huge, other, 50));
  EXPECT_FALSE(prefer_ai_option(other, huge, 50));
}

AiShot shot(std::int32_t gain, std::int32_t loss) {
  AiShot s;
  s.w[2] = gain;
  s.w[3] = loss;
  return s;
}

TEST(CpuWeaponChoice, ShotOrder) {
  EXPECT_TRUE(prefer_ai_shot(shot(1, 0), shot(100, 2), 50));
  EXPECT_TRUE(prefer_ai_shot(shot(1, 2), shot(0, 2), 50));
  EXPECT_TRUE(prefer_ai_shot(shot(60, 0), shot(50, 0), 50));
  EXPECT_FALSE(prefer_ai_shot(shot(50, 0), shot(50, 0), 50));
  // A longer flight costs k2 per 16.16 second; a nearer target is preferred.
  AiShot quick = shot(50, 0);
  AiShot slow = quick;
  slow.w[16] = 2000;
  EXPECT_TRUE(prefer_ai_shot(quick, slow, 100));
  AiShot near = quick;
  AiShot far = quick;
  far.w[9] = 100 * kPx;
  EXPECT_TRUE(prefer_ai_shot(near, far, 100));
  EXPECT_FALSE(prefer_ai_shot(far, near, 100));
  // The bonus counts against at every accuracy (k1 is -10 to -25).
  AiShot bonus = quick;
  bonus.w[17] = 5;
  EXPECT_TRUE(prefer_ai_shot(quick, bonus, 0));
}

// ---------------------------------------------------------------------------------------------
// The output script.

constexpr std::uint32_t kIdle = 101;
constexpr std::uint32_t kWalking = 102;
constexpr std::uint32_t kAiming = 103;
constexpr std::uint32_t kCharging = 104;

CpuOutput output_in(char mode) {
  CpuOutput o;
  o.mode = static_cast<std::uint8_t>(mode);
  o.aim = 32768;
  o.power = 873 * 40;
  o.target_x = 100 * kPx + kPx / 2;
  o.target_y = -3 * kPx / 2;
  o.wanted_weapon = 5;
  o.fuse_seconds = 3;
  o.further = 77;
  o.accuracy = 100;
  o.aim_settle = 9;
  o.pending_change = 1;
  return o;
}

CpuTumbetState tumbet(std::uint32_t mode, std::int32_t aim = 32768, std::int32_t power = 0,
                      std::uint32_t weapon = 5) {
  return CpuTumbetState{mode, aim, power, weapon};
}

CpuOutputStep input(std::int32_t code, const CpuOutput& o) {
  CpuOutputStep s;
  s.kind = CpuOutputStep::Kind::kDecision;
  s.decision =
      CpuDecision{o.target_x >> 16, o.target_y >> 16, code, o.wanted_weapon, o.fuse_seconds, o.further};
  return s;
}

CpuOutputStep unplayed(char mode) {
  CpuOutputStep s;
  s.kind = CpuOutputStep::Kind::kUnplayed;
  s.mode = static_cast<std::uint8_t>(mode);
  return s;
}

TEST(CpuOutputScript, HoldAndCountdown) {
  CpuOutput o = output_in('o');
  o.countdown = 2;
  const CpuOutput before = o;
  EXPECT_EQ(step_cpu_output(o, true, tumbet(kIdle), true), CpuOutputStep::nothing());
  EXPECT_EQ(o, before);
  EXPECT_EQ(step_cpu_output(o, false, tumbet(kIdle), true), CpuOutputStep::nothing());
  EXPECT_EQ(step_cpu_output(o, false, tumbet(kIdle), true), CpuOutputStep::nothing());
  EXPECT_EQ(o.countdown, 0);
  EXPECT_EQ(o.mode, 'o');
  EXPECT_EQ(step_cpu_output(o, false, tumbet(kIdle), true).decision.code, 109);
}

// The decision carries the target in whole pixels (floored), the code, the wanted weapon, the fuse
// seconds and the further word.
TEST(CpuOutputScript, DecisionCarriesTheRecordsWords) {
  CpuOutput o = output_in('u');
  const CpuOutputStep s = step_cpu_output(o, false, tumbet(kWalking), false);
  EXPECT_EQ(s.decision, (CpuDecision{100, -2, 110, 5, 3, 77}));
  EXPECT_EQ(o.mode, 'v');
  EXPECT_EQ(o.countdown, 10);
  EXPECT_EQ(o.pending_change, 0);
}

// The modes whose action does not depend on the tumbet: the next mode, the countdown and the input.
TEST(CpuOutputScript, UnconditionalModes) {
  struct Case {
    char mode;
    bool has_weapon;
    char next;
    std::uint8_t countdown;
    std::int32_t code;  // 0: no input
  };
  const Case cases[] = {
      {'o', true, 'p', 10, 109}, {'u', true, 'v', 10, 110}, {'x', false, 'y', 10, 108},
      {'x', true, 'y', 10, 0},   {'~', true, 'e', 10, 100},
  };
  for (const Case& c : cases) {
    CpuOutput o = output_in(c.mode);
    const CpuOutputStep s = step_cpu_output(o, false, tumbet(kWalking, 0, 0, c.has_weapon ? 5 : 6), false);
    EXPECT_EQ(o.mode, c.next) << c.mode;
    EXPECT_EQ(o.countdown, c.countdown) << c.mode;
    EXPECT_EQ(o.pending_change, 0) << c.mode;
    if (c.code == 0) {
      EXPECT_EQ(s, CpuOutputStep::nothing()) << c.mode;
    } else {
      EXPECT_EQ(s, input(c.code, o)) << c.mode;
    }
  }
  CpuOutput fuse = output_in('o');
  (void)step_cpu_output(fuse, false, tumbet(kWalking), false);
  EXPECT_EQ(fuse.fuse_seconds, 5);
}

TEST(CpuOutputScript, ModesThePlayerPlaysElsewhereAreReturned) {
  for (const char mode : {'d', 'e', 'f', 'j', 'q', 't', 'z', '{', '}', 'a'}) {
    CpuOutput o = output_in(mode);
    const CpuOutput before = o;
    EXPECT_EQ(step_cpu_output(o, false, tumbet(kIdle), true), unplayed(mode)) << mode;
    EXPECT_EQ(o, before) << mode;
  }
}

TEST(CpuOutputScript, ResumeModes) {
  CpuOutput o = output_in('|');
  o.resume_mode = 'i';
  EXPECT_EQ(step_cpu_output(o, false, tumbet(kWalking), false).decision.code, 111);
  EXPECT_EQ(o.mode, 'i');
  EXPECT_EQ(o.countdown, 10);
  EXPECT_EQ(o.aim_settle, 0u);
  EXPECT_EQ(o.pending_change, 0);
  for (const char r : {'{', '|', '}'}) {
    CpuOutput q = output_in('|');
    q.resume_mode = static_cast<std::uint8_t>(r);
    (void)step_cpu_output(q, false, tumbet(kWalking), false);
    EXPECT_EQ(q.countdown, 3) << r;
    EXPECT_EQ(q.aim_settle, 9u) << r;
  }
  // 'k' resumes only once the tumbet stands idle, with no input.
  CpuOutput k = output_in('k');
  k.resume_mode = 'x';
  const CpuOutput before = k;
  EXPECT_EQ(step_cpu_output(k, false, tumbet(kWalking), false), CpuOutputStep::nothing());
  EXPECT_EQ(k, before);
  EXPECT_EQ(step_cpu_output(k, false, tumbet(kIdle), false), CpuOutputStep::nothing());
  EXPECT_EQ(k.mode, 'x');
  EXPECT_EQ(k.countdown, 10);
}

TEST(CpuOutputScript, ModeGJittersAndChoosesTheInput) {
  struct Case {
    bool fire;
    std::uint32_t weapon;
    std::int32_t fuse_ticks;
    std::int32_t code;  // 0: no input
    std::int32_t fuse_seconds;
  };
  const Case cases[] = {
      {true, 5, 10, 107, 1},   {true, 6, 24, 109, 1},   {true, 5, 25, 107, 1}, {true, 5, 75, 107, 2},
      {true, 5, 1000, 107, 5}, {false, 6, 100, 108, 3}, {false, 5, 100, 0, 3},
  };
  for (const Case& c : cases) {
    CpuOutput o = output_in('g');
    o.accuracy = 0;
    o.word = EngineRandom{0};
    o.power = 30000;
    o.fuse_ticks = c.fuse_ticks;
    const CpuOutputStep s = step_cpu_output(o, false, tumbet(kWalking, 0, 0, c.weapon), c.fire);
    EXPECT_EQ(o.aim, 31744);
    EXPECT_EQ(o.power, 27936);
    EXPECT_EQ(o.word.state, 0x47502932u);
    EXPECT_EQ(o.fuse_seconds, c.fuse_seconds) << c.fuse_ticks;
    EXPECT_EQ(o.mode, 'h');
    EXPECT_EQ(o.countdown, 10);
    if (c.code == 0) {
      EXPECT_EQ(s, CpuOutputStep::nothing());
    } else {
      EXPECT_EQ(s, input(c.code, o));
    }
  }
}

// 'h' and 'm' play only while the tumbet is idle: a pending turn first, then one aim input per
// tick until the aims meet.
TEST(CpuOutputScript, AimingModes) {
  for (const char mode : {'h', 'm'}) {
    CpuOutput o = output_in(mode);
    const CpuOutput before = o;
    EXPECT_EQ(step_cpu_output(o, false, tumbet(kCharging), false), CpuOutputStep::nothing()) << mode;
    EXPECT_EQ(o, before);

    o.turn_direction = -4;
    EXPECT_EQ(step_cpu_output(o, false, tumbet(kIdle, 0), false).decision.code, 102);
    EXPECT_EQ(o.turn_direction, 0);
    o.turn_direction = 1;
    EXPECT_EQ(step_cpu_output(o, false, tumbet(kWalking, 0), false).decision.code, 103);
    EXPECT_EQ(step_cpu_output(o, false, tumbet(kAiming, 40000), false).decision.code, 113);
    EXPECT_EQ(step_cpu_output(o, false, tumbet(kAiming, 1024), false).decision.code, 112);
    EXPECT_EQ(o.mode, mode);
    EXPECT_EQ(o.countdown, 0);
  }
  CpuOutput h = output_in('h');
  EXPECT_EQ(step_cpu_output(h, false, tumbet(kAiming, 32768), false), CpuOutputStep::nothing());
  EXPECT_EQ(h.mode, 'i');
  EXPECT_EQ(h.aim_settle, 0u);
  EXPECT_EQ(h.countdown, 10);
  CpuOutput m = output_in('m');
  const CpuOutputStep fired = step_cpu_output(m, false, tumbet(kAiming, 32768), false);
  EXPECT_EQ(m.mode, 'n');
  EXPECT_EQ(fired, input(106, m));
}

TEST(CpuOutputScript, ModeIChargesAndReleases) {
  CpuOutput o = output_in('i');
  EXPECT_EQ(step_cpu_output(o, false, tumbet(kAiming), false).decision.code, 104);
  EXPECT_EQ(o.mode, 'i');
  EXPECT_EQ(step_cpu_output(o, false, tumbet(kCharging, 0, 873 * 39), false), CpuOutputStep::nothing());
  EXPECT_EQ(o.mode, 'i');
  EXPECT_EQ(step_cpu_output(o, false, tumbet(kCharging, 0, 873 * 40), false).decision.code, 105);
  EXPECT_EQ(o.mode, 'j');
  EXPECT_EQ(o.countdown, 10);
  // A tumbet that neither aims nor charges gives the shot up.
  CpuOutput lost = output_in('i');
  EXPECT_EQ(step_cpu_output(lost, false, tumbet(kWalking, 0, 5), false), CpuOutputStep::nothing());
  EXPECT_EQ(lost.mode, 'd');
  // The power check follows the give-up, as the script reads.
  CpuOutput met = output_in('i');
  EXPECT_EQ(step_cpu_output(met, false, tumbet(kIdle, 0, 873 * 40), false).decision.code, 105);
  EXPECT_EQ(met.mode, 'j');
}

TEST(CpuOutputScript, ModeLJittersTheAimOnce) {
  CpuOutput o = output_in('l');
  o.accuracy = 0;
  o.word = EngineRandom{0};
  o.power = 12345;
  EXPECT_EQ(step_cpu_output(o, false, tumbet(kWalking, 0, 0, 6), false).decision.code, 108);
  EXPECT_EQ(o.aim, 31744);
  EXPECT_EQ(o.power, 12345);
  EXPECT_EQ(o.word.state, 0x3C6EF35Fu);
  EXPECT_EQ(o.mode, 'm');
  CpuOutput held = output_in('l');
  EXPECT_EQ(step_cpu_output(held, false, tumbet(kWalking), false), CpuOutputStep::nothing());
  EXPECT_EQ(held.mode, 'm');
}

TEST(CpuOutputScript, ModeNWaitsForTheHoldByte) {
  CpuOutput o = output_in('n');
  EXPECT_EQ(step_cpu_output(o, false, tumbet(kCharging), false), CpuOutputStep::nothing());
  EXPECT_EQ(step_cpu_output(o, false, tumbet(kIdle), false), unplayed('n'));
  o.hold = 1;
  EXPECT_EQ(step_cpu_output(o, false, tumbet(kIdle), false), CpuOutputStep::nothing());
  EXPECT_EQ(o.mode, 'd');
  EXPECT_EQ(o.countdown, 10);
}

TEST(CpuOutputScript, FiringModesWhileIdle) {
  struct Case {
    char mode;
    char next;
  };
  for (const Case c : {Case{'p', 'q'}, Case{'y', 'z'}, Case{'s', 't'}, Case{'v', 'w'}}) {
    CpuOutput o = output_in(c.mode);
    const CpuOutput before = o;
    EXPECT_EQ(step_cpu_output(o, false, tumbet(kCharging), false), CpuOutputStep::nothing()) << c.mode;
    EXPECT_EQ(o, before);
    const CpuOutputStep s = step_cpu_output(o, false, tumbet(kIdle), false);
    EXPECT_EQ(s, input(106, o)) << c.mode;
    EXPECT_EQ(o.mode, c.next);
    EXPECT_EQ(o.countdown, 10);
  }
  // 'p' and 'y' turn first; 's' and 'v' do not.
  CpuOutput p = output_in('p');
  p.turn_direction = 2;
  EXPECT_EQ(step_cpu_output(p, false, tumbet(kIdle), false).decision.code, 103);
  EXPECT_EQ(p.mode, 'p');
  CpuOutput s = output_in('s');
  s.turn_direction = 2;
  EXPECT_EQ(step_cpu_output(s, false, tumbet(kIdle), false).decision.code, 106);
  EXPECT_EQ(s.turn_direction, 2);

  CpuOutput w = output_in('w');
  EXPECT_EQ(step_cpu_output(w, false, tumbet(kCharging), false), CpuOutputStep::nothing());
  EXPECT_EQ(w.mode, 'w');
  EXPECT_EQ(step_cpu_output(w, false, tumbet(kAiming), false), CpuOutputStep::nothing());
  EXPECT_EQ(w.mode, 'd');
}

TEST(CpuOutputScript, ModeRJittersTheTarget) {
  CpuOutput o = output_in('r');
  o.accuracy = 0;
  o.word = EngineRandom{0};
  o.target_x = 100 * kPx;
  // Draw 0x3C6EF35F: (28,403 x 2 - 65,536) x 100 = -873,000.
  const CpuOutputStep s = step_cpu_output(o, false, tumbet(kWalking), false);
  EXPECT_EQ(o.target_x, 100 * kPx - 873000);
  EXPECT_EQ(s.decision.target_x, 86);
  EXPECT_EQ(s.decision.code, 110);
  EXPECT_EQ(o.mode, 's');
  CpuOutput sure = output_in('r');
  sure.word = EngineRandom{0};
  const std::int32_t x = sure.target_x;
  (void)step_cpu_output(sure, false, tumbet(kWalking), false);
  EXPECT_EQ(sure.target_x, x);
  EXPECT_EQ(sure.word.state, 0x3C6EF35Fu);
}

// A whole shot against a tumbet whose aim moves 512 per aim input and whose charge grows 873 per
// tick: the script aims, starts the charge and releases it exactly at the jittered power.
TEST(CpuOutputScript, AShotPlaysThroughToTheRelease) {
  for (const int accuracy_value : {0, 37, 100}) {
    const auto accuracy = static_cast<std::uint8_t>(accuracy_value);
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
      CpuOutput o = output_in('g');
      o.accuracy = accuracy;
      o.word = EngineRandom{seed * 7919u};
      o.aim = 20000;
      o.power = 50000;
      CpuTumbetState t = tumbet(kAiming, 512 * 70, 0, 5);
      bool released = false;
      for (int tick = 0; tick < 400 && !released; ++tick) {
        const CpuOutputStep s = step_cpu_output(o, false, t, true);
        const bool was_charging = t.mode == kCharging;
        switch (s.kind == CpuOutputStep::Kind::kDecision ? s.decision.code : 0) {
          case 112:
            t.aim += 512;
            break;
          case 113:
            t.aim -= 512;
            break;
          case 104:
            t.mode = kCharging;
            t.power = 0;
            break;
          case 105:
            released = true;
            EXPECT_EQ(t.power, o.power);
            EXPECT_EQ(t.aim, o.aim);
            break;
          default:
            break;
        }
        // The charge grows at the end of every tick that began charging; past 65,535 it is full.
        if (was_charging && !released) t.power = t.power + 873 > 65535 ? 65536 : t.power + 873;
      }
      EXPECT_TRUE(released) << int{accuracy} << " " << seed;
      EXPECT_EQ(o.mode, 'j');
    }
  }
}

}  // namespace
}  // namespace zk::sim
