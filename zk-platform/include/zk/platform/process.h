// Starting other programs. A program is named by its full path and never looked up on the search
// path; its arguments reach it each as one argument, exactly as given, and no shell ever sees them.
// Failures are POSIX error numbers on every system, as in record_file.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/platform/record_file.h"

namespace zk::platform {

// How a program that was waited for ended: its exit code when it ended by itself (nothing when a
// signal ended it), and the first bytes of what it wrote to its error output.
struct ProcessOutcome {
  std::optional<int> exit_code;
  std::string error_output;
};

// Runs `program` with `arguments` and waits until it ends. Its input and standard output are the
// null device; its error output is read to its end, and its first `kept_error_bytes` bytes are kept
// (the rest is read and dropped). EINVAL for an argument holding a NUL character (or, on Windows, a
// program path holding a quotation mark); the system's number when the program cannot be started.
[[nodiscard]] ErrnoResult<ProcessOutcome> run_process(const std::string& program,
                                                      std::span<const std::string> arguments,
                                                      std::size_t kept_error_bytes);

// Starts `program` with `arguments` and does not wait for it: nothing of it is kept (on POSIX
// systems a worker collects its exit status), and its standard streams are the null device.
[[nodiscard]] ErrnoResult<void> start_process(const std::string& program,
                                              std::span<const std::string> arguments);

// A program started to be ended from outside: `kill_and_wait` stops it at once (SIGKILL, or
// TerminateProcess on Windows), with no chance to finish what it was doing. A child still held when
// its owner is destroyed is ended so. Move-only.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(std::intptr_t native) noexcept : native_(native) {}
  ChildProcess(ChildProcess&& other) noexcept : native_(other.native_) { other.native_ = -1; }
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  [[nodiscard]] bool running() const noexcept { return native_ != -1; }
  // Ends the program at once and waits for it: true when the kill ended it, false when it had
  // already ended by itself.
  [[nodiscard]] ErrnoResult<bool> kill_and_wait();

 private:
  std::intptr_t native_ = -1;  // the process id, or the process handle on Windows
};

// Starts `program` with `arguments` as `start_process` does, keeping it to be ended.
[[nodiscard]] ErrnoResult<ChildProcess> start_child_process(const std::string& program,
                                                            std::span<const std::string> arguments);

// A copy of this process that runs `body` and then ends; it is killed when this process ends.
// Windows cannot copy a process: there it gives ENOSYS.
[[nodiscard]] ErrnoResult<ChildProcess> fork_child(const std::function<void()>& body);

// This process's arguments as the system gave them, the program's own first.
[[nodiscard]] std::vector<std::string> process_arguments();

// The command line a Windows program is given for `program` and `arguments`: the program in
// quotation marks, then each argument quoted and escaped where it must be, so that the C runtime's
// split (the rules of CommandLineToArgvW) gives every argument back unchanged.
[[nodiscard]] std::string windows_command_line(std::string_view program, std::span<const std::string> arguments);

// The full path of the running program.
[[nodiscard]] ErrnoResult<std::string> running_program_path();

// This process's number.
[[nodiscard]] std::uint32_t current_process_id() noexcept;

// Whether a process with the number `id` runs now (one this user may not signal counts as running,
// and so does a number the system gave to another program since).
[[nodiscard]] bool process_is_running(std::uint32_t id) noexcept;

}  // namespace zk::platform
