// The operation that reveals the additional supplied terrain themes.
#include "zk/data_source/additional_themes.h"

#include "data_source_access.h"

namespace zk::data_source {

void note_additional_themes_code_entered(DataSourceState& state) {
  folder_derived(state).additional_themes_shown = true;
}

}  // namespace zk::data_source
