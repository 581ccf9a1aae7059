// The two latency spans of a presented frame: from the first input accepted before the last match
// step to the moment that step ran, and from that step to the frame that shows it. They are CPU
// times only; what the GPU and the display add afterwards is not seen here.
#pragma once

#include <optional>
#include <string>

#include "zk/runtime/duration.h"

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

// "Input → work {ms} ms · work → frame {ms} ms (CPU; excludes GPU/display)" with two decimals, while
// both spans are known.
[[nodiscard]] std::optional<std::string> frame_latency_text(const FrameLatency& latency);

}  // namespace zk::action_replay
