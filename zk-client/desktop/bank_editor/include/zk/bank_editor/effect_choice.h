// The modern sound bank editor's "Add supported gameplay effect" drop-down: fifteen effect files of
// the earlier game, none ever shown selected. Choosing one while a user bank is selected asks for
// the effect's import; the import reads a game-data file, so it never runs in the frame: the page
// hands the request to the bank sound data job and selects the added sound when the job's result
// is applied.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::bank_editor {

inline constexpr std::array<std::string_view, 15> kSupportedEffects = {
    "Twang1.wav",         "Twang2.wav",         "Twang3.wav",         "Twang4.wav",
    "Twang5.wav",         "Twang6.wav",         "TumbetPop.wav",      "TumbetSpring.wav",
    "Splash.wav",         "Splish.wav",         "TumbetDiePart1.wav", "TumbetDiePart2.wav",
    "TumbetDiePart3.wav", "TumbetDiePart4.wav", "TumbetDiePart5.wav"};

// The game-data folder the effects are read from.
inline constexpr std::string_view kEffectsFolder = "Data/Wav/Effects/";

// An effect to import into the selected user bank: read from the effects folder under its file
// name, which is also the new sound's text.
struct BankEffectImport {
  std::size_t bank = 0;
  std::string file_name;
  friend bool operator==(const BankEffectImport&, const BankEffectImport&) = default;
};

// What the drop-down reads and writes of the page.
struct BankEffectChoiceState {
  // The user bank selected in the editor, if any.
  std::optional<std::size_t> selected_bank;
  // Set when an effect was chosen with a bank selected; the page starts the data job from it.
  std::optional<BankEffectImport> pending_import;
  // The import whose data job runs; its result adds the effect.
  std::optional<BankEffectImport> running_import;
  // The editor's message text, into which the page's bank edits put their error messages.
  std::string message;
};

// The drop-down and its note below it, wrapped within the width of `ui`; returns the anchor's
// response.
ui::Response bank_effect_dropdown(ui::Ui& ui, BankEffectChoiceState& state);

}  // namespace zk::bank_editor
