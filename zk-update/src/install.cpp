// Finding and classifying the running copy, removing the leftovers of earlier updates, and
// replacing a portable copy or an application bundle in place (see install.h for the two phases of
// a portable copy's replacement).
#include "zk/update/install.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "update_files.h"
#include "zk/base/unicode_case.h"
#include "zk/platform/process.h"
#include "zk/platform/record_file.h"
#include "zk/update_archive/update_archive.h"

namespace zk::update {
namespace {

using update_archive::ArchiveEntry;

constexpr std::string_view kDevelopmentMark = "CACHEDIR.TAG";
constexpr std::string_view kSavedPrefix = "Pelmora-update-";

std::unexpected<base::TextError> fail(std::string message) {
  return std::unexpected(base::TextError(std::move(message)));
}

bool is_saved_download_name(std::string_view name) {
  return name.size() >= kSavedPrefix.size() && name.starts_with(kSavedPrefix) &&
         (name.ends_with(".msi") || name.ends_with(".deb") || name.ends_with(".rpm"));
}

// One destination of a portable copy's replacement and how far its swap got.
struct Swap {
  std::string destination;
  std::string staged;
  std::string backup;
  const ArchiveEntry* entry = nullptr;
  bool executable = false;
  bool had_old = false;
  bool old_moved = false;  // the old file was renamed aside rather than linked
  bool replaced = false;
};

// Puts one swapped destination back as it was.
void undo_swap(const Swap& swap) {
  if (swap.replaced || swap.old_moved) {
    if (swap.had_old) {
      (void)platform::replace_file(swap.backup, swap.destination);
    } else {
      (void)platform::remove_file(swap.destination);
    }
  } else if (swap.had_old) {
    (void)platform::remove_file(swap.backup);
  }
}

std::expected<void, base::TextError> swap_in(Swap& swap) {
  // A backup left by an earlier attempt goes first; a folder there stays and fails the swap.
  (void)platform::remove_file(swap.backup);
  swap.had_old = path_kind(swap.destination) != PathKind::Missing;
  if (swap.had_old && !platform::create_hard_link(swap.destination, swap.backup)) {
    // A file system without links: the old file is renamed aside instead.
    if (const auto moved = platform::replace_file(swap.destination, swap.backup); !moved) {
      return fail(could_not("replace", swap.backup, moved.error()));
    }
    swap.old_moved = true;
  }
  if (const auto replaced = platform::replace_file(swap.staged, swap.destination); !replaced) {
    return fail(could_not("replace", swap.destination, replaced.error()));
  }
  swap.replaced = true;
  return {};
}

std::expected<void, base::TextError> replace_files(const std::string& executable,
                                                   std::span<const ArchiveEntry> entries) {
  const std::string folder = parent_of(executable);
  const std::string exe = name_of(executable);
  if (folder.empty() || exe.empty()) return fail(std::string(kArchiveMismatch));

  std::vector<Swap> swaps;
  const ArchiveEntry* program = nullptr;
  std::size_t programs = 0;
  for (const ArchiveEntry& entry : entries) {
    if (entry.name == kWindowsExecutableName || entry.name == kExecutableName) {
      program = &entry;
      ++programs;
      continue;
    }
    // Companions sit at the top of the archive under plain names of their own, which none of the
    // executable's names or the staging and backup names can collide with.
    const bool plain = entry.name.find('/') == std::string::npos && !entry.name.starts_with('.') &&
                       entry.name != exe && entry.name != exe + ".old";
    const bool repeated = std::any_of(swaps.begin(), swaps.end(),
                                      [&](const Swap& swap) { return swap.entry->name == entry.name; });
    if (!plain || repeated) return fail(std::string(kArchiveMismatch));
    swaps.push_back({.destination = join(folder, entry.name),
                     .staged = join(folder, "." + entry.name + ".new"),
                     .backup = join(folder, "." + entry.name + ".old"),
                     .entry = &entry});
  }
  if (programs != 1) return fail(std::string(kArchiveMismatch));
  swaps.push_back({.destination = executable,
                   .staged = join(folder, "." + exe + ".new"),
                   .backup = join(folder, exe + ".old"),
                   .entry = program,
                   .executable = true});

  // Stage every file before anything is renamed.
  for (std::size_t i = 0; i < swaps.size(); ++i) {
    const Swap& swap = swaps[i];
    const auto written =
        write_update_file(swap.staged, swap.entry->data, installed_mode(swap.executable, swap.entry->mode));
    if (!written) {
      for (std::size_t j = 0; j <= i; ++j) (void)platform::remove_file(swaps[j].staged);
      return std::unexpected(written.error());
    }
  }
  sync_folder(folder);

  for (std::size_t i = 0; i < swaps.size(); ++i) {
    const auto swapped = swap_in(swaps[i]);
    if (!swapped) {
      for (std::size_t j = i + 1; j-- > 0;) undo_swap(swaps[j]);
      for (const Swap& swap : swaps) (void)platform::remove_file(swap.staged);
      sync_folder(folder);
      return swapped;
    }
  }
  sync_folder(folder);
  return {};
}

std::expected<void, base::TextError> replace_bundle(const std::string& bundle,
                                                    std::span<const ArchiveEntry> entries,
                                                    std::uint32_t process_id) {
  if (entries.empty()) return fail(std::string(kArchiveMismatch));
  const std::string& first = entries.front().name;
  const std::size_t slash = first.find('/');
  if (slash == std::string::npos || !first.substr(0, slash).ends_with(".app")) {
    return fail(std::string(kArchiveMismatch));
  }
  const std::string prefix = first.substr(0, slash + 1);
  const std::string beside = parent_of(bundle);
  const std::string staging = join(beside, ".pelmora-update-" + std::to_string(process_id) + ".app");
  const std::string backup = join(beside, ".pelmora-old-" + std::to_string(process_id) + ".app");
  remove_tree(staging);
  remove_tree(backup);

  const auto install = [&]() -> std::expected<void, base::TextError> {
    for (const ArchiveEntry& entry : entries) {
      if (!entry.name.starts_with(prefix) || entry.name.size() <= prefix.size()) {
        return fail(std::string(kArchiveMismatch));
      }
      const std::string inner = entry.name.substr(prefix.size());
      const std::string path = join(staging, inner);
      const std::string parent = parent_of(path);
      std::error_code error;
      std::filesystem::create_directories(parent, error);
      if (error) return fail("Could not create " + parent + ": " + error.message());
      const bool executable = inner.starts_with("Contents/MacOS/");
      if (auto written = write_update_file(path, entry.data, installed_mode(executable, entry.mode));
          !written) {
        return written;
      }
    }
    if (path_kind(join(staging, "Contents/MacOS")) != PathKind::Folder)
      return fail(std::string(kArchiveMismatch));
    if (auto moved = replace_path(bundle, backup); !moved) return moved;
    if (auto swapped = replace_path(staging, bundle); !swapped) {
      (void)platform::replace_file(backup, bundle);
      return swapped;
    }
    return {};
  };
  auto result = install();
  remove_tree(staging);
  remove_tree(backup);
  return result;
}

}  // namespace

std::expected<std::string, base::TextError> running_executable_path() {
  auto path = platform::running_program_path();
  if (!path) return fail("Could not find the running client: " + system_reason(path.error()));
  return std::move(*path);
}

bool is_development_build(const std::string& executable) {
  std::string folder = parent_of(executable);
  while (!folder.empty()) {
    if (is_file_following_links(join(folder, kDevelopmentMark))) return true;
    if (folder == "/") break;
    folder = parent_of(folder);
  }
  return false;
}

std::string temporary_folder() {
  return platform::temporary_folder();
}

void remove_update_leftovers(const std::string& executable, const std::string& temporary) {
  for (const std::string& name : folder_names(temporary)) {
    const std::string path = join(temporary, name);
    if (is_saved_download_name(name)) {
      (void)platform::remove_file(path);
    } else if (name.starts_with(kSavedPrefix) && path_kind(path) == PathKind::Folder) {
      // A private folder a download was saved in, when it is this user's own.
      if (platform::owned_by_current_user(path)) remove_tree(path);
    }
  }
  const std::string folder = parent_of(executable);
  const std::string exe = name_of(executable);
  if (folder.empty() || exe.empty()) return;
  (void)platform::remove_file(join(folder, exe + ".old"));
  (void)platform::remove_file(join(folder, "." + exe + ".new"));
  // Companion files kept aside by a replacement, and staged ones of an attempt that was killed:
  // ".{name}.old" and ".{name}.new" beside a file {name}. A system folder holds no portable copy,
  // so nothing there is swept.
  for (const std::string_view system : {"/usr/bin", "/usr/sbin", "/bin", "/sbin", "/usr/local/bin"}) {
    if (folder == system) return;
  }
  for (const std::string& name : folder_names(folder)) {
    if (name.size() > 5 && name.starts_with('.') && (name.ends_with(".old") || name.ends_with(".new"))) {
      const std::string companion = join(folder, name.substr(1, name.size() - 5));
      const std::string path = join(folder, name);
      if (path_kind(path) == PathKind::File && path_kind(companion) == PathKind::File) {
        (void)platform::remove_file(path);
      }
    }
  }
}

bool is_windows_installer_folder(std::string_view parent_folder, std::string_view local_app_data) {
  std::string base(local_app_data);
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  const std::string folder = base::unicode_lower_case(parent_folder);
  for (const std::string_view product : {"Pelmora", "Tumbets2"}) {
    if (folder == base::unicode_lower_case(base + "\\Programs\\" + std::string(product))) return true;
  }
  return false;
}

InstallTarget detect_install_target(const std::string& executable, std::uint32_t process_id) {
  const std::string folder = parent_of(executable);
  if (const char* local = std::getenv("LOCALAPPDATA"); platform::windows_build() && local != nullptr &&
                                                          !folder.empty() && is_windows_installer_folder(folder, local)) {
    return install_target::WindowsInstaller{};
  }
  if (!folder.empty()) {
    const std::string probe = join(folder, ".pelmora-write-test-" + std::to_string(process_id));
    if (platform::create_new_file_without_links(probe)) {
      (void)platform::remove_file(probe);
      return install_target::ReplaceFiles{executable};
    }
  }
  return install_target::Unsupported{std::string(kReadOnlyFolder)};
}

std::expected<void, base::TextError> apply_update_files(const InstallTarget& target,
                                                        std::span<const ArchiveEntry> entries,
                                                        std::uint32_t process_id) {
  if (const auto* files = std::get_if<install_target::ReplaceFiles>(&target)) {
    return replace_files(files->executable, entries);
  }
  if (const auto* bundle = std::get_if<install_target::AppBundle>(&target)) {
    return replace_bundle(bundle->bundle, entries, process_id);
  }
  return fail(std::string(kArchiveMismatch));
}

std::expected<void, base::TextError> write_update_file(const std::string& path, base::Bytes bytes,
                                                       std::uint32_t mode) {
  auto file = platform::open_file_for_replacing_without_links(path);
  if (!file) return fail(could_not("write", path, file.error()));
  auto written = platform::write_whole(*file, bytes);
  if (written) written = platform::set_file_permissions(*file, mode);
  if (written) written = platform::flush_to_storage(*file);
  if (!written) return fail(could_not("write", path, written.error()));
  return {};
}

std::expected<void, base::TextError> replace_path(const std::string& from, const std::string& to) {
  if (const auto moved = platform::replace_file(from, to); !moved) return fail(could_not("replace", to, moved.error()));
  return {};
}

std::uint32_t installed_mode(bool executable, std::uint32_t archive_mode) noexcept {
  if (executable) return (kExecutableMode & (archive_mode | 0111)) | 0700;
  return (kCompanionMode & archive_mode) | 0600;
}

}  // namespace zk::update
