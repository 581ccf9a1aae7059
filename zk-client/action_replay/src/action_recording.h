// The live match's recording: the runtime's recorder seam over a replay recorder. Every admitted
// command is recorded, a state snapshot is taken every `interval` ticks, and the action window's
// clips are cut from it. The first failure stops the recording and is kept as its refusal text.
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

namespace zk::action_replay {

class ActionRecording final : public runtime::ReplayRecorder {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<ActionRecording>, std::string> create(
      const replay::ReplayHeader& header, std::uint64_t interval);

  void record_command(const runtime::AcceptedCommand& record) override;
  [[nodiscard]] std::uint64_t check_interval() const override;
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> project_runtime_state(
      const runtime::MatchRuntimeState& state) override;
  [[nodiscard]] std::expected<void, base::TextError> append_snapshot(
      std::uint64_t tick, std::vector<std::uint8_t> snapshot) override;
  // The recorded inputs from `from_tick` on with the snapshot of the action's end, assembled under the
  // clip limits.
  [[nodiscard]] std::expected<std::shared_ptr<const replay::Replay>, runtime::ClipCutError> cut_action_clip(
      std::uint64_t from_tick, std::uint64_t tick, std::vector<std::uint8_t> snapshot) override;
  // The incompatibility message replaces an earlier refusal; either stops the recording.
  void note_incompatibility(std::string message) override { refusal_ = std::move(message); }

  [[nodiscard]] const std::optional<std::string>& refusal() const noexcept { return refusal_; }
  [[nodiscard]] const replay::Replay& replay() const noexcept { return recorder_.replay(); }

  // The recording up to `last_tick` (its commands and snapshots at or before it), keeping of the
  // snapshots only the last one at or before `first_tick` and the later ones.
  [[nodiscard]] replay::Replay action_replay(std::uint64_t first_tick, std::uint64_t last_tick) const;
  // Drops the snapshots no later action can start from.
  void prune_before(std::uint64_t tick) { recorder_.prune_snapshots(tick); }

 private:
  ActionRecording(replay::ReplayRecorder recorder, std::uint64_t interval)
      : recorder_(std::move(recorder)), interval_(interval) {}

  replay::ReplayRecorder recorder_;
  replay::ReplayCache cache_{};
  std::uint64_t interval_;
  std::optional<std::string> refusal_{};
};

}  // namespace zk::action_replay
