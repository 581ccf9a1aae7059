// Creation, sweeping, writing and replacement of the temporary siblings of record files.
#include "zk/settings_file/temporary_sibling.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace zk::settings_file {
namespace {

[[nodiscard]] std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

[[nodiscard]] std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[nodiscard]] std::string join(const std::string& folder, std::string_view name) {
  return folder == "/" ? fmt::format("/{}", name) : fmt::format("{}/{}", folder, name);
}

[[nodiscard]] bool same_file(const struct stat& a, const struct stat& b) noexcept {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` still names the file open as `descriptor`.
[[nodiscard]] bool still_named(const std::string& path, int descriptor) noexcept {
  struct stat opened {};
  struct stat named {};
  return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && same_file(opened, named);
}

// Removes the temporary at `path` when no writer holds it. The lock is taken without waiting; a
// held file belongs to a live writer and stays. Once the lock is held the name is checked to be the
// locked file still, because only the holder of a temporary's lock ever removes or renames it.
void remove_if_unheld(const std::string& path) noexcept {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      still_named(path, fd)) {
    static_cast<void>(::unlink(path.c_str()));
  }
  ::close(fd);
}

// Locks a new temporary; false when a sweeping writer removed it between its creation and the lock
// (the slot search then goes on).
[[nodiscard]] bool lock_created(const std::string& path, int descriptor) noexcept {
  while (::flock(descriptor, LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return still_named(path, descriptor);
}

}  // namespace

std::string ReplaceFailure::system_text() const {
  return std::error_code(error_number, std::generic_category()).message();
}

std::string temporary_sibling_name(std::string_view file_name, std::uint32_t slot) {
  return fmt::format(".{}.tmp.{}", file_name, slot);
}

std::expected<TemporarySibling, ReplaceFailure> TemporarySibling::create(const std::string& destination,
                                                                         TemporarySlots slots) {
  const std::string folder = parent_of(destination);
  const std::string name = name_of(destination);
  if (slots.sweep_leftovers) {
    for (std::uint32_t slot = 0; slot < slots.count; ++slot)
      remove_if_unheld(join(folder, temporary_sibling_name(name, slot)));
  }
  for (std::uint32_t slot = 0; slot < slots.count; ++slot) {
    std::string path = join(folder, temporary_sibling_name(name, slot));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(ReplaceFailure{ReplaceStep::CreateTemporary, errno});
    }
    if (!lock_created(path, fd)) {
      ::close(fd);
      continue;
    }
    return TemporarySibling(std::move(path), fd);
  }
  return std::unexpected(ReplaceFailure{ReplaceStep::NoFreeSlot, 0});
}

TemporarySibling::TemporarySibling(TemporarySibling&& other) noexcept
    : path_(std::move(other.path_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      committed_(std::exchange(other.committed_, true)) {}

TemporarySibling::~TemporarySibling() {
  // The name goes before the lock, so that no sweeping writer can see this file unheld.
  if (!committed_) static_cast<void>(::unlink(path_.c_str()));
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::expected<void, ReplaceFailure> TemporarySibling::write_and_sync(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected(ReplaceFailure{ReplaceStep::Write, n < 0 ? errno : EIO});
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(descriptor_) != 0) return std::unexpected(ReplaceFailure{ReplaceStep::Sync, errno});
  return {};
}

std::expected<void, ReplaceFailure> TemporarySibling::commit(const std::string& destination) {
  if (::rename(path_.c_str(), destination.c_str()) != 0)
    return std::unexpected(ReplaceFailure{ReplaceStep::Replace, errno});
  committed_ = true;
  ::close(std::exchange(descriptor_, -1));
  // The new name is durable only once the folder's entry is on the disk too; a failure here leaves
  // a complete record in place either way, so it is not reported.
  if (const int dir = ::open(parent_of(destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    static_cast<void>(::fsync(dir));
    ::close(dir);
  }
  return {};
}

}  // namespace zk::settings_file
