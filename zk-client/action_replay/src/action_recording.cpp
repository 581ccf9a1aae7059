// The live match's recording.
#include "action_recording.h"

#include <algorithm>

#include "zk/replay/recorded_inputs.h"

namespace zk::action_replay {
namespace {

// A replay refusal's own words, without the replay reader's prefix: the runtime puts its own before
// them.
[[nodiscard]] std::string recording_clip_refusal_text(const replay::ReplayError& error) {
  std::string text = error.text();
  // Text without the prefix passes through unchanged.
  if (text.starts_with(replay::kReplayErrorPrefix)) text.erase(0, replay::kReplayErrorPrefix.size());
  return text;
}

}  // namespace

// A refused header yields no recording at all, and its text keeps the reader's prefix. The caller
// then runs the match without a recorder.
std::expected<std::unique_ptr<ActionRecording>, std::string> ActionRecording::create(
    const replay::ReplayHeader& header, std::uint64_t interval) {
  std::expected<replay::ReplayRecorder, replay::ReplayError> recorder =
      replay::ReplayRecorder::create(header, replay::kReplayCeilings);
  if (!recorder) return std::unexpected(recorder.error().text());
  // The constructor is private, so std::make_unique could not reach it.
  return std::unique_ptr<ActionRecording>(new ActionRecording(std::move(*recorder), interval));
}

// Nothing is returned to the runtime, so a failure shows only through refusal(). Once one is kept,
// later commands are dropped too: a recording that skipped one command and went on would play back
// differently, whereas one that stops is still a true record up to that point.
void ActionRecording::record_command(const runtime::AcceptedCommand& record) {
  if (refusal_) return;
  std::expected<replay::ReplayCommand, replay::ReplayError> command = replay::record_runtime_input(record);
  if (!command) {
    refusal_ = command.error().text();
    return;
  }
  if (std::expected<void, replay::ReplayError> pushed = recorder_.push_command(*command); !pushed) {
    refusal_ = pushed.error().text();
  }
}

std::uint64_t ActionRecording::check_interval() const {
  return interval_;
}

std::expected<std::vector<std::uint8_t>, base::TextError> ActionRecording::project_runtime_state(
    const runtime::MatchRuntimeState& state) {
  // A stopped recording takes no more snapshots.
  if (refusal_) return std::vector<std::uint8_t>{};
  // The cache lives as long as the recording and is handed to each projection. A failed projection
  // is only returned here; refusal_ stays unset until the caller notes it.
  std::expected<replay::SnapshotWriter, std::string> projected =
      replay::project_runtime_state(state, &cache_);
  if (!projected) return std::unexpected(base::TextError(std::move(projected).error()));
  return std::move(projected->buffer);
}

std::expected<void, base::TextError> ActionRecording::append_snapshot(std::uint64_t tick,
                                                                      std::vector<std::uint8_t> snapshot) {
  // Answers success without storing, so the empty bytes that a stopped recording projects never
  // reach the recorder.
  if (refusal_) return {};
  if (std::expected<void, replay::ReplayError> pushed =
          recorder_.push_snapshot(replay::ReplaySnapshot{tick, std::move(snapshot)});
      !pushed) {
    // The match step notes the refusal as this recording's incompatibility, which stops it.
    return std::unexpected(base::TextError(recording_clip_refusal_text(pushed.error())));
  }
  return {};
}

std::expected<std::shared_ptr<const replay::Replay>, runtime::ClipCutError> ActionRecording::cut_action_clip(
    std::uint64_t from_tick, std::uint64_t tick, std::vector<std::uint8_t> snapshot) {
  const std::vector<replay::ReplayCommand>& commands = recorder_.replay().commands;
  // Binary search relies on the commands being in tick order. Commands at from_tick itself are
  // included: with ticks 3, 5, 5, 8 and from_tick 5, the copy starts at the first 5.
  const auto first =
      std::lower_bound(commands.begin(), commands.end(), from_tick,
                       [](const replay::ReplayCommand& c, std::uint64_t at) { return c.tick < at; });
  constexpr replay::ReplayLimits kClipLimits{runtime::kClipTotalBytes, runtime::kClipEntries,
                                             runtime::kClipSnapshots, runtime::kClipSnapshotBytes};
  // The count is checked before the copy takes memory; the assembly names the same limit.
  const auto copied = static_cast<std::uint64_t>(commands.end() - first);
  if (copied > kClipLimits.max_commands) {
    return std::unexpected(runtime::ClipCutError{
        runtime::ClipCutError::Kind::kAssembly,
        recording_clip_refusal_text(replay::replay_limit(copied, kClipLimits.max_commands))});
  }
  std::vector<replay::ReplaySnapshot> snapshots;
  snapshots.push_back(replay::ReplaySnapshot{tick, std::move(snapshot)});
  // The commands are copied because the recorder keeps its own and goes on recording. They run to
  // the end of the recording; tick only stamps the snapshot and does not bound them.
  std::expected<replay::Replay, replay::ReplayError> assembled = replay::assemble_replay(
      recorder_.replay().header, std::vector<replay::ReplayCommand>(first, commands.end()),
      std::move(snapshots), kClipLimits);
  if (!assembled) {
    const runtime::ClipCutError::Kind kind = assembled.error().kind == replay::ReplayErrorKind::kAllocation
                                                 ? runtime::ClipCutError::Kind::kAllocation
                                                 : runtime::ClipCutError::Kind::kAssembly;
    return std::unexpected(runtime::ClipCutError{kind, recording_clip_refusal_text(assembled.error())});
  }
  // Each cut makes a new object, and adopt_action_clip tells a new action from the adopted one by
  // comparing this pointer.
  return std::make_shared<const replay::Replay>(std::move(*assembled));
}

// The commands are kept from the very first one, not from first_tick, because playback without an
// anchor starts at the match's first tick. The owner passes the clip's end tick minus one, then
// appends the clip's end snapshot itself.
replay::Replay ActionRecording::action_replay(std::uint64_t first_tick, std::uint64_t last_tick) const {
  const replay::Replay& whole = recorder_.replay();
  replay::Replay out;
  out.header = whole.header;
  const auto commands_end =
      std::upper_bound(whole.commands.begin(), whole.commands.end(), last_tick,
                       [](std::uint64_t tick, const replay::ReplayCommand& c) { return tick < c.tick; });
  out.commands.assign(whole.commands.begin(), commands_end);
  const auto after_first =
      std::upper_bound(whole.snapshots.begin(), whole.snapshots.end(), first_tick,
                       [](std::uint64_t tick, const replay::ReplaySnapshot& s) { return tick < s.tick; });
  // Steps back to the last snapshot at or before first_tick, unless all of them are later. With
  // snapshots at 0, 50, 100 and 150, first_tick 120 and last_tick 149, the search finds 150, the
  // step gives 100, and only 100 is kept.
  const auto snapshots_begin = after_first == whole.snapshots.begin() ? after_first : after_first - 1;
  const auto snapshots_end =
      std::upper_bound(whole.snapshots.begin(), whole.snapshots.end(), last_tick,
                       [](std::uint64_t tick, const replay::ReplaySnapshot& s) { return tick < s.tick; });
  // A last_tick before the chosen snapshot would give an empty or reversed range, and assigning a
  // reversed one is undefined; the snapshots then stay empty.
  if (snapshots_begin < snapshots_end) out.snapshots.assign(snapshots_begin, snapshots_end);
  return out;
}

}  // namespace zk::action_replay
