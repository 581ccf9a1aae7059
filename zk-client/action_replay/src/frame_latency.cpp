// The latency spans of a presented frame and their text.
#include "zk/action_replay/frame_latency.h"

#include <fmt/core.h>

#include <utility>

namespace zk::action_replay {
namespace {

// b − a exactly on seconds and nanoseconds, absent when b is earlier.
[[nodiscard]] std::optional<runtime::Duration> latency_span(runtime::Duration a, runtime::Duration b) {
  if (b < a) return std::nullopt;
  return runtime::subtract(b, a);
}

// Milliseconds with two decimals, rounded down, from whole nanoseconds.
[[nodiscard]] std::string latency_millis(runtime::Duration d) {
  const std::uint64_t hundredths_of_ms = d.nanoseconds / 10'000;
  const std::uint64_t whole_ms = d.seconds * 1'000 + hundredths_of_ms / 100;
  return fmt::format("{}.{:02}", whole_ms, hundredths_of_ms % 100);
}

}  // namespace

void record_frame_latency(FrameLatency& latency, runtime::Duration now) {
  const std::optional<runtime::Duration> input = std::exchange(latency.input_stamp, std::nullopt);
  if (!input) return;
  latency.input_to_work = latency_span(*input, latency.work_stamp);
  latency.work_to_frame = latency_span(latency.work_stamp, now);
}

void LatencyStampedPresentation::snap_to_current() {
  if (drawing_ != nullptr) drawing_->snap_to_current();
}

void LatencyStampedPresentation::update_team_drawing(const engine::MatchEngine& engine) {
  if (drawing_ != nullptr) drawing_->update_team_drawing(engine);
}

void LatencyStampedPresentation::rebuild_rope_drawing(const engine::MatchEngine& engine) {
  if (drawing_ != nullptr) drawing_->rebuild_rope_drawing(engine);
}

void LatencyStampedPresentation::note_first_input(runtime::Duration input, runtime::Duration now) {
  // A later step with a new first input replaces stamps that no frame has taken yet.
  latency.input_stamp = input;
  latency.work_stamp = now;
  if (drawing_ != nullptr) drawing_->note_first_input(input, now);
}

std::optional<std::string> frame_latency_text(const FrameLatency& latency) {
  if (!latency.input_to_work || !latency.work_to_frame) return std::nullopt;
  return fmt::format(
      "Input \xE2\x86\x92 work {} ms \xC2\xB7 work \xE2\x86\x92 frame {} ms (CPU; excludes GPU/display)",
      latency_millis(*latency.input_to_work), latency_millis(*latency.work_to_frame));
}

}  // namespace zk::action_replay
