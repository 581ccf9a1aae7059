// POSIX threads for the detached workers (winpthreads in the Windows build): the stack size goes
// through the creation attributes, the name is set by the new thread itself before its body runs
// (thread_name_posix.cpp, thread_name_windows.cpp), so that a crash report written from the body
// already sees it.
#include "zk/platform/thread.h"

#include <pthread.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "thread_name.h"

namespace zk::platform {
namespace {

// glibc's PTHREAD_STACK_MIN on x86-64.
constexpr std::size_t kSmallestStackBytes = 16'384;

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

// The count of running workers and the signal of its changes, shared by every worker.
struct RunningWorkers {
  std::mutex lock;
  std::condition_variable changed;
  std::size_t count = 0;
};

RunningWorkers& running_workers() {
  // Never destroyed: a detached worker may still end while the program's statics go away.
  static auto* workers = new RunningWorkers();
  return *workers;
}

void worker_started() {
  RunningWorkers& workers = running_workers();
  const std::lock_guard guard(workers.lock);
  ++workers.count;
}

void worker_ended() {
  RunningWorkers& workers = running_workers();
  {
    const std::lock_guard guard(workers.lock);
    --workers.count;
  }
  workers.changed.notify_all();
}

void* run_thread(void* raw) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  name_this_thread(start->name);
  try {
    start->body();
  } catch (...) {
    // The body reports its own failures through its result; an escaped exception must not take the
    // whole program with it, so it ends only this thread.
  }
  // What the body held (a channel's sending side, say) goes before the worker counts as ended, so
  // that a waiter sees everything the worker leaves behind.
  start.reset();
  worker_ended();
  return nullptr;
}

}  // namespace

std::string system_thread_name(std::string_view name) {
  if (name.size() <= kSystemThreadNameBytes) return std::string(name);
  std::size_t end = kSystemThreadNameBytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0U) == 0x80U) --end;
  return std::string(name.substr(0, end));
}

std::expected<void, std::string> start_detached_thread(std::string_view name, std::function<void()> body,
                                                       std::size_t stack_bytes) {
  // glibc refuses a stack below its minimum, winpthreads would take any size: both builds refuse
  // the same sizes.
  if (stack_bytes < kSmallestStackBytes) return std::unexpected(std::string(std::strerror(EINVAL)));
  auto start = std::make_unique<ThreadStart>(ThreadStart{system_thread_name(name), std::move(body)});
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0)
    return std::unexpected(std::strerror(error));
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  if (error == 0) error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  if (error == 0) {
    worker_started();
    error = pthread_create(&thread, &attributes, &run_thread, start.get());
    if (error != 0) worker_ended();
  }
  static_cast<void>(pthread_attr_destroy(&attributes));
  if (error != 0) return std::unexpected(std::string(std::strerror(error)));
  // The new thread owns the start record from here on.
  static_cast<void>(start.release());
  return {};
}

std::size_t running_detached_threads() {
  RunningWorkers& workers = running_workers();
  const std::lock_guard guard(workers.lock);
  return workers.count;
}

bool wait_until_no_detached_thread_runs(std::chrono::milliseconds bound) {
  RunningWorkers& workers = running_workers();
  std::unique_lock guard(workers.lock);
  return workers.changed.wait_for(guard, bound, [&workers] { return workers.count == 0; });
}

namespace thread_detail {
// The running workers of one group and the signal of their ends; shared with the workers, so that a
// worker let go at its group's bound ends safely after the group.
struct WorkerCount {
  std::mutex lock;
  std::condition_variable changed;
  std::size_t count = 0;
};
}  // namespace thread_detail

namespace {

// Runs a group's body; what the body held goes before the worker leaves its group's count, also
// when the body throws.
class GroupWorker {
 public:
  GroupWorker(std::shared_ptr<thread_detail::WorkerCount> count, std::function<void()> body)
      : count_(std::move(count)), body_(std::move(body)) {}
  void operator()() {
    struct Leave {
      GroupWorker& worker;
      ~Leave() {
        worker.body_ = nullptr;
        {
          const std::lock_guard guard(worker.count_->lock);
          --worker.count_->count;
        }
        worker.count_->changed.notify_all();
      }
    } leave{*this};
    body_();
  }

 private:
  std::shared_ptr<thread_detail::WorkerCount> count_;
  std::function<void()> body_;
};

}  // namespace

WorkerGroup::WorkerGroup() noexcept = default;

WorkerGroup::WorkerGroup(WorkerGroup&& other) noexcept : count_(std::move(other.count_)) {}

WorkerGroup& WorkerGroup::operator=(WorkerGroup&& other) noexcept {
  // The workers this group had go with `other`, which waits for them when it ends.
  count_.swap(other.count_);
  return *this;
}

WorkerGroup::~WorkerGroup() {
  static_cast<void>(wait_until_none_runs(kWorkerGroupBound));
}

std::expected<void, std::string> WorkerGroup::start(std::string_view name, std::function<void()> body,
                                                    std::size_t stack_bytes) {
  if (!count_) count_ = std::make_shared<thread_detail::WorkerCount>();
  {
    const std::lock_guard guard(count_->lock);
    ++count_->count;
  }
  auto started = start_detached_thread(name, GroupWorker(count_, std::move(body)), stack_bytes);
  if (!started) {
    // The body was dropped without running: no worker of this group started.
    const std::lock_guard guard(count_->lock);
    --count_->count;
  }
  return started;
}

std::size_t WorkerGroup::running() const {
  if (!count_) return 0;
  const std::lock_guard guard(count_->lock);
  return count_->count;
}

bool WorkerGroup::wait_until_none_runs(std::chrono::milliseconds bound) const {
  if (!count_) return true;
  std::unique_lock guard(count_->lock);
  return count_->changed.wait_for(guard, bound, [this] { return count_->count == 0; });
}

}  // namespace zk::platform
