// The speech bank section of the team editors: a drop-down of the user's saved banks and the game
// data's speech banks, the button that assigns the chosen bank to the team being edited, the button
// that leaves for the sound bank editor, and the sound bank status line. Both team editor pages
// install it as their speech bank section; it keeps nothing between frames beyond the drop-down's
// widget memory.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace zk::ui {
class Ui;
}
namespace zk::assets {
struct AssetStore;
}
namespace zk::bank_editor_storage {
struct BankEditingState;
}
namespace zk::team_editor_storage {
struct TeamEditorState;
}

namespace zk::team_form {

inline constexpr std::string_view kSpeechBankChooserKey = "team-saved-speech-bank";
inline constexpr std::string_view kSpeechBankChooserLabel = "Available saved or original speech bank";
inline constexpr std::string_view kChooseABank = "Choose a bank";
// Said below the drop-down, and in short in its list, when there is nothing to choose.
inline constexpr std::string_view kNoSpeechBanks =
    "No speech banks to choose: the game data holds none and no bank is saved.";
inline constexpr std::string_view kNoSpeechBanksRow = "No speech banks.";
inline constexpr std::string_view kAssignSpeechBankButton = "Assign available speech bank";
inline constexpr std::string_view kChooseTeamBeforeBank = "Choose a team before assigning a speech bank.";
inline constexpr std::string_view kTeamEditorClosed = "The team editor is no longer open.";
inline constexpr std::string_view kSpeechBankAssignedTeamStatus =
    "Speech bank assigned. Save the team library to keep this assignment.";
inline constexpr std::string_view kSpeechBankAssignedBankStatus =
    "Saved/original bank assigned to the team. Keep/apply team edits, and save teams for restart.";

// What the section borrows of the desktop for one frame. The sound bank status line is the bank
// editor state's `status`; the bank library's load-requested flag is its `library_load_requested`.
struct SpeechBankChooserDesk {
  team_editor_storage::TeamEditorState& team;
  bank_editor_storage::BankEditingState& banks;
  // The bank name chosen in the drop-down; empty until a row is chosen.
  std::string& choice;
  // Set when the sound bank editor returns to the team editor: "Open sound banks" takes the focus.
  bool& focus_request;
  bool data_job_idle = true;
  const assets::AssetStore* game_data = nullptr;
  // Starts a sound bank library job another page left pending, once the data worker is idle.
  std::function<void()> finish_bank_editing{};
  // Starts the load of the saved sound bank library (it sets the load-requested flag).
  std::function<void()> start_bank_library_load{};
  // Leaves the team editor for the sound bank editor (page 10 or 11, sub-page 4), keeping the state
  // to return to; a refusal restores the state and is the sentence for the status line.
  std::function<std::expected<void, std::string>()> open_sound_banks{};
};

// The name's own checks (Windows-1252, 1 to 32 bytes, no NUL or path separator, not "." or "..",
// a safe game-data path), then that the bank can speak, then the team's: the bank becomes the
// draft's speech bank and the selected team's in the working library as one undoable change. Every
// refusal is the sound bank status line and changes nothing else. The name's own checks come before
// the bank lookup, so that a typed path never reaches the bank folders.
void assign_team_speech_bank(SpeechBankChooserDesk& desk, std::string name);

// Draws the section for one frame and carries out the actions activated in it.
void team_speech_bank_chooser(SpeechBankChooserDesk& desk, ui::Ui& ui);

}  // namespace zk::team_form
