// Launch, aim and impulse rules. All products are formed in 64 bits; shifts of signed values are
// arithmetic (floor) and divisions truncate toward zero, as everywhere in the simulation.
#include "zk/sim/launch.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/sim/fixed_point.h"

namespace zk::sim {

namespace {

constexpr std::int64_t kOne = kFixedOne.raw();

// The low 32 bits of a wider value, as the simulation's words keep it.
constexpr std::int32_t word(std::int64_t v) noexcept {
  // Narrowing goes through unsigned types, so a value outside 32 bits wraps modulo 2^32 instead of
  // saturating; 0x180000000 becomes INT32_MIN.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

constexpr std::int64_t magnitude(std::int64_t v) noexcept {
  return v < 0 ? -v : v;
}

constexpr bool lands_on_launcher(std::uint32_t weapon_kind) noexcept {
  // charge_and_launch_step asks this twice, for the starting position and for the wait after the
  // launch, so adding a kind here changes both.
  return (weapon_kind >= 5 && weapon_kind <= 8) || weapon_kind == 33 || weapon_kind == 34 ||
         weapon_kind == 37;
}

// Base angle in degrees pointing away from the dominant direction of travel; a tie counts as
// horizontal.
std::int32_t away_from_travel(FixedPair velocity) noexcept {
  const std::int64_t ax = magnitude(velocity.x);
  const std::int64_t ay = magnitude(velocity.y);
  // A body at rest falls through to the horizontal case and gets 270, the same as one moving
  // toward positive x.
  if (ay > ax) return velocity.y > 0 ? 0 : 180;
  return velocity.x < 0 ? 90 : 270;
}

constexpr std::int32_t kRepeatGuardTicks = 16;
constexpr std::int32_t kAimMultiple = 512;

std::int32_t round_down_to_aim_multiple(std::int32_t aim) noexcept {
  // Clearing the low bits works only while the multiple is a power of two. 10922 becomes 10752,
  // and a negative aim moves away from zero.
  return aim & ~(kAimMultiple - 1);
}

// The jump angles the launch uses, with their (sin, cos) in 16.16.
struct LaunchAngle {
  std::int32_t angle;
  std::int32_t sin;
  std::int32_t cos;
};
constexpr std::array<LaunchAngle, 4> kLaunchAngles{{
    {10922, 0xDDB1, 0x8003},  // 60 degrees
    {14563, 0xFC1B, 0x2C77},  // 80 degrees
    {15728, 0xFF7E, 0x1017},  // 86.4 degrees
    {16384, 0x10000, 0},      // 90 degrees
}};

// Matches by exact equality, so a new take-off angle in apply_jump_launch needs its own row in the
// table.
const LaunchAngle& launch_angle(std::int32_t angle) noexcept {
  for (const LaunchAngle& a : kLaunchAngles) {
    if (a.angle == angle) return a;
  }
  ZK_CHECK(false, "jump launch angle is one of the four take-off angles");
  return kLaunchAngles[0];
}

}  // namespace

BlastPushStatus blast_push(BlastBody& body, std::int32_t strength, std::int32_t bx,
                           std::int32_t by) noexcept {
  // The reach is ten units per point of strength, and distance is measured as |dx| + |dy|. With
  // strength 50 and offsets of 150 and 100 units, r is 500 units, e is 250, f is 0.5 and g is 25.
  const std::int64_t r = static_cast<std::int64_t>(strength) * 10 * kOne;
  const std::int32_t dx = word(static_cast<std::int64_t>(body.x) - bx);
  const std::int32_t dy = word(static_cast<std::int64_t>(body.y) - by);
  const std::int64_t e = magnitude(dx) + magnitude(dy);
  // This keeps r out of the division when it is zero and also rejects a negative strength, since e
  // is then greater than r. A body exactly at the reach passes with f = 0.
  if (r == 0 || e == 0 || e > r) return BlastPushStatus::NoEffect;
  const std::int64_t f = (r - e) * kOne / r;
  if (f > std::numeric_limits<std::int32_t>::max() || f < std::numeric_limits<std::int32_t>::min())
    return BlastPushStatus::Overflow;
  const std::int64_t g = (static_cast<std::int64_t>(strength) * f) >> 16;
  const std::int64_t fraction = static_cast<std::int64_t>(body.blast_fraction) + g * kOne / 100;
  // Only the upper end is capped, just below 1.0. In the example above, g = 25 adds 16384, a
  // quarter.
  body.blast_fraction = static_cast<std::int32_t>(std::min<std::int64_t>(fraction, 0xFFFF));
  // Without a direction the push stays as it was, but the blast fraction has already grown and the
  // result is still Applied.
  if (const auto direction = fixed_direction(dx, dy)) {
    body.push_vx = word(body.push_vx + g * direction->unit_x / 2);
    body.push_vy = word(body.push_vy + g * direction->unit_y / 2);
  }
  return BlastPushStatus::Applied;
}

std::optional<ChildLaunch> scatter_child(const ScatterSetting& setting, std::uint32_t child,
                                         FixedPair position, FixedPair velocity,
                                         EngineRandomSet& random) noexcept {
  // Children are numbered from 1. A rejected number returns before the draws, so it leaves the
  // random state alone.
  if (child < 1 || child > setting.count) return std::nullopt;
  const std::int32_t base = setting.angle_degrees < 0 ? away_from_travel(velocity) : setting.angle_degrees;
  // The first draw sets the speed and the second the angle; swapping them would change the outcome
  // for the same random state.
  const std::uint32_t d1 = random.play.draw();
  const std::uint32_t d2 = random.play.draw();
  // Variation only slows a child down. With speed 50 and variation 20, v is 32768 and m is 6553,
  // so speed runs from 26215 to 32767.
  const std::int64_t v = static_cast<std::int64_t>(setting.speed_percent) * kOne / 100;
  const std::int64_t m = v * setting.variation_percent / 100;
  const std::int64_t speed = v - m + ((static_cast<std::int64_t>(d1 & 0xFFFFu) * m) >> 16);
  // A full circle is 65536, and the spread is the whole width centred on the base: 60 degrees
  // turns the child by at most 5461 either way, about 30 degrees.
  const std::int64_t turn = static_cast<std::int64_t>(base) * 65536 / 360 +
                            (static_cast<std::int64_t>(d2 & 0xFFFFu) - 32768) * setting.spread_degrees / 360;
  const FixedPair u = angle_direction(static_cast<BinaryAngle>(static_cast<std::uint64_t>(turn)));
  ChildLaunch launch;
  launch.x = word(static_cast<std::int64_t>(position.x) + 8ll * u.x);
  launch.y = word(static_cast<std::int64_t>(position.y) + 20ll * u.y);
  launch.vx = word(24 * ((static_cast<std::int64_t>(u.x) * speed) >> 16));
  // Negating before the shift and again after it rounds the y product up, while x rounds down.
  // Cancelling the two signs would alter results: a product of 65537 gives 48 here, not 24.
  launch.vy = word(-24 * ((-static_cast<std::int64_t>(u.y) * speed) >> 16));
  launch.child = child;
  return launch;
}

LaunchStep charge_and_launch_step(LaunchState& launch, std::uint32_t weapon_kind, std::uint32_t identity,
                                  FixedPair launcher, std::int32_t facing_sign, std::uint32_t payload,
                                  EngineRandomSet& random) noexcept {
  // Each call handles one state and at most moves to the next: 1 charges, 2 waits and launches, 3
  // waits again, 4 reports Finished and resets to 0. Other values are idle.
  switch (launch.state) {
    case 1:
      // From zero, the 76th call passes 0xFFFF (76 * 873 = 66348) and pins the charge to exactly
      // 1.0. The next call uses up the countdown and the one after it launches.
      launch.charge = word(static_cast<std::int64_t>(launch.charge) + 873);
      if (launch.charge > 0xFFFF) {
        launch.charge = 0x10000;
        launch.countdown = 1;
        launch.state = 2;
      }
      return {LaunchStepKind::Pending, {}};
    case 2: {
      if (launch.countdown != 0) {
        --launch.countdown;
        return {LaunchStepKind::Pending, {}};
      }
      // The draw keeps the play word in step with the other throws; its value is not used.
      (void)random.play.draw();
      // A negative facing measures the same angle the other way round the circle: phase 32768
      // gives 16384 or 49152. A facing of 0 counts as positive.
      const std::int64_t turn = facing_sign >= 0 ? launch.phase / 2 : (131072ll - launch.phase) / 2;
      const FixedPair u = angle_direction(static_cast<BinaryAngle>(static_cast<std::uint64_t>(turn)));
      LaunchRecord record;
      record.identity = identity;
      if (lands_on_launcher(weapon_kind)) {
        record.x = launcher.x;
        record.y = launcher.y;
      } else {
        record.x = word(static_cast<std::int64_t>(launcher.x) + 14ll * u.x);
        record.y = word(static_cast<std::int64_t>(launcher.y) - 14ll * u.y);
      }
      // The shift comes before the factor 24, so both velocity components are multiples of 24 raw
      // units. A full charge of 0x10000 leaves the direction unscaled.
      record.vx = word(24 * ((static_cast<std::int64_t>(u.x) * launch.charge) >> 16));
      record.vy =
          word(24 * ((static_cast<std::int64_t>(launch.charge) * -static_cast<std::int64_t>(u.y)) >> 16));
      record.payload = payload;
      record.life_ticks = launch.long_life ? 60 : 30;
      // Counts 0 to 4 give 1000 to 5000 ms; from 5 upward the fuse is 0.
      record.fuse_ms = launch.fuse_count < 5 ? (launch.fuse_count + 1) * 1000 : 0;
      launch.state = 3;
      // With 5, state 3 lasts six calls, five to count down and one to move on; with 0 it lasts
      // one.
      launch.countdown = lands_on_launcher(weapon_kind) ? 5 : 0;
      return {LaunchStepKind::Launched, record};
    }
    case 3:
      if (launch.countdown == 0) {
        launch.state = 4;
      } else {
        --launch.countdown;
      }
      return {LaunchStepKind::Pending, {}};
    case 4:
      launch.state = 0;
      return {LaunchStepKind::Finished, {}};
    default:
      return {LaunchStepKind::Idle, {}};
  }
}

std::string AimRangeError::message() const {
  return fmt::format("aim {:#x} exceeds 1.0", static_cast<std::uint32_t>(aim));
}

std::expected<std::int32_t, AimRangeError> step_sextant_aim(std::uint32_t weapon_kind, std::int32_t aim,
                                                            bool down_key, bool up_key, AimGuards& guards) {
  // Other weapons get their aim back before the range check, so this function reports no error for
  // them.
  if (weapon_kind != kSextantWeapon) return aim;
  if (aim > kFixedOne.raw()) return std::unexpected(AimRangeError{aim});
  std::int64_t a = aim;
  // A key acts only while its guard is zero, then sets it to 16; this function does not lower the
  // guards. When both keys are free to act, down wins.
  if (down_key && guards.first == 0) {
    guards.first = kRepeatGuardTicks;
    a -= 10922;
  } else if (up_key && guards.second == 0) {
    guards.second = kRepeatGuardTicks;
    a += 13107;
  }
  // The aim snaps to the nearest sixth between 2/6 and 4/6 even without a key, leaving 21504,
  // 32768 or 43520 after rounding. Up from 21504 gives 34611, which snaps to k = 3 and 32768.
  const std::int64_t k = std::clamp<std::int64_t>((a * 6 + 32768) >> 16, 2, 4);
  return round_down_to_aim_multiple(static_cast<std::int32_t>(k * kOne / 6));
}

std::expected<std::int32_t, AimRangeError> step_stepped_aim(std::uint32_t weapon_kind, std::int32_t aim,
                                                            bool now_key, bool before_key,
                                                            AimGuards& guards) {
  if (aim > kFixedOne.raw()) return std::unexpected(AimRangeError{aim});
  // With equal keys the aim comes back unrounded, and the weapon kind is not checked.
  if (now_key == before_key) return aim;
  std::int64_t a = aim;
  switch (weapon_kind) {
    case 13:
    case 14:
    case 16:
      return aim;
    case 15: {
      constexpr std::int64_t kQuarter = 16384;
      if (before_key && guards.first == 0) {
        guards.first = kRepeatGuardTicks;
        a -= kQuarter;
      } else if (now_key && guards.second == 0) {
        guards.second = kRepeatGuardTicks;
        a += kQuarter;
      }
      // Snaps to the nearest quarter even when a guard blocked the step: 20000 becomes 16384.
      // Steps past either end are brought back by the final clamp.
      a = ((a + kQuarter / 2) >> 14) << 14;
      break;
    }
    case 28:
      // The later subtraction of 512 applies to both keys, so adding 1024 makes a net step of
      // +512. Results stay between 32768 and 55296, the latter being 55705 rounded down.
      if (now_key) a += 1024;
      a = a >= 33281 ? a - 512 : 32768;
      a = std::min<std::int64_t>(a, 55705);
      break;
    default:
      ZK_CHECK(false, "stepped aim weapon kind is 13 to 16 or 28");
      return aim;
  }
  return round_down_to_aim_multiple(static_cast<std::int32_t>(std::clamp<std::int64_t>(a, 0, kOne)));
}

std::expected<SpinStep, FixedDivisionError> rolling_spin_step(const RollingBody& body) noexcept {
  if (body.radius == 0) return SpinStep{body.fallback_increment, body.fallback_angle};
  // The factor is about 6.2832 in 16.16, so c is the circumference. Radii beyond roughly 5215
  // units no longer fit and are reported as overflow.
  const std::int64_t c = (static_cast<std::int64_t>(body.radius) * 411774) >> 16;
  if (c == 0) return std::unexpected(FixedDivisionError{FixedDivisionError::Cause::DenominatorZero});
  if (c > std::numeric_limits<std::int32_t>::max() || c < std::numeric_limits<std::int32_t>::min())
    return std::unexpected(FixedDivisionError{FixedDivisionError::Cause::QuotientOverflow});
  // Vertical motion counts for a third, and the sign comes from vx alone, so a body moving
  // straight up or down spins positively.
  const std::int64_t travelled = std::max(magnitude(body.vx), magnitude(body.vy) / 3);
  const std::int64_t distance = body.vx < 0 ? -travelled : travelled;
  // The increment is in turns, 16.16: radius 10 units and vx of 2 units give 2086. It must fit 32
  // bits, whereas the resulting angle may wrap.
  const std::int64_t increment = distance * kOne / c;
  if (increment > std::numeric_limits<std::int32_t>::max() ||
      increment < std::numeric_limits<std::int32_t>::min())
    return std::unexpected(FixedDivisionError{FixedDivisionError::Cause::QuotientOverflow});
  return SpinStep{static_cast<std::int32_t>(increment),
                  word(static_cast<std::int64_t>(body.angle) + increment)};
}

std::int32_t apply_jump_launch(MovementRecord& record, std::uint32_t jump_boost) noexcept {
  const std::int32_t k = record.jump_kind;
  const bool backflip = k == 0 && record.backflip != 0;
  std::int64_t s = (4.5_fx).raw();
  std::int32_t d = backflip ? 15728 : 16384;
  if (jump_boost != 0 && record.fast_jump_block == 0 && !backflip) {
    s = (6.75_fx).raw();
    d = 16384;
  }
  const std::int32_t angle = k > 0 ? 10922 : (k < 0 ? 14563 : d);
  // A held body keeps its velocity, but the caller still receives the angle.
  if (record.body_held == 0) {
    const LaunchAngle& a = launch_angle(angle);
    // Shifting before applying the facing gives h the same size for a facing of 1 or -1. A
    // positive jump kind moves along the facing, the others against it; at 90 degrees the cosine
    // is 0, so h vanishes.
    std::int64_t h = ((s * a.cos) >> 16) * record.facing;
    if (backflip) h = (3 * h) / 2;
    record.vx = word(record.vx + ((static_cast<std::int64_t>(record.motion_scale) * (k > 0 ? h : -h)) >> 16));
    std::int64_t v = (s * a.sin) >> 16;
    if (backflip) v = v + v / 2;
    // Upward is negative y, and the launch is added to the existing velocity rather than replacing
    // it.
    record.vy = word(record.vy + ((static_cast<std::int64_t>(record.motion_scale) * -v) >> 16));
  }
  return angle;
}

}  // namespace zk::sim
