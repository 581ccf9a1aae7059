// The background data job that reads the supplied About document: its one message is the loaded
// document with the request's token, or the failure's sentence.
#pragma once

#include <cstdint>
#include <memory>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::about_job {

struct AboutJobRequest {
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t token = 0;
};

// The job body: `AboutDocumentLoaded` (its record an `about_document::AboutDocument`) or `Failed`.
[[nodiscard]] data_source::DataJobMessage run_about_job(const AboutJobRequest& request,
                                                        const data_source::DataJobContext& context);

}  // namespace zk::about_job
