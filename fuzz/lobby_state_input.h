// The lobby states the lobby fuzz targets feed to the pages: a host's own lobby or a member's copy
// of the host's view, read from the fuzz input, with peer texts (names, chat lines, team names) of
// any length and bytes. A member's endpoint checks that every frame it is asked to send decodes.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_reader.h"
#include "fuzz_seeds.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net/lobby_message.h"
#include "zk/net/session_frame.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/network_game.h"
#include "zk/testkit/team_writer.h"

namespace lobby_fuzz {

using namespace zk;

// Every frame a member sends must decode: a lobby message, or a chat line as a session frame.
class CheckedEndpoint final : public network_transport::SessionEndpoint {
 public:
  explicit CheckedEndpoint(std::optional<net::PeerId> local) : local_(local) {}
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return local_; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId>, std::uint8_t,
                                                              base::Bytes bytes) override {
    require(net::decode_lobby_message(bytes).has_value() || net::decode_session_frame(bytes).has_value());
    return {};
  }
  [[nodiscard]] std::expected<void, net::TransportError> receive(std::vector<net::TransportEvent>&) override {
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}

 private:
  std::optional<net::PeerId> local_;
};

inline std::vector<net::LobbyMember> members(FuzzReader& in) {
  std::vector<net::LobbyMember> out(in.byte() % 9U);
  for (net::LobbyMember& member : out) {
    member.name = in.text();
    member.id = net::PeerId{in.byte() % 10U};
    member.ready = (in.byte() & 1U) != 0;
    member.nation = in.byte();
  }
  return out;
}

inline std::vector<net::TeamSlot> slots(FuzzReader& in) {
  std::vector<net::TeamSlot> out(in.byte() % 7U);
  for (net::TeamSlot& slot : out) slot = net::TeamSlot{in.byte() % 4U, net::PeerId{in.byte() % 10U}};
  return out;
}

inline network_lobby::NetworkSetup setup(FuzzReader& in) {
  network_lobby::NetworkSetup made;
  std::vector<testkit::TeamRecordContent> teams(in.byte() % 7U);
  for (testkit::TeamRecordContent& team : teams) team.name = in.text().substr(0, 60);
  made.team_pool = testkit::write_team_pool(teams);
  for (std::int32_t& position : made.team_selection) position = static_cast<std::int8_t>(in.byte()) % 8;
  for (std::uint8_t& setting : made.team_settings) setting = in.byte();
  return made;
}

inline void chat(FuzzReader& in, net::ChatState& log) {
  const std::size_t count = in.byte() % 65U;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string text = in.text();
    log.history.push_back(
        net::ChatLine{text, text, (in.byte() & 1U) != 0, static_cast<net::ChatKind>(in.byte() % 4U)});
  }
  log.line_counter = log.history.size();
}

// The lobby of the input's role: 1 a host's own lobby, 2 a member's, anything else none.
inline void read_lobby(FuzzReader& in, multiplayer::MultiplayerState& state) {
  const std::uint8_t role = in.byte() % 3U;
  if (role == 1) {
    state.game.lobby =
        network_host::make_host_lobby(std::make_unique<CheckedEndpoint>(net::kHostPeer), in.text());
    auto& host = std::get<network_host::HostLobby>(state.game.lobby);
    for (net::LobbyMember& member : members(in)) host.members.push_back(std::move(member));
    host.slots = slots(in);
    if ((in.byte() & 1U) != 0) host.setup = setup(in);
    chat(in, host.chat);
    host.door_open = (in.byte() & 1U) != 0;
    host.started = (in.byte() & 1U) != 0;
    host.series_locked = (in.byte() & 1U) != 0;
  } else if (role == 2) {
    const std::uint8_t own = in.byte() % 10U;
    state.game.lobby = network_host::make_member_lobby(
        std::make_unique<CheckedEndpoint>(own == 0 ? std::nullopt : std::optional(net::PeerId{own})),
        in.text());
    auto& member = std::get<network_host::MemberLobby>(state.game.lobby);
    if ((in.byte() & 1U) != 0) {
      net::LobbyView view;
      view.members = members(in);
      view.slots = slots(in);
      view.teams_per_player = in.byte();
      member.view = std::move(view);
    }
    if ((in.byte() & 1U) != 0) member.setup = setup(in);
    chat(in, member.chat);
    if ((in.byte() & 1U) != 0) member.started.emplace();
  }
}

}  // namespace lobby_fuzz
