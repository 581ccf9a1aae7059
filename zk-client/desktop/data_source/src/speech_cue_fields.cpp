// The operations over the speech cue browser's fields.
#include "zk/data_source/speech_cue_fields.h"

#include "data_source_access.h"

namespace zk::data_source {

void select_speech_cue(DataSourceState& state, std::uint64_t index) {
  folder_derived(state).speech_cue_selection = index;
}

void edit_source_bank_folder(DataSourceState& state, const std::function<void(std::string& folder)>& edit) {
  edit(folder_derived(state).source_bank_folder);
}

}  // namespace zk::data_source
