// The lobby pages' shared copy of the lobby's installed Setup: one immutable copy per installed
// Setup with the names of its teams, kept in the network game's record from frame to frame while the
// lobby holds the Setup of the same digest. The record's owner brings the copy up to date before the
// pages draw; a page reads it through a const record, and a copy that no longer matches the lobby's
// Setup reads as a fresh one that is not kept.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zk::network_lobby {
struct NetworkSetup;
}  // namespace zk::network_lobby

namespace zk::multiplayer {

struct MultiplayerState;
struct SharedLobbySetup;

// The names of the Setup's teams in slot order: slot k is the k-th team position the Setup fills,
// named by its record of the Setup's team pool (one character per byte up to the zero byte, or
// "Team {k+1}" when the record is missing or its name has no end). Empty without a team pool.
[[nodiscard]] std::vector<std::string> setup_team_names(const network_lobby::NetworkSetup& setup);

// The copy brought up to date: made again only when the lobby's Setup changed (the same side, digest
// and encoding size keep it; a Setup without a digest is never kept, as nothing would tell a changed
// one apart), and dropped outside a lobby or without a Setup.
void keep_lobby_setup_share(MultiplayerState& state);

// The copy of the lobby's installed Setup as it stands: the kept one while it matches, else a fresh
// one; none outside a lobby or without a Setup.
[[nodiscard]] std::optional<SharedLobbySetup> current_lobby_setup_share(const MultiplayerState& state);

}  // namespace zk::multiplayer
