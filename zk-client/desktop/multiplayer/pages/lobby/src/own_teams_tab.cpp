// A member's Your Teams tab: its own teams, any of which it offers the host up to the game's limit,
// and the game's team list beside them. A keyboard walk through the own teams only moves the focus;
// Space or Enter offers or withdraws the focused team, so that arrowing offers nothing.
#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_lobby/lobby_page_actions.h"
#include "zk/multiplayer_lobby/lobby_tabs.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/multiplayer_tick/own_teams.h"
#include "zk/network_host/host_lobby.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::multiplayer_lobby {

namespace {

using dialog_geometry::DialogUnitsRect;

constexpr DialogUnitsRect kOwnTeamsRect{10, 148, 182, 55};
constexpr DialogUnitsRect kEnteredTeamsRect{195, 148, 212, 55};

// The game's limit once the host's view arrived; one before.
[[nodiscard]] std::size_t offer_limit(const multiplayer::MultiplayerState& state) {
  const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  if (member == nullptr || !member->view || state.game.online != network_host::OnlineState::LobbyOpen)
    return 1;
  return member->view->teams_per_player;
}

[[nodiscard]] bool contains(const std::vector<std::size_t>& indices, std::size_t index) {
  return std::ranges::find(indices, index) != indices.end();
}

}  // namespace

void own_teams_tab(const LobbyPageDesk& desk, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
                   bool starting, std::span<const multiplayer_pages::MultiplayerListRow> team_rows,
                   LobbyPageChanges& changes) {
  const multiplayer::MultiplayerState& state = desk.state;
  const std::vector<std::string> names = multiplayer_tick::own_team_names(desk.team_pool);
  const std::size_t limit = offer_limit(state);
  std::vector<multiplayer_pages::MultiplayerListRow> rows;
  if (names.empty()) {
    rows.push_back({std::string(kNoOwnTeamsText), false, false});
  } else {
    const bool room = state.offered_own_teams.size() < limit;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const bool offered = contains(state.offered_own_teams, i);
      std::string label = names[i];
      if (contains(state.in_game_own_teams, i)) {
        label = fmt::format("In game: {}", names[i]);
      } else if (offered) {
        label = fmt::format("Offered: {}", names[i]);
      }
      rows.push_back({std::move(label), offered, !starting && (offered || room)});
    }
  }
  const std::vector<ui::WidgetId> before_own = ui::focus_candidates(ui.context());
  const multiplayer_pages::RowListResult chosen = multiplayer_pages::multiplayer_row_list(
      ui, dialog_geometry::template_control_rect(geometry, kOwnTeamsControl, kOwnTeamsRect), kOwnTeamsKey,
      rows, {}, nullptr, {multiplayer_pages::PressMode::None, multiplayer_pages::KeyChoice::Confirms});
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), kOwnTeamsControl, before_own);
  if (chosen.chosen && !names.empty() && *chosen.chosen < names.size() && rows[*chosen.chosen].enabled) {
    std::vector<std::size_t> selection = state.offered_own_teams;
    if (const auto held = std::ranges::find(selection, *chosen.chosen); held != selection.end()) {
      selection.erase(held);
    } else if (selection.size() < limit) {
      selection.push_back(*chosen.chosen);
    }
    // Offered even when unchanged: the host hears the offer again.
    changes.add(OfferOwnTeams{std::move(selection)});
  }

  const std::vector<ui::WidgetId> before_entered = ui::focus_candidates(ui.context());
  (void)multiplayer_pages::multiplayer_row_list(
      ui, dialog_geometry::template_control_rect(geometry, kEnteredTeamsControl, kEnteredTeamsRect),
      kEnteredTeamsKey, team_rows, {}, nullptr,
      {multiplayer_pages::PressMode::None, multiplayer_pages::KeyChoice::Confirms});
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), kEnteredTeamsControl, before_entered);
}

}  // namespace zk::multiplayer_lobby
