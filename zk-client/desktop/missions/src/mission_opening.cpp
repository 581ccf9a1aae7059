// The team record checks and the adoption of the missions' human team.
#include "zk/missions/mission_opening.h"

#include <algorithm>

namespace zk::missions {

// Checks a raw team record and finds or adds the missions' human team in a library. The exact size
// is required before any byte is read, so the control byte and the full copy both lie within the
// input. A control byte of 0 marks a human team; other values are refused here and on adoption.
std::expected<TeamRecord, std::string> check_mission_team_record(base::Bytes record) {
  using Kind = formats::TeamPoolError::Kind;
  if (record.size() < formats::kTeamRecordBytes) {
    return std::unexpected(formats::TeamPoolError{
        Kind::TruncatedRecord,
        formats::kTeamRecordBytes,
        record.size(),
        {}}.message());
  }
  if (record.size() > formats::kTeamRecordBytes) {
    return std::unexpected(formats::TeamPoolError{
        Kind::TrailingBytes,
        record.size() - formats::kTeamRecordBytes,
        0,
        {}}.message());
  }
  if (record[formats::kTeamControlOffset] != 0) return std::unexpected(std::string(kHumanTeamRequiredText));
  TeamRecord owned{};
  std::copy(record.begin(), record.end(), owned.begin());
  return owned;
}

std::expected<std::uint64_t, std::string> adopt_mission_team(TeamLibrary& library, const TeamRecord& record,
                                                             TeamLibraryService& service) {
  if (record[formats::kTeamControlOffset] != 0) return std::unexpected(std::string(kHumanTeamRequiredText));
  // An identical record, compared byte for byte, gives back the existing id, so opening the
  // missions twice with one team adds no duplicate.
  for (const LibraryTeam& entry : library.current.teams)
    if (entry.record == record) return entry.id;
  auto added = service.add_teams_to_library(library, record);
  if (!added) return std::unexpected(std::move(added).error());
  // A service that succeeds without giving an id is turned into a refusal, because front() needs
  // an element.
  if (added->empty()) return std::unexpected(std::string(kNotAdoptedText));
  return added->front();
}

std::expected<TeamRecord, std::string> find_team_by_id(const TeamLibrary& library, std::uint64_t team_id) {
  for (const LibraryTeam& entry : library.current.teams)
    if (entry.id == team_id) return entry.record;
  return std::unexpected(std::string(kChooseTeamText));
}

// The first in library order; a library holding only computer teams gives no id.
std::optional<std::uint64_t> first_human_team(const TeamLibrary& library) noexcept {
  for (const LibraryTeam& entry : library.current.teams)
    if (entry.record[formats::kTeamControlOffset] == 0) return entry.id;
  return std::nullopt;
}

}  // namespace zk::missions
