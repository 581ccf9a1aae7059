// File times and symbolic links through POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "zk/platform/file_changes.h"

namespace zk::platform {
namespace {

// Sets file times and makes symbolic links, and reports a failed call through errno, which has to
// be read before another call can overwrite it.
SystemError errno_failure() {
  const int code = errno;
  return SystemError{io_error_kind_from_errno(code),
                     fmt::format("{} (os error {})", std::strerror(code), code)};
}

timespec to_timespec(const std::optional<FileTime>& time) {
  // UTIME_OMIT makes utimensat leave this time as it is, so an absent value means unchanged rather
  // than zero.
  if (!time) return timespec{0, UTIME_OMIT};
  return timespec{static_cast<time_t>(time->seconds), static_cast<long>(time->nanoseconds)};
}

}  // namespace

SystemResult<void> set_file_times_without_links(const std::string& path, std::optional<FileTime> accessed,
                                                std::optional<FileTime> modified) {
  const timespec times[2] = {to_timespec(accessed), to_timespec(modified)};
  // With AT_SYMLINK_NOFOLLOW a link's own times are set, not those of its target.
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    return std::unexpected(errno_failure());
  return {};
}

SystemResult<void> create_symbolic_link(const std::string& target, const std::string& link) {
  if (::symlink(target.c_str(), link.c_str()) != 0) return std::unexpected(errno_failure());
  return {};
}

}  // namespace zk::platform
