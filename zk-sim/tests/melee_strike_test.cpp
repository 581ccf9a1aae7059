// The melee strike builders, the degree conversion, the melee direction and the melee row checks:
// their worked values, every refusal with its code and sentence, and the edges of each bound.
#include "zk/sim/melee_strike.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace zk::sim {
namespace {

TEST(SimMeleeStrike, DegreesToAngleWorkedValues) {
  struct Case {
    std::int32_t degrees;
    BinaryAngle angle;
  };
  // A full turn is 65,536, so one degree is 182.04 and is cut to 182. Negative degrees wrap to the
  // top of the turn: -1 gives -182, which is 65,354, and -90 gives the same angle as 270.
  const Case cases[] = {
      {90, 16384}, {45, 8192},  {1, 182},     {0, 0},       {-90, 49152}, {180, 32768},
      {360, 0},    {-1, 65354}, {270, 49152}, {-45, 57344}, {720, 0},     {2, 364},
  };
  for (const auto& c : cases) EXPECT_EQ(degrees_to_angle(c.degrees), c.angle) << c.degrees;
}

TEST(SimMeleeStrike, DegreesToAngleTruncatesTowardZeroAcrossTheRange) {
  // Whatever the degrees, the angle is the quotient of the 32-bit product by 360, truncated toward
  // zero, within one turn; the products wrap like the weapon code's.
  for (std::int64_t d = -40000; d <= 40000; d += 7) {
    // Multiplying as unsigned makes the wrap well defined. At 32,768 degrees the product becomes
    // -2,147,483,648 and the angle 64,080, although the true remainder of 8 degrees would be
    // 1,456. Widening the product to 64 bits would change such results.
    const auto scaled = static_cast<std::int32_t>(static_cast<std::uint32_t>(d) * 65536u);
    const auto expected = static_cast<BinaryAngle>(static_cast<std::uint32_t>(scaled / 360) & 0xFFFFu);
    ASSERT_EQ(degrees_to_angle(static_cast<std::int32_t>(d)), expected) << d;
  }
  // The smallest integer wraps to a product of 0. The largest wraps to -65,536 and so gives the
  // same angle as -1 degree.
  for (const std::int32_t d : {std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max(), 32767, 32768, -32768, -32769}) {
    const auto scaled = static_cast<std::int32_t>(static_cast<std::uint32_t>(d) * 65536u);
    EXPECT_EQ(degrees_to_angle(d),
              static_cast<BinaryAngle>(static_cast<std::uint32_t>(scaled / 360) & 0xFFFFu))
        << d;
  }
}

// The fields are strength, power and angle in degrees. The velocity is the unit vector times the
// power, divided by 10: 46,340 * 100 / 10 = 463,400.
constexpr MeleeParams kParams{30, 100, 45};  // (s, -c) of 45 degrees is (46,340, -46,340)
constexpr std::int32_t kX = (100.0_fx).raw();
constexpr std::int32_t kY = (200.5_fx).raw();

MeleeStrikeRecord expected_record(std::int32_t x, std::int32_t width, std::int32_t height, std::int32_t vx,
                                  std::array<std::int32_t, 2> words_a, std::array<std::int32_t, 2> words_b) {
  // What the four facing builders share is fixed here: the unshifted y, the strength, an upward vy
  // that facing does not mirror, and the exclusive mark. The arguments carry what differs between
  // them.
  MeleeStrikeRecord r;
  r.x = x;
  r.y = kY;
  r.width = width;
  r.height = height;
  r.strength = 30;
  r.vx = vx;
  r.vy = -463400;
  r.words_a = words_a;
  r.words_b = words_b;
  r.valid = kStrikeExclusive;
  return r;
}

TEST(SimMeleeStrike, FacingBuildersPlaceSizeAndWordTheirBoxes) {
  using Builder =
      MeleeStrikeRecord (*)(const MeleeParams&, std::int32_t, std::int32_t, std::int32_t) noexcept;
  struct Case {
    const char* name;
    Builder build;
    std::int32_t offset_px;
    std::int32_t width_px;
    std::int32_t height_px;
    std::array<std::int32_t, 2> words_a;
    std::array<std::int32_t, 2> words_b;
  };
  const Case cases[] = {
      {"swing", swing_strike_record, 8, 16, 30, {8, 68}, {504, 0x802600}},
      {"wide", wide_strike_record, 0, 24, 24, {4, 68}, {504, 0x802600}},
      {"torch", torch_strike_record, 12, 12, 25, {7, 23}, {0, 0x806600}},
      {"short", short_strike_record, 6, 12, 12, {0, 0}, {0, 0x2600}},
  };
  for (const auto& c : cases) {
    // Facing affects the box offset and vx and nothing else. The swing's box, for example, sits at
    // x = 92 or 108 around an attacker at 100, while the wide strike has no offset and shows its
    // facing in vx alone.
    for (const std::int32_t facing : {-1, 1}) {
      const MeleeStrikeRecord expected =
          expected_record(kX + facing * c.offset_px * 65536, c.width_px * 65536, c.height_px * 65536,
                          facing * 463400, c.words_a, c.words_b);
      EXPECT_EQ(c.build(kParams, kX, kY, facing), expected) << c.name << " facing " << facing;
    }
  }
}

TEST(SimMeleeStrike, BadFacingGivesARefusedRecordThatIsNotApplied) {
  // Facing is used as a factor, so a value other than -1 or +1 would misplace the box and scale
  // the speed. Such values are refused, not brought into range.
  for (const std::int32_t facing : {0, 2, -2, std::numeric_limits<std::int32_t>::min()}) {
    for (const MeleeStrikeRecord& r :
         {swing_strike_record(kParams, kX, kY, facing), wide_strike_record(kParams, kX, kY, facing),
          torch_strike_record(kParams, kX, kY, facing), short_strike_record(kParams, kX, kY, facing)}) {
      EXPECT_EQ(r.valid, kStrikeRefused) << facing;
      EXPECT_TRUE(r.refused());
      // The refused record equals a default one, so a record that no builder has filled in also
      // reads as refused.
      EXPECT_EQ(r, MeleeStrikeRecord{}) << "a refused record carries no box";
    }
  }
  EXPECT_FALSE(swing_strike_record(kParams, kX, kY, 1).refused());
}

TEST(SimMeleeStrike, VelocityFollowsTheWeaponAngleAndTruncatesTowardZero) {
  struct Case {
    MeleeParams params;
    std::int32_t facing;
    std::int32_t vx, vy;
  };
  // Weapon angles start at straight up and turn toward the facing side, so 90 is level. In the
  // last row 65,536 * 40,000 wraps to -1,673,527,296, and a tenth of that is cut toward zero to
  // -167,352,729; rounding down would give ...730.
  const Case cases[] = {
      {{5, 100, 90}, 1, 655360, 0},      // straight ahead
      {{5, 100, 90}, -1, -655360, 0},    // mirrored for a left-facing attacker
      {{5, 100, 0}, 1, 0, -655360},      // straight up
      {{5, 100, 180}, 1, 0, 655360},     // straight down
      {{5, 3, 45}, 1, 13902, -13902},    // 139,020 / 10 and -139,020 / 10
      {{5, 7, 45}, -1, -32438, -32438},  // 324,380 / 10 truncated toward zero on both signs
      {{5, 0, 45}, 1, 0, 0},
      {{5, -100, 90}, 1, -655360, 0},      // a negative power pulls
      {{5, 40000, 90}, 1, -167352729, 0},  // the product wraps in 32 bits before the division
  };
  for (const auto& c : cases) {
    const MeleeStrikeRecord r = swing_strike_record(c.params, 0, 0, c.facing);
    EXPECT_EQ(r.vx, c.vx) << c.params.power << " " << c.params.angle_degrees;
    EXPECT_EQ(r.vy, c.vy) << c.params.power << " " << c.params.angle_degrees;
    // The direct function has to agree with the velocity inside the record, so that both ways of
    // asking give the same answer.
    EXPECT_EQ(strike_velocity(c.params, c.facing), (FixedPair{c.vx, c.vy}));
  }
}

TEST(SimMeleeStrike, DiggingSparkFliesBySideOfDrawBitEightAlone) {
  // A digging strike takes a random word in place of a facing. The box stays centred on x for both
  // sides, and the bit changes nothing but the sign of vx.
  MeleeStrikeRecord right;
  right.x = kX;
  right.y = kY;
  right.width = (16.0_fx).raw();
  right.height = (16.0_fx).raw();
  right.strength = 30;
  right.vx = 463400;
  right.vy = -463400;
  right.words_a = {2, 53};
  right.words_b = {0, 0x806600};
  right.valid = kStrikeExclusive;
  MeleeStrikeRecord left = right;
  left.vx = -463400;

  // The last value is 0x12345700 and has bit 8 set, so it expects the left record; the others have
  // the bit clear, even where their neighbouring bits are set.
  for (const std::uint32_t draw : {0x0u, 0xFFFFFEFFu, 0xFFu, 0x200u, 0x12345600u ^ 0x100u}) {
    EXPECT_EQ(digging_strike_record(kParams, kX, kY, draw), draw & 0x100u ? left : right) << draw;
  }
  for (const std::uint32_t draw : {0x100u, 0xFFFFFFFFu, 0x1FFu, 0x80000100u}) {
    EXPECT_EQ(digging_strike_record(kParams, kX, kY, draw), left) << draw;
  }
}

TEST(SimMeleeStrike, BoxOffsetWrapsInsteadOfOverflowing) {
  const std::int32_t x = std::numeric_limits<std::int32_t>::max();
  const MeleeStrikeRecord r = swing_strike_record(kParams, x, 0, 1);
  // 0x80000 is the swing's offset of 8 pixels. The sum is formed unsigned because a signed
  // overflow would be undefined; the box lands far on the negative side.
  EXPECT_EQ(r.x, static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + 0x80000u));
}

TEST(SimMeleeStrike, MeleeDirectionByKind) {
  struct Case {
    std::uint32_t kind;
    std::uint32_t aim;
    std::int32_t facing;
    FixedPair expected;
  };
  // Kind 1 ignores the aim and strikes level. Kinds 2 and 4 follow it, from straight down at 0
  // over level at 32,768 to straight up at 65,536, with facing mirroring x. Other kinds give a
  // zero pair, which is a valid result and not an error. The aim runs opposite to the weapon
  // angle, where 0 is up.
  const Case cases[] = {
      {1, 12345, 1, {65536, 0}},     {1, 0, -1, {-65536, 0}},
      {2, 32768, 1, {65536, 0}},     {2, 32768, -1, {-65536, 0}},
      {4, 0, 1, {0, 65536}},         {4, 0, -1, {0, 65536}},  // aim 0 points straight down
      {2, 65536, 1, {0, -65536}},    {2, 65536, -1, {0, -65536}},
      {4, 16384, 1, {46340, 46340}}, {4, 16384, -1, {-46340, 46340}},
      {0, 32768, 1, {0, 0}},         {3, 32768, -1, {0, 0}},
      {5, 32768, 1, {0, 0}},         {0xFFFFFFFFu, 65536, 1, {0, 0}},
  };
  for (const auto& c : cases) {
    const auto d = melee_direction(c.kind, c.aim, c.facing);
    ASSERT_TRUE(d.has_value()) << c.kind << " " << c.aim;
    EXPECT_EQ(*d, c.expected) << c.kind << " " << c.aim << " " << c.facing;
  }
}

TEST(SimMeleeStrike, MeleeDirectionRefusals) {
  struct Case {
    std::uint32_t kind;
    std::uint32_t aim;
    std::int32_t facing;
    std::uint8_t code;
    const char* text;
  };
  // Facing gives code 2 and aim gives code 3. Both are checked before the kind is looked at, so
  // kind 0 with a bad aim is refused although its result would not depend on it.
  const Case cases[] = {
      {1, 0, 0, 2, "The melee facing is neither -1 nor +1."},
      {2, 32768, 2, 2, "The melee facing is neither -1 nor +1."},
      {2, 70000, -2, 2, "The melee facing is neither -1 nor +1."},  // the facing is checked first
      {2, 65537, 1, 3, "The melee aim is above 65,536."},
      {0, 0xFFFFFFFFu, -1, 3, "The melee aim is above 65,536."},  // even a kind without a direction
  };
  for (const auto& c : cases) {
    const auto d = melee_direction(c.kind, c.aim, c.facing);
    ASSERT_FALSE(d.has_value()) << c.kind << " " << c.aim << " " << c.facing;
    EXPECT_EQ(d.error().code(), c.code);
    EXPECT_EQ(d.error().message(), c.text);
  }
}

MeleeRow row_of(std::uint32_t kind, std::array<std::uint32_t, 7> words) {
  // Words left out of a shorter list become 0, which matters in the refusal cases: they pass the
  // byte checks and leave one chosen word to fail.
  return MeleeRow{kind, words};
}

std::uint64_t key_of(std::uint32_t low, std::uint32_t high) {
  // The cast has to come before the shift, because shifting a 32-bit value by 32 is undefined.
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

TEST(SimMeleeStrike, MeleeRowKeys) {
  // The low half is 4 for each kind, and the high half does not follow the kind's order: kind 3
  // has 8 and kind 4 has 2. Kind 5 has no key.
  EXPECT_EQ(melee_row_key(0), key_of(4, 1));
  EXPECT_EQ(melee_row_key(1), key_of(4, 3));
  EXPECT_EQ(melee_row_key(2), key_of(4, 4));
  EXPECT_EQ(melee_row_key(3), key_of(4, 8));
  EXPECT_EQ(melee_row_key(4), key_of(4, 2));
  EXPECT_EQ(melee_row_key(5), std::nullopt);
}

TEST(SimMeleeStrike, MeleeRowsThatPassAreReturnedUnchanged) {
  // These rows sit on the limits. Kind 0 leaves words 5 to 7 free, kind 2 leaves word 7 free, kind
  // 3 checks words 1 to 3 as bytes and kind 4 words 1 and 2, with the rest unchecked.
  const MeleeRow rows[] = {
      row_of(0, {255, 0, 17, 255, 99999, 0xFFFFFFFFu, 7}),
      row_of(1, {66, 67, 503, 255, 0, 255, 65535}),
      row_of(1, {66, 67, 503, 0, 0, 0, 0}),
      row_of(2, {65535, 255, 63, 255, 255, 255, 0xFFFFFFFFu}),
      row_of(3, {255, 255, 255, 1000, 1000, 1000, 1000}),
      row_of(4, {255, 255, 256, 256, 256, 256, 256}),
  };
  for (const MeleeRow& row : rows) {
    // Taking the key without a check relies on the rows above using kinds 0 to 4.
    const auto checked = check_melee_row(row, *melee_row_key(row.kind));
    // The streamed message is evaluated only when the assertion fails, so error() is not read on a
    // result that holds a row.
    ASSERT_TRUE(checked.has_value()) << row.kind << ": " << checked.error().message();
    EXPECT_EQ(*checked, row);
  }
}

TEST(SimMeleeStrike, MeleeRowRefusalsWithCodesAndSentences) {
  struct Case {
    MeleeRow row;
    std::uint64_t key;
    std::uint8_t code;
    std::uint8_t word;
    const char* text;
  };
  const char* const kKey = "The melee row key does not match its kind.";
  // The first failing check decides the answer. Codes are 0 for the key, 1 for a byte, 2 for a
  // 16-bit word and 3 for a fixed value; word counts from 1 and is 0 for a key error. Rows with
  // several bad words pin down the order, so reordering the checks changes what is reported.
  const Case cases[] = {
      // The key is checked first, against the row's own kind.
      {row_of(0, {}), key_of(4, 3), 0, 0, kKey},
      {row_of(1, {66, 67, 503}), key_of(4, 1), 0, 0, kKey},
      {row_of(0, {}), key_of(1, 4), 0, 0, kKey},
      {row_of(5, {}), key_of(4, 5), 0, 0, kKey},
      {row_of(0, {9999, 9999}), key_of(4, 3), 0, 0, kKey},
      // Kind 0: words 1 to 4 are bytes.
      {row_of(0, {256}), key_of(4, 1), 1, 1, "Melee row word 1 is above 255."},
      {row_of(0, {0, 0, 0, 0xFFFFFFFFu}), key_of(4, 1), 1, 4, "Melee row word 4 is above 255."},
      // Kind 1: word 7 first, then the fixed words, then the bytes.
      {row_of(1, {0, 0, 0, 999, 0, 0, 65536}), key_of(4, 3), 2, 7, "Melee row word 7 is 65,536 or more."},
      {row_of(1, {65, 67, 503, 999}), key_of(4, 3), 3, 1, "Melee row word 1 does not hold its fixed value."},
      {row_of(1, {66, 68, 503}), key_of(4, 3), 3, 2, "Melee row word 2 does not hold its fixed value."},
      {row_of(1, {66, 67, 502}), key_of(4, 3), 3, 3, "Melee row word 3 does not hold its fixed value."},
      {row_of(1, {66, 67, 503, 256}), key_of(4, 3), 1, 4, "Melee row word 4 is above 255."},
      {row_of(1, {66, 67, 503, 0, 256}), key_of(4, 3), 1, 5, "Melee row word 5 is above 255."},
      {row_of(1, {66, 67, 503, 0, 0, 256}), key_of(4, 3), 1, 6, "Melee row word 6 is above 255."},
      // Kind 2: word 1 first, then word 3, then the bytes.
      {row_of(2, {65536, 999, 0}), key_of(4, 4), 2, 1, "Melee row word 1 is 65,536 or more."},
      {row_of(2, {0, 999, 64}), key_of(4, 4), 3, 3, "Melee row word 3 does not hold its fixed value."},
      {row_of(2, {0, 256, 63}), key_of(4, 4), 1, 2, "Melee row word 2 is above 255."},
      {row_of(2, {0, 0, 63, 0, 0, 256}), key_of(4, 4), 1, 6, "Melee row word 6 is above 255."},
      // Kinds 3 and 4.
      {row_of(3, {0, 0, 256}), key_of(4, 8), 1, 3, "Melee row word 3 is above 255."},
      {row_of(4, {0, 256}), key_of(4, 2), 1, 2, "Melee row word 2 is above 255."},
  };
  for (const auto& c : cases) {
    const auto checked = check_melee_row(c.row, c.key);
    ASSERT_FALSE(checked.has_value()) << c.text;
    EXPECT_EQ(checked.error().code(), c.code) << c.text;
    EXPECT_EQ(checked.error().word, c.word) << c.text;
    EXPECT_EQ(checked.error().message(), c.text);
  }
}

TEST(SimMeleeStrike, KindOneRowPassesOnlyWithByteWordsAndASmallWordSeven) {
  const std::uint64_t key = key_of(4, 3);
  for (std::uint32_t w4 : {0u, 255u, 256u}) {
    for (std::uint32_t w7 : {0u, 65535u, 65536u}) {
      const MeleeRow row = row_of(1, {66, 67, 503, w4, w4, w4, w7});
      // Four of the nine combinations pass: 0 or 255 in words 4 to 6 together with 0 or 65,535 in
      // word 7.
      EXPECT_EQ(check_melee_row(row, key).has_value(), w4 <= 255u && w7 < 65536u) << w4 << " " << w7;
    }
  }
}

TEST(SimMeleeStrike, SparkStep) {
  // One step adds 6,553 to the phase, a tenth of 65,536 cut down, adds six times the second field
  // to the third (100 + 42), and takes 20 off the countdown.
  SparkState s{0, 7, 100, 50};
  spark_step(s);
  EXPECT_EQ(s, (SparkState{6553, 7, 142, 30}));
  spark_step(s);
  EXPECT_EQ(s, (SparkState{13106, 7, 184, 10}));
  spark_step(s);
  EXPECT_EQ(s, (SparkState{19659, 7, 226, 0}));  // the countdown stops at 0
  spark_step(s);
  EXPECT_EQ(s.countdown, 0);
  SparkState negative{0, -3, 0, -40};
  spark_step(negative);
  // A countdown that is already negative comes up to 0 instead of falling further.
  EXPECT_EQ(negative, (SparkState{6553, -3, -18, 0}));
  SparkState wraps{std::numeric_limits<std::int32_t>::max(), 0, 0, 20};
  spark_step(wraps);
  // The phase wraps through the sign: the largest value plus 6,553 is the smallest plus 6,552.
  EXPECT_EQ(wraps.phase, std::numeric_limits<std::int32_t>::min() + 6552);
  EXPECT_EQ(wraps.countdown, 0);
}

TEST(SimMeleeStrike, FractionSteps) {
  struct Case {
    std::int32_t value;
    bool clamp;
    std::int32_t expected;
  };
  // Values round down to a multiple of 512, also below zero, so -1 becomes -512 and not 0. The
  // flag keeps the result between 0 and 0xFC00. Without it there is still a ceiling: 70,000 would
  // round to 69,632 but gives 65,536.
  const Case cases[] = {
      {0, false, 0},          {511, false, 0},        {512, false, 512},       {1023, true, 512},
      {0xFC00, true, 0xFC00}, {0xFFFF, true, 0xFC00}, {0xFFFF, false, 0xFE00}, {65536, false, 65536},
      {70000, false, 65536},  {70000, true, 0xFC00},  {-1, true, 0},           {-1, false, -512},
      {-512, false, -512},    {-513, false, -1024},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fraction_steps(c.value, c.clamp), c.expected) << c.value << " " << c.clamp;
}

TEST(SimMeleeStrike, CheckedStrikeParams) {
  const CheckedStrikeParams good{kX, kY, (16.0_fx).raw(), (30.0_fx).raw(), 65536, -1, 3, 255};
  EXPECT_EQ(checked_strike_params(good), good);
  // Each check changes a copy of the good set, so a refusal can be traced to the fields changed in
  // that call.
  auto with = [&](auto change) {
    CheckedStrikeParams p = good;
    change(p);
    return checked_strike_params(p);
  };
  // The rule for the last two fields is 1 <= count <= most <= 255. Both ends are accepted here,
  // with the two fields equal.
  EXPECT_TRUE(with([](CheckedStrikeParams& p) { p.count = p.most = 1; }).has_value());
  EXPECT_TRUE(with([](CheckedStrikeParams& p) { p.count = p.most = 255; }).has_value());
  EXPECT_TRUE(with([](CheckedStrikeParams& p) {
                p.aim = 0;
                p.facing = 1;
              }).has_value());
  EXPECT_EQ(with([](CheckedStrikeParams& p) { p.aim = 65537; }), std::nullopt);
  EXPECT_EQ(with([](CheckedStrikeParams& p) { p.facing = 0; }), std::nullopt);
  EXPECT_EQ(with([](CheckedStrikeParams& p) { p.count = 0; }), std::nullopt);
  EXPECT_EQ(with([](CheckedStrikeParams& p) {
              p.count = 4;
              p.most = 3;
            }),
            std::nullopt);
  // The count of 3 is valid by itself; the set is refused because most is one above 255.
  EXPECT_EQ(with([](CheckedStrikeParams& p) {
              p.count = 3;
              p.most = 256;
            }),
            std::nullopt);
}

}  // namespace
}  // namespace zk::sim
