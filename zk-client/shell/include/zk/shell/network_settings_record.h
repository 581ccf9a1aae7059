// The network game's settings as the desktop keeps them across runs: the player's name and nation
// with the connection choice, and the lobby and relay servers with their record storage.
#pragma once

#include "zk/shell/multiplayer_servers.h"
#include "zk/shell/multiplayer_settings.h"

namespace zk::shell {

struct NetworkSettingsRecord {
  MultiplayerSettingsState settings;
  MultiplayerServersState servers;
};

}  // namespace zk::shell
