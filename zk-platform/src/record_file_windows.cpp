// The record writer's calls over the Windows API: CreateFileW without following reparse points,
// LockFileEx, FlushFileBuffers and MoveFileExW. Paths are UTF-8 with either separator and may be
// longer than 260 characters.
#include <windows.h>
#include <aclapi.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

#include "hard_link_call.h"
#include "windows_errors.h"
#include "zk/base/secure_random.h"
#include "zk/platform/record_file.h"

namespace zk::platform {

int errno_from_win32(std::uint32_t code) noexcept {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_LOCK_VIOLATION:
    case ERROR_IO_PENDING:
      return EWOULDBLOCK;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NO_UNICODE_TRANSLATION:
      return EILSEQ;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_BAD_EXE_FORMAT:
      return ENOEXEC;
    case ERROR_BROKEN_PIPE:
      return EPIPE;
    default:
      return EIO;
  }
}

namespace {

constexpr DWORD kRecordShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kRecordNameSurrogateBit = 0x20000000;
// The lock is a byte far past any record's end: Windows locks are mandatory for the bytes they
// cover, and readers of the file must never be stopped by a writer's lock.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFEU;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFFU;
// Seconds between 1601-01-01, where Windows file times start, and 1970-01-01.
constexpr std::int64_t kRecordFileTimeEpochSeconds = 11'644'473'600;

std::unexpected<int> record_last_error() noexcept {
  return std::unexpected(errno_from_win32(GetLastError()));
}

void close_record_handle(std::intptr_t handle) noexcept {
  CloseHandle(reinterpret_cast<HANDLE>(handle));
}

HANDLE record_native(const FileHandle& file) noexcept {
  return reinterpret_cast<HANDLE>(file.native());
}

// UTF-8 to a UTF-16 path under the "\\?\" prefix when it is absolute, so that the 260-character
// limit does not apply; text that is not UTF-8 is refused.
ErrnoResult<std::wstring> record_wide_path(const std::string& path) {
  if (path.empty()) return std::unexpected(ENOENT);
  if (path.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::unexpected(ENAMETOOLONG);
  }
  const int size = static_cast<int>(path.size());
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
  if (units <= 0) return std::unexpected(EILSEQ);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), units) != units) {
    return std::unexpected(EILSEQ);
  }
  std::filesystem::path native_path(wide);
  native_path.make_preferred();
  std::wstring out = native_path.lexically_normal().wstring();
  if (native_path.is_absolute() && !out.starts_with(L"\\\\")) out.insert(0, L"\\\\?\\");
  return out;
}

std::optional<FileTime> record_file_time(const FILETIME& time) noexcept {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  if (ticks == 0) return std::nullopt;
  const auto seconds = static_cast<std::int64_t>(ticks / 10'000'000) - kRecordFileTimeEpochSeconds;
  return FileTime{seconds, static_cast<std::uint32_t>(ticks % 10'000'000) * 100};
}

ErrnoResult<FileMetadata> record_metadata_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return record_last_error();
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
    return record_last_error();
  FileMetadata out;
  const DWORD attributes = info.dwFileAttributes;
  out.link =
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (tag.ReparseTag & kRecordNameSurrogateBit) != 0;
  out.directory = !out.link && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  out.regular = !out.link && !out.directory && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
  out.size = out.directory ? 0 : (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  out.modified = record_file_time(info.ftLastWriteTime);
  out.created = record_file_time(info.ftCreationTime);
  out.device = info.dwVolumeSerialNumber;
  out.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return out;
}

std::unexpected<int> missing_or_below_file(const std::string& path);

// Opens the entry `path` itself (a link is not followed) for reading its attributes.
ErrnoResult<HANDLE> open_record_entry(const std::string& path) {
  const auto wide = record_wide_path(path);
  if (!wide) return std::unexpected(wide.error());
  const HANDLE handle =
      CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, kRecordShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return missing_or_below_file(path);
  return handle;
}

// POSIX tells a name below a file (ENOTDIR) from a missing one (ENOENT); Windows reports both as
// missing, so the nearest existing folder on the way decides.
std::unexpected<int> missing_or_below_file(const std::string& path) {
  const DWORD code = GetLastError();
  const int number = errno_from_win32(code);
  if (number != ENOENT) return std::unexpected(number);
  std::filesystem::path ancestor =
      std::filesystem::path(std::u8string(path.begin(), path.end())).parent_path();
  while (!ancestor.empty()) {
    const auto wide =
        record_wide_path(std::string(reinterpret_cast<const char*>(ancestor.u8string().c_str())));
    if (!wide) break;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      return std::unexpected((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ENOENT : ENOTDIR);
    }
    if (ancestor == ancestor.parent_path()) break;
    ancestor = ancestor.parent_path();
  }
  return std::unexpected(ENOENT);
}

}  // namespace

ErrnoResult<FileHandle> create_new_file_without_links(const std::string& path) {
  const auto wide = record_wide_path(path);
  if (!wide) return std::unexpected(wide.error());
  const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_WRITE, kRecordShareAll, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return missing_or_below_file(path);
  return FileHandle(reinterpret_cast<std::intptr_t>(handle), close_record_handle);
}

ErrnoResult<FileHandle> open_file_without_links(const std::string& path) {
  const auto wide = record_wide_path(path);
  if (!wide) return std::unexpected(wide.error());
  const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ, kRecordShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return missing_or_below_file(path);
  FileHandle file(reinterpret_cast<std::intptr_t>(handle), close_record_handle);
  // A name surrogate opened as itself is refused as O_NOFOLLOW refuses a link.
  const auto entry = record_metadata_of(handle);
  if (!entry) return std::unexpected(entry.error());
  if (entry->link) return std::unexpected(ELOOP);
  return file;
}

ErrnoResult<FileMetadata> file_entry_without_links(const std::string& path) {
  const auto handle = open_record_entry(path);
  if (!handle) return std::unexpected(handle.error());
  auto metadata = record_metadata_of(*handle);
  CloseHandle(*handle);
  return metadata;
}

ErrnoResult<FileMetadata> file_entry_following_links(const std::string& path) {
  const auto wide = record_wide_path(path);
  if (!wide) return std::unexpected(wide.error());
  const HANDLE handle = CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES, kRecordShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return missing_or_below_file(path);
  auto metadata = record_metadata_of(handle);
  CloseHandle(handle);
  return metadata;
}

ErrnoResult<FileMetadata> open_file_entry(const FileHandle& file) {
  return record_metadata_of(record_native(file));
}

ErrnoResult<bool> lock_file_exclusively(const FileHandle& file, bool wait) {
  OVERLAPPED where{};
  where.Offset = kLockOffsetLow;
  where.OffsetHigh = kLockOffsetHigh;
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (LockFileEx(record_native(file), flags, 0, 1, 0, &where)) return true;
  const DWORD code = GetLastError();
  if (!wait && (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)) return false;
  return std::unexpected(errno_from_win32(code));
}

ErrnoResult<std::size_t> read_file(const FileHandle& file, std::span<std::uint8_t> buffer) {
  const auto want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1U << 30));
  DWORD got = 0;
  if (!ReadFile(record_native(file), buffer.data(), want, &got, nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
    return record_last_error();
  }
  return static_cast<std::size_t>(got);
}

ErrnoResult<void> write_whole(const FileHandle& file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
    DWORD wrote = 0;
    if (!WriteFile(record_native(file), bytes.data() + done, want, &wrote, nullptr))
      return record_last_error();
    if (wrote == 0) return std::unexpected(EIO);
    done += wrote;
  }
  return {};
}

ErrnoResult<void> flush_to_storage(const FileHandle& file) {
  if (!FlushFileBuffers(record_native(file))) return record_last_error();
  return {};
}

ErrnoResult<void> replace_file(const std::string& from, const std::string& destination) {
  const auto wide_from = record_wide_path(from);
  if (!wide_from) return std::unexpected(wide_from.error());
  const auto wide_to = record_wide_path(destination);
  if (!wide_to) return std::unexpected(wide_to.error());
  if (!MoveFileExW(wide_from->c_str(), wide_to->c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return record_last_error();
  }
  return {};
}

ErrnoResult<void> remove_file(const std::string& path) {
  const auto wide = record_wide_path(path);
  if (!wide) return std::unexpected(wide.error());
  if (!DeleteFileW(wide->c_str())) return record_last_error();
  return {};
}

bool names_open_file(const std::string& path, const FileHandle& file) {
  const auto opened = record_metadata_of(record_native(file));
  const auto named = file_entry_without_links(path);
  return opened && named && !named->link && opened->device == named->device && opened->inode == named->inode;
}

ErrnoResult<FileHandle> open_file_for_replacing_without_links(const std::string& path) {
  const auto wide = record_wide_path(path);
  if (!wide) return std::unexpected(wide.error());
  const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_WRITE, kRecordShareAll, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return missing_or_below_file(path);
  FileHandle file(reinterpret_cast<std::intptr_t>(handle), close_record_handle);
  // A name surrogate opened as itself is refused before anything is cut, as O_NOFOLLOW refuses a link.
  const auto entry = record_metadata_of(handle);
  if (!entry) return std::unexpected(entry.error());
  if (entry->link) return std::unexpected(ELOOP);
  if (!entry->regular) return std::unexpected(EISDIR);
  FILE_END_OF_FILE_INFO end{};
  if (!SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end)) return record_last_error();
  return file;
}

ErrnoResult<void> set_file_permissions(const FileHandle& file, std::uint32_t mode) {
  (void)file;
  (void)mode;
  return {};
}

ErrnoResult<void> create_hard_link(const std::string& existing, const std::string& new_name) {
  if (const HardLinkCall call = hard_link_call_for_tests()) return call(existing, new_name);
  const auto wide_existing = record_wide_path(existing);
  if (!wide_existing) return std::unexpected(wide_existing.error());
  const auto wide_new = record_wide_path(new_name);
  if (!wide_new) return std::unexpected(wide_new.error());
  if (!CreateHardLinkW(wide_new->c_str(), wide_existing->c_str(), nullptr)) return record_last_error();
  return {};
}

ErrnoResult<void> exchange_paths(const std::string& first, const std::string& second) {
  // Windows swaps no two names in one step.
  (void)first;
  (void)second;
  return std::unexpected(ENOSYS);
}

ErrnoResult<void> create_named_pipe(const std::string& path) {
  (void)path;
  return std::unexpected(ENOTSUP);
}

ErrnoResult<void> remove_folder(const std::string& path) {
  const auto wide = record_wide_path(path);
  if (!wide) return std::unexpected(wide.error());
  if (!RemoveDirectoryW(wide->c_str())) return record_last_error();
  return {};
}

ErrnoResult<std::string> create_private_folder(const std::string& parent, std::string_view prefix) {
  constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const std::string stem = (parent.ends_with('/') || parent.ends_with('\\') ? parent : parent + "/") +
                           std::string(prefix);
  // A taken name is tried again with other letters, a bounded number of times, as mkdtemp does.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::array<std::uint8_t, 6> random{};
    if (!base::secure_random_bytes(random)) return std::unexpected(EIO);
    std::string path = stem;
    for (const std::uint8_t byte : random) path += kLetters[byte % kLetters.size()];
    const auto wide = record_wide_path(path);
    if (!wide) return std::unexpected(wide.error());
    if (CreateDirectoryW(wide->c_str(), nullptr)) return path;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return record_last_error();
  }
  return std::unexpected(EEXIST);
}

ErrnoResult<void> flush_folder_to_storage(const std::string& path) {
  (void)path;
  return {};
}

bool owned_by_current_user(const std::string& path) {
  const auto wide = record_wide_path(path);
  if (!wide) return false;
  const HANDLE entry = CreateFileW(wide->c_str(), READ_CONTROL, kRecordShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                     nullptr, nullptr, &descriptor);
  CloseHandle(entry);
  if (read != ERROR_SUCCESS) return false;
  bool same = false;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD bytes = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &bytes);
    std::vector<std::uint8_t> user(bytes);
    if (bytes != 0 && GetTokenInformation(token, TokenUser, user.data(), bytes, &bytes)) {
      same = EqualSid(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, owner) != 0;
    }
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return same;
}

std::string temporary_folder() {
  std::array<wchar_t, MAX_PATH + 2> buffer{};
  const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (length == 0 || length >= buffer.size()) return "C:\\Windows\\Temp";
  std::wstring_view folder(buffer.data(), length);
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.remove_suffix(1);
  const int size = static_cast<int>(folder.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, folder.data(), size, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, folder.data(), size, text.data(), bytes, nullptr, nullptr);
  return text;
}

ApplicationDataEnvironment application_data_environment() {
  return ApplicationDataEnvironment{std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"),
                                    std::getenv("APPDATA")};
}

std::optional<std::string> application_data_home(const ApplicationDataEnvironment& environment) {
  if (environment.app_data == nullptr || environment.app_data[0] == '\0') return std::nullopt;
  const std::string value(environment.app_data);
  if (!std::filesystem::path(std::u8string(value.begin(), value.end())).is_absolute()) return std::nullopt;
  return value;
}

}  // namespace zk::platform
