// The seam of the saved scheme library's file: loading the user's saved schemes and writing the
// library, each as the job of the desktop's data job slot, and telling the answers of those jobs
// apart from the answers of other jobs. The file and its codec belong to the scheme library.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/workshop_schemes/scheme_drafts.h"

namespace zk::data_source {
struct DataJobSlot;
struct UserContentLoaded;
struct UserContentSaved;
}  // namespace zk::data_source

namespace zk::scheme_page {

inline constexpr std::string_view kSchemeStorageUnavailable =
    "User storage is unavailable; drafts remain usable for this run.";
inline constexpr std::string_view kSavedSchemesUnavailable =
    "The saved scheme library is not available yet; your scheme stays usable for this run.";
inline constexpr std::string_view kLoadingSchemes = "Loading saved user schemes\u2026";

using scheme_library::SchemeLibrary;

class SchemeLibraryStore {
 public:
  SchemeLibraryStore() = default;
  SchemeLibraryStore(const SchemeLibraryStore&) = delete;
  SchemeLibraryStore& operator=(const SchemeLibraryStore&) = delete;
  virtual ~SchemeLibraryStore() = default;

  // Starts reading the saved schemes of the user folder; the refusal sentence otherwise.
  [[nodiscard]] virtual std::expected<void, std::string> start_scheme_library_load(
      data_source::DataJobSlot& slot, const std::optional<std::string>& user_folder) = 0;
  // Starts writing `library` to the user folder, replacing the old file only once the new one is
  // complete; the refusal sentence otherwise.
  [[nodiscard]] virtual std::expected<void, std::string> start_scheme_library_save(
      data_source::DataJobSlot& slot, const std::optional<std::string>& user_folder,
      const SchemeLibrary& library) = 0;
  // The schemes a finished load read, or a finished save wrote, or the job's failure; none when the
  // answer is not one of this store's jobs.
  [[nodiscard]] virtual std::optional<std::expected<SchemeLibrary, std::string>> scheme_library_loaded(
      const data_source::UserContentLoaded& loaded) = 0;
  [[nodiscard]] virtual std::optional<std::expected<SchemeLibrary, std::string>> scheme_library_saved(
      const data_source::UserContentSaved& saved) = 0;
};

// The store without a user folder: every load and save is refused with `kSchemeStorageUnavailable`,
// so that schemes are edited and applied for the run only. Tests use it too.
[[nodiscard]] std::shared_ptr<SchemeLibraryStore> unavailable_scheme_library_store();
[[nodiscard]] std::string_view unavailable_scheme_storage(const std::optional<std::string>& user_folder);

// The program's store: the scheme library file "schemes-v1.zkschemes" in the user folder, read and
// written by the scheme editor's library jobs (the write through the profile store's temporary
// slots), its bytes decoded on the worker before they are sent and again when the answer is taken.
[[nodiscard]] std::shared_ptr<SchemeLibraryStore> scheme_library_file_store();

}  // namespace zk::scheme_page
