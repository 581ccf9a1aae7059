// The named operation that keeps the setup record the setup imported: the applied record, which the
// setup profile saves, and the caption the setup shows for it.
#pragma once

#include <memory>
#include <string>

namespace zk::data_source {

struct DataSourceState;

// The imported setup record was applied: `record` is the boxed record the import job handed over,
// and `caption` names it on the setup.
void keep_setup_record_import(DataSourceState& state, std::shared_ptr<const void> record,
                              std::string caption);

}  // namespace zk::data_source
