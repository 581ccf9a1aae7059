// The recovery worker of a network session.
#include "zk/network_session/recovery_job.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "zk/network_session/network_session.h"
#include "zk/network_session/session_start.h"
#include "zk/platform/thread.h"

namespace zk::network_session {

// State held jointly by the job and its worker through a shared pointer, so it lasts until the
// later of the two lets go. The two atomics are used without the lock; `finished` and `answer` are
// touched only under the mutex.
struct RecoveryJob::Shared {
  std::atomic<std::uint64_t> progress{0};
  std::atomic<bool> cancel{false};
  mutable std::mutex mutex;
  mutable std::condition_variable finished_signal;
  bool finished = false;
  std::optional<std::expected<LockstepCore, LockstepError>> answer;
};

namespace {

// Runs on the worker and turns each way of failing into a LockstepError, so the caller has one
// kind of answer to handle. The cancel flag reaches only `recover_session`; a cancel raised while
// the match runtime is being built takes effect no earlier than that later step.
std::expected<LockstepCore, LockstepError> rebuild(const SessionRebuildSource* source,
                                                   const net::SessionConfig& config, net::PeerId own,
                                                   const net::RecoveryRecord& record,
                                                   RecoveryJob::Shared& shared) {
  if (source == nullptr) return std::unexpected(LockstepError::of_message(kNoRebuildSourceText));
  auto fresh = source->rebuild_match_runtime();
  if (!fresh) return std::unexpected(LockstepError::of_message(fresh.error()));
  auto recovered = recover_session(std::move(*fresh), config, own, record, &shared.progress, &shared.cancel);
  if (!recovered) return std::unexpected(LockstepError::of_message(kRecoveryCancelledText));
  return std::move(*recovered);
}

}  // namespace

RecoveryJob& RecoveryJob::operator=(RecoveryJob&& other) noexcept {
  if (this != &other) {
    // The job being replaced must be cancelled while its shared state is still reachable; after
    // the next line its flag could no longer be raised from here.
    cancel();
    shared_ = std::move(other.shared_);
    workers_ = std::move(other.workers_);
  }
  return *this;
}

// The worker, asked to stop, is waited for by the group as it goes after this.
RecoveryJob::~RecoveryJob() { cancel(); }

// The worker owns all its inputs by value or shared pointer, so nothing of the caller's has to
// outlive this call. If the thread cannot be started, the error text is returned and no job
// exists.
std::expected<RecoveryJob, std::string> RecoveryJob::start(std::shared_ptr<const SessionRebuildSource> source,
                                                           net::SessionConfig config, net::PeerId own,
                                                           net::RecoveryRecord record) {
  auto shared = std::make_shared<Shared>();
  auto body = [shared, source = std::move(source), config = std::move(config), own,
               record = std::move(record)]() mutable {
    // The rebuild runs before the lock is taken, so polling for the answer does not block for its
    // length.
    std::expected<LockstepCore, LockstepError> answer = rebuild(source.get(), config, own, record, *shared);
    {
      // Answer and flag change under one lock, so a reader that sees `finished` also finds the
      // answer, and a waiter cannot miss the change between its check and its sleep.
      const std::lock_guard lock(shared->mutex);
      shared->answer = std::move(answer);
      shared->finished = true;
    }
    shared->finished_signal.notify_all();
  };
  platform::WorkerGroup workers;
  if (auto started = workers.start(kRecoveryWorkerName, std::move(body)); !started)
    return std::unexpected(std::move(started.error()));
  return RecoveryJob(std::move(shared), std::move(workers));
}

// Relaxed order is enough, as the number announces no other data. It reads 0 again once the answer
// has been taken.
std::uint64_t RecoveryJob::progress() const noexcept {
  return shared_ ? shared_->progress.load(std::memory_order_relaxed) : 0;
}

// Does not block on the rebuild. An empty result means either that the worker is still busy or
// that the answer was already taken, since it is given out once.
std::optional<std::expected<LockstepCore, LockstepError>> RecoveryJob::take_answer() {
  if (!shared_) return std::nullopt;
  std::optional<std::expected<LockstepCore, LockstepError>> answer;
  {
    const std::lock_guard lock(shared_->mutex);
    if (!shared_->finished) return std::nullopt;
    answer = std::move(shared_->answer);
  }
  // Released only after the lock's scope has closed: this may be the last reference, and the mutex
  // must not be destroyed while held.
  shared_.reset();
  if (!answer) answer = std::unexpected(LockstepError::of_message(kRecoveryCancelledText));
  return answer;
}

// True means there is nothing left to wait for, which includes a job whose answer is already
// taken; false means the bound ran out. The predicate covers a worker that finished before the
// call and spurious wakeups.
bool RecoveryJob::wait(std::chrono::milliseconds bound) const {
  if (!shared_) return true;
  std::unique_lock lock(shared_->mutex);
  return shared_->finished_signal.wait_for(lock, bound, [&] { return shared_->finished; });
}

// Only raises the flag and returns at once; the worker may go on for a while and still stores an
// answer.
void RecoveryJob::cancel() noexcept {
  if (shared_) shared_->cancel.store(true, std::memory_order_relaxed);
}

}  // namespace zk::network_session
