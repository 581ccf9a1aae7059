// The preview pages' requests to the data source, applied through the desktop's own transitions of
// its data source record.
#pragma once

#include "zk/data_source/preview_jobs.h"

namespace zk::shell {

class DesktopState;

class DesktopPreviewJobs final : public data_source::PreviewJobs {
 public:
  explicit DesktopPreviewJobs(DesktopState& desktop) : desktop_(desktop) {}
  void start_scene_preview_load(data_source::StoreJobBody body,
                                const std::array<std::uint8_t, 32>& setup_fingerprint) override;
  void start_resource_preview_load(data_source::StoreJobBody body,
                                   const std::array<std::uint8_t, 32>& setup_fingerprint) override;
  void show_data_status(std::string sentence) override;
  void raise_job_cancellation() override;
  void cancel_data_operation() override;

 private:
  DesktopState& desktop_;
};

}  // namespace zk::shell
