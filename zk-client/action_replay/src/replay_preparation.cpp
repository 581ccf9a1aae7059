// The preparation worker, its one-message channel and the catch-up of a fresh replay runtime.
#include "zk/action_replay/replay_preparation.h"

#include <pthread.h>

#include <fmt/core.h>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "replay_texts.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/recorded_inputs.h"
#include "zk/replay/replay_verification.h"
#include "zk/runtime/action_window.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"

namespace zk::action_replay {

using PreparationMessage = std::expected<std::unique_ptr<ReplayRuntime>, std::string>;

struct ReplayPreparationHandle::Channel {
  std::mutex mutex;
  // Signalled under `mutex` once `finished` is set.
  std::condition_variable ended;
  std::optional<PreparationMessage> message;
  std::atomic<std::uint64_t> progress{0};
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{false};
};

ReplayRuntime::ReplayRuntime() = default;
ReplayRuntime::ReplayRuntime(ReplayRuntime&&) noexcept = default;
ReplayRuntime& ReplayRuntime::operator=(ReplayRuntime&&) noexcept = default;
ReplayRuntime::~ReplayRuntime() {
  // The verification lets go of the runtime's recorder before the runtime goes.
  verification.reset();
}

std::uint64_t ReplayRuntime::tick() const noexcept {
  return runtime::engine_next_tick(*runtime().state().engine);
}

namespace {

struct WorkerStart {
  std::shared_ptr<ReplayPreparationHandle::Channel> channel;
  std::shared_ptr<const ReplayRuntimeSource> source;
  PreparedReplay prepared;
  std::shared_ptr<const RetainedPresentationAtlas> atlas;
};

void name_this_thread() {
  // Linux keeps at most 15 characters of a thread name.
  if (pthread_setname_np(pthread_self(), std::string(kPreparationThreadName).c_str()) != 0) {
    static_cast<void>(
        pthread_setname_np(pthread_self(), std::string(kPreparationThreadName.substr(0, 15)).c_str()));
  }
}

extern "C" void* preparation_worker_main(void* argument) {
  std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(argument));
  name_this_thread();
  const std::shared_ptr<ReplayPreparationHandle::Channel> channel = start->channel;
  std::optional<PreparationMessage> message;
  try {
    message = run_replay_preparation_worker(*start->source, start->prepared, start->atlas.get(),
                                            &channel->progress, &channel->cancel);
  } catch (const std::exception& error) {
    message = PreparationMessage(std::unexpected(fmt::format("Replay preparation failed: {}", error.what())));
  }
  {
    // Every way out sends exactly one message; an owner that has let go of the handle never reads it.
    const std::lock_guard lock(channel->mutex);
    channel->message = std::move(message);
  }
  // What the worker was given goes before it reports that it has finished.
  start.reset();
  {
    const std::lock_guard lock(channel->mutex);
    channel->finished.store(true);
  }
  channel->ended.notify_all();
  return nullptr;
}

}  // namespace

namespace {

// A fresh replay runtime from the source, standing at the match's first tick and stepped directly,
// never by its own clock.
std::expected<std::unique_ptr<ReplayRuntime>, std::string> fresh_replay_runtime(
    const ReplayRuntimeSource& source, const RetainedPresentationAtlas* atlas) {
  std::expected<std::unique_ptr<ReplayRuntimeHost>, std::string> host = source.build_replay_runtime(atlas);
  if (!host) return std::unexpected(std::move(host).error());
  auto prepared = std::make_unique<ReplayRuntime>();
  prepared->host = std::move(*host);
  runtime::MatchRuntimeState& state = prepared->runtime().state();
  if (runtime::engine_next_tick(*state.engine) != 0)
    return std::unexpected(std::string(kReplayHostNotAtStartText));
  state.services.clock = nullptr;
  return prepared;
}

// Puts the runtime into verified playback of `replay` and plays it up to `stop_tick`.
std::optional<PreparationMessage> verified_catch_up(std::unique_ptr<ReplayRuntime> prepared,
                                                    const replay::Replay& replay, std::uint64_t stop_tick,
                                                    std::atomic<std::uint64_t>* progress,
                                                    const std::atomic<bool>* cancel) {
  runtime::MatchRuntimeState& state = prepared->runtime().state();
  // Every recorded snapshot is compared at its own tick, whatever grid it was taken on.
  std::expected<replay::ReplayVerification, std::string> begun =
      replay::begin_replay_verification(prepared->runtime(), replay);
  if (!begun) return PreparationMessage(std::unexpected(std::move(begun).error()));
  prepared->verification = std::make_unique<replay::ReplayVerification>(std::move(*begun));
  replay::ReplayVerification& verification = *prepared->verification;
  while (verification.state() == replay::VerificationState::kRunning && prepared->tick() < stop_tick) {
    if (cancel != nullptr && cancel->load()) return std::nullopt;
    const std::uint64_t before = prepared->tick();
    if (std::expected<void, std::string> advanced =
            replay::advance_replay_verification(verification, stop_tick);
        !advanced) {
      return PreparationMessage(std::unexpected(std::move(advanced).error()));
    }
    // A verification that neither ended nor moved would hold the worker for ever.
    if (verification.state() == replay::VerificationState::kRunning && prepared->tick() == before)
      return PreparationMessage(std::unexpected(std::string(replay::kReplayCannotAdvanceText)));
    drop_replay_pending_events(state);
    if (progress != nullptr) progress->store(prepared->tick());
  }
  if (verification.state() == replay::VerificationState::kDiverged) {
    return PreparationMessage(std::unexpected(replay_differs_text(verification)));
  }
  return PreparationMessage(std::move(prepared));
}

[[nodiscard]] PreparationMessage anchor_refusal() {
  return PreparationMessage(std::unexpected(std::string(kAnchorPrefixText)));
}

}  // namespace

bool anchor_start_available(const PreparedReplay& prepared) noexcept {
  return prepared.anchor != nullptr && prepared.clip != nullptr && !prepared.clip->snapshots.empty() &&
         prepared.anchor->tick <= prepared.start_tick &&
         prepared.anchor->accepted_history.size() == prepared.anchor->accepted_history_len;
}

std::optional<std::expected<std::unique_ptr<ReplayRuntime>, std::string>> prepare_replay_runtime(
    const ReplayRuntimeSource& source, const replay::Replay& replay, std::uint64_t stop_tick,
    std::atomic<std::uint64_t>* progress, const std::atomic<bool>* cancel,
    const RetainedPresentationAtlas* atlas) {
  std::expected<std::unique_ptr<ReplayRuntime>, std::string> prepared = fresh_replay_runtime(source, atlas);
  if (!prepared) return PreparationMessage(std::unexpected(std::move(prepared).error()));
  return verified_catch_up(std::move(*prepared), replay, stop_tick, progress, cancel);
}

std::optional<std::expected<std::unique_ptr<ReplayRuntime>, std::string>> prepare_replay_runtime_from_anchor(
    const ReplayRuntimeSource& source, const runtime::ReplayAnchor& anchor, const replay::Replay& clip,
    std::uint64_t stop_tick, std::atomic<std::uint64_t>* progress, const std::atomic<bool>* cancel,
    const RetainedPresentationAtlas* atlas) {
  std::expected<std::unique_ptr<ReplayRuntime>, std::string> fresh = fresh_replay_runtime(source, atlas);
  if (!fresh) return PreparationMessage(std::unexpected(std::move(fresh).error()));
  std::unique_ptr<ReplayRuntime> prepared = std::move(*fresh);
  runtime::LocalMatchRuntime& rt = prepared->runtime();
  runtime::MatchRuntimeState& state = rt.state();
  // Playback without a recorder: the ticks before the anchor take no snapshots, cut no clips and copy
  // no anchors.
  state.services.recorder = nullptr;
  state.pacing.recorded_playback = true;
  state.replay_check_failure.reset();
  const std::vector<runtime::AcceptedCommand>& history = anchor.accepted_history;
  std::size_t next = 0;
  for (;;) {
    const std::uint64_t tick = prepared->tick();
    for (; next < history.size() && history[next].tick <= tick; ++next) {
      if (history[next].tick < tick)
        return PreparationMessage(std::unexpected(std::string(replay::kMissedInputMessage)));
      std::expected<replay::ReplayCommand, replay::ReplayError> input =
          replay::record_runtime_input(history[next]);
      if (!input) return PreparationMessage(std::unexpected(input.error().text()));
      if (std::expected<void, base::TextError> applied = replay::apply_recorded_input(rt, *input); !applied)
        return PreparationMessage(std::unexpected(applied.error().message()));
    }
    if (tick >= anchor.tick) break;
    if (cancel != nullptr && cancel->load()) return std::nullopt;
    if (std::expected<void, base::TextError> stepped = runtime::run_match_step(state); !stepped)
      return PreparationMessage(std::unexpected(stepped.error().message()));
    if (prepared->tick() == tick)
      return PreparationMessage(std::unexpected(std::string(replay::kReplayCannotAdvanceText)));
    drop_replay_pending_events(state);
    if (progress != nullptr) progress->store(prepared->tick());
  }
  // The replay stands where the anchor stood, and the clip begins with the commands the anchor had
  // accepted at its tick.
  if (prepared->tick() != anchor.tick || next != history.size() || state.epoch != anchor.epoch ||
      state.next_receipt != anchor.next_receipt || state.accepted_history_len != anchor.accepted_history_len)
    return anchor_refusal();
  const auto at_anchor = std::lower_bound(
      history.begin(), history.end(), anchor.tick,
      [](const runtime::AcceptedCommand& record, std::uint64_t at) { return record.tick < at; });
  const auto taken = static_cast<std::size_t>(history.end() - at_anchor);
  if (clip.commands.size() < taken) return anchor_refusal();
  for (std::size_t i = 0; i < taken; ++i) {
    std::expected<replay::ReplayCommand, replay::ReplayError> input =
        replay::record_runtime_input(at_anchor[static_cast<std::ptrdiff_t>(i)]);
    if (!input || !(*input == clip.commands[i])) return anchor_refusal();
  }
  runtime::restore_replay_anchor(state, anchor);
  replay::Replay rest;
  rest.header = clip.header;
  rest.commands.assign(clip.commands.begin() + static_cast<std::ptrdiff_t>(taken), clip.commands.end());
  rest.snapshots = clip.snapshots;
  return verified_catch_up(std::move(prepared), rest, stop_tick, progress, cancel);
}

std::expected<std::unique_ptr<ReplayRuntime>, std::string> run_replay_preparation_worker(
    const ReplayRuntimeSource& source, const PreparedReplay& prepared, const RetainedPresentationAtlas* atlas,
    std::atomic<std::uint64_t>* progress, const std::atomic<bool>* cancel) {
  const auto cancelled = [] {
    return PreparationMessage(std::unexpected(std::string(kPreparationCancelledText)));
  };
  // A preparation cancelled before its worker began builds nothing: a source may take long to build.
  if (cancel != nullptr && cancel->load()) return cancelled();
  std::optional<PreparationMessage> message =
      anchor_start_available(prepared)
          ? prepare_replay_runtime_from_anchor(source, *prepared.anchor, *prepared.clip, prepared.start_tick,
                                               progress, cancel, atlas)
          : prepare_replay_runtime(source, *prepared.replay, prepared.start_tick, progress, cancel, atlas);
  if (!message) return cancelled();
  return std::move(*message);
}

namespace {

void wait_until_ended(ReplayPreparationHandle::Channel& channel) {
  std::unique_lock lock(channel.mutex);
  channel.ended.wait(lock, [&] { return channel.finished.load(); });
}

// The channels of the workers that may still run. The workers are detached, so that dropping a
// preparation never holds up the frame; but one still at work when the program ends would read
// libraries that exit has already torn down (the digest library among them). This record, a static
// object, tells every worker still running to stop and waits for it before those libraries go.
class LiveWorkers {
 public:
  LiveWorkers() {
    // The digest library registers its own exit handler on first use; using it here, before this
    // object is complete, makes that handler run after this object's destructor.
    static_cast<void>(base::sha256({}));
  }
  LiveWorkers(const LiveWorkers&) = delete;
  LiveWorkers& operator=(const LiveWorkers&) = delete;
  ~LiveWorkers() {
    const std::lock_guard lock(mutex_);
    for (const std::shared_ptr<ReplayPreparationHandle::Channel>& c : channels_) c->cancel.store(true);
    for (const std::shared_ptr<ReplayPreparationHandle::Channel>& c : channels_) wait_until_ended(*c);
  }

  void add(std::shared_ptr<ReplayPreparationHandle::Channel> channel) {
    const std::lock_guard lock(mutex_);
    std::erase_if(channels_, [](const auto& c) { return c->finished.load(); });
    channels_.push_back(std::move(channel));
  }

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<ReplayPreparationHandle::Channel>> channels_;
};

LiveWorkers& live_workers() {
  static LiveWorkers workers;
  return workers;
}

}  // namespace

ReplayPreparationHandle::~ReplayPreparationHandle() {
  if (channel_) channel_->cancel.store(true);
}

ReplayPreparationHandle& ReplayPreparationHandle::operator=(ReplayPreparationHandle&& other) noexcept {
  if (this != &other) {
    if (channel_) channel_->cancel.store(true);
    channel_ = std::move(other.channel_);
  }
  return *this;
}

std::optional<std::expected<std::unique_ptr<ReplayRuntime>, std::string>>
ReplayPreparationHandle::try_receive() {
  // Read before the message: a worker that has finished has put its message down first.
  const bool finished = channel_->finished.load();
  {
    const std::lock_guard lock(channel_->mutex);
    if (channel_->message) return std::exchange(channel_->message, std::nullopt);
  }
  if (finished) return PreparationMessage(std::unexpected(std::string(kPreparationGoneText)));
  return std::nullopt;
}

std::uint64_t ReplayPreparationHandle::progress() const noexcept {
  return channel_->progress.load();
}

void ReplayPreparationHandle::cancel() noexcept {
  channel_->cancel.store(true);
}

bool ReplayPreparationHandle::finished() const noexcept {
  return channel_->finished.load();
}

std::expected<ReplayPreparationHandle, std::string> start_preparation_worker(
    std::shared_ptr<const ReplayRuntimeSource> source, PreparedReplay prepared,
    std::shared_ptr<const RetainedPresentationAtlas> atlas) {
  auto channel = std::make_shared<ReplayPreparationHandle::Channel>();
  live_workers().add(channel);
  auto start = std::make_unique<WorkerStart>(
      WorkerStart{channel, std::move(source), std::move(prepared), std::move(atlas)});
  pthread_attr_t attributes;
  int failure = pthread_attr_init(&attributes);
  if (failure == 0) failure = pthread_attr_setstacksize(&attributes, kPreparationStackBytes);
  if (failure == 0) failure = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  if (failure == 0) failure = pthread_create(&thread, &attributes, preparation_worker_main, start.get());
  pthread_attr_destroy(&attributes);
  if (failure != 0) {
    // No worker will end this channel: it ends here, so that nothing waits for it at exit.
    channel->finished.store(true);
    return std::unexpected(
        fmt::format("Could not prepare replay in the background: {}", std::strerror(failure)));
  }
  // The worker owns its start record from here on.
  static_cast<void>(start.release());
  return ReplayPreparationHandle(std::move(channel));
}

}  // namespace zk::action_replay
