// The browser's listing refreshed and its rows joined over the multiplayer state's own operations.
#include "zk/multiplayer_tick/online_listing.h"

#include <optional>
#include <string>
#include <utility>

#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"

namespace zk::multiplayer_tick {

// Turns the browser's refresh and join requests into operations on the multiplayer state: the
// local-network tab searches again at once, other tabs start a listing job, and a row is joined by
// a job for a lobby id or directly by address.
void refresh_online_listing(multiplayer::MultiplayerState& state) {
  if (state.multiplayer_tab == multiplayer::kLocalNetworkTab) {
    multiplayer::search_local_network_again(state);
    return;
  }
  // While a job is held, the refresh is dropped before anything is marked as requested.
  if (state.multiplayer_job) return;
  multiplayer::mark_lobby_refresh_requested(state);
  start_lobby_listing(state);
}

void join_browser_row(multiplayer::MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                      BrowserJoin join, const std::string& join_text) {
  if (join == BrowserJoin::ByLobbyId) {
    start_join_job(state, join_text, false);
    return;
  }
  state.drafts.join_address_text = join_text;
  multiplayer::show_refusal(state, multiplayer::join_game_by_address(state, desktop, join_text));
}

}  // namespace zk::multiplayer_tick
