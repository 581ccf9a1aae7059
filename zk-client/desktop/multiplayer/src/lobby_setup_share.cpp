// The lobby pages' shared copy of the installed Setup and the names of its teams.
#include "zk/multiplayer/lobby_setup_share.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <variant>

#include "zk/base/bytes.h"
#include "zk/formats/team_record.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/network_game.h"

namespace zk::multiplayer {
namespace {

// The installed Setup of the lobby with what tells one Setup from another.
struct InstalledSetup {
  // True when the local player hosts; part of the match, so a host's copy never serves a member's
  // lobby.
  bool host = false;
  // Points into the Setup held by state.game.lobby, so it is good only until the lobby changes.
  // That is why this record stays local to a call and fresh_share copies the Setup.
  const network_lobby::NetworkSetup* setup = nullptr;
  net::DigestRecord digest{};
  std::size_t encoded_size = 0;
};

// Gives nothing outside the lobby state, and nothing while the host or member lobby has no Setup
// yet. Between rounds still counts as the lobby, see network_game_state.
[[nodiscard]] std::optional<InstalledSetup> installed_setup(const MultiplayerState& state) {
  if (network_game_state(state) != NetworkGameState::Lobby) return std::nullopt;
  if (const auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby)) {
    if (!host->setup) return std::nullopt;
    return InstalledSetup{true, &*host->setup, host->setup_digest, host->setup_bytes.size()};
  }
  if (const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby)) {
    if (!member->setup) return std::nullopt;
    return InstalledSetup{false, &*member->setup, member->setup_digest, member->setup_bytes.size()};
  }
  return std::nullopt;
}

// Whether the kept copy is the installed Setup's. A Setup without a digest never matches: nothing
// would tell a changed one apart, so it is copied afresh every time.
[[nodiscard]] bool matches(const std::optional<SharedLobbySetup>& share, const InstalledSetup& installed) {
  return installed.digest != net::DigestRecord{} && share && share->host == installed.host &&
         share->digest == installed.digest && share->encoded_size == installed.encoded_size;
}

[[nodiscard]] SharedLobbySetup fresh_share(const InstalledSetup& installed) {
  // The Setup is copied in full behind a shared pointer to const, so the share outlives the
  // lobby's own Setup and copying the share later does not copy the Setup again.
  SharedLobbySetup share{installed.host, installed.digest, installed.encoded_size,
                         std::make_shared<const network_lobby::NetworkSetup>(*installed.setup),
                         setup_team_names(*installed.setup)};
  if (installed.digest == net::DigestRecord{}) share.digest = net::DigestRecord{};
  return share;
}

}  // namespace

// Names the selected teams in selection order. Negative positions are skipped without using up a
// slot, and a record that cannot be read or named gets its slot number: a selection of 3, -1, 7
// with record 7 unreadable gives the name of team 3, then "Team 2". Without a team pool the list
// is empty.
std::vector<std::string> setup_team_names(const network_lobby::NetworkSetup& setup) {
  std::vector<std::string> names;
  if (!setup.team_pool) return names;
  const base::Bytes pool(*setup.team_pool);
  for (const std::int32_t position : setup.team_selection) {
    // Must come before the cast below, which would turn a negative position into a huge index.
    if (position < 0) continue;
    const std::size_t slot = names.size();
    std::optional<std::string> name;
    if (auto record = formats::team_pool_record(pool, static_cast<std::size_t>(position)))
      name = formats::team_name_utf8(*record);
    names.push_back(name ? std::move(*name) : fmt::format("Team {}", slot + 1));
  }
  return names;
}

// Brings the stored share in line with the lobby: dropped when no Setup is installed, left alone
// while it matches, replaced otherwise.
void keep_lobby_setup_share(MultiplayerState& state) {
  const std::optional<InstalledSetup> installed = installed_setup(state);
  if (!installed) {
    state.lobby_setup_share.reset();
    return;
  }
  if (matches(state.lobby_setup_share, *installed)) return;
  state.lobby_setup_share = fresh_share(*installed);
}

// The read-only counterpart of keep_lobby_setup_share. A share made here is returned but not
// stored, so until that function has run, each call copies the Setup and decodes the names again.
std::optional<SharedLobbySetup> current_lobby_setup_share(const MultiplayerState& state) {
  const std::optional<InstalledSetup> installed = installed_setup(state);
  if (!installed) return std::nullopt;
  if (matches(state.lobby_setup_share, *installed)) return state.lobby_setup_share;
  return fresh_share(*installed);
}

}  // namespace zk::multiplayer
