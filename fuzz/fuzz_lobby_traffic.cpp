// Lobby traffic from peers that follow no rules: the input is a sequence of records, each a byte that
// names the receiving side and the sender, a 16-bit length and that many bytes taken as a lobby
// message. The host's lobby takes them from members (a join request admits its sender, as the join
// handling would), a member's lobby takes them as if from the host. Whatever arrives, the host keeps
// at most 8 members, every held slot names a member, the slot and reservation lists stay parallel,
// and a member's Setup part store never holds more than 86 parts.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/net/chat.h"
#include "zk/net/lobby_message.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_transport/transport_cell.h"

using namespace zk;

namespace {

// Calls the lobby handlers directly, with no tick, clock or event queue between the input and the
// lobbies. Each record is decoded, routed by its head byte and checked before the next is read, so
// a broken rule shows at the record that broke it. The endpoint here only takes sends: it delivers
// nothing, and the host and member lobbies never exchange messages. Both lobbies live for the
// whole input, so state builds up from record to record.
class SinkEndpoint final : public network_transport::SessionEndpoint {
 public:
  explicit SinkEndpoint(net::PeerId own) : own_(own) {}
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return own_; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId> target, std::uint8_t,
                                                              base::Bytes bytes) override {
    require(bytes.size() <= net::kMaxNetworkMessageBytes);
    // A send aimed at peer 9 fails, and peer 9 can be admitted like other senders, so the lobby
    // code also meets a member it cannot reach. A send without a target still succeeds.
    if (target && target->value == 9)
      return std::unexpected(net::TransportError::peer_not_connected(*target));
    return {};
  }
  [[nodiscard]] std::expected<void, net::TransportError> receive(std::vector<net::TransportEvent>&) override {
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}

 private:
  net::PeerId own_;
};

network_lobby::NetworkSetup small_setup() {
  network_lobby::NetworkSetup setup;
  setup.landscape_path = "Data/Land.lnd";
  setup.sprite_archive_path = "Data/Sprites.dir";
  setup.team_settings = {3, 3, 3, 3, 0, 0, 0, 0, 3};
  return setup;
}

void check_host(const network_host::HostLobby& lobby) {
  require(lobby.members.size() <= net::kMaxLobbyMembers);
  require(!lobby.members.empty() && lobby.members[0].id == net::kHostPeer);
  require(lobby.slots.size() <= net::kMaxTeamSlots && lobby.reservations.size() == lobby.slots.size());
  // The list of member entries has a bound of its own, apart from the member count.
  require(lobby.entries.size() <= net::kMaxMemberEntries);
  for (const net::TeamSlot& slot : lobby.slots) {
    require(slot.kind <= net::kMemberSlot);
    if (slot.kind == net::kMemberSlot) require(network_host::find_member(lobby, slot.owner) != nullptr);
  }
  for (const network_host::OfferedTeamsEntry& offer : lobby.offered_teams)
    require(offer.teams.size() <= net::kMaxOfferedTeams &&
            network_host::find_member(lobby, offer.member) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  network_host::HostLobby host =
      network_host::make_host_lobby(std::make_unique<SinkEndpoint>(net::kHostPeer), "Host");
  host.teams_per_player = 2;
  std::vector<network_host::SetupTeamEntry> teams = {{0, 0}, {0, 0}, {1, 0}, {0, 0}};
  // The setup has to be accepted before the first record, since the slots that the picks refer to
  // come from it.
  require(network_host::host_apply_setup(host, small_setup(), teams).has_value());
  network_host::MemberLobby member =
      network_host::make_member_lobby(std::make_unique<SinkEndpoint>(net::PeerId{2}), "Member");

  base::ByteReader in(base::Bytes(data, size));
  while (true) {
    auto head = in.read_u8();
    auto length = in.read_u16_le();
    // Head and length are both needed, so one or two stray bytes at the end finish the run.
    if (!head || !length) break;
    // Cutting the length to the bytes left lets a truncated last record still be tried: 40 with 12
    // remaining takes 12.
    auto bytes = in.take(std::min<std::size_t>(*length, in.remaining()));
    if (!bytes) break;
    const net::PeerId sender{static_cast<std::uint32_t>(*head & 0x0F)};
    auto message = net::decode_lobby_message(*bytes);
    // The record's bytes are already taken, so the next read starts at the following head.
    if (!message) continue;
    // The sender is passed on as it stands, so the member also gets messages from peers other than
    // the host.
    if ((*head & 0x80) != 0) {
      network_host::handle_host_message(member, sender, *message);
      require(member.setup_parts.parts.size() <= net::kMaxSetupParts);
      continue;
    }
    // Joins are matched before the 0x40 bit is looked at, so a join with that bit set never
    // removes its sender. A join that fails the conditions below is dropped, not passed on to the
    // member message handler.
    if (const auto* join = std::get_if<net::JoinRequest>(&*message)) {
      // Ids 0 and 1 are kept out, a current member is not admitted twice, and a full lobby takes
      // nobody.
      if (sender.value >= 2 && network_host::find_member(host, sender) == nullptr &&
          host.members.size() < 8) {
        // A name that cannot be normalised becomes "Player", so a bad name alone does not stop the
        // admission.
        auto name = net::normalise_network_field(join->name);
        (void)network_host::admit_member(
            host, net::LobbyMember{name.value_or("Player"), sender, false, join->nation});
      }
    } else if ((*head & 0x40) != 0) {
      (void)network_host::remove_member(host, sender);
    } else {
      (void)network_host::handle_member_message(host, sender, *message);
    }
    // Reached only by records for the host; those for the member have already gone on to the next
    // round.
    check_host(host);
  }
  // Checks the starting state as well when the input holds no usable record.
  check_host(host);
  require(member.setup_parts.parts.size() <= net::kMaxSetupParts);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  const auto record = [](std::vector<std::uint8_t>& seed, std::uint8_t head,
                         const net::LobbyMessage& message) {
    auto bytes = net::encode_lobby_message(message);
    if (!bytes) return;
    seed.push_back(head);
    seed.push_back(static_cast<std::uint8_t>(bytes->size()));
    seed.push_back(static_cast<std::uint8_t>(bytes->size() >> 8));
    seed.insert(seed.end(), bytes->begin(), bytes->end());
  };
  std::vector<std::uint8_t> lobby;
  // With the host there is room for seven of these eight peers, so once 2 to 8 are in, peer 9
  // meets a full lobby.
  for (std::uint8_t peer = 2; peer <= 9; ++peer)
    record(lobby, peer, net::JoinRequest{27, "Player", 3, std::nullopt});
  record(lobby, 2, net::PickSlot{3});
  record(lobby, 3, net::PickSlot{1});
  record(lobby, 3, net::ReleaseSlot{1});
  record(lobby, 4, net::SetReady{2, {}, true});
  record(lobby, 5, net::MemberText{net::PeerId{5}, "hello"});
  // The text names peer 6 but comes from peer 5, so the claimed id and the real sender differ.
  record(lobby, 5, net::MemberText{net::PeerId{6}, "not mine"});
  record(lobby, 6, net::OfferedTeams{{std::vector<std::uint8_t>(412, 'a')}});
  record(lobby, 7, net::OwnEntry{net::MemberEntry{{}, "Game", "enet://1.2.3.4:5", 1, 4}});
  record(lobby, 8, net::Leave{});
  // The 0x40 bit asks for removal of peer 3. The message is there because a record must decode to
  // get that far; its content is not used.
  record(lobby, 0x40 | 3, net::Leave{});
  seeds.push_back(lobby);

  std::vector<std::uint8_t> member;
  net::LobbyView view;
  view.revision = 3;
  view.members = {{"Host", net::kHostPeer, false, 0}, {"Member", net::PeerId{2}, false, 0}};
  view.slots = {{net::kMemberSlot, net::kHostPeer}, {net::kFreeSlot, {}}};
  view.setup_size = 20;
  // 0x81 is the member side with sender 1.
  record(member, 0x81, net::View{view});
  record(member, 0x81, net::SetupPart{{}, 0, 86, {1, 2, 3}});
  // This part gives 2 where the one before gave 86, so the store meets parts that disagree.
  record(member, 0x81, net::SetupPart{{}, 1, 2, {4}});
  record(member, 0x81, net::Accepted{{1}, 3});
  record(member, 0x81, net::MemberText{net::PeerId{2}, "hi"});
  record(member, 0x81, net::JoinRefused{net::JoinRefusal::WrongPassword});
  // The same acceptance as above, now from peer 2, the member's own id.
  record(member, 0x82, net::Accepted{{1}, 3});
  seeds.push_back(member);
  return seeds;
}
