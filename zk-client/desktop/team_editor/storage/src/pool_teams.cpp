// The selected team of the team pages and the import of a team pool into the working library.
#include "zk/team_editor_storage/pool_teams.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "zk/formats/team_record.h"

#include "zk/team_editor_storage/team_draft.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"

namespace zk::team_editor_storage {

std::string added_teams_status(std::size_t added) {
  return fmt::format("Added {} teams. Save the library to keep them.", added);
}

// The draft is looked up first and decides the selection: no id, or an id the working library
// lacks, empties both, so selection and draft are set or cleared together. The former draft is
// overwritten without being committed, so a caller that wants to keep it commits it before this
// call.
void select_team_for_editing(TeamEditorState& state, std::optional<team_library::LibraryTeamId> id) {
  state.field_draft = library_team_fields(state.library_state.current, id);
  if (!state.field_draft) {
    state.selected_team.reset();
    return;
  }
  state.selected_team = id;
}

std::expected<std::vector<team_library::LibraryTeamId>, std::string> add_pool_teams_to_library(
    TeamEditorState& state, base::Bytes pool) {
  // The draft commit and the import both work on this copy, so a refusal of either leaves the
  // library, the selection and the draft as they were.
  team_library::TeamLibraryDocument copy = team_library::clone_team_library_document(state.library_state);
  // This has to come before the import, because selecting the first new team below replaces the
  // draft. It also makes the draft's change an undo step of its own, ahead of the import's.
  if (state.selected_team && state.field_draft) {
    if (auto kept = team_library::commit_team_draft(copy, *state.selected_team, *state.field_draft); !kept)
      return std::unexpected(std::move(kept).error());
  }
  auto added = team_library::import_team_records(copy, pool);
  if (!added) return std::unexpected(std::move(added).error());
  state.library_state = std::move(copy);
  // An empty pool is accepted with no ids; front() would then be invalid, and the selection stays
  // where it was.
  if (!added->empty()) select_team_for_editing(state, added->front());
  state.team_status = added_teams_status(added->size());
  return added;
}

std::expected<std::vector<team_library::LibraryTeamId>, std::string> add_legacy_teams_to_library(
    TeamEditorState& state, base::Bytes pool) {
  std::vector<std::string> held;
  for (const team_library::LibraryTeam& team : state.library_state.current.teams)
    held.push_back(team_library::decode_team_fields(team.record).name);
  std::vector<std::uint8_t> fresh;
  std::vector<std::string> left_out;
  // Integer division drops the remainder: a pool of two records and five bytes gives the length of
  // two records, and the five bytes are passed on after the loop.
  const std::size_t whole = pool.size() / formats::kTeamRecordBytes * formats::kTeamRecordBytes;
  for (std::size_t at = 0; at < whole; at += formats::kTeamRecordBytes) {
    const base::Bytes record = pool.subspan(at, formats::kTeamRecordBytes);
    team_library::TeamRecord bytes{};
    std::ranges::copy(record, bytes.begin());
    std::string name = team_library::decode_team_fields(bytes).name;
    if (std::ranges::find(held, name) != held.end()) {
      left_out.push_back(std::move(name));
      continue;
    }
    // A name taken from the pool counts as held from here on, so Alpha, Beta, Alpha into an empty
    // library adds the first two and lists the second Alpha as left out.
    held.push_back(std::move(name));
    fresh.insert(fresh.end(), record.begin(), record.end());
  }
  // A partial record at the end is the pool's own refusal.
  fresh.insert(fresh.end(), pool.begin() + static_cast<std::ptrdiff_t>(whole), pool.end());
  auto added = add_pool_teams_to_library(state, base::Bytes(fresh));
  if (!added || left_out.empty()) return added;
  // The second sentence is built from the status that add_pool_teams_to_library has just set, so
  // it can only be composed after that call. When nothing was added, that status is replaced
  // instead.
  state.team_status = added->empty() ? fmt::format("Every team of the file is already in the library: {}.",
                                                   fmt::join(left_out, ", "))
                                     : fmt::format("{} Already in the library, so not added again: {}.",
                                                   state.team_status, fmt::join(left_out, ", "));
  return added;
}

}  // namespace zk::team_editor_storage
