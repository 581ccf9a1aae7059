// The digest workers: threads that hash whatever finished bytes a job hands them, chunk by chunk;
// the pool that lends them; and the job's side of the hand-over.
#include "record_digest.h"

#include <algorithm>
#include <cstdlib>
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

// A short pause between looks. It keeps the processor: on a busy machine a thread that gives it up
// may not have it back for milliseconds, and a look never lasts longer than kDigestSpin.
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

void RecordDigestWorker::stay_off_callers_processor() {
  const auto processor = platform::current_processor();
  auto allowed = platform::calling_thread_processors();
  if (!processor || !allowed) return;
  allowed->reset(*processor);
  // A caller held to one processor leaves the worker where it may run: there is no other to give.
  if (allowed->none()) return;
  if (allowed_set_ && *allowed == allowed_) return;
  // The worker is parked, asleep or looking for this record: the system moves it, if need be,
  // before it takes the record. Should the call fail, the worker runs where it ran, which changes
  // only how soon the record is hashed.
  allowed_set_ = platform::set_thread_processors(thread_, *allowed);
  if (allowed_set_) allowed_ = *allowed;
}

void RecordDigestWorker::expect() {
  {
    const std::lock_guard lock(state_);
    if (!parked_ || open_) return;
    stay_off_callers_processor();
    expected_ = true;
  }
  worker_wakes_.notify_one();
}

bool RecordDigestWorker::may_run_on(int processor) {
  const auto allowed = platform::thread_processors(thread_);
  return allowed && processor >= 0 && static_cast<std::size_t>(processor) < platform::kMaxProcessors &&
         allowed->test(static_cast<std::size_t>(processor));
}

void RecordDigestWorker::run() {
  std::unique_lock lock(state_);
  for (;;) {
    parked_ = true;
    sha_ = nullptr;
    // A record that follows at once (a replay checked snapshot after snapshot) finds the worker
    // still looking, and starts without a wake-up.
    lock.unlock();
    (void)spin_until(kDigestSpin, [this] { return opening_.load(); });
    lock.lock();
    for (;;) {
      worker_wakes_.wait(lock, [this] { return stop_ || open_ || expected_; });
      if (stop_) return;
      if (open_) break;
      // Woken ahead of a record: it is looked for a while before the worker sleeps again.
      expected_ = false;
      lock.unlock();
      (void)spin_until(kDigestExpectWait, [this] { return opening_.load(); });
      lock.lock();
    }
    expected_ = false;
    parked_ = false;
    open_ = false;
    opening_.store(false);
    base::Sha256& sha = *sha_;
    lock.unlock();
    hash_record(sha);
    lock.lock();
  }
}

void RecordDigestWorker::hash_record(base::Sha256& sha) {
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
        sha.update(std::span(data + taken, n));
        taken += n;
        // Before reading_ falls: a job that takes the context back reads where to go on from.
        hashed_.store(taken);
      }
      reading_.store(false);
      if (data != nullptr) continue;
    }
    if (closed_.load()) return;
    const auto wanted = [&] {
      return closed_.load() || (taken < published_.load() && data_.load() != nullptr);
    };
    if (!spin_until(kDigestSpin, wanted)) sleep_until(state_, worker_wakes_, worker_sleeps_, wanted);
  }
}

bool DigestPace::pipelined_next() noexcept {
  const std::uint32_t record = records_.fetch_add(1, std::memory_order_relaxed);
  const std::uint64_t pipelined = pipelined_.load(std::memory_order_relaxed);
  const std::uint64_t serial = serial_.load(std::memory_order_relaxed);
  if (pipelined == 0) return true;
  if (serial == 0) return false;
  const bool faster = pipelined <= serial;
  return record % kDigestRetry == 0 ? !faster : faster;
}

bool DigestPace::pipelined_faster() const noexcept {
  const std::uint64_t pipelined = pipelined_.load(std::memory_order_relaxed);
  const std::uint64_t serial = serial_.load(std::memory_order_relaxed);
  return pipelined == 0 || serial == 0 || pipelined <= serial;
}

void DigestPace::record(bool pipelined, std::chrono::nanoseconds took, std::size_t bytes) noexcept {
  if (bytes == 0 || took.count() <= 0) return;
  // At least 1, which marks the way measured. Two callers that record at once may lose one figure,
  // which only delays the average a little.
  const std::uint64_t pace =
      std::max<std::uint64_t>(1, static_cast<std::uint64_t>(took.count()) * 1000 / bytes);
  std::atomic<std::uint64_t>& average = pipelined ? pipelined_ : serial_;
  const std::uint64_t last = average.load(std::memory_order_relaxed);
  average.store(last == 0 ? pace : (3 * last + pace) / 4, std::memory_order_relaxed);
}

DigestPace& digest_pace() {
  static DigestPace pace;
  return pace;
}

unsigned digest_worker_limit(unsigned processors) noexcept {
  if (processors < 2) return 0;
  return std::min(processors - 1, kMaxDigestWorkers);
}

RecordDigestPool::RecordDigestPool(unsigned processors) : limit_(digest_worker_limit(processors)) {}

RecordDigestPool::~RecordDigestPool() {
  close();
  ZK_CHECK(workers_.empty(), "no digest worker is borrowed when its pool ends");
}

RecordDigestWorker* RecordDigestPool::borrow() {
  const std::lock_guard lock(mutex_);
  if (closed_) return nullptr;
  if (!idle_.empty()) {
    RecordDigestWorker* worker = idle_.back();
    idle_.pop_back();
    ++lent_;
    return worker;
  }
  if (workers_.size() >= limit_) return nullptr;
  try {
    workers_.push_back(std::make_unique<RecordDigestWorker>());
  } catch (const std::system_error&) {
    return nullptr;
  }
  ++started_;
  ++lent_;
  return workers_.back().get();
}

void RecordDigestPool::give_back(RecordDigestWorker* worker) {
  {
    const std::lock_guard lock(mutex_);
    idle_.push_back(worker);
    --lent_;
  }
  returned_.notify_all();
}

void RecordDigestPool::expect_record() {
  const std::lock_guard lock(mutex_);
  if (closed_ || idle_.empty()) return;
  idle_.back()->expect();
}

void RecordDigestPool::close() {
  std::vector<std::unique_ptr<RecordDigestWorker>> stopping;
  {
    std::unique_lock lock(mutex_);
    closed_ = true;
    returned_.wait_for(lock, kDigestCloseWait, [this] { return lent_ == 0; });
    // The idle workers stop; one still borrowed stays with its caller.
    for (RecordDigestWorker* worker : idle_) {
      const auto held = std::ranges::find_if(workers_, [&](const auto& w) { return w.get() == worker; });
      stopping.push_back(std::move(*held));
      workers_.erase(held);
    }
    idle_.clear();
  }
  // Each worker joins its thread as it is destroyed, outside the lock.
  stopping.clear();
}

std::size_t RecordDigestPool::started() {
  const std::lock_guard lock(mutex_);
  return started_;
}

RecordDigestPool& record_digest_pool() {
  // Made once and never destroyed, so that a digest taken while the process ends still finds it
  // (closed by then: it hashes after writing). The workers hold no library state between records,
  // so they may be joined before or after any other exit handler.
  static RecordDigestPool* const pool = [] {
    auto* made = new RecordDigestPool(platform::usable_processor_count());
    std::atexit([] { record_digest_pool().close(); });
    return made;
  }();
  return *pool;
}

RecordDigestJob::RecordDigestJob(RecordDigestWorker& worker) : worker_(worker) {
  {
    // The last record's worker parks a moment after its job ended, and nothing may read the
    // hand-over while it is reset. A worker that has not parked by then has lost its processor:
    // waiting for it could take milliseconds on a busy machine, so this record is hashed here.
    std::unique_lock lock(worker_.state_);
    const auto until = std::chrono::steady_clock::now() + kDigestKeepProcessor;
    while (!worker_.parked_ && std::chrono::steady_clock::now() < until) {
      lock.unlock();
      look_again();
      lock.lock();
    }
    if (!worker_.parked_) {
      attached_ = false;
      return;
    }
    worker_.data_.store(nullptr);
    worker_.published_.store(0);
    worker_.hashed_.store(0);
    worker_.closed_.store(false);
    worker_.awake_.store(false);
    worker_.handed_over_.store(false);
    worker_.sha_ = &sha_;
    worker_.stay_off_callers_processor();
    worker_.open_ = true;
    worker_.opening_.store(true);
  }
  // The worker wakes now, while the first bytes are written, and looks for them.
  worker_.worker_wakes_.notify_one();
}

RecordDigestJob::~RecordDigestJob() {
  if (!attached_) return;
  // Finished or not, the worker lets go of the buffer and the context before they end.
  withdraw();
  worker_.closed_.store(true);
  worker_.wake(worker_.worker_sleeps_, worker_.worker_wakes_);
}

void RecordDigestJob::withdraw() {
  if (!attached_) return;
  worker_.data_.store(nullptr);
  data_ = nullptr;
  // The chunk in hand takes microseconds; past kDigestKeepProcessor the worker has most likely lost
  // its processor, perhaps to this thread, which then offers it back between looks.
  const auto until = std::chrono::steady_clock::now() + kDigestKeepProcessor;
  while (worker_.reading_.load()) {
    if (std::chrono::steady_clock::now() < until) {
      look_again();
    } else {
      std::this_thread::yield();
    }
  }
}

void RecordDigestJob::publish(const std::uint8_t* data, std::size_t size) {
  if (!worker_hashes_) {
    // Until the worker is awake the bytes are hashed here, so that hashing starts at once.
    sha_.update(std::span(data + handed_, size - handed_));
    handed_ = size;
    if (!attached_ || !worker_.awake_.load()) return;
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
  finished_ = true;
  if (worker_hashes_ && record.data() == data_) {
    // The record is written: the worker, already at work, hashes it to its end while this thread
    // waits, so that it is still looking when the next record follows at once and that record's
    // writing overlaps its hashing. A worker that stops making progress (it lost its processor) is
    // not waited for: the context is taken back and the rest hashed here.
    if (record.size() > handed_) {
      worker_.published_.store(record.size());
      handed_ = record.size();
      worker_.wake(worker_.worker_sleeps_, worker_.worker_wakes_);
    }
    std::size_t seen = worker_.hashed_.load();
    auto until = std::chrono::steady_clock::now() + kDigestProgressWait;
    while (seen < record.size() && std::chrono::steady_clock::now() < until) {
      look_again();
      const std::size_t now = worker_.hashed_.load();
      if (now != seen) {
        seen = now;
        until = std::chrono::steady_clock::now() + kDigestProgressWait;
      }
    }
  }
  if (worker_hashes_) {
    withdraw();
    handed_ = worker_.hashed_.load();
  }
  sha_.update(record.subspan(handed_));
  return sha_.finish();
}

}  // namespace detail
}  // namespace zk::replay
