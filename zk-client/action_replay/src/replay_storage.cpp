/*
 * Validates replay names and folders and saves, loads and lists replay files, reporting each
 * failure as a ready sentence in the error side of the result. A save checks the stem, the folder
 * and the target, writes and syncs a temporary beside the destination, then commits it to the
 * final name. Loading and listing open the folder once and look every name up through that handle.
 * No state is kept between calls, so each call checks the folder again.
 */
#include "zk/action_replay/replay_storage.h"

#include <fmt/core.h>
#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "zk/settings_file/temporary_sibling.h"

#include "zk/base/ascii.h"

namespace zk::action_replay {
namespace {

// Device names that Windows reserves in every folder. The whole stem is compared without regard to
// case, so "con" is refused while "con1" passes. A form such as "con.txt" can't get this far,
// since a dot in the stem is refused earlier.
constexpr std::array<std::string_view, 22> kReservedNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
constexpr std::string_view kRefusesLinks = "Replay storage refuses symlinks and non-regular files.";
// Keeps the counter within the four digits that saved_replay_stem pads it to.
constexpr std::uint64_t kCounterModulus = 10'000;
// Every saved replay gets a new name, so a leftover temporary of an interrupted save never stands in
// the way of a later one: the temporaries are not swept, and 32 names are tried beside each file.
constexpr settings_file::TemporarySlots kReplayTemporarySlots{32, false};

std::string size_limit_text() {
  return fmt::format("Replay file exceeds the {} byte size limit.", kReplayFileLimit);
}

}  // namespace

std::string replay_write_error(std::string_view error) {
  return fmt::format("Could not write replay file: {}", error);
}
std::string replay_commit_error(std::string_view error) {
  return fmt::format("Could not commit replay file: {}", error);
}
std::string replay_sync_error(std::string_view error) {
  return fmt::format("Could not sync replay file: {}", error);
}
std::string replay_open_error(std::string_view name, std::string_view error) {
  return fmt::format("Could not open replay file {}: {}", name, error);
}
std::string replay_read_error(std::string_view name, std::string_view error) {
  return fmt::format("Could not read replay file {}: {}", name, error);
}
std::string replay_inspect_error(std::string_view name, std::string_view error) {
  return fmt::format("Could not inspect replay file {}: {}", name, error);
}

// Judges the name without its extension. The checks run in order and the first failure decides the
// message, so a stem that is both too long and badly spelled is reported as too long.
std::expected<void, std::string> validate_replay_stem(std::string_view stem) {
  if (stem.empty()) return std::unexpected(std::string("Replay file name cannot be empty."));
  if (stem.size() > kReplayStemLimit) {
    return std::unexpected(fmt::format("Replay file name exceeds {} characters.", kReplayStemLimit));
  }
  // The ranges are spelled out so that the locale has no say. Each byte of a multi-byte UTF-8
  // character lies outside them, whether char is signed or not, and fails the test.
  const bool plain = std::all_of(stem.begin(), stem.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
  if (!plain) {
    return std::unexpected(std::string("Replay file name must use only ASCII letters, digits, '-' or '_'."));
  }
  for (std::string_view reserved : kReservedNames) {
    if (base::ascii_equal_ignoring_case(stem, reserved)) {
      return std::unexpected(std::string("Replay file name uses a reserved system name."));
    }
  }
  return {};
}

// Judges a complete file name, both for saves and for names coming from a caller or a directory
// listing. The length is tested first, then path characters, then the extension, and what precedes
// the extension goes to validate_replay_stem.
std::expected<void, std::string> validate_replay_file_name(std::string_view name) {
  if (name.empty() || name.size() > kReplayFileNameLimit) {
    return std::unexpected(std::string("Replay file name is empty or exceeds the maximum length."));
  }
  // The backslash and the colon are refused on every platform, because on Windows they separate
  // folders and mark drives or streams. The stem check would refuse these characters too, but here
  // they get a message of their own, even when the extension is missing.
  const bool component = name != "." && name != ".." && name.find('/') == std::string_view::npos &&
                         name.find('\\') == std::string_view::npos &&
                         name.find(':') == std::string_view::npos &&
                         name.find('\0') == std::string_view::npos;
  if (!component)
    return std::unexpected(std::string("Replay file name must not contain path separators or traversal."));
  // The strict comparison sends a name that is nothing but the extension to the error below. The
  // match is case-sensitive, so the extension in other letter case is refused.
  if (name.size() > kReplayExtension.size() && name.ends_with(kReplayExtension)) {
    return validate_replay_stem(name.substr(0, name.size() - kReplayExtension.size()));
  }
  return std::unexpected(fmt::format("Replay file name must end with {}.", kReplayExtension));
}

// Has three outcomes: true for a usable folder, false for a missing one when create is false, and
// an error for the rest. With create set, false can't come back, so a caller then needs to test
// only for the error.
std::expected<bool, std::string> check_replay_folder(const std::string& folder, bool create) {
  if (folder.empty()) return std::unexpected(std::string("Replay directory path cannot be empty."));
  // Compares whole path components, so "a/../b" is refused and "a..b" is allowed.
  for (const auto& part : std::filesystem::path(folder)) {
    if (part == "..")
      return std::unexpected(std::string("Replay directory path must not contain parent traversal."));
  }
  const platform::FileSystem& fs = platform::native_file_system();
  platform::SystemResult<platform::FileMetadata> meta = fs.metadata_without_links(folder);
  if (!meta && meta.error().kind == platform::IoErrorKind::NotFound) {
    if (!create) return false;
    // With an error_code the call reports a file system failure here instead of throwing it.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::unexpected(fmt::format("Could not create replay directory: {}", error.message()));
    // The first result still says NotFound, so it is read again, and the new folder passes through
    // the same checks as an existing one.
    meta = fs.metadata_without_links(folder);
  }
  if (!meta)
    return std::unexpected(fmt::format("Could not inspect replay directory: {}", meta.error().message));
  if (!meta->directory || meta->link) {
    return std::unexpected(std::string("Replay storage refuses symlinks and non-directory paths."));
  }
  return true;
}

// A missing target is fine, being the usual case for a new name. An existing regular file is
// accepted as well; links, directories and special files are refused.
std::expected<void, std::string> check_replay_target(const std::string& path) {
  platform::SystemResult<platform::FileMetadata> meta =
      platform::native_file_system().metadata_without_links(path);
  if (!meta) {
    if (meta.error().kind == platform::IoErrorKind::NotFound) return {};
    return std::unexpected(fmt::format("Could not inspect replay file: {}", meta.error().message));
  }
  if (!meta->regular || meta->link || meta->directory) return std::unexpected(std::string(kRefusesLinks));
  return {};
}

// For 1700000000000 milliseconds, seed 7 and counter 10003 the stem is
// "replay-1700000000000-s7-0003". The zero padding makes names sort by time as plain text as long
// as the milliseconds fit in 13 digits. Saves with equal time and seed differ by the counter,
// which repeats after 10,000 values.
std::string saved_replay_stem(std::uint64_t milliseconds, std::uint32_t seed, std::uint64_t counter) {
  return fmt::format("replay-{:013}-s{}-{:04}", milliseconds, seed, counter % kCounterModulus);
}

namespace {

// The sentence of a failed step of the replacement.
std::string replacement_error(const settings_file::ReplaceFailure& failure) {
  switch (failure.step) {
    case settings_file::ReplaceStep::CreateTemporary:
      return fmt::format("Could not create temporary replay file: {}", failure.system_text());
    case settings_file::ReplaceStep::NoFreeSlot:
      return "Replay storage has no free temporary slot; retry shortly.";
    case settings_file::ReplaceStep::Write:
      return replay_write_error(failure.system_text());
    case settings_file::ReplaceStep::Sync:
      return replay_sync_error(failure.system_text());
    case settings_file::ReplaceStep::Replace:
      return replay_commit_error(failure.system_text());
  }
  // Reached only for a value that none of the cases names; the message is then empty.
  return {};
}

// The first of the 32 temporary names beside `destination` that does not exist yet, created and
// held for writing.
std::expected<settings_file::TemporarySibling, std::string> create_temporary_replay_file(
    const std::string& destination) {
  // A path that ends in a separator has an empty file name, which leaves nothing to build a
  // sibling name from.
  if (std::filesystem::path(destination).filename().empty())
    return std::unexpected(std::string("Replay destination has no file name."));
  auto temporary = settings_file::TemporarySibling::create(destination, kReplayTemporarySlots);
  if (!temporary) return std::unexpected(replacement_error(temporary.error()));
  return std::move(*temporary);
}

}  // namespace

// Returns the full path of the saved file. The checks that need no disk access come first, so a
// bad stem or size is refused before the folder is created.
std::expected<std::string, std::string> save_replay_file(const std::string& folder, std::string_view stem,
                                                         std::span<const std::uint8_t> bytes) {
  if (auto valid = validate_replay_stem(stem); !valid) return std::unexpected(valid.error());
  // load_replay_file refuses empty files and applies the same size limit, so a replay that could
  // not be loaded again for either reason is not written.
  if (bytes.empty()) return std::unexpected(std::string("Cannot save an empty replay file."));
  if (bytes.size() > kReplayFileLimit) return std::unexpected(size_limit_text());
  if (auto exists = check_replay_folder(folder, true); !exists) return std::unexpected(exists.error());
  const std::string name = std::string(stem) + std::string(kReplayExtension);
  // The stem has passed already, but the length limit for the complete name can only be tested
  // once the extension is attached.
  if (auto valid = validate_replay_file_name(name); !valid) return std::unexpected(valid.error());
  const std::string path = platform::native_file_system().join(folder, name);
  // Looked at before the temporary exists, so an unsuitable target costs no write.
  if (auto target = check_replay_target(path); !target) return std::unexpected(target.error());
  auto temporary = create_temporary_replay_file(path);
  if (!temporary) return std::unexpected(std::move(temporary).error());
  // The bytes are synced before the commit; otherwise a crash could leave the final name in place
  // with contents that never reached the disk.
  if (auto written = temporary->write_and_sync(bytes); !written)
    return std::unexpected(replacement_error(written.error()));
  // Another writer may have put something else at the name meanwhile.
  if (auto target = check_replay_target(path); !target) return std::unexpected(target.error());
  if (auto committed = temporary->commit(path); !committed)
    return std::unexpected(replacement_error(committed.error()));
  return path;
}

std::expected<std::vector<std::uint8_t>, std::string> load_replay_file(const std::string& folder,
                                                                       std::string_view name,
                                                                       const platform::FileSystem& fs) {
  if (auto valid = validate_replay_file_name(name); !valid) return std::unexpected(valid.error());
  std::expected<bool, std::string> exists = check_replay_folder(folder, false);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::unexpected(std::string("Replay directory does not exist."));
  // The metadata lookup and the open below both go through this handle, so they resolve the name
  // in the same directory even if the path is changed in between.
  platform::SystemResult<platform::FileHandle> directory = fs.open_directory_without_links(folder);
  if (!directory) return std::unexpected(replay_open_error(name, directory.error().message));
  platform::SystemResult<platform::FileMetadata> meta = fs.metadata_at_without_links(*directory, name);
  if (!meta) {
    if (meta.error().kind == platform::IoErrorKind::NotFound) {
      return std::unexpected(fmt::format("Replay file {} was not found.", name));
    }
    return std::unexpected(replay_inspect_error(name, meta.error().message));
  }
  // Links and oversized files are turned away before anything is opened.
  if (!meta->regular || meta->link || meta->directory) return std::unexpected(std::string(kRefusesLinks));
  if (meta->size > kReplayFileLimit) return std::unexpected(size_limit_text());
  platform::SystemResult<platform::FileHandle> file =
      fs.open_at_without_links(*directory, name, platform::OpenTarget::File);
  if (!file) return std::unexpected(replay_open_error(name, file.error().message));
  // The name may have come to mean another file since the lookup above. This metadata belongs to
  // the file that was opened, so type and size are tested again and the buffer is sized from it.
  platform::SystemResult<platform::FileMetadata> opened = fs.handle_metadata(*file);
  if (!opened) return std::unexpected(replay_inspect_error(name, opened.error().message));
  if (!opened->regular || opened->link || opened->directory) {
    return std::unexpected(std::string("Replay storage refuses non-regular files."));
  }
  if (opened->size > kReplayFileLimit) return std::unexpected(size_limit_text());
  // One byte more than the limit is asked for, so that a file that grew since is caught.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(opened->size) + 1);
  std::size_t filled = 0;
  // A read may deliver fewer bytes than asked for, so it is repeated until the buffer is full or a
  // read returns 0 at the end of the file. With a size of 500 the buffer holds 501: an unchanged
  // file stops at 500, and one that grew fills all 501.
  while (filled < bytes.size()) {
    platform::SystemResult<std::size_t> n = fs.read(*file, std::span(bytes).subspan(filled));
    if (!n) return std::unexpected(replay_read_error(name, n.error().message));
    if (*n == 0) break;
    filled += *n;
  }
  // This can be true only when the file was exactly at the limit on opening, since the buffer is
  // then one byte larger than the limit. A smaller file that grew gets the message below.
  if (filled == bytes.size() && filled > kReplayFileLimit) return std::unexpected(size_limit_text());
  if (filled == bytes.size()) {
    // The file grew while it was read; it is refused rather than read in part.
    return std::unexpected(replay_read_error(name, "the file changed while it was read"));
  }
  if (filled == 0) return std::unexpected(std::string("Replay file is empty."));
  // Cuts off the spare byte. If the file shrank after it was opened, the result is simply shorter.
  bytes.resize(filled);
  return bytes;
}

// Returns file names, newest first, at most kListedReplayLimit of them. A missing folder gives an
// empty list and no error, but a failure while reading the directory discards what was gathered.
std::expected<std::vector<std::string>, std::string> list_saved_replays(const std::string& folder,
                                                                        const platform::FileSystem& fs) {
  std::expected<bool, std::string> exists = check_replay_folder(folder, false);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::vector<std::string>{};
  platform::SystemResult<platform::FileHandle> directory = fs.open_directory_without_links(folder);
  if (!directory)
    return std::unexpected(fmt::format("Could not read replay directory: {}", directory.error().message));
  platform::SystemResult<std::unique_ptr<platform::DirectoryListing>> listing = fs.list_directory(*directory);
  if (!listing)
    return std::unexpected(fmt::format("Could not read replay directory: {}", listing.error().message));

  // Every entry is looked at, and only the newest ones are kept: a bounded list ordered newest
  // first, where a new entry replaces the oldest once the list is full.
  struct Entry {
    std::optional<platform::FileTime> modified;
    std::string name;
  };
  // Dated entries come before undated ones, then later times first, and equal times fall back to
  // the greater name. Distinct names never tie, so the result doesn't depend on the order in which
  // the directory yields them.
  const auto newer = [](const Entry& a, const Entry& b) {
    if (a.modified.has_value() != b.modified.has_value()) return a.modified.has_value();
    if (a.modified && *a.modified != *b.modified) return *a.modified > *b.modified;
    return a.name > b.name;
  };
  std::vector<Entry> kept;
  // The new entry goes in before the oldest is dropped, so the list is briefly one over its limit.
  kept.reserve(kListedReplayLimit + 1);
  for (;;) {
    platform::SystemResult<std::optional<std::string>> next = (*listing)->next();
    if (!next)
      return std::unexpected(fmt::format("Could not read replay directory: {}", next.error().message));
    if (!*next) break;
    const std::string& name = **next;
    if (!validate_replay_file_name(name)) continue;  // also refuses names that are not plain ASCII
    platform::SystemResult<platform::FileMetadata> meta = fs.metadata_at_without_links(*directory, name);
    // A file may vanish between the listing and this lookup; such an entry is skipped and the
    // listing goes on.
    if (!meta || meta->directory || meta->link || !meta->regular) continue;
    Entry entry{meta->modified, name};
    if (kept.size() == kListedReplayLimit && !newer(entry, kept.back())) continue;
    // The moved entry is only bound to a reference here, so upper_bound still sees it whole. Were
    // the limit 3 and the times 50, 40, 30, an entry at 45 would give 50, 45, 40, 30 and then lose
    // the 30, while one at 20 would be skipped above.
    kept.insert(std::upper_bound(kept.begin(), kept.end(), entry, newer), std::move(entry));
    if (kept.size() > kListedReplayLimit) kept.pop_back();
  }
  std::vector<std::string> names;
  names.reserve(kept.size());
  for (Entry& entry : kept) names.push_back(std::move(entry.name));
  return names;
}

}  // namespace zk::action_replay
