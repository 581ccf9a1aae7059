// The browser's listing refreshed and its rows joined over the multiplayer state's own operations.
#include "zk/menu_online/online_listing.h"

#include <optional>
#include <string>
#include <utility>

#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"

namespace zk::menu_online {

// Connects the browser's refresh and join choices to the multiplayer operations, with the local
// network searched directly and other listings fetched by a job. A refresh asked for while a job
// is present is dropped, not queued.
void refresh_online_listing(multiplayer::MultiplayerState& state) {
  if (state.multiplayer_tab == multiplayer::kLocalNetworkTab) {
    multiplayer::search_local_network_again(state);
    return;
  }
  if (state.multiplayer_job) return;
  multiplayer::mark_lobby_refresh_requested(state);
  multiplayer_tick::start_lobby_listing(state);
}

void join_browser_row(multiplayer::MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                      const BrowserRow& row) {
  if (row.kind == BrowserRow::Kind::LobbyGame) {
    multiplayer_tick::start_join_job(state, row.join_text, false);
    return;
  }
  // Rows other than lobby games are joined by address at once, and the result goes straight to
  // show_refusal.
  state.join_address_text = row.join_text;
  multiplayer::show_refusal(state, multiplayer::join_game_by_address(state, desktop, row.join_text));
}

}  // namespace zk::menu_online
