// The game browser's two operations on the network state: the shown tab's listing started again,
// and a row's game joined. Both run after the frame's drawing, when the owner of the network game's
// record applies the page's actions; what reaches the network runs on the multiplayer workers.
#pragma once

#include <cstdint>
#include <string>

namespace zk::multiplayer {
struct MultiplayerState;
}  // namespace zk::multiplayer
namespace zk::network_host {
class MultiplayerDesktop;
}  // namespace zk::network_host

namespace zk::multiplayer_tick {

// How a browser row's game is reached: found by its lobby id with the lobby service, or joined
// directly at its address ("enet://…") or code.
enum class BrowserJoin : std::uint8_t { ByLobbyId, ByAddress };

// Internet tab: nothing while an online request is in flight; otherwise the listing is marked as
// asked for and the lobby worker lists the lobby service's games and rooms. Local network tab: an
// open discovery is closed with the games it found, and the player's presence is announced afresh,
// so the next frame's tick opens discovery again and asks the network at once.
void refresh_online_listing(multiplayer::MultiplayerState& state);

// A direct row's address becomes the typed join address and is joined; the sentence of a refusal
// replaces the status line. A lobby row's game is found and joined by its lobby id.
void join_browser_row(multiplayer::MultiplayerState& state, network_host::MultiplayerDesktop& desktop,
                      BrowserJoin join, const std::string& join_text);

}  // namespace zk::multiplayer_tick
