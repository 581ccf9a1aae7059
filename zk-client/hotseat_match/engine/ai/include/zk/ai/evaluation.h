// The computer player's evaluation of one offered weapon: whether there is a worthwhile way to use
// it now and how (where to stand, which way to face, where to aim, what it is expected to achieve),
// with the blast value estimate every branch scores with, the footing probe, the standing check and
// the throw search of the thrown weapons.
//
// The evaluation reads the AiWorld and changes only the random word it is handed and the navigation
// record's alternate routes (the retreat of a placed weapon). Every search is bounded: at most 128
// route points, about ten sampled per target, at most 10 flight times per point for a throw, at most
// the weapon's range (or the world's height) in march steps for a ray, so the cost of one evaluation
// is bounded per tick.
//
// The option's 18 data words (engine::CpuEvaluation::words) are laid out so that the engine's planner
// takes them up and the option order of the simulation scores them (it reads the enemy value, the
// own value and then data words 0 to 15). Word 0 is always the planner's tag. By kind:
//   1 placed:  1 radius, 2 damage, 5 facing, 6 route, 7 retreat route (alternate table),
//              8/9 placement point, 10/11 retreat point;
//   2 firearm: 1 range, 2 radius, 3 march length, 4/5 stand point, 6/7 impact, 8/9 aim point,
//              10 aim, 11 facing, 12 route;
//   3 thrown:  1 flight time, 2 power q, 3 ticks wanted, 4 ticks flown, 5/6 stand point, 7/8 end
//              point, 9/10 aim point, 11/12 launch velocity, 13 aim, 14 power, 15 mean deviation,
//              16 facing, 17 route;
//   4 strike:  1 radius, 2 damage, 3/4 stand point, 5/6 impact, 7/8 target, 9/10 strike point,
//              11 further word, 12 route;
//   5 melee:   1 reach, 2 hits, 3/4 and 6/7 stand point, 8 facing, 9 route.
// Positions are 16.16; aims are the tumbet's aim words (0 down, 65,536 up).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "zk/ai/world.h"
#include "zk/base/text_error.h"
#include "zk/engine/cpu_modes.h"

namespace zk::configuration {
struct CpuSettings;
struct CpuWeaponDescriptor;
}  // namespace zk::configuration

namespace zk::ai {

inline constexpr std::string_view kNoDescriptorText = "CPU evaluator has no checked current descriptor.";
inline constexpr std::string_view kPlacedOwnerText = "CPU placed evaluator lost its owner.";
inline constexpr std::string_view kMeleeGravityText = "CPU melee predictor has an unsupported gravity input.";

// Option kinds.
inline constexpr std::uint8_t kOptionNone = 0;
inline constexpr std::uint8_t kOptionPlaced = 1;
inline constexpr std::uint8_t kOptionFirearm = 2;
inline constexpr std::uint8_t kOptionThrown = 3;
inline constexpr std::uint8_t kOptionStrike = 4;
inline constexpr std::uint8_t kOptionMelee = 5;

// The evaluation class of a GAME slot (kOptionNone: not evaluated).
[[nodiscard]] std::uint8_t evaluation_class(std::uint8_t weapon) noexcept;

// Route sampling: stride max(n / 10, 1).
[[nodiscard]] std::size_t route_sample_stride(std::size_t points) noexcept;

// ---------------------------------------------------------------------------------------------
// Blast value.

struct BlastValue {
  std::int32_t enemy = 0;
  std::int32_t own = 0;
  friend bool operator==(const BlastValue&, const BlastValue&) = default;
};

struct BlastQuery {
  engine::CpuPoint point{};  // 16.16
  std::int32_t radius = 0;   // whole pixels
  std::int32_t max_damage = 0;
  bool skip_moving = false;                        // tumbets whose state has bit 0 set are left out
  std::optional<engine::CpuPoint> moved_position;  // tumbets whose state is not 0 stand here
  std::uint8_t level = 100;                        // 1 ..= 100
};

// What a blast at the point is worth against the enemies and against the acting team, by the
// Manhattan distance to each tumbet and the height above the lower limit.
[[nodiscard]] BlastValue estimate_blast_value(const AiWorld& world, const BlastQuery& query);

// ---------------------------------------------------------------------------------------------
// Footing and standing.

enum class FootingResult : std::int8_t { Drop = -1, Wall = 0, Standing = 1 };
struct FootingStep {
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  FootingResult result = FootingResult::Wall;
  friend bool operator==(const FootingStep&, const FootingStep&) = default;
};

// One step of dx (16.16) sideways from (x, y), asked of the contact views: free at (x + dx, y), the
// first covered pixel of the 8 below puts the tumbet one pixel above it (none: a drop); covered
// there, the first free pixel of the 8 above (none: a wall, with the x from before the step).
[[nodiscard]] std::expected<FootingStep, base::TextError> ai_find_footing(
    AiWorld& world, std::int32_t x, std::int32_t y, std::int32_t dx, std::optional<engine::CpuPoint> start,
    std::optional<std::uint32_t> categories);

// ---------------------------------------------------------------------------------------------
// Melee reach.

// The height (whole pixels) a melee hit of power percentage `percent` reaches against the world's
// gravity, plus 15: a vertical speed of percent x 6 / 100 pixels per tick that gravity takes down to
// below one unit. 15 for a percentage of 0 or less; refused for a gravity below one unit. Computed in
// closed form over 128 bits, so that a weak gravity neither loops long nor overflows; the result
// saturates at the 32-bit range.
[[nodiscard]] std::expected<std::int32_t, base::TextError> melee_reach(std::int32_t percent,
                                                                       std::int32_t gravity);

// ---------------------------------------------------------------------------------------------
// Throw search.

inline constexpr std::int64_t kThrowMinimumSpeed = 167'616;    // 16.16 pixels per tick
inline constexpr std::int64_t kThrowMaximumSpeed = 1'592'351;  // 16.16 pixels per tick
inline constexpr std::int64_t kThrowPowerUnit = 20'952;        // one step of the power q

// The launch quantised to the power q (8 ..= 75) and one of 256 directions a turn, with the velocity
// the simulation flies (the unit direction times q power units). None outside the speed range.
struct QuantisedLaunch {
  std::int32_t power = 0;       // q
  std::uint16_t direction = 0;  // binary angle, a multiple of 256
  std::int32_t vx = 0;          // 16.16 pixels per tick
  std::int32_t vy = 0;
  friend bool operator==(const QuantisedLaunch&, const QuantisedLaunch&) = default;
};
[[nodiscard]] std::optional<QuantisedLaunch> quantise_launch(std::int64_t vx, std::int64_t vy) noexcept;

// One candidate throw's flight against the world's 3 x 3 grid test (AiWorld::ai_grid_blocked): from
// (x, y) at velocity (vx, vy), the pull (gx, gy) added to the velocity before each tick's move, for
// at most `ticks` ticks. A tick slower than 6 pixels tests where it starts and ends; a faster one
// tests its move in equal sub-steps of at most 6 pixels.
struct ThrowFlightStart {
  std::int64_t x = 0;  // 16.16
  std::int64_t y = 0;
  std::int64_t vx = 0;  // 16.16 pixels per tick
  std::int64_t vy = 0;
  std::int64_t gx = 0;  // 16.16 pixels per tick per tick
  std::int64_t gy = 0;
  std::int64_t ticks = 0;
  bool top_check = false;  // a position at row 8 or above refuses the throw
  bool bounds = false;     // so does one left of column 9, right of column 1,911 or below row 687
};
// Where the flight ended (the blocked position, or the last tick's end when nothing was hit), after
// how many ticks, and whether it hit; a refused flight keeps no position.
struct ThrowFlight {
  std::int64_t x = 0;  // 16.16
  std::int64_t y = 0;
  std::int64_t ticks = 0;
  bool hit = false;
  bool refused = false;
  friend bool operator==(const ThrowFlight&, const ThrowFlight&) = default;
};
// EachTick tests every position of every tick in turn; OpenRuns, the throw search's, moves runs of
// ticks that stay in open air inside the refusal bounds at once and leaves out the tests whose
// answer is known, with the same result.
enum class FlightSteps : std::uint8_t { EachTick, OpenRuns };
[[nodiscard]] ThrowFlight fly_throw(AiWorld& world, const ThrowFlightStart& start, FlightSteps steps);

// The whole ticks of a flight time (16.16 seconds) at 50 ticks a second.
[[nodiscard]] std::int64_t flight_ticks(std::int32_t seconds) noexcept;

// ---------------------------------------------------------------------------------------------
// The evaluator.

// What the evaluation reads of the match besides the world: the computer settings with the weapon
// descriptors, the wind and the strike direction bit, the roof and enclosure flags, the timing flag
// of each weapon, and the acting tumbet's standing (movement mode, facing, whether its route search
// is off), the turn's owner mark and the acting team's remaining members. The match assembly fills
// it before each computer-player step.
struct CpuEvaluationInputs {
  const configuration::CpuSettings* settings = nullptr;  // null: every team is human
  std::int32_t wind = 0;                                 // 16.16 pixels per tick per tick
  bool direction_left = false;                           // the world's direction bit
  bool roof = false;
  bool enclosed = false;
  std::array<std::uint8_t, engine::kCpuWeaponTableSize> timed{};  // the caller's timing flag per slot
  std::uint32_t mode = 0;                                         // the acting tumbet's movement mode
  std::int32_t facing = 1;
  bool search_off = false;
  std::uint8_t turn_mark = 0;  // 1 while the turn has its owner
  std::uint32_t remaining_members = 0;
};

class CpuEvaluator final : public CpuTurnEvaluator {
 public:
  explicit CpuEvaluator(const CpuEvaluationInputs& inputs) noexcept : inputs_(inputs) {}

  // Evaluates `weapon` for the acting tumbet at `level` (1 ..= 100) and turn pressure `pressure`;
  // `tag` is copied into the option, `word` advances one step per target. Kind 0 when nothing was
  // found; a failure text (and no option) when the world or the descriptors refuse.
  [[nodiscard]] std::expected<engine::CpuEvaluation, base::TextError> evaluate_cpu_turn(
      AiWorld& world, std::uint8_t weapon, std::uint8_t level, std::uint8_t pressure, sim::EngineRandom tag,
      sim::EngineRandom& word, sim::NavigationRecord& navigation) override;

 private:
  const CpuEvaluationInputs& inputs_;
};

}  // namespace zk::ai
