// The processors a thread may run on, and the one it runs on now. On Windows these are the
// processors of the thread's group (at most 64); a system that does not say gives nothing, and the
// callers then leave their threads where the system puts them.
#pragma once

#include <bitset>
#include <cstddef>
#include <optional>
#include <thread>

namespace zk::platform {

// The most processors a set describes; higher numbers are never in a set.
inline constexpr std::size_t kMaxProcessors = 1024;
using ProcessorSet = std::bitset<kMaxProcessors>;

// The processor the calling thread runs on at this moment.
[[nodiscard]] std::optional<std::size_t> current_processor() noexcept;

// The processors the calling thread may run on.
[[nodiscard]] std::optional<ProcessorSet> calling_thread_processors() noexcept;
// Holds the calling thread to `processors`; false when the system refuses (an empty set, or one
// outside the process's processors).
[[nodiscard]] bool hold_calling_thread_to(const ProcessorSet& processors) noexcept;

// The processors `thread` (running, not detached) may run on, and setting them, as above.
[[nodiscard]] std::optional<ProcessorSet> thread_processors(std::thread& thread) noexcept;
[[nodiscard]] bool set_thread_processors(std::thread& thread, const ProcessorSet& processors) noexcept;

// How many processors this process may run on; at least 1.
[[nodiscard]] unsigned usable_processor_count() noexcept;

}  // namespace zk::platform
