// The crash path. A fatal signal can arrive at any moment, on any thread, with the heap in any state,
// so the handler's body uses only async-signal-safe calls on buffers that were filled at
// installation: it formats into static arrays, writes the log with open, fstat, ftruncate and write,
// and shows no dialog itself. The dialog comes from a fresh copy of the program, started with fork and
// execve, which outlives this process if it dies first.
#include "zk/shell/crash_report.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/settings_file/user_folder.h"
#include "zk/shell/command_line.h"

extern char** environ;

namespace zk::shell {
namespace {

constexpr std::string_view kRecoveryLine = "See RECOVERY_GUIDE.md for troubleshooting and recovery steps.";
constexpr std::size_t kMaxPathBytes = 4096;
// Enough for the deepest recursion that overflows the main stack to still run the handler.
constexpr std::size_t kAlternateStackBytes = 64 * 1024;

struct FatalSignal {
  int number;
  std::string_view message;
};
constexpr std::array<FatalSignal, 5> kFatalSignals{{
    {SIGSEGV, "Fatal signal SIGSEGV: invalid memory access"},
    {SIGBUS, "Fatal signal SIGBUS: invalid memory access"},
    {SIGFPE, "Fatal signal SIGFPE: arithmetic fault"},
    {SIGILL, "Fatal signal SIGILL: illegal instruction"},
    {SIGABRT, "Fatal signal SIGABRT: the program aborted"},
}};

// A NUL-terminated text of fixed capacity, filled before any crash (or inside the one handler run).
template <std::size_t Capacity>
struct FixedText {
  std::array<char, Capacity + 1> bytes{};
  std::size_t size = 0;
  bool set = false;

  // Keeps as much of `text` as fits.
  void append(std::string_view text) noexcept {
    const std::size_t n = std::min(text.size(), Capacity - size);
    std::memcpy(bytes.data() + size, text.data(), n);
    size += n;
    bytes[size] = '\0';
  }
  bool assign_whole(std::string_view text) noexcept {
    size = 0;
    set = text.size() <= Capacity && text.find('\0') == std::string_view::npos;
    if (set) append(text);
    bytes[size] = '\0';
    return set;
  }
  [[nodiscard]] std::string_view view() const noexcept { return {bytes.data(), size}; }
  [[nodiscard]] const char* c_str() const noexcept { return bytes.data(); }
};

FixedText<kMaxPathBytes> g_log_path;
FixedText<kMaxPathBytes> g_dialog_program;
bool g_dialog_suppressed = false;
// One byte over the log's limit, so that the cut can see whether the byte after the limit begins a
// character.
FixedText<kMaxCrashLogBytes + 1> g_report;
FixedText<kMaxDialogMessageBytes> g_dialog_message;
FixedText<kMaxPathBytes> g_parent_scratch;
FixedText<64> g_location_scratch;
alignas(16) std::array<char, kAlternateStackBytes> g_alternate_stack;

std::atomic<bool> g_entered{false};
std::atomic<bool> g_finished{false};
std::atomic<bool> g_dialog_shown{false};

void write_all(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool write_all_checked(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Creates every missing folder above `path`, one component at a time.
bool make_parent_folders(std::string_view path) noexcept {
  if (!g_parent_scratch.assign_whole(path)) return false;
  char* bytes = g_parent_scratch.bytes.data();
  for (std::size_t i = 1; i < g_parent_scratch.size; ++i) {
    if (bytes[i] != '/') continue;
    bytes[i] = '\0';
    const bool made = ::mkdir(bytes, 0700) == 0 || errno == EEXIST;
    bytes[i] = '/';
    if (!made) return false;
  }
  return true;
}

// Replaces the file at `path` with `text`. The file is opened without following a link and checked
// after it is open, so nothing planted between a check and the open can redirect the write; it is
// emptied only once it is known to be a plain file with one name.
bool write_log_file(const char* path, std::string_view text) noexcept {
  if (!make_parent_folders(path)) return false;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
            ::ftruncate(fd, 0) == 0 && write_all_checked(fd, text);
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Starts the program's own executable to show the dialog, and waits until the user dismisses it.
void start_dialog(std::string_view title, std::string_view heading, std::string_view message,
                  const char* log_path) noexcept {
  g_dialog_message.size = 0;
  g_dialog_message.append(cut_at_character(message, kMaxDialogMessageBytes));
  // The message may hold a NUL byte; the argument then ends there.
  std::array<char*, 7> argv{};
  std::size_t n = 0;
  argv[n++] = const_cast<char*>(g_dialog_program.c_str());
  argv[n++] = const_cast<char*>(kErrorDialogArgument.data());
  argv[n++] = const_cast<char*>(title.data());
  argv[n++] = const_cast<char*>(heading.data());
  argv[n++] = g_dialog_message.bytes.data();
  if (log_path != nullptr) argv[n++] = const_cast<char*>(log_path);
  argv[n] = nullptr;
  const pid_t child = ::fork();
  if (child < 0) return;
  if (child == 0) {
    ::execve(g_dialog_program.c_str(), argv.data(), environ);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// Waits, without returning, until the first fatal error has been reported: another thread's crash
// must not end the process while the report is still being written or the dialog is open.
void wait_for_first_report() noexcept {
  while (!g_finished.load()) {
    const timespec pause{.tv_sec = 0, .tv_nsec = 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

void on_fatal_signal(int number) {
  std::string_view message = "Fatal signal";
  for (const FatalSignal& fatal : kFatalSignals) {
    if (fatal.number == number) message = fatal.message;
  }
  panic_hook(message, "unknown");
  // The default action ends the process with the signal's own status.
  ::signal(number, SIG_DFL);
  ::raise(number);
}

void on_failed_check(std::string_view message, const std::source_location& where) {
  g_location_scratch.size = 0;
  const auto end = fmt::format_to_n(g_location_scratch.bytes.data(), 64, "{}:{}:{}", where.file_name(),
                                    where.line(), where.column());
  // A long file name keeps its start; the location stays one line.
  g_location_scratch.size = std::min<std::size_t>(static_cast<std::size_t>(end.size), 64);
  panic_hook(message, g_location_scratch.view());
}

void on_terminate() {
  std::string message(kUnknownPayload);
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      message = error.what();
    } catch (const std::string& text) {
      message = text;
    } catch (const char* text) {
      if (text != nullptr) message = text;
    } catch (...) {
    }
  }
  panic_hook(message, "unknown");
  std::abort();
}

}  // namespace

std::string_view cut_at_character(std::string_view text, std::size_t limit) noexcept {
  if (text.size() <= limit) return text;
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) --n;
  return text.substr(0, n);
}

std::optional<std::filesystem::path> LocatedUserDataFolder::user_data_folder() const {
  auto folder = settings_file::locate_user_data_folder();
  if (!folder) return std::nullopt;
  return std::filesystem::path(*folder);
}

std::optional<std::filesystem::path> crash_log_path(const UserDataFolder& folder) {
  auto base = folder.user_data_folder();
  if (!base) return std::nullopt;
  return *base / kCrashLogName;
}

std::optional<std::filesystem::path> write_crash_log(const std::optional<std::filesystem::path>& path,
                                                     std::string_view report) {
  if (!path || path->native().size() > kMaxPathBytes) return std::nullopt;
  if (!write_log_file(path->c_str(), cut_at_character(report, kMaxCrashLogBytes))) return std::nullopt;
  return path;
}

std::string build_error_dialog_text(std::string_view heading, std::string_view message,
                                    const std::optional<std::filesystem::path>& log_path) {
  std::string text = fmt::format("{}\n\n{}", heading, cut_at_character(message, kMaxDialogMessageBytes));
  if (log_path) text += fmt::format("\n\nDetails were written to:\n{}", log_path->string());
  text += fmt::format("\n\n{}", kRecoveryLine);
  return text;
}

std::string panic_report(std::string_view message, std::string_view location) {
  return fmt::format("{} panic\nLocation: {}\nMessage: {}\n", kVersionLine, location, message);
}

bool error_dialog_suppressed() {
  return std::getenv(std::string(kNoErrorDialogVariable).c_str()) != nullptr;
}

bool claim_error_dialog() noexcept {
  return !g_dialog_shown.exchange(true);
}

std::optional<std::filesystem::path> own_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

void install_crash_handler(const CrashSetup& setup) {
  // A path too long for the fixed buffers is treated as no path: better no log than a cut one.
  if (!setup.log_path || !g_log_path.assign_whole(setup.log_path->native())) g_log_path = {};
  if (!setup.dialog_program || !g_dialog_program.assign_whole(setup.dialog_program->native()))
    g_dialog_program = {};
  g_dialog_suppressed = setup.dialog_suppressed;

  base::set_crash_handler(on_failed_check);
  std::set_terminate(on_terminate);
  stack_t alternate{};
  alternate.ss_sp = g_alternate_stack.data();
  alternate.ss_size = g_alternate_stack.size();
  ::sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const FatalSignal& fatal : kFatalSignals) ::sigaction(fatal.number, &action, nullptr);
}

void panic_hook(std::string_view message, std::string_view location) noexcept {
  if (g_entered.exchange(true)) {
    wait_for_first_report();
    return;
  }
  g_report.size = 0;
  g_report.append(kVersionLine);
  g_report.append(" panic\nLocation: ");
  g_report.append(location);
  g_report.append("\nMessage: ");
  g_report.append(message);
  g_report.append("\n");
  const bool logged = g_log_path.set && write_log_file(g_log_path.c_str(),
                                                       cut_at_character(g_report.view(), kMaxCrashLogBytes));

  // Standard error gets the whole report, however long the message.
  write_all(STDERR_FILENO, kVersionLine);
  write_all(STDERR_FILENO, " panic\nLocation: ");
  write_all(STDERR_FILENO, location);
  write_all(STDERR_FILENO, "\nMessage: ");
  write_all(STDERR_FILENO, message);
  write_all(STDERR_FILENO, "\n\n");
  if (logged) {
    write_all(STDERR_FILENO, "Crash log written to: ");
    write_all(STDERR_FILENO, g_log_path.view());
    write_all(STDERR_FILENO, "\n");
  }
  if (!g_dialog_suppressed && g_dialog_program.set && claim_error_dialog()) {
    start_dialog(kPanicTitle, kPanicHeading, message, logged ? g_log_path.c_str() : nullptr);
  }
  g_finished.store(true);
}

std::optional<ErrorDialogRequest> parse_error_dialog_request(std::span<const std::string_view> args) {
  if (args.empty() || args[0] != kErrorDialogArgument || args.size() < 4 || args.size() > 5)
    return std::nullopt;
  std::optional<std::filesystem::path> log_path;
  if (args.size() == 5) log_path = std::filesystem::path(std::string(args[4]));
  return ErrorDialogRequest{.title = std::string(args[1]),
                            .text = build_error_dialog_text(args[2], args[3], log_path)};
}

std::optional<ErrorDialogRequest> report_startup_failure(std::string_view error,
                                                         const std::optional<std::filesystem::path>& log_path,
                                                         std::FILE* err) {
  const auto logged =
      write_crash_log(log_path, fmt::format("{} startup error\nError: {}\n", kVersionLine, error));
  fmt::print(err, "Could not open the desktop window: {}\n", error);
  if (logged) fmt::print(err, "Crash log written to: {}\n", logged->string());
  if (error_dialog_suppressed() || !claim_error_dialog()) return std::nullopt;
  return ErrorDialogRequest{.title = std::string(kStartupTitle),
                            .text = build_error_dialog_text(kStartupHeading, error, logged)};
}

}  // namespace zk::shell
