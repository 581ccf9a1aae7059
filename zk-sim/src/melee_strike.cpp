// The melee strike builders and the melee row checks. Every product and sum wraps in 32 bits and
// every division truncates toward zero, so that peers reproduce the same boxes bit for bit.
#include "zk/sim/melee_strike.h"

#include <fmt/format.h>

#include <array>
#include <span>

namespace zk::sim {
namespace {

std::int32_t strike_add(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t strike_mul(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// How one builder places and sizes its box and which words it passes on.
struct StrikeShape {
  std::int32_t offset = 0;  // ahead of the attacker, multiplied by the facing
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::array<std::int32_t, 2> words_a{};
  std::array<std::int32_t, 2> words_b{};
};

constexpr StrikeShape kSwingShape{
    (8.0_fx).raw(), (16.0_fx).raw(), (30.0_fx).raw(), {8, 68}, {504, kSwingCategories}};
constexpr StrikeShape kWideShape{0, (24.0_fx).raw(), (24.0_fx).raw(), {4, 68}, {504, kSwingCategories}};
constexpr StrikeShape kTorchShape{
    (12.0_fx).raw(), (12.0_fx).raw(), (25.0_fx).raw(), {7, 23}, {0, kToolCategories}};
constexpr StrikeShape kShortShape{
    (6.0_fx).raw(), (12.0_fx).raw(), (12.0_fx).raw(), {0, 0}, {0, kShortCategories}};
constexpr StrikeShape kDiggingShape{0, (16.0_fx).raw(), (16.0_fx).raw(), {2, 53}, {0, kToolCategories}};

// `sign` sets both the side of the box and the side of the knock-back.
MeleeStrikeRecord build_strike_record(const StrikeShape& shape, const MeleeParams& params, std::int32_t x,
                                      std::int32_t y, std::int32_t sign) noexcept {
  const FixedPair velocity = strike_velocity(params, sign);
  MeleeStrikeRecord r;
  r.x = strike_add(x, strike_mul(sign, shape.offset));
  r.y = y;
  r.width = shape.width;
  r.height = shape.height;
  r.strength = params.strength;
  r.vx = velocity.x;
  r.vy = velocity.y;
  r.words_a = shape.words_a;
  r.words_b = shape.words_b;
  r.valid = kStrikeExclusive;
  return r;
}

MeleeStrikeRecord facing_strike_record(const StrikeShape& shape, const MeleeParams& params, std::int32_t x,
                                       std::int32_t y, std::int32_t facing) noexcept {
  if (facing != -1 && facing != 1) return MeleeStrikeRecord{};
  return build_strike_record(shape, params, x, y, facing);
}

}  // namespace

BinaryAngle degrees_to_angle(std::int32_t degrees) noexcept {
  // The division by 360 by its reciprocal: the high half of the 64-bit product is added back, and
  // the sign bit of the sum corrects the arithmetic shift into a truncation toward zero.
  const std::int32_t scaled = strike_mul(degrees, 65536);
  const std::int64_t product = static_cast<std::int64_t>(scaled) * -1240768329LL;
  const auto high = static_cast<std::int32_t>(product >> 32);
  const std::int32_t e = strike_add(scaled, high);
  const std::int32_t quotient = (e >> 8) + (e < 0 ? 1 : 0);
  return static_cast<BinaryAngle>(static_cast<std::uint32_t>(quotient) & 0xFFFFu);
}

FixedPair strike_velocity(const MeleeParams& params, std::int32_t sign) noexcept {
  const FixedPair d = angle_direction(degrees_to_angle(params.angle_degrees));
  const std::int32_t across = strike_mul(params.power, d.x) / 10;
  const std::int32_t down = strike_mul(params.power, d.y) / 10;
  return FixedPair{strike_mul(sign, across), down};
}

MeleeStrikeRecord swing_strike_record(const MeleeParams& params, std::int32_t x, std::int32_t y,
                                      std::int32_t facing) noexcept {
  return facing_strike_record(kSwingShape, params, x, y, facing);
}

MeleeStrikeRecord wide_strike_record(const MeleeParams& params, std::int32_t x, std::int32_t y,
                                     std::int32_t facing) noexcept {
  return facing_strike_record(kWideShape, params, x, y, facing);
}

MeleeStrikeRecord torch_strike_record(const MeleeParams& params, std::int32_t x, std::int32_t y,
                                      std::int32_t facing) noexcept {
  return facing_strike_record(kTorchShape, params, x, y, facing);
}

MeleeStrikeRecord short_strike_record(const MeleeParams& params, std::int32_t x, std::int32_t y,
                                      std::int32_t facing) noexcept {
  return facing_strike_record(kShortShape, params, x, y, facing);
}

MeleeStrikeRecord digging_strike_record(const MeleeParams& params, std::int32_t x, std::int32_t y,
                                        std::uint32_t draw) noexcept {
  // The box has no offset, so the draw's side only turns the knock-back.
  return build_strike_record(kDiggingShape, params, x, y, (draw & 0x100u) != 0 ? -1 : 1);
}

std::string MeleeDirectionError::message() const {
  switch (cause) {
    case Cause::Facing:
      return "The melee facing is neither -1 nor +1.";
    case Cause::Aim:
      return "The melee aim is above 65,536.";
  }
  return "The melee direction was refused.";
}

std::expected<FixedPair, MeleeDirectionError> melee_direction(std::uint32_t kind, std::uint32_t aim,
                                                              std::int32_t facing) noexcept {
  if (facing != -1 && facing != 1)
    return std::unexpected(MeleeDirectionError{MeleeDirectionError::Cause::Facing});
  if (aim > 65536u) return std::unexpected(MeleeDirectionError{MeleeDirectionError::Cause::Aim});
  switch (kind) {
    case 1:
      return FixedPair{facing * (1.0_fx).raw(), 0};
    case 2:
    case 4: {
      // Half the aim word is the angle; a tumbet facing left mirrors it.
      const std::uint32_t mirrored = facing < 0 ? 0u - aim : aim;
      const FixedPair d = angle_direction(static_cast<BinaryAngle>((mirrored >> 1) & 0xFFFFu));
      return FixedPair{d.x, -d.y};
    }
    default:
      return FixedPair{};
  }
}

std::string MeleeRowError::message() const {
  switch (cause) {
    case Cause::Key:
      return "The melee row key does not match its kind.";
    case Cause::ByteField:
      return fmt::format("Melee row word {} is above 255.", word);
    case Cause::WordField:
      return fmt::format("Melee row word {} is 65,536 or more.", word);
    case Cause::FixedField:
      return fmt::format("Melee row word {} does not hold its fixed value.", word);
  }
  return "The melee row was refused.";
}

std::optional<std::uint64_t> melee_row_key(std::uint32_t kind) noexcept {
  // The high word of each kind's key; the low word is always 4.
  constexpr std::array<std::uint64_t, 5> kHighWords{1, 3, 4, 8, 2};
  if (kind >= kHighWords.size()) return std::nullopt;
  return (kHighWords[kind] << 32) | 4u;
}

namespace {

// One rule of a kind: the word it checks and what it asks of it.
struct MeleeRowRule {
  enum class Test : std::uint8_t { Byte, Word, Equals };
  std::uint8_t word = 0;  // 1..7
  Test test = Test::Byte;
  std::uint32_t value = 0;  // Equals
};

using RowTest = MeleeRowRule::Test;

// The rules of each kind in the order they are checked; the first that fails gives the code.
constexpr MeleeRowRule kMeleeKind0Rules[] = {
    {1, RowTest::Byte}, {2, RowTest::Byte}, {3, RowTest::Byte}, {4, RowTest::Byte}};
constexpr MeleeRowRule kMeleeKind1Rules[] = {
    {7, RowTest::Word}, {1, RowTest::Equals, 66}, {2, RowTest::Equals, 67}, {3, RowTest::Equals, 503},
    {4, RowTest::Byte}, {5, RowTest::Byte},       {6, RowTest::Byte}};
constexpr MeleeRowRule kMeleeKind2Rules[] = {{1, RowTest::Word}, {3, RowTest::Equals, 63},
                                             {2, RowTest::Byte}, {4, RowTest::Byte},
                                             {5, RowTest::Byte}, {6, RowTest::Byte}};
constexpr MeleeRowRule kMeleeKind3Rules[] = {{1, RowTest::Byte}, {2, RowTest::Byte}, {3, RowTest::Byte}};
constexpr MeleeRowRule kMeleeKind4Rules[] = {{1, RowTest::Byte}, {2, RowTest::Byte}};

std::span<const MeleeRowRule> melee_row_rules(std::uint32_t kind) noexcept {
  switch (kind) {
    case 0:
      return kMeleeKind0Rules;
    case 1:
      return kMeleeKind1Rules;
    case 2:
      return kMeleeKind2Rules;
    case 3:
      return kMeleeKind3Rules;
    default:
      return kMeleeKind4Rules;
  }
}

}  // namespace

std::expected<MeleeRow, MeleeRowError> check_melee_row(const MeleeRow& row, std::uint64_t key) noexcept {
  const std::optional<std::uint64_t> expected_key = melee_row_key(row.kind);
  if (!expected_key || *expected_key != key) return std::unexpected(MeleeRowError{});
  for (const MeleeRowRule& rule : melee_row_rules(row.kind)) {
    const std::uint32_t v = row.words[rule.word - 1u];
    switch (rule.test) {
      case RowTest::Byte:
        if (v > 255u) return std::unexpected(MeleeRowError{MeleeRowError::Cause::ByteField, rule.word});
        break;
      case RowTest::Word:
        if (v >= 65536u) return std::unexpected(MeleeRowError{MeleeRowError::Cause::WordField, rule.word});
        break;
      case RowTest::Equals:
        if (v != rule.value)
          return std::unexpected(MeleeRowError{MeleeRowError::Cause::FixedField, rule.word});
        break;
    }
  }
  return row;
}

void spark_step(SparkState& spark) noexcept {
  spark.phase = strike_add(spark.phase, (0.1_fx).raw());
  spark.total = strike_add(spark.total, strike_mul(6, spark.rate));
  spark.countdown = spark.countdown > 20 ? spark.countdown - 20 : 0;
}

std::int32_t fraction_steps(std::int32_t value, bool clamp) noexcept {
  if (clamp) value = value < 0 ? 0 : (value > 0xFC00 ? 0xFC00 : value);
  const std::int32_t steps = value >> 9;
  if (steps >= 128) return (1.0_fx).raw();
  return steps * 512;
}

std::optional<CheckedStrikeParams> checked_strike_params(const CheckedStrikeParams& params) noexcept {
  if (params.aim > 65536u) return std::nullopt;
  if (params.facing != -1 && params.facing != 1) return std::nullopt;
  if (params.count < 1u || params.count > params.most || params.most > 255u) return std::nullopt;
  return params;
}

}  // namespace zk::sim
