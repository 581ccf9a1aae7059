// The game browser's two operations on the network state: the shown tab's listing started again,
// and a row's game joined. Both run after the frame's drawing, when the desktop applies the page's
// actions; what reaches the network runs on the multiplayer workers.
#pragma once

#include "zk/menu_online/browser_row.h"

namespace zk::multiplayer {
struct MultiplayerState;
}  // namespace zk::multiplayer
namespace zk::network_host {
class MultiplayerDesktop;
}  // namespace zk::network_host

namespace zk::menu_online {

// Internet tab: nothing while an online request is in flight; otherwise the listing is marked as
// asked for and the lobby worker lists the lobby service's games and rooms. Local network tab: an
// open discovery is closed with the games it found, and the player's presence is announced afresh,
// so the next frame's tick opens discovery again and asks the network at once.
void refresh_online_listing(multiplayer::MultiplayerState& state);

// A direct row's address becomes the typed join address and is joined; the sentence of a refusal
// replaces the status line. A lobby row's game is found and joined by its lobby id.
void join_browser_row(multiplayer::MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                      const BrowserRow& row);

}  // namespace zk::menu_online
