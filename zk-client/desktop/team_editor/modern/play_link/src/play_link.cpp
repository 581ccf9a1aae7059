// The play link's matching and rebuild. Nothing of the Play page or the setup changes until the
// new pool was retained and accepted by the setup.
#include "zk/menu_teams_play_link/play_link.h"

#include <algorithm>

#include "zk/formats/team_record.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/team_editor_storage/team_editor_state.h"

namespace zk::menu_teams_play_link {

// Keeps the Play page's teams and the team library in step, in both directions. When the Teams
// page opens, answer_link_request matches the setup's records through find_setup_teams, then
// selects, imports or adds a team. link_play_teams goes the other way: it works out slots, choices
// and a pool in local variables, offers the pool to the setup, and writes the Play page's state
// after that succeeds. One order ties its steps together: library teams first, then the records of
// unlinked slots.
std::vector<std::pair<bool, std::uint64_t>> find_setup_teams(std::span<const TeamRecord> setup,
                                                             std::span<const LibraryTeam> library) {
  std::vector<std::pair<bool, std::uint64_t>> found;
  std::vector<bool> taken(library.size(), false);
  for (const TeamRecord& record : setup) {
    std::pair<bool, std::uint64_t> result{false, 0};
    for (std::size_t i = 0; i < library.size(); ++i) {
      if (!taken[i] && library[i].record == record) {
        taken[i] = true;
        result = {true, library[i].id};
        break;
      }
    }
    // One entry per setup record, found or not, so found[i] answers for setup[i];
    // answer_link_request indexes it with team_index.
    found.push_back(result);
  }
  return found;
}

std::uint8_t default_tumbet_count(std::size_t teams) noexcept {
  // The count includes the team being added, so 1 occurs when nothing was chosen before; it shares
  // the value for 2.
  switch (teams) {
    case 0:
    case 1:
    case 2:
      return 8;
    case 3:
      return 6;
    case 4:
      return 4;
    default:
      return 3;
  }
}

PlayLinkOutcome link_play_teams(PlayLinkDesktop& desktop) {
  if (!desktop.shell_on_setup()) return {};
  PlayTeamsState* play = desktop.play_teams();
  // Returning here leaves slot_request and team_to_add set, so a later call can still act on them.
  if (play == nullptr || play->busy) return {};

  const std::span<const LibraryTeam> library = desktop.library_teams();
  std::vector<std::uint64_t> ids;
  for (const LibraryTeam& team : library) ids.push_back(team.id);
  // An index in ids is also the team's pool position, because the library records are appended
  // first and in the same order.
  const auto index_of = [&](std::uint64_t id) -> std::optional<std::size_t> {
    const auto it = std::ranges::find(ids, id);
    if (it == ids.end()) return std::nullopt;
    return static_cast<std::size_t>(it - ids.begin());
  };

  std::vector<PlaySlot> slots = play->slots;
  // This must come before unlinked is built, or the newly linked slot would still bring its kept
  // record into the pool. A request for a missing slot or team has no effect.
  if (play->slot_request && play->slot_request->first < slots.size() && index_of(play->slot_request->second))
    slots[play->slot_request->first] = {true, play->slot_request->second};

  std::vector<std::size_t> unlinked;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (!slots[i].linked) unlinked.push_back(i);

  // In this list slot means a pool position, no longer an index into the old slots.
  std::vector<PlayChoice> positions;
  for (const PlayChoice& choice : play->choices) {
    if (choice.slot >= slots.size()) continue;
    if (slots[choice.slot].linked) {
      if (auto at = index_of(slots[choice.slot].team_id)) positions.push_back({*at, choice.tumbets});
    } else {
      // With library ids 1 and 2 and one unlinked slot, that slot has rank 0 and lands at position
      // 2 + 0 = 2.
      const auto rank = static_cast<std::size_t>(std::ranges::find(unlinked, choice.slot) - unlinked.begin());
      positions.push_back({ids.size() + rank, choice.tumbets});
    }
  }

  const PlaySetupTeams current = desktop.setup_teams();
  if (play->team_to_add) {
    const auto at = index_of(*play->team_to_add);
    // A team already chosen is not added twice, and a full list takes no more.
    if (at && positions.size() < kPlayTeamSlots &&
        std::ranges::find(positions, *at, &PlayChoice::slot) == positions.end()) {
      // With 8 tumbets in the first slot and two teams chosen, the third gets min(8, 6) = 6.
      const std::uint8_t first = current.tumbet_counts[0];
      const std::uint8_t count =
          first == 0 ? std::uint8_t{1} : std::min(first, default_tumbet_count(positions.size() + 1));
      positions.push_back({*at, count});
    }
  }

  std::vector<std::uint8_t> pool_bytes;
  std::vector<TeamRecord> records;
  for (const LibraryTeam& team : library) records.push_back(team.record);
  for (const std::size_t slot : unlinked) {
    if (slot >= play->kept_records.size())
      return {PlayLinkResult::Refused, "A team of the Play page has no record."};
    records.push_back(play->kept_records[slot]);
  }
  for (const TeamRecord& record : records) pool_bytes.insert(pool_bytes.end(), record.begin(), record.end());
  auto pool = formats::retain_team_pool(pool_bytes);
  if (!pool) return {PlayLinkResult::Refused, pool.error().message()};

  PlaySetupTeams setup;
  for (std::size_t i = 0; i < kPlayTeamSlots && i < positions.size(); ++i) {
    setup.positions[i] = static_cast<std::int32_t>(positions[i].slot);
    setup.tumbet_counts[i] = positions[i].tumbets;
  }
  if (auto applied = desktop.apply_team_pool_to_setup(*pool, setup.positions); !applied)
    return {PlayLinkResult::Refused, applied.error()};
  desktop.store_setup_teams(setup);

  // Slots follow the order of records, so a choice's slot now indexes slots, kept_records and the
  // pool alike.
  play->slots.clear();
  for (const std::uint64_t id : ids) play->slots.push_back({true, id});
  for (std::size_t i = 0; i < unlinked.size(); ++i) play->slots.push_back({false, 0});
  play->kept_records = std::move(records);
  play->choices = std::move(positions);
  play->slot_request.reset();
  play->team_to_add.reset();
  return {PlayLinkResult::Linked, {}};
}

}  // namespace zk::menu_teams_play_link

namespace zk::menu_teams_play_link {

std::optional<std::string> answer_link_request(TeamEditorLink& link,
                                               const menu_teams::TeamsEditorState& state,
                                               team_editor_storage::TeamEditorState& pages) {
  if (link.state == LinkState::None || link.request == LinkRequest::Handled) return std::nullopt;
  link.found = find_setup_teams(link.setup_records, pages.library_state.current.teams);
  // The request is marked handled before the work, so a refused one is not tried again on the next
  // call.
  const LinkRequest request = std::exchange(link.request, LinkRequest::Handled);
  if (request == LinkRequest::EditTeam) {
    if (link.team_index < link.found.size() && link.found[link.team_index].first) {
      menu_teams::reselect_team(state, pages, true, link.found[link.team_index].second);
      return std::nullopt;
    }
    if (link.team_index >= link.setup_records.size()) return std::string(kTeamCouldNotBeOpened);
    // Reselecting the current team first discards pending form edits before the library takes in
    // another record.
    const std::optional<std::uint64_t> selected = pages.selected_team;
    menu_teams::reselect_team(state, pages, selected.has_value(), selected.value_or(0));
    auto imported =
        team_library::take_in_team_record(pages.library_state, link.setup_records[link.team_index]);
    if (!imported) return std::move(imported.error());
    if (!imported->already_present) menu_teams::select_team_for_editing(pages, true, imported->id);
    link.state = LinkState::Edited;
    link.edited_index = link.team_index;
    link.edited_team_id = imported->id;
    return std::nullopt;
  }
  // Handled was ruled out at the top and EditTeam has returned, so this is the path for a new
  // team.
  const std::optional<std::uint64_t> selected = pages.selected_team;
  menu_teams::reselect_team(state, pages, selected.has_value(), selected.value_or(0));
  auto added = team_library::upsert_team(pages.library_state);
  if (!added) return std::move(added.error());
  menu_teams::select_team_for_editing(pages, true, *added);
  link.selected_is_new = true;
  link.selected_team_id = *added;
  return std::nullopt;
}

}  // namespace zk::menu_teams_play_link
