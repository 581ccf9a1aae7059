// The one background data job of the desktop: the inspection of a game-data folder on the worker
// thread "zk-data-inspection". The worker sends exactly one result; the desktop takes it in a later
// frame. Cancelling lets a running step finish and then sends the cancellation text instead.
#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "zk/data_detection/game_data_check.h"

namespace zk::shell {

inline constexpr std::string_view kDataInspectionThreadName = "zk-data-inspection";
inline constexpr std::string_view kLoadingCancelled = "Loading cancelled. Previous resources retained.";

using DataInspectionResult = std::expected<data_detection::InspectedFolder, std::string>;

// Named rather than anonymous: the library is compiled in unity batches.
namespace data_job_detail {
struct SharedJobState {
  std::atomic<bool> cancel{false};
  std::mutex lock;
  std::optional<DataInspectionResult> result;
};
}  // namespace data_job_detail

class DataInspectionJob {
 public:
  // The error is "Could not start data inspection: " and the system's reason.
  [[nodiscard]] static std::expected<std::unique_ptr<DataInspectionJob>, std::string> start(
      std::string folder);
  DataInspectionJob(const DataInspectionJob&) = delete;
  DataInspectionJob& operator=(const DataInspectionJob&) = delete;
  // Asks the worker to stop and waits for it.
  ~DataInspectionJob();

  void cancel();
  // The worker's one result once it has been sent; nothing while the worker runs.
  [[nodiscard]] std::optional<DataInspectionResult> take_result();

 private:
  DataInspectionJob() = default;
  std::shared_ptr<data_job_detail::SharedJobState> shared_ =
      std::make_shared<data_job_detail::SharedJobState>();
  std::thread worker_;
};

}  // namespace zk::shell
