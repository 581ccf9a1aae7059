// Programs started through CreateProcessW: the program's path is the application name, so it is
// never searched for, and the arguments travel in a command line built by windows_command_line,
// which the program's C runtime splits back into the same arguments. No shell is involved. Only the
// handles a child is meant to have are passed on to it.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "windows_errors.h"
#include "zk/platform/process.h"

namespace zk::platform {
namespace {

// Starts and ends Windows processes, and converts between the UTF-8 text of the interface and the
// UTF-16 of the system calls. The three ways of starting a program open the null device, hand
// three stream handles to create_process and then differ in what they do with the process handle:
// wait on it, close it, or give it to a ChildProcess. Win32 errors are turned into errno numbers,
// and the last error has to be read before another system call can replace it.
std::unexpected<int> process_last_error() noexcept {
  return std::unexpected(errno_from_win32(GetLastError()));
}

// Converts in two passes, the first only counting units. Sizes are passed explicitly, so no
// closing NUL is counted; a four-byte UTF-8 character becomes two units. Malformed UTF-8 fails
// with EILSEQ instead of being replaced.
ErrnoResult<std::wstring> process_wide(std::string_view text) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (units <= 0) return std::unexpected(EILSEQ);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units) != units) {
    return std::unexpected(EILSEQ);
  }
  return wide;
}

// Unlike process_wide this reports no failure: with no flags set, an unpaired surrogate is turned
// into the replacement character.
std::string process_narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), bytes, nullptr, nullptr);
  return text;
}

// A handle closed when it goes out of scope.
struct OwnedHandle {
  HANDLE handle = nullptr;
  OwnedHandle() = default;
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, other calls as null; folding both into
  // null leaves callers one value to test.
  explicit OwnedHandle(HANDLE h) noexcept : handle(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }
  // Clearing the handle makes a second call harmless, so run_process can close its pipe end early
  // and still let the destructor run.
  void reset() noexcept {
    if (handle != nullptr) CloseHandle(handle);
    handle = nullptr;
  }
};

// The handle is made inheritable because create_process can pass on no other kind. OwnedHandle
// cannot be copied; the result is built directly in the caller's variable.
OwnedHandle null_device(DWORD access) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return OwnedHandle(CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Starts the program with its standard streams on the given handles (inheritable ones), passing on
// those handles alone; the process handle is returned, the thread's is closed.
ErrnoResult<HANDLE> create_process(const std::string& program, std::span<const std::string> arguments,
                                   std::array<HANDLE, 3> streams) {
  const auto holds_nul = [](std::string_view text) { return text.find('\0') != std::string_view::npos; };
  // A NUL would cut the text short. A quotation mark in the program would end its quoted part of
  // the command line early, since windows_command_line does not escape it there.
  if (holds_nul(program) || program.find('"') != std::string::npos || std::ranges::any_of(arguments, holds_nul)) {
    return std::unexpected(EINVAL);
  }
  const auto application = process_wide(program);
  if (!application) return std::unexpected(application.error());
  auto line = process_wide(windows_command_line(program, arguments));
  if (!line) return std::unexpected(line.error());
  // CreateProcessW may write into the command line, so it gets its own modifiable buffer with a
  // closing NUL.
  std::vector<wchar_t> writable_line(line->begin(), line->end());
  writable_line.push_back(L'\0');

  SIZE_T list_bytes = 0;
  // This first call is expected to fail; it only reports how many bytes a list with one attribute
  // takes.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_bytes);
  std::vector<std::uint8_t> list_storage(list_bytes);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &list_bytes)) return process_last_error();
  std::array<HANDLE, 3> passed = streams;
  // A handle may stand in the list only once. The callers without an error pipe pass the output
  // handle twice, side by side, so three streams shrink to two entries; unique removes only
  // neighbours that are equal.
  const auto passed_end = std::unique(passed.begin(), passed.end());
  // The list keeps a pointer to `passed` rather than a copy, so the array has to live until the
  // list is deleted.
  const bool listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed.data(),
                                                static_cast<SIZE_T>(passed_end - passed.begin()) * sizeof(HANDLE),
                                                nullptr, nullptr);
  if (!listed) {
    // The error is saved first, because deleting the list may change it.
    const DWORD code = GetLastError();
    DeleteProcThreadAttributeList(list);
    return std::unexpected(errno_from_win32(code));
  }
  STARTUPINFOEXW startup{};
  // The size is that of the extended structure; together with EXTENDED_STARTUPINFO_PRESENT it
  // makes Windows look at the attribute list.
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = streams[0];
  startup.StartupInfo.hStdOutput = streams[1];
  startup.StartupInfo.hStdError = streams[2];
  startup.lpAttributeList = list;
  PROCESS_INFORMATION started{};
  // Inheritance has to be on for the handle list to work; the list then narrows it to the handles
  // named there.
  const BOOL created = CreateProcessW(application->c_str(), writable_line.data(), nullptr, nullptr, TRUE,
                                      EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW, nullptr, nullptr,
                                      &startup.StartupInfo, &started);
  const DWORD code = GetLastError();
  DeleteProcThreadAttributeList(list);
  if (!created) return std::unexpected(errno_from_win32(code));
  // The thread handle is not needed, and closing it does not affect the running thread. The
  // process handle now belongs to the caller.
  CloseHandle(started.hThread);
  return started.hProcess;
}

}  // namespace

ErrnoResult<ProcessOutcome> run_process(const std::string& program, std::span<const std::string> arguments,
                                        std::size_t kept_error_bytes) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherited, 0)) return process_last_error();
  OwnedHandle reading(read_end);
  OwnedHandle writing(write_end);
  // Only the child's end is passed on.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  OwnedHandle input = null_device(GENERIC_READ);
  OwnedHandle output = null_device(GENERIC_WRITE);
  if (input.handle == nullptr || output.handle == nullptr) return process_last_error();
  const auto process = create_process(program, arguments, {input.handle, output.handle, write_end});
  // While this process holds a write end, ReadFile would wait for more data even after the child
  // has ended.
  writing.reset();
  if (!process) return std::unexpected(process.error());
  OwnedHandle child(*process);

  ProcessOutcome outcome;
  std::array<char, 4096> buffer{};
  DWORD got = 0;
  // ReadFile fails with a broken pipe once the last write end is closed, which is the normal way
  // out of this loop.
  while (ReadFile(read_end, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
    // What exceeds the limit is drained and dropped, so that a child with much to say does not
    // block on a full pipe and keep the wait below from ending.
    const std::size_t room = kept_error_bytes - outcome.error_output.size();
    outcome.error_output.append(buffer.data(), std::min(static_cast<std::size_t>(got), room));
  }
  WaitForSingleObject(child.handle, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(child.handle, &code)) outcome.exit_code = static_cast<int>(code);
  return outcome;
}

ErrnoResult<void> start_process(const std::string& program, std::span<const std::string> arguments) {
  OwnedHandle input = null_device(GENERIC_READ);
  OwnedHandle output = null_device(GENERIC_WRITE);
  if (input.handle == nullptr || output.handle == nullptr) return process_last_error();
  const auto process = create_process(program, arguments, {input.handle, output.handle, output.handle});
  if (!process) return std::unexpected(process.error());
  // Closing the handle does not end the program; it only gives up the means to wait for it.
  CloseHandle(*process);
  return {};
}

ErrnoResult<ChildProcess> start_child_process(const std::string& program, std::span<const std::string> arguments) {
  OwnedHandle input = null_device(GENERIC_READ);
  OwnedHandle output = null_device(GENERIC_WRITE);
  if (input.handle == nullptr || output.handle == nullptr) return process_last_error();
  const auto process = create_process(program, arguments, {input.handle, output.handle, output.handle});
  if (!process) return std::unexpected(process.error());
  // ChildProcess takes over the process handle, stored as an integer, and kill_and_wait closes it.
  // The null device handles close on return, as the child has its own.
  return ChildProcess(reinterpret_cast<std::intptr_t>(*process));
}

ErrnoResult<bool> ChildProcess::kill_and_wait() {
  // The exit code a killed child is given, which a program ending by itself is unlikely to choose.
  constexpr UINT kKilledExitCode = 0xDEAD;
  if (!running()) return std::unexpected(ECHILD);
  OwnedHandle child(reinterpret_cast<HANDLE>(native_));
  // Ownership has moved to `child`, which closes the handle on each way out, so the member must no
  // longer name it.
  native_ = -1;
  const bool terminated = TerminateProcess(child.handle, kKilledExitCode) != 0;
  // TerminateProcess returns before the process is gone; the exit code is final only after this
  // wait.
  WaitForSingleObject(child.handle, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(child.handle, &code)) return process_last_error();
  // Both are needed: terminating a program that has already ended fails, and one that ended by
  // itself normally has another code. Either gives false.
  return terminated && code == kKilledExitCode;
}

ErrnoResult<ChildProcess> fork_child(const std::function<void()>& body) {
  (void)body;
  // Windows has no fork, so the body is never run and callers must handle ENOSYS.
  return std::unexpected(ENOSYS);
}

std::vector<std::string> process_arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (split == nullptr) return arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(process_narrow(split[i]));
  // The array and its strings are one block, so a single LocalFree releases them, after the
  // strings have been converted.
  LocalFree(split);
  return arguments;
}

ErrnoResult<std::string> running_program_path() {
  std::vector<wchar_t> buffer(MAX_PATH);
  // The buffer grows until the whole path fits, up to the longest path the system has.
  while (buffer.size() <= 32'768) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return process_last_error();
    // When the path does not fit, the returned length equals the buffer size, so only a smaller
    // value means a complete path.
    if (length < buffer.size()) {
      std::wstring_view path(buffer.data(), length);
      // The prefix for long paths is dropped: \\?\C:\zk\a.exe becomes C:\zk\a.exe.
      if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
      return process_narrow(path);
    }
    buffer.resize(buffer.size() * 2);
  }
  return std::unexpected(ENAMETOOLONG);
}

std::uint32_t current_process_id() noexcept {
  return static_cast<std::uint32_t>(GetCurrentProcessId());
}

bool process_is_running(std::uint32_t id) noexcept {
  if (id == 0) return false;
  const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  // Being denied access shows that the process exists; other errors count as not running.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  // A process object outlives its program while someone holds a handle to it, so opening it proves
  // little. A wait of zero times out only while the program runs.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

}  // namespace zk::platform
