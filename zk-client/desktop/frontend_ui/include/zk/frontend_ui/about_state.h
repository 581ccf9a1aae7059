// The desktop's fields of the supplied About document and of the pages that show it (the credits
// page, its dialog and the client help dialog), and the two ends of a document load: starting it on
// the data worker and accepting its result on the interface thread. A load that ends without a
// document (failed, cancelled or discarded) is settled every frame, so that it never stays pending.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/frontend_menu/menu_resources.h"

namespace zk::about_document {
struct AboutDocument;
}  // namespace zk::about_document

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::data_source {
struct DataSourceState;
struct DataJobSlot;
}  // namespace zk::data_source

namespace zk::frontend_ui {

struct HomePageState;

inline constexpr std::string_view kAboutLoading = "Loading supplied About document\u2026";
inline constexpr std::string_view kAboutLoaded = "Supplied About document loaded.";
inline constexpr std::string_view kAboutCancelled = "Document loading cancelled. Accepted text is retained.";
inline constexpr std::string_view kAboutStale =
    "Document result belongs to a previous data folder or closed dialog. Previous setup retained.";
inline constexpr std::string_view kAboutUnsupportedName =
    "This frontend profile names an unsupported About document. Reimport the supported frontend "
    "resources; accepted text is retained.";
inline constexpr std::string_view kAboutBusy =
    "Another data operation is finishing. Retry when it has completed.";
inline constexpr std::string_view kAboutNoFolder =
    "Choose your original data folder in Settings to read Data/About.rtf.";
inline constexpr std::string_view kAboutRequestLimit =
    "The document request limit has been reached. Restart to load another document.";
// The earlier game's string that names its About document file.
inline constexpr std::uint16_t kAboutFileNameString = 3500;

// A load on the data worker: what the folder was when it started, and its request number.
struct AboutLoading {
  std::optional<std::string> folder;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t folder_revision = 0;
  std::uint64_t request = 0;
};

struct AboutFields {
  std::shared_ptr<const about_document::AboutDocument> about_document;
  std::uint64_t about_document_serial = 0;
  std::optional<AboutLoading> about_loading;
  std::uint64_t about_request_counter = 0;
  std::string document_status;
  // What the About layout could not apply in the last frame that laid the document out.
  std::string about_layout_note;
  bool credits_opened_from_help = false;
  // The help dialog reopened after the credits dialog focuses "Read supplied notes" once.
  bool help_notes_focus_request = false;
};

// The data source as the About pages use it: the record they read, the job slot a document load
// starts in, and the result pump's marker of that load (set when it starts, cleared when its result
// arrives or it is cancelled).
struct AboutDataSource {
  // Over a record the caller owns itself (the result pump's handlers and the tests).
  AboutDataSource(data_source::DataSourceState& state);  // NOLINT(google-explicit-constructor)
  AboutDataSource(const data_source::DataSourceState& state, data_source::DataJobSlot& job_slot,
                  std::function<void(bool)> mark_job)
      : record(state), slot(job_slot), mark_about_job(std::move(mark_job)) {}
  const data_source::DataSourceState& record;
  data_source::DataJobSlot& slot;
  std::function<void(bool)> mark_about_job;
};

// What the About pages read and change of the desktop.
struct AboutDesktop {
  AboutFields& about;
  // The home page's record: the credits and help flags and the focus saved for help, which the
  // About pages read and change through the changes they return.
  const HomePageState& home;
  AboutDataSource data;
  const frontend_menu::FrontendStringTables* texts = nullptr;
  // The setup fingerprint a started load records, so that a setup change cancels it.
  std::function<std::array<std::uint8_t, 32>()> setup_fingerprint{};
};

// Starts loading "Data/About.rtf", or says in the document status why it cannot.
void start_about_loading(AboutDesktop desktop);

// The result of the load with request number `request`: accepted when it is the pending load and
// still fits the open folder and the open credits dialog.
void apply_about_load_result(AboutDesktop desktop,
                             std::shared_ptr<const about_document::AboutDocument> document,
                             std::uint64_t request);

// Ends a pending load: the data operation is asked to stop, and its late result is dropped.
void cancel_about_loading(AboutDesktop desktop);

// A pending load whose job ended without a document stops being pending; the failure the result
// pump wrote becomes the document status.
void settle_about_loading(AboutDesktop desktop);

// The supplied documents of the open folder.
struct SuppliedAbout {
  enum class Kind : std::uint8_t { Absent, TooLarge, Present };
  Kind kind = Kind::Absent;
  std::string path;
  std::uint64_t size = 0;
};
struct SuppliedManual {
  std::string path;
  std::uint64_t size = 0;
};
struct SuppliedDocuments {
  SuppliedAbout about;
  std::optional<SuppliedManual> manual;
};
[[nodiscard]] SuppliedDocuments supplied_documents(const assets::AssetStore& store);

}  // namespace zk::frontend_ui
