/*
 * Works through the match runtime's recorder hook in both directions: one recorder turns accepted
 * commands and projected states into a replay, and another takes its place during playback to hold
 * live states against the recorded snapshots. Playback swaps its check in on construction and puts
 * the earlier recorder back on destruction. Each playback step applies the commands of the
 * engine's next tick, runs the match step, in which the check may note a difference, and then
 * collects that note into the status. Refusals and divergences are final: later input is dropped,
 * or later steps are turned down.
 */
#include "zk/replay/replay_playback.h"

#include <fmt/core.h>
#include <algorithm>

#include "zk/engine/match_engine.h"
#include "zk/replay/recorded_inputs.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::replay {

std::expected<std::unique_ptr<RuntimeReplayRecording>, ReplayError> RuntimeReplayRecording::create(
    const ReplayHeader& header, std::uint64_t interval) {
  std::expected<replay::ReplayRecorder, ReplayError> recorder =
      replay::ReplayRecorder::create(header, kReplayCeilings);
  if (!recorder) return std::unexpected(recorder.error());
  return std::unique_ptr<RuntimeReplayRecording>(new RuntimeReplayRecording(std::move(*recorder), interval));
}

void RuntimeReplayRecording::record_command(const runtime::AcceptedCommand& record) {
  // The first refusal is final: a replay with a gap in its commands could not reproduce the match,
  // so later commands are dropped.
  if (refusal_) return;
  std::expected<ReplayCommand, ReplayError> command = record_runtime_input(record);
  // A failed conversion takes the same path as a failed push, so both end up in refusal_.
  std::expected<void, ReplayError> pushed =
      command ? recorder_.push_command(*command)
              : std::expected<void, ReplayError>(std::unexpected(command.error()));
  if (!pushed) refusal_ = pushed.error().text();
}

std::expected<std::vector<std::uint8_t>, base::TextError> RuntimeReplayRecording::project_runtime_state(
    const runtime::MatchRuntimeState& state) {
  std::expected<SnapshotWriter, std::string> projected = replay::project_runtime_state(state, &cache_);
  if (!projected) return std::unexpected(base::TextError(std::move(projected).error()));
  return std::move(projected->buffer);
}

std::expected<void, base::TextError> RuntimeReplayRecording::append_snapshot(
    std::uint64_t tick, std::vector<std::uint8_t> snapshot) {
  // After an earlier refusal the snapshot is dropped and success returned, so this method hands
  // out an error at most once.
  if (refusal_) return {};
  std::expected<void, ReplayError> pushed =
      recorder_.push_snapshot(ReplaySnapshot{tick, std::move(snapshot)});
  // refusal_ keeps the full text. The cut relies on that text starting with the prefix; substr
  // throws if the text is shorter than it.
  if (!pushed) {
    refusal_ = pushed.error().text();
    // The runtime prefixes its own replay wording; it gets the bare variant.
    return std::unexpected(base::TextError(refusal_->substr(kReplayErrorPrefix.size())));
  }
  return {};
}

// The playback runtime's recorder: records nothing, and at each snapshot tick compares the fresh
// compact projection with the recorded snapshot of that tick; on a difference it projects once more
// with the field trace to name the field.
class ReplayPlayback::SnapshotCheck final : public runtime::ReplayRecorder {
 public:
  // Holds the snapshots by reference, so the list must outlive the check. next_ only moves
  // forward, which relies on ascending ticks.
  SnapshotCheck(const std::vector<ReplaySnapshot>& recorded, std::uint64_t interval)
      : recorded_(recorded), interval_(interval) {}

  void record_command(const runtime::AcceptedCommand&) override {}
  [[nodiscard]] std::uint64_t check_interval() const override { return interval_; }
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> project_runtime_state(
      const runtime::MatchRuntimeState& state) override {
    const std::uint64_t tick = runtime::engine_next_tick(*state.engine);
    while (next_ < recorded_.size() && recorded_[next_].tick < tick) ++next_;
    // An empty buffer answers a tick without a snapshot just as it answers a compared one;
    // append_snapshot ignores it.
    if (next_ >= recorded_.size() || recorded_[next_].tick != tick) return std::vector<std::uint8_t>{};
    const ReplaySnapshot& expected = recorded_[next_++];
    std::expected<SnapshotWriter, std::string> fresh = replay::project_runtime_state(state, &cache_);
    if (!fresh) return std::unexpected(base::TextError(std::move(fresh).error()));
    if (fresh->buffer == expected.bytes) return std::vector<std::uint8_t>{};
    const ReplaySnapshot replayed{tick, std::move(fresh->buffer)};
    std::expected<std::optional<SnapshotDivergence>, ReplayError> compared =
        compare_snapshots(std::span(&expected, 1), std::span(&replayed, 1), kReplayCeilings);
    if (!compared) return std::unexpected(base::TextError(compared.error().text()));
    // A comparison that gives no offset is reported as byte 0.
    const std::uint64_t offset = (*compared && (**compared).offset) ? *(**compared).offset : 0;
    std::string field = "an unnamed field";
    // Passing nullptr instead of the cache yields the field trace. If this projection fails, the
    // difference is still reported, with the field unnamed.
    if (std::expected<SnapshotWriter, std::string> named = replay::project_runtime_state(state, nullptr);
        named) {
      if (std::optional<std::string_view> name = field_at_offset(named->trace, offset))
        field = std::string(*name);
    }
    // Kept aside instead of returned as an error; step_replay_checked collects it once the step is
    // over.
    difference_ =
        PlaybackDivergence{tick, fmt::format("The replay snapshot differs at byte {} ({}).", offset, field)};
    return std::vector<std::uint8_t>{};
  }
  [[nodiscard]] std::expected<void, base::TextError> append_snapshot(std::uint64_t,
                                                                     std::vector<std::uint8_t>) override {
    return {};
  }

  [[nodiscard]] std::optional<PlaybackDivergence> take_difference() { return std::exchange(difference_, {}); }

 private:
  const std::vector<ReplaySnapshot>& recorded_;
  std::uint64_t interval_;
  std::size_t next_ = 0;
  ReplayCache cache_{};
  std::optional<PlaybackDivergence> difference_{};
};

ReplayPlayback::ReplayPlayback(runtime::LocalMatchRuntime& runtime, Replay replay, std::uint64_t interval)
    : runtime_(runtime), replay_(std::move(replay)) {
  // replay_ must already hold the moved recording, because the check keeps a reference to its
  // snapshots.
  check_ = std::make_unique<SnapshotCheck>(replay_.snapshots, interval);
  runtime::MatchRuntimeState& state = runtime_.state();
  previous_recorder_ = state.services.recorder;
  state.services.recorder = check_.get();
  state.pacing.recorded_playback = true;
  // end_tick_ is one past the last recorded tick: with the last command at 119 and the last
  // snapshot at 120 it becomes 120, then 121, so the step for tick 120 still runs.
  if (!replay_.commands.empty()) end_tick_ = replay_.commands.back().tick + 1;
  if (!replay_.snapshots.empty()) end_tick_ = std::max(end_tick_, replay_.snapshots.back().tick + 1);
  if (runtime::engine_next_tick(*state.engine) >= end_tick_ && replay_.commands.empty()) {
    status_ = PlaybackStatus::kFinished;
  }
}

ReplayPlayback::~ReplayPlayback() {
  // Runs before check_ is destroyed, so the runtime is not left pointing at a freed recorder.
  runtime_.state().services.recorder = previous_recorder_;
}

void ReplayPlayback::differ(std::uint64_t tick, std::string reason) {
  status_ = PlaybackStatus::kDiffers;
  divergence_ = PlaybackDivergence{tick, std::move(reason)};
}

// Advances by one tick at most. The error return is kept for calls made while playback is not
// running; a divergence returns success and shows in status_ and divergence_.
std::expected<void, std::string> ReplayPlayback::step_replay_checked(std::uint64_t target_tick) {
  if (status_ != PlaybackStatus::kRunning) return std::unexpected(std::string(kReplayCannotAdvanceText));
  runtime::MatchRuntimeState& state = runtime_.state();
  const std::uint64_t tick = runtime::engine_next_tick(*state.engine);
  if (tick >= target_tick) return {};
  while (next_command_ < replay_.commands.size() && replay_.commands[next_command_].tick <= tick) {
    const ReplayCommand& command = replay_.commands[next_command_];
    // With the engine about to run tick 50, a command for tick 47 can no longer enter its own
    // step; the divergence then carries 47, not 50.
    if (command.tick < tick) {
      differ(command.tick, std::string(kReplayMissedCommandText));
      return {};
    }
    if (std::expected<void, base::TextError> applied = apply_recorded_input(runtime_, command); !applied) {
      differ(tick, applied.error().message());
      return {};
    }
    ++next_command_;
  }
  if (std::expected<void, base::TextError> stepped = runtime::run_match_step(state); !stepped) {
    differ(tick, stepped.error().message());
    return {};
  }
  // Looked at before the runtime's failure text, so the noted byte and field win when both are
  // set.
  if (std::optional<PlaybackDivergence> difference = check_->take_difference()) {
    differ(difference->tick, std::move(difference->reason));
    return {};
  }
  if (state.replay_check_failure) {
    differ(tick, *state.replay_check_failure);
    return {};
  }
  if (next_command_ == replay_.commands.size() && runtime::engine_next_tick(*state.engine) >= end_tick_) {
    status_ = PlaybackStatus::kFinished;
  }
  return {};
}

std::expected<void, std::string> ReplayPlayback::run_slice(std::uint64_t ticks) {
  // Stops once a step finishes or diverges, as another call would then return an error.
  for (std::uint64_t i = 0; i < ticks && status_ == PlaybackStatus::kRunning; ++i) {
    if (std::expected<void, std::string> stepped = step_replay_checked(end_tick_); !stepped) return stepped;
  }
  return {};
}

}  // namespace zk::replay
