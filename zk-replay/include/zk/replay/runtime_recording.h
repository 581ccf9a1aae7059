// Recording a running local match into a replay: the runtime's recorder seam over a replay
// recorder, which keeps every admitted command and a state snapshot every `interval` ticks.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/replay/replay_file.h"
#include "zk/replay/runtime_projection.h"
#include "zk/runtime/match_runtime_state.h"

namespace zk::replay {

// The first failure stops the recording and is kept as its refusal text.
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

}  // namespace zk::replay
