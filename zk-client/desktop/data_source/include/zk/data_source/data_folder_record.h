// The remembered game-data folder: the record "data-folder-v1.conf" in the user configuration
// folder, written after every installed folder and read strictly at start-up. Its whole text is the
// tag line "pelmora-data-folder", "version=1" and "path=" with the folder, each ended by one line
// feed; a record this program would not have written byte for byte is refused.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "zk/settings_file/record_storage.h"

namespace zk::data_source {

inline constexpr std::string_view kDataFolderHeader = "pelmora-data-folder\nversion=1\npath=";
inline constexpr std::size_t kMaxRememberedChars = 4096;
inline constexpr std::string_view kPathNotUnicode = "The game-data folder's path is not Unicode.";
inline constexpr std::string_view kPathNotRememberable = "The game-data folder's path cannot be remembered.";
inline constexpr std::string_view kRecordNotUtf8 = "The saved game-data folder is not UTF-8.";
inline constexpr std::string_view kRecordBadLayout =
    "The saved game-data folder has an invalid version or record layout.";
inline constexpr std::string_view kRecordNoncanonical =
    "The saved game-data folder has a noncanonical record layout.";

// An absolute path: "/" first on this system, or a drive letter, a colon and a separator, or a
// UNC, device or verbatim prefix as a folder of the other system names them.
[[nodiscard]] bool is_rememberable_absolute(std::string_view path);

[[nodiscard]] std::expected<std::string, std::string> encode_data_folder_record(std::string_view path);
[[nodiscard]] std::expected<std::string, std::string> decode_data_folder_record(std::string_view bytes);

// Encodes and writes through the one record writer; the encoder's refusal or the writer's text.
[[nodiscard]] std::expected<void, std::string> remember_data_folder(
    const settings_file::RecordStorage& storage, std::string_view path);

// The remembered folder, when the record exists and is accepted; every refusal is nothing.
[[nodiscard]] std::optional<std::string> read_remembered_data_folder(
    const settings_file::RecordStorage& storage);

}  // namespace zk::data_source
