// The capture of a match's credit. The saved file is read synchronously: it is bounded by the
// library file's limit, and the match must not start on a credit it has not checked.
#include "zk/team_editor_competition/match_credit.h"

#include <algorithm>
#include <expected>

#include <fmt/format.h>

#include "zk/base/bytes.h"
#include "zk/formats/team_record.h"
#include "zk/profile_content/profile_content.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/team_library/team_fields.h"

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

// The offset is tested against half-open ranges, so the byte right after a range's last word must
// match in both records. Every range spans whole words: bytes 376 to 383 are credited, 384 is not.
bool credited_byte(std::size_t offset) {
  return std::ranges::any_of(kCreditedRanges, [offset](const auto& range) {
    return offset >= range.first && offset < range.second;
  });
}

// Either every selected team gets exactly one library identity or there is no credit at all; a
// partial roster is never returned. The storage and file checks come before the pool is looked at,
// so with several problems the player reads about the library first.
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
  if (!saved->has_value()) return std::unexpected(std::string(kSaveLibraryFirstText));
  // A difference between the file and the pages' library is reported with the same text as a
  // missing file, since saving answers both.
  if (match.working == nullptr || !series_credit::same_library(**saved, *match.working))
    return std::unexpected(std::string(kSaveLibraryFirstText));
  if (match.pool == nullptr) return std::unexpected(std::string(kNoCheckedPoolText));
  auto selected = team_library::select_pool_teams(*match.pool, match.slots);
  if (!selected) return std::unexpected(std::move(selected).error());
  // The roster loop reads both lists with one index, so this equality is what keeps that index in
  // range.
  if (selected->size() != match.app_teams.size())
    return std::unexpected(std::string(kIdentitiesDisagreeText));

  std::vector<series_credit::CreditPair> roster;
  roster.reserve(selected->size());
  for (std::size_t i = 0; i < selected->size(); ++i) {
    const base::Bytes record = (*selected)[i].record.bytes();
    std::optional<LibraryTeamId> found;
    for (const team_library::LibraryTeam& team : match.working->teams) {
      if (!same_team_apart_from_statistics(team.record, record)) continue;
      // Two library teams that differ only in credited statistics both match one pool record.
      // Neither can be preferred, so the capture refuses.
      if (found) return std::unexpected(std::string(kSeveralLibraryIdentitiesText));
      found = team.id;
    }
    if (!found) return std::unexpected(std::string(kNoLibraryIdentityText));
    roster.push_back({match.app_teams[i], *found});
  }
  // Taking the larger value keeps identities from repeating when matches follow one another
  // without a save. With 4 in the file, the first match takes 4 and the caller keeps 5; the next
  // takes max(5, 4) = 5.
  const std::uint64_t competition = std::max(next_series_competition_id, (*saved)->next_competition_id);
  return series_credit::capture_series_credit(*match.working, roster, competition);
}

// "A", "A and B", "A, B and C".
std::string joined_names(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last name gets " and ", the ones between get a comma. With three names, i = 1 adds ", "
    // and i = 2 adds " and "; a single name gets neither.
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

// Foretells the outcome of the capture from memory alone, without reading the saved file. The
// refusals that stop the whole series are worded first, and teams that merely take no credit are
// named only when nothing else is wrong.
std::string setup_credit_notice(const SetupCreditView& setup) {
  if (setup.library == nullptr || setup.pool == nullptr) return {};
  auto selected = team_library::select_pool_teams(*setup.pool, setup.slots);
  // A selection that fails gives no notice here; the capture passes that same refusal on when the
  // match starts.
  if (!selected || selected->size() < 2) return {};
  const team_library::TeamLibrary& working = setup.library->current;
  // Any team without its one library identity stops the whole capture: no team is credited.
  std::vector<std::string> outside;
  std::vector<std::string> uncredited;
  for (const team_library::SelectedPoolTeam& team : *selected) {
    const base::Bytes record = team.record.bytes();
    // The decoder takes a whole record, so the pool's bytes are copied into one to read the name.
    team_library::TeamRecord copy{};
    std::ranges::copy(record, copy.begin());
    std::string name = team_library::decode_team_fields(copy).name;
    const team_library::LibraryTeam* found = nullptr;
    bool several = false;
    for (const team_library::LibraryTeam& library_team : working.teams) {
      if (!same_team_apart_from_statistics(library_team.record, record)) continue;
      // This must be set before found is overwritten. At the first match found is still null and
      // several stays false; at the second it becomes true and the walk ends.
      several = found != nullptr;
      found = &library_team;
      if (several) break;
    }
    // No match and several matches land together because the capture refuses both. The branch
    // below can then dereference found, which is not null there.
    if (found == nullptr || several) {
      outside.push_back(std::move(name));
    } else if (base::read_u32_le(base::Bytes(found->record), team_library::kTeamActivityOffset) == 0) {
      // Such a team has its identity, so it doesn't stop the others from being credited.
      uncredited.push_back(std::move(name));
    }
  }
  const std::string prefix(kCompetitionStatusPrefix);
  if (!outside.empty()) {
    const bool one = outside.size() == 1;
    return prefix + fmt::format(
                        "{} {}, so this series credits no team. Add and save {} before starting to retain "
                        "statistics.",
                        joined_names(outside),
                        one ? "is not a saved team of your library" : "are not saved teams of your library",
                        one ? "it" : "them");
  }
  // The whole library is compared, not just its teams: a changed identity counter alone counts as
  // an unsaved edit.
  if (setup.library->saved != working) return prefix + std::string(kSaveLibraryFirstText);
  if (!uncredited.empty()) {
    const bool one = uncredited.size() == 1;
    return prefix + fmt::format("{} {} {} statistics: {} record takes no series credit.",
                                joined_names(uncredited), one ? "keeps" : "keep", one ? "its" : "their",
                                one ? "its" : "their");
  }
  return {};
}

bool same_team_apart_from_statistics(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // The loop indexes both spans up to the record size, so shorter input has to be turned away
  // here; longer input is refused as well.
  if (a.size() != formats::kTeamRecordBytes || b.size() != formats::kTeamRecordBytes) return false;
  for (std::size_t i = 0; i < formats::kTeamRecordBytes; ++i)
    if (a[i] != b[i] && !credited_byte(i)) return false;
  return true;
}

void load_team_library_for_match(const MatchTeams& match, const CreditSlots& slots) {
  // The old credit and status go first, so the two never describe different matches. The identity
  // counter is kept, as the capture needs it to continue the series.
  slots.series_credit.reset();
  slots.competition_status.clear();
  auto credit = capture(match, slots.next_series_competition_id);
  if (!credit) {
    slots.competition_status = std::string(kCompetitionStatusPrefix) + credit.error();
    return;
  }
  // The counter moves only after a successful capture, and before the credit is moved away.
  slots.next_series_competition_id = credit->competition_id + 1;
  slots.series_credit = std::move(*credit);
}

}  // namespace zk::team_editor_competition
