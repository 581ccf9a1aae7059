// Builders and the per-tick step of launched bodies, and the two-body velocity exchange.
#include "zk/sim/launched_body.h"

#include <cstdlib>

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/sim/fixed_point.h"

namespace zk::sim {

// The kind decides only contact.present, direction, b8 and bc; the rest is filled alike. Kind 3
// alone has a contact present and a bounce, and kind 4 alone takes its direction from the owner's
// velocity.
PhysicalBody launched_body_params(const LaunchOwner& owner, const LaunchSettings& settings,
                                  std::uint8_t power, std::int32_t kind) noexcept {
  PhysicalBody b;
  b.contact.present = kind == 3 ? 1u : 0u;
  b.profile = settings;
  b.x = owner.x;
  b.y = owner.y;
  b.vx = owner.vx;
  b.vy = owner.vy;
  b.mask = settings.collision_mask;
  // The velocity is stored in both the body and its motion block, so both copies start equal.
  b.motion.vx = owner.vx;
  b.motion.vy = owner.vy;
  b.motion.a0 = Fixed::from_percent(settings.velocity).raw();
  b.motion.a4 = Fixed::from_percent(settings.wind).raw();
  b.motion.a8 = Fixed::from_percent(settings.gravity).raw();
  b.motion.b4 = (0.6_fx).raw();
  if (kind == 4) {
    b.motion.direction = owner.vx < 0 ? -1 : 1;
    b.motion.b8 = 0;
    b.motion.bc = 0;
  } else if (kind == 3) {
    b.motion.direction = 1;
    // A bounce of 0 means the owner's default, not a body without bounce.
    b.motion.b8 = Fixed::from_percent(settings.bounce != 0 ? settings.bounce : owner.default_bounce).raw();
    // The product is cut to a whole percent before conversion: power 75 with friction 50 gives 37,
    // not 37.5.
    const auto scaled = static_cast<std::int32_t>(static_cast<std::int64_t>(power) * settings.friction / 100);
    b.motion.bc = Fixed::from_percent(scaled).raw();
  } else {
    b.motion.direction = 1;
    b.motion.b8 = 0;
    b.motion.bc = Fixed::from_percent(power).raw();
  }
  // Zero selects the owner's default for the first fuse only; a zero second fuse stays zero.
  b.fuse1 = settings.primary_fuse != 0 ? settings.primary_fuse : owner.default_fuse;
  b.fuse2 = settings.secondary_fuse;
  b.notice = settings.late_notice;
  return b;
}

WorldObjectBody world_object_body_params(const WorldObjectRecord& record, std::uint8_t power,
                                         bool placed) noexcept {
  WorldObjectBody w;
  PhysicalBody& b = w.body;
  b.profile.velocity = 100;
  b.profile.gravity = 100;
  b.profile.collision_mask = kWorldObjectCollisionMask;
  b.motion.a0 = kFixedOne.raw();
  b.motion.a8 = kFixedOne.raw();
  b.motion.a4 = 0;
  b.motion.b4 = (0.6_fx).raw();
  b.motion.b8 = (0.6_fx).raw();
  b.mask = kWorldObjectCollisionMask;
  // An object that is not placed ignores the record's position and starts at x = 0 and the fall
  // height, though its phase below still uses the recorded coordinates.
  b.x = placed ? record.x : 0;
  b.y = placed ? record.y : kWorldObjectFallStartY;
  b.vx = record.vx;
  b.vy = record.vy;
  b.motion.vx = record.vx;
  b.motion.vy = record.vy;
  b.motion.bc = record.has_drop_in_word ? 0 : Fixed::from_percent(power).raw();
  // This follows has_drop_in_word, not the placed argument.
  w.placed = record.has_drop_in_word ? 0u : 1u;
  const std::int64_t sum = static_cast<std::int64_t>(record.x) + record.y;
  // The mask keeps the spread within 0 to 3276 once divided by 20, so the phase stays below one
  // cycle. A sum of 100.0 adds 1280.
  const auto wrapped = static_cast<std::uint32_t>(sum / 256) & 0xFFFFu;
  // Objects start their animation 0.8 of a cycle in, spread by where they lie.
  w.phase = static_cast<std::uint32_t>((0.8_fx).raw()) + wrapped / 20u;
  return w;
}

namespace {
// Counts a fuse down by one tick of 20 ms, never below 0.
std::int32_t count_down(std::int32_t fuse) noexcept {
  return fuse > 20 ? fuse - 20 : 0;
}
}  // namespace

// The order matters: jitter, then fuses, then the notice, then removal, so a body whose fuses have
// run out is removed in the same call that sets detonating.
BodyTickOutcome advance_body_timers(PhysicalBody& body, EngineRandomSet& random, const WorldLimits& limits,
                                    bool fuse_runs, bool second_fuse_holds_while_moving) noexcept {
  BodyTickOutcome out;
  const std::int32_t pct = body.profile.random;
  // A wet body, or one with no velocity and no force, leaves the random state untouched here.
  if (body.wet == 0 && (body.vx != 0 || body.vy != 0 || body.force != 0)) {
    const std::uint32_t s = random.play.state;
    const std::uint32_t d1 = s * kRandomMultiplier + kRandomIncrement;
    // Both values are computed from the same s, and only d2 is stored, so d1 and d2 must be taken
    // before the state is replaced.
    const std::uint32_t d2 = s * 389569705u + 1196435762u;
    random.play.state = d2;
    const auto jitter = [pct](std::uint32_t d) {
      // Bits 8 to 23 are centred on zero, so at 100 percent the jitter spans half a unit either
      // way, and at 10 percent at most 3276 raw units. At 0 percent the state still advances.
      const std::int64_t j = static_cast<std::int64_t>((d >> 8) & 0xFFFFu) - 32768;
      return static_cast<std::int32_t>(j * pct / 100);
    };
    body.vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(body.vx) +
                                        static_cast<std::uint32_t>(jitter(d1)));
    body.vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(body.vy) +
                                        static_cast<std::uint32_t>(jitter(d2)));
  }

  bool fuse1_ran = false;
  if (body.wet == 0) {
    // Reads the velocity after the jitter, so a body moved only by jitter counts as moving.
    const bool moving = body.vx != 0 || body.vy != 0 || body.force != 0 || body.wet != 0;
    // Each call serves one stage. With fuses of 40 and 20, two calls empty the first, the third
    // empties the second and the fourth detonates.
    if (body.fuse1 > 0) {
      body.fuse1 = count_down(body.fuse1);
      fuse1_ran = true;
    } else if (body.fuse2 > 0) {
      if (!(fuse_runs && second_fuse_holds_while_moving && moving)) {
        // Compared before counting down, so the flag marks the call in which the second fuse
        // leaves its full value.
        out.fuse2_started = body.fuse2 == body.profile.secondary_fuse;
        body.fuse2 = count_down(body.fuse2);
      }
    } else {
      body.detonating = 1;
    }
  }
  // A first fuse of 1000 gets here on its 11th tick, at 780. Clearing the notice afterwards keeps
  // later ticks from drawing again.
  if (fuse1_ran && body.fuse1 <= 799 && body.notice == 1) {
    const std::uint32_t s = random.play.draw();
    out.notice = static_cast<std::uint8_t>(((s >> 16) & 0xFFu) % 3u);
    body.notice = 0;
  }

  const auto px = static_cast<std::int16_t>(body.x >> 16);
  // Whole positions from -11539 to 13459 are within bounds; anything outside detonates.
  if (std::abs(static_cast<std::int32_t>(px) - 960) > 12499) body.detonating = 1;

  // Sinking is tested first, so a detonating body below the water line reports sank and not
  // finished.
  if ((body.y >> 16) >= limits.water_line) {
    body.removed = 1;
    out.sank = true;
  } else if (body.detonating != 0) {
    body.removed = 1;
    out.finished = true;
  } else if (body.wet != 0) {
    body.mask = 0x400000;
  }
  return out;
}

std::string ContactResponseError::message() const {
  if (cause == Cause::Axis) return fmt::format("contact axis {} is outside 1..4", axis);
  return division.message();
}

namespace {
int sign_of(std::int32_t v) noexcept {
  return (v > 0) - (v < 0);
}
std::int64_t wide_magnitude(std::int32_t v) noexcept {
  // Widening before the negation lets INT32_MIN through without overflow.
  return v < 0 ? -static_cast<std::int64_t>(v) : v;
}
std::int32_t fixed_product(std::int32_t a, std::int32_t b) noexcept {
  return (Fixed::from_raw(a) * Fixed::from_raw(b)).raw();
}
void stop_if_slow(MovingBody& m) noexcept {
  // The sum of both components is tested, and both are cleared together.
  if (wide_magnitude(m.vx) + wide_magnitude(m.vy) < kRestingSpeed) {
    m.vx = 0;
    m.vy = 0;
  }
}
}  // namespace

std::expected<ContactVelocities, ContactResponseError> two_body_contact_response(const MovingBody& a,
                                                                                 const MovingBody& b,
                                                                                 std::int32_t axis) noexcept {
  if (axis < 1 || axis > 4)
    return std::unexpected(ContactResponseError{ContactResponseError::Cause::Axis, axis, {}});
  // Axes 1 and 3 exchange along y, 2 and 4 along x. The references point into the output copies,
  // so the inputs remain unchanged.
  const bool vertical = axis == 1 || axis == 3;
  ContactVelocities out{a, b};
  std::int32_t& an = vertical ? out.a.vy : out.a.vx;
  std::int32_t& bn = vertical ? out.b.vy : out.b.vx;
  std::int32_t& bt = vertical ? out.b.vx : out.b.vy;
  const std::int32_t pa = fixed_product(an, a.mass);
  const std::int32_t pb = fixed_product(bn, b.mass);
  // Only b's sideways speed is damped, using a's friction.
  std::int32_t bt_damped = fixed_product(bt, a.friction);
  if (wide_magnitude(bt_damped) < kRestingSpeed) bt_damped = 0;

  // When both momenta share a sign and b is no faster than a along the axis, no exchange happens
  // and the resting test is skipped.
  if (sign_of(pa) == sign_of(pb) && wide_magnitude(bn) <= wide_magnitude(an)) {
    bt = bt_damped;
    return out;
  }
  std::int32_t d = static_cast<std::int32_t>(static_cast<std::int64_t>(pb) - pa);
  // Halving gives each body half the total momentum: with masses of 1.0 and velocities 4.0 and
  // -2.0, d is -6.0, then -3.0, and both end at 1.0. Below the resting speed d stays whole, so the
  // momenta swap instead.
  if (wide_magnitude(d) >= kRestingSpeed) d >>= 1;
  const auto division_failed = [axis](FixedDivisionError e) {
    return ContactResponseError{ContactResponseError::Cause::Division, axis, e};
  };
  const Fixed dva = ZK_TRY_WITH(fixed_div(Fixed::from_raw(d), Fixed::from_raw(a.mass)), division_failed);
  const Fixed dvb = ZK_TRY_WITH(fixed_div(Fixed::from_raw(d), Fixed::from_raw(b.mass)), division_failed);
  an = (Fixed::from_raw(an) + dva).raw();
  bn = (Fixed::from_raw(bn) - dvb).raw();
  bt = bt_damped;
  stop_if_slow(out.a);
  stop_if_slow(out.b);
  return out;
}

bool contact_entry_is_live(const ContactQueryContext& context, std::size_t index) noexcept {
  if (index >= context.entries.size()) return false;
  const ContactQueryEntry& e = context.entries[index];
  // Entries of another kind, or a context without records, need only a valid index.
  if (e.kind != 0 || !context.records) return true;
  const auto& records = *context.records;
  if (e.record_index >= records.size()) return false;
  const ContactQueryRecord& r = records[e.record_index];
  // The identity must match as well, so an entry does not count as live when its record index now
  // holds a different identity.
  return r.state != 2 && r.identity == e.identity && r.present;
}

LevelPair level_pair(std::int32_t a, std::int32_t b, std::uint32_t word) noexcept {
  // The depth is a - b in 16.16, floored at zero: 5 and 3 give 2.0, while 3 and 5 give 0.
  const std::int64_t depth = (static_cast<std::int64_t>(a) - b) * Fixed::kRawOne;
  return LevelPair{Fixed::from_int(a).raw(),
                   depth > 0 ? static_cast<std::int32_t>(static_cast<std::uint64_t>(depth)) : 0, 0, word};
}

LevelBodyRecord level_body_record(const LevelSource& source, const LevelTarget& target) noexcept {
  // Four thirds of the count, cut to a whole number before scaling: 10 gives 13.0.
  const std::int64_t whole = static_cast<std::int64_t>(4) * source.count / 3;
  auto speed = static_cast<std::int32_t>(static_cast<std::uint64_t>(whole * Fixed::kRawOne));
  if (!source.flag) {
    const std::int64_t h = target.height;
    // The first limit looks at whole units, so 231.9 still divides by 100. At height 192 and 100
    // percent, raised is 192 + 208 = 400.0; it replaces the count-based speed only when larger.
    const std::int64_t divisor = (h >> 16) <= 231 ? 100 : (h < (464.0_fx).raw() ? 145 : 180);
    const std::int64_t share = static_cast<std::int64_t>(source.percentage) * Fixed::kRawOne / divisor;
    const auto raised =
        static_cast<std::int32_t>(static_cast<std::uint64_t>((share * (h + (208.0_fx).raw())) >> 16));
    if (raised > speed) speed = raised;
  }
  LevelBodyRecord out;
  // Each target count lowers y by 1024 raw units, a 64th of a unit, with unsigned wrapping.
  out.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(target.y) -
                                    static_cast<std::uint32_t>(target.count) * 1024u);
  out.speed = speed;
  out.word = source.word;
  out.head = target.head;
  out.next = target.next;
  return out;
}

}  // namespace zk::sim
