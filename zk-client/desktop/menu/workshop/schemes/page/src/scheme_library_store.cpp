// The saved scheme library stores: the program's, over the scheme editor's library jobs, and the one
// without a user folder.
#include "zk/scheme_page/scheme_library_store.h"

#include "zk/scheme_editor_storage/scheme_storage.h"

namespace zk::scheme_page {
namespace {

class UnavailableSchemeLibraryStore final : public SchemeLibraryStore {
 public:
  std::expected<void, std::string> start_scheme_library_load(
      scheme_editor_storage::SchemeStorageDesk& desk) override {
    return std::unexpected(std::string(unavailable_scheme_storage(desk.user_folder)));
  }
  std::expected<void, std::string> start_scheme_library_save(scheme_editor_storage::SchemeStorageDesk& desk,
                                                             const SchemeLibrary&) override {
    return std::unexpected(std::string(unavailable_scheme_storage(desk.user_folder)));
  }
};

// The desk carries the user folder and the game-data folders the folder must stay out of, as it
// does for the scheme editor's own pages.
class SchemeLibraryFileStore final : public SchemeLibraryStore {
 public:
  std::expected<void, std::string> start_scheme_library_load(
      scheme_editor_storage::SchemeStorageDesk& desk) override {
    return scheme_editor_storage::begin_scheme_library_load(desk);
  }
  std::expected<void, std::string> start_scheme_library_save(scheme_editor_storage::SchemeStorageDesk& desk,
                                                             const SchemeLibrary& records) override {
    return scheme_editor_storage::begin_scheme_library_save(desk, records);
  }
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
