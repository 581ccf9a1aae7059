// Opening the missions with a human team: the checks of the setup's team record and its adoption
// into the user's team library, which the missions' human team is chosen from.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/team_record.h"
#include "zk/team_library/team_library_document.h"

namespace zk::missions {

// The team library the Teams page edits; the missions read its working teams.
using team_library::LibraryTeam;
using team_library::TeamRecord;
using TeamLibrary = team_library::TeamLibraryDocument;

inline constexpr std::string_view kHumanTeamRequiredText = "Missions require the selected human team.";
inline constexpr std::string_view kNotAdoptedText = "The selected mission team could not be adopted.";
inline constexpr std::string_view kOpenFromIdleSetupText = "Return to idle Setup before opening Missions.";
inline constexpr std::string_view kChooseTeamText = "Choose a team first.";

// What the missions use of the team library's service.
class TeamLibraryService {
 public:
  TeamLibraryService() = default;
  TeamLibraryService(const TeamLibraryService&) = delete;
  TeamLibraryService& operator=(const TeamLibraryService&) = delete;
  virtual ~TeamLibraryService() = default;
  // Adds whole 412-byte records (at most 100) under new ids, returned in order; or the pool's text.
  [[nodiscard]] virtual std::expected<std::vector<std::uint64_t>, std::string> add_teams_to_library(
      TeamLibrary& library, base::Bytes records) = 0;
};

// The record of the setup's human team: exactly 412 bytes, played by a person.
[[nodiscard]] std::expected<TeamRecord, std::string> check_mission_team_record(base::Bytes record);

// The id of the record in the library, adding it when no entry holds the same bytes.
[[nodiscard]] std::expected<std::uint64_t, std::string> adopt_mission_team(TeamLibrary& library,
                                                                           const TeamRecord& record,
                                                                           TeamLibraryService& service);

// The record of the library's team `team_id`, as the team library looks it up.
[[nodiscard]] std::expected<TeamRecord, std::string> find_team_by_id(const TeamLibrary& library,
                                                                     std::uint64_t team_id);

// The first library team played by a person, the default human team once the library is loaded.
[[nodiscard]] std::optional<std::uint64_t> first_human_team(const TeamLibrary& library) noexcept;

}  // namespace zk::missions
