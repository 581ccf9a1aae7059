// The user's content files: where they live, how one is named and bounded, and its bounded read and
// its save. Every file the program keeps for the user (libraries, the saved setup profile, mission
// progress, the imported language and menu artwork, ...) is one `ProfileContentFile`: a file name
// in the user's content folder with the byte limit of its kind, the game-data folders that user
// content must never enter, and optionally a guard against overwriting a file that a newer version
// of the program wrote. Every read and write repeats the folder and destination checks, because the
// file system may change between the building of the value and its use.
//
// Failures are one user-facing sentence each; a system error is shown as the system's message with
// its code ("No such file or directory (os error 2)").
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/settings_file/temporary_file.h"

namespace zk::profile_content {

inline constexpr std::uint64_t kMaxUserContentBytes = 33'554'432;
inline constexpr std::size_t kMaxContentNameBytes = 128;
inline constexpr std::size_t kMaxContentGameDataRoots = 64;

inline constexpr std::string_view kUnboundedContentDirectory =
    "Preview storage requires a bounded absolute user directory";
inline constexpr std::string_view kInvalidContentFile =
    "Invalid named content filename, bound or original-root count.";
inline constexpr std::string_view kInvalidContentDirectory = "Invalid content directory.";
inline constexpr std::string_view kContentInsideGameData =
    "User content storage must be outside original game data.";
inline constexpr std::string_view kNotRealDirectory = "Profile storage must be a real directory.";
inline constexpr std::string_view kDestinationNotRegular = "Saved setup destination must be a regular file.";
inline constexpr std::string_view kUserContentTooLarge = "User content exceeds its storage limit.";
inline constexpr std::string_view kProfileSlotsOccupied =
    "Profile temporary slots are occupied; previous save retained.";
inline constexpr std::string_view kNewerVersionKept =
    " was saved by a newer version and has been kept unchanged. Move it aside to save from this version.";
// The sentence of a cancelled content job, for loads and saves alike.
inline constexpr std::string_view kContentCancelled = "Loading cancelled. Previous resources retained.";

// The leading bytes of a content format: an 8-byte magic and, as a little-endian 32-bit value at
// byte 8, the format's version. `version` is the newest one this program writes.
struct NewerVersionGuard {
  std::array<std::uint8_t, 8> magic{};
  std::uint32_t version = 0;
  friend bool operator==(const NewerVersionGuard&, const NewerVersionGuard&) = default;
};

// One file of the user's content folder. Built only by `profile_content_file`; the guard is set
// afterwards by the callers whose format has one.
struct ProfileContentFile {
  std::string directory{};
  std::string name{};
  std::vector<std::string> game_data_roots{};
  std::optional<NewerVersionGuard> newer_version_guard{};
  std::uint64_t limit = 0;
  // The folder and the name joined.
  [[nodiscard]] std::string path() const;
  friend bool operator==(const ProfileContentFile&, const ProfileContentFile&) = default;
};

// The user's content folder with the game-data folders its files must stay out of.
struct UserStorage {
  std::string directory{};
  std::vector<std::string> game_data_roots{};
};

// The checked user folder; `unavailable` unchanged when no user folder is known. The folder is
// refused when its canonical form lies inside one of `game_data_roots`.
[[nodiscard]] std::expected<UserStorage, std::string> resolve_user_storage(
    const std::optional<std::string>& user_data_folder, std::vector<std::string> game_data_roots,
    std::string_view unavailable);

// The content file `name` in `directory` within `limit` bytes: the folder at most 4,096 bytes,
// absolute, named and without "." or ".." parts; the name one game-data path component (no device
// names, no characters Windows refuses) of at most 128 bytes that does not begin with a dot; the
// limit 1 byte to 32 MiB; at most 64 game-data folders; and the folder placed outside them.
[[nodiscard]] std::expected<ProfileContentFile, std::string> profile_content_file(
    std::string directory, std::vector<std::string> game_data_roots, std::string_view name,
    std::uint64_t limit);

// The placement rule: the nearest existing folder on the content folder's path, in canonical form,
// must not lie in any game-data folder (canonical too, compared part by part). A content folder
// not created yet is so judged by where it would be created.
[[nodiscard]] std::expected<void, std::string> check_content_directory(const ProfileContentFile& file);
// False when the content folder does not exist, true when it is a real folder (not a link).
[[nodiscard]] std::expected<bool, std::string> content_directory_exists(const ProfileContentFile& file);
// False when nothing is at `path`, true for an entry that is neither a folder nor a link.
[[nodiscard]] std::expected<bool, std::string> check_content_destination(const std::string& path);
// Refuses to replace a stored file whose magic is the guard's and whose version is newer.
[[nodiscard]] std::expected<void, std::string> check_newer_version(const ProfileContentFile& file);

// The file's bytes, none when there is no folder or no file, or why it cannot be read. At most
// `limit` + 1 bytes are ever taken; a file over the limit is refused.
[[nodiscard]] std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read_profile_content(
    const ProfileContentFile& file);

// Stores `bytes` as the file: the folder is created when missing, and the bytes replace the old file
// through a temporary slot only once they are complete.
[[nodiscard]] std::expected<void, std::string> write_profile_content(const ProfileContentFile& file,
                                                                     std::span<const std::uint8_t> bytes);
// The same with the caller's gate run before the bytes are written and again before the replace: a
// gate that refuses leaves the stored file as it was. `before_replace` runs just before the gate's
// second run (tests change the file there).
[[nodiscard]] std::expected<void, std::string> write_profile_content_gated(
    const ProfileContentFile& file, std::span<const std::uint8_t> bytes, const settings_file::SaveGate& gate,
    const std::function<void()>& before_replace = {});
// The same with a job's cancellation flag, tested first, before the bytes are written and before
// the replace. `before_replace` runs just before that last test (tests raise the flag there).
[[nodiscard]] std::expected<void, std::string> write_profile_content_cancellable(
    const ProfileContentFile& file, std::span<const std::uint8_t> bytes, const std::atomic<bool>& cancel,
    const std::function<void()>& before_replace = {});

// The temporary-slot save of the content file at `destination`, with the destination check and the
// newer-version guard of `file` run again just before the replace.
[[nodiscard]] std::expected<void, settings_file::TemporarySaveError> save_via_temporary_file(
    const std::string& destination, std::span<const std::uint8_t> bytes, const settings_file::SaveGate& gate,
    const ProfileContentFile& file);

// A failed save's sentence: `occupied` for taken slots, the system error's text alone for a failed
// stage, a refusal's own text.
[[nodiscard]] std::string save_error_text(const settings_file::TemporarySaveError& error,
                                          std::string_view occupied);
// The display text of a system error: the system's message for the code followed by
// " (os error N)", or the text alone of an error that carries one instead.
using settings_file::io_error_text;

// What the pages need of the profile store; tests stand in for it.
class ProfileStore {
 public:
  ProfileStore() = default;
  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;
  virtual ~ProfileStore() = default;
  // The content file `name` in `folder` within `limit`, or the store's refusal.
  [[nodiscard]] virtual std::expected<ProfileContentFile, std::string> profile_content_file(
      const std::string& folder, std::span<const std::string> game_data_roots, std::string_view name,
      std::uint64_t limit) = 0;
};

// The store over the user's real folder: `profile_content_file` above.
class ProfileFolderStore final : public ProfileStore {
 public:
  [[nodiscard]] std::expected<ProfileContentFile, std::string> profile_content_file(
      const std::string& folder, std::span<const std::string> game_data_roots, std::string_view name,
      std::uint64_t limit) override;
};

}  // namespace zk::profile_content
