// Starting, accepting, cancelling and settling a load of the supplied About document, and the lookup
// of the supplied documents.
#include "zk/frontend_ui/about_state.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include "zk/about_document/about_document.h"
#include "zk/about_job/about_job.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/pending_operations.h"
#include "zk/data_source/result_pump.h"
#include "zk/frontend_ui/home_state.h"

#include "zk/base/ascii.h"

namespace zk::frontend_ui {
namespace {

constexpr std::string_view kSupportedAboutName = "\\about.rtf";
constexpr std::string_view kManualPath = "manual.pdf";

// The imported string table names an About document this client does not read.
[[nodiscard]] bool unsupported_about_name(const frontend_menu::FrontendStringTables* texts) {
  // Without string tables nothing contradicts the supported name, so the load may go ahead.
  if (texts == nullptr) return false;
  const auto found = texts->base.find(kAboutFileNameString);
  // A table without the entry also counts as supported. The comparison ignores ASCII case, so an
  // entry of "\ABOUT.RTF" passes.
  return found != texts->base.end() && !base::ascii_equal_ignoring_case(found->second, kSupportedAboutName);
}

// The About load's marker in the record, started and ended through the data source library.
void set_about_job_marker(data_source::DataSourceState& state, bool running) {
  if (running) {
    data_source::mark_about_job(state);
  } else {
    data_source::end_about_job(state);
  }
}

}  // namespace

// The marker callback captures the state by reference, so the state must outlive this object and
// every copy of the callback.
AboutDataSource::AboutDataSource(data_source::DataSourceState& state)
    : record(state),
      slot(state.slot),
      mark_about_job([&state](bool running) { set_about_job_marker(state, running); }) {}

// Each refusal below only replaces the status text and leaves a pending load, the counter and the
// shown document as they were. The order of the checks decides which message wins when several
// apply.
void start_about_loading(AboutDesktop desktop) {
  AboutFields& about = desktop.about;
  const data_source::DataSourceState& data = desktop.data.record;
  data_source::DataJobSlot& slot = desktop.data.slot;
  if (unsupported_about_name(desktop.texts)) {
    about.document_status = kAboutUnsupportedName;
    return;
  }
  // The slot is shared with other data jobs, so any job in it refuses the load, including an
  // earlier About load.
  if (!slot.empty()) {
    about.document_status = kAboutBusy;
    return;
  }
  if (data.asset_store() == nullptr) {
    about.document_status = kAboutNoFolder;
    return;
  }
  // One more request would wrap the counter to 0, and a reused number could match a late result
  // with the wrong load.
  if (about.about_request_counter == std::numeric_limits<std::uint64_t>::max()) {
    about.document_status = kAboutRequestLimit;
    return;
  }
  // The number goes into the counter only after the job has started, so a failed start does not
  // use it up.
  const std::uint64_t request = about.about_request_counter + 1;
  about_job::AboutJobRequest job{data.asset_store(), request};
  const auto started = data_source::data_inspection_job_start(
      slot,
      [job](const data_source::DataJobContext& context) { return about_job::run_about_job(job, context); });
  if (!started) {
    about.document_status = started.error();
    return;
  }
  about.about_request_counter = request;
  if (desktop.setup_fingerprint) data_source::attach_setup_fingerprint(slot, desktop.setup_fingerprint());
  // A snapshot of where the load came from. apply_about_load_result compares it with the record to
  // turn away a document from a folder that has changed meanwhile.
  about.about_loading = AboutLoading{data.data_folder(), data.asset_store(), data.folder_revision(), request};
  // The result pump's marker: a failed or discarded load clears it and says why.
  desktop.data.mark_about_job(true);
  about.document_status = kAboutLoading;
}

void apply_about_load_result(AboutDesktop desktop,
                             std::shared_ptr<const about_document::AboutDocument> document,
                             std::uint64_t request) {
  AboutFields& about = desktop.about;
  const data_source::DataSourceState& data = desktop.data.record;
  // A cancelled load has left no pending entry and a newer load carries another number, so a late
  // result ends here without touching the status or the marker.
  if (!about.about_loading || about.about_loading->request != request) return;
  // The pending load is taken out before the checks, so a result that turns out stale ends the
  // load too.
  const AboutLoading loading = *std::exchange(about.about_loading, std::nullopt);
  desktop.data.mark_about_job(false);
  // Two missing folders count as the same. The presence test comes first, so both folders hold a
  // value when they are dereferenced.
  const bool same_folder =
      loading.folder.has_value() == data.data_folder().has_value() &&
      (!loading.folder || data_source::same_folder(*loading.folder, *data.data_folder()));
  const bool fits = desktop.home.about_document_open && same_folder &&
                    loading.folder_revision == data.folder_revision() && data.asset_store() != nullptr &&
                    data.asset_store() == loading.store && document != nullptr;
  // The document and serial shown before stay in place when the new result is turned away.
  if (!fits) {
    about.document_status = kAboutStale;
    return;
  }
  about.about_document = std::move(document);
  // The credits page builds its scroll and text widget ids from this serial, so each newly loaded
  // document gets widget state of its own.
  about.about_document_serial = request;
  about.document_status = kAboutLoaded;
}

void cancel_about_loading(AboutDesktop desktop) {
  AboutFields& about = desktop.about;
  if (!about.about_loading) return;
  about.about_loading.reset();
  // The late result finds no pending load; the pump no longer reports this load's end.
  desktop.data.mark_about_job(false);
  // The marker is ended whether or not the slot still holds a job; only a job still there is asked
  // to cancel.
  if (!desktop.data.slot.empty()) data_source::cancel_data_job(desktop.data.slot);
  about.document_status = kAboutCancelled;
}

// Covers a load whose marker was ended elsewhere while it was still pending, for example by the
// result pump after a failure. While the marker is set the load is left alone.
void settle_about_loading(AboutDesktop desktop) {
  AboutFields& about = desktop.about;
  const data_source::DataSourceState& data = desktop.data.record;
  if (!about.about_loading || data.about_job()) return;
  about.about_loading.reset();
  // An empty reason keeps the current status text.
  if (!data.about_status().empty()) about.document_status = data.about_status();
}

SuppliedDocuments supplied_documents(const assets::AssetStore& store) {
  SuppliedDocuments documents;
  if (const auto about = assets::lookup_asset_entry(store, about_document::kAboutDocumentPath)) {
    const assets::AssetIndexEntry& entry = about->get();
    documents.about.size = entry.length;
    documents.about.path = entry.path;
    // The bound itself is still accepted; only a longer file is too large.
    documents.about.kind = entry.length > about_document::kMaxAboutDocumentBytes
                               ? SuppliedAbout::Kind::TooLarge
                               : SuppliedAbout::Kind::Present;
  }
  if (const auto manual = assets::lookup_asset_entry(store, kManualPath)) {
    documents.manual = SuppliedManual{manual->get().path, manual->get().length};
  }
  return documents;
}

}  // namespace zk::frontend_ui
