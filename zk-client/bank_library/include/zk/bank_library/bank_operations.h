// The edits of whole user banks and of the phrase sounds, on the working library of an edit history.
// Each works on a copy of the working library, refuses with its sentence and changes nothing, or
// installs the copy through `finish_library_edit`, so that it can be undone. A bank is named by its
// identity, a phrase by its index in its bank's phrase list.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zk/bank_library/bank_edit_history.h"

namespace zk::bank_library {

struct SpeechCueCatalogue;

inline constexpr std::string_view kUserLibraryFull = "The user library holds at most 64 banks.";
inline constexpr std::string_view kBankLibraryFull = "The bank library is full.";
inline constexpr std::string_view kIdentitiesExhausted = "Bank identity space exhausted.";
inline constexpr std::string_view kDuplicateCatalogueNames =
    "The catalogue contains duplicate phrase filenames.";
inline constexpr std::string_view kChooseSoundBank = "Choose a sound bank first.";
inline constexpr std::string_view kTargetBankGone = "The target bank is no longer available.";
inline constexpr std::string_view kCopyOverItself =
    "Choose another bank name for a copy; save normally to update this bank.";
inline constexpr std::string_view kChooseBank = "Choose a bank first.";
inline constexpr std::string_view kChoosePhrase = "Choose a phrase first.";
inline constexpr std::string_view kOriginalUnavailable = "The original sound reference is unavailable.";
inline constexpr std::string_view kUserAudioTooLarge =
    "User audio exceeds the library's 32 MiB bound. Remove a sound before replacing it.";
inline constexpr std::string_view kTooManyPhrases = "The bank has too many phrases.";
inline constexpr std::string_view kEffectExists = "This effect already exists in the bank.";

// The user audio of a whole library, each source counted in full, may not pass 32 MiB less 256 KiB.
inline constexpr std::uint64_t kMaxLibraryUserAudioBytes = 33'292'288;

// A new bank of the catalogue's cues under `name`, each phrase taking its sound from the earlier
// game's bank folder `bank_folder` (empty: the shared speech folder). Gives the new identity.
[[nodiscard]] std::expected<std::uint64_t, std::string> create_bank_from_catalogue(
    BankEditHistory& history, std::string_view name, const SpeechCueCatalogue& catalogue,
    std::string_view bank_folder);

// A copy of a bank under another name, sharing its bytes. Gives the new identity.
[[nodiscard]] std::expected<std::uint64_t, std::string> copy_bank_as(BankEditHistory& history,
                                                                     std::uint64_t source,
                                                                     std::string_view name);

// The target bank becomes a copy of the source bank but keeps its identity, name and place.
[[nodiscard]] std::expected<void, std::string> overwrite_bank_with_copy(BankEditHistory& history,
                                                                        std::uint64_t source,
                                                                        std::uint64_t target);

// Removes the bank; the next identity stays, so that a deleted bank's identity is not given again.
[[nodiscard]] std::expected<void, std::string> delete_bank(BankEditHistory& history, std::uint64_t identity);

// The bank takes the name and, when the index names one of its phrases, that phrase the two texts.
[[nodiscard]] std::expected<void, std::string> edit_bank_library(BankEditHistory& history,
                                                                 std::uint64_t identity,
                                                                 std::string_view name, std::uint64_t phrase,
                                                                 std::string_view display_name,
                                                                 std::string_view description);

// The phrase plays nothing.
[[nodiscard]] std::expected<void, std::string> remove_phrase_sound(BankEditHistory& history,
                                                                   std::uint64_t identity,
                                                                   std::uint64_t phrase);
// The phrase plays the game-data WAV it was imported from.
[[nodiscard]] std::expected<void, std::string> reset_phrase_to_imported_sound(BankEditHistory& history,
                                                                              std::uint64_t identity,
                                                                              std::uint64_t phrase);
// The phrase plays "Data/Wav/" + its kind + "/" + its file name.
[[nodiscard]] std::expected<void, std::string> restore_default_phrase_sound(BankEditHistory& history,
                                                                            std::uint64_t identity,
                                                                            std::uint64_t phrase);
// The phrase plays the user's WAV, once `read_user_wav` accepts it; the bytes are held once, shared.
[[nodiscard]] std::expected<void, std::string> replace_phrase_with_user_wav(BankEditHistory& history,
                                                                            std::uint64_t identity,
                                                                            std::uint64_t phrase,
                                                                            std::vector<std::uint8_t> wav);
// The same with bytes already held in a shared buffer (checked again here).
[[nodiscard]] std::expected<void, std::string> replace_phrase_with_user_wav(BankEditHistory& history,
                                                                            std::uint64_t identity,
                                                                            std::uint64_t phrase,
                                                                            SharedBytes wav);
// A new Effects phrase playing "Data/Wav/Effects/" + its file name.
[[nodiscard]] std::expected<void, std::string> add_effect_sound(BankEditHistory& history,
                                                                std::uint64_t identity,
                                                                std::string_view file_name,
                                                                std::string_view display_name);

}  // namespace zk::bank_library
