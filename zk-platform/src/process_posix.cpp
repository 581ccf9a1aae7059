// Programs started through posix_spawn: the argument vector is handed to the program as it is, with
// no shell between.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <fstream>
#include <limits>
#include <vector>

#include "zk/platform/process.h"
#include "zk/platform/thread.h"

// Starts programs with posix_spawn and looks after them by process id. run_process, start_process
// and start_child_process share spawn but differ in who collects the exit status: the calling
// thread in the first, a detached worker in the second, and the returned ChildProcess, through
// kill_and_wait, in the third. Failures come back as errno numbers. An id may be waited for only
// once, since the system can give the number to another process afterwards.
extern char** environ;

namespace zk::platform {
namespace {

bool holds_nul(std::span<const std::string> arguments) {
  return std::ranges::any_of(arguments, [](const std::string& a) { return a.find('\0') != std::string::npos; });
}

// The pointers borrow from `program` and `arguments`, so both must stay alive and unchanged until
// posix_spawn returns. The two extra places are for the program and the closing null: two
// arguments make four entries.
std::vector<char*> argument_vector(const std::string& program, std::span<const std::string> arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Spawns with input and standard output on the null device and the error output on `error_output`
// (the null device when it is negative).
ErrnoResult<pid_t> spawn(const std::string& program, std::span<const std::string> arguments, int error_output) {
  // A C string ends at its first NUL, so an argument holding one would reach the program cut
  // short; it is refused instead.
  if (program.find('\0') != std::string::npos || holds_nul(arguments)) return std::unexpected(EINVAL);
  posix_spawn_file_actions_t actions;
  if (const int failed = posix_spawn_file_actions_init(&actions); failed != 0) return std::unexpected(failed);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (error_output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, error_output, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv = argument_vector(program, arguments);
  pid_t child = 0;
  // posix_spawn returns its error instead of setting errno, and takes the program as a path
  // without searching PATH.
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::unexpected(spawned);
  return child;
}

int wait_for(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

ErrnoResult<ProcessOutcome> run_process(const std::string& program, std::span<const std::string> arguments,
                                        std::size_t kept_error_bytes) {
  int error_pipe[2];
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) return std::unexpected(errno);
  const auto child = spawn(program, arguments, error_pipe[1]);
  ::close(error_pipe[1]);
  if (!child) {
    ::close(error_pipe[0]);
    return std::unexpected(child.error());
  }
  ProcessOutcome outcome;
  std::array<char, 4096> buffer{};
  // Reading comes before waiting, because a child blocked on a full pipe would not exit. The loop
  // ends once every copy of the write end is closed, so this process has to close its own first.
  while (true) {
    const ssize_t got = ::read(error_pipe[0], buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Output past the limit is read and dropped, so that the child can go on writing. With a limit
    // of 5000 and two reads of 4096 bytes, the second keeps 904 and later ones keep nothing.
    const std::size_t room = kept_error_bytes - outcome.error_output.size();
    outcome.error_output.append(buffer.data(), std::min(static_cast<std::size_t>(got), room));
  }
  ::close(error_pipe[0]);
  const int status = wait_for(*child);
  // A child ended by a signal has no exit code, so the outcome keeps its default.
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  return outcome;
}

ErrnoResult<void> start_process(const std::string& program, std::span<const std::string> arguments) {
  const auto child = spawn(program, arguments, -1);
  if (!child) return std::unexpected(child.error());
  // Its exit status is collected so that it leaves nothing behind; when no worker can be started it
  // stays until this program ends.
  const pid_t started = *child;
  (void)start_detached_thread("zk-process-wait", [started] { (void)wait_for(started); });
  return {};
}

ErrnoResult<ChildProcess> start_child_process(const std::string& program, std::span<const std::string> arguments) {
  const auto child = spawn(program, arguments, -1);
  if (!child) return std::unexpected(child.error());
  return ChildProcess(*child);
}

ErrnoResult<bool> ChildProcess::kill_and_wait() {
  if (!running()) return std::unexpected(ECHILD);
  const auto child = static_cast<pid_t>(native_);
  // The id is given up before anything can fail, so a later call cannot signal a number that has
  // been reused.
  native_ = -1;
  if (::kill(child, SIGKILL) != 0 && errno != ESRCH) return std::unexpected(errno);
  const int status = wait_for(child);
  // A child that had already ended by itself gives false, though its status is still collected
  // here.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

ErrnoResult<ChildProcess> fork_child(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return std::unexpected(errno);
  if (child == 0) {
    // The copy must not outlive this process.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Only the forking thread exists in the copy, so a lock that another thread held at the fork
    // stays locked here.
    body();
    ::_exit(0);
  }
  return ChildProcess(child);
}

std::vector<std::string> process_arguments() {
  std::vector<std::string> arguments;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  // Each argument ends in a NUL, so empty ones are kept: a, NUL, NUL, b, NUL gives three
  // arguments, the middle one empty.
  for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
  return arguments;
}

ErrnoResult<std::string> running_program_path() {
  std::array<char, PATH_MAX + 1> buffer{};
  // readlink writes no closing NUL, so the returned length alone marks the end of the path.
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), PATH_MAX);
  if (length < 0) return std::unexpected(errno);
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::uint32_t current_process_id() noexcept {
  return static_cast<std::uint32_t>(::getpid());
}

bool process_is_running(std::uint32_t id) noexcept {
  // kill reads zero and negative ids as groups of processes; 4294967295 would become -1, which
  // means every process that may be signalled.
  if (id == 0 || id > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max())) return false;
  // Signal 0 delivers nothing and only checks the id. EPERM means that the process exists but may
  // not be signalled from here.
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace zk::platform
