// The saved scheme library stores: the program's, over the scheme library file and the scheme
// editor's library jobs, and the one without a user folder.
#include "zk/scheme_page/scheme_library_store.h"

#include <utility>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/profile_content_workers/content_workers.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_library/scheme_library.h"

namespace zk::scheme_page {
namespace {

namespace workers = profile_content_workers;
namespace library = scheme_library;

class UnavailableSchemeLibraryStore final : public SchemeLibraryStore {
 public:
  std::expected<void, std::string> start_scheme_library_load(
      data_source::DataJobSlot&, const std::optional<std::string>& user_folder) override {
    return std::unexpected(std::string(unavailable_scheme_storage(user_folder)));
  }
  std::expected<void, std::string> start_scheme_library_save(data_source::DataJobSlot&,
                                                             const std::optional<std::string>& user_folder,
                                                             const SchemeLibrary&) override {
    return std::unexpected(std::string(unavailable_scheme_storage(user_folder)));
  }
  std::optional<std::expected<SchemeLibrary, std::string>> scheme_library_loaded(
      const data_source::UserContentLoaded&) override {
    return std::nullopt;
  }
  std::optional<std::expected<SchemeLibrary, std::string>> scheme_library_saved(
      const data_source::UserContentSaved&) override {
    return std::nullopt;
  }
};

class SchemeLibraryFileStore final : public SchemeLibraryStore {
 public:
  std::expected<void, std::string> start_scheme_library_load(
      data_source::DataJobSlot& slot, const std::optional<std::string>& user_folder) override {
    return scheme_editor_storage::start_scheme_library_read(slot, user_folder, {});
  }
  std::expected<void, std::string> start_scheme_library_save(data_source::DataJobSlot& slot,
                                                             const std::optional<std::string>& user_folder,
                                                             const SchemeLibrary& records) override {
    auto started = scheme_editor_storage::start_scheme_library_write(slot, user_folder, {}, records);
    if (!started) return started;
    writing_ = records;
    return {};
  }
  std::optional<std::expected<SchemeLibrary, std::string>> scheme_library_loaded(
      const data_source::UserContentLoaded& loaded) override {
    if (loaded.outcome == nullptr) return std::nullopt;
    const workers::ContentLoaded& content = workers::content_loaded(loaded);
    if (content.name != library::kSchemeLibraryFileName) return std::nullopt;
    if (!content.bytes) return SchemeLibrary{};
    auto decoded = library::decode_scheme_library(*content.bytes);
    if (!decoded) return std::expected<SchemeLibrary, std::string>(std::unexpected(std::move(decoded).error()));
    return *std::move(decoded);
  }
  std::optional<std::expected<SchemeLibrary, std::string>> scheme_library_saved(
      const data_source::UserContentSaved& saved) override {
    if (saved.outcome == nullptr || !writing_) return std::nullopt;
    if (workers::content_saved(saved).name != library::kSchemeLibraryFileName) return std::nullopt;
    return *std::exchange(writing_, std::nullopt);
  }

 private:
  // The list the running save writes: the library once the write is reported.
  std::optional<SchemeLibrary> writing_;
};

}  // namespace

std::string_view unavailable_scheme_storage(const std::optional<std::string>& user_folder) {
  return user_folder ? kSavedSchemesUnavailable : kSchemeStorageUnavailable;
}

std::shared_ptr<SchemeLibraryStore> unavailable_scheme_library_store() {
  return std::make_shared<UnavailableSchemeLibraryStore>();
}

std::shared_ptr<SchemeLibraryStore> scheme_library_file_store() {
  return std::make_shared<SchemeLibraryFileStore>();
}

}  // namespace zk::scheme_page
