// The tests' arrangement of the folder panel's fields of a data source record: a typed path or a
// revision set as the test needs it, where the panel's own operations would reach it only through
// a longer way.
#pragma once

#include "zk/data_source/data_source_state.h"

namespace zk::data_source::test_support {

[[nodiscard]] FolderPanelFields& folder_panel_fields(DataSourceState& state);

}  // namespace zk::data_source::test_support
