// What the scene and resource preview pages may ask of the data source besides reading its record:
// the start of their own load on the data worker, a sentence on the status line, and the stop of the
// running operation. The record's owner implements it; the pages never write the record themselves.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "zk/data_source/folder_panel.h"

namespace zk::data_source {

class PreviewJobs {
 public:
  virtual ~PreviewJobs() = default;
  // The loads of `start_scene_preview_load` and `start_resource_preview_load`.
  virtual void start_scene_preview_load(StoreJobBody body,
                                        const std::array<std::uint8_t, 32>& setup_fingerprint) = 0;
  virtual void start_resource_preview_load(StoreJobBody body,
                                           const std::array<std::uint8_t, 32>& setup_fingerprint) = 0;
  // The general status line.
  virtual void show_data_status(std::string sentence) = 0;
  // Raises the running job's own cancellation flag, so that the job answers with its cancellation
  // text; nothing while the slot is idle.
  virtual void raise_job_cancellation() = 0;
  // "Cancel data operation" of the folder panel.
  virtual void cancel_data_operation() = 0;
};

// The same operations over a record the caller owns itself.
class RecordPreviewJobs final : public PreviewJobs {
 public:
  explicit RecordPreviewJobs(DataSourceState& state) : state_(state) {}
  void start_scene_preview_load(StoreJobBody body,
                                const std::array<std::uint8_t, 32>& setup_fingerprint) override;
  void start_resource_preview_load(StoreJobBody body,
                                   const std::array<std::uint8_t, 32>& setup_fingerprint) override;
  void show_data_status(std::string sentence) override;
  void raise_job_cancellation() override;
  void cancel_data_operation() override;

 private:
  DataSourceState& state_;
};

// Raises the running job's own flag without marking the cancellation as the user's request.
void raise_job_cancellation(DataJobSlot& slot);

}  // namespace zk::data_source
