// The preview pages' operations over a data source record.
#include "zk/data_source/preview_jobs.h"

#include <atomic>
#include <utility>

#include "zk/data_source/data_status.h"

namespace zk::data_source {

// These members let the preview pages work on a data source record through one object: each
// forwards to the free function of the same name in the namespace, passing the held state or its
// job slot.
void RecordPreviewJobs::start_scene_preview_load(StoreJobBody body,
                                                 const std::array<std::uint8_t, 32>& setup_fingerprint) {
  // The qualifier is needed because the bare name would find this member, which takes no state.
  data_source::start_scene_preview_load(state_, std::move(body), setup_fingerprint);
}

void RecordPreviewJobs::start_resource_preview_load(StoreJobBody body,
                                                    const std::array<std::uint8_t, 32>& setup_fingerprint) {
  data_source::start_resource_preview_load(state_, std::move(body), setup_fingerprint);
}

void RecordPreviewJobs::show_data_status(std::string sentence) {
  data_source::show_data_status(state_, DataStatusLine::General, std::move(sentence));
}

void RecordPreviewJobs::raise_job_cancellation() {
  data_source::raise_job_cancellation(state_.slot);
}

void RecordPreviewJobs::cancel_data_operation() {
  data_source::cancel_data_operation(state_);
}

void raise_job_cancellation(DataJobSlot& slot) {
  if (slot.empty()) return;
  // A relaxed store makes the flag visible to the job but orders no other memory around it.
  slot.context.cancel->store(true, std::memory_order_relaxed);
}

}  // namespace zk::data_source
