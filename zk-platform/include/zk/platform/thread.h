// Detached worker threads with a name and a stack size of the program's choosing, which
// `std::thread` sets neither of. The system keeps at most 15 bytes of a thread's name, so a longer
// name is shown cut ("zk-data-inspection" appears as "zk-data-inspect"); the program's own messages
// and the crash log keep the full name.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zk::platform {

// The stack every worker gets: the thread library's usual 2 MiB, reserved rather than committed.
inline constexpr std::size_t kWorkerStackBytes = 2'097'152;
// The bytes of a name that the system keeps for a thread.
inline constexpr std::size_t kSystemThreadNameBytes = 15;

// The name as the system shows it: its first 15 bytes, cut before a character that would not fit.
[[nodiscard]] std::string system_thread_name(std::string_view name);

// Starts `body` on a new thread with the given name and stack size and detaches it at once; nobody
// joins it. An exception that escapes `body` ends the body, not the program. The error is the
// operating system's text for the failed creation; `body` is then dropped without running.
[[nodiscard]] std::expected<void, std::string> start_detached_thread(
    std::string_view name, std::function<void()> body, std::size_t stack_bytes = kWorkerStackBytes);

// The workers started by `start_detached_thread` whose bodies have not yet returned and been
// destroyed with everything they held.
[[nodiscard]] std::size_t running_detached_threads();
// Waits until no such worker is running, at most `bound`; true when none is running. A worker that
// ends signals the waiters, so nobody polls.
[[nodiscard]] bool wait_until_no_detached_thread_runs(std::chrono::milliseconds bound);

namespace thread_detail {
struct WorkerCount;
}

// How long an owner waits for its workers when it goes away.
inline constexpr std::chrono::milliseconds kWorkerGroupBound{30'000};

// The workers one owner started, so that the owner waits for them when it goes away: a worker reads
// what it was given and the program's own tables, and one that outlived its owner at the program's
// exit would read them after they were destroyed. The wait is bounded by `kWorkerGroupBound`; a
// worker that runs longer is let go, still counted by `running_detached_threads`. A moved-to group
// takes the other's workers and hands its own to the moved-from group, whose end waits for them.
class WorkerGroup {
 public:
  WorkerGroup() noexcept;
  WorkerGroup(WorkerGroup&& other) noexcept;
  WorkerGroup& operator=(WorkerGroup&& other) noexcept;
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;
  ~WorkerGroup();

  // As `start_detached_thread`, the worker counted in this group until its body has returned and
  // what it held is gone.
  [[nodiscard]] std::expected<void, std::string> start(std::string_view name, std::function<void()> body,
                                                       std::size_t stack_bytes = kWorkerStackBytes);
  [[nodiscard]] std::size_t running() const;
  // Waits until none of this group's workers runs, at most `bound`; true when none runs.
  [[nodiscard]] bool wait_until_none_runs(std::chrono::milliseconds bound) const;

 private:
  std::shared_ptr<thread_detail::WorkerCount> count_;
};

}  // namespace zk::platform
