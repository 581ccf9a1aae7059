// Finding and classifying the running copy, removing the leftovers of earlier updates, and
// replacing a portable copy or an application bundle in place (see install.h for the two phases of
// a portable copy's replacement).
#include "zk/update/install.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "update_files.h"
#include "zk/base/try.h"
#include "zk/base/unicode_case.h"
#include "zk/platform/process.h"
#include "zk/platform/record_file.h"
#include "zk/update_archive/update_archive.h"

namespace zk::update {
namespace {

using update_archive::ArchiveEntry;

constexpr std::string_view kDevelopmentMark = "CACHEDIR.TAG";
constexpr std::string_view kSavedPrefix = "Pelmora-update-";
// A journal names at most the archive's 64 entries: anything longer is not one.
constexpr std::size_t kMaxJournalBytes = 65'536;

std::unexpected<base::TextError> fail(std::string message) {
  return std::unexpected(base::TextError(std::move(message)));
}

bool is_saved_download_name(std::string_view name) {
  return name.size() >= kSavedPrefix.size() && name.starts_with(kSavedPrefix) &&
         (name.ends_with(".msi") || name.ends_with(".deb") || name.ends_with(".rpm"));
}

// ---- The portable copy's journal ----
//
// Before a portable copy's install stages anything it writes a journal beside the executable,
// ".{exe}.install", naming every companion file it will replace and whether one stood there
// already, and the phase it is in. The journal is replaced whole (written under ".{exe}.install.part",
// flushed and renamed), so that a kill leaves the old one or the new one:
//   staging      the ".{name}.new" files are being written; nothing is replaced yet
//   swapping     every file is staged; the names are swapped, companions first, the executable last
//   rolling-back a failed or interrupted swap is being undone
//   installed    the swap ended; the journal stays as the record of the backups that the next
//                check's leftover removal deletes
// The next start, check or install reads it: staging is cleaned away, swapping finishes when the
// executable is already new (it is swapped last, so every companion is too) and is put back
// otherwise. Only the names it records are ever deleted beside the executable, besides "{exe}.old"
// and ".{exe}.new"; no backup is deleted while the copy may be mixed.

constexpr std::string_view kJournalHeader = "pelmora-install 1";

enum class JournalPhase : std::uint8_t { Staging, Swapping, RollingBack, Installed };

constexpr std::array<std::string_view, 4> kPhaseNames = {"staging", "swapping", "rolling-back", "installed"};

struct JournalFile {
  std::string name;
  bool had_old = false;
};

struct Journal {
  std::uint32_t process = 0;
  JournalPhase phase = JournalPhase::Staging;
  bool exe_had_old = true;
  std::vector<JournalFile> companions;
};

// The names one destination of a portable copy is replaced through.
struct SwapNames {
  std::string destination;
  std::string staged;
  std::string backup;
  bool executable = false;
  bool had_old = false;
};

struct CopyNames {
  std::string folder;
  std::string exe;
  [[nodiscard]] std::string journal() const { return join(folder, "." + exe + ".install"); }
  [[nodiscard]] std::string journal_part() const { return join(folder, "." + exe + ".install.part"); }
  [[nodiscard]] SwapNames program(bool had_old) const {
    return {join(folder, exe), join(folder, "." + exe + ".new"), join(folder, exe + ".old"), true, had_old};
  }
  [[nodiscard]] SwapNames companion(const JournalFile& file) const {
    return {join(folder, file.name), join(folder, "." + file.name + ".new"),
            join(folder, "." + file.name + ".old"), false, file.had_old};
  }
  // The executable last: the swap is over exactly when it is new.
  [[nodiscard]] std::vector<SwapNames> swaps(const Journal& journal) const {
    std::vector<SwapNames> out;
    for (const JournalFile& file : journal.companions) out.push_back(companion(file));
    out.push_back(program(journal.exe_had_old));
    return out;
  }
};

std::string journal_text(const Journal& journal) {
  std::string text = std::string(kJournalHeader) + "\n";
  text += "process " + std::to_string(journal.process) + "\n";
  text += "phase " + std::string(kPhaseNames[static_cast<std::size_t>(journal.phase)]) + "\n";
  text += std::string(journal.exe_had_old ? "old" : "new") + " .\n";
  for (const JournalFile& file : journal.companions) {
    text += std::string(file.had_old ? "old " : "new ") + file.name + "\n";
  }
  return text;
}

std::optional<Journal> parse_journal(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // a journal always ends its last line
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() < 4 || lines[0] != kJournalHeader) return std::nullopt;
  Journal journal;
  if (!lines[1].starts_with("process ")) return std::nullopt;
  const std::string_view number = lines[1].substr(8);
  if (number.empty() || number.size() > 10) return std::nullopt;
  std::uint64_t process = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    process = process * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (process > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  journal.process = static_cast<std::uint32_t>(process);
  const auto phase = std::find(kPhaseNames.begin(), kPhaseNames.end(),
                               lines[2].starts_with("phase ") ? lines[2].substr(6) : std::string_view());
  if (phase == kPhaseNames.end()) return std::nullopt;
  journal.phase = static_cast<JournalPhase>(phase - kPhaseNames.begin());
  const auto kept = [](std::string_view line) -> std::optional<bool> {
    if (line.starts_with("old ")) return true;
    if (line.starts_with("new ")) return false;
    return std::nullopt;
  };
  const auto exe_kept = kept(lines[3]);
  if (!exe_kept || lines[3].substr(4) != ".") return std::nullopt;
  journal.exe_had_old = *exe_kept;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    const auto had_old = kept(lines[i]);
    const std::string_view name = lines[i].substr(std::min<std::size_t>(4, lines[i].size()));
    // Only a plain name of this folder, as the install takes them, is ever acted on.
    if (!had_old || name.find('/') != std::string_view::npos || name.starts_with('.') ||
        !update_archive::check_archive_path(name)) {
      return std::nullopt;
    }
    journal.companions.push_back({std::string(name), *had_old});
  }
  return journal;
}

enum class JournalRead : std::uint8_t { Missing, Read, Unreadable };

JournalRead read_journal(const CopyNames& names, Journal& journal) {
  const std::string path = names.journal();
  if (path_kind(path) == PathKind::Missing) return JournalRead::Missing;
  auto file = platform::open_file_without_links(path);
  if (!file) return JournalRead::Unreadable;
  std::string text;
  std::array<std::uint8_t, 4096> buffer{};
  for (;;) {
    const auto got = platform::read_file(*file, buffer);
    if (!got) return JournalRead::Unreadable;
    if (*got == 0) break;
    text.append(reinterpret_cast<const char*>(buffer.data()), *got);
    if (text.size() > kMaxJournalBytes) return JournalRead::Unreadable;
  }
  auto parsed = parse_journal(text);
  if (!parsed) return JournalRead::Unreadable;
  journal = std::move(*parsed);
  return JournalRead::Read;
}

std::expected<void, base::TextError> write_journal(const CopyNames& names, const Journal& journal) {
  const std::string text = journal_text(journal);
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  ZK_TRY(write_update_file(names.journal_part(), bytes, kCompanionMode));
  return replace_path(names.journal_part(), names.journal());
}

// Removes a name; one that is already gone counts as removed.
bool remove_name(const std::string& path) {
  const auto removed = platform::remove_file(path);
  return removed || removed.error() == ENOENT;
}

// Copies the file at `from` to `to`, flushed, for a file system without hard links.
std::expected<void, base::TextError> copy_aside(const std::string& from, const std::string& to) {
  auto file = platform::open_file_without_links(from);
  if (!file) return fail(could_not("replace", to, file.error()));
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 65'536> buffer{};
  for (;;) {
    const auto got = platform::read_file(*file, buffer);
    if (!got) return fail(could_not("replace", to, got.error()));
    if (*got == 0) break;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got));
  }
  return write_update_file(to, bytes, kExecutableMode);
}

std::expected<void, base::TextError> swap_in(const SwapNames& swap) {
  bool moved_aside = false;
  if (const auto linked = swap.had_old ? platform::create_hard_link(swap.destination, swap.backup)
                                       : platform::ErrnoResult<void>();
      !linked) {
    // Something that is not the install's stands at the backup name.
    if (linked.error() == EEXIST) return fail(could_not("replace", swap.backup, EEXIST));
    if (swap.executable) {
      // A file system without links: the executable is copied aside, so that its name never
      // stands empty.
      ZK_TRY(copy_aside(swap.destination, swap.backup));
    } else {
      // A companion is renamed aside; the journal puts it back if the swap goes no further.
      ZK_TRY(replace_path(swap.destination, swap.backup));
      moved_aside = true;
    }
  }
  auto replaced = replace_path(swap.staged, swap.destination);
  if (!replaced && swap.had_old && !moved_aside) {
    // A system that keeps a running program's name from being replaced (Windows) still lets it be
    // renamed aside.
    if (platform::replace_file(swap.destination, swap.backup))
      replaced = replace_path(swap.staged, swap.destination);
  }
  return replaced;
}

// Undoes a swap from what is on the disk: a destination whose staged file is gone was swapped and
// gets its backup back (or is removed when it is new); one still staged was not, and only its backup
// (a second name, a copy or the old file renamed aside) is settled. Running it again after a kill
// gives the same end. False when a step failed; the journal then stays for the next attempt.
bool roll_back(const CopyNames& names, const Journal& journal) {
  bool complete = true;
  for (const SwapNames& swap : names.swaps(journal)) {
    // Only a file at a backup name is the install's; anything else there stays as it is.
    const bool backup = path_kind(swap.backup) == PathKind::File;
    if (path_kind(swap.staged) != PathKind::Missing) {
      if (swap.had_old && backup) {
        if (path_kind(swap.destination) == PathKind::Missing) {
          complete = platform::replace_file(swap.backup, swap.destination).has_value() && complete;
        } else {
          complete = remove_name(swap.backup) && complete;
        }
      }
      complete = remove_name(swap.staged) && complete;
    } else if (swap.had_old) {
      if (backup) {
        complete = platform::replace_file(swap.backup, swap.destination).has_value() && complete;
      }
    } else {
      complete = remove_name(swap.destination) && complete;
    }
  }
  sync_folder(names.folder);
  return complete;
}

// Removes the staged files of an install that never got to its swap.
void remove_staged(const CopyNames& names, const Journal& journal) {
  for (const SwapNames& swap : names.swaps(journal)) (void)remove_name(swap.staged);
  sync_folder(names.folder);
}

// Puts back or finishes the install a journal records; the outcome for the user.
InstallRecovery settle_journal(const CopyNames& names, Journal& journal) {
  if (journal.phase == JournalPhase::Installed) return InstallRecovery::Nothing;
  if (journal.process != platform::current_process_id() && platform::process_is_running(journal.process)) {
    return InstallRecovery::InProgress;
  }
  if (journal.phase == JournalPhase::Staging) {
    remove_staged(names, journal);
    (void)remove_name(names.journal());
    return InstallRecovery::PutBack;
  }
  if (journal.phase == JournalPhase::Swapping) {
    if (path_kind(names.program(journal.exe_had_old).staged) == PathKind::Missing) {
      journal.phase = JournalPhase::Installed;
      (void)write_journal(names, journal);
      return InstallRecovery::Finished;
    }
    journal.phase = JournalPhase::RollingBack;
    if (!write_journal(names, journal)) return InstallRecovery::Stuck;
  }
  if (!roll_back(names, journal)) return InstallRecovery::Stuck;
  (void)remove_name(names.journal());
  sync_folder(names.folder);
  return InstallRecovery::PutBack;
}

InstallRecovery recover_copy(const CopyNames& names) {
  Journal journal;
  switch (read_journal(names, journal)) {
    case JournalRead::Unreadable:
      return InstallRecovery::Unreadable;
    case JournalRead::Read:
      return settle_journal(names, journal);
    case JournalRead::Missing:
      break;
  }
  // An executable renamed aside by an install that kept no journal is put back under its name.
  const SwapNames program = names.program(true);
  if (path_kind(program.destination) == PathKind::Missing && path_kind(program.backup) == PathKind::File) {
    if (platform::replace_file(program.backup, program.destination)) return InstallRecovery::PutBack;
    return InstallRecovery::Stuck;
  }
  return InstallRecovery::Nothing;
}

// Deletes what a finished install kept: the executable's backup and staged names, and those of the
// companions its journal records, then the journal. Nothing while an install may be mixed.
void remove_kept_files(const CopyNames& names) {
  Journal journal;
  const JournalRead read = read_journal(names, journal);
  if (read == JournalRead::Unreadable) return;
  if (read == JournalRead::Read && journal.phase != JournalPhase::Installed) return;
  (void)remove_name(join(names.folder, names.exe + ".old"));
  (void)remove_name(join(names.folder, "." + names.exe + ".new"));
  (void)remove_name(names.journal_part());
  if (read == JournalRead::Read) {
    for (const JournalFile& file : journal.companions) {
      const SwapNames swap = names.companion(file);
      (void)remove_name(swap.backup);
      (void)remove_name(swap.staged);
    }
    (void)remove_name(names.journal());
  }
  sync_folder(names.folder);
}

std::expected<void, base::TextError> settle_earlier_install(const CopyNames& names) {
  const InstallRecovery recovery = recover_copy(names);
  if (recovery == InstallRecovery::InProgress || recovery == InstallRecovery::Unreadable ||
      recovery == InstallRecovery::Stuck) {
    return fail(std::string(install_recovery_message(recovery)));
  }
  remove_kept_files(names);
  return {};
}

std::expected<void, base::TextError> replace_files(const std::string& executable,
                                                   std::span<const ArchiveEntry> entries) {
  const CopyNames names{parent_of(executable), name_of(executable)};
  if (names.folder.empty() || names.exe.empty()) return fail(std::string(kArchiveMismatch));
  if (!update_archive::check_archive_names(entries)) return fail(std::string(kArchiveMismatch));

  // The executable's own names, in the form without case, which no companion may take.
  const std::string exe_key = update_archive::archive_name_key(names.exe);
  const std::string exe_old_key = update_archive::archive_name_key(names.exe + ".old");
  const ArchiveEntry* program = nullptr;
  std::size_t programs = 0;
  std::vector<const ArchiveEntry*> companions;
  for (const ArchiveEntry& entry : entries) {
    if (entry.name == kWindowsExecutableName || entry.name == kExecutableName) {
      program = &entry;
      ++programs;
      continue;
    }
    // Companions sit at the top of the archive under plain names of their own, which none of the
    // executable's names or the staging, backup and journal names can collide with.
    const std::string key = update_archive::archive_name_key(entry.name);
    const bool plain = entry.name.find('/') == std::string::npos && !entry.name.starts_with('.') &&
                       key != exe_key && key != exe_old_key &&
                       key != update_archive::archive_name_key(kWindowsExecutableName) &&
                       key != update_archive::archive_name_key(kExecutableName);
    if (!plain) return fail(std::string(kArchiveMismatch));
    companions.push_back(&entry);
  }
  if (programs != 1) return fail(std::string(kArchiveMismatch));

  ZK_TRY(settle_earlier_install(names));
  Journal journal{.process = platform::current_process_id(),
                  .phase = JournalPhase::Staging,
                  .exe_had_old = path_kind(executable) != PathKind::Missing,
                  .companions = {}};
  for (const ArchiveEntry* entry : companions) {
    journal.companions.push_back(
        {entry->name, path_kind(join(names.folder, entry->name)) != PathKind::Missing});
  }
  const std::vector<SwapNames> swaps = names.swaps(journal);
  const auto give_up = [&](base::TextError error) -> std::expected<void, base::TextError> {
    remove_staged(names, journal);
    (void)remove_name(names.journal());
    sync_folder(names.folder);
    return std::unexpected(std::move(error));
  };
  if (auto written = write_journal(names, journal); !written) {
    (void)remove_name(names.journal_part());
    return written;
  }

  // Stage every file before anything is renamed; a backup an earlier attempt left under a name of
  // this install goes first (a folder there stays and fails the swap).
  for (std::size_t i = 0; i < swaps.size(); ++i) {
    const SwapNames& swap = swaps[i];
    const ArchiveEntry& entry = swap.executable ? *program : *companions[i];
    if (path_kind(swap.backup) == PathKind::File) (void)remove_name(swap.backup);
    if (auto written =
            write_update_file(swap.staged, entry.data, installed_mode(swap.executable, entry.mode));
        !written) {
      return give_up(written.error());
    }
  }
  sync_folder(names.folder);
  journal.phase = JournalPhase::Swapping;
  if (auto written = write_journal(names, journal); !written) return give_up(written.error());

  for (const SwapNames& swap : swaps) {
    if (auto swapped = swap_in(swap); !swapped) {
      journal.phase = JournalPhase::RollingBack;
      (void)write_journal(names, journal);
      if (roll_back(names, journal)) {
        (void)remove_name(names.journal());
        sync_folder(names.folder);
      }
      return swapped;
    }
  }
  sync_folder(names.folder);
  journal.phase = JournalPhase::Installed;
  // A journal left saying "swapping" reads as finished too: the executable is new.
  (void)write_journal(names, journal);
  return {};
}

// ---- The application bundle ----

constexpr std::string_view kBundleStagingPrefix = ".pelmora-update-";
constexpr std::string_view kBundleBackupPrefix = ".pelmora-old-";

// The process id of a staging or backup folder name beside a bundle ("{prefix}{pid}.app").
std::optional<std::uint32_t> bundle_folder_process(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || !name.ends_with(".app")) return std::nullopt;
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  if (digits.empty() || digits.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool left_by_ended_process(std::uint32_t process) {
  return process == platform::current_process_id() || !platform::process_is_running(process);
}

// Puts a bundle's backup back when an install was killed between its two renames (where the system
// cannot exchange two names in one step), then removes the staging and backup folders that installs
// of processes that no longer run left beside it.
void settle_bundle(const std::string& bundle) {
  const std::string beside = parent_of(bundle);
  if (path_kind(bundle) == PathKind::Missing) {
    for (const std::string& name : folder_names(beside)) {
      const auto process = bundle_folder_process(name, kBundleBackupPrefix);
      const std::string path = join(beside, name);
      if (process && left_by_ended_process(*process) &&
          path_kind(join(path, "Contents/MacOS")) == PathKind::Folder &&
          platform::replace_file(path, bundle)) {
        break;
      }
    }
    if (path_kind(bundle) == PathKind::Missing) return;  // nothing beside it is removed then
  }
  for (const std::string& name : folder_names(beside)) {
    auto process = bundle_folder_process(name, kBundleStagingPrefix);
    if (!process) process = bundle_folder_process(name, kBundleBackupPrefix);
    if (process && left_by_ended_process(*process)) remove_tree(join(beside, name));
  }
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
  // Two entries a file system without case would store as one are refused, not written over each
  // other.
  if (!update_archive::check_archive_names(entries)) return fail(std::string(kArchiveMismatch));
  const std::string prefix = first.substr(0, slash + 1);
  const std::string beside = parent_of(bundle);
  const std::string id = std::to_string(process_id);
  const std::string staging = join(beside, std::string(kBundleStagingPrefix) + id + ".app");
  const std::string backup = join(beside, std::string(kBundleBackupPrefix) + id + ".app");
  settle_bundle(bundle);
  if (path_kind(bundle) == PathKind::Missing) return fail(could_not("replace", bundle, ENOENT));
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
    sync_folder(beside);
    // One step where the system has it: the bundle's name never stands empty, and the old bundle
    // ends under the staging name.
    if (platform::exchange_paths(staging, bundle)) return {};
    // Otherwise two renames; a kill between them leaves the backup, which the next install puts
    // back (settle_bundle).
    ZK_TRY(replace_path(bundle, backup));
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
  const CopyNames names{parent_of(executable), name_of(executable)};
  if (names.folder.empty() || names.exe.empty()) return;
  // An interrupted install is finished or put back first; its backups stay while it may be mixed.
  (void)recover_copy(names);
  remove_kept_files(names);
}

InstallRecovery recover_interrupted_install(const std::string& executable) {
  const CopyNames names{parent_of(executable), name_of(executable)};
  if (names.folder.empty() || names.exe.empty()) return InstallRecovery::Nothing;
  return recover_copy(names);
}

InstallRecovery recover_interrupted_bundle(const std::string& bundle) {
  const bool missing = path_kind(bundle) == PathKind::Missing;
  settle_bundle(bundle);
  if (!missing) return InstallRecovery::Nothing;
  return path_kind(bundle) == PathKind::Missing ? InstallRecovery::Stuck : InstallRecovery::PutBack;
}

std::string_view install_recovery_message(InstallRecovery recovery) noexcept {
  switch (recovery) {
    case InstallRecovery::Nothing:
      return {};
    case InstallRecovery::Finished:
      return "An interrupted update was finished.";
    case InstallRecovery::PutBack:
      return "An update was interrupted; Pelmora's files were put back as they were.";
    case InstallRecovery::InProgress:
      return "Another copy of Pelmora is installing an update.";
    case InstallRecovery::Unreadable:
      return "An earlier update left a record beside Pelmora that cannot be read.";
    case InstallRecovery::Stuck:
      return "An interrupted update could not be put back; Pelmora's files may be mixed.";
  }
  return {};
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
                                                       !folder.empty() &&
                                                       is_windows_installer_folder(folder, local)) {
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
  if (const auto moved = platform::replace_file(from, to); !moved)
    return fail(could_not("replace", to, moved.error()));
  return {};
}

std::uint32_t installed_mode(bool executable, std::uint32_t archive_mode) noexcept {
  if (executable) return (kExecutableMode & (archive_mode | 0111)) | 0700;
  return (kCompanionMode & archive_mode) | 0600;
}

}  // namespace zk::update
