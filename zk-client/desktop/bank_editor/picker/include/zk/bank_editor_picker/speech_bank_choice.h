// A team's speech bank, as the team editors, the Teams page and the bank editor offer and accept it:
// one of the game data's speech banks ("Default" for the WAV files directly in "Data/Wav/Speech/", a
// subfolder's name for the others) or a saved user bank named by its token. The list of choices is
// made afresh on each call; a choice is checked to speak before a team takes it, by opening (never
// playing) one of its sounds.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_library/bank_library.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::bank_editor_picker {

inline constexpr std::string_view kDefaultSpeechBank = "Default";
inline constexpr std::string_view kSavedBankSilent = "The saved bank has no available speech sounds.";
inline constexpr std::string_view kOriginalBankSilent = "The original bank has no available speech sounds.";
inline constexpr std::string_view kTeamAssignmentRetained = " Prior team assignment retained.";
inline constexpr std::string_view kBankAssignmentsRetained = " Prior bank/team assignments retained.";
inline constexpr std::string_view kNeedsOriginalData =
    "Choose the original data folder before assigning a bank with original references.";
inline constexpr std::string_view kNeedsSharedLibrary = "Restore or save the sound bank library first.";
inline constexpr std::string_view kChooseOriginalData = "Choose original data first.";
inline constexpr std::string_view kBankNotAvailable =
    "This bank is not durably saved or available in original data. Prior assignment retained.";
// An original bank is judged by at most this many of its WAV files, each read within 16 MiB.
inline constexpr std::size_t kMaxOriginalCandidates = 256;
inline constexpr std::uint64_t kOriginalCandidateLimit = 16ULL * 1024 * 1024;

// The tokens of the saved banks (never the working library's) and the game data's speech banks, in
// byte order without duplicates; empty without game data and saved banks.
[[nodiscard]] std::vector<std::string> speech_bank_choices(const bank_editor_storage::BankEditingState& state,
                                                           const assets::AssetStore* game_data);

// The bank of `library` whose token equals `text` ignoring ASCII case; none for a text that is not
// a valid bank name or names no bank.
[[nodiscard]] const bank_library::SoundBank* find_user_bank_by_name(const bank_library::BankLibrary& library,
                                                                    std::string_view text);

// Whether the chosen bank can speak: a saved user bank opens one of its Speech phrases (its own WAV,
// or its game-data file as a match's cue would); an original bank opens one of the first 256 WAV
// files directly in its folder. The refusal says why and that the previous assignment stays.
[[nodiscard]] std::expected<void, std::string> verify_speech_bank_choice(
    const bank_editor_storage::BankEditingState& state, std::string_view text,
    const assets::AssetStore* game_data);

}  // namespace zk::bank_editor_picker
