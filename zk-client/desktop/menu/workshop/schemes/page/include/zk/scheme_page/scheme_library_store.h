// The seam of the saved scheme library's file: the jobs that load the user's saved schemes and write
// the library, each started on the desktop's data job slot as the scheme editor's storage operation.
// The library itself is the desktop's one list in the scheme editor's state, and the answers of the
// jobs reach it through the result pump, whichever page started them. The file and its codec belong
// to the scheme library.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/workshop_schemes/scheme_drafts.h"

namespace zk::scheme_editor_storage {
struct SchemeStorageDesk;
}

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

  // Starts reading the saved schemes of the desk's user folder (refused inside the desk's game-data
  // folders); the pending operation becomes library load. The refusal sentence otherwise, with the
  // desk as it was.
  [[nodiscard]] virtual std::expected<void, std::string> start_scheme_library_load(
      scheme_editor_storage::SchemeStorageDesk& desk) = 0;
  // Starts writing `library` to the user folder, replacing the old file only once the new one is
  // complete; the pending operation becomes library save of `library`. The refusal sentence
  // otherwise, with the desk as it was.
  [[nodiscard]] virtual std::expected<void, std::string> start_scheme_library_save(
      scheme_editor_storage::SchemeStorageDesk& desk, const SchemeLibrary& library) = 0;
};

// The store without a user folder: every load and save is refused with `kSchemeStorageUnavailable`,
// so that schemes are edited and applied for the run only. Tests use it too.
[[nodiscard]] std::shared_ptr<SchemeLibraryStore> unavailable_scheme_library_store();
[[nodiscard]] std::string_view unavailable_scheme_storage(const std::optional<std::string>& user_folder);

// The program's store: the scheme library file "schemes-v1.zkschemes" in the user folder, read and
// written by the scheme editor's library jobs with the desk's game-data folders (the write through
// the profile store's temporary slots), its bytes decoded on the worker before they are sent and
// again when the result pump applies the answer.
[[nodiscard]] std::shared_ptr<SchemeLibraryStore> scheme_library_file_store();

}  // namespace zk::scheme_page
