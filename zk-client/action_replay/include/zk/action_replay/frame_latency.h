// The two latency spans of a presented frame: from the first input accepted before the last match
// step to the moment that step ran, and from that step to the frame that shows it. They are CPU
// times only; what the GPU and the display add afterwards is not seen here.
#pragma once

#include <optional>
#include <string>

#include "zk/runtime/duration.h"
#include "zk/runtime/match_runtime_state.h"

namespace zk::action_replay {

// What a presentation keeps of its latest step; every instant is the time since the owner's start.
struct FrameLatency {
  // When the first input accepted before the last step arrived; taken by the next presented frame.
  std::optional<runtime::Duration> input_stamp{};
  // When that step ran.
  runtime::Duration work_stamp{};
  // Absent when the step's stamp lies before its input's (the clock was restarted in between).
  std::optional<runtime::Duration> input_to_work{};
  // Absent when the frame's instant lies before the step's.
  std::optional<runtime::Duration> work_to_frame{};
};

// Called for each runtime state a frame presents at `now`: takes the input stamp out and, when there
// was one, stores both spans. Without an input stamp nothing changes.
void record_frame_latency(FrameLatency& latency, runtime::Duration now);

// The drawing side of a runtime's presentation as the action replay owner installs it: it keeps the
// stamps that the runtime's match step notes after the first input before a step, and passes every
// call on to the drawing side it stands in front of (none: the call does nothing more).
class LatencyStampedPresentation final : public runtime::MatchPresentation {
 public:
  explicit LatencyStampedPresentation(runtime::MatchPresentation* drawing) noexcept : drawing_(drawing) {}

  void snap_to_current() override;
  void update_team_drawing(const engine::MatchEngine& engine) override;
  void rebuild_rope_drawing(const engine::MatchEngine& engine) override;
  void note_first_input(runtime::Duration input, runtime::Duration now) override;

  [[nodiscard]] runtime::MatchPresentation* drawing() const noexcept { return drawing_; }

  FrameLatency latency{};

 private:
  runtime::MatchPresentation* drawing_;
};

// "Input → work {ms} ms · work → frame {ms} ms (CPU; excludes GPU/display)" with two decimals, while
// both spans are known.
[[nodiscard]] std::optional<std::string> frame_latency_text(const FrameLatency& latency);

}  // namespace zk::action_replay
