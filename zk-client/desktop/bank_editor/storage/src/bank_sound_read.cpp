// The sound bank editor's sound reads on the data job worker.
#include "zk/bank_editor_storage/bank_sound_read.h"

#include <utility>

#include "zk/bank_jobs/bank_sample_import.h"
#include "zk/data_source/data_job.h"

namespace zk::bank_editor_storage {

// The request takes ownership of the path and shares the store, so the asset store stays alive for
// the worker even if the caller lets go of its pointer. The returned value tells whether the job
// could start, not what it read.
std::expected<void, std::string> start_bank_sound_read(data_source::DataJobSlot& slot,
                                                       std::shared_ptr<const assets::AssetStore> store,
                                                       std::string path) {
  return data_source::data_inspection_job_start(
      slot, [request = bank_jobs::BankSampleRequest{std::move(path), std::move(store)}](
                const data_source::DataJobContext& context) mutable {
        // The request is moved out of the lambda, hence `mutable`; the body can run only once.
        return bank_jobs::run_bank_sound_read_job(std::move(request), context);
      });
}

}  // namespace zk::bank_editor_storage
