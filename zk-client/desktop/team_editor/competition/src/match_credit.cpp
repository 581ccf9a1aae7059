// The capture of a match's credit. The saved file is read synchronously: it is bounded by the
// library file's limit, and the match must not start on a credit it has not checked.
#include "zk/team_editor_competition/match_credit.h"

#include <algorithm>
#include <expected>

#include "zk/formats/team_record.h"
#include "zk/profile_content/profile_content.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"

namespace zk::team_editor_competition {
namespace {

using team_library::LibraryTeamId;

// The statistics words a series credits: lost and won, kills and killed, difference, played and
// points. Drawn and the credit flag are no part of them.
constexpr std::array<std::pair<std::size_t, std::size_t>, 3> kCreditedRanges = {{
    {team_library::kTeamLostOffset, team_library::kTeamWonOffset + 4},
    {team_library::kTeamKillsOffset, team_library::kTeamKilledOffset + 4},
    {team_library::kTeamDifferenceOffset, team_library::kTeamPointsOffset + 4},
}};

// Each range is half-open and ends four bytes after the start of its last word, so all of that
// word is included. The first one covers bytes 360 to 367: 367 is credited and 368 is not.
bool credited_byte(std::size_t offset) {
  return std::ranges::any_of(kCreditedRanges, [offset](const auto& range) {
    return offset >= range.first && offset < range.second;
  });
}

// Runs the checks in a fixed order and returns the first refusal as its text. It writes nothing to
// the caller's slots, so a refusal at any step leaves no half-made credit.
std::expected<series_credit::SeriesCredit, std::string> capture(const MatchTeams& match,
                                                                std::uint64_t next_series_competition_id) {
  if (match.demonstration) return std::unexpected(std::string(kDemonstrationText));
  auto storage = profile_content::resolve_user_storage(match.user_folder, match.game_data_roots,
                                                       team_editor_storage::kTeamStorageUnavailable);
  if (!storage) return std::unexpected(std::move(storage).error());
  auto file = team_editor_storage::team_library_content_file(storage->directory, storage->game_data_roots);
  if (!file) return std::unexpected(std::move(file).error());
  auto saved = team_editor_storage::read_team_library_file(*file);
  if (!saved) return std::unexpected(std::move(saved).error());
  // Two layers are told apart here: an error means the read failed, while an empty optional means
  // there is no saved library yet.
  if (!saved->has_value()) return std::unexpected(std::string(kSaveLibraryFirstText));
  // The null test must come first, as the comparison dereferences the working library. Past this
  // point the working library agrees with the saved one, so the matching below can walk it and
  // still yield saved identities.
  if (match.working == nullptr || !series_credit::same_library(**saved, *match.working))
    return std::unexpected(std::string(kSaveLibraryFirstText));
  if (match.pool == nullptr) return std::unexpected(std::string(kNoCheckedPoolText));
  auto selected = team_library::select_pool_teams(*match.pool, match.slots);
  if (!selected) return std::unexpected(std::move(selected).error());
  // Teams are paired by position below, so unequal counts would index past the end of the app
  // teams or leave some unpaired.
  if (selected->size() != match.app_teams.size())
    return std::unexpected(std::string(kIdentitiesDisagreeText));

  std::vector<series_credit::CreditPair> roster;
  roster.reserve(selected->size());
  for (std::size_t i = 0; i < selected->size(); ++i) {
    const base::Bytes record = (*selected)[i].record.bytes();
    std::optional<LibraryTeamId> found;
    for (const team_library::LibraryTeam& team : match.working->teams) {
      if (!same_team_apart_from_statistics(team.record, record)) continue;
      // The walk goes on after a first match to catch a second. Stopping early would credit
      // whichever twin comes first in the library.
      if (found) return std::unexpected(std::string(kSeveralLibraryIdentitiesText));
      found = team.id;
    }
    if (!found) return std::unexpected(std::string(kNoLibraryIdentityText));
    roster.push_back({match.app_teams[i], *found});
  }
  // The saved counter is the floor and the caller's value carries the series on. With 4 saved, a
  // new series passing 0 takes 4.
  const std::uint64_t competition = std::max(next_series_competition_id, (*saved)->next_competition_id);
  return series_credit::capture_series_credit(*match.working, roster, competition);
}

}  // namespace

bool same_team_apart_from_statistics(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // Both sizes are checked before any indexing, so two empty spans are not the same team.
  if (a.size() != formats::kTeamRecordBytes || b.size() != formats::kTeamRecordBytes) return false;
  for (std::size_t i = 0; i < formats::kTeamRecordBytes; ++i)
    if (a[i] != b[i] && !credited_byte(i)) return false;
  return true;
}

void load_team_library_for_match(const MatchTeams& match, const CreditSlots& slots) {
  // Clearing comes before the capture, so a refusal can't leave an earlier match's credit in
  // place.
  slots.series_credit.reset();
  slots.competition_status.clear();
  auto credit = capture(match, slots.next_series_competition_id);
  if (!credit) {
    slots.competition_status = std::string(kCompetitionStatusPrefix) + credit.error();
    return;
  }
  // The identity is read before the credit is moved from on the next line. A refusal has already
  // returned, so it uses up no identity.
  slots.next_series_competition_id = credit->competition_id + 1;
  slots.series_credit = std::move(*credit);
}

}  // namespace zk::team_editor_competition
