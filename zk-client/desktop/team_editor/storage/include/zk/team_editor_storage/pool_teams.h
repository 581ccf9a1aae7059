// Choosing the team that the team pages edit, and adding the teams of an earlier-game team pool to
// the working library: the operations the team pages, the starter teams and the result pump share
// over the one team pages' state.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/team_library/team_library.h"

namespace zk::team_editor_storage {

struct TeamEditorState;

// The status of a finished pool import, with the number of added teams.
[[nodiscard]] std::string added_teams_status(std::size_t added);

// With an identity the working library holds, that team becomes the selected one and its record is
// decoded into the field draft; with none, or an identity the library no longer holds, the
// selection and the draft are both cleared.
void select_team_for_editing(TeamEditorState& state, std::optional<team_library::LibraryTeamId> id);

// Adds every whole 412-byte record of `pool` to the working library, in pool order, under fresh
// consecutive identities, as one undo step. An open field draft of the selected team is committed
// first (its own undo step when it changes the team). Everything happens on a copy that replaces the
// state only when all of it succeeds: a refused draft, a partial record, more than 100 records, a
// library that would exceed 100 teams or an exhausted identity counter leaves the library, the
// selection and the draft as they were and gives the sentence. On success the first added team is
// selected, the team status says how many were added, and the identities are returned.
[[nodiscard]] std::expected<std::vector<team_library::LibraryTeamId>, std::string> add_pool_teams_to_library(
    TeamEditorState& state, base::Bytes pool);

// The earlier game's team file added from a team page: as `add_pool_teams_to_library`, but a record
// whose team name a team of the working library already has is not added a second time (the team
// pages keep one team per name), and the status names the teams left out.
[[nodiscard]] std::expected<std::vector<team_library::LibraryTeamId>, std::string>
add_legacy_teams_to_library(TeamEditorState& state, base::Bytes pool);

}  // namespace zk::team_editor_storage
