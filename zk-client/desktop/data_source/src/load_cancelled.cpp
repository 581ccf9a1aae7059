// The data jobs' cancellation check.
#include "zk/data_source/load_cancelled.h"

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"

namespace zk::data_source {

// Turns a cancelled context into an error with the common cancellation text, which a job can
// return as its own failure.
std::expected<void, std::string> check_load_cancelled(const DataJobContext& context) {
  if (context.cancelled()) return std::unexpected(std::string(kLoadingCancelled));
  return {};
}

}  // namespace zk::data_source
