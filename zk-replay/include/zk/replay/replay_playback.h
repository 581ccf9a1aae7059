// Recording a running local match into a replay, and playing a replay back on a runtime built at the
// replay's starting state: the recorded inputs are applied at their ticks, the match is stepped, and
// at every tick that carries a recorded snapshot the fresh projection must equal it byte for byte.
// Playback runs one tick per call, so that a caller can bound how much of it one frame does.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/replay/replay_file.h"
#include "zk/replay/runtime_projection.h"
#include "zk/runtime/match_runtime_state.h"

namespace zk::runtime {
class LocalMatchRuntime;
}

namespace zk::replay {

inline constexpr std::string_view kReplayCannotAdvanceText =
    "Replay cannot advance a paused or completed match.";
inline constexpr std::string_view kReplayMissedCommandText = "Replay command was not applied at its tick.";

// The runtime's recorder seam over a replay recorder: every admitted command and a snapshot every
// `interval` ticks. The first failure stops the recording and is kept as its refusal text.
class RuntimeReplayRecording final : public runtime::ReplayRecorder {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<RuntimeReplayRecording>, ReplayError> create(
      const ReplayHeader& header, std::uint64_t interval);

  void record_command(const runtime::AcceptedCommand& record) override;
  [[nodiscard]] std::uint64_t check_interval() const override { return interval_; }
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> project_runtime_state(
      const runtime::MatchRuntimeState& state) override;
  [[nodiscard]] std::expected<void, base::TextError> append_snapshot(
      std::uint64_t tick, std::vector<std::uint8_t> snapshot) override;

  [[nodiscard]] const Replay& replay() const noexcept { return recorder_.replay(); }
  [[nodiscard]] const std::optional<std::string>& refusal() const noexcept { return refusal_; }

 private:
  RuntimeReplayRecording(replay::ReplayRecorder recorder, std::uint64_t interval)
      : recorder_(std::move(recorder)), interval_(interval) {}

  replay::ReplayRecorder recorder_;
  ReplayCache cache_{};
  std::uint64_t interval_;
  std::optional<std::string> refusal_{};
};

enum class PlaybackStatus : std::uint8_t { kRunning, kFinished, kDiffers };

struct PlaybackDivergence {
  std::uint64_t tick = 0;
  std::string reason;
};

class ReplayPlayback {
 public:
  // The runtime must stand at the replay's first tick, with its tick services and no clock; it is
  // stepped directly and takes the playback's snapshot check as its recorder.
  ReplayPlayback(runtime::LocalMatchRuntime& runtime, Replay replay, std::uint64_t interval);
  ReplayPlayback(const ReplayPlayback&) = delete;
  ReplayPlayback& operator=(const ReplayPlayback&) = delete;
  ~ReplayPlayback();

  // Advances one tick toward `target_tick`; afterwards the status reads running, finished or
  // differs. Refuses to advance a finished or differing playback.
  [[nodiscard]] std::expected<void, std::string> step_replay_checked(std::uint64_t target_tick);
  // Up to `ticks` steps toward the end of the replay; stops early when it finishes or differs.
  [[nodiscard]] std::expected<void, std::string> run_slice(std::uint64_t ticks);

  [[nodiscard]] PlaybackStatus status() const noexcept { return status_; }
  [[nodiscard]] const std::optional<PlaybackDivergence>& divergence() const noexcept { return divergence_; }
  // The tick after which nothing of the replay is left to check.
  [[nodiscard]] std::uint64_t end_tick() const noexcept { return end_tick_; }

 private:
  class SnapshotCheck;

  void differ(std::uint64_t tick, std::string reason);

  runtime::LocalMatchRuntime& runtime_;
  Replay replay_;
  std::unique_ptr<SnapshotCheck> check_;
  runtime::ReplayRecorder* previous_recorder_ = nullptr;
  std::size_t next_command_ = 0;
  std::uint64_t end_tick_ = 0;
  PlaybackStatus status_ = PlaybackStatus::kRunning;
  std::optional<PlaybackDivergence> divergence_{};
};

}  // namespace zk::replay
