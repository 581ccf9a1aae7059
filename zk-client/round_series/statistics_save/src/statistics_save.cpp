// The statistics save. The credit is applied to the working library and to the saved one apart:
// either may hold it already (a retry after a partial success), and each side that does is left
// alone while the save still ends in success, so no team is credited twice.
#include "zk/statistics_save/statistics_save.h"

#include <algorithm>
#include <expected>

#include "zk/profile_content/profile_content.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"

namespace zk::statistics_save {
namespace {

using team_library::TeamLibrary;

// Installs the credited library as both the saved and the working one. The selected team's draft is
// rebuilt to show the new statistics only while it holds nothing but the team's stored fields; a
// draft with edits the user has not kept stays as it is (the draft holds no statistics).
void install_credited_library(team_editor_storage::TeamEditorState& pages, TeamLibrary credited) {
  // Taken before library_state is replaced below, because the edit test has to compare the draft
  // with the fields the team had before the credit.
  std::optional<team_library::TeamFields> stored_fields;
  if (pages.selected_team) {
    if (const auto* team = team_library::find_library_team(pages.library_state.current, *pages.selected_team))
      stored_fields = team_library::decode_team_fields(team->record);
  }
  pages.library_state = team_library::open_team_library_document(std::move(credited));
  if (!pages.selected_team) return;
  // A missing draft counts as unedited and is filled in. If the selected team was not found in the
  // old library, stored_fields is empty, so an existing draft counts as edited and is kept.
  const bool unedited = !pages.field_draft || (stored_fields && *pages.field_draft == *stored_fields);
  if (!unedited) return;
  if (const auto* team = team_library::find_library_team(pages.library_state.current, *pages.selected_team))
    pages.field_draft = team_library::decode_team_fields(team->record);
}

// Both optionals are dereferenced unchecked, so the caller must have tested them. Each refusal
// returns before the working library is touched; the credited copies stay local until the file
// step is over.
std::expected<void, std::string> save(const StatisticsSave& s) {
  if (s.data_job_running) return std::unexpected(std::string(kFinishStorageText));
  const series_credit::SeriesCredit& credit = *s.series_credit;
  const series_credit::DecidedCompetition& decided = *s.decided_competition;
  auto in_memory = series_credit::apply_series_credit(credit, s.team_pages.library_state.current, decided);
  if (!in_memory) return std::unexpected(std::move(in_memory).error());

  auto storage = profile_content::resolve_user_storage(s.user_folder, s.game_data_roots,
                                                       team_editor_storage::kTeamStorageUnavailable);
  if (!storage) return std::unexpected(std::move(storage).error());
  auto file = team_editor_storage::team_library_content_file(storage->directory, storage->game_data_roots);
  if (!file) return std::unexpected(std::move(file).error());
  auto saved = team_editor_storage::read_team_library_file(*file);
  if (!saved) return std::unexpected(std::move(saved).error());
  // A successful read can still carry no library, which means the file is absent. That ends the
  // save instead of creating a file from the working library.
  if (!saved->has_value()) return std::unexpected(std::string(kLibraryAbsentText));
  const TeamLibrary& stored = **saved;
  auto on_disk = series_credit::apply_series_credit(credit, stored, decided);
  if (!on_disk) return std::unexpected(std::move(on_disk).error());

  if (!on_disk->already_applied) {
    const std::vector<std::uint8_t> bytes = team_library::encode_team_library(on_disk->library);
    // The encoded bytes are decoded once as a trial, so a library that the reader would refuse
    // never replaces a readable file.
    if (auto again = team_library::decode_team_library(bytes); !again)
      return std::unexpected(std::move(again).error());
    if (auto changed = check_team_library_unchanged(*file, stored))
      return std::unexpected(std::move(*changed));
    // The gate holds references to locals of this function, so it must not be kept beyond the
    // write call below.
    const settings_file::SaveGate gate = [&file, &stored]() -> std::expected<void, std::string> {
      if (auto changed = check_team_library_unchanged(*file, stored))
        return std::unexpected(std::move(*changed));
      return {};
    };
    if (auto written = profile_content::write_profile_content_gated(*file, bytes, gate, s.before_replace);
        !written)
      return std::unexpected(std::move(written).error());
  }
  // Comes after the write, so a failed write leaves the working library uncredited and a retry can
  // apply the credit to both sides.
  if (!in_memory->already_applied) install_credited_library(s.team_pages, std::move(in_memory->library));
  return {};
}

}  // namespace

void save_team_statistics(const StatisticsSave& s) {
  if (!s.series_credit || !s.decided_competition) return;
  // On failure only the competition status changes; the decided competition stays set, which is
  // what lets a later call try again.
  if (auto saved = save(s); !saved) {
    s.competition_status = std::string(kNotSavedPrefix) + saved.error();
    return;
  }
  s.team_pages.team_status = std::string(kSavedWithLibraryText);
  s.decided_competition.reset();
  s.competition_status = std::string(kStatisticsSavedText);
}

// A returned value means refusal and an empty one means go on. The comparison is between decoded
// libraries, not raw bytes.
std::optional<std::string> check_team_library_unchanged(const profile_content::ProfileContentFile& file,
                                                        const TeamLibrary& expected) {
  auto read = team_editor_storage::read_team_library_file(file);
  if (!read) return std::move(read).error();
  if (!read->has_value() || !series_credit::same_library(**read, expected))
    return std::string(kChangedDuringSaveText);
  return std::nullopt;
}

// The check runs one way: an accepted row without a health row is not reported, and empty rows
// give false.
bool health_rows_mismatch(std::span<const TumbetHealthRow> rows,
                          std::span<const app::TumbetStatisticsRow> accepted) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TumbetHealthRow& row = rows[i];
    if (row.tumbet < 1 || row.tumbet > 8) return true;
    const auto same = [&row](const TumbetHealthRow& other) {
      return other.team == row.team && other.tumbet == row.tumbet;
    };
    // Only the rows before i are searched, so a row cannot match itself. With team 7, tumbet 3 at
    // indexes 0 and 2, the mismatch is found at i = 2.
    if (std::any_of(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(i), same)) return true;
    const bool listed = std::ranges::any_of(accepted, [&row](const app::TumbetStatisticsRow& statistics) {
      return statistics.team_id.value == row.team && statistics.member == row.tumbet;
    });
    if (!listed) return true;
  }
  return false;
}

// Healths 40, -15 and 25 add up as 40 + 0 + 25 = 65, so an observed 65 matches and 50 does not.
// Rows of a team missing from teams are ignored.
bool team_health_mismatch(std::span<const app::HealthObservation> teams,
                          std::span<const TumbetHealthRow> rows) {
  for (const app::HealthObservation& team : teams) {
    bool any = false;
    // Unsigned because signed overflow is undefined in C++. Rows of 2147483647 and 1 give
    // 2147483648, which the cast below turns into -2147483648.
    std::uint32_t sum = 0;  // signed 32-bit addition that wraps
    for (const TumbetHealthRow& row : rows) {
      if (row.team != team.team_id.value) continue;
      any = true;
      sum += static_cast<std::uint32_t>(std::max<std::int32_t>(row.health, 0));
    }
    // The flag is needed because a team with no rows also sums to 0 and would otherwise match an
    // observed health of 0.
    if (!any || static_cast<std::int32_t>(sum) != team.health) return true;
  }
  return false;
}

}  // namespace zk::statistics_save
