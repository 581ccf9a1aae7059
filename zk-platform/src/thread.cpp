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

}  // namespace zk::platform
