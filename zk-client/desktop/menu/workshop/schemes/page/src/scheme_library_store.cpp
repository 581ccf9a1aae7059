// The saved scheme library stores: the program's, over the scheme library file, and the one without
// a user folder; and the library's edits that a save writes, which are the scheme library's update.
#include "zk/scheme_page/scheme_library_store.h"

#include <algorithm>
#include <utility>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/profile_content/profile_content.h"
#include "zk/profile_content_workers/content_workers.h"
#include "zk/scheme_library/scheme_library.h"

namespace zk::scheme_page {
namespace {

namespace workers = profile_content_workers;
namespace library = scheme_library;

library::SchemeRecord to_library(const workshop_schemes::SchemeRecord& record) {
  return {record.name, record.payload, record.kind == workshop_schemes::SchemeKind::Weapons};
}

workshop_schemes::SchemeRecord to_workshop(library::SchemeRecord record) {
  return {std::move(record.name), std::move(record.payload),
          record.is_weapons ? workshop_schemes::SchemeKind::Weapons : workshop_schemes::SchemeKind::Options};
}

library::SchemeLibrary to_library(const SchemeLibrary& records) {
  library::SchemeLibrary out;
  out.reserve(records.size());
  for (const auto& record : records) out.push_back(to_library(record));
  return out;
}

SchemeLibrary to_workshop(library::SchemeLibrary records) {
  SchemeLibrary out;
  out.reserve(records.size());
  for (auto& record : records) out.push_back(to_workshop(std::move(record)));
  return out;
}

std::expected<void, std::string> vet_library(std::span<const std::uint8_t> bytes) {
  auto decoded = library::decode_scheme_library(bytes);
  if (!decoded) return std::unexpected(std::move(decoded).error());
  return {};
}

std::expected<profile_content::ProfileContentFile, std::string> library_file(
    const std::optional<std::string>& user_folder) {
  auto storage = profile_content::resolve_user_storage(user_folder, {}, kSchemeStorageUnavailable);
  if (!storage) return std::unexpected(std::move(storage).error());
  return profile_content::profile_content_file(storage->directory, storage->game_data_roots,
                                               library::kSchemeLibraryFileName, library::kMaxSchemeLibraryBytes);
}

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
    auto file = library_file(user_folder);
    if (!file) return std::unexpected(std::move(file).error());
    return workers::start_content_load(slot, std::move(*file), vet_library);
  }
  std::expected<void, std::string> start_scheme_library_save(data_source::DataJobSlot& slot,
                                                             const std::optional<std::string>& user_folder,
                                                             const SchemeLibrary& records) override {
    auto bytes = library::encode_scheme_library(to_library(records));
    if (!bytes) return std::unexpected(std::move(bytes).error());
    auto file = library_file(user_folder);
    if (!file) return std::unexpected(std::move(file).error());
    if (bytes->size() > file->limit) return std::unexpected(std::string(profile_content::kUserContentTooLarge));
    auto started = workers::start_content_save(slot, std::move(*file), std::move(*bytes), vet_library);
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
    return to_workshop(std::move(*decoded));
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

std::expected<SchemeLibrary, std::string> library_with_record(SchemeLibrary records,
                                                              workshop_schemes::SchemeRecord record) {
  library::SchemeLibrary updated = to_library(records);
  if (auto upserted = library::upsert_scheme_record(updated, to_library(record)); !upserted)
    return std::unexpected(std::move(upserted).error());
  return to_workshop(std::move(updated));
}

SchemeLibrary library_without_record(SchemeLibrary records, workshop_schemes::SchemeKind kind,
                                     std::string_view name) {
  const auto key = library::user_copy_name_key(name);
  if (!key) return records;
  std::erase_if(records, [&](const workshop_schemes::SchemeRecord& r) {
    return r.kind == kind && library::user_copy_name_key(r.name).value_or(std::string()) == *key;
  });
  return records;
}

}  // namespace zk::scheme_page
