// The record writer's calls over POSIX: O_NOFOLLOW opens, flock, fsync and rename.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "hard_link_call.h"
#include "zk/platform/record_file.h"

namespace zk::platform {
namespace {

// Wraps POSIX file calls so that failures come back as errno numbers and open descriptors belong
// to a FileHandle, which is given this function to close them. Calls that take a FileHandle act on
// the open file itself, while those that take a path act on whatever the name means at that
// moment; names_open_file ties the two together. To replace a file durably, write it whole under
// another name, flush it, and only then call replace_file.
void close_record_descriptor(std::intptr_t native) noexcept {
  ::close(static_cast<int>(native));
}

int record_descriptor(const FileHandle& file) noexcept {
  return static_cast<int>(file.native());
}

// Device and inode together identify a file, whatever its name. A size that is not positive is
// reported as 0, so the conversion to unsigned cannot wrap.
FileMetadata record_metadata_of(const struct stat& info) {
  FileMetadata out;
  out.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  out.modified = FileTime{static_cast<std::int64_t>(info.st_mtim.tv_sec),
                          static_cast<std::uint32_t>(info.st_mtim.tv_nsec)};
  out.directory = S_ISDIR(info.st_mode);
  out.regular = S_ISREG(info.st_mode);
  out.link = S_ISLNK(info.st_mode);
  out.device = static_cast<std::uint64_t>(info.st_dev);
  out.inode = static_cast<std::uint64_t>(info.st_ino);
  return out;
}

// Unset, empty and relative values all count as absent, so a folder never depends on the current
// directory.
bool absolute_variable(const char* value) noexcept {
  return value != nullptr && value[0] == '/';
}

}  // namespace

ErrnoResult<FileHandle> create_new_file_without_links(const std::string& path) {
  // O_EXCL makes creation fail with EEXIST when the name is taken, even by a dangling link, so of
  // two racing callers only one succeeds. The umask may take bits away from the mode.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(errno);
  return FileHandle(fd, close_record_descriptor);
}

ErrnoResult<FileHandle> open_file_without_links(const std::string& path) {
  // O_NOFOLLOW refuses a link only as the last part of the path; links among the folders are still
  // followed. O_NONBLOCK keeps the open from hanging on a named pipe that has no writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  return FileHandle(fd, close_record_descriptor);
}

// Describes a link itself, so a dangling one still succeeds here, while file_entry_following_links
// fails with ENOENT.
ErrnoResult<FileMetadata> file_entry_without_links(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::unexpected(errno);
  return record_metadata_of(info);
}

ErrnoResult<FileMetadata> file_entry_following_links(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(errno);
  return record_metadata_of(info);
}

ErrnoResult<FileMetadata> open_file_entry(const FileHandle& file) {
  struct stat info {};
  if (::fstat(record_descriptor(file), &info) != 0) return std::unexpected(errno);
  return record_metadata_of(info);
}

// Gives true when the lock is held, false only when `wait` is off and another holder has it, and
// an error otherwise. The lock belongs to the open file, so it goes when the last descriptor for
// that opening is closed.
ErrnoResult<bool> lock_file_exclusively(const FileHandle& file, bool wait) {
  for (;;) {
    if (::flock(record_descriptor(file), LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return true;
    // A signal can interrupt the wait for the lock; that is no failure, so the call is made again.
    if (errno == EINTR) continue;
    if (!wait && errno == EWOULDBLOCK) return false;
    return std::unexpected(errno);
  }
}

// One successful read may return fewer bytes than asked for. Zero means the end of the file, or an
// empty buffer.
ErrnoResult<std::size_t> read_file(const FileHandle& file, std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::read(record_descriptor(file), buffer.data(), buffer.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::unexpected(errno);
  }
}

ErrnoResult<void> write_whole(const FileHandle& file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  // A write may take only part of the data: if 4 of 10 bytes go out, the next round starts at byte
  // 4 with 6 left. On an error, what was already written stays in the file.
  while (done < bytes.size()) {
    const ssize_t n = ::write(record_descriptor(file), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes leaves errno unset and would repeat for ever, so it is reported as
    // EIO.
    if (n <= 0) return std::unexpected(n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

ErrnoResult<void> flush_to_storage(const FileHandle& file) {
  if (::fsync(record_descriptor(file)) != 0) return std::unexpected(errno);
  return {};
}

ErrnoResult<void> replace_file(const std::string& from, const std::string& destination) {
  // rename swaps the name in one step, so readers find either the old file or the new one. Both
  // paths must be on the same filesystem, or it fails with EXDEV.
  if (::rename(from.c_str(), destination.c_str()) != 0) return std::unexpected(errno);
  // The new name lasts only once the folder's entry is on the disk too.
  const std::string folder = std::filesystem::path(destination).parent_path().string();
  if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    // The rename has already happened, so a failed flush of the folder is not reported.
    static_cast<void>(::fsync(dir));
    ::close(dir);
  }
  return {};
}

ErrnoResult<void> remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(errno);
  return {};
}

// Tells whether the path still leads to the opened file, for example after someone renamed or
// replaced it. lstat is used so that a link put in its place does not count as the file.
bool names_open_file(const std::string& path, const FileHandle& file) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(record_descriptor(file), &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

ErrnoResult<FileHandle> open_file_for_replacing_without_links(const std::string& path) {
  // An existing file is emptied as soon as it is opened, before anything new is written. The mode
  // applies only to a file created here; an existing one keeps its own.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno);
  return FileHandle(fd, close_record_descriptor);
}

ErrnoResult<void> set_file_permissions(const FileHandle& file, std::uint32_t mode) {
  // Unlike the mode given at creation, this one is not reduced by the umask.
  if (::fchmod(record_descriptor(file), static_cast<mode_t>(mode)) != 0) return std::unexpected(errno);
  return {};
}

ErrnoResult<void> create_hard_link(const std::string& existing, const std::string& new_name) {
  // A call set for tests replaces the system's, and its result is returned unchanged.
  if (const HardLinkCall call = hard_link_call_for_tests()) return call(existing, new_name);
  if (::link(existing.c_str(), new_name.c_str()) != 0) return std::unexpected(errno);
  return {};
}

ErrnoResult<void> exchange_paths(const std::string& first, const std::string& second) {
#if defined(__linux__)
  // Both paths must exist; their entries trade places in one step, so neither name is missing in
  // between.
  if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0)
    return std::unexpected(errno);
  const std::string folder = std::filesystem::path(second).parent_path().string();
  if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      dir >= 0) {
    static_cast<void>(::fsync(dir));
    ::close(dir);
  }
  return {};
#else
  (void)first;
  (void)second;
  return std::unexpected(ENOSYS);
#endif
}

ErrnoResult<void> create_named_pipe(const std::string& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) return std::unexpected(errno);
  return {};
}

ErrnoResult<void> remove_folder(const std::string& path) {
  // rmdir removes only an empty folder; one with entries is left as it is and gives an error.
  if (::rmdir(path.c_str()) != 0) return std::unexpected(errno);
  return {};
}

ErrnoResult<std::string> create_private_folder(const std::string& parent, std::string_view prefix) {
  // A parent of /tmp and a prefix of zk- give /tmp/zk-XXXXXX; a parent that ends in a slash gets
  // no second one.
  std::string pattern = (parent.ends_with('/') ? parent : parent + "/") + std::string(prefix) + "XXXXXX";
  // mkdtemp writes the chosen name over the six X's in place and gives the new folder mode 0700,
  // so `pattern` then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(errno);
  return pattern;
}

ErrnoResult<void> flush_folder_to_storage(const std::string& path) {
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return std::unexpected(errno);
  const int flushed = ::fsync(folder);
  // close may change errno, so the flush's error is saved before it.
  const int error = errno;
  ::close(folder);
  if (flushed != 0) return std::unexpected(error);
  return {};
}

bool owned_by_current_user(const std::string& path) {
  struct stat info {};
  // For a link this checks the owner of the link, not of its target. A path that cannot be
  // examined counts as not owned.
  return ::lstat(path.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  return absolute_variable(folder) ? std::string(folder) : std::string("/tmp");
}

ApplicationDataEnvironment application_data_environment() {
  // These pointers belong to the environment and may be null; a later change to a variable can
  // invalidate them, so they are best used at once.
  return ApplicationDataEnvironment{std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                                    std::getenv("APPDATA")};
}

// Works only on the values it is given. With a relative xdg_config_home and a home of /home/u the
// result is /home/u/.config; with neither absolute there is none.
std::optional<std::string> application_data_home(const ApplicationDataEnvironment& environment) {
  if (absolute_variable(environment.xdg_config_home)) return std::string(environment.xdg_config_home);
  if (absolute_variable(environment.home))
    return (std::filesystem::path(environment.home) / ".config").string();
  return std::nullopt;
}

}  // namespace zk::platform
