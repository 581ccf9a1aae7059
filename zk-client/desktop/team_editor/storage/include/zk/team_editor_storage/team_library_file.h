// The user's team library file "teams-v1.zklib" in the user's content folder: one content file
// within 42,096 bytes (100 teams), guarded against replacing a file that a newer version of the
// program wrote. It is read within its limit and saved through the temporary slots of the profile
// store, on the main thread or by the content workers' load and save bodies on the data job slot.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_source/data_job_message.h"
#include "zk/profile_content/profile_content.h"
#include "zk/team_library/team_library.h"
#include "zk/team_library/team_library_document.h"

namespace zk::data_source {
struct DataJobSlot;
}

namespace zk::team_editor_storage {

using team_library::kTeamLibraryFileName;
// The record tag of the file's leading magic and the newest version this program writes.
inline constexpr std::string_view kTeamLibraryRecordTag = "ZKTEAMS";

// The content file of the library in `folder`, with its limit and its newer-version guard.
[[nodiscard]] std::expected<profile_content::ProfileContentFile, std::string> team_library_content_file(
    std::string folder, std::vector<std::string> game_data_roots = {});

// The library in the content file, none when there is no file, or the read's or the decoder's
// sentence.
[[nodiscard]] std::expected<std::optional<team_library::TeamLibrary>, std::string> read_team_library_file(
    const profile_content::ProfileContentFile& file);

// Reads the library from the folder as a document over it (an absent file is an empty library); a
// damaged file gives the decoder's sentence.
[[nodiscard]] std::expected<team_library::TeamLibraryDocument, std::string> load_team_library_file(
    std::string_view folder);
// Writes the document's working library and gives the library as written.
[[nodiscard]] std::expected<team_library::TeamLibrary, std::string> save_team_library_file(
    std::string_view folder, const team_library::TeamLibraryDocument& library);

// Starts reading the library file of the folder on the data job slot; the refusal is the folder's
// or the slot's sentence.
[[nodiscard]] std::expected<void, std::string> start_team_library_load(data_source::DataJobSlot& slot,
                                                                       std::string folder);
// The load's outcome when a polled message is the answer of a load of the library file (a failed
// job gives its text); none for the answers of other jobs.
[[nodiscard]] std::optional<std::expected<team_library::TeamLibraryDocument, std::string>>
team_library_load_result(const data_source::DataJobMessage& message);

// Starts saving the working library on the data job slot; the refusal is the folder's, the limit's
// or the slot's sentence.
[[nodiscard]] std::expected<void, std::string> start_team_library_save(
    data_source::DataJobSlot& slot, std::string folder, const team_library::TeamLibraryDocument& library);
// The save's outcome when a polled message is the answer of a save of the library file: `written`,
// the library the save was started with, or the failed job's text; none for other jobs' answers.
[[nodiscard]] std::optional<std::expected<team_library::TeamLibrary, std::string>> team_library_save_result(
    const data_source::DataJobMessage& message, const team_library::TeamLibrary& written);

}  // namespace zk::team_editor_storage
