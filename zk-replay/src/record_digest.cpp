// The digest worker: a thread that hashes whatever finished bytes a job hands it, chunk by chunk,
// and the job's side of the hand-over.
#include "record_digest.h"

#include <algorithm>
#if defined(__linux__)
#include <sched.h>
#endif
#include <system_error>

#include "zk/base/crash.h"
#include "zk/replay/snapshot_writer.h"

namespace zk::replay {

void snapshot_room_for_reader(SnapshotWriter& writer, std::size_t n) {
  writer.digest->room(writer.buffer, n);
}

void snapshot_final_for_reader(SnapshotWriter& writer, std::size_t end) {
  writer.digest->final(writer.buffer, end);
}

namespace detail {
namespace {

// A short pause between looks. It keeps the processor: giving it up to other programs costs more
// than the look saves, and a look never lasts longer than kDigestSpin.
void look_again() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  for (int i = 0; i < 16; ++i) __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Looks at `done` until it holds or `limit` has passed; gives whether it holds.
template <typename Done>
bool spin_until(std::chrono::microseconds limit, Done&& done) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    look_again();
  }
  return true;
}

// The same while `progress` keeps moving: each move gives another kDigestSpin, up to kDigestEndSpin
// in all. A side that sees the other make no progress sleeps soon, so that the other can have its
// processor if they share one.
template <typename Done, typename Progress>
bool spin_while_moving(Done&& done, Progress&& progress) {
  const auto start = std::chrono::steady_clock::now();
  auto until = start + kDigestSpin;
  auto last = progress();
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (const auto seen = progress(); seen != last) {
      last = seen;
      until = std::min(now + kDigestSpin, start + kDigestEndSpin);
    }
    if (now >= until) return false;
    look_again();
  }
  return true;
}

// Sleeps on `condition` until `done` holds, saying so in `sleeping` so that the other side wakes
// it. The flag is raised before `done` is looked at again under the lock, and the other side
// changes what `done` reads before it looks at the flag, so a wake-up cannot be missed.
template <typename Done>
void sleep_until(std::mutex& mutex, std::condition_variable& condition, std::atomic<bool>& sleeping,
                 Done&& done) {
  std::unique_lock lock(mutex);
  sleeping.store(true);
  condition.wait(lock, done);
  sleeping.store(false);
}

// The processors this process may run on.
unsigned usable_processors() noexcept {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

}  // namespace

RecordDigestWorker::RecordDigestWorker() : thread_([this] { run(); }) {}

RecordDigestWorker::~RecordDigestWorker() {
  {
    const std::lock_guard lock(state_);
    stop_ = true;
  }
  worker_wakes_.notify_one();
  thread_.join();
}

void RecordDigestWorker::wake(const std::atomic<bool>& sleeping, std::condition_variable& condition) {
  if (!sleeping.load()) return;
  { const std::lock_guard lock(state_); }
  condition.notify_one();
}

void RecordDigestWorker::run() {
  std::unique_lock lock(state_);
  for (;;) {
    parked_ = true;
    job_wakes_.notify_one();
    worker_wakes_.wait(lock, [this] { return stop_ || open_; });
    if (stop_) return;
    parked_ = false;
    open_ = false;
    lock.unlock();
    hash_record();
    lock.lock();
  }
}

void RecordDigestWorker::hash_record() {
  // The job goes on hashing the first bytes itself until it sees the worker awake.
  awake_.store(true);
  const auto handed = [this] { return handed_over_.load() || closed_.load(); };
  if (!spin_until(kDigestSpin, handed)) sleep_until(state_, worker_wakes_, worker_sleeps_, handed);
  if (!handed_over_.load()) return;
  std::size_t taken = hashed_.load();
  for (;;) {
    if (taken < published_.load()) {
      reading_.store(true);
      const std::uint8_t* data = data_.load();
      if (data != nullptr) {
        const std::size_t n = std::min(published_.load() - taken, kDigestChunk);
        sha_->update(std::span(data + taken, n));
        taken += n;
      }
      reading_.store(false);
      if (data != nullptr) {
        hashed_.store(taken);
        wake(job_sleeps_, job_wakes_);
        continue;
      }
    }
    if (closed_.load()) return;
    const auto wanted = [&] {
      return closed_.load() || (taken < published_.load() && data_.load() != nullptr);
    };
    if (!spin_until(kDigestSpin, wanted)) sleep_until(state_, worker_wakes_, worker_sleeps_, wanted);
  }
}

std::shared_ptr<RecordDigestWorker> start_record_digest_worker() {
  // With one processor the worker could only take turns with the projection.
  if (usable_processors() < 2) return nullptr;
  try {
    return std::make_shared<RecordDigestWorker>();
  } catch (const std::system_error&) {
    return nullptr;
  }
}

RecordDigestJob::RecordDigestJob(RecordDigestWorker& worker) : worker_(worker), hold_(worker.job_) {
  {
    // The last record's worker parks a moment after its job ended: nothing reads the hand-over
    // while it is reset.
    std::unique_lock lock(worker_.state_);
    const auto parked = [this] { return worker_.parked_; };
    const auto until = std::chrono::steady_clock::now() + kDigestSpin;
    while (!parked() && std::chrono::steady_clock::now() < until) {
      lock.unlock();
      look_again();
      lock.lock();
    }
    worker_.job_wakes_.wait(lock, parked);
    worker_.data_.store(nullptr);
    worker_.published_.store(0);
    worker_.hashed_.store(0);
    worker_.closed_.store(false);
    worker_.awake_.store(false);
    worker_.handed_over_.store(false);
    worker_.sha_.emplace();
    worker_.open_ = true;
  }
  // The worker wakes now, while the first bytes are written, and looks for them.
  worker_.worker_wakes_.notify_one();
}

RecordDigestJob::~RecordDigestJob() {
  if (!finished_) withdraw();
  worker_.closed_.store(true);
  worker_.wake(worker_.worker_sleeps_, worker_.worker_wakes_);
}

void RecordDigestJob::withdraw() {
  worker_.data_.store(nullptr);
  data_ = nullptr;
  while (worker_.reading_.load()) look_again();
}

void RecordDigestJob::publish(const std::uint8_t* data, std::size_t size) {
  if (!worker_hashes_) {
    // Until the worker is awake the bytes are hashed here, so that hashing starts at once.
    worker_.sha_->update(std::span(data + handed_, size - handed_));
    handed_ = size;
    if (!worker_.awake_.load()) return;
    worker_.hashed_.store(size);
    worker_.published_.store(size);
    worker_hashes_ = true;
    worker_.handed_over_.store(true);
    worker_.wake(worker_.worker_sleeps_, worker_.worker_wakes_);
    return;
  }
  ZK_CHECK(data_ == nullptr || data_ == data, "a record moved while its digest was being taken");
  if (data_ == nullptr) {
    data_ = data;
    worker_.data_.store(data);
  }
  worker_.published_.store(size);
  handed_ = size;
  worker_.wake(worker_.worker_sleeps_, worker_.worker_wakes_);
}

void RecordDigestJob::room(const std::vector<std::uint8_t>& buffer, std::size_t n) {
  const std::size_t size = buffer.size();
  if (n > buffer.capacity() - size) {
    // The append moves the buffer: the worker puts down its chunk first, and takes nothing more
    // until the next hand-over names the new place.
    withdraw();
    return;
  }
  final(buffer, size);
}

void RecordDigestJob::final(const std::vector<std::uint8_t>& buffer, std::size_t end) {
  ZK_CHECK(end <= buffer.size() && end >= handed_, "the final bytes of a record only grow");
  if (end - handed_ >= kDigestStride) publish(buffer.data(), end);
}

Sha256Digest RecordDigestJob::finish(std::span<const std::uint8_t> record) {
  ZK_CHECK(!finished_ && record.size() >= handed_, "a record digest is finished once, over the whole record");
  publish(record.data(), record.size());
  if (!worker_hashes_) {
    finished_ = true;
    return worker_.sha_->finish();
  }
  const std::size_t size = record.size();
  const auto done = [&] { return worker_.hashed_.load() == size; };
  if (!spin_while_moving(done, [this] { return worker_.hashed_.load(); }))
    sleep_until(worker_.state_, worker_.job_wakes_, worker_.job_sleeps_, done);
  finished_ = true;
  std::optional<base::Sha256>& sha = worker_.sha_;
  return sha->finish();
}

}  // namespace detail
}  // namespace zk::replay
