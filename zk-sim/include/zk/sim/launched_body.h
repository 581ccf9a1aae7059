// Launched bodies: the initial physics record of everything that flies, rolls or bounces (built
// from the launching owner and the weapon's launch settings, or from a world object's record), the
// per-tick step of a body's fuses, drift and end conditions, and the two-body velocity exchange.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zk/sim/errors.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/random.h"

namespace zk::sim {

// The weapon's launch profile; percentages and milliseconds.
struct LaunchSettings {
  std::int32_t velocity = 0;
  std::int32_t wind = 0;
  std::int32_t random = 0;
  std::int32_t gravity = 0;
  std::int32_t bounce = 0;  // 0: the owner's default
  std::int32_t friction = 0;
  std::int32_t collision_mask = 0;
  std::int32_t impact_mask = 0;
  std::int32_t primary_fuse = 0;  // 0: the owner's default
  std::int32_t secondary_fuse = 0;
  std::uint8_t late_notice = 0;
  friend bool operator==(const LaunchSettings&, const LaunchSettings&) = default;
};

struct BodyContact {
  std::uint32_t present = 0;
  std::int32_t edge_mask = 8;
  std::int32_t reverse_percent = 0;
  std::int32_t remaining = 0;
  friend bool operator==(const BodyContact&, const BodyContact&) = default;
};

struct BodyMotion {
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t a0 = 0;  // velocity factor
  std::int32_t a4 = 0;  // wind factor
  std::int32_t a8 = 0;  // gravity factor
  std::int32_t b4 = (0.6_fx).raw();
  std::int32_t b8 = 0;  // bounce factor
  std::int32_t bc = 0;  // power or friction factor
  std::int32_t direction = 1;
  friend bool operator==(const BodyMotion&, const BodyMotion&) = default;
};

struct PhysicalBody {
  BodyContact contact{};
  LaunchSettings profile{};
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t mask = 0;
  BodyMotion motion{};
  std::int32_t fuse1 = 0;
  std::int32_t fuse2 = 0;
  std::int32_t angular_velocity = 0;
  std::int32_t angular_phase = 0;
  std::int32_t force = 0;
  std::int32_t sleeping = 0;
  std::int32_t held90 = 0;
  std::int32_t guard_ec = 0;
  std::int32_t impulse94 = kFixedOne.raw();
  std::int32_t wet = 0;
  std::int32_t impact_vx = 0;
  std::int32_t impact_vy = 0;
  std::uint8_t enabled = 1;
  std::uint8_t detonating = 0;
  std::uint8_t removed = 0;
  std::uint8_t notice = 0;
  friend bool operator==(const PhysicalBody&, const PhysicalBody&) = default;
};

struct WorldObjectBody {
  PhysicalBody body{};
  std::uint32_t placed = 0;
  std::uint32_t phase = 0;
  std::uint8_t object_class = 13;
  friend bool operator==(const WorldObjectBody&, const WorldObjectBody&) = default;
};

struct LaunchOwner {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t default_bounce = 0;  // percent
  std::int32_t default_fuse = 0;    // milliseconds
};

struct WorldObjectRecord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  bool has_drop_in_word = false;
};

struct WorldLimits {
  std::int32_t water_line = 0;  // whole-pixel y
};

struct BodyTickOutcome {
  bool finished = false;
  bool sank = false;
  std::optional<std::uint8_t> notice{};  // the late-fuse notice variant 0..2
  bool fuse2_started = false;
  friend bool operator==(const BodyTickOutcome&, const BodyTickOutcome&) = default;
};

// A body whose speeds over both axes sum to less than 0.4 pixels per tick comes to rest, and an
// exchange of momentum smaller than that is applied whole rather than halved.
inline constexpr std::int32_t kRestingSpeed = (0.4_fx).raw();

inline constexpr std::int32_t kWorldObjectFallStartY = (-1024.0_fx).raw();
inline constexpr std::int32_t kWorldObjectCollisionMask = 0xE44200;

[[nodiscard]] PhysicalBody launched_body_params(const LaunchOwner& owner, const LaunchSettings& settings,
                                                std::uint8_t power, std::int32_t kind) noexcept;

[[nodiscard]] WorldObjectBody world_object_body_params(const WorldObjectRecord& record, std::uint8_t power,
                                                       bool placed) noexcept;

// One 20 ms tick of drift (drawing the `play` word), fuses and end conditions.
[[nodiscard]] BodyTickOutcome advance_body_timers(PhysicalBody& body, EngineRandomSet& random,
                                                  const WorldLimits& limits, bool fuse_runs,
                                                  bool second_fuse_holds_while_moving) noexcept;

struct MovingBody {
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t mass = 0;      // 16.16
  std::int32_t friction = 0;  // 16.16; used only of the moving body
  friend bool operator==(const MovingBody&, const MovingBody&) = default;
};

struct ContactResponseError {
  enum class Cause : std::uint8_t { Axis, Division };
  Cause cause = Cause::Axis;
  std::int32_t axis = 0;
  FixedDivisionError division{};

  [[nodiscard]] std::string message() const;
  friend bool operator==(const ContactResponseError&, const ContactResponseError&) = default;
};

struct ContactVelocities {
  MovingBody a{};
  MovingBody b{};
  friend bool operator==(const ContactVelocities&, const ContactVelocities&) = default;
};

// The velocity exchange when a (moving) strikes b along the axis 1..4 (1 and 3 vertical).
[[nodiscard]] std::expected<ContactVelocities, ContactResponseError> two_body_contact_response(
    const MovingBody& a, const MovingBody& b, std::int32_t axis) noexcept;

// What the contact queries of the movement physics know about the bodies they may touch.
struct ContactQueryEntry {
  std::uint32_t kind = 0;  // 0: refers to a physical record
  std::uint64_t record_index = 0;
  std::uint64_t identity = 0;
};
struct ContactQueryRecord {
  std::uint32_t state = 0;  // 2: empty
  std::uint64_t identity = 0;
  bool present = false;
};
struct ContactQueryContext {
  std::span<const ContactQueryEntry> entries{};
  std::optional<std::span<const ContactQueryRecord>> records{};
};

[[nodiscard]] bool contact_entry_is_live(const ContactQueryContext& context, std::size_t index) noexcept;

// The level pair of two whole-pixel values a and b and a word: (a as 16.16, the depth of a below
// b as 16.16 but never negative, 0, the word). The words keep their low 32 bits.
struct LevelPair {
  std::int32_t level = 0;
  std::int32_t depth = 0;
  std::int32_t zero = 0;
  std::uint32_t word = 0;
  friend bool operator==(const LevelPair&, const LevelPair&) = default;
};
[[nodiscard]] LevelPair level_pair(std::int32_t a, std::int32_t b, std::uint32_t word) noexcept;

// What the level body record takes of its source and of its target.
struct LevelSource {
  std::int32_t count = 0;
  bool flag = false;            // set: the speed comes from the count alone
  std::int32_t percentage = 0;  // the height share of the speed
  std::uint32_t word = 0;
};
struct LevelTarget {
  std::int32_t y = 0;       // 16.16
  std::int32_t height = 0;  // 16.16
  std::int32_t count = 0;
  std::array<std::uint8_t, 32> head{};  // the target's first 32 bytes
  std::array<std::uint8_t, 16> next{};  // and the 16 after them
};
inline constexpr std::int32_t kLevelBodyStart = (-208.0_fx).raw();

struct LevelBodyRecord {
  std::int32_t zero = 0;
  std::int32_t y = 0;  // the target's y less its count * 1,024
  std::int32_t start = kLevelBodyStart;
  std::int32_t speed = 0;
  std::uint32_t word = 0;
  std::array<std::uint8_t, 32> head{};
  std::array<std::uint8_t, 16> next{};
  friend bool operator==(const LevelBodyRecord&, const LevelBodyRecord&) = default;
};

// Speed trunc(4 n / 3) as 16.16 for the source's count n, raised (unless the source's flag is set)
// to the source's percentage of the target's height plus 208.0, divided by 100, 145 or 180 as the
// target stands lower.
[[nodiscard]] LevelBodyRecord level_body_record(const LevelSource& source,
                                                const LevelTarget& target) noexcept;

}  // namespace zk::sim
