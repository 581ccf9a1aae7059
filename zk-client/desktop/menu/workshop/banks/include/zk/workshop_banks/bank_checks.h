// The checks the bank library makes before it keeps an edit: the exact size of the file that would
// be written, the memory a set of bank lists holds (shared buffers counted once), a bank's name
// against the naming rules and the other banks, and the game-data paths of a speech cue's WAV file.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zk/bank_editor/bank_library.h"

namespace zk::workshop_banks {

// The bank library file may not exceed 32 MiB; the edit history with the working list and the
// edit's result may not hold more than 64 MiB.
inline constexpr std::uint64_t kMaxBankLibraryFileBytes = 32ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxBankHistoryBytes = 64ull * 1024 * 1024;

inline constexpr std::string_view kBankLibraryTooLarge =
    "The edited sound bank library exceeds 32 MiB; prior edits retained.";
inline constexpr std::string_view kDefaultBankNameReserved =
    "Default is reserved for the supplied fallback bank. Choose a distinct user bank name.";
inline constexpr std::string_view kBankNameTaken =
    "A saved or working bank already uses that name (case-insensitive).";
inline constexpr std::string_view kSingleWavCue = "Choose a speech cue with a single WAV filename.";
inline constexpr std::string_view kOneBankFolder = "Enter one speech bank folder name.";

// The game-data folder of the speech sounds.
inline constexpr std::string_view kSpeechFolder = "Data/Wav/Speech";

// The size in bytes of the library file holding these banks; saturates instead of wrapping.
[[nodiscard]] std::uint64_t bank_library_file_size(std::span<const bank_editor::UserBank> banks);

// Adds the memory held by one bank list to `total`, counting each shared buffer (by address) once
// across every list measured with the same address set.
[[nodiscard]] std::uint64_t bank_snapshot_retained_size(std::unordered_set<const void*>& counted,
                                                        std::uint64_t total,
                                                        std::span<const bank_editor::UserBank> banks);

// Checks a bank name against the naming rules and the other banks' names (ASCII case ignored);
// an existing bank is not compared with itself.
[[nodiscard]] std::expected<void, std::string> validate_bank_entry(
    std::span<const bank_editor::UserBank> banks, std::string_view name, bool existing_bank,
    std::uint64_t id);

struct SpeechCue {
  std::string display_name;
  std::string wav_file;
  std::string description;
};

struct BankSoundPaths {
  std::string speech_path;               // the file directly in the speech folder
  std::optional<std::string> bank_path;  // the file in the game bank's folder, for a named bank
  friend bool operator==(const BankSoundPaths&, const BankSoundPaths&) = default;
};

// The checked game-data paths of a cue's WAV file for a game bank (empty: the files directly in the
// speech folder).
[[nodiscard]] std::expected<BankSoundPaths, std::string> resolve_bank_sound_path(const SpeechCue& cue,
                                                                                 std::string_view bank);

// The game's own speech banks among the game data's file paths, in byte order without duplicates:
// a WAV file in a folder directly below the speech folder adds that folder's name (when it passes the
// bank name rule), a WAV file directly in the speech folder adds the empty name (shown as "Default"),
// files deeper down add nothing.
[[nodiscard]] std::vector<std::string> list_original_speech_banks(std::span<const std::string> paths);

// The name the page offers for saving: the user bank's own name, or "My voices" for a game bank.
inline constexpr std::string_view kGameBankCopyName = "My voices";

}  // namespace zk::workshop_banks
