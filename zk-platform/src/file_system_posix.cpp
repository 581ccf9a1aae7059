// The POSIX form of the file-system seam. Metadata comes from statx without following links: the
// creation time is the birth time where the file system records one and the status-change time
// where it does not, so that both times are always present and compared to the nanosecond. Files
// are opened with O_NOFOLLOW relative to an already opened folder, which leaves no window in which a
// link swapped in at the last component would be followed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "zk/platform/file_system.h"

namespace zk::platform {

// Maps errno values to error categories and implements the file system on descriptors and folder
// streams. Calls return either a value or a SystemError built from errno, which is read at once
// because clean-up calls may overwrite it. Opened descriptors travel in a FileHandle that closes
// them through close_descriptor, while a listing owns its own stream. Names looked up inside an
// open folder first pass through ComponentName, then go to the system together with the folder's
// descriptor.
IoErrorKind io_error_kind_from_errno(int code) noexcept {
  using K = IoErrorKind;
  switch (code) {
    case ENOENT:
      return K::NotFound;
    case EACCES:
    case EPERM:
      return K::PermissionDenied;
    case ECONNREFUSED:
      return K::ConnectionRefused;
    case ECONNRESET:
      return K::ConnectionReset;
    case EHOSTUNREACH:
      return K::HostUnreachable;
    case ENETUNREACH:
      return K::NetworkUnreachable;
    case ECONNABORTED:
      return K::ConnectionAborted;
    case ENOTCONN:
      return K::NotConnected;
    case EADDRINUSE:
      return K::AddrInUse;
    case EADDRNOTAVAIL:
      return K::AddrNotAvailable;
    case ENETDOWN:
      return K::NetworkDown;
    case EPIPE:
      return K::BrokenPipe;
    case EEXIST:
      return K::AlreadyExists;
    // EWOULDBLOCK has the same value on Linux, so a separate case for it would not compile.
    case EAGAIN:
      return K::WouldBlock;
    case ENOTDIR:
      return K::NotADirectory;
    case EISDIR:
      return K::IsADirectory;
    case ENOTEMPTY:
      return K::DirectoryNotEmpty;
    case EROFS:
      return K::ReadOnlyFilesystem;
    case ELOOP:
      return K::FilesystemLoop;
    case ESTALE:
      return K::StaleNetworkFileHandle;
    case EINVAL:
      return K::InvalidInput;
    case ETIMEDOUT:
      return K::TimedOut;
    case ENOSPC:
      return K::StorageFull;
    case ESPIPE:
      return K::NotSeekable;
    case EDQUOT:
      return K::QuotaExceeded;
    case EFBIG:
      return K::FileTooLarge;
    case EBUSY:
      return K::ResourceBusy;
    case ETXTBSY:
      return K::ExecutableFileBusy;
    case EDEADLK:
      return K::Deadlock;
    case EXDEV:
      return K::CrossesDevices;
    case EMLINK:
      return K::TooManyLinks;
    case ENAMETOOLONG:
      return K::InvalidFilename;
    case E2BIG:
      return K::ArgumentListTooLong;
    case EINTR:
      return K::Interrupted;
    case ENOSYS:
    case EOPNOTSUPP:
      return K::Unsupported;
    case ENOMEM:
      return K::OutOfMemory;
    case EINPROGRESS:
      return K::InProgress;
    case EMFILE:
    case ENFILE:
      return K::TooManyOpenFiles;
    default:
      return K::Uncategorized;
  }
}

namespace {

void close_descriptor(std::intptr_t native) noexcept {
  ::close(static_cast<int>(native));
}

// Narrowing loses nothing, since the handles made here were built from an int descriptor.
int descriptor(const FileHandle& handle) noexcept {
  return static_cast<int>(handle.native());
}

// Takes the code as an argument so that refusals decided here without a system call, such as
// ENAMETOOLONG for a long name, read just like the system's own.
SystemError system_error(int code) {
  char buffer[256] = {};
  // The GNU form returns the text, which may or may not live in the buffer.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return SystemError{io_error_kind_from_errno(code), fmt::format("{} (os error {})", text, code)};
}

// Call it directly after the failing call, before anything else can set errno.
SystemError last_error() {
  return system_error(errno);
}

FileTime to_file_time(const struct statx_timestamp& stamp) {
  return FileTime{stamp.tv_sec, stamp.tv_nsec};
}

FileMetadata to_metadata(const struct statx& info) {
  FileMetadata out;
  // The mode also holds the permission bits, so the type is masked out before comparing. Pipes,
  // sockets and devices leave all three flags false.
  const auto type = info.stx_mode & S_IFMT;
  out.size = info.stx_size;
  out.link = type == S_IFLNK;
  out.directory = type == S_IFDIR;
  out.regular = type == S_IFREG;
  // Major number in the upper 32 bits, minor in the lower: major 8 and minor 1 give 0x800000001.
  // Together with the inode this identifies a file.
  out.device = (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
  out.inode = info.stx_ino;
  // stx_mask tells which fields the file system really filled in; a time without its bit must not
  // be copied.
  if ((info.stx_mask & STATX_MTIME) != 0) out.modified = to_file_time(info.stx_mtime);
  if ((info.stx_mask & STATX_BTIME) != 0) {
    out.created = to_file_time(info.stx_btime);
  } else if ((info.stx_mask & STATX_CTIME) != 0) {
    out.created = to_file_time(info.stx_ctime);
  }
  return out;
}

// One path component as a C string, without taking memory: longer names than the file system
// allows, and names holding a NUL byte, are refused as the system would refuse them.
class ComponentName {
 public:
  explicit ComponentName(std::string_view name) noexcept {
    // A name of exactly NAME_MAX bytes still fits, because the buffer has one more byte for the
    // terminating NUL. An empty name passes here and is refused by the system call.
    if (name.size() > NAME_MAX) {
      error_ = ENAMETOOLONG;
    } else if (name.find('\0') != std::string_view::npos) {
      error_ = EINVAL;
    } else {
      std::memcpy(text_, name.data(), name.size());
      text_[name.size()] = '\0';
    }
  }
  // Test this before using c_str(): after a refusal the text is just empty.
  [[nodiscard]] int error() const noexcept { return error_; }
  [[nodiscard]] const char* c_str() const noexcept { return text_; }

 private:
  char text_[NAME_MAX + 1] = {};
  int error_ = 0;
};

// Serves paths, names inside an open folder and open handles alike; the directory, path and flags
// arguments select which.
SystemResult<FileMetadata> statx_metadata(int directory, const char* path, int flags) {
  struct statx info;
  constexpr unsigned kMask =
      STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME;
  if (::statx(directory, path, flags | AT_STATX_SYNC_AS_STAT, kMask, &info) != 0) {
    return std::unexpected(last_error());
  }
  return to_metadata(info);
}

// Owns the folder stream and closes it on destruction. Copying is disabled because two owners
// would close the same stream twice.
class PosixListing final : public DirectoryListing {
 public:
  explicit PosixListing(DIR* dir) noexcept : dir_(dir) {}
  ~PosixListing() override { ::closedir(dir_); }
  PosixListing(const PosixListing&) = delete;
  PosixListing& operator=(const PosixListing&) = delete;

  SystemResult<std::optional<std::string>> next() override {
    for (;;) {
      // readdir returns null both at the end and on failure, and leaves errno alone at the end.
      // Only clearing it before each call tells the two apart.
      errno = 0;
      const dirent* entry = ::readdir(dir_);
      if (entry == nullptr) {
        if (errno != 0) return std::unexpected(last_error());
        // An empty optional marks the end of the listing, as opposed to an error.
        return std::optional<std::string>{};
      }
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      // The name is copied because the entry's storage may be reused by the next readdir.
      return std::optional<std::string>{std::string(name)};
    }
  }

 private:
  DIR* dir_;
};

// Holds no state of its own: what is open lives in the handles and listings it returns, so one
// const object can serve all callers.
class PosixFileSystem final : public FileSystem {
 public:
  SystemResult<FileMetadata> metadata_without_links(const std::string& path) const override {
    return statx_metadata(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW);
  }

  SystemResult<FileMetadata> metadata_at_without_links(const FileHandle& directory,
                                                       std::string_view name) const override {
    const ComponentName component(name);
    if (component.error() != 0) return std::unexpected(system_error(component.error()));
    return statx_metadata(descriptor(directory), component.c_str(), AT_SYMLINK_NOFOLLOW);
  }

  SystemResult<FileMetadata> handle_metadata(const FileHandle& handle) const override {
    // With AT_EMPTY_PATH and an empty path, statx describes the open descriptor itself, so a
    // rename or replacement at the old path has no effect on the answer.
    return statx_metadata(descriptor(handle), "", AT_EMPTY_PATH);
  }

  SystemResult<std::string> canonical_path(const std::string& path) const override {
    // Given a null buffer, realpath allocates the result, which has to be released with free. It
    // fails if a component of the path does not exist.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::unexpected(last_error());
    std::string out(resolved);
    std::free(resolved);
    return out;
  }

  SystemResult<std::unique_ptr<DirectoryListing>> list_directory(const std::string& path) const override {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return std::unexpected(last_error());
    return std::make_unique<PosixListing>(dir);
  }

  SystemResult<std::unique_ptr<DirectoryListing>> list_directory(const FileHandle& directory) const override {
    // The listing owns its descriptor, so it gets a copy of the open folder's; the folder handle
    // itself is never read, so the shared position starts at the beginning.
    const int copy = ::fcntl(descriptor(directory), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return std::unexpected(last_error());
    // On success the stream takes over the copy and closedir closes it; on failure the copy is
    // still ours to close.
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
      // Saved before close, which may change errno.
      const SystemError error = last_error();
      ::close(copy);
      return std::unexpected(error);
    }
    return std::make_unique<PosixListing>(dir);
  }

  SystemResult<FileHandle> open_directory_without_links(const std::string& path) const override {
    // O_NOFOLLOW covers the last component only; links earlier in the path are still followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_error());
    return FileHandle(fd, close_descriptor);
  }

  SystemResult<FileHandle> open_at_without_links(const FileHandle& directory, std::string_view name,
                                                 OpenTarget target) const override {
    const ComponentName component(name);
    if (component.error() != 0) return std::unexpected(system_error(component.error()));
    int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC;
    // O_NONBLOCK keeps a pipe or device swapped in for a file from stalling the open; it changes
    // nothing for regular files.
    flags |= target == OpenTarget::Directory ? O_DIRECTORY : O_NONBLOCK | O_NOCTTY;
    int fd = -1;
    // A signal can interrupt an open before it completes, so EINTR means trying again rather than
    // failing.
    do {
      fd = ::openat(descriptor(directory), component.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::unexpected(last_error());
    // O_NONBLOCK was wanted for the open alone. It is removed here so that later reads wait for
    // data as usual; folders were opened without it.
    if (target == OpenTarget::File) {
      const int status = ::fcntl(fd, F_GETFL);
      if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        const SystemError error = last_error();
        ::close(fd);
        return std::unexpected(error);
      }
    }
    return FileHandle(fd, close_descriptor);
  }

  SystemResult<std::size_t> read(const FileHandle& file, std::span<std::uint8_t> buffer) const override {
    // May return fewer bytes than the buffer holds, so a caller wanting more has to call again.
    // Zero for a non-empty buffer means the end of the file.
    const ssize_t count = ::read(descriptor(file), buffer.data(), buffer.size());
    if (count < 0) return std::unexpected(last_error());
    return static_cast<std::size_t>(count);
  }

  SystemResult<std::uint64_t> seek(const FileHandle& file, std::uint64_t offset) const override {
    // off_t is signed, so a larger offset would turn negative in the cast. An offset past the end
    // of the file is accepted by lseek.
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return std::unexpected(system_error(EINVAL));
    const off_t position = ::lseek(descriptor(file), static_cast<off_t>(offset), SEEK_SET);
    if (position < 0) return std::unexpected(last_error());
    return static_cast<std::uint64_t>(position);
  }

  std::string join(std::string_view directory, std::string_view name) const override {
    std::string out;
    out.reserve(directory.size() + 1 + name.size());
    out += directory;
    // Adds a separator only where one is lacking: "/a" and "b" give "/a/b", and so do "/a/" and
    // "b".
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
  }
};

}  // namespace

const FileSystem& native_file_system() noexcept {
  // Constructed on first use, which the language makes thread-safe, and kept until the program
  // ends, so the returned reference can be stored.
  static const PosixFileSystem system;
  return system;
}

}  // namespace zk::platform
