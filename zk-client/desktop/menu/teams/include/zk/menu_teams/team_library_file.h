// The user's team library file "teams-v1.zklib" in the user folder, read and written whole with the
// team library's codec. The file is written through the record writer (a temporary sibling that
// replaces the old file only when complete) by a job on the data job slot.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/data_source/data_job_message.h"
#include "zk/team_library/team_library.h"
#include "zk/team_library/team_library_document.h"

namespace zk::data_source {
struct DataJobSlot;
}

namespace zk::menu_teams {

using team_library::kTeamLibraryFileName;
inline constexpr std::string_view kSavingTeamLibrary = "Saving team library…";

// Reads the library from the folder as a document over it (an absent file is an empty library); a
// damaged file gives the decoder's sentence.
[[nodiscard]] std::expected<team_library::TeamLibraryDocument, std::string> load_team_library_file(
    std::string_view folder);
// Writes the document's working library and gives the library as written.
[[nodiscard]] std::expected<team_library::TeamLibrary, std::string> save_team_library_file(
    std::string_view folder, const team_library::TeamLibraryDocument& library);

// The answer of a load job, boxed in the job's message.
struct TeamLibraryLoadOutcome {
  std::expected<team_library::TeamLibraryDocument, std::string> result;
};
// Starts reading the library file of the folder on the data job slot; the refusal is the slot's
// sentence.
[[nodiscard]] std::expected<void, std::string> start_team_library_load(data_source::DataJobSlot& slot,
                                                                       std::string folder);
// The load's outcome when a polled message is the answer of a load job (a failed job gives its
// text); none for the answers of other jobs.
[[nodiscard]] std::optional<std::expected<team_library::TeamLibraryDocument, std::string>>
team_library_load_result(const data_source::DataJobMessage& message);

// The answer of a save job, boxed in the job's message.
struct TeamLibrarySaveOutcome {
  std::expected<team_library::TeamLibrary, std::string> result;
};
// Starts saving the working copy on the data job slot; the refusal is the slot's sentence.
[[nodiscard]] std::expected<void, std::string> start_team_library_save(
    data_source::DataJobSlot& slot, std::string folder, const team_library::TeamLibraryDocument& library);
// The save's outcome when a polled message is its answer (a failed job gives its text); none for
// the answers of other jobs.
[[nodiscard]] std::optional<std::expected<team_library::TeamLibrary, std::string>> team_library_save_result(
    const data_source::DataJobMessage& message);

}  // namespace zk::menu_teams
