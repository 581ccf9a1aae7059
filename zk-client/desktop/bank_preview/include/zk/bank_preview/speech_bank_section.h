// The top section of the sound bank page: load the earlier game's speech cue catalogue, pick one of
// its cues, name a speech bank folder and hear the cue on the Speech channel. The section only starts
// work: the catalogue load and the file reads run on the data worker, and their results are applied
// by the result pump in a later frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "zk/bank_preview/speech_preview.h"

namespace zk::data_source {
struct DataSourceState;
}  // namespace zk::data_source
namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::bank_preview {

inline constexpr std::size_t kCatalogueFileChars = 4'096;
inline constexpr std::size_t kBankFolderChars = 255;
inline constexpr std::string_view kSpeechPreviewStopped = "Speech preview stopped.";
// What the section is for: it previews the game's speech; the user's own banks are edited on the
// same page and a team's bank is chosen in the team editor.
inline constexpr std::string_view kSectionScope =
    "These previews play the game's speech cues. Your own banks are edited below, and a team's bank is "
    "chosen in the team editor.";

// What the section works on of the desktop.
struct SpeechBankSection {
  SpeechPreviewState& preview;
  data_source::DataSourceState& data;
  // The game-data path of the catalogue, as the user types it.
  std::string& catalogue_file;
  SpeechPreviewServices& services;
  std::uint8_t page = 0;
  std::uint8_t sub_page = 0;
  // The audio host's last error, 255 for none.
  std::uint8_t audio_last_error = 255;
  // The request to open or reopen the audio output, which the audio takes in its next frame.
  bool& audio_retry;
  // The setup's fingerprint that a catalogue load is bound to.
  std::array<std::uint8_t, 32> fingerprint{};
};

// The view of the desktop that a request is made under and a result is checked against: the loaded
// catalogue, the selected cue and the bank folder of the data fields.
[[nodiscard]] SpeechPreviewView speech_preview_view(const data_source::DataSourceState& data,
                                                    std::uint8_t page, std::uint8_t sub_page);

// Draws the section for one frame and carries out what its controls ask for. True when its "Load
// speech cue catalogue" started the catalogue's load in this frame.
bool speech_bank_preview_section(SpeechBankSection& section, ui::Ui& ui);

}  // namespace zk::bank_preview
