// Launch, aim and impulse rules that the weapon, control and death-scene steps call: the push of a
// blast on a body, the scatter of a child projectile, the charge-and-launch cycle of a throw, the
// stepped aims of weapons whose aim moves in fixed steps, the spin of a rolling body and the
// velocity a jump leaves the ground with. They keep no state of their own; everything they change
// is handed to them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "zk/sim/actor_slot.h"
#include "zk/sim/errors.h"
#include "zk/sim/random.h"
#include "zk/sim/trig.h"

namespace zk::sim {

// A body that a blast pushes: its position, the share of the blast it has taken so far (16.16,
// at most 65,535) and the velocity the blast gives it.
struct BlastBody {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t blast_fraction = 0;
  std::int32_t push_vx = 0;
  std::int32_t push_vy = 0;
  friend bool operator==(const BlastBody&, const BlastBody&) = default;
};

enum class BlastPushStatus : std::uint8_t { NoEffect, Applied, Overflow };

// Pushes the body with a blast of `strength` centred at (bx, by) (16.16). The reach is
// strength x 10 pixels measured along both axes; the body changes only when the status is Applied.
[[nodiscard]] BlastPushStatus blast_push(BlastBody& body, std::int32_t strength, std::int32_t bx,
                                         std::int32_t by) noexcept;

// How the children of a cluster weapon leave their parent.
struct ScatterSetting {
  std::int32_t speed_percent = 0;
  std::int32_t variation_percent = 0;
  std::int32_t angle_degrees = 0;  // negative: away from the parent's direction of travel
  std::int32_t spread_degrees = 0;
  std::uint32_t count = 0;
};

struct ChildLaunch {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::uint32_t child = 0;
  friend bool operator==(const ChildLaunch&, const ChildLaunch&) = default;
};

// The launch of child `child` (counted from 1), drawing twice from the `play` word; nothing, and no
// draw, when the number lies outside 1 to the setting's count.
[[nodiscard]] std::optional<ChildLaunch> scatter_child(const ScatterSetting& setting, std::uint32_t child,
                                                       FixedPair position, FixedPair velocity,
                                                       EngineRandomSet& random) noexcept;

// The state of a charged throw. `phase` is the aim word (0 straight down to 65,536 straight up).
struct LaunchState {
  std::int32_t phase = 0;
  std::uint8_t state = 0;  // 0 idle, 1 charging, 2 launching, 3 after the launch, 4 finishing
  std::int32_t countdown = 0;
  std::int32_t charge = 0;
  std::uint8_t fuse_count = 0;
  bool long_life = false;
  friend bool operator==(const LaunchState&, const LaunchState&) = default;
};

struct LaunchRecord {
  std::uint32_t identity = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::uint32_t payload = 0;
  std::int32_t life_ticks = 0;
  std::int32_t fuse_ms = 0;
  friend bool operator==(const LaunchRecord&, const LaunchRecord&) = default;
};

enum class LaunchStepKind : std::uint8_t { Idle, Pending, Launched, Finished };

struct LaunchStep {
  LaunchStepKind kind = LaunchStepKind::Idle;
  LaunchRecord launch{};  // Launched only
  friend bool operator==(const LaunchStep&, const LaunchStep&) = default;
};

// Charge grows by 873 a tick; after a full charge and one tick of countdown the throw launches in
// the launcher's facing, and the cycle runs out through states 3 and 4.
[[nodiscard]] LaunchStep charge_and_launch_step(LaunchState& launch, std::uint32_t weapon_kind,
                                                std::uint32_t identity, FixedPair launcher,
                                                std::int32_t facing_sign, std::uint32_t payload,
                                                EngineRandomSet& random) noexcept;

// An aim beyond 1.0 handed to a stepped aim.
struct AimRangeError {
  std::int32_t aim = 0;
  [[nodiscard]] std::string message() const;
  friend bool operator==(const AimRangeError&, const AimRangeError&) = default;
};

// Repeat guards of two aim keys: a key acts only while its guard is 0 and then blocks itself for
// 16 ticks; the guards count down elsewhere.
struct AimGuards {
  std::int32_t first = 0;
  std::int32_t second = 0;
  friend bool operator==(const AimGuards&, const AimGuards&) = default;
};

inline constexpr std::int32_t kSextantWeapon = 25;

// The aim of the weapon that rests on three positions (21,504, 32,768 or 43,520): the down key
// (guard `first`) moves one position down, else the up key (guard `second`) one up. Other weapon
// kinds keep the aim.
[[nodiscard]] std::expected<std::int32_t, AimRangeError> step_sextant_aim(std::uint32_t weapon_kind,
                                                                          std::int32_t aim, bool down_key,
                                                                          bool up_key, AimGuards& guards);

// The stepped aims of kinds 13 to 16 and 28: `now_key` (guard `second`) raises the aim and
// `before_key` (guard `first`) lowers it; both keys alike leave it unchanged. Another kind breaks
// the caller's invariant.
[[nodiscard]] std::expected<std::int32_t, AimRangeError> step_stepped_aim(std::uint32_t weapon_kind,
                                                                          std::int32_t aim, bool now_key,
                                                                          bool before_key, AimGuards& guards);

// A rolling body: its velocity, its radius (16.16), its spin angle and the increment and angle it
// keeps when it has no radius.
struct RollingBody {
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t radius = 0;
  std::int32_t angle = 0;
  std::int32_t fallback_increment = 0;
  std::int32_t fallback_angle = 0;
};

struct SpinStep {
  std::int32_t increment = 0;
  std::int32_t angle = 0;
  friend bool operator==(const SpinStep&, const SpinStep&) = default;
};

// The spin of one tick: the distance travelled over the circumference. A circumference of 0 is
// `DenominatorZero`, an increment beyond 32 bits `QuotientOverflow`.
[[nodiscard]] std::expected<SpinStep, FixedDivisionError> rolling_spin_step(const RollingBody& body) noexcept;

// The take-off of a wound-up jump (`jump_kind` 1 forward, -1 high forward, 0 vertical, with
// `backflip` for a backflip): the angle above the horizontal it leaves at, in angle units.
// Unless the body is held, the record's velocity grows by the launch velocity.
[[nodiscard]] std::int32_t apply_jump_launch(MovementRecord& record, std::uint32_t jump_boost) noexcept;

}  // namespace zk::sim
