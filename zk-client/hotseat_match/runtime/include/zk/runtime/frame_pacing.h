// Frame pacing: how the wall time between frames becomes whole 20 ms ticks. Each catch-up turns
// the time since the previous one into tick credits (visit and step credits, at most 12 a call)
// and, while the match runs, into running time; the per-frame advance spends the running time on
// match steps, the first whenever a whole tick is owed and further ones only while the frame is
// still young, so a slow machine falls behind smoothly instead of spiralling. A gap of more than
// five seconds (a debugger, a suspended machine) earns nothing.
//
// The pacing record belongs to the live runtime state; what it reads of the engine and the
// presentation, the base-visit admission and the match step are reached through PacingHost.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/fixed.h"
#include "zk/base/text_error.h"
#include "zk/runtime/duration.h"

namespace zk::platform {
class MonotonicClock;
}  // namespace zk::platform

namespace zk::runtime {

using platform::MonotonicClock;
class RepaintDeadline;

inline constexpr Duration kTickDuration = Duration::from_millis(20);
// A catch-up counts at most this much time into ticks: 12 ticks and 10 ms to carry.
inline constexpr Duration kTickCatchUpCap = Duration::from_millis(250);
// The longest gap between two catch-ups that still earns time (exactly five seconds does).
inline constexpr Duration kLongestCountedGap = Duration{5, 0};
// Steps after a frame's first run only while less than this has passed since its advance began.
inline constexpr Duration kExtraStepWindow = Duration::from_millis(4);
inline constexpr std::uint32_t kFrameStepLimit = 12;
inline constexpr std::uint32_t kCatchUpVisitLimit = 12;
// The outer presentation counter advances 50 times a second.
inline constexpr std::uint32_t kOuterCounterRate = 50;

inline constexpr std::string_view kNetworkProfileNote =
    "the network controller's outer-visit admission is outside the ordinary offline profile";
inline constexpr std::string_view kPlaybackProfileNote =
    "recorded playback has no retained host presentation handoff";

// The engine's controller profile.
enum class ControllerProfile : std::uint8_t {
  kOrdinaryOffline = 0,
  kNetworkController = 1,
  kThirdProfile = 2,
};

// The engine's turn phase that ends all stepping.
inline constexpr std::uint8_t kTurnPhaseMatchComplete = 4;

// Time not yet turned into ticks.
struct TickAccumulator {
  Duration pending{};
  friend bool operator==(const TickAccumulator&, const TickAccumulator&) = default;
};

// The clock fields of the live runtime state and the flags pacing reads.
struct PacingState {
  // The clock reading at the last restart of the presentation clock.
  Duration start_instant{};
  // The time since the start at the previous catch-up.
  Duration reference{};
  // Wall time earned by the running match and not yet consumed by engine steps.
  Duration running{};
  TickAccumulator accumulator{};
  std::uint64_t visit_credits = 0;
  std::uint64_t step_credits = 0;
  std::uint16_t time_alarm = 0;  // seconds, 0 = off
  bool requested_pause = false;
  bool input_active = true;
  bool presentation_stalled = false;
  bool recorded_playback = false;
  // Once set, nothing advances and every command is refused with this text.
  std::optional<std::string> stop_error{};
  // Set once, when the state runs outside the ordinary offline profile; read by the replay tools.
  std::optional<std::string_view> profile_note{};
};

// The base-visit command a step credit pays for: the scene-caller flag and word.
struct BaseVisitCommand {
  std::uint8_t flag = 0;
  std::uint64_t scene_caller = 0;
  friend bool operator==(const BaseVisitCommand&, const BaseVisitCommand&) = default;
};

// What a base visit's command is built from.
struct BaseVisitScene {
  bool checked_scene_callers = false;  // the engine's configuration requires them
  std::uint32_t phase_word = 0;        // the presentation's phase word (low three bits: scene phase)
  std::uint16_t scene_counter = 0;     // the presentation's scene counter
};

// The rest of the running match as pacing sees it.
class PacingHost {
 public:
  PacingHost() = default;
  PacingHost(const PacingHost&) = delete;
  PacingHost& operator=(const PacingHost&) = delete;
  virtual ~PacingHost() = default;

  // The engine.
  [[nodiscard]] virtual ControllerProfile controller_profile() const = 0;
  [[nodiscard]] virtual bool match_result_open() const = 0;
  [[nodiscard]] virtual std::uint8_t turn_phase() const = 0;

  // The presentation.
  [[nodiscard]] virtual std::expected<std::uint32_t, base::TextError> outer_presentation_counter() const = 0;
  [[nodiscard]] virtual BaseVisitScene base_visit_scene() const = 0;
  [[nodiscard]] virtual bool host_presentation_handoff_retained() const = 0;
  virtual void set_interpolation_factor(base::Fixed factor) = 0;

  // Whether cue events are still waiting to be drained by the audio side.
  [[nodiscard]] virtual bool cue_events_waiting() const = 0;

  // Admits a base-visit command with recording on and no input ordinal; the receipt is dropped.
  [[nodiscard]] virtual std::expected<void, base::TextError> admit_base_visit(
      const BaseVisitCommand& command) = 0;
  // One match step.
  [[nodiscard]] virtual std::expected<void, base::TextError> run_match_step() = 0;
};

// Adds the elapsed time to the accumulator and takes the whole ticks out of it, counting at most
// 250 ms a call; the accumulator keeps the rest.
[[nodiscard]] std::uint32_t take_fixed_ticks(TickAccumulator& accumulator, Duration elapsed) noexcept;

// Whether the match runs: under the network controller, or unpaused with input active and the
// presentation not stalled.
[[nodiscard]] bool match_runs(const PacingState& state, const PacingHost& host);

// Sets the profile note if it is still empty and the state runs outside the ordinary profile.
void note_profile(PacingState& state, const PacingHost& host);

// Whether an armed time alarm has gone off: the match result is open and the outer presentation
// counter, when it can be read, has passed the alarm's seconds.
[[nodiscard]] bool time_alarm_passed(const PacingState& state, const PacingHost& host);

// The command of a base visit.
[[nodiscard]] BaseVisitCommand base_visit_command(const BaseVisitScene& scene) noexcept;

// Sets the start instant to the clock's reading (zero when unreadable) and clears the reference and
// the running time.
void restart_frame_clock(PacingState& state, const MonotonicClock& clock);

// The clock catch-up, with the time elapsed since the start instant.
void advance_by_elapsed(PacingState& state, PacingHost& host, Duration elapsed);
// The catch-up with the clock's present reading (an unreadable clock counts as no time).
void catch_up_clock(PacingState& state, PacingHost& host, const MonotonicClock& clock);

// One base visit paid by a step credit; nothing without one.
[[nodiscard]] std::expected<void, base::TextError> visit_from_credit(PacingState& state, PacingHost& host);
// Up to 12 base visits from the step credits, stopping at a passed alarm or the first failure,
// which becomes the stop error.
void run_credit_visits(PacingState& state, PacingHost& host);

// One match step if the match may advance: true when it stepped. A stored stop error is the failure.
[[nodiscard]] std::expected<bool, base::TextError> step_match_once(PacingState& state, PacingHost& host,
                                                                   bool count_credit);

// Catches the clock up, then stores the requested pause.
void set_requested_pause(PacingState& state, PacingHost& host, const MonotonicClock& clock, bool value);

// The display preference's refresh rate, which sets the repaint deadline of an idle frame.
enum class DisplayRefresh : std::uint16_t { k60 = 60, k120 = 120, k144 = 144, k240 = 240 };

// One frame of the local runtime: the catch-up, then the steps the running time pays for (or the
// credit visits while the match does not run or cue events wait), the interpolation factor and the
// repaint deadline. Returns the number of match steps made.
std::uint32_t advance_frame(PacingState& state, PacingHost& host, const MonotonicClock& clock,
                            RepaintDeadline& deadline, DisplayRefresh refresh);

// The presentation's interpolation factor for the running time left over: running / 20 ms, 1.0 from
// 20 ms on.
[[nodiscard]] base::Fixed interpolation_factor(Duration running) noexcept;

}  // namespace zk::runtime
