// Room traffic from peers that follow no rules, through the room pump: the input is a sequence of
// records, each a byte that names the receiving room (the host's or a member's), the kind of
// transport event (a packet, a connection, a disconnection, or the end of a frame) and the peer,
// then for a packet a 16-bit length and that many bytes, which need not decode. At each frame's end
// both rooms are pumped, and each local player sends a chat line and lists a hosted game now and
// then. Whatever arrives, the host's room stays open (its transport never fails, so nothing may
// close it), holds at most 8 members with the host first and at most 8 listings, each of a member;
// a member's room lists at most 8 games and 8 members, and closes only through the host's leave, a
// disconnection or a malformed message from the host. A member's room that closed opens again.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_tick/room_connection.h"
#include "zk/net/lobby_message.h"
#include "zk/net/session_frame.h"
#include "zk/net/transport.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_transport/transport_cell.h"

using namespace zk;

namespace {

constexpr std::size_t kMaxFrames = 64;
constexpr std::uint8_t kToMember = 0x80;
constexpr std::uint8_t kPacket = 0x00;
constexpr std::uint8_t kConnect = 0x20;
constexpr std::uint8_t kDisconnect = 0x40;
constexpr std::uint8_t kFrameEnd = 0x60;

using Inbound = std::shared_ptr<std::deque<net::TransportEvent>>;

// A transport that hands over what the input says arrived and takes whatever is sent.
class ScriptedTransport final : public net::Transport {
 public:
  ScriptedTransport(net::PeerId own, Inbound inbound) : own_(own), inbound_(std::move(inbound)) {}
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return own_; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId>, std::uint8_t,
                                                              base::Bytes bytes) override {
    require(bytes.size() <= net::kMaxNetworkMessageBytes);
    return {};
  }
  [[nodiscard]] std::expected<void, net::TransportError> poll(std::vector<net::TransportEvent>& events,
                                                              std::size_t max_events) override {
    while (!inbound_->empty() && events.size() < max_events) {
      events.push_back(std::move(inbound_->front()));
      inbound_->pop_front();
    }
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}

 private:
  net::PeerId own_;
  Inbound inbound_;
};

struct Side {
  multiplayer::MultiplayerState state;
  Inbound inbound;
};

[[nodiscard]] std::unique_ptr<network_transport::SessionEndpoint> observer_of(
    const std::shared_ptr<network_transport::TransportCell>& cell) {
  return std::make_unique<network_transport::TransportLease>(network_transport::TransportLease::observer(cell));
}

Side host_side() {
  Side side{multiplayer::new_multiplayer_state(), std::make_shared<std::deque<net::TransportEvent>>()};
  side.state.player_name = "Host";
  auto cell = network_transport::make_transport_cell(std::make_unique<ScriptedTransport>(net::kHostPeer, side.inbound));
  network_host::HostLobby lobby = network_host::make_host_lobby(observer_of(cell), "Host");
  require(network_host::set_room_password(lobby, std::string_view("secret")).has_value());
  side.state.room_connection =
      multiplayer::RoomConnection{.name = "Room", .cell = std::move(cell), .role = std::move(lobby)};
  return side;
}

Side member_side() {
  Side side{multiplayer::new_multiplayer_state(), std::make_shared<std::deque<net::TransportEvent>>()};
  side.state.player_name = "Member";
  auto cell = network_transport::make_transport_cell(std::make_unique<ScriptedTransport>(net::PeerId{2}, side.inbound));
  network_host::MemberLobby lobby = network_host::make_member_lobby(observer_of(cell), "Member");
  side.state.room_connection =
      multiplayer::RoomConnection{.name = "Room", .cell = std::move(cell), .role = std::move(lobby)};
  return side;
}

// The local player's hosted game, listed in the room when it changes.
void list_game(multiplayer::MultiplayerState& state, std::size_t frame) {
  network_discovery::ListingUpdate advert;
  advert.listing.name = "Game";
  advert.listing.players = static_cast<std::uint8_t>(frame % 9);
  advert.listing.capacity = 8;
  advert.door_open = frame % 2 == 0;
  state.published_room_advert = advert;
  state.hosted_game_address = "enet://127.0.0.1:4000";
}

void check_host(const multiplayer::MultiplayerState& state) {
  require(state.room_connection.has_value());
  const auto& lobby = std::get<network_host::HostLobby>(state.room_connection->role);
  require(lobby.members.size() <= net::kMaxLobbyMembers);
  require(!lobby.members.empty() && lobby.members[0].id == net::kHostPeer);
  require(lobby.entries.size() <= net::kMaxMemberEntries);
  for (const net::MemberEntry& entry : lobby.entries) require(network_host::find_member(lobby, entry.member) != nullptr);
  require(state.room_connection->held_events.size() <= multiplayer::kMaxHeldLobbyEvents);
}

void check_member(const multiplayer::MultiplayerState& state) {
  if (!state.room_connection) return;
  const auto& lobby = std::get<network_host::MemberLobby>(state.room_connection->role);
  require(lobby.listed_games.size() <= net::kMaxMemberEntries);
  if (lobby.view) require(lobby.view->members.size() <= net::kMaxLobbyMembers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Side host = host_side();
  Side member = member_side();
  std::size_t frames = 0;
  const auto frame = [&] {
    if (frames % 3 == 1) {
      (void)multiplayer_tick::send_room_chat(host.state, "hello");
      if (member.state.room_connection) (void)multiplayer_tick::send_room_chat(member.state, "hi");
    }
    if (frames % 5 == 2) {
      list_game(host.state, frames);
      list_game(member.state, frames);
    }
    multiplayer_tick::pump_room_connection(host.state);
    multiplayer_tick::pump_room_connection(member.state);
    check_host(host.state);
    check_member(member.state);
    if (!member.state.room_connection) member = member_side();
  };

  base::ByteReader in(base::Bytes(data, size));
  while (frames < kMaxFrames) {
    auto head = in.read_u8();
    if (!head) break;
    Side& side = (*head & kToMember) != 0 ? member : host;
    const net::PeerId peer{static_cast<std::uint32_t>(*head & 0x1F)};
    switch (*head & 0x60) {
      case kPacket: {
        auto length = in.read_u16_le();
        if (!length) break;
        auto bytes = in.take(std::min<std::size_t>(*length, in.remaining()));
        if (!bytes) break;
        side.inbound->push_back(net::TransportReceived{peer, 0, std::vector<std::uint8_t>(bytes->begin(), bytes->end())});
        break;
      }
      case kConnect:
        side.inbound->push_back(net::TransportConnected{peer, false});
        break;
      case kDisconnect:
        side.inbound->push_back(net::TransportDisconnected{peer, net::DisconnectReason::of(net::DisconnectReason::Kind::Closed)});
        break;
      default:
        frame();
        ++frames;
        break;
    }
  }
  frame();
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  const auto put = [](std::vector<std::uint8_t>& seed, std::uint8_t head, const std::vector<std::uint8_t>& bytes) {
    seed.push_back(static_cast<std::uint8_t>(head | kPacket));
    seed.push_back(static_cast<std::uint8_t>(bytes.size()));
    seed.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
    seed.insert(seed.end(), bytes.begin(), bytes.end());
  };
  const auto record = [&](std::vector<std::uint8_t>& seed, std::uint8_t head, const net::LobbyMessage& message) {
    if (auto bytes = net::encode_lobby_message(message)) put(seed, head, *bytes);
  };
  const auto frame_of = [&](std::vector<std::uint8_t>& seed, std::uint8_t head, const net::SessionMessage& message) {
    if (auto bytes = net::encode_session_frame(message)) put(seed, head, *bytes);
  };
  const auto event = [](std::vector<std::uint8_t>& seed, std::uint8_t head) { seed.push_back(head); };

  // Peers connect and join (some with a proof that cannot be right), chat, list games and leave.
  std::vector<std::uint8_t> room;
  for (std::uint8_t peer = 2; peer <= 11; ++peer) event(room, kConnect | peer);
  event(room, kFrameEnd);
  for (std::uint8_t peer = 2; peer <= 11; ++peer)
    record(room, peer, net::JoinRequest{27, "Player", 3, peer % 2 == 0 ? std::optional<net::DigestRecord>{} : std::nullopt});
  event(room, kFrameEnd);
  record(room, 2, net::MemberText{net::PeerId{2}, "hello"});
  record(room, 3, net::OwnEntry{net::MemberEntry{net::PeerId{1}, "Game", "enet://127.0.0.1:4000", 1, 8, false, true}});
  frame_of(room, 4, net::ChatRequest{net::ChatKind::Say, {}, {}, "hi all"});
  room.insert(room.end(), {static_cast<std::uint8_t>(kPacket | 5), 5, 0, 'Z', 'K', 'L', 'B', 0xFF});
  event(room, kDisconnect | 3);
  event(room, kFrameEnd);
  record(room, 6, net::Leave{});
  event(room, kFrameEnd);
  seeds.push_back(room);

  // The host's challenge, a view, listings, chat, a refusal and the end.
  std::vector<std::uint8_t> entered;
  record(entered, kToMember | 1, net::Challenge{{}, true});
  record(entered, kToMember | 1, net::Challenge{{}, false});
  event(entered, kFrameEnd);
  net::LobbyView view;
  view.members = {{"Host", net::kHostPeer, false, 0}, {"Member", net::PeerId{2}, false, 0}};
  record(entered, kToMember | 1, net::View{view});
  record(entered, kToMember | 1,
         net::MemberEntries{{net::MemberEntry{net::PeerId{1}, "Game", "enet://127.0.0.1:4000", 1, 8, false, true}}});
  frame_of(entered, kToMember | 1, net::ChatDelivery{net::ChatKind::Say, net::kHostPeer, {}, "welcome"});
  event(entered, kFrameEnd);
  record(entered, kToMember | 1, net::JoinRefused{net::JoinRefusal::WrongPassword});
  event(entered, kToMember | kDisconnect | 1);
  event(entered, kFrameEnd);
  entered.insert(entered.end(), {static_cast<std::uint8_t>(kToMember | kPacket | 1), 5, 0, 'Z', 'K', 'L', 'B', 0xFE});
  event(entered, kFrameEnd);
  seeds.push_back(entered);
  return seeds;
}
