// The tests' write access to the folder panel's fields, through the library's own.
#include "folder_panel_arrangement.h"

#include "data_source_access.h"

namespace zk::data_source::test_support {

FolderPanelFields& folder_panel_fields(DataSourceState& state) {
  return folder_panel(state);
}

}  // namespace zk::data_source::test_support
