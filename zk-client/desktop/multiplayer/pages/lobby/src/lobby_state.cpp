// The per-frame lobby copy of the network game's pages.
#include "zk/multiplayer_lobby/lobby_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <variant>

#include "zk/formats/team_record.h"
#include "zk/multiplayer/lobby_setup_share.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/network_game.h"

namespace zk::multiplayer_lobby {
namespace {

// Builds a fresh copy of the current lobby on each call, so the page can draw without reaching
// into the network objects. The lobby variant picks the path: a hosted lobby is read directly,
// while a joined one is read through the host's view, which may not have arrived yet. Both paths
// share the helpers for member rows, chat and setup, and nothing here writes back to the state.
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

// Without a share the page keeps its default setup, digest and team names; the rest of the lobby
// is still filled in.
void take_setup(const std::optional<multiplayer::SharedLobbySetup>& share, LobbyPageState& page) {
  if (!share) return;
  page.setup = share->setup;
  page.setup_digest = share->digest;
  page.team_names = share->team_names;
}

}  // namespace

std::optional<LobbyPageState> lobby_page_state(const multiplayer::MultiplayerState& state) {
  if (multiplayer::network_game_state(state) != multiplayer::NetworkGameState::Lobby) return std::nullopt;
  const std::optional<multiplayer::SharedLobbySetup> share = multiplayer::current_lobby_setup_share(state);
  LobbyPageState page;
  if (const auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby)) {
    page.members = member_entries(host->members);
    page.team_slots = host->slots;
    copy_chat(host->chat, page);
    page.start_blocker = network_host::start_blocker(*host);
    take_setup(share, page);
    page.local_member = net::kHostPeer.value;
    page.is_host = true;
    // The host always comes first in its own member list.
    page.local_ready = !page.members.empty() && page.members.front().ready;
    page.starting = host->started;
    return page;
  }
  if (const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby)) {
    // The id must be set before the search below, which compares against it. It keeps its default
    // while there is no endpoint or the endpoint has no id.
    if (member->endpoint)
      if (const std::optional<net::PeerId> own = member->endpoint->local_peer())
        page.local_member = own->value;
    if (member->view) {
      page.members = member_entries(member->view->members);
      page.team_slots = member->view->slots;
    }
    take_setup(share, page);
    copy_chat(member->chat, page);
    const auto local =
        std::find_if(page.members.begin(), page.members.end(),
                     [&](const LobbyMemberEntry& entry) { return entry.member_id == page.local_member; });
    // Zero counts as having no id yet, so an entry with id 0 never lends its ready mark. The end
    // check covers a view that is absent or does not list this member.
    page.local_ready = page.local_member != 0 && local != page.members.end() && local->ready;
    // The host's view says its match started: a member that came in while it runs only watches
    // until the match takes it in, and the host ignores its slot picks and Ready meanwhile.
    page.starting = member->started.has_value() || (member->view && member->view->started);
    return page;
  }
  return std::nullopt;
}

}  // namespace zk::multiplayer_lobby
