// The starter teams and their two installations.
#include "zk/team_starters/starter_teams.h"

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/formats/team_record.h"
#include "zk/random_names/random_names.h"
#include "zk/terrain/terrain_code.h"

namespace zk::team_starters {
namespace {

// The target holds references, so these writes reach the pages' own fields. Every match slot is
// emptied before the first two are set, and the selection and the open draft are dropped, so a
// draft worth keeping must be stored before this call.
void point_slots_at(StarterTeamsTarget& target, team_library::LibraryTeamId first,
                    team_library::LibraryTeamId second) {
  target.match_slots = {};
  target.match_slots[0] = first;
  target.match_slots[1] = second;
  target.selected_team.reset();
  target.field_draft.reset();
  target.last_computer_difficulty = kStarterComputerDifficulty;
}

// The counters show whether teams came and went: an added and deleted team leaves the list empty
// but `next_team_id` higher.
bool same_counters(const team_library::TeamLibrary& a, const team_library::TeamLibrary& b) {
  return a.next_team_id == b.next_team_id && a.next_competition_id == b.next_competition_id &&
         a.credit_digest == b.credit_digest;
}

}  // namespace

// Works in a document of its own, so the histories and the new-team marks made on the way are
// discarded and the finished library alone is returned.
team_library::TeamLibrary build_starter_teams() {
  team_library::TeamLibraryDocument document;
  for (std::size_t n = 1; n <= kStarterTeams; ++n) {
    auto id = team_library::upsert_team(document);
    ZK_CHECK(id.has_value(), "an empty library takes two new teams");
    // Looked up afresh on each pass, because adding a team replaces the document's library. The
    // pointer is used just for decoding, before the draft is stored.
    const team_library::LibraryTeam* team = team_library::find_library_team(document.current, *id);
    ZK_CHECK(team != nullptr, "a new team is in the library");
    team_library::TeamFields draft = team_library::decode_team_fields(team->record);
    draft.name = fmt::format("Player {}", n);
    for (std::size_t m = 0; m < draft.member_names.size(); ++m)
      draft.member_names[m] = fmt::format("P{} Tumbet {}", n, m + 1);
    // This call also stores the draft in the document; nothing after it writes the names, and the
    // function returns `document.current` as it then stands.
    const auto stored = team_library::validate_team_fields(document, *id, draft);
    ZK_CHECK(stored.has_value(), "the starter names obey the team field rules");
  }
  return document.current;
}

std::vector<std::uint8_t> starter_team_records() {
  const team_library::TeamLibrary library = build_starter_teams();
  std::vector<std::uint8_t> records;
  records.reserve(kStarterTeams * formats::kTeamRecordBytes);
  for (const team_library::LibraryTeam& team : library.teams)
    records.insert(records.end(), team.record.begin(), team.record.end());
  return records;
}

bool install_starter_teams_if_empty(StarterTeamsTarget target) {
  const team_library::TeamLibraryDocument& state = target.library_state;
  // Both libraries must be empty, so a user who has deleted every team but not yet saved does not
  // get the starters in their place.
  if (!state.current.teams.empty() || !state.saved.teams.empty() ||
      !same_counters(state.current, state.saved))
    return false;
  team_library::TeamLibrary starters = build_starter_teams();
  // The identities are read now because `starters` is moved into the document two lines further
  // down.
  const team_library::LibraryTeamId first = starters.teams[0].id;
  const team_library::LibraryTeamId second = starters.teams[1].id;
  // The new document has the starters as saved and as current, so they do not show as unsaved
  // changes, and the earlier histories are gone.
  target.library_state = team_library::open_team_library_document(std::move(starters));
  point_slots_at(target, first, second);
  target.team_status = std::string(kStarterTeamsReady);
  return true;
}

std::expected<void, std::string> use_starter_teams_in_setup(StarterTeamsTarget target) {
  const std::vector<std::uint8_t> records = starter_team_records();
  // The records pass the pool's own check before the user's library is touched.
  auto pool = formats::retain_team_pool(records);
  if (!pool) return std::unexpected(pool.error().message());
  // The open draft is kept first, so that the import cannot drop typed edits.
  if (target.selected_team && target.field_draft) {
    if (auto kept = team_library::validate_team_fields(target.library_state, *target.selected_team,
                                                       *target.field_draft);
        !kept)
      return std::unexpected(std::move(kept).error());
  }
  // Both teams arrive as one undo step, or neither does: with 99 teams stored, 99 + 2 exceeds the
  // limit of 100 and the import is refused. The slots are then still as they were, because they
  // are set after this.
  auto ids = team_library::import_team_records(target.library_state, pool->bytes());
  if (!ids) return std::unexpected(std::move(ids).error());
  ZK_CHECK(ids->size() == kStarterTeams, "the import adds both starter records");
  point_slots_at(target, (*ids)[0], (*ids)[1]);
  target.team_status = std::string(kStarterTeamsAdded);
  return {};
}

std::expected<void, std::string> draw_random_team_names(const std::optional<std::vector<std::string>>& names,
                                                        terrain::FrontendRandom& random,
                                                        team_library::TeamFields& draft,
                                                        std::optional<std::size_t> member) {
  // The draw works on a copy of the draft's names, so a refusal returns with the draft untouched.
  random_names::TeamNamesRecord record{.team_name = draft.name};
  for (std::size_t slot = 0; slot < random_names::kTeamMemberSlots; ++slot)
    record.member_names[slot] = draft.member_names[slot];
  if (auto drawn =
          random_names::original_random_names(names, random, record, member.has_value(), member.value_or(0));
      !drawn)
    return drawn;
  draft.name = std::move(record.team_name);
  // A slot left without a name in the record becomes an empty string in the draft.
  for (std::size_t slot = 0; slot < random_names::kTeamMemberSlots; ++slot)
    draft.member_names[slot] = record.member_names[slot].value_or(std::string());
  return {};
}

std::expected<void, std::string> choose_random_team_names(const RandomNamesDesk& desk,
                                                          StarterTeamsTarget target,
                                                          team_library::TeamFields& draft,
                                                          std::optional<std::size_t> member) {
  // The team pages are shell pages 10 (from the Setup) and 11 (from the library), sub-page 0.
  const bool team_pages = (desk.shell_page == 10 || desk.shell_page == 11) && desk.sub_page == 0;
  // These conditions are tested before anything is drawn, so a refusal here does not advance the
  // random stream.
  if (!desk.data_job_idle || !team_pages || !target.selected_team)
    return std::unexpected(std::string(kRandomNamesRefused));
  // The names go into the `draft` argument, not into the library, and the status line changes only
  // when the draw succeeds.
  if (auto drawn = draw_random_team_names(desk.names, desk.random, draft, member); !drawn) return drawn;
  target.team_status = std::string(kRandomNamesChosen);
  return {};
}

}  // namespace zk::team_starters
