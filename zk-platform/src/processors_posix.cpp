// Processor sets over the Linux affinity calls; other POSIX systems say nothing of them.
#include <pthread.h>
#include <sched.h>

#include "zk/platform/processors.h"

namespace zk::platform {
namespace {

#if defined(__linux__)
// Translates between ProcessorSet and the system's cpu_set_t, and reads or sets the affinity of
// the calling thread or of a given std::thread. Both directions stop at the smaller of the two
// sets' sizes, so processors beyond it are left out. Outside Linux the readers return nothing and
// the setters false, which usable_processor_count covers by asking the standard library instead.
ProcessorSet from_cpu_set(const cpu_set_t& set) noexcept {
  ProcessorSet out;
  for (std::size_t p = 0; p < kMaxProcessors && p < CPU_SETSIZE; ++p) {
    if (CPU_ISSET(p, &set)) out.set(p);
  }
  return out;
}

cpu_set_t to_cpu_set(const ProcessorSet& processors) noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (std::size_t p = 0; p < kMaxProcessors && p < CPU_SETSIZE; ++p) {
    if (processors.test(p)) CPU_SET(p, &set);
  }
  return set;
}
#endif

}  // namespace

std::optional<std::size_t> current_processor() noexcept {
#if defined(__linux__)
  const int processor = sched_getcpu();
  // A negative number is a failure, and one that ProcessorSet has no place for is treated the same
  // way.
  if (processor >= 0 && static_cast<std::size_t>(processor) < kMaxProcessors)
    return static_cast<std::size_t>(processor);
#endif
  return std::nullopt;
}

std::optional<ProcessorSet> calling_thread_processors() noexcept {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // The id 0 means the calling thread, not the whole process.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return from_cpu_set(set);
#endif
  return std::nullopt;
}

bool hold_calling_thread_to(const ProcessorSet& processors) noexcept {
#if defined(__linux__)
  const cpu_set_t set = to_cpu_set(processors);
  // An empty set is refused before the system call, since a thread must be left at least one
  // processor to run on.
  return processors.any() && sched_setaffinity(0, sizeof(set), &set) == 0;
#else
  (void)processors;
  return false;
#endif
}

std::optional<ProcessorSet> thread_processors(std::thread& thread) noexcept {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  // The pthread calls return their error number and leave errno alone, so success is a result of
  // zero.
  if (pthread_getaffinity_np(thread.native_handle(), sizeof(set), &set) == 0) return from_cpu_set(set);
#else
  (void)thread;
#endif
  return std::nullopt;
}

bool set_thread_processors(std::thread& thread, const ProcessorSet& processors) noexcept {
#if defined(__linux__)
  const cpu_set_t set = to_cpu_set(processors);
  return processors.any() && pthread_setaffinity_np(thread.native_handle(), sizeof(set), &set) == 0;
#else
  (void)thread;
  (void)processors;
  return false;
#endif
}

unsigned usable_processor_count() noexcept {
  // A thread held to 2 of 16 processors gets 2 here, so the answer depends on which thread asks.
  if (const auto own = calling_thread_processors(); own && own->any())
    return static_cast<unsigned>(own->count());
  const unsigned reported = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when it does not know; callers can rely on at least 1.
  return reported == 0 ? 1 : reported;
}

}  // namespace zk::platform
