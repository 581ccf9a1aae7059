// The inspection of the user's own WAV folder for the sound bank editor: the folder is resolved to
// its canonical path, refused when it lies inside one of the game-data folders the editor names, and
// indexed with the standard inspection limits as a store of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"

namespace zk::data_source {

inline constexpr std::string_view kWaveFolderInsideGameData =
    "Choose a user sound folder outside original game data. Supplied sounds can be retained as read-only "
    "bank "
    "references.";

// Sends `WaveFolderInspected` or `Failed`. A listed folder that cannot be resolved does not block.
[[nodiscard]] DataJobMessage inspect_user_wav_folder_job(const std::string& folder,
                                                         const std::vector<std::string>& protected_folders,
                                                         const DataJobContext& context);

}  // namespace zk::data_source
