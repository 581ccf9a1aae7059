// The user's team library file "teams-v1.zklib": an 8-byte magic "ZKTEAMS", the version, the count
// of teams, the next team id and the SHA-256 of the team entries, then each team as its 64-bit id
// and its 412-byte record. The file is written through the record writer (a temporary sibling that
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
#include "zk/menu_teams/team_library.h"

namespace zk::data_source {
struct DataJobSlot;
}

namespace zk::menu_teams {

inline constexpr std::string_view kTeamLibraryFileName = "teams-v1.zklib";
inline constexpr std::size_t kTeamLibraryHeaderBytes = 56;
inline constexpr std::size_t kTeamLibraryEntryBytes = 8 + formats::kTeamRecordBytes;
inline constexpr std::size_t kTeamLibraryFileBytes = 42'096;
inline constexpr std::string_view kSavingTeamLibrary = "Saving team library…";
inline constexpr std::string_view kDamagedTeamLibrary = "The team library file is damaged.";

[[nodiscard]] std::vector<std::uint8_t> encode_team_library(const std::vector<TeamEntry>& entries,
                                                            std::uint64_t next_team_id);
// Refuses a file of another size, magic or version, a wrong digest or count, doubled or zero ids.
[[nodiscard]] std::expected<TeamLibrary, std::string> decode_team_library(base::Bytes bytes);

// Reads the library from the folder (an absent file is an empty library).
[[nodiscard]] std::expected<TeamLibrary, std::string> load_team_library_file(std::string_view folder);
// Writes the working copy; the saved copy of the result is the written one.
[[nodiscard]] std::expected<TeamLibrary, std::string> save_team_library_file(std::string_view folder,
                                                                             const TeamLibrary& library);

// The answer of a load job, boxed in the job's message.
struct TeamLibraryLoadOutcome {
  std::expected<TeamLibrary, std::string> result;
};
// Starts reading the library file of the folder on the data job slot; the refusal is the slot's
// sentence.
[[nodiscard]] std::expected<void, std::string> start_team_library_load(data_source::DataJobSlot& slot,
                                                                       std::string folder);
// The load's outcome when a polled message is the answer of a load job (a failed job gives its
// text); none for the answers of other jobs.
[[nodiscard]] std::optional<std::expected<TeamLibrary, std::string>> team_library_load_result(
    const data_source::DataJobMessage& message);

// The answer of a save job, boxed in the job's message.
struct TeamLibrarySaveOutcome {
  std::expected<TeamLibrary, std::string> result;
};
// Starts saving the working copy on the data job slot; the refusal is the slot's sentence.
[[nodiscard]] std::expected<void, std::string> start_team_library_save(data_source::DataJobSlot& slot,
                                                                       std::string folder,
                                                                       const TeamLibrary& library);
// The save's outcome when a polled message is its answer (a failed job gives its text); none for
// the answers of other jobs.
[[nodiscard]] std::optional<std::expected<TeamLibrary, std::string>> team_library_save_result(
    const data_source::DataJobMessage& message);

}  // namespace zk::menu_teams
