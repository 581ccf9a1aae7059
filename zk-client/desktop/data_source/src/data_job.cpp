// The job slot: starting a worker, the common end of every worker, cancelling and the per-frame
// poll. The slot is touched only on the UI thread; a worker shares with it only its cancel flag, the
// preview cache and its channel.
#include "zk/data_source/data_job.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "zk/platform/thread.h"

namespace zk::data_source {

// Runs one background job at a time and brings its single answer back by polling. A start refuses
// an occupied slot, renews the job context, moves the work and the sender into a closure for the
// thread, and stores the receiver once the thread has started. Cancelling only raises flags, so
// the slot stays occupied until the answer, or the loss of the channel, is seen. The preview cache
// stays with the slot from job to job.
CancelFlag new_cancel_flag() {
  return std::make_shared<std::atomic<bool>>(false);
}

ThreadStarter detached_worker_starter() {
  return [](std::string_view name, std::function<void()> body) {
    return platform::start_detached_thread(name, std::move(body));
  };
}

void PreviewCache::insert(PreviewKey key, BoxedRecord preview, std::uint64_t cost) {
  // A preview costing more than the whole budget is not kept, and nothing is evicted for it.
  if (cost > kPreviewCacheBytes) return;
  const std::lock_guard guard(lock_);
  std::uint64_t total = cost;
  for (const Entry& entry : entries_) total += entry.cost;
  // The total already includes the new cost, so room is made before the entry is added. Entries
  // leave from the front, where the least recently used one stands; with none left the total is
  // the new cost alone, which fits.
  while (!entries_.empty() && (entries_.size() >= kPreviewCacheEntries || total > kPreviewCacheBytes)) {
    total -= entries_.front().cost;
    entries_.erase(entries_.begin());
  }
  entries_.push_back({std::move(key), std::move(preview), cost});
}

BoxedRecord PreviewCache::find(const PreviewKey& key) {
  const std::lock_guard guard(lock_);
  const auto found = std::ranges::find(entries_, key, &Entry::key);
  if (found == entries_.end()) return nullptr;
  // A hit moves to the back, which puts it last in line for eviction.
  Entry hit = std::move(*found);
  entries_.erase(found);
  entries_.push_back(std::move(hit));
  return entries_.back().preview;
}

void PreviewCache::clear() {
  const std::lock_guard guard(lock_);
  entries_.clear();
}

PreviewCache::Totals PreviewCache::totals() const {
  const std::lock_guard guard(lock_);
  Totals totals;
  for (const Entry& entry : entries_) {
    totals.entries += 1;
    totals.bytes += entry.cost;
  }
  return totals;
}

namespace {

// Raises the previous job's flag and gives the slot a fresh one for the job about to start.
DataJobContext fresh_context(DataJobSlot& slot) {
  // A new flag object is made instead of lowering the old one, so a worker still holding the
  // earlier flag keeps seeing it raised.
  slot.context.cancel = new_cancel_flag();
  slot.context.committed = std::make_shared<std::atomic<bool>>(false);
  slot.previous_cancel->store(true, std::memory_order_relaxed);
  slot.previous_cancel = slot.context.cancel;
  slot.fingerprint.reset();
  return slot.context;
}

std::string could_not_start(std::string_view reason) {
  return fmt::format("Could not start data inspection: {}", reason);
}

// The worker's closure holds move-only parts; the thread library takes a copyable function.
struct JobClosure {
  DataJobBody body;
  std::optional<DataJobContext> context;
  platform::MessageSender<DataJobMessage> sender;

  void run() {
    DataJobMessage message = body(*context);
    // A cancel seen here replaces even a finished result. With the committed flag also set the
    // message is kept, because the job's effect already stands.
    if (context->cancelled() && !context->is_committed()) message = Failed{std::string(kLoadingCancelled)};
    // The body's inputs and the handles are let go before the send, so that nothing of the job
    // outlives its message.
    body = nullptr;
    context.reset();
    static_cast<void>(sender.send(std::move(message)));
  }
};

// The search gets the cancel flag itself and its outcome is sent as it comes, without the check
// that a `JobClosure` makes afterwards.
struct SearchClosure {
  std::vector<std::string> candidates;
  data_detection::StartupSceneRequest request;
  // Borrowed from the caller of the start, so the services must outlive the detached worker.
  const data_detection::StartupSceneServices* services = nullptr;
  std::string expected_digest;
  std::optional<DataJobContext> context;
  platform::MessageSender<data_detection::StartupSearchOutcome> sender;

  void run() {
    data_detection::StartupSearchOutcome outcome = data_detection::search_startup_data_folder(
        candidates, *context->cancel, request, *services, expected_digest);
    context.reset();
    static_cast<void>(sender.send(std::move(outcome)));
  }
};

}  // namespace

std::expected<void, std::string> data_inspection_job_start(DataJobSlot& slot, DataJobBody body) {
  if (!slot.empty()) return std::unexpected(std::string(kDataJobBusy));
  DataJobContext worker_context = fresh_context(slot);
  auto [sender, receiver] = platform::one_message_channel<DataJobMessage>();
  auto closure =
      std::make_shared<JobClosure>(JobClosure{std::move(body), std::move(worker_context), std::move(sender)});
  auto started = slot.start_thread(kDataJobThreadName, [closure] { closure->run(); });
  // After a failed start the slot is still empty and can be used again, though its context is
  // already renewed and its fingerprint cleared.
  if (!started) return std::unexpected(could_not_start(started.error()));
  slot.state = SlotRunning{std::move(receiver)};
  slot.cancel_requested = false;
  return {};
}

std::expected<void, std::string> startup_data_search_job(DataJobSlot& slot,
                                                         std::vector<std::string> candidates,
                                                         data_detection::StartupSceneRequest request,
                                                         const data_detection::StartupSceneServices& services,
                                                         std::uint64_t folder_revision,
                                                         std::string expected_digest) {
  if (!slot.empty()) return std::unexpected(std::string(kDataJobBusy));
  DataJobContext worker_context = fresh_context(slot);
  auto [sender, receiver] = platform::one_message_channel<data_detection::StartupSearchOutcome>();
  auto closure = std::make_shared<SearchClosure>(SearchClosure{std::move(candidates), std::move(request),
                                                               &services, std::move(expected_digest),
                                                               std::move(worker_context), std::move(sender)});
  auto started = slot.start_thread(kDataJobThreadName, [closure] { closure->run(); });
  if (!started) return std::unexpected(could_not_start(started.error()));
  // The folder revision stays in the slot beside the receiver and does not go to the worker.
  slot.state = SlotSearching{std::move(receiver), folder_revision};
  slot.cancel_requested = false;
  return {};
}

// Call this after the start, since every accepted start clears the fingerprint.
void attach_setup_fingerprint(DataJobSlot& slot, const std::array<std::uint8_t, 32>& fingerprint) {
  slot.fingerprint = fingerprint;
}

void cancel_data_job(DataJobSlot& slot) {
  // Without this return, a cancel on an empty slot would leave a request behind with no job to
  // answer it.
  if (slot.empty()) return;
  slot.cancel_requested = true;
  // Relaxed order is enough because the flag carries no other data; the result travels through the
  // channel.
  slot.context.cancel->store(true, std::memory_order_relaxed);
}

void cancel_if_setup_changed(DataJobSlot& slot, const std::array<std::uint8_t, 32>& current) {
  // A job with no fingerprint attached is not cancelled by a change of setup.
  if (slot.fingerprint && *slot.fingerprint != current && !slot.empty()) cancel_data_job(slot);
}

DataJobPoll poll_data_job(DataJobSlot& slot) {
  auto* running = std::get_if<SlotRunning>(&slot.state);
  // A running startup search also counts as idle here, since its outcome has a receiver of its own
  // type.
  if (running == nullptr) return PollIdle{};
  auto received = running->receiver.try_receive();
  if (std::holds_alternative<platform::ChannelEmpty>(received)) return PollIdle{};
  // A channel closed without a message means the worker ended without an answer, which becomes a
  // `Failed` so that the slot is still released.
  DataJobMessage message = std::holds_alternative<platform::ChannelDisconnected>(received)
                               ? DataJobMessage{Failed{std::string(kStoppedWithoutResult)}}
                               : std::get<DataJobMessage>(std::move(received));
  // The message has been moved out by now; this assignment destroys the receiver that `running`
  // points to.
  slot.state = SlotEmpty{};
  // A committed job's result is what the disk now holds; it is applied even after a cancel.
  if (std::exchange(slot.cancel_requested, false) && !slot.context.is_committed()) return PollDiscarded{};
  return DataJobPoll{std::move(message)};
}

void clear_preview_cache(const DataJobSlot& slot) {
  slot.context.preview_cache->clear();
}

PreviewCache::Totals preview_cache_totals(const DataJobSlot& slot) {
  return slot.context.preview_cache->totals();
}

std::string preview_still_shared_error(BoxedRecord& handle) {
  // The handle is taken by reference so that the caller's own share is released along with the
  // refusal.
  handle.reset();
  return std::string(kPreviewStillShared);
}

bool same_preview_source(const std::optional<PreviewKey>& current, const PreviewKey& candidate) {
  // With no current key nothing matches, so a missing source is never taken for the same one.
  return current.has_value() && *current == candidate;
}

}  // namespace zk::data_source
