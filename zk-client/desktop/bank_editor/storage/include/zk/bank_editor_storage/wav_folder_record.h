// The WAV folder the sound bank editor remembers across runs: a small file of the user folder that
// holds the folder's path as UTF-8 text without a line end. It is read once per run, when no WAV
// folder is set yet, and written through the record writer (a temporary sibling that replaces the old
// file only when complete) each time a folder's inspection comes in.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zk::bank_editor_storage {

struct BankEditingState;

inline constexpr std::string_view kWavFolderRecordName = "bank-editor-wave-directory.txt";
// A longer record is not read.
inline constexpr std::size_t kWavFolderRecordLimit = 4096;
inline constexpr std::string_view kWavFolderKeptForSession =
    "User storage is unavailable; the WAV folder is kept for this session.";

// Once per run, when no WAV folder is set: the remembered folder (trimmed of white space) becomes the
// WAV folder when it is an absolute path of an existing folder. A missing, oversized, unreadable or
// non-UTF-8 record, or one naming no folder, changes nothing and says nothing.
void restore_wav_folder(BankEditingState& state, const std::optional<std::string>& user_folder);

// Writes `folder` as the remembered WAV folder; the sentence of the failure otherwise.
[[nodiscard]] std::expected<void, std::string> remember_wav_folder(
    const std::optional<std::string>& user_folder, std::string_view folder);

}  // namespace zk::bank_editor_storage
