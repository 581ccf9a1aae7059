// Melee strike records and the checks of melee weapon rows. Close-range weapons and the terrain
// tools hurt and push tumbets through strike boxes: a rectangle near the attacker with a knock-back
// velocity and a few words passed on unchanged, which the engine's melee host applies to the bodies
// inside it. This file holds the builders of those records, the conversion of weapon angles from
// degrees, the direction of a melee kind, the check of a melee weapon definition row, and a few small
// helpers of the same family. Everything here is pure: the caller hands in the positions and draws.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "zk/sim/fixed_point.h"
#include "zk/sim/trig.h"

namespace zk::sim {

// The record's validity byte. The melee host treats kStrikeExclusive as its exclusive flag: it passes
// over the attacker and bodies with their skip flag and applies the strength unreduced. A refused
// record is never applied. Other callers' records with kStrikeGraded include every body and lower the
// strength with distance.
inline constexpr std::uint8_t kStrikeGraded = 0;
inline constexpr std::uint8_t kStrikeExclusive = 1;
inline constexpr std::uint8_t kStrikeRefused = 2;

// The category masks of the words_b pair: the bodies a strike may touch.
inline constexpr std::int32_t kSwingCategories = 0x802600;
inline constexpr std::int32_t kToolCategories = 0x806600;
inline constexpr std::int32_t kShortCategories = 0x2600;

// A strike box handed to the melee host. Positions, extents and velocities are 16.16.
struct MeleeStrikeRecord {
  std::int32_t x = 0;  // the box's reference point
  std::int32_t y = 0;
  // Half-extents: a body is struck when its horizontal distance from the point is below `width`
  // and its vertical distance below `height`.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t strength = 0;  // what each struck body receives
  std::int32_t vx = 0;        // knock-back velocity
  std::int32_t vy = 0;
  std::array<std::int32_t, 2> words_a{};  // passed on unchanged
  std::array<std::int32_t, 2> words_b{};  // passed on unchanged; the second is the category mask
  std::uint8_t valid = kStrikeRefused;

  [[nodiscard]] bool refused() const noexcept { return valid == kStrikeRefused; }
  friend bool operator==(const MeleeStrikeRecord&, const MeleeStrikeRecord&) = default;
};

// The strike words of one weapon.
struct MeleeParams {
  std::int32_t strength = 0;
  std::int32_t power = 0;
  std::int32_t angle_degrees = 0;
  friend bool operator==(const MeleeParams&, const MeleeParams&) = default;
};

// d x 65,536 / 360 as a binary angle, by the exact integer sequence that every peer uses: the
// quotient is truncated toward zero and taken modulo one turn (90 gives 16,384, -90 gives 49,152).
[[nodiscard]] BinaryAngle degrees_to_angle(std::int32_t degrees) noexcept;

// The knock-back velocity of a strike: with (s, -c) the direction of the weapon's angle,
// (sign x trunc(power x s / 10), trunc(power x (-c) / 10)), the products wrapping in 32 bits.
[[nodiscard]] FixedPair strike_velocity(const MeleeParams& params, std::int32_t sign) noexcept;

// The strike builders. Each takes the attacker's position (16.16) and its facing; a facing other
// than -1 or +1 gives a refused record, which carries nothing else.
// A swing: facing x 8 pixels ahead, 16 x 30 pixels, words (8, 68) and (504, 0x802600).
[[nodiscard]] MeleeStrikeRecord swing_strike_record(const MeleeParams& params, std::int32_t x, std::int32_t y,
                                                    std::int32_t facing) noexcept;
// A wide blow centred on the attacker: 24 x 24 pixels, words (4, 68) and (504, 0x802600).
[[nodiscard]] MeleeStrikeRecord wide_strike_record(const MeleeParams& params, std::int32_t x, std::int32_t y,
                                                   std::int32_t facing) noexcept;
// The aimed terrain tool's box: facing x 12 pixels ahead, 12 x 25 pixels, words (7, 23) and
// (0, 0x806600).
[[nodiscard]] MeleeStrikeRecord torch_strike_record(const MeleeParams& params, std::int32_t x, std::int32_t y,
                                                    std::int32_t facing) noexcept;
// A short jab: facing x 6 pixels ahead, 12 x 12 pixels, words (0, 0) and (0, 0x2600).
[[nodiscard]] MeleeStrikeRecord short_strike_record(const MeleeParams& params, std::int32_t x, std::int32_t y,
                                                    std::int32_t facing) noexcept;
// A digging tool's spark at the point: 16 x 16 pixels, words (2, 53) and (0, 0x806600). It has no
// facing: bit 8 of the draw alone sends it to the left (set) or to the right (clear).
[[nodiscard]] MeleeStrikeRecord digging_strike_record(const MeleeParams& params, std::int32_t x,
                                                      std::int32_t y, std::uint32_t draw) noexcept;

// Why a melee direction was refused; the enumerator values are the codes the weapon code reports.
struct MeleeDirectionError {
  enum class Cause : std::uint8_t { Facing = 2, Aim = 3 };
  Cause cause = Cause::Facing;

  [[nodiscard]] std::uint8_t code() const noexcept { return static_cast<std::uint8_t>(cause); }
  [[nodiscard]] std::string message() const;
  friend bool operator==(const MeleeDirectionError&, const MeleeDirectionError&) = default;
};

// The firing direction (16.16) of a melee kind for an aim word (0 straight down .. 65,536 straight
// up) and a facing of -1 or +1: kind 1 strikes straight ahead, kinds 2 and 4 along the aim, mirrored
// for a tumbet facing left; other kinds have no direction.
[[nodiscard]] std::expected<FixedPair, MeleeDirectionError> melee_direction(std::uint32_t kind,
                                                                            std::uint32_t aim,
                                                                            std::int32_t facing) noexcept;

// A melee weapon definition: its kind (0..4) and seven words, numbered 1..7 after the kind.
struct MeleeRow {
  std::uint32_t kind = 0;
  std::array<std::uint32_t, 7> words{};
  friend bool operator==(const MeleeRow&, const MeleeRow&) = default;
};

// Why a melee row was refused; the enumerator values are the codes the weapon code reports.
struct MeleeRowError {
  enum class Cause : std::uint8_t { Key = 0, ByteField = 1, WordField = 2, FixedField = 3 };
  Cause cause = Cause::Key;
  std::uint8_t word = 0;  // the failing word's number (1..7); 0 for Key

  [[nodiscard]] std::uint8_t code() const noexcept { return static_cast<std::uint8_t>(cause); }
  [[nodiscard]] std::string message() const;
  friend bool operator==(const MeleeRowError&, const MeleeRowError&) = default;
};

// The key a row of the kind must be checked with (low word 4, high word by kind), or none for a kind
// outside 0..4.
[[nodiscard]] std::optional<std::uint64_t> melee_row_key(std::uint32_t kind) noexcept;

// The row unchanged when `key` is its kind's key and its words keep the kind's rules.
[[nodiscard]] std::expected<MeleeRow, MeleeRowError> check_melee_row(const MeleeRow& row,
                                                                     std::uint64_t key) noexcept;

// A spark's per-tick state: a 16.16 phase, a rate and its running total, and a millisecond countdown.
struct SparkState {
  std::int32_t phase = 0;
  std::int32_t rate = 0;
  std::int32_t total = 0;
  std::int32_t countdown = 0;
  friend bool operator==(const SparkState&, const SparkState&) = default;
};

// One 20 ms tick: the phase grows by 0.1, the total by 6 x the rate, and the countdown falls by 20
// without going below 0.
void spark_step(SparkState& spark) noexcept;

// `value` rounded down to a whole multiple of 512 (1/128 of 1.0); 128 steps or more give exactly 1.0.
// With `clamp` the value is first limited to 0..0xFC00.
[[nodiscard]] std::int32_t fraction_steps(std::int32_t value, bool clamp) noexcept;

// The parameters of a repeated strike: a box, an aim word, a facing and a count of strikes out of a
// most.
struct CheckedStrikeParams {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t aim = 0;    // at most 65,536
  std::int32_t facing = 1;  // -1 or +1
  std::uint32_t count = 1;  // 1..most
  std::uint32_t most = 1;   // at most 255
  friend bool operator==(const CheckedStrikeParams&, const CheckedStrikeParams&) = default;
};

// The parameters unchanged when the aim, facing and counts are within their bounds; otherwise none.
[[nodiscard]] std::optional<CheckedStrikeParams> checked_strike_params(
    const CheckedStrikeParams& params) noexcept;

}  // namespace zk::sim
