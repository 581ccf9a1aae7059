// Lobby events from peers that follow no rules, through the multiplayer tick: the input is a
// sequence of records, each a byte that names the receiving side (the host's or a member's state),
// the kind of transport event (a packet, a connection, a disconnection, or the end of a frame) and
// the peer, then for a packet a 16-bit length and that many bytes, which need not decode. At each
// frame's end both states run the real tick. Whatever arrives, the host keeps at most 8 members,
// every held slot names a member, the slot and reservation lists stay parallel, every offer is a
// member's, and a member's Setup part store never holds more than 86 parts. A state that left its
// game starts again with a fresh one.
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
#include "zk/multiplayer_tick/multiplayer_tick.h"
#include "zk/net/lobby_message.h"
#include "zk/net/transport.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_transport/transport_cell.h"
#include "zk/platform/clock.h"

using namespace zk;

namespace {

// Queues the input's events for two separate game states and runs the real tick over them. The
// loop pushes into a side's inbound queue, the scripted transport in that side's cell hands the
// queue over when it is polled, and the checks run after both ticks. The sides never hear each
// other, because whatever either sends is dropped; the input alone decides what arrives. Once a
// side's game is idle, the side and its queue are replaced together.
constexpr std::size_t kMaxFrames = 64;
// A head byte holds the side in bit 7, the kind in bits 5 and 6 and the peer in the low four bits;
// bit 4 is ignored. For example, 0xC1 is 0x80 + 0x40 + 1, a disconnection of peer 1 as the member
// sees it.
constexpr std::uint8_t kToMember = 0x80;
constexpr std::uint8_t kPacket = 0x00;
constexpr std::uint8_t kConnect = 0x20;
constexpr std::uint8_t kDisconnect = 0x40;
constexpr std::uint8_t kFrameEnd = 0x60;

using Inbound = std::shared_ptr<std::deque<net::TransportEvent>>;

// A transport that hands over what the input says arrived and takes whatever is sent.
class ScriptedTransport final : public net::Transport {
 public:
  // The queue is shared because the transport is moved into the cell, while the input loop still
  // has to add events to it.
  ScriptedTransport(net::PeerId own, Inbound inbound) : own_(own), inbound_(std::move(inbound)) {}
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return own_; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId>, std::uint8_t,
                                                              base::Bytes bytes) override {
    // The size limit is the one thing checked on outgoing bytes. This transport then reports
    // success whatever the target, even for a peer that never connected.
    require(bytes.size() <= net::kMaxNetworkMessageBytes);
    return {};
  }
  [[nodiscard]] std::expected<void, net::TransportError> poll(std::vector<net::TransportEvent>& events,
                                                              std::size_t max_events) override {
    // Events past max_events stay in the queue for a later poll, in the order they were pushed.
    // With 10 queued and room for 4, the six newest remain.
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

// No game data: a start or a trial is refused with its sentence.
class NoDataDesktop final : public network_host::MultiplayerDesktop {
 public:
  [[nodiscard]] bool has_game_data() const override { return false; }
  [[nodiscard]] bool room_setup_changed() const override { return false; }
  [[nodiscard]] bool censor_chat() const override { return true; }
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override { return std::nullopt; }
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup&) override {
    return std::unexpected(std::string("Choose the game data folder first."));
  }
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup&) override {
    return nullptr;
  }
};

network_lobby::NetworkSetup small_setup() {
  network_lobby::NetworkSetup setup;
  setup.landscape_path = "Data/Land.lnd";
  setup.sprite_archive_path = "Data/Sprites.dir";
  setup.team_settings = {3, 3, 3, 3, 0, 0, 0, 0, 3};
  return setup;
}

// The inbound pointer is the same queue that the transport inside the state's cell reads, so the
// two must be built and replaced as a pair.
struct Side {
  multiplayer::MultiplayerState state;
  Inbound inbound;
};

// Builds a host whose lobby is already open with a setup applied. The lobby's lease is taken from
// the cell before the cell is moved into the game, so these steps cannot be swapped.
Side host_side() {
  Side side{multiplayer::new_multiplayer_state(), std::make_shared<std::deque<net::TransportEvent>>()};
  side.state.player_name = "Host";
  auto cell = network_transport::make_transport_cell(std::make_unique<ScriptedTransport>(net::kHostPeer, side.inbound));
  network_host::HostLobby lobby = network_host::make_host_lobby(
      std::make_unique<network_transport::TransportLease>(network_transport::TransportLease::observer(cell)), "Host");
  lobby.teams_per_player = 2;
  const std::vector<network_host::SetupTeamEntry> teams = {{0, 0}, {0, 0}, {1, 0}, {0, 0}};
  require(network_host::host_reset_slots_and_apply_setup(lobby, small_setup(), teams).has_value());
  // The offer repeats the setup and team list just applied to the lobby, so the two start in
  // agreement.
  side.state.room_offer = multiplayer::RoomOffer{small_setup(), teams};
  side.state.game.cell = std::move(cell);
  side.state.game.lobby = std::move(lobby);
  side.state.game.online = network_host::OnlineState::LobbyOpen;
  return side;
}

// The member starts as peer 2 in an open lobby, with no setup given to it; a view and setup parts
// reach it only as input records.
Side member_side() {
  Side side{multiplayer::new_multiplayer_state(), std::make_shared<std::deque<net::TransportEvent>>()};
  side.state.player_name = "Member";
  auto cell = network_transport::make_transport_cell(std::make_unique<ScriptedTransport>(net::PeerId{2}, side.inbound));
  side.state.game.lobby = network_host::make_member_lobby(
      std::make_unique<network_transport::TransportLease>(network_transport::TransportLease::observer(cell)), "Member");
  side.state.game.cell = std::move(cell);
  side.state.game.online = network_host::OnlineState::LobbyOpen;
  return side;
}

// Applies only while the state holds a host lobby; after the host has left there is nothing to
// check.
void check_host(const multiplayer::MultiplayerState& state) {
  const auto* lobby = std::get_if<network_host::HostLobby>(&state.game.lobby);
  if (lobby == nullptr) return;
  require(lobby->members.size() <= net::kMaxLobbyMembers);
  require(!lobby->members.empty() && lobby->members[0].id == net::kHostPeer);
  require(lobby->slots.size() <= net::kMaxTeamSlots && lobby->reservations.size() == lobby->slots.size());
  for (const net::TeamSlot& slot : lobby->slots) {
    require(slot.kind <= net::kMemberSlot);
    // The owner matters only for a member slot; for the other kinds it is not looked at.
    if (slot.kind == net::kMemberSlot) require(network_host::find_member(*lobby, slot.owner) != nullptr);
  }
  for (const network_host::OfferedTeamsEntry& offer : lobby->offered_teams)
    require(offer.teams.size() <= net::kMaxOfferedTeams && network_host::find_member(*lobby, offer.member) != nullptr);
}

void check_member(const multiplayer::MultiplayerState& state) {
  if (const auto* lobby = std::get_if<network_host::MemberLobby>(&state.game.lobby))
    require(lobby->setup_parts.parts.size() <= net::kMaxSetupParts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NoDataDesktop desktop;
  platform::ManualClock clock;
  Side host = host_side();
  Side member = member_side();
  // Both states are checked before either is replaced, so one that has just gone idle still has to
  // pass. Events left in its old queue are dropped with it.
  const auto tick = [&] {
    // Each frame moves time on by one second. A clock that gives no time counts as zero, so its
    // first tick sets it to 1 second.
    clock.set(platform::Duration{clock.now().value_or(platform::Duration{}).seconds + 1, 0});
    (void)multiplayer_tick::tick_network_game(host.state, desktop, multiplayer_tick::TickInput{.clock = &clock});
    (void)multiplayer_tick::tick_network_game(member.state, desktop, multiplayer_tick::TickInput{.clock = &clock});
    check_host(host.state);
    check_member(member.state);
    if (host.state.game.online == network_host::OnlineState::Idle) host = host_side();
    if (member.state.game.online == network_host::OnlineState::Idle) member = member_side();
  };

  base::ByteReader in(base::Bytes(data, size));
  std::size_t frames = 0;
  // The cap bounds the cost of one input: after 64 frame ends the remaining bytes are left unread.
  while (frames < kMaxFrames) {
    auto head = in.read_u8();
    if (!head) break;
    Side& side = (*head & kToMember) != 0 ? member : host;
    // Four bits give ids 0 to 15, so events can name peers that never connected or joined.
    const net::PeerId peer{static_cast<std::uint32_t>(*head & 0x0F)};
    switch (*head & 0x60) {
      case kPacket: {
        auto length = in.read_u16_le();
        // This break leaves only the switch; the loop itself ends when no further head can be
        // read.
        if (!length) break;
        // A length beyond the input is cut to what is left, so 500 with 20 bytes remaining takes
        // 20, and a mutated length can still deliver a packet.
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
      // Only 0x60 is left for this case. The side and peer bits play no part, since a frame end
      // ticks both sides.
      default:
        tick();
        ++frames;
        break;
    }
  }
  // Handles events queued after the last frame end, and gives an empty input its single tick and
  // check.
  tick();
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  // Writes the length low byte first, as read_u16_le expects: 300 bytes become 0x2C, 0x01. A
  // message that does not encode leaves the seed as it was.
  const auto record = [](std::vector<std::uint8_t>& seed, std::uint8_t head, const net::LobbyMessage& message) {
    auto bytes = net::encode_lobby_message(message);
    if (!bytes) return;
    seed.push_back(static_cast<std::uint8_t>(head | kPacket));
    seed.push_back(static_cast<std::uint8_t>(bytes->size()));
    seed.push_back(static_cast<std::uint8_t>(bytes->size() >> 8));
    seed.insert(seed.end(), bytes->begin(), bytes->end());
  };
  const auto event = [](std::vector<std::uint8_t>& seed, std::uint8_t head) { seed.push_back(head); };

  // Members connect, join, pick, offer, chat, get ready and leave, frame by frame.
  std::vector<std::uint8_t> lobby;
  // Nine peers besides the host are more than the 8 members allowed, so this seed presses on the
  // limit.
  for (std::uint8_t peer = 2; peer <= 10; ++peer) event(lobby, kConnect | peer);
  event(lobby, kFrameEnd);
  for (std::uint8_t peer = 2; peer <= 10; ++peer) record(lobby, peer, net::JoinRequest{27, "Player", 3, std::nullopt});
  // Ending the frame here lets the joins be handled before the picks, offers and chat that the
  // same peers send below.
  event(lobby, kFrameEnd);
  record(lobby, 2, net::PickSlot{3});
  record(lobby, 3, net::OfferedTeams{{std::vector<std::uint8_t>(412, 'a')}});
  record(lobby, 4, net::SetReady{2, {}, true});
  record(lobby, 5, net::MemberText{net::PeerId{5}, "hello"});
  // Spelt out by hand because record writes only what the encoder accepts: the head for peer 6,
  // the length 5 as 5 and 0, then five bytes.
  lobby.insert(lobby.end(), {static_cast<std::uint8_t>(kPacket | 6), 5, 0, 'Z', 'K', 'L', 'B', 0xFF});
  // Peer 3 goes in the same frame as its team offer, which puts the rule that a kept offer belongs
  // to a current member to the test.
  event(lobby, kDisconnect | 3);
  event(lobby, kFrameEnd);
  record(lobby, 7, net::Leave{});
  event(lobby, kFrameEnd);
  seeds.push_back(lobby);

  // The host's view, Setup parts, an undecodable message between them, a start and the end.
  std::vector<std::uint8_t> joined;
  record(joined, kToMember | 1, net::Challenge{{}, false});
  event(joined, kFrameEnd);
  net::LobbyView view;
  view.revision = 3;
  // Id 2 is the one member_side gives its transport, so the view lists the receiving side itself.
  view.members = {{"Host", net::kHostPeer, false, 0}, {"Member", net::PeerId{2}, false, 0}};
  view.slots = {{net::kMemberSlot, net::kHostPeer}, {net::kFreeSlot, {}}};
  view.setup_size = 20;
  record(joined, kToMember | 1, net::View{view});
  joined.insert(joined.end(), {static_cast<std::uint8_t>(kToMember | kPacket | 1), 5, 0, 'Z', 'K', 'L', 'B', 0xFE});
  record(joined, kToMember | 1, net::SetupPart{{}, 0, 86, {1, 2, 3}});
  event(joined, kFrameEnd);
  record(joined, kToMember | 1, net::Accepted{{1}, 3});
  record(joined, kToMember | 1, net::JoinRefused{net::JoinRefusal::NameTaken});
  // The loss of peer 1 reaches the member in the same frame as an acceptance and a refusal.
  event(joined, kToMember | kDisconnect | 1);
  event(joined, kFrameEnd);
  seeds.push_back(joined);
  return seeds;
}
