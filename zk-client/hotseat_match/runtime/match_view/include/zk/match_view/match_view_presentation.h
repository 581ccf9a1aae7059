// The drawing side of a running match view, which the match runtime calls around every tick: the
// production runtime::MatchPresentation over the view's presentation record.
//
// After each tick it moves the team drawing state on (the weapon tracking, the marker phases, the
// highlight levels and the homing target markers) and the theme's scene details and clouds, records the
// tick's time of first input for the latency notice, and rebuilds the rope presentation: the subjects whose
// drawn position the frames interpolate and the rope drawings, which it hands to the world paint as the
// presentation's motion records and point-list table. A snap makes the next frame show the current tick as it
// is.
//
// The presentation record, and the controls' side records the team drawing reads, belong to the
// view and must outlive this object.
#pragma once

#include <cstdint>
#include <optional>

#include "zk/ninja_rope/rope_presentation.h"
#include "zk/presentation/targeting_engine.h"
#include "zk/runtime/duration.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/sim/trig.h"

namespace zk::engine {
struct MatchEngine;
}  // namespace zk::engine

namespace zk::presentation {
struct MatchPresentation;
struct TeamDrawState;
}  // namespace zk::presentation

namespace zk::match_view {

// What the team drawing update moves every tick.
inline constexpr std::int32_t kHomingMarkerPhaseStep = 3276;
inline constexpr std::int32_t kMarkerPhaseShare = 0x3333;  // a fifth, 16.16
inline constexpr std::int32_t kHighlightStep = 0x1333;

// The tumbet that last held the turn (team 0: none yet) and the world target it had chosen at the
// previous tick, which the homing target markers are kept against.
struct HomingWatch {
  std::uint8_t team = 0;
  std::uint8_t member = 0;
  bool target_present = false;
  sim::FixedPair target{};
  friend bool operator==(const HomingWatch&, const HomingWatch&) = default;
};

// The time of the first input before the last step, and when that step ran; the next presented
// frame turns them into the presentation's latency notice.
struct LatencyStamps {
  std::optional<runtime::Duration> input{};
  runtime::Duration work{};
  friend bool operator==(const LatencyStamps&, const LatencyStamps&) = default;
};

// The team drawing state's update after a tick, on the engine's targeting facts; `watch` is the
// previous tick's and becomes this tick's.
void update_team_draw(presentation::TeamDrawState& state, const presentation::TargetingEngineFacts& facts,
                      HomingWatch& watch);

class MatchViewPresentation final : public runtime::MatchPresentation {
 public:
  // Runs the first rope presentation of the match, which starts every subject where it is.
  MatchViewPresentation(presentation::MatchPresentation& presentation, const engine::MatchEngine& engine,
                        presentation::TargetingSideRecords side = {});

  void snap_to_current() override;
  void update_team_drawing(const engine::MatchEngine& engine) override;
  void rebuild_rope_drawing(const engine::MatchEngine& engine) override;
  void note_first_input(runtime::Duration input, runtime::Duration now) override;

  // Called by a frame presented at `now`: takes the noted input out and shows the time from input
  // to work and from work to this frame (no notice when either would be negative); without a noted
  // input the notice keeps what it shows.
  void present_frame_latency(runtime::Duration now);

  [[nodiscard]] const ninja_rope::PresentationRopeState& rope_state() const noexcept { return rope_; }
  [[nodiscard]] const LatencyStamps& latency() const noexcept { return latency_; }

 private:
  void present_rope(const engine::MatchEngine& engine, bool snap);

  presentation::MatchPresentation* presentation_;
  presentation::TargetingSideRecords side_;
  ninja_rope::PresentationRopeState rope_{};
  HomingWatch homing_watch_{};
  LatencyStamps latency_{};
};

}  // namespace zk::match_view
