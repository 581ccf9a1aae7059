// The per-frame lobby copy of the network game's pages.
#include "zk/multiplayer_lobby/lobby_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <variant>

#include "zk/formats/team_record.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/network_game.h"

namespace zk::multiplayer_lobby {
namespace {

[[nodiscard]] std::vector<LobbyMemberEntry> member_entries(std::span<const net::LobbyMember> members) {
  std::vector<LobbyMemberEntry> entries;
  entries.reserve(members.size());
  for (const net::LobbyMember& member : members)
    entries.push_back(LobbyMemberEntry{member.name, member.id.value, member.ready, member.nation});
  return entries;
}

void copy_chat(const net::ChatState& chat, LobbyPageState& page) {
  page.chat_lines.assign(chat.history.begin(), chat.history.end());
  page.chat_total = chat.line_counter;
}

// The shared copy of the installed Setup: kept while the lobby holds the Setup it was made from
// (the same side, digest and encoding size), made afresh otherwise. A Setup without a digest is never
// kept, as nothing would tell a changed one apart.
[[nodiscard]] const multiplayer::SharedLobbySetup* shared_setup(
    multiplayer::MultiplayerState& state, bool host, const std::optional<network_lobby::NetworkSetup>& setup,
    const net::DigestRecord& digest, std::size_t encoded_size) {
  std::optional<multiplayer::SharedLobbySetup>& share = state.lobby_setup_share;
  if (!setup) {
    share.reset();
    return nullptr;
  }
  const bool keepable = digest != net::DigestRecord{};
  if (keepable && share && share->host == host && share->digest == digest &&
      share->encoded_size == encoded_size)
    return &*share;
  share = multiplayer::SharedLobbySetup{host, digest, encoded_size,
                                        std::make_shared<const network_lobby::NetworkSetup>(*setup),
                                        setup_team_names(*setup)};
  if (!keepable) share->digest = net::DigestRecord{};
  return &*share;
}

void take_setup(const multiplayer::SharedLobbySetup* share, LobbyPageState& page) {
  if (share == nullptr) return;
  page.setup = share->setup;
  page.setup_digest = share->digest;
  page.team_names = share->team_names;
}

}  // namespace

std::vector<std::string> setup_team_names(const network_lobby::NetworkSetup& setup) {
  std::vector<std::string> names;
  if (!setup.team_pool) return names;
  const base::Bytes pool(*setup.team_pool);
  for (const std::int32_t position : setup.team_selection) {
    if (position < 0) continue;
    const std::size_t slot = names.size();
    std::optional<std::string> name;
    if (auto record = formats::team_pool_record(pool, static_cast<std::size_t>(position)))
      name = formats::team_name_utf8(*record);
    names.push_back(name ? std::move(*name) : fmt::format("Team {}", slot + 1));
  }
  return names;
}

std::optional<LobbyPageState> apply_lobby_state(multiplayer::MultiplayerState& state) {
  if (multiplayer::network_game_state(state) != multiplayer::NetworkGameState::Lobby) {
    multiplayer::forget_lobby_setup_share(state);
    return std::nullopt;
  }
  LobbyPageState page;
  if (const auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby)) {
    page.members = member_entries(host->members);
    page.team_slots = host->slots;
    copy_chat(host->chat, page);
    page.start_blocker = network_host::start_blocker(*host);
    take_setup(shared_setup(state, true, host->setup, host->setup_digest, host->setup_bytes.size()), page);
    page.local_member = net::kHostPeer.value;
    page.is_host = true;
    // The host always comes first in its own member list.
    page.local_ready = !page.members.empty() && page.members.front().ready;
    page.starting = host->started;
    return page;
  }
  if (const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby)) {
    if (member->endpoint)
      if (const std::optional<net::PeerId> own = member->endpoint->local_peer())
        page.local_member = own->value;
    if (member->view) {
      page.members = member_entries(member->view->members);
      page.team_slots = member->view->slots;
    }
    take_setup(shared_setup(state, false, member->setup, member->setup_digest, member->setup_bytes.size()),
               page);
    copy_chat(member->chat, page);
    const auto local =
        std::find_if(page.members.begin(), page.members.end(),
                     [&](const LobbyMemberEntry& entry) { return entry.member_id == page.local_member; });
    page.local_ready = page.local_member != 0 && local != page.members.end() && local->ready;
    // The host's view says its match started: a member that came in while it runs only watches
    // until the match takes it in, and the host ignores its slot picks and Ready meanwhile.
    page.starting = member->started.has_value() || (member->view && member->view->started);
    return page;
  }
  multiplayer::forget_lobby_setup_share(state);
  return std::nullopt;
}

}  // namespace zk::multiplayer_lobby
