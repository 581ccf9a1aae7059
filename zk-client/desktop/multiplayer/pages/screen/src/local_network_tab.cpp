// The Local network tab: hosting on this computer, joining by address, the games the local-network
// browser heard and the players present on the network.
#include "screen_tabs.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "zk/base/decimal_seed.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/servers.h"
#include "zk/multiplayer_pages/game_list.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/multiplayer_pages/player_fields.h"
#include "zk/multiplayer_pages/row_list.h"
#include "zk/multiplayer_tick/local_network.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/network_lan/lan_discovery.h"
#include "zk/platform/net_socket.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"

namespace zk::multiplayer_screen {

namespace {

using multiplayer::MultiplayerState;
using multiplayer_pages::multiplayer_action_button;

// Used as the one row of the games list when no game has been heard and the browser reports no
// error; an error text takes its place.
constexpr std::string_view kLookingOnTheNetwork =
    "Looking for games on the local network. You can also join by the host's address below.";
constexpr std::string_view kNobodyNearby = "Other players on the local network appear here.";

// A game counts only when it is open and both its protocol version and its rules revision equal
// this program's own. The same test marks the row in the list and decides whether Join A Game gets
// an address, so the two agree about a listed game.
[[nodiscard]] bool compatible(const network_lan::LanGame& game) {
  return game.open && game.protocol_version == network_discovery::kLobbyProtocolVersion &&
         game.rules_revision == network_discovery::kLobbyRulesRevision;
}

// Builds the rows of the Players nearby list anew each frame: first the names or the single
// message from the local network, then the presence log. Names and a message exclude each other,
// since they are alternatives of one variant.
[[nodiscard]] std::vector<multiplayer_pages::MultiplayerListRow> nearby_rows(const MultiplayerState& state) {
  std::vector<multiplayer_pages::MultiplayerListRow> rows;
  const multiplayer_tick::PlayersNearby nearby = multiplayer_tick::local_network_player_names(state);
  // Names carry true in the last field of the row; the message, the log lines and the fallback
  // carry false, which keeps real players distinct from mere text.
  if (const auto* names = std::get_if<multiplayer_tick::PlayersNearby::Names>(&nearby.contents)) {
    for (const std::string& name : names->names) rows.push_back({name, false, true});
  } else if (const auto* message = std::get_if<multiplayer_tick::PlayersNearby::Message>(&nearby.contents)) {
    rows.push_back({message->text, false, false});
  }
  // The log is walked backwards, so the entry appended last stands first under the names.
  for (auto line = state.lan_presence_log.rbegin(); line != state.lan_presence_log.rend(); ++line)
    rows.push_back({*line, false, false});
  // This text appears only if there is no name, no message and no log line; a single log line is
  // enough to suppress it.
  if (rows.empty()) rows.push_back({std::string(kNobodyNearby), false, false});
  return rows;
}

}  // namespace

// Draws the tab and returns what the player asked for without applying it. The state is read only
// through a const reference, while the text fields edit the drafts in place. A frame can return a
// new sort column, a new selection and one network operation together, in that order.
ScreenActions local_network_tab(const MultiplayerScreenDesk& desk, multiplayer::TypedDrafts& drafts,
                                ui::Ui& ui, ui::Vec2 origin) {
  const MultiplayerState& state = desk.state;
  ScreenActions actions;
  // Hosting and both ways of joining need a player name; Refresh does not.
  const bool named = !state.player_name.empty();
  const ui::FontId font = frontend_controls::style_font(ui);

  frontend_controls::original_group_frame(ui, at(origin, 10.0F, 118.0F, 240.0F, 140.0F), "Host a game", font);
  (void)frontend_controls::original_label_str(ui, at(origin, 22.0F, 136.0F, 36.0F, 14.0F), "Port");
  (void)multiplayer_pages::multiplayer_text_field(ui, at(origin, 60.0F, 132.0F, 70.0F, 22.0F),
                                                  "multiplayer-port", "Port", drafts.game_port_text, true, 5);
  const bool create =
      multiplayer_action_button(ui, at(origin, 22.0F, 162.0F, 216.0F, 24.0F), "Create a Game", named,
                                "Host on this computer. Players on your network find it below.");
  multiplayer_pages::create_password_field(drafts, ui, origin.x, origin.y, 192.0F);

  frontend_controls::original_group_frame(ui, at(origin, 10.0F, 268.0F, 240.0F, 88.0F), "Join by address",
                                          font);
  const ui::Response address = multiplayer_pages::multiplayer_text_field(
      ui, at(origin, 22.0F, 288.0F, 216.0F, 22.0F), "multiplayer-address",
      "Host address (enet://IP:PORT or noray://SERVER/ID)", drafts.join_address_text, true, 200);
  // Enter counts only while the address field holds the focus, so an Enter meant for another
  // control does not start a join.
  const bool address_entered = ui::focused_widget(ui.context()) == address.id && enter_pressed(ui.context());
  // The trimmed copy is what the Join button tests and what is sent. The draft keeps its white
  // space, so the text does not change under the player's cursor.
  const std::string typed(base::trim_unicode_white_space(drafts.join_address_text));
  const bool join_typed =
      multiplayer_action_button(ui, at(origin, 22.0F, 320.0F, 216.0F, 24.0F), "Join", named && !typed.empty(),
                                "Join enet://IP:PORT, or noray://SERVER/ID.");

  frontend_controls::original_group_frame(ui, at(origin, 260.0F, 36.0F, 366.0F, 200.0F),
                                          "Games on your network", font);
  std::vector<multiplayer_pages::GameListRow> rows;
  // A missing browser and a browser with an empty list are treated alike. This flag also guards
  // each later use of lan_browser, which is dereferenced only when it is true.
  const bool heard = state.lan_browser && !state.lan_browser->games.empty();
  if (heard) {
    const std::vector<network_lan::LanGame>& games = state.lan_browser->games;
    // Rows are added in the order of the games, without skipping any, because a row's index is
    // used below as the index of its game.
    for (std::size_t i = 0; i < games.size(); ++i) {
      const network_lan::LanGame& game = games[i];
      rows.push_back(multiplayer_pages::game_row(game.name, game.players, game.capacity, !game.open,
                                                 game.is_protected, compatible(game),
                                                 state.lan_selected_game == i));
    }
  } else {
    // The placeholder has index 0 like a real first game, which is why a chosen row is ignored
    // later unless a game was heard.
    rows.push_back(multiplayer::placeholder_game_row(
        state.lan_browse_error ? std::string_view(*state.lan_browse_error) : kLookingOnTheNetwork));
  }
  // The list sorts a copy of the column; a header click comes back as a change.
  std::uint8_t sort_column = state.game_list_sort;
  // The selection in force once a row is chosen: the Join button follows it in the same frame.
  std::optional<std::size_t> selected = state.lan_selected_game;
  // The index is used directly on the unsorted games, whatever column the list is sorted by.
  const std::optional<std::size_t> chosen =
      multiplayer_pages::multiplayer_game_list(ui, desk.icons, at(origin, 268.0F, 50.0F, 350.0F, 150.0F),
                                               multiplayer_pages::kLanGamesListKey, rows, sort_column);
  // The list writes a header click into the local copy, so a difference from the stored column
  // means that the player changed the order.
  if (sort_column != state.game_list_sort) actions.emplace_back(SortGameLists{sort_column});
  if (chosen && heard) {
    actions.emplace_back(ChooseLocalGame{*chosen});
    selected = *chosen;
  }
  std::optional<std::string> target;
  // The stored selection is only an index and the list may have become shorter since it was made.
  // With a selection of 3 and two games left, 3 < 2 fails, no target is set and Join A Game stays
  // disabled.
  if (heard && selected && *selected < state.lan_browser->games.size()) {
    // The address joins the IP the game was heard from with the port the game itself names; the
    // sender's port is not used.
    const network_lan::LanGame& game = state.lan_browser->games[*selected];
    if (compatible(game))
      target =
          fmt::format("enet://{}",
                      platform::socket_address_text(platform::SocketAddress{game.sender.ip, game.game_port}));
  }
  const bool join_listed =
      multiplayer_action_button(ui, at(origin, 268.0F, 206.0F, 170.0F, 24.0F), "Join A Game",
                                named && target.has_value(), "Join the game selected above.");
  const bool refresh = multiplayer_action_button(ui, at(origin, 448.0F, 206.0F, 170.0F, 24.0F), "Refresh",
                                                 true, "Ask the local network for games again.");

  frontend_controls::original_group_frame(ui, at(origin, 260.0F, 246.0F, 366.0F, 110.0F), "Players nearby",
                                          font);
  const std::vector<multiplayer_pages::MultiplayerListRow> nearby = nearby_rows(state);
  (void)multiplayer_pages::multiplayer_row_list(
      ui, ui::Rect{{origin.x + 268.0F, origin.y + 260.0F}, {origin.x + 618.0F, origin.y + 348.0F}},
      "multiplayer-nearby", nearby, {}, nullptr, {});

  // At most one operation a frame, the first that applies; the name typed just before is saved first.
  if (create) {
    // The name is saved ahead of the operation because the actions form an ordered list; the same
    // pair is built in both join branches.
    actions.emplace_back(SavePlayerFields{});
    actions.emplace_back(HostGame{false});
  } else if (join_listed && target) {
    // A listed game wins over a typed address if both are asked for in one frame. The target can
    // be moved out because nothing reads it afterwards.
    actions.emplace_back(SavePlayerFields{});
    actions.emplace_back(JoinAddress{std::move(*target)});
  } else if (join_typed || (address_entered && named)) {
    actions.emplace_back(SavePlayerFields{});
    actions.emplace_back(JoinAddress{typed});
  } else if (refresh) {
    // The tick opens a new browser while the tab is shown, and so a fresh list.
    actions.emplace_back(RefreshLocalNetwork{});
  }
  return actions;
}

}  // namespace zk::multiplayer_screen
