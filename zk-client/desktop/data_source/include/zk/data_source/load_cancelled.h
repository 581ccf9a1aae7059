// The check every data job body makes at its own check points: a job whose flag the desktop has
// set stops there and sends "Loading cancelled. Previous resources retained." as its one message.
#pragma once

#include <expected>
#include <string>

namespace zk::data_source {

struct DataJobContext;

// Nothing while the job's flag is clear, else the cancellation text.
[[nodiscard]] std::expected<void, std::string> check_load_cancelled(const DataJobContext& context);

}  // namespace zk::data_source
