// The page's edits in tests take their speech cue catalogue from cue lists written by the test kit.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/bank_library/speech_cue_catalogue.h"
#include "zk/banks_page/banks_page.h"
#include "zk/testkit/cue_writer.h"

namespace zk::banks_page {

inline bank_library::SpeechCueCatalogue test_catalogue(std::span<const bank_editor_storage::SpeechCue> cues) {
  std::vector<testkit::CueContent> written;
  for (const bank_editor_storage::SpeechCue& cue : cues)
    written.push_back({cue.display_name, cue.wav_file, cue.description});
  return bank_library::read_speech_cue_catalogue(testkit::write_cue_list(written)).value();
}

// Saves with the catalogue of these cues.
inline std::expected<void, std::string> save_bank_as(BankEditingState& state, std::string_view name,
                                                     std::span<const bank_editor_storage::SpeechCue> cues) {
  const bank_library::SpeechCueCatalogue catalogue = test_catalogue(cues);
  return save_bank_as(state, name, &catalogue);
}

}  // namespace zk::banks_page
