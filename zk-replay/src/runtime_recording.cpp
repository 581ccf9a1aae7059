// The runtime's recorder seam over a replay recorder.
#include "zk/replay/runtime_recording.h"

#include "zk/replay/recorded_inputs.h"

namespace zk::replay {

std::expected<std::unique_ptr<RuntimeReplayRecording>, ReplayError> RuntimeReplayRecording::create(
    const ReplayHeader& header, std::uint64_t interval) {
  std::expected<replay::ReplayRecorder, ReplayError> recorder =
      replay::ReplayRecorder::create(header, kReplayCeilings);
  if (!recorder) return std::unexpected(recorder.error());
  return std::unique_ptr<RuntimeReplayRecording>(new RuntimeReplayRecording(std::move(*recorder), interval));
}

void RuntimeReplayRecording::record_command(const runtime::AcceptedCommand& record) {
  // The first refusal is final: later commands are skipped, so the recording does not go on with a
  // gap in it. This method returns nothing, so the reason is kept in refusal_.
  if (refusal_) return;
  std::expected<ReplayCommand, ReplayError> command = record_runtime_input(record);
  // A failed conversion and a failed push end in the same result, so one test below stores either
  // reason.
  std::expected<void, ReplayError> pushed =
      command ? recorder_.push_command(*command)
              : std::expected<void, ReplayError>(std::unexpected(command.error()));
  if (!pushed) refusal_ = pushed.error().text();
}

std::expected<std::vector<std::uint8_t>, base::TextError> RuntimeReplayRecording::project_runtime_state(
    const runtime::MatchRuntimeState& state) {
  // The qualifier is required, since the member of the same name hides the free function. Passing
  // cache_ selects compact mode and reuses the cache between snapshots.
  std::expected<SnapshotWriter, std::string> projected = replay::project_runtime_state(state, &cache_);
  if (!projected) return std::unexpected(base::TextError(std::move(projected).error()));
  return std::move(projected->buffer);
}

std::expected<void, base::TextError> RuntimeReplayRecording::append_snapshot(
    std::uint64_t tick, std::vector<std::uint8_t> snapshot) {
  // After a refusal the snapshot is dropped and success is returned; the reason already stands in
  // refusal_.
  if (refusal_) return {};
  std::expected<void, ReplayError> pushed =
      recorder_.push_snapshot(ReplaySnapshot{tick, std::move(snapshot)});
  if (!pushed) {
    refusal_ = pushed.error().text();
    // The runtime prefixes its own replay wording; it gets the bare variant.
    return std::unexpected(base::TextError(refusal_->substr(kReplayErrorPrefix.size())));
  }
  return {};
}

}  // namespace zk::replay
