// The Windows form of the file-system seam. Paths are UTF-8 on both sides of the interface, with "/"
// between components (Windows takes either separator, and the callers compare paths by "/"); inside,
// they are absolute UTF-16 paths under the "\\?\" prefix, which lifts the 260-character limit and
// keeps names such as "CON" from meaning devices. Nothing is opened through a link: every open passes
// FILE_FLAG_OPEN_REPARSE_POINT and then reads the opened object's reparse tag, and a reparse point
// whose tag has the name-surrogate bit (symbolic links, junctions, mount points) is a link; other
// reparse points (deduplicated or cloud files) are ordinary files and folders. A component is opened
// under the final path of its already opened folder, so a link swapped in on the way after that
// folder was checked is caught by the next check of a stamp. Files are opened read-only while others
// may go on reading, writing and deleting them.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/platform/file_system.h"

namespace zk::platform {
namespace {

// Missing from mingw-w64's headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

}  // namespace

IoErrorKind io_error_kind_from_win32(std::uint32_t code) noexcept {
  using K = IoErrorKind;
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return K::NotFound;
    case ERROR_ACCESS_DENIED:
      return K::PermissionDenied;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return K::AlreadyExists;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return K::BrokenPipe;
    case ERROR_DIRECTORY:
      return K::NotADirectory;
    case ERROR_DIR_NOT_EMPTY:
      return K::DirectoryNotEmpty;
    case ERROR_WRITE_PROTECT:
      return K::ReadOnlyFilesystem;
    case ERROR_CANT_RESOLVE_FILENAME:
      return K::FilesystemLoop;
    case ERROR_INVALID_PARAMETER:
      return K::InvalidInput;
    case ERROR_INVALID_DATA:
    case ERROR_NO_UNICODE_TRANSLATION:
      return K::InvalidData;
    case ERROR_SEM_TIMEOUT:
    case WAIT_TIMEOUT:
    case ERROR_TIMEOUT:
      return K::TimedOut;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return K::StorageFull;
    case ERROR_SEEK_ON_DEVICE:
      return K::NotSeekable;
    case kErrorDiskQuotaExceeded:
      return K::QuotaExceeded;
    case ERROR_FILE_TOO_LARGE:
      return K::FileTooLarge;
    case ERROR_BUSY:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return K::ResourceBusy;
    case ERROR_POSSIBLE_DEADLOCK:
      return K::Deadlock;
    case ERROR_NOT_SAME_DEVICE:
      return K::CrossesDevices;
    case ERROR_TOO_MANY_LINKS:
      return K::TooManyLinks;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return K::InvalidFilename;
    case ERROR_CALL_NOT_IMPLEMENTED:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return K::Unsupported;
    case ERROR_HANDLE_EOF:
      return K::UnexpectedEof;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return K::OutOfMemory;
    case ERROR_IO_PENDING:
      return K::InProgress;
    case ERROR_TOO_MANY_OPEN_FILES:
      return K::TooManyOpenFiles;
    case ERROR_OPERATION_ABORTED:
      return K::Interrupted;
    default:
      return K::Uncategorized;
  }
}

namespace {

// 100-nanosecond intervals between 1601-01-01 (the file time's start) and 1970-01-01.
constexpr std::int64_t kEpochDifferenceSeconds = 11'644'473'600;

std::string system_text(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (length > 0 && text != nullptr) {
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (bytes > 0) {
      out.assign(static_cast<std::size_t>(bytes), '\0');
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), bytes, nullptr, nullptr);
    }
  }
  if (text != nullptr) LocalFree(text);
  while (!out.empty() &&
         (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  if (out.empty()) out = "Unknown error";
  return out;
}

SystemError system_error(DWORD code) {
  return SystemError{io_error_kind_from_win32(code),
                     fmt::format("{} (os error {})", system_text(code), code)};
}

SystemError last_error() {
  return system_error(GetLastError());
}

// A refusal that has no system call behind it, in the form of the system's own.
SystemError refusal(IoErrorKind kind, std::string_view text) {
  return SystemError{kind, std::string(text)};
}

HANDLE native(const FileHandle& handle) noexcept {
  return reinterpret_cast<HANDLE>(handle.native());
}

void close_handle(std::intptr_t handle) noexcept {
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

// UTF-8 to UTF-16; text that is not valid UTF-8 is refused, never replaced.
SystemResult<std::wstring> to_wide(std::string_view text) {
  if (text.empty()) return std::wstring();
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::unexpected(system_error(ERROR_FILENAME_EXCED_RANGE));
  }
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (units <= 0) return std::unexpected(last_error());
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), units) != units) {
    return std::unexpected(last_error());
  }
  return wide;
}

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 to UTF-8. A name that is not valid UTF-16 (a lone surrogate, which Windows allows in file
// names) keeps its surrogate encoded as three bytes of its own: those bytes are not valid UTF-8, so
// the caller sees a name it cannot use, and skips it as it skips such names on other systems.
std::string to_utf8(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const std::uint32_t unit = static_cast<std::uint16_t>(wide[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size()) {
      const std::uint32_t next = static_cast<std::uint16_t>(wide[i + 1]);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    append_utf8(out, unit);
  }
  return out;
}

// The absolute form of `path` under the "\\?\" prefix ("\\?\UNC\" for a network path), with "." and
// ".." resolved as the system resolves them.
SystemResult<std::wstring> extended_path(const std::string& path) {
  if (path.empty()) return std::unexpected(system_error(ERROR_PATH_NOT_FOUND));
  std::wstring wide = ZK_TRY(to_wide(path));
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  if (wide.starts_with(L"\\\\?\\")) return wide;
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::unexpected(last_error());
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return std::unexpected(last_error());
  full.resize(size);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The path the system gives for an open handle, still under its prefix. The buffer holds the longest
// path the system has (32,767 units and the NUL).
SystemResult<std::wstring> final_path(HANDLE handle) {
  constexpr DWORD kLongestPath = 32'768;
  std::wstring path(kLongestPath, L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(handle, path.data(), kLongestPath, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0) return std::unexpected(last_error());
  if (length >= kLongestPath) return std::unexpected(system_error(ERROR_FILENAME_EXCED_RANGE));
  path.resize(length);
  return path;
}

// The path without its prefix, with "/" separators, in UTF-8.
std::string plain_path(std::wstring_view path) {
  std::wstring out;
  if (path.starts_with(L"\\\\?\\UNC\\")) {
    out = L"\\\\" + std::wstring(path.substr(8));
  } else if (path.starts_with(L"\\\\?\\")) {
    out = std::wstring(path.substr(4));
  } else {
    out = std::wstring(path);
  }
  for (wchar_t& c : out) {
    if (c == L'\\') c = L'/';
  }
  return to_utf8(out);
}

FileTime to_file_time(const FILETIME& time) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // The whole 64-bit count survives: seconds and the remaining 100-nanosecond intervals.
  return FileTime{static_cast<std::int64_t>(ticks / 10'000'000) - kEpochDifferenceSeconds,
                  static_cast<std::uint32_t>(ticks % 10'000'000) * 100U};
}

SystemResult<FileMetadata> metadata_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::unexpected(last_error());
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
    return std::unexpected(last_error());
  }
  FileMetadata out;
  const DWORD attributes = info.dwFileAttributes;
  out.link = windows_reparse_point_is_link(attributes, tag.ReparseTag);
  out.directory = !out.link && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out.regular = !out.link && !out.directory && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
  out.size = out.directory ? 0 : (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  out.modified = to_file_time(info.ftLastWriteTime);
  out.created = to_file_time(info.ftCreationTime);
  out.device = info.dwVolumeSerialNumber;
  out.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return out;
}

// Opens `path` (under its prefix) without following a link at its end.
SystemResult<FileHandle> open_without_links(const std::wstring& path, DWORD access, bool directory) {
  DWORD flags = FILE_FLAG_OPEN_REPARSE_POINT;
  if (directory) flags |= FILE_FLAG_BACKUP_SEMANTICS;
  const HANDLE handle =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
  return FileHandle(reinterpret_cast<std::intptr_t>(handle), close_handle);
}

SystemResult<FileMetadata> path_metadata(const std::wstring& path) {
  // Only the attributes are read, so a file that others hold open is still described; the backup
  // flag lets the same call open folders.
  const FileHandle handle = ZK_TRY(open_without_links(path, FILE_READ_ATTRIBUTES, true));
  return metadata_of(native(handle));
}

// One name inside a folder: no separators, no NUL, and not "." or "..", which would leave the folder.
SystemResult<std::wstring> component(std::string_view name) {
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return std::unexpected(system_error(ERROR_INVALID_NAME));
  }
  return to_wide(name);
}

// Opens `name` inside the open folder `directory` itself, as openat does: the system resolves the
// name relative to the folder's handle, never through a path that could have changed since the
// folder was opened, and a link at `name` is opened as the link, not followed.
SystemResult<FileHandle> open_relative(HANDLE directory, std::string_view name, ACCESS_MASK access) {
  std::wstring wide = ZK_TRY(component(name));
  if (wide.size() * sizeof(wchar_t) > std::numeric_limits<USHORT>::max() - sizeof(wchar_t)) {
    return std::unexpected(system_error(ERROR_FILENAME_EXCED_RANGE));
  }
  UNICODE_STRING object_name{};
  object_name.Buffer = wide.data();
  object_name.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
  object_name.MaximumLength = object_name.Length;
  OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof attributes;
  attributes.RootDirectory = directory;
  attributes.ObjectName = &object_name;
  attributes.Attributes = OBJ_CASE_INSENSITIVE;
  IO_STATUS_BLOCK status_block{};
  HANDLE handle = nullptr;
  constexpr ULONG kOpenForBackupIntent = 0x00004000;
  const NTSTATUS status =
      NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &status_block, nullptr, 0,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                   FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | kOpenForBackupIntent, nullptr, 0);
  if (status < 0) return std::unexpected(system_error(RtlNtStatusToDosError(status)));
  return FileHandle(reinterpret_cast<std::intptr_t>(handle), close_handle);
}

class WindowsListing final : public DirectoryListing {
 public:
  WindowsListing(HANDLE find, WIN32_FIND_DATAW first) noexcept : find_(find), current_(first) {}
  ~WindowsListing() override { FindClose(find_); }
  WindowsListing(const WindowsListing&) = delete;
  WindowsListing& operator=(const WindowsListing&) = delete;

  SystemResult<std::optional<std::string>> next() override {
    for (;;) {
      if (ended_) return std::optional<std::string>{};
      if (!have_current_) {
        if (!FindNextFileW(find_, &current_)) {
          const DWORD code = GetLastError();
          if (code == ERROR_NO_MORE_FILES) {
            ended_ = true;
            return std::optional<std::string>{};
          }
          return std::unexpected(system_error(code));
        }
      }
      have_current_ = false;
      const std::wstring_view name(current_.cFileName);
      if (name == L"." || name == L"..") continue;
      return std::optional<std::string>{to_utf8(name)};
    }
  }

 private:
  HANDLE find_;
  WIN32_FIND_DATAW current_;
  bool have_current_ = true;
  bool ended_ = false;
};

SystemResult<std::unique_ptr<DirectoryListing>> list_folder(std::wstring path) {
  if (!path.ends_with(L'\\')) path += L'\\';
  path += L'*';
  WIN32_FIND_DATAW first{};
  const HANDLE find = FindFirstFileExW(path.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
  return std::make_unique<WindowsListing>(find, first);
}

class WindowsFileSystem final : public FileSystem {
 public:
  SystemResult<FileMetadata> metadata_without_links(const std::string& path) const override {
    const std::wstring wide = ZK_TRY(extended_path(path));
    return path_metadata(wide);
  }

  SystemResult<FileMetadata> metadata_at_without_links(const FileHandle& directory,
                                                       std::string_view name) const override {
    const FileHandle handle = ZK_TRY(open_relative(native(directory), name, FILE_READ_ATTRIBUTES));
    return metadata_of(native(handle));
  }

  SystemResult<FileMetadata> handle_metadata(const FileHandle& handle) const override {
    return metadata_of(native(handle));
  }

  SystemResult<std::string> canonical_path(const std::string& path) const override {
    const std::wstring wide = ZK_TRY(extended_path(path));
    // Opened following every link, so that the final path is where the links lead.
    const HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    const FileHandle owner(reinterpret_cast<std::intptr_t>(handle), close_handle);
    const std::wstring final = ZK_TRY(final_path(handle));
    return plain_path(final);
  }

  SystemResult<std::unique_ptr<DirectoryListing>> list_directory(const std::string& path) const override {
    const std::wstring wide = ZK_TRY(extended_path(path));
    return list_folder(wide);
  }

  SystemResult<std::unique_ptr<DirectoryListing>> list_directory(const FileHandle& directory) const override {
    const std::wstring path = ZK_TRY(final_path(native(directory)));
    return list_folder(path);
  }

  SystemResult<FileHandle> open_directory_without_links(const std::string& path) const override {
    const std::wstring wide = ZK_TRY(extended_path(path));
    FileHandle handle = ZK_TRY(open_without_links(wide, kDirectoryAccess, true));
    return checked(std::move(handle), OpenTarget::Directory);
  }

  SystemResult<FileHandle> open_at_without_links(const FileHandle& directory, std::string_view name,
                                                 OpenTarget target) const override {
    FileHandle handle = ZK_TRY(open_relative(
        native(directory), name, target == OpenTarget::Directory ? kDirectoryAccess : kFileAccess));
    return checked(std::move(handle), target);
  }

  SystemResult<std::size_t> read(const FileHandle& file, std::span<std::uint8_t> buffer) const override {
    const DWORD wanted =
        static_cast<DWORD>(std::min<std::size_t>(buffer.size(), std::numeric_limits<DWORD>::max()));
    DWORD count = 0;
    if (!ReadFile(native(file), buffer.data(), wanted, &count, nullptr)) {
      const DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) return std::size_t{0};
      return std::unexpected(system_error(code));
    }
    return static_cast<std::size_t>(count);
  }

  SystemResult<std::uint64_t> seek(const FileHandle& file, std::uint64_t offset) const override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) {
      return std::unexpected(system_error(ERROR_INVALID_PARAMETER));
    }
    LARGE_INTEGER target{};
    target.QuadPart = static_cast<LONGLONG>(offset);
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(native(file), target, &position, FILE_BEGIN)) return std::unexpected(last_error());
    return static_cast<std::uint64_t>(position.QuadPart);
  }

  std::string join(std::string_view directory, std::string_view name) const override {
    std::string out;
    out.reserve(directory.size() + 1 + name.size());
    out += directory;
    if (out.empty() || (out.back() != '/' && out.back() != '\\')) out += '/';
    out += name;
    return out;
  }

 private:
  static constexpr DWORD kDirectoryAccess =
      FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  static constexpr DWORD kFileAccess = GENERIC_READ | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

  // Refuses what an open without following a final link found: a link (FilesystemLoop), a folder
  // where a file was wanted and the reverse, and anything that is not a file on a disk.
  static SystemResult<FileHandle> checked(FileHandle handle, OpenTarget target) {
    const FileMetadata metadata = ZK_TRY(metadata_of(native(handle)));
    if (metadata.link) return std::unexpected(system_error(ERROR_CANT_RESOLVE_FILENAME));
    if (target == OpenTarget::Directory) {
      if (!metadata.directory) return std::unexpected(system_error(ERROR_DIRECTORY));
      return handle;
    }
    if (metadata.directory) return std::unexpected(refusal(IoErrorKind::IsADirectory, "Is a directory"));
    if (GetFileType(native(handle)) != FILE_TYPE_DISK || !metadata.regular) {
      return std::unexpected(refusal(IoErrorKind::Unsupported, "Not a file on a disk"));
    }
    return handle;
  }
};

}  // namespace

const FileSystem& native_file_system() noexcept {
  static const WindowsFileSystem system;
  return system;
}

}  // namespace zk::platform
