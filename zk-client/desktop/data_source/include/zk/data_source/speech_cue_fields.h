// The named operations over the speech cue browser's fields of the data source record: the cue
// picked from the loaded catalogue and the speech bank folder that a preview reads the cue from.
// The catalogue itself and its summary are written only by the result pump that loaded it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zk::data_source {

struct DataSourceState;

// The cue at `index` of the loaded catalogue is the one the browser shows.
void select_speech_cue(DataSourceState& state, std::uint64_t index);

// Hands the speech bank folder to `edit` for one call, as a text field edits it in place.
void edit_source_bank_folder(DataSourceState& state, const std::function<void(std::string& folder)>& edit);

}  // namespace zk::data_source
