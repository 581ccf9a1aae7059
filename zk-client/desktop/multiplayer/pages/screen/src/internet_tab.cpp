// The Internet tab: quick join, a listed or private game, joining by code, and the lobby service's
// games. Every button only starts an operation; its outcome arrives through the status line.
#include "screen_tabs.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/servers.h"
#include "zk/multiplayer_pages/game_list.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/multiplayer_pages/player_fields.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

namespace zk::multiplayer_screen {

namespace {

using multiplayer::MultiplayerState;
using multiplayer_pages::multiplayer_action_button;

// The lobby listing mixes rooms with games, and a room is never joined from here. Compatibility
// comes from the same row conversion the list uses, so the Join button and the row agree; the
// false only means the row is not drawn as selected.
[[nodiscard]] bool joinable(const network_discovery::LobbyGame& game) {
  return !game.room && multiplayer_pages::game_row_from_lobby_entry(game, false).compatible;
}

}  // namespace

// Narrows the screen's desk to what the player fields need. It stands outside the unnamed
// namespace so that other source files can link to it.
multiplayer_pages::PlayerFieldsDesk player_desk(const MultiplayerScreenDesk& desk) {
  return multiplayer_pages::PlayerFieldsDesk{
      .state = desk.state, .flags = desk.flags, .save_settings = desk.save_settings};
}

// Draws the whole tab first and remembers the presses, then turns them into actions at the end.
// Only the typed drafts change during drawing; sorting, selection and operations go back to the
// owner as actions.
ScreenActions internet_tab(const MultiplayerScreenDesk& desk, multiplayer::TypedDrafts& drafts, ui::Ui& ui,
                           ui::Vec2 origin) {
  const MultiplayerState& state = desk.state;
  ScreenActions actions;
  // Gates hosting and every way of joining: one job at a time, and none without a player name.
  // Refresh tests only the job, so a nameless player can still look at the games.
  const bool ready = !state.multiplayer_job && !state.player_name.empty();
  const ui::FontId font = frontend_controls::style_font(ui);

  frontend_controls::original_group_frame(ui, at(origin, 10.0F, 118.0F, 240.0F, 160.0F), "Play online", font);
  const bool quick = multiplayer_action_button(ui, at(origin, 22.0F, 134.0F, 216.0F, 24.0F), "Quick Join",
                                               ready, "Join the fullest open game that has a free seat.");
  const bool create =
      multiplayer_action_button(ui, at(origin, 22.0F, 162.0F, 216.0F, 24.0F), "Create a Game", ready,
                                "Create a game that everyone sees under Games Available.");
  const bool host_private =
      multiplayer_action_button(ui, at(origin, 22.0F, 190.0F, 216.0F, 24.0F), "Host Private Game", ready,
                                "Create an unlisted game. Friends join it with its code.");
  // The password is typed straight into the drafts; the HostGame action below carries only whether
  // the game is private.
  multiplayer_pages::create_password_field(drafts, ui, origin.x, origin.y, 220.0F);

  frontend_controls::original_group_frame(ui, at(origin, 10.0F, 288.0F, 240.0F, 68.0F), "Join with a code",
                                          font);
  const ui::Response code = multiplayer_pages::multiplayer_text_field(
      ui, at(origin, 22.0F, 310.0F, 130.0F, 22.0F), "multiplayer-join-code", "Join code",
      drafts.join_code_text, true, 32);
  // Enter counts only while the code field has the focus, so Enter in another field does not join.
  // Readiness is not tested here but where the action is chosen.
  const bool code_entered = ui::focused_widget(ui.context()) == code.id && enter_pressed(ui.context());
  const bool join_code = multiplayer_action_button(ui, at(origin, 158.0F, 309.0F, 80.0F, 24.0F), "Join",
                                                   ready, "Join the game whose code a friend gave you.");

  frontend_controls::original_group_frame(ui, at(origin, 260.0F, 36.0F, 366.0F, 320.0F), "Games Available",
                                          font);
  std::vector<multiplayer_pages::GameListRow> rows;
  // Runs parallel to `rows` and maps a row back to its index in the lobby listing, since rooms are
  // skipped. For a listing of room, game, room, game it holds 1 and 3, so choosing row 1 selects
  // listing entry 3.
  std::vector<std::size_t> entries;
  for (std::size_t i = 0; i < state.lobby_listing.size(); ++i) {
    const network_discovery::LobbyGame& game = state.lobby_listing[i];
    if (game.room) continue;
    rows.push_back(multiplayer_pages::game_row_from_lobby_entry(game, state.selected_game == i));
    entries.push_back(i);
  }
  if (rows.empty()) {
    // Only a refresh job changes the text; during any other job an empty list still says that no
    // games are listed.
    const bool refreshing =
        state.multiplayer_job && std::holds_alternative<multiplayer::LobbyRefreshJob>(*state.multiplayer_job);
    rows.push_back(multiplayer::placeholder_game_row(
        refreshing ? "Looking for games\u2026" : "No games are listed. Create one, or try again soon."));
  }
  // The list sorts a copy of the column; a header click comes back as a change.
  std::uint8_t sort_column = state.game_list_sort;
  // The selection in force once a row is chosen: the Join button follows it in the same frame.
  std::optional<std::size_t> selected = state.selected_game;
  const std::optional<std::size_t> chosen =
      multiplayer_pages::multiplayer_game_list(ui, desk.icons, at(origin, 268.0F, 50.0F, 350.0F, 266.0F),
                                               multiplayer_pages::kGamesListKey, rows, sort_column);
  if (sort_column != state.game_list_sort) actions.emplace_back(SortGameLists{sort_column});
  // The placeholder row has no entry, so choosing it in an empty list fails this bound and selects
  // nothing.
  if (chosen && *chosen < entries.size()) {
    actions.emplace_back(ChooseListedGame{entries[*chosen]});
    selected = entries[*chosen];
  }
  std::optional<std::string> target;
  // The selection is an index, which can lie past the end of a listing that became shorter, so it
  // is checked before use. A room or an incompatible game leaves `target` empty and the Join
  // button greyed.
  if (selected && *selected < state.lobby_listing.size() && joinable(state.lobby_listing[*selected]))
    target = state.lobby_listing[*selected].id;
  const bool join_listed =
      multiplayer_action_button(ui, at(origin, 268.0F, 324.0F, 170.0F, 24.0F), "Join A Game",
                                ready && target.has_value(), "Join the game selected in Games Available.");
  const bool refresh =
      multiplayer_action_button(ui, at(origin, 448.0F, 324.0F, 170.0F, 24.0F), "Refresh",
                                !state.multiplayer_job, "Ask the lobby service for its games again.");

  // At most one operation a frame, the first that applies; the name typed just before is saved first.
  if (quick) {
    // By now the list may already have added a sort or a choice, which therefore takes effect
    // before the operation.
    actions.emplace_back(SavePlayerFields{});
    actions.emplace_back(QuickJoin{});
  } else if (create || host_private) {
    actions.emplace_back(SavePlayerFields{});
    // One branch serves both buttons: the flag is true only when Host Private Game was pressed, so
    // Create a Game yields false.
    actions.emplace_back(HostGame{host_private});
  } else if (join_code || (code_entered && ready)) {
    // The button is already greyed when not ready, but Enter in the code field bypasses it, hence
    // the separate `ready` in this condition.
    actions.emplace_back(SavePlayerFields{});
    actions.emplace_back(JoinByCode{});
  } else if (join_listed && target) {
    actions.emplace_back(SavePlayerFields{});
    // Joins by the game's id rather than its index, so the request does not depend on positions in
    // the listing. Moving the id out is fine, as `target` is not read again.
    actions.emplace_back(JoinListedGame{std::move(*target)});
  } else if (refresh) {
    // Refresh works without a player name, so no save goes before it.
    actions.emplace_back(RefreshLobby{});
  }
  return actions;
}

}  // namespace zk::multiplayer_screen
