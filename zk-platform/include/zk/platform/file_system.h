// The file-system seam: metadata read without following links, canonical paths, folder listings and
// read-only files opened one component at a time without following links. The game-data store talks
// to the disk only through `FileSystem`, so that another operating system's form (or a test double)
// can stand behind the same interface.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zk::platform {

// The operating-system error categories, in their fixed order.
enum class IoErrorKind : std::uint8_t {
  NotFound,
  PermissionDenied,
  ConnectionRefused,
  ConnectionReset,
  HostUnreachable,
  NetworkUnreachable,
  ConnectionAborted,
  NotConnected,
  AddrInUse,
  AddrNotAvailable,
  NetworkDown,
  BrokenPipe,
  AlreadyExists,
  WouldBlock,
  NotADirectory,
  IsADirectory,
  DirectoryNotEmpty,
  ReadOnlyFilesystem,
  FilesystemLoop,
  StaleNetworkFileHandle,
  InvalidInput,
  InvalidData,
  TimedOut,
  WriteZero,
  StorageFull,
  NotSeekable,
  QuotaExceeded,
  FileTooLarge,
  ResourceBusy,
  ExecutableFileBusy,
  Deadlock,
  CrossesDevices,
  TooManyLinks,
  InvalidFilename,
  ArgumentListTooLong,
  Interrupted,
  Unsupported,
  UnexpectedEof,
  OutOfMemory,
  InProgress,
  TooManyOpenFiles,
  Other,
  Uncategorized,
};

// The category's name as it is spelled above.
[[nodiscard]] std::string_view io_error_kind_name(IoErrorKind kind) noexcept;

// Whether a Windows entry with these attributes and this reparse tag is a link, which nothing that
// reads game data follows: the reparse-point attribute (0x400) with a tag whose name-surrogate bit
// (0x20000000) is set, as symbolic links, junctions and mount points have. Other reparse points
// (deduplicated or cloud files) are ordinary files and folders. The Windows form of the file system
// decides by it; it is a plain function of the two words on every system.
[[nodiscard]] constexpr bool windows_reparse_point_is_link(std::uint32_t attributes,
                                                           std::uint32_t reparse_tag) noexcept {
  return (attributes & 0x400U) != 0 && (reparse_tag & 0x20000000U) != 0;
}

#if defined(_WIN32)
// Classifies a Windows system error code (GetLastError); codes without a category of their own are
// Uncategorized.
[[nodiscard]] IoErrorKind io_error_kind_from_win32(std::uint32_t code) noexcept;
#else
// Classifies a POSIX errno value; codes without a category of their own are Uncategorized.
[[nodiscard]] IoErrorKind io_error_kind_from_errno(int code) noexcept;
#endif

// An operating-system failure: its category and the system's own text.
struct SystemError {
  IoErrorKind kind = IoErrorKind::Uncategorized;
  std::string message;
  friend bool operator==(const SystemError&, const SystemError&) = default;
};

template <typename T>
using SystemResult = std::expected<T, SystemError>;

// A file time with full nanosecond precision; compared exactly.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  friend auto operator<=>(const FileTime&, const FileTime&) = default;
};

// What the file system reports about one file or folder, read without following a final link.
struct FileMetadata {
  std::uint64_t size = 0;
  std::optional<FileTime> modified;
  std::optional<FileTime> created;
  bool directory = false;  // a folder that is not a link
  bool regular = false;    // a regular file that is not a link
  bool link = false;       // a symbolic link (or any other name surrogate)
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// An open file or folder; closed when destroyed. Move-only.
class FileHandle {
 public:
  using Closer = void (*)(std::intptr_t native) noexcept;

  FileHandle() = default;
  FileHandle(std::intptr_t native, Closer closer) noexcept : native_(native), closer_(closer) {}
  FileHandle(FileHandle&& other) noexcept : native_(other.native_), closer_(other.closer_) {
    other.closer_ = nullptr;
  }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { reset(); }

  [[nodiscard]] bool valid() const noexcept { return closer_ != nullptr; }
  [[nodiscard]] std::intptr_t native() const noexcept { return native_; }
  void reset() noexcept;

 private:
  std::intptr_t native_ = -1;
  Closer closer_ = nullptr;
};

// One pass over the names of a folder, in the operating system's order, without "." and "..".
class DirectoryListing {
 public:
  virtual ~DirectoryListing() = default;
  // The next name, nothing at the end, or the failure reported for the listing.
  [[nodiscard]] virtual SystemResult<std::optional<std::string>> next() = 0;
};

// What `open_at_without_links` expects to find.
enum class OpenTarget : std::uint8_t { Directory, File };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Metadata of `path`; a final link is described, not followed.
  [[nodiscard]] virtual SystemResult<FileMetadata> metadata_without_links(const std::string& path) const = 0;
  // Metadata of `name` inside the open folder `directory`, not following a final link.
  [[nodiscard]] virtual SystemResult<FileMetadata> metadata_at_without_links(const FileHandle& directory,
                                                                             std::string_view name) const = 0;
  // Metadata of an open file or folder.
  [[nodiscard]] virtual SystemResult<FileMetadata> handle_metadata(const FileHandle& handle) const = 0;
  // The absolute path with every link and "." or ".." resolved.
  [[nodiscard]] virtual SystemResult<std::string> canonical_path(const std::string& path) const = 0;
  // Lists the folder at `path`.
  [[nodiscard]] virtual SystemResult<std::unique_ptr<DirectoryListing>> list_directory(
      const std::string& path) const = 0;
  // Lists an open folder from its start.
  [[nodiscard]] virtual SystemResult<std::unique_ptr<DirectoryListing>> list_directory(
      const FileHandle& directory) const = 0;
  // Opens the folder at `path` for listing and as an anchor for `open_at_without_links`; a final
  // link is refused (FilesystemLoop or NotADirectory).
  [[nodiscard]] virtual SystemResult<FileHandle> open_directory_without_links(
      const std::string& path) const = 0;
  // Opens `name` (one component) inside `directory` read-only, refusing a link at `name`
  // (FilesystemLoop); a File target is opened so that others may go on reading and writing it, and
  // never blocks on a device or pipe that was swapped in.
  [[nodiscard]] virtual SystemResult<FileHandle> open_at_without_links(const FileHandle& directory,
                                                                       std::string_view name,
                                                                       OpenTarget target) const = 0;
  // Reads at most `buffer.size()` bytes at the file's position.
  [[nodiscard]] virtual SystemResult<std::size_t> read(const FileHandle& file,
                                                       std::span<std::uint8_t> buffer) const = 0;
  // Moves the file's position to `offset` from its start and returns the position it reports.
  [[nodiscard]] virtual SystemResult<std::uint64_t> seek(const FileHandle& file,
                                                         std::uint64_t offset) const = 0;
  // Joins a folder path and one component with the native separator.
  [[nodiscard]] virtual std::string join(std::string_view directory, std::string_view name) const = 0;
};

// The file system of the machine the program runs on.
[[nodiscard]] const FileSystem& native_file_system() noexcept;

}  // namespace zk::platform
