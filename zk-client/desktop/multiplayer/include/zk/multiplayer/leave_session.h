// Leaving the network game from the multiplayer state: the game takes its leave of its peers and
// becomes idle, and the fields that belonged to it are reset.
#pragma once

#include "zk/multiplayer/multiplayer_state.h"

namespace zk::multiplayer {

// The game leaves (an idle one sends nothing); the hosted game's address, join code and private
// flag, the rename retry, the joining time, the waiting lists, the own-team lists, the
// between-round page and the view of the host's Setup are forgotten;
// the lobby-service worker stops, the local-network presence socket closes and a relay join under
// way is given up (its worker drops the transport it opens).
void leave_network_session(MultiplayerState& state);

}  // namespace zk::multiplayer
