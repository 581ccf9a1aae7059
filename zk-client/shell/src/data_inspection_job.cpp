// The data-inspection worker: check the cancel flag, index and check the folder, check the flag
// again, send.
#include "data_inspection_job.h"

#include <fmt/format.h>
#include <pthread.h>

#include <system_error>
#include <utility>

namespace zk::shell {
namespace {

// Thread names are cut to the 15 bytes the system keeps.
constexpr std::size_t kThreadNameBytes = 15;

void inspect_data_folder_job(const std::shared_ptr<data_job_detail::SharedJobState>& shared,
                             const std::string& folder) {
  static_cast<void>(pthread_setname_np(
      pthread_self(), std::string(kDataInspectionThreadName.substr(0, kThreadNameBytes)).c_str()));
  const auto cancelled = [&] { return shared->cancel.load(std::memory_order_acquire); };
  DataInspectionResult result = std::unexpected(std::string(kLoadingCancelled));
  if (!cancelled()) result = data_detection::inspect_game_folder(folder);
  // A cancellation during the work drops whatever was made.
  if (cancelled()) result = std::unexpected(std::string(kLoadingCancelled));
  const std::lock_guard guard(shared->lock);
  shared->result = std::move(result);
}

}  // namespace

std::expected<std::unique_ptr<DataInspectionJob>, std::string> DataInspectionJob::start(std::string folder) {
  std::unique_ptr<DataInspectionJob> job(new DataInspectionJob());
  try {
    job->worker_ = std::thread(
        [shared = job->shared_, folder = std::move(folder)] { inspect_data_folder_job(shared, folder); });
  } catch (const std::system_error& error) {
    return std::unexpected(fmt::format("Could not start data inspection: {}", error.what()));
  }
  return job;
}

DataInspectionJob::~DataInspectionJob() {
  cancel();
  if (worker_.joinable()) worker_.join();
}

void DataInspectionJob::cancel() {
  shared_->cancel.store(true, std::memory_order_release);
}

std::optional<DataInspectionResult> DataInspectionJob::take_result() {
  const std::lock_guard guard(shared_->lock);
  return std::exchange(shared_->result, std::nullopt);
}

}  // namespace zk::shell
