// Installing an update in place. The running copy is found and classified (a development build
// never updates itself), the leftovers of earlier updates are removed, and a portable copy or an
// application bundle is replaced from the files of an update archive.
//
// A portable copy is replaced in two phases so that a failure never leaves a mix of old and new
// files: every new file is first staged beside its destination as ".{name}.new", written and
// flushed; only then is each destination swapped (the old file kept as ".{name}.old", or
// "{exe}.old" for the executable, the new one renamed onto its name), the executable last. A
// journal written before anything is staged (".{exe}.install") records the files and the phase, so
// that a failure, and a kill at any moment, is undone: a reported failure renames every swapped
// file back at once, and the next start, check or install finishes an interrupted swap whose
// executable is already new or puts every backup back otherwise. The executable is linked aside
// (copied aside where the file system has no links), so that its name never stands empty: a copy
// killed during the swap still starts. Beside the executable only "{exe}.old", ".{exe}.new" and the
// names a journal records are ever deleted.
//
// A bundle is swapped with the staged one in one step where the system can (Linux); elsewhere a
// kill between its two renames leaves the old bundle under its backup name, which the next install
// puts back.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/update/install_target.h"

namespace zk::update_archive {
struct ArchiveEntry;
}

namespace zk::update {

// The names an executable entry of an update archive has.
inline constexpr std::string_view kWindowsExecutableName = "zk-client.exe";
inline constexpr std::string_view kExecutableName = "zk-client";
// The modes files are written with; the archive's own mode can only narrow them.
inline constexpr std::uint32_t kExecutableMode = 0755;
inline constexpr std::uint32_t kCompanionMode = 0644;

inline constexpr std::string_view kArchiveMismatch = "The download does not match this kind of install.";
inline constexpr std::string_view kReadOnlyFolder = "Pelmora's folder is read-only";

// "/proc/self/exe" resolved, or "Could not find the running client: {reason}".
[[nodiscard]] std::expected<std::string, base::TextError> running_executable_path();

// Whether the executable's folder or any folder above it holds a file "CACHEDIR.TAG".
[[nodiscard]] bool is_development_build(const std::string& executable);

// The user's temporary folder: TMPDIR when it is an absolute path, else "/tmp".
[[nodiscard]] std::string temporary_folder();

// Deletes what earlier updates left: saved installers and packages in the temporary folder and
// the private folders they were saved in, and beside the executable "{exe}.old", ".{exe}.new" and
// the kept and staged files the last finished install's journal names (never another file there).
// An interrupted install is recovered first, and nothing beside the executable is deleted while it
// may still be mixed. Failures are passed over.
void remove_update_leftovers(const std::string& executable, const std::string& temporary);

// The install target of the copy at `executable`: `ReplaceFiles` when its folder passes the write
// test, else `Unsupported` ("Pelmora's folder is read-only"). On Windows a copy directly in
// LOCALAPPDATA's Programs\Pelmora (or Programs\Tumbets2), in any case, is `WindowsInstaller`.
[[nodiscard]] InstallTarget detect_install_target(const std::string& executable, std::uint32_t process_id);

// Whether a Windows executable's parent folder is the installer's folder under LOCALAPPDATA (both
// compared in full Unicode lower case).
[[nodiscard]] bool is_windows_installer_folder(std::string_view parent_folder,
                                               std::string_view local_app_data);

// What was found of a portable copy's install that did not end.
enum class InstallRecovery : std::uint8_t {
  Nothing,     // none was interrupted
  Finished,    // the swap had reached the executable: the copy is the new one
  PutBack,     // every file was put back: the copy is the old one
  InProgress,  // the install's process still runs; nothing was touched
  Unreadable,  // its journal cannot be read; nothing was touched
  Stuck,       // a file could not be put back; the journal stays for the next attempt
};

// Finishes or puts back an interrupted install of the portable copy at `executable` (the leftover
// removal and every install run it first), and puts "{exe}.old" back when the executable's own name
// is missing. Run at the program's start.
[[nodiscard]] InstallRecovery recover_interrupted_install(const std::string& executable);

// Puts an application bundle's backup back when the bundle is missing (an install killed between
// its two renames), then removes the staging and backup folders beside it of processes that no
// longer run. Every bundle install runs it first.
[[nodiscard]] InstallRecovery recover_interrupted_bundle(const std::string& bundle);

// The sentence that tells the user what the recovery found (empty for Nothing).
[[nodiscard]] std::string_view install_recovery_message(InstallRecovery recovery) noexcept;

// Installs a `ReplaceFiles` or `AppBundle` target from the files of an update archive.
[[nodiscard]] std::expected<void, base::TextError> apply_update_files(
    const InstallTarget& target, std::span<const update_archive::ArchiveEntry> entries,
    std::uint32_t process_id);

// Creates the file (or empties it), writes the bytes with the given mode and flushes them to the
// disk; "Could not write {path}: {reason}". A link at the path is refused, not followed.
[[nodiscard]] std::expected<void, base::TextError> write_update_file(const std::string& path,
                                                                     base::Bytes bytes, std::uint32_t mode);
// Renames `from` onto `to`; "Could not replace {to}: {reason}".
[[nodiscard]] std::expected<void, base::TextError> replace_path(const std::string& from,
                                                                const std::string& to);

// The mode an entry is written with: the executable's or a companion's, narrowed by the archive's
// read and write bits. The owner keeps reading and writing (and running the executable); no
// set-id, sticky, group- or world-writable bit is ever written.
[[nodiscard]] std::uint32_t installed_mode(bool executable, std::uint32_t archive_mode) noexcept;

}  // namespace zk::update
