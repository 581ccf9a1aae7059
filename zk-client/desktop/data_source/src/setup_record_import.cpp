// The operation that keeps the imported setup record.
#include "zk/data_source/setup_record_import.h"

#include <utility>

#include "data_source_access.h"

namespace zk::data_source {

void keep_setup_record_import(DataSourceState& state, std::shared_ptr<const void> record,
                              std::string caption) {
  FolderDerivedState& derived = folder_derived(state);
  derived.setup_record_caption = std::move(caption);
  derived.setup_record_import = std::move(record);
}

}  // namespace zk::data_source
