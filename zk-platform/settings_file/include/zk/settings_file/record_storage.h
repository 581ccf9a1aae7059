// The user's record files: the descriptor of each record (`RecordKind`), the handle through which
// one is read and written (`RecordStorage`), and the checks around them. Reads never follow a link
// and never take more than the record's limit plus one byte; writes go through a temporary sibling
// that replaces the old file only when complete, and a record that a newer version of the program
// wrote is never overwritten. Every failure is a fixed sentence that names the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"

#include "zk/platform/file_system.h"

namespace zk::settings_file {

// The longest user folder path a record storage accepts, in bytes.
inline constexpr std::size_t kUserFolderLimit = 4096;
// The newer-version guard looks at no more than this many bytes of a destination.
inline constexpr std::size_t kVersionProbeLimit = 256;

struct RecordKind {
  std::string_view file_name;
  std::string_view tag;    // the record's first line
  std::string_view label;  // capitalised, starts messages
  std::string_view noun;   // the word after the label
  std::size_t byte_limit = 0;
};

inline constexpr RecordKind kWindowRecord{"window-v1.conf", "pelmora-window", "Window", "preferences", 96};
inline constexpr RecordKind kMenuRecord{"menu-v1.conf", "pelmora-menu", "Menu", "preferences", 128};
inline constexpr RecordKind kDisplayRecord{"display-v1.conf", "zk-display", "Display", "preferences", 96};
inline constexpr RecordKind kComfortRecord{"comfort-v1.conf", "zk-comfort", "Comfort", "preferences", 128};
inline constexpr RecordKind kMultiplayerRecord{"multiplayer-v1.conf", "zk-multiplayer", "Multiplayer",
                                               "settings", 192};
inline constexpr RecordKind kMultiplayerServersRecord{"multiplayer-servers-v1.conf", "zk-multiplayer-servers",
                                                      "Multiplayer servers", "settings", 256};
inline constexpr RecordKind kBattleSetupRecord{"play-setup-v1.conf", "pelmora-play-setup", "Battle setup",
                                               "record", 32'768};
inline constexpr RecordKind kDataFolderRecord{"data-folder-v1.conf", "pelmora-data-folder",
                                              "Game-data folder", "record", 16'420};
inline constexpr RecordKind kGameplayControlsRecord{"gameplay-controls.conf", "zk-gameplay-controls",
                                                    "Control", "settings", 4'096};

struct RecordStorage {
  std::string directory;  // the checked user data folder
  RecordKind kind;
  std::uint32_t version = 1;  // the format version this program writes
  [[nodiscard]] std::string path() const;
};

// Whether a folder is at most 4,096 bytes, absolute, with a final name and without "." or ".."
// components.
[[nodiscard]] bool is_bounded_user_folder(std::string_view folder);

// Refuses a folder that is longer than 4,096 bytes, relative, without a final name or with "." or
// ".." components. Nothing is touched on disk.
[[nodiscard]] std::expected<RecordStorage, base::TextError> open_record_storage(std::string_view folder,
                                                                                const RecordKind& kind);

// Nothing when the folder or the file does not exist yet.
[[nodiscard]] std::expected<std::optional<std::vector<std::uint8_t>>, base::TextError> read_record_file(
    const RecordStorage& storage);

[[nodiscard]] std::expected<void, base::TextError> write_settings_atomically(
    const RecordStorage& storage, std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<void, base::TextError> write_settings_atomically(const RecordStorage& storage,
                                                                             std::string_view text);

// Success when the destination is absent or a regular file that does not declare a newer version.
[[nodiscard]] std::expected<void, base::TextError> check_record_destination(const RecordKind& kind,
                                                                            std::uint32_t version,
                                                                            const std::string& destination);

// True when the file's first line is the tag and its second "version=N" with N above `version`.
[[nodiscard]] bool stored_record_is_newer(const std::string& path, std::string_view tag,
                                          std::uint32_t version);

// "Could not {operation} {label in lower case} {noun}: {error}".
[[nodiscard]] std::string storage_failure_text(const RecordKind& kind, std::string_view operation,
                                               std::string_view error);

// Reads at most limit + 1 bytes from the open file at its position; the error is the operating
// system's text.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_file_to_vec(
    const platform::FileHandle& file, std::size_t limit);

enum class StorageEntry : std::uint8_t { Missing, Present, Refused };

// Looks at `path` without following a link: missing, present as the expected kind, or refused (of
// the other kind, a link, or neither a folder nor a regular file); the error is the system's text.
[[nodiscard]] std::expected<StorageEntry, std::string> inspect_storage_entry(const std::string& path,
                                                                             bool directory);

}  // namespace zk::settings_file
