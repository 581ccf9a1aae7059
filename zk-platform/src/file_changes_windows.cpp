// File times and symbolic links through the Windows calls. Paths are UTF-8 with either separator.
#include <windows.h>

#include <filesystem>

#include <fmt/format.h>

#include "zk/platform/file_changes.h"

namespace zk::platform {
namespace {

// Seconds between 1601-01-01, where Windows file times start, and 1970-01-01.
constexpr std::int64_t kFileTimeEpochSeconds = 11'644'473'600;

// Has to be called straight after the failing call, since later Windows calls may replace the last
// error.
SystemError win32_failure() {
  const DWORD code = GetLastError();
  return SystemError{io_error_kind_from_win32(code), fmt::format("system error (os error {})", code)};
}

// Going through u8string makes the path class read the bytes as UTF-8 instead of the system's code
// page.
std::wstring wide_path(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end())).make_preferred().wstring();
}

// Counts 100 ns ticks from 1601. A time of 1 s 250 ns after 1970 becomes 11,644,473,601 *
// 10,000,000 + 2 ticks; the remaining 50 ns are dropped.
FILETIME to_filetime(const FileTime& time) {
  const auto ticks = static_cast<std::uint64_t>((time.seconds + kFileTimeEpochSeconds) * 10'000'000 +
                                                time.nanoseconds / 100);
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFU), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

SystemResult<void> set_file_times_without_links(const std::string& path, std::optional<FileTime> accessed,
                                                std::optional<FileTime> modified) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, and
  // FILE_FLAG_BACKUP_SEMANTICS is required for opening a folder.
  const HANDLE handle = CreateFileW(
      wide_path(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(win32_failure());
  const FILETIME access_time = accessed ? to_filetime(*accessed) : FILETIME{};
  const FILETIME write_time = modified ? to_filetime(*modified) : FILETIME{};
  // A null pointer leaves that time unchanged; the first one is the creation time, which is never
  // set here.
  const BOOL done =
      SetFileTime(handle, nullptr, accessed ? &access_time : nullptr, modified ? &write_time : nullptr);
  // Captured before CloseHandle, which could change the last error.
  const SystemError error = done ? SystemError{} : win32_failure();
  CloseHandle(handle);
  if (!done) return std::unexpected(error);
  return {};
}

SystemResult<void> create_symbolic_link(const std::string& target, const std::string& link) {
  const std::wstring wide_target = wide_path(target);
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  // Windows distinguishes file links from folder links when they are made, so the target's kind is
  // looked up first. A target whose attributes cannot be read gets a file link.
  const DWORD attributes = GetFileAttributesW(wide_target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  }
  if (CreateSymbolicLinkW(wide_path(link).c_str(), wide_target.c_str(), flags) == 0) {
    return std::unexpected(win32_failure());
  }
  return {};
}

}  // namespace zk::platform
