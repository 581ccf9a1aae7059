// Reading the About document on the data worker. The slot's worker checks the cancel flag once more
// after the body and then sends the cancellation sentence instead, success included.
#include "zk/about_job/about_job.h"

#include "zk/about_document/about_document.h"
#include "zk/assets/asset_store.h"
#include "zk/base/crash.h"

namespace zk::about_job {

data_source::DataJobMessage run_about_job(const AboutJobRequest& request,
                                          const data_source::DataJobContext& context) {
  ZK_CHECK(request.store != nullptr, "the About job is started with the open game-data folder");
  auto document = about_document::read_about_document(*request.store, *context.cancel);
  if (!document) return data_source::Failed{std::move(document).error().message()};
  if (context.cancelled()) return data_source::Failed{about_document::kAboutLoadCancelled};
  return data_source::AboutDocumentLoaded{
      std::make_shared<const about_document::AboutDocument>(*std::move(document)), request.token};
}

}  // namespace zk::about_job
