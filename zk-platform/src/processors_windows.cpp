// Processor sets over SetThreadAffinityMask, within the thread's processor group. Windows reads a
// thread's mask only as the old value of a change, so reading sets the process's mask and puts the
// old one back at once.
#include <windows.h>

#include <pthread.h>

#include "zk/platform/processors.h"

namespace zk::platform {
namespace {

// Represents processors as bits of an affinity mask and reads or changes a thread's mask through
// its handle. The functions for the calling thread and for a std::thread differ only in how they
// get that handle, then share processors_of and set_processors_of. Reading is not passive: it
// changes the mask for a moment, so two threads must not read or set the same thread's mask at
// once.
constexpr std::size_t kMaskBits = sizeof(DWORD_PTR) * 8;

ProcessorSet from_mask(DWORD_PTR mask) noexcept {
  ProcessorSet out;
  for (std::size_t p = 0; p < kMaskBits; ++p) {
    if ((mask >> p) & 1U) out.set(p);
  }
  return out;
}

// The mask of `processors`; nothing when one lies beyond the group's 64.
std::optional<DWORD_PTR> to_mask(const ProcessorSet& processors) noexcept {
  DWORD_PTR mask = 0;
  for (std::size_t p = 0; p < kMaxProcessors; ++p) {
    if (!processors.test(p)) continue;
    if (p >= kMaskBits) return std::nullopt;
    // The cast comes before the shift, because a plain int has too few bits for the higher
    // processors.
    mask |= static_cast<DWORD_PTR>(1) << p;
  }
  return mask;
}

std::optional<ProcessorSet> processors_of(HANDLE thread) noexcept {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  // Windows reports a zero mask for a process whose threads span several processor groups; there
  // is then no mask to set for the reading.
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) || process_mask == 0)
    return std::nullopt;
  // With a process mask of 255 and a thread held to 15, this returns 15, the next call restores
  // it, and the result is processors 0 to 3. Zero means that the change failed, so there is
  // nothing to restore.
  const DWORD_PTR old = SetThreadAffinityMask(thread, process_mask);
  if (old == 0) return std::nullopt;
  static_cast<void>(SetThreadAffinityMask(thread, old));
  return from_mask(old);
}

bool set_processors_of(HANDLE thread, const ProcessorSet& processors) noexcept {
  const auto mask = to_mask(processors);
  return mask && *mask != 0 && SetThreadAffinityMask(thread, *mask) != 0;
}

// The handle still belongs to the thread library, so callers must not close it; they treat null as
// failure.
HANDLE handle_of(std::thread& thread) noexcept {
  return static_cast<HANDLE>(pthread_gethandle(thread.native_handle()));
}

}  // namespace

std::optional<std::size_t> current_processor() noexcept {
  return static_cast<std::size_t>(GetCurrentProcessorNumber());
}

std::optional<ProcessorSet> calling_thread_processors() noexcept {
  // GetCurrentThread gives a pseudo-handle that means whichever thread uses it, and needs no
  // closing.
  return processors_of(GetCurrentThread());
}

bool hold_calling_thread_to(const ProcessorSet& processors) noexcept {
  return set_processors_of(GetCurrentThread(), processors);
}

std::optional<ProcessorSet> thread_processors(std::thread& thread) noexcept {
  const HANDLE handle = handle_of(thread);
  if (handle == nullptr) return std::nullopt;
  return processors_of(handle);
}

bool set_thread_processors(std::thread& thread, const ProcessorSet& processors) noexcept {
  const HANDLE handle = handle_of(thread);
  return handle != nullptr && set_processors_of(handle, processors);
}

unsigned usable_processor_count() noexcept {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  // This counts the process's processors, so a narrower mask on the calling thread does not lower
  // the result.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0)
    return static_cast<unsigned>(from_mask(process_mask).count());
  const unsigned reported = std::thread::hardware_concurrency();
  return reported == 0 ? 1 : reported;
}

}  // namespace zk::platform
