// The checks, the bounded read and the save of user content files. Entries are looked at with
// `lstat`, so a symbolic link is never taken for the folder or file it points to.
#include "zk/profile_content/profile_content.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/bytes.h"
#include "zk/platform/record_file.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_folder.h"

namespace zk::profile_content {
namespace {

// The guard reads the magic and the version that follows it.
constexpr std::size_t kGuardedHeaderBytes = 12;

// Checks, reads and saves the user's content files. Reads and writes take the same path before
// they touch any stored bytes: the folder's placement outside the game data, then the kind of the
// folder, then the kind of the destination. The public write functions all end in write_content,
// which passes the bytes to save_via_temporary_file together with a gate and with checks that run
// once more before the replace. The version guard looks at the stored file through
// read_profile_content, so the placement, kind and size rules apply to it as well. No state is
// kept between calls, and failures come back as text.
[[nodiscard]] std::string os_error_text(int code) {
  return io_error_text(settings_file::SystemError{code, {}});
}

[[nodiscard]] std::unexpected<std::string> refused(std::string_view text) {
  return std::unexpected(std::string(text));
}

// The write of `write_profile_content`, with the cancellation flag and the caller's gate when there
// are ones.
[[nodiscard]] std::expected<void, std::string> write_content(
    const ProfileContentFile& file, std::span<const std::uint8_t> bytes, const std::atomic<bool>* cancel,
    const std::function<void()>& before_replace, const settings_file::SaveGate* caller_gate = nullptr) {
  // The flag is loaded anew at each call, so a cancellation raised by another thread during the
  // save is seen at the next test. A null pointer means that the save cannot be cancelled.
  const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  if (cancelled()) return refused(kContentCancelled);
  // Tested before the folder is created, so a save that is too large leaves nothing new on disk.
  if (bytes.size() > file.limit) return refused(kUserContentTooLarge);
  if (auto placed = check_content_directory(file); !placed) return placed;
  auto exists = content_directory_exists(file);
  if (!exists) return std::unexpected(std::move(exists).error());
  if (!*exists) {
    // With an error_code the call reports a failure as a value; the overload without one would
    // throw through a function that promises an expected. Missing parents are created too.
    std::error_code error;
    std::filesystem::create_directories(file.directory, error);
    if (error) return std::unexpected(io_error_text(error));
  }
  // A link or a file put in place of the new folder is refused all the same.
  if (auto made = content_directory_exists(file); !made) return std::unexpected(std::move(made).error());
  const std::string destination = file.path();
  // Only a refusal matters here. Both answers, nothing there and a replaceable entry, let the save
  // go on.
  if (auto checked = check_content_destination(destination); !checked)
    return std::unexpected(std::move(checked).error());
  // Ends a save that the guard forbids before any temporary file is written. The same test runs
  // again before the replace, since the stored file may change in between.
  if (auto kept = check_newer_version(file); !kept) return kept;

  // The gate runs once before the bytes are written and once before the replace. This flag is true
  // for the first run only, which is how before_replace is held back until the second.
  bool writing = true;
  const settings_file::SaveGate gate = [&]() -> std::expected<void, std::string> {
    if (!writing && before_replace) before_replace();
    writing = false;
    // Tested after the hook, so a flag raised inside before_replace still stops this save.
    if (cancelled()) return refused(kContentCancelled);
    // The pointer may be null, and the function it points to may be empty; calling an empty
    // std::function would throw.
    if (caller_gate != nullptr && *caller_gate) return (*caller_gate)();
    return {};
  };
  auto saved = save_via_temporary_file(destination, bytes, gate, file);
  if (!saved) return std::unexpected(save_error_text(saved.error(), kProfileSlotsOccupied));
  return {};
}

}  // namespace

std::string ProfileContentFile::path() const {
  // Avoids a doubled slash: "/data/" and "/data" with the name "a" both give "/data/a".
  if (directory.ends_with('/')) return directory + name;
  return fmt::format("{}/{}", directory, name);
}

std::string save_error_text(const settings_file::TemporarySaveError& error, std::string_view occupied) {
  // There is no default, so a compiler that checks switches can point out a cause added later. A
  // refusal leaves the switch and returns its own text below.
  switch (error.cause) {
    case settings_file::TemporarySaveCause::SlotsOccupied:
      return std::string(occupied);
    case settings_file::TemporarySaveCause::Io:
      return io_error_text(error.error);
    case settings_file::TemporarySaveCause::Message:
      break;
  }
  return error.text;
}

std::expected<UserStorage, std::string> resolve_user_storage(
    const std::optional<std::string>& user_data_folder, std::vector<std::string> game_data_roots,
    std::string_view unavailable) {
  if (!user_data_folder) return refused(unavailable);
  // The list is read here and moved only in the return below, so the two steps must keep this
  // order. The folder is handed back as it was given, not in canonical form.
  if (auto checked = settings_file::resolve_user_settings_path(game_data_roots, *user_data_folder); !checked)
    return std::unexpected(checked.error().message());
  return UserStorage{*user_data_folder, std::move(game_data_roots)};
}

std::expected<ProfileContentFile, std::string> profile_content_file(std::string directory,
                                                                    std::vector<std::string> game_data_roots,
                                                                    std::string_view name,
                                                                    std::uint64_t limit) {
  // The tests on the text come first and the disk is looked at last, so a malformed folder or name
  // is reported as such whatever the disk holds.
  if (!settings_file::is_bounded_user_folder(directory)) return refused(kUnboundedContentDirectory);
  // The game-data path rules keep out device names and the characters Windows refuses, so a
  // content folder copied to another system keeps its files.
  if (auto path = assets::normalize_asset_path(name); !path) return std::unexpected(path.error().message());
  // The path rules above accept several parts, so "a/b" gets this far and is refused for its
  // separator. The dot rule also keeps a content file from taking a name like
  // ".teams-v1.zklib.tmp.0".
  const bool named = name.find_first_of("/\\") == std::string_view::npos &&
                     name.size() <= kMaxContentNameBytes && !name.starts_with('.');
  if (!named || limit == 0 || limit > kMaxUserContentBytes ||
      game_data_roots.size() > kMaxContentGameDataRoots) {
    return refused(kInvalidContentFile);
  }
  ProfileContentFile file{std::move(directory), std::string(name), std::move(game_data_roots), std::nullopt,
                          limit};
  if (auto placed = check_content_directory(file); !placed) return std::unexpected(std::move(placed).error());
  return file;
}

std::expected<void, std::string> check_content_directory(const ProfileContentFile& file) {
  // A game-data folder that cannot be resolved stops every read and write until the list changes.
  if (auto placed = settings_file::check_content_directory(file.directory, file.game_data_roots); !placed)
    return std::unexpected(std::move(placed).error().message());
  return {};
}

std::expected<bool, std::string> content_directory_exists(const ProfileContentFile& file) {
  const auto entry = platform::file_entry_without_links(file.directory);
  if (!entry) {
    // A missing parent also gives ENOENT and counts as no folder. A plain file in the middle of
    // the path gives ENOTDIR, which stays an error.
    if (entry.error() == ENOENT) return false;
    return std::unexpected(os_error_text(entry.error()));
  }
  if (!entry->directory) return refused(kNotRealDirectory);
  return true;
}

std::expected<bool, std::string> check_content_destination(const std::string& path) {
  const auto entry = platform::file_entry_without_links(path);
  if (!entry) {
    if (entry.error() == ENOENT) return false;
    return std::unexpected(os_error_text(entry.error()));
  }
  // Turns away folders and links. A pipe passes this test and is refused in read_profile_content,
  // once the opened descriptor shows its kind.
  if (entry->directory || entry->link) return refused(kDestinationNotRegular);
  return true;
}

std::expected<void, std::string> check_newer_version(const ProfileContentFile& file) {
  // Without a guard the stored file is not opened at all, so one that is over the limit does not
  // block the save.
  if (!file.newer_version_guard) return {};
  auto stored = read_profile_content(file);
  if (!stored) return std::unexpected(std::move(stored).error());
  // A file too short for magic and version cannot be judged and may be replaced. The size test
  // also keeps the two reads below inside the buffer.
  if (!*stored || (*stored)->size() < kGuardedHeaderBytes) return {};
  const base::Bytes bytes(**stored);
  const NewerVersionGuard& guard = *file.newer_version_guard;
  if (!std::ranges::equal(bytes.first(guard.magic.size()), guard.magic)) return {};
  // An equal version passes, so the program can overwrite its own files: with a guard of 2, stored
  // versions 1 and 2 go on to the replace and 3 is kept.
  if (base::read_u32_le(bytes, guard.magic.size()) <= guard.version) return {};
  return std::unexpected(file.name + std::string(kNewerVersionKept));
}

std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read_profile_content(
    const ProfileContentFile& file) {
  using Content = std::optional<std::vector<std::uint8_t>>;
  if (auto placed = check_content_directory(file); !placed) return std::unexpected(std::move(placed).error());
  auto exists = content_directory_exists(file);
  if (!exists) return std::unexpected(std::move(exists).error());
  if (!*exists) return Content{};
  const std::string path = file.path();
  auto present = check_content_destination(path);
  if (!present) return std::unexpected(std::move(present).error());
  if (!*present) return Content{};
  // The file is opened without following a link and without waiting on a pipe, and the opened
  // descriptor must be a regular file: the entry may have been swapped since it was looked at.
  const auto opened = platform::open_file_without_links(path);
  if (!opened) {
    // The file may vanish between the look at the entry and the open; that is the same as having
    // no file.
    if (opened.error() == ENOENT) return Content{};
    return std::unexpected(os_error_text(opened.error()));
  }
  const auto info = platform::open_file_entry(*opened);
  if (!info) return std::unexpected(os_error_text(info.error()));
  if (!info->regular) return refused(kDestinationNotRegular);
  // A file already over the limit takes no buffer; one that grows while it is read is caught by the
  // byte beyond the limit.
  if (info->size > file.limit) return refused(kUserContentTooLarge);
  auto bytes = settings_file::read_file_to_vec(*opened, static_cast<std::size_t>(file.limit));
  if (!bytes) return std::unexpected(std::move(bytes).error());
  // With a limit of 8, a file that grew during the read arrives as 9 bytes and is refused here
  // instead of being cut to 8.
  if (bytes->size() > file.limit) return refused(kUserContentTooLarge);
  return Content{std::move(*bytes)};
}

std::expected<void, settings_file::TemporarySaveError> save_via_temporary_file(
    const std::string& destination, std::span<const std::uint8_t> bytes, const settings_file::SaveGate& gate,
    const ProfileContentFile& file) {
  const settings_file::PreReplaceChecks checks{
      .destination = [&]() -> std::expected<void, std::string> {
        if (auto checked = check_content_destination(destination); !checked)
          return std::unexpected(std::move(checked).error());
        return {};
      },
      .stored_version = [&] { return check_newer_version(file); },
  };
  return settings_file::save_via_temporary_file(destination, bytes, gate, checks);
}

std::expected<void, std::string> write_profile_content(const ProfileContentFile& file,
                                                       std::span<const std::uint8_t> bytes) {
  return write_content(file, bytes, nullptr, {});
}

std::expected<void, std::string> write_profile_content_gated(const ProfileContentFile& file,
                                                             std::span<const std::uint8_t> bytes,
                                                             const settings_file::SaveGate& gate,
                                                             const std::function<void()>& before_replace) {
  return write_content(file, bytes, nullptr, before_replace, &gate);
}

std::expected<void, std::string> write_profile_content_cancellable(
    const ProfileContentFile& file, std::span<const std::uint8_t> bytes, const std::atomic<bool>& cancel,
    const std::function<void()>& before_replace) {
  return write_content(file, bytes, &cancel, before_replace);
}

std::expected<ProfileContentFile, std::string> ProfileFolderStore::profile_content_file(
    const std::string& folder, std::span<const std::string> game_data_roots, std::string_view name,
    std::uint64_t limit) {
  // The qualified name is needed: inside this member the plain name finds the member itself, which
  // hides the free function. The span is copied because the value owns its list.
  return profile_content::profile_content_file(
      folder, std::vector<std::string>(game_data_roots.begin(), game_data_roots.end()), name, limit);
}

}  // namespace zk::profile_content
