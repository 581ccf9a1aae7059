// The load of the earlier game's speech cue catalogue: it runs as a data job and hands the catalogue
// to the result pump, which installs it only while the sound bank page is shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/bank_library/speech_cue_catalogue.h"
#include "zk/data_source/folder_panel.h"

namespace zk::bank_preview {

inline constexpr std::string_view kDefaultCatalogue = "Data/Wav/names.wdb";

// The catalogue and its reader belong to the bank library, which reads every kept catalogue again.
using bank_library::kCatalogueByteLimit;
using bank_library::kCatalogueCueLimit;
using bank_library::read_speech_cue_catalogue;
using bank_library::SpeechCueCatalogue;
using bank_library::SpeechCueCatalogueError;
using bank_library::SpeechCueEntry;

// The job body of a catalogue load of `name` (a game-data path): the file read whole through the
// store and then read as a catalogue, or the failure's sentence; a cancelled job keeps nothing.
[[nodiscard]] data_source::StoreJobBody speech_cue_catalogue_job(std::string name);

}  // namespace zk::bank_preview
