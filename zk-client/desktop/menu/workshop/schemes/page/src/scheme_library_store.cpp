// The program's saved scheme library store while the library's file is not built, and the library's
// edits that a save writes.
#include "zk/scheme_page/scheme_library_store.h"

#include <algorithm>
#include <utility>

namespace zk::scheme_page {
namespace {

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

}  // namespace

std::string_view unavailable_scheme_storage(const std::optional<std::string>& user_folder) {
  return user_folder ? kSavedSchemesUnavailable : kSchemeStorageUnavailable;
}

std::shared_ptr<SchemeLibraryStore> unavailable_scheme_library_store() {
  return std::make_shared<UnavailableSchemeLibraryStore>();
}

SchemeLibrary library_with_record(SchemeLibrary library, workshop_schemes::SchemeRecord record) {
  const std::string key = workshop_schemes::scheme_name_key(record.name);
  for (workshop_schemes::SchemeRecord& existing : library) {
    if (existing.kind == record.kind && workshop_schemes::scheme_name_key(existing.name) == key) {
      existing = std::move(record);
      return library;
    }
  }
  library.push_back(std::move(record));
  return library;
}

SchemeLibrary library_without_record(SchemeLibrary library, workshop_schemes::SchemeKind kind,
                                     std::string_view name) {
  std::erase_if(library,
                [&](const workshop_schemes::SchemeRecord& r) { return r.kind == kind && r.name == name; });
  return library;
}

}  // namespace zk::scheme_page
