// The engine-side animations that turn settlement advances at the start of every tick: the team
// health bars (their values, their order, the drop of an eliminated team's row and their slide in and
// out), the queue of HUD announcements, the rising water with the bounds it sets, the ambient sound
// envelope, and the timed dropping of objects while a turn runs. The step numbers below are the
// order in which settlement runs them.
//
// These values belong to the deterministic match state (the presentation only draws them), so every
// step is integer 16.16 arithmetic, one step per 20 ms tick. Each step works on copies and writes them
// back only when it succeeded: a refused step leaves its records, the journal and the random word as
// they were.
//
// The rows of the team bars are the root HUD's team list, and their swap and drop words are the root
// HUD's team-order words (root_hud.h): order_swap_progress / order_swap_index are the swap progress and
// the swap row, order_shift_amount / order_shift_index / order_shift_mode the drop position, the drop
// row and the drop state. The rest of the bars' motion is TeamBarMotion.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"
#include "zk/sim/random.h"

namespace zk::engine {

class SlotTable;
struct RequestJournal;
struct CueRoster;
struct TeamOrderWords;
struct HealthBars;
struct Controller;
struct Environment;
struct TickEnvironment;
struct RootHud;

inline constexpr std::string_view kTeamBarDenominatorText =
    "Environmental team bars have an invalid signed health denominator.";
// Filled with the coefficient (water) or the cycle duration (envelope).
inline constexpr std::string_view kZeroWrappedDivisorFormat =
    "Environmental request {} has a zero wrapped50-word divisor.";

// ---------------------------------------------------------------------------------------------
// Team bar rows.

// Drop states (TeamOrderWords::order_shift_mode).
inline constexpr std::uint8_t kRowDropNone = 0;
inline constexpr std::uint8_t kRowDropFalling = 1;
inline constexpr std::uint8_t kRowDropBouncing = 2;

// The sound of a dropping row's bounce, on the turn-flow channel.
inline constexpr std::uint32_t kRowBounceSound = 86;

// The part of the team bars' motion that the root HUD's team-order words do not hold
// (`team_bars.drop_speed`, `team_bars.slide_position`, `team_bars.slide_target`,
// `team_bars.slide_hold`).
struct TeamBarMotion {
  std::int32_t drop_speed = 0;      // 16.16 per tick
  std::int32_t slide_position = 0;  // 16.16: 0 hidden .. 1.0 fully shown
  std::int32_t slide_target = 0;    // 0 or 1.0
  std::uint32_t slide_hold = 0;     // ticks; reaching 0 sends the target back to 0
  friend bool operator==(const TeamBarMotion&, const TeamBarMotion&) = default;
};

// The team bars as one record: the rows (team numbers in display order, 0 a removed row; the root
// HUD's team list), the swap and drop words, and the rest of the motion.
struct TeamBarRows {
  std::span<std::uint32_t> rows;
  TeamOrderWords& order;
  TeamBarMotion& motion;
};

// Step 1: the slide hold counts down; reaching 0 sends the slide target to 0.
void step_slide_hold(TeamBarMotion& motion) noexcept;

// Step 2: a running swap grows by 3,932 per tick; the tick that finds it at 61,604 or more exchanges
// the two rows and ends the swap (the 17th tick after the start). A swap row without a row below it
// is a broken invariant.
void step_row_swap(std::span<std::uint32_t> rows, TeamOrderWords& order);

// Step 3: the falling and bouncing row. A bounce pushes the environment cue of sound 86 (second
// factor 4 x |speed|) through the common cue receipt; a bounce slower than 655 removes the row.
[[nodiscard]] std::expected<void, base::TextError> step_row_drop(TeamBarRows bars, RequestJournal& journal,
                                                                 const CueRoster& roster);

// Step 4: the slide moves 3,276 toward its target, or takes it when within 6,553.
void step_bar_slide(TeamBarMotion& motion) noexcept;

// ---------------------------------------------------------------------------------------------
// Health bars (step 5).

// The team health sums and bar sums of the occupied, health-bound slots (team = slot / 8; the bar
// sum adds the pending damage), taken wide so that no team can overflow them.
struct TeamBarSums {
  std::array<std::int64_t, 6> health{};
  std::array<std::int64_t, 6> bar{};
  friend bool operator==(const TeamBarSums&, const TeamBarSums&) = default;
};
[[nodiscard]] TeamBarSums team_bar_sums(const SlotTable& slots);

// The bar target of one team: bar sum x 1.0 / maximum, computed in 64 bits (the 32-bit product of
// the plain rule overflows for large teams; every result that fits is the same), truncated toward
// zero and held to the 32-bit range. The maximum must be above 0.
[[nodiscard]] std::int32_t team_bar_target(std::int64_t bar_sum, std::int32_t maximum) noexcept;

// Step 5: the maximum takes the largest health sum, the targets are recomputed, the HUD wait code
// becomes 12 when a target differs from its displayed value, and each displayed value moves 655
// toward its target (or takes it when within 655). A maximum of 0 is refused.
[[nodiscard]] std::expected<void, base::TextError> step_health_bars(HealthBars& bars, const SlotTable& slots,
                                                                    std::uint32_t& hud_wait);

// ---------------------------------------------------------------------------------------------
// Water, envelope and announcements (steps 6 to 8).

// The environment words these steps change, as the engine (`environment.*`) or the tick world keeps
// them.
struct EnvironmentWords {
  std::int32_t& water_start;             // 16.16
  std::int32_t& water_target;            // 16.16
  std::int32_t& water_progress;          // 16.16, -1: no rise
  std::int32_t& water_coefficient;       // rise duration, seconds
  std::int32_t& environmental_progress;  // 16.16, -1: idle
  std::int32_t& environmental_value;     // cycle duration, seconds
  std::int32_t& envelope_gain;           // 16.16
  std::int32_t& envelope_triangle;       // 16.16
  Controller& controller;
};
[[nodiscard]] EnvironmentWords environment_words(Environment& environment) noexcept;
[[nodiscard]] EnvironmentWords environment_words(TickEnvironment& environment) noexcept;

// The environment terrain rule that turns one terrain row into water as the water rises (owned by
// the world-object layer).
class WaterRowRule {
 public:
  virtual ~WaterRowRule() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> apply_water_row(std::int32_t row) = 0;
};

// The water level in whole pixels at a progress: (start + ((target - start) x progress >> 16)) >> 16,
// the product in 64 bits, the final shift arithmetic on the 32-bit sum.
[[nodiscard]] std::int32_t water_level(std::int32_t start, std::int32_t target,
                                       std::int32_t progress) noexcept;
// The water level in whole pixels now: the start level before any rise, else the level at the
// rise's progress.
[[nodiscard]] std::int32_t current_water_level(const Environment& environment) noexcept;

// Step 6, while a rise runs: rows above the water line (`water_line`, the highest water row so far,
// whole pixels) become water one by one up to the level, the controller's lower bound and removal
// row follow the level, the HUD wait code becomes 12 and the progress grows by 1.0 / (50 x
// coefficient). A zero wrapped divisor or a refused row fails; rows the rule accepted before a
// refusal are the rule's own, the words and the water line stay as they were.
[[nodiscard]] std::expected<void, base::TextError> step_water_rise(EnvironmentWords environment,
                                                                   std::int32_t& water_line,
                                                                   std::uint32_t& hud_wait,
                                                                   WaterRowRule& rule);

// The ambient loop record (five words): playing (always 1), triangle, aim, gain, 8 x gain.
struct AmbientLoop {
  std::uint32_t playing = 1;
  std::int32_t triangle = 0;
  std::int32_t aim = 0;
  std::int32_t gain = 0;
  std::int32_t gain8 = 0;
  friend bool operator==(const AmbientLoop&, const AmbientLoop&) = default;
};

// Step 7: the triangle envelope while a cycle runs, the gain stepping 3,276 toward the aim, and the
// ambient loop record. A zero wrapped divisor fails.
[[nodiscard]] std::expected<void, base::TextError> step_ambient_envelope(EnvironmentWords environment,
                                                                         AmbientLoop& loop,
                                                                         std::uint32_t& hud_wait);

inline constexpr std::uint32_t kAnnouncementSlots = 8;

// The HUD announcement queue: indices used modulo 8, phase 0 idle, 1 fade in, 2 hold, 3 fade out.
struct AnnouncementQueue {
  std::uint32_t tail = 0;
  std::uint32_t head = 0;
  std::uint32_t phase = 0;
  std::int32_t hold_ms = 0;
  std::int32_t opacity = 0;  // 16.16
  friend bool operator==(const AnnouncementQueue&, const AnnouncementQueue&) = default;
};

// (tail - head) modulo 8.
[[nodiscard]] std::uint32_t pending_announcements(const AnnouncementQueue& queue) noexcept;
// The hold limit for a pending count: 2,000 ms for one, 1,500 for two, 1,000 for more.
[[nodiscard]] std::int32_t announcement_hold_limit(std::uint32_t pending) noexcept;
// Step 8: the running announcement fades in (4,587 per tick), is held for the hold limit of the
// current pending count and fades out, and the head moves on.
void step_announcements(AnnouncementQueue& queue) noexcept;

// The queue's announcements are the captions of the root HUD's ring: every caption the engine stores
// there (a turn's activation with the selected weapon, kill counts, an eliminated team, sudden death,
// the end of the round) is queued behind the ones before it, its tail following the ring's write
// position. The ring's display words are the queue's: `timer` counts the ticks the running
// announcement has been shown (0 while none runs), and an announcement that has faded out is taken
// from the ring, its read position moving on with the head, which makes room for later captions.
// A "!" caption, which empties the ring and clears the timer, drops the running announcement: the
// queue starts idle at the ring's read position.
struct RootHudDisplay {
  std::uint64_t read = 0;
  std::uint32_t timer = 0;
  friend bool operator==(const RootHudDisplay&, const RootHudDisplay&) = default;
};
// Step 8 over the root HUD's ring: the queue follows the ring and steps; gives the ring's display
// words after the step.
[[nodiscard]] RootHudDisplay show_root_captions(AnnouncementQueue& queue, const RootHud& hud) noexcept;

// Steps 1 to 8 in order, all or nothing: a refusal leaves every record, the water line, the HUD wait
// code and the journal as they were.
struct TeamBarSettlement {
  TeamBarRows bars;
  HealthBars& health_bars;
  EnvironmentWords environment;
  AnnouncementQueue& announcements;
  AmbientLoop& ambient;
  std::int32_t& water_line;
  std::uint32_t& hud_wait;
  // The root HUD whose captions the announcement queue shows; without it the queue only steps.
  RootHud* captions = nullptr;
};
[[nodiscard]] std::expected<void, base::TextError> advance_team_bars(TeamBarSettlement target,
                                                                     const SlotTable& slots,
                                                                     RequestJournal& journal,
                                                                     const CueRoster& roster,
                                                                     WaterRowRule& rule);

// ---------------------------------------------------------------------------------------------
// Timed drops (step 9, while a turn is active).

inline constexpr std::size_t kDropWeaponSlots = 49;
inline constexpr std::int32_t kDropIntervalMs = 4000;
// The bag entry kind of a weapon drop; every other kind is a general drop.
inline constexpr std::uint8_t kDropWeaponKind = 1;

// One drop bag entry: a kind byte and a weapon byte.
using DropEntry = std::pair<std::uint8_t, std::uint8_t>;
using DropBag = sim::BytePairBag;

struct TimedDrops {
  std::int32_t pending = 0;
  std::int32_t countdown_ms = 0;
  DropBag bag{};
  std::int32_t general_value = 0;
  std::array<std::int32_t, kDropWeaponSlots> weapon_values{};
  friend bool operator==(const TimedDrops&, const TimedDrops&) = default;
};

// The drop bag draw: index (value >> 8) modulo the entries left (all 24 bits of the shifted value,
// not only 16), the entry moves to the drawn list, the last entry left fills its place, an emptied bag
// refills from the drawn list. Nothing (and no change) for an empty bag.
[[nodiscard]] std::optional<DropEntry> draw_drop_entry(DropBag& bag, std::uint32_t value) noexcept;

// Where a dropped object may land (16.16), and its registration as a world object.
class DropPlacement {
 public:
  virtual ~DropPlacement() = default;
  [[nodiscard]] virtual std::optional<std::pair<std::int32_t, std::int32_t>> find_drop_place() = 0;
  // `kind_word`: the weapon slot (0 ..= 48) of a weapon drop, -1 for a general drop.
  [[nodiscard]] virtual std::expected<void, MovementSessionError> register_world_object(
      std::int32_t x, std::int32_t y, std::int32_t kind_word, std::int32_t value) = 0;
};

// Step 9 (settlement runs it only while a turn is active): while drops are pending the HUD wait code becomes
// 12 and the countdown runs; at its expiry it restarts at 4,000 ms, `random` takes one step and the bag is
// drawn with the new value. An empty bag or no place cancels every pending drop; otherwise the drawn object
// is registered and one drop fewer is pending. A weapon entry naming a slot of 49 or more is a broken
// invariant. A refused registration fails and changes nothing.
[[nodiscard]] std::expected<void, base::TextError> step_timed_drops(TimedDrops& drops,
                                                                    std::uint32_t& hud_wait,
                                                                    sim::EngineRandom& random,
                                                                    DropPlacement& placement);

}  // namespace zk::engine
