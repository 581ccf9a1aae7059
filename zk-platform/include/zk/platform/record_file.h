// The calls through which the record writer keeps its files: new files created without following a
// link at their name, a lock held by the writing program, writes forced to the storage device and a
// replacement of one name by another in one step, plus the folder that holds a user's application
// data. Failures are POSIX error numbers on every system (Windows codes are given the nearest
// number, ENOENT, EACCES, EEXIST and so on), so that the writer's sentences read alike everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "zk/platform/file_system.h"

namespace zk::platform {

template <typename T>
using ErrnoResult = std::expected<T, int>;

// Creates `path` as a new, empty file open for writing; EEXIST when the name is taken (by a link
// too, which is never followed). Others may read, rename and remove it while it is open.
[[nodiscard]] ErrnoResult<FileHandle> create_new_file_without_links(const std::string& path);

// Opens the existing file at `path` read-only, refusing a link at its name and never blocking on a
// device or pipe. Others may go on writing, renaming and removing it.
[[nodiscard]] ErrnoResult<FileHandle> open_file_without_links(const std::string& path);

// Metadata of `path` without following a final link (size, kind, device and file number).
[[nodiscard]] ErrnoResult<FileMetadata> file_entry_without_links(const std::string& path);

// Metadata of what `path` names with every link on the way followed.
[[nodiscard]] ErrnoResult<FileMetadata> file_entry_following_links(const std::string& path);

// Metadata of an open file.
[[nodiscard]] ErrnoResult<FileMetadata> open_file_entry(const FileHandle& file);

// Takes the exclusive lock of an open file for this handle. With `wait` it waits for the holder to
// release it; without, a lock held elsewhere gives false at once. The lock covers no byte of the
// file's contents, so readers of the file are never stopped by it; it goes with the handle.
[[nodiscard]] ErrnoResult<bool> lock_file_exclusively(const FileHandle& file, bool wait);

// Reads at most `buffer.size()` bytes at the file's position (interrupted reads are retried); 0 at
// the end.
[[nodiscard]] ErrnoResult<std::size_t> read_file(const FileHandle& file, std::span<std::uint8_t> buffer);

// Writes every byte at the file's position (short and interrupted writes go on).
[[nodiscard]] ErrnoResult<void> write_whole(const FileHandle& file, std::span<const std::uint8_t> bytes);

// Forces the file's written bytes to the storage device.
[[nodiscard]] ErrnoResult<void> flush_to_storage(const FileHandle& file);

// Gives `from` the name `destination` in one step, replacing a file of that name; the new entry is
// forced to the storage device too (a failure of that last flush is not reported, as the complete
// file is in place either way).
[[nodiscard]] ErrnoResult<void> replace_file(const std::string& from, const std::string& destination);

// Removes the name `path` (a file, or a link itself).
[[nodiscard]] ErrnoResult<void> remove_file(const std::string& path);

// Opens `path` for writing, creating the file or cutting the one there to nothing; a link at the
// name is refused (ELOOP), never followed.
[[nodiscard]] ErrnoResult<FileHandle> open_file_for_replacing_without_links(const std::string& path);

// Gives an open file the POSIX permission bits `mode`. Windows keeps no such bits: there the file
// is left as it is.
[[nodiscard]] ErrnoResult<void> set_file_permissions(const FileHandle& file, std::uint32_t mode);

// Makes `new_name` a second name of the file at `existing` (a hard link); EEXIST when it is taken.
[[nodiscard]] ErrnoResult<void> create_hard_link(const std::string& existing, const std::string& new_name);

// The call `create_hard_link` makes instead of the system's while one is set, so that a test can
// stand for a file system without hard links (some removable and network ones); nullptr gives the
// system's call back. Only tests set it; a copy of the process made after it was set keeps it.
using HardLinkCall = ErrnoResult<void> (*)(const std::string& existing, const std::string& new_name);
void replace_hard_link_call_for_tests(HardLinkCall call) noexcept;

// Swaps the entries at `first` and `second` in one step (files or folders, both must exist), then
// forces the folder's entries to the storage device. ENOSYS where the system has no such call (it
// has one on Linux; the file system may still refuse it, EINVAL), so the caller keeps another way.
[[nodiscard]] ErrnoResult<void> exchange_paths(const std::string& first, const std::string& second);

// Makes a named pipe that only this user may use at `path`, for the tests of readers that must
// refuse one; EEXIST when the name is taken. Windows has no named pipe in a folder: there it is
// ENOTSUP.
[[nodiscard]] ErrnoResult<void> create_named_pipe(const std::string& path);

// Removes the empty folder `path`.
[[nodiscard]] ErrnoResult<void> remove_folder(const std::string& path);

// Creates a new folder in `parent` that only this user may use, named `prefix` followed by six
// random letters and digits, and returns its path ("/" joined). On Windows the folder keeps the
// access of the folder it is made in (a user's temporary folder is that user's alone).
[[nodiscard]] ErrnoResult<std::string> create_private_folder(const std::string& parent, std::string_view prefix);

// Forces the entries of the folder `path` (names made, renamed or removed in it) to the storage
// device. Windows writes a folder's entries through without being asked, so there it does nothing.
[[nodiscard]] ErrnoResult<void> flush_folder_to_storage(const std::string& path);

// Whether the entry at `path` (a final link is not followed) belongs to the user this program runs
// as; false when that cannot be told.
[[nodiscard]] bool owned_by_current_user(const std::string& path);

// The user's temporary folder: TMPDIR when it is absolute, else "/tmp"; on Windows the system's
// temporary folder for the user (GetTempPathW), without a final separator.
[[nodiscard]] std::string temporary_folder();

// Whether `path` names, without following a final link, the file open as `file`.
[[nodiscard]] bool names_open_file(const std::string& path, const FileHandle& file);

// The environment variables the user's application-data folder is found from.
struct ApplicationDataEnvironment {
  const char* xdg_config_home = nullptr;
  const char* home = nullptr;
  const char* app_data = nullptr;
};

// This process's values of XDG_CONFIG_HOME, HOME and APPDATA.
[[nodiscard]] ApplicationDataEnvironment application_data_environment();

// The folder under which programs keep a user's data. On Windows it is %APPDATA% when absolute; on
// other systems XDG_CONFIG_HOME when absolute, else HOME's ".config" when HOME is absolute (relative
// values are passed over, as the base-directory convention asks). Nothing when there is none.
[[nodiscard]] std::optional<std::string> application_data_home(const ApplicationDataEnvironment& environment);

// Whether this build runs on Windows, for the few tests whose expectations differ by system.
[[nodiscard]] constexpr bool windows_build() noexcept {
#if defined(_WIN32)
  return true;
#else
  return false;
#endif
}

}  // namespace zk::platform
