// Hosting and joining from the multiplayer state over loopback ENet and a relay stand-in, the host's
// door and presence socket, the member list and the own teams to offer, and a whole lobby between
// two multiplayer states: host, join, password, Setup, slot, chat, ready and the host leaving.
// Every socket is on 127.0.0.1 with a port the system chooses; every wait is bounded.
#include "zk/multiplayer/hosting.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "zk/base/sha256.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/servers.h"
#include "zk/net_testkit/relay_stand_in.h"
#include "zk/network_host/join_request.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/net/session_state.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/session_operations.h"
#include "zk/network_transport/endpoint.h"
#include "zk/session_protocol/receive_pump.h"
#include "zk/platform/thread.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"

#include "loopback_lobby.h"

namespace zk::multiplayer {
namespace {

using namespace std::chrono_literals;

// A desktop with its own copy of the game-data fixture; Go! is not pressed in these tests.
class FixtureDesktop final : public network_host::MultiplayerDesktop {
 public:
  // The folder belongs to this object, so two desktops in one test do not share files.
  FixtureDesktop() { folder_.add_match_data(testkit::match_data_fixture()); }
  [[nodiscard]] bool has_game_data() const override { return true; }
  [[nodiscard]] bool room_setup_changed() const override { return false; }
  [[nodiscard]] bool censor_chat() const override { return false; }
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override { return std::nullopt; }
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup&) override {
    // A test that started a match by mistake would get this sentence back as its failure.
    return std::unexpected(std::string("Go! is not pressed here."));
  }
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup&) override {
    return nullptr;
  }

 private:
  testkit::GameFolder folder_;
};

// Frames of the tick on every state until `done` holds, at most `bound` of wall-clock time.
bool frames_until(std::vector<MultiplayerState*> states, const std::function<bool()>& done,
                  std::chrono::seconds bound = 30s) {
  // The steady clock keeps the bound right even if the system time is changed during the test.
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    // Each pass is one frame: a waiting relay join is looked at before the lobby's packets, and
    // every state has its turn before `done` is asked. `done` therefore sees a state only after at
    // least one frame.
    for (MultiplayerState* state : states) {
      (void)complete_relay_join(*state);
      handle_lobby_packets(*state);
    }
    if (done()) return true;
    // Gives the network and the worker threads time between frames without spinning.
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// Throws if the state hosts nothing, so it is called only after hosting succeeded and before
// leaving.
[[nodiscard]] network_host::HostLobby& host_lobby(MultiplayerState& state) {
  return std::get<network_host::HostLobby>(state.game.lobby);
}
// Null for a host. Callers fetch it again after frames, because the lobby it points into can be
// replaced.
[[nodiscard]] network_host::MemberLobby* member_lobby(MultiplayerState& state) {
  return std::get_if<network_host::MemberLobby>(&state.game.lobby);
}

TEST(HostNetworkGame, ADirectHostListensWithTheDoorClosedAndShowsItsAddress) {
  FixtureDesktop desktop;
  MultiplayerState state = loopback_state("Hostess");
  state.nation = 12;
  HostRequest request = three_team_request();
  // A title of blanks counts as none, which leads to the title "Hostess's game" checked below.
  request.title = "  ";
  ASSERT_EQ(host_network_game(state, desktop, request), std::nullopt) << state.status_text;
  // The port is read back from the address shown, and the expected texts are built from it, since
  // its number is not known beforehand.
  const std::uint16_t port = hosted_port(state);
  ASSERT_NE(port, 0);
  EXPECT_EQ(state.hosted_game_address, fmt::format("enet://127.0.0.1:{}", port));
  EXPECT_EQ(state.status_text,
            fmt::format("Hosting on port {} with the door closed. Click Open Door to let others join with "
                        "enet://127.0.0.1:{}",
                        port, port));
  EXPECT_EQ(network_game_state(state), NetworkGameState::Lobby);
  // This reference ends with the lobby, so nothing below uses it after leave_network_session.
  const network_host::HostLobby& lobby = host_lobby(state);
  EXPECT_FALSE(lobby.door_open);
  ASSERT_EQ(lobby.members.size(), 1U);
  EXPECT_EQ(lobby.members[0].name, "Hostess");
  EXPECT_EQ(lobby.members[0].nation, 12);
  EXPECT_EQ(lobby.game_title, "Hostess's game");
  EXPECT_EQ(lobby.slots.size(), 3U);
  EXPECT_TRUE(lobby.setup.has_value());
  ASSERT_TRUE(state.room_offer.has_value());
  EXPECT_EQ(state.room_offer->teams.size(), 3U);
  ASSERT_TRUE(state.lan_presence.has_value()) << "a local-network game answers searches";
  EXPECT_TRUE(state.lan_presence->socket.is_open());
  // The port field shows the port really bound.
  EXPECT_EQ(state.drafts.game_port_text, fmt::format("{}", port));

  // The door opens by a call of its own, because a direct host starts with it closed.
  EXPECT_EQ(set_room_door(state, true), std::nullopt);
  EXPECT_EQ(state.status_text, kDoorOpenText);
  EXPECT_TRUE(host_lobby(state).door_open);
  leave_network_session(state);
  EXPECT_FALSE(state.lan_presence.has_value());
  EXPECT_FALSE(state.hosted_game_address.has_value());
  // Once the session is left the state hosts nothing, so even closing the door is refused with the
  // text for non-hosts.
  EXPECT_EQ(set_room_door(state, false), std::string(kOnlyHostDoorText));
}

TEST(HostNetworkGame, WithoutALocalAddressTheLoopbackAddressIsShown) {
  FixtureDesktop desktop;
  MultiplayerState state = loopback_state("Hostess");
  // Replaces the loopback address that loopback_state put there, so the host has to find a usable
  // one itself.
  state.local_ip_text = std::string(kUnavailableAddress);
  ASSERT_EQ(host_network_game(state, desktop, three_team_request()), std::nullopt);
  const std::uint16_t port = hosted_port(state);
  EXPECT_EQ(state.hosted_game_address, fmt::format("enet://127.0.0.1:{}", port))
      << "never the unusable enet://Unavailable:PORT";
}

TEST(HostNetworkGame, APrivateGameOpensItsDoorAndWaitsForItsCode) {
  FixtureDesktop desktop;
  MultiplayerState state = loopback_state("Hostess");
  // A code left from an earlier game must be gone after hosting, or it would be shown for the new
  // one.
  state.join_code = "OLD";
  HostRequest request = three_team_request();
  request.private_game = true;
  // Only the ends are trimmed; the two blanks inside the title stay, as the check below shows.
  request.title = " Friday  night ";
  ASSERT_EQ(host_network_game(state, desktop, request), std::nullopt);
  EXPECT_EQ(state.status_text, kPrivateGameCreatedText);
  EXPECT_TRUE(host_lobby(state).door_open);
  EXPECT_EQ(host_lobby(state).game_title, "Friday  night");
  EXPECT_TRUE(state.hosted_game_private);
  EXPECT_FALSE(state.join_code.has_value());
}

TEST(HostNetworkGame, AnInternetGameIsPublishedAndNotAnnouncedOnTheLocalNetwork) {
  FixtureDesktop desktop;
  MultiplayerState state = loopback_state("Hostess");
  HostRequest request = three_team_request();
  // An internet game gets a lobby worker and no presence socket, the reverse of a local game's
  // announcement.
  request.internet = true;
  ASSERT_EQ(host_network_game(state, desktop, request), std::nullopt) << state.status_text;
  EXPECT_TRUE(state.lobby_worker.has_value());
  EXPECT_FALSE(state.lan_presence.has_value());
  // Hosting again in public keeps the worker; leaving stops it.
  ASSERT_EQ(host_network_game(state, desktop, request), std::nullopt) << state.status_text;
  EXPECT_TRUE(state.lobby_worker.has_value());
  leave_network_session(state);
  EXPECT_FALSE(state.lobby_worker.has_value());
  // Stopping the worker does not wait for its thread, so the test waits here, at most 20 seconds,
  // and leaves none running behind it.
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(20s));
}

TEST(HostNetworkGame, ARefusedHostLeavesThePortFreeAndThePreviousGameAsItWas) {
  // Each case is one refusal: the name and password to host with, and the exact sentence expected
  // back.
  struct Case {
    const char* what;
    std::string name;
    std::optional<std::string> password;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"a name of removed characters", "\x01\x02\x7f", std::nullopt, std::string(kChoosePlayerNameText)},
      {"a blank name", "   ", std::nullopt, std::string(kChoosePlayerNameText)},
      {"a password too long", "Hostess", std::string(65, 'p'), std::string(network_host::kPasswordTooLongText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDesktop desktop;
    MultiplayerState state = loopback_state(c.name);
    // A marker: if it is still there after the refusal, the sentence was only returned and not
    // written to the status.
    state.status_text = "before";
    HostRequest request = three_team_request();
    // A known port is needed here so that the second attempt can ask for the very same one.
    request.port = free_port();
    request.password = c.password;
    ASSERT_NE(request.port, 0);
    // The refusal has to release whatever it opened on the port; a transport left behind would
    // make the second hosting below fail.
    EXPECT_EQ(host_network_game(state, desktop, request), c.sentence);
    EXPECT_EQ(network_game_state(state), NetworkGameState::Idle);
    EXPECT_EQ(state.status_text, "before");
    // The mend: the refused transport is gone, so the port can be hosted on at once.
    state.player_name = "Hostess";
    // Name and password are both mended, so the one retry fits all three cases.
    request.password.reset();
    ASSERT_EQ(host_network_game(state, desktop, request), std::nullopt) << state.status_text;
    // The retry must get the requested port itself, not another one chosen instead.
    EXPECT_EQ(hosted_port(state), request.port);
  }
}

TEST(JoinGameByAddress, ABadAddressThenABadNameAreRefusedAndNothingOpens) {
  FixtureDesktop desktop;
  MultiplayerState host = loopback_state("Hostess");
  // A real host runs, so a member with a bad name is refused for the name and not because nobody
  // answers.
  ASSERT_EQ(host_network_game(host, desktop, three_team_request()), std::nullopt);
  const std::string address = fmt::format("enet://127.0.0.1:{}", hosted_port(host));
  struct Case {
    const char* what;
    std::string name;
    std::string address;
    std::optional<std::string> sentence;  // none: the address's own refusal
  };
  // The first case has both faults and fixes the order of the checks: the address is reported
  // before the name. The third expects no pending relay join, so the name must be checked before
  // the relay is contacted.
  const std::vector<Case> cases = {
      {"a bad address is reported first", "\x01", "ftp://127.0.0.1:1", std::nullopt},
      {"a name of removed characters", "\x01\x02", address, std::string(kChoosePlayerNameText)},
      {"a relay join with a blank name", " ", "noray://127.0.0.1:1/abc", std::string(kChoosePlayerNameText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MultiplayerState member = loopback_state(c.name);
    const std::optional<std::string> refused = join_game_by_address(member, desktop, c.address);
    ASSERT_TRUE(refused.has_value());
    // The address's own refusal is checked only by a part of its sentence.
    if (c.sentence) EXPECT_EQ(*refused, *c.sentence);
    else EXPECT_NE(refused->find("is not a join address"), std::string::npos) << *refused;
    EXPECT_EQ(network_game_state(member), NetworkGameState::Idle);
    EXPECT_FALSE(member.relay_join.has_value());
  }
}

TEST(JoinGameByAddress, AnAddressWithBlanksJoinsLikeTheTrimmedOne) {
  // The same checks run without padding and with blanks and a tab on both sides, so both spellings
  // must end alike.
  for (const char* padding : {"", "  \t"}) {
    SCOPED_TRACE(padding);
    FixtureDesktop host_desktop;
    FixtureDesktop member_desktop;
    MultiplayerState host = loopback_state("Hostess");
    ASSERT_EQ(host_network_game(host, host_desktop, three_team_request()), std::nullopt);
    // Without this the host would refuse the guest, as a direct host starts with its door closed.
    ASSERT_EQ(set_room_door(host, true), std::nullopt);
    MultiplayerState member = loopback_state("Guest");
    const std::string typed = fmt::format("{}enet://127.0.0.1:{}{}", padding, hosted_port(host), padding);
    // Success means only that the attempt began. The member is in its lobby state at once, but its
    // list stays empty until the host's view arrives.
    ASSERT_EQ(join_game_by_address(member, member_desktop, typed), std::nullopt);
    EXPECT_EQ(network_game_state(member), NetworkGameState::Lobby);
    EXPECT_EQ(member.status_text, network_transport::connecting_status_text(0));
    EXPECT_TRUE(member.join_started_at.has_value());
    // The target is kept trimmed, in the form a later retry can use.
    EXPECT_EQ(member.join_target_text, fmt::format("enet://127.0.0.1:{}", hosted_port(host)));
    EXPECT_TRUE(room_member_list(member.game).empty()) << "no view yet";
    // The host admits the guest first and the guest sees it later, through the view sent to it, so
    // the two waits stand in this order.
    ASSERT_TRUE(frames_until({&host, &member}, [&] { return host_lobby(host).members.size() == 2; }));
    ASSERT_TRUE(frames_until({&host, &member}, [&] { return room_member_list(member.game).size() == 2; }));
    const auto members = room_member_list(member.game);
    EXPECT_EQ(members[0].name, "Hostess");
    EXPECT_EQ(members[1].name, "Guest");
    // The host's list comes straight from its own lobby, with no view in between.
    EXPECT_EQ(room_member_list(host.game), host_lobby(host).members);
  }
}

// The host refuses the name: the member leaves, told to choose another name, and the rename dialog
// finds the name and the address joined, not the join field's text.
TEST(JoinGameByAddress, ARefusedNameLeavesWithTheAddressJoinedForTheRetry) {
  FixtureDesktop desktop;
  MultiplayerState host = loopback_state("Hostess");
  ASSERT_EQ(host_network_game(host, desktop, three_team_request()), std::nullopt);
  ASSERT_EQ(set_room_door(host, true), std::nullopt);
  MultiplayerState member = loopback_state("Guest");
  const std::string address = fmt::format("enet://127.0.0.1:{}", hosted_port(host));
  // The leading blank shows that the retry keeps the cleaned address, not the text as passed in.
  ASSERT_EQ(join_game_by_address(member, desktop, " " + address), std::nullopt);
  member.drafts.join_address_text = "enet://127.0.0.1:9";  // typed over meanwhile
  // The host's refusal of a name (here sent by hand: this program never sends a name the host
  // cleans to nothing).
  ASSERT_TRUE(frames_until({&host, &member}, [&] { return !host_lobby(host).peers.empty(); }));
  ASSERT_TRUE(network_host::refuse_lobby_peer(host_lobby(host), host_lobby(host).peers.front().id,
                                              net::JoinRefusal::NameTaken)
                  .has_value());
  // Both states keep running: the host has to send the refusal and the member has to receive it
  // before it can leave.
  ASSERT_TRUE(frames_until({&host, &member}, [&] { return network_game_state(member) == NetworkGameState::Idle; }));
  EXPECT_EQ(member.status_text, kRenameRetryText);
  ASSERT_TRUE(member.rename_retry.has_value());
  EXPECT_EQ(member.rename_retry->player_name, "Guest");
  // The join field now reads port 9, so this holds only if the address was stored when the join
  // began.
  EXPECT_EQ(member.rename_retry->join_address, address);
  EXPECT_EQ(host_lobby(host).members.size(), 1U);
}

// A message from the host that does not decode ends the member's handling for the frame with its
// text shown, but the game goes on and what came after it is handled in the next frame: here the
// host's leaving, which still ends the game.
TEST(MemberLobbyTraffic, AMessageThatDoesNotDecodeKeepsTheLaterEventsForTheNextFrame) {
  FixtureDesktop desktop;
  MultiplayerState host = loopback_state("Hostess");
  ASSERT_EQ(host_network_game(host, desktop, three_team_request()), std::nullopt);
  ASSERT_EQ(set_room_door(host, true), std::nullopt);
  MultiplayerState member = loopback_state("Guest");
  ASSERT_EQ(join_game_by_address(member, desktop, fmt::format("enet://127.0.0.1:{}", hosted_port(host))), std::nullopt);
  // Waits for a known status text, so that the next change of the text can only come from the
  // messages sent below.
  ASSERT_TRUE(frames_until({&host, &member}, [&] { return member.status_text == kReceivedSetupText; }));

  // Starts from a valid message and spoils one byte, so decoding fails on the type alone and not
  // on the framing.
  auto bad = net::encode_lobby_message(net::Leave{});
  ASSERT_TRUE(bad.has_value());
  (*bad)[6] = 0xFF;  // no such message type
  const net::PeerId guest = host_lobby(host).members.at(1).id;
  network_transport::SessionEndpoint& endpoint = *host_lobby(host).endpoint;
  // Sent as raw bytes, since the typed send on the next line encodes a valid message. Both go to
  // the same peer, the undecodable one first.
  ASSERT_TRUE(endpoint.send(guest, 0, base::Bytes(*bad)).has_value());
  ASSERT_TRUE(network_host::send_lobby_message(endpoint, guest, net::Leave{}).has_value());

  // Only the member's frames run from here.
  ASSERT_TRUE(frames_until({&member}, [&] { return member.status_text != kReceivedSetupText; }));
  // The wait ended in the frame that met the bad message. Had the Leave been handled in that same
  // frame, the text would already be the closing one and the game idle.
  EXPECT_NE(member.status_text, kHostClosedGameText);
  EXPECT_EQ(network_game_state(member), NetworkGameState::Lobby);
  ASSERT_TRUE(frames_until({&member}, [&] { return network_game_state(member) == NetworkGameState::Idle; }));
  EXPECT_EQ(member.status_text, kHostClosedGameText);
  // The events held back for the next frame were used up, so none can reach a later game.
  EXPECT_TRUE(member.held_lobby_events.empty());
}

TEST(JoinGameByAddress, AHostWithItsDoorClosedRefusesTheJoiner) {
  FixtureDesktop desktop;
  MultiplayerState host = loopback_state("Hostess");
  // The door is left as hosting made it, closed.
  ASSERT_EQ(host_network_game(host, desktop, three_team_request()), std::nullopt);
  MultiplayerState member = loopback_state("Guest");
  // The join call itself succeeds, because the member learns of the closed door only from the
  // host's answer some frames later.
  ASSERT_EQ(join_game_by_address(member, desktop, fmt::format("enet://127.0.0.1:{}", hosted_port(host))),
            std::nullopt);
  ASSERT_TRUE(frames_until({&host, &member}, [&] { return network_game_state(member) == NetworkGameState::Idle; }));
  EXPECT_EQ(member.status_text, net::join_refusal_text(net::JoinRefusal::DoorClosed));
  EXPECT_EQ(host_lobby(host).members.size(), 1U);
}

// The host's refusal is told as "Could not join: {refusal}." in the frame it is handled (a
// disconnect after it then ends the game with the refusal, as above).
TEST(JoinGameByAddress, ARefusalIsToldAsCouldNotJoin) {
  FixtureDesktop desktop;
  MultiplayerState host = loopback_state("Hostess");
  ASSERT_EQ(host_network_game(host, desktop, three_team_request()), std::nullopt);
  ASSERT_EQ(set_room_door(host, true), std::nullopt);
  MultiplayerState member = loopback_state("Guest");
  ASSERT_EQ(join_game_by_address(member, desktop, fmt::format("enet://127.0.0.1:{}", hosted_port(host))),
            std::nullopt);
  // The guest is fully in the lobby first, so no true refusal can mix with the one put in by hand.
  ASSERT_TRUE(frames_until({&host, &member}, [&] { return room_member_list(member.game).size() == 2; }));
  network_host::MemberLobby* lobby = member_lobby(member);
  ASSERT_NE(lobby, nullptr);
  // Only the event is placed, with no disconnect behind it, which is why the member is still in
  // its lobby after the frame.
  lobby->events.push_back(network_host::member_event::Refused{net::JoinRefusal::GameFull});
  // One direct call, not frames_until, so the text is checked right after the frame that handled
  // the event.
  handle_lobby_packets(member);
  EXPECT_EQ(member.status_text, "Could not join: the game is full.");
  EXPECT_EQ(network_game_state(member), NetworkGameState::Lobby);
  leave_network_session(member);
  leave_network_session(host);
}

TEST(JoinGameByAddress, AJoinerOfAnotherVersionIsToldSoAndSentAway) {
  FixtureDesktop desktop;
  MultiplayerState host = loopback_state("Hostess");
  ASSERT_EQ(host_network_game(host, desktop, three_team_request()), std::nullopt);
  ASSERT_EQ(set_room_door(host, true), std::nullopt);
  // A bare transport takes the joiner's place, so the test can alter the bytes of a join request
  // that a real member state would send correctly.
  auto joiner = network_transport::open_join_transport(fmt::format("enet://127.0.0.1:{}", hosted_port(host)));
  ASSERT_TRUE(joiner) << joiner.error().message();
  std::vector<net::TransportEvent> events;
  // Runs the host's frames and polls the joiner in the same loop, because the host answers only
  // while its frames run.
  const auto joiner_sees = [&](auto&& wanted) {
    return frames_until({&host}, [&] {
      (void)(*joiner)->poll(events, 64);
      return std::any_of(events.begin(), events.end(), wanted);
    });
  };
  // The host speaks first; the request is sent only once its challenge has arrived.
  ASSERT_TRUE(joiner_sees([](const net::TransportEvent& event) {
    const auto* packet = std::get_if<net::TransportReceived>(&event);
    // The packet must decode before the decoded value is dereferenced; && stops at a message that
    // does not.
    return packet != nullptr && net::decode_lobby_message(packet->bytes).has_value() &&
           std::holds_alternative<net::Challenge>(*net::decode_lobby_message(packet->bytes));
  }));
  auto request = net::encode_lobby_message(net::JoinRequest{network_host::kMemberCompatibility, "Old", 0, {}});
  ASSERT_TRUE(request);
  (*request)[4] = static_cast<std::uint8_t>((*request)[4] - 1);  // an older protocol version
  // Goes out as raw bytes, since the changed version byte must reach the host as it is.
  ASSERT_TRUE((*joiner)->send(net::kHostPeer, 0, base::Bytes(*request)));
  // Drops what came before the request, so the refusal waited for next can only be an answer to
  // it.
  events.clear();
  ASSERT_TRUE(joiner_sees([](const net::TransportEvent& event) {
    const auto* packet = std::get_if<net::TransportReceived>(&event);
    if (packet == nullptr) return false;
    auto message = net::decode_lobby_message(packet->bytes);
    // A message that does not decode gives null here and is passed over, not treated as a failure.
    const auto* refused = message ? std::get_if<net::JoinRefused>(&*message) : nullptr;
    return refused != nullptr && refused->reason == net::JoinRefusal::VersionMismatch;
  }));
  // A refusal alone is not enough: the host must also end the connection, and afterwards keep
  // neither a member nor a waiting peer.
  ASSERT_TRUE(joiner_sees(
      [](const net::TransportEvent& event) { return std::holds_alternative<net::TransportDisconnected>(event); }));
  EXPECT_EQ(host_lobby(host).members.size(), 1U);
  EXPECT_TRUE(host_lobby(host).peers.empty());
}

TEST(JoinGameByAddress, ARelayJoinCompletesFromItsWorkerWhileFramesGoOn) {
  auto stand_in = net_testkit::RelayStandIn::start(net_testkit::RelayStandInOptions{});
  ASSERT_TRUE(stand_in) << stand_in.error();
  FixtureDesktop desktop;
  MultiplayerState host = loopback_state("Hostess");
  host.relay_server_text = fmt::format("127.0.0.1:{}", (*stand_in)->tcp_port());
  host.relay_registrar_port = (*stand_in)->registrar_port();
  // Declared outside the block so that it outlives the contact, which is destroyed when the block
  // ends.
  std::optional<relay_client::RelayRegistration> registration;
  {
    // The contact runs beside the test and is polled without blocking, as a frame would do it.
    auto contact = network_transport::start_relay_contact(host.relay_server_text, host.relay_registrar_port);
    ASSERT_TRUE(contact);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!registration && std::chrono::steady_clock::now() < deadline) {
      auto got = contact->try_receive();
      if (auto* answer = std::get_if<network_transport::RelayContactAnswer>(&got)) {
        // Alternative 0 is the registration; alternative 1 is a sentence saying what failed,
        // printed if the check does not hold.
        ASSERT_EQ(answer->index(), 0U) << std::get<1>(*answer);
        registration = std::move(std::get<0>(*answer));
      }
      // A disconnected channel can bring no answer any more, so the test fails at once and does
      // not wait out the 20 seconds.
      ASSERT_FALSE(std::holds_alternative<platform::ChannelDisconnected>(got));
      std::this_thread::sleep_for(1ms);
    }
  }
  ASSERT_TRUE(registration.has_value());
  ASSERT_EQ(host_network_game(host, desktop, three_team_request(), std::move(registration)), std::nullopt);
  ASSERT_TRUE(host.hosted_game_address.has_value());
  const std::string code = *host.hosted_game_address;
  EXPECT_TRUE(code.starts_with(fmt::format("noray://127.0.0.1:{}/", (*stand_in)->tcp_port()))) << code;
  EXPECT_EQ(host.status_text,
            fmt::format("Hosting with the door closed. Click Open Door to let others join with {}", code));
  ASSERT_EQ(set_room_door(host, true), std::nullopt);

  MultiplayerState member = loopback_state("Guest");
  // The member's own relay text stays at the quiet port, since the code already names the relay to
  // contact; only the registrar's port has to be set.
  member.relay_registrar_port = (*stand_in)->registrar_port();
  // Returns while the relay is still being asked. The game stays idle with a pending join, and the
  // lobby appears in a later frame.
  ASSERT_EQ(join_game_by_address(member, desktop, " " + code + " "), std::nullopt);
  EXPECT_EQ(member.status_text, kContactingRelayText);
  EXPECT_TRUE(member.relay_join.has_value());
  EXPECT_EQ(network_game_state(member), NetworkGameState::Idle) << "nothing waits in the frame";
  std::size_t frames_while_waiting = 0;
  ASSERT_TRUE(frames_until(
      {&host, &member},
      [&] {
        // Counted after the frame had its chance to complete the join, so each count is a frame
        // that went by while the worker was still busy.
        if (member.relay_join) ++frames_while_waiting;
        return network_game_state(member) == NetworkGameState::Lobby;
      },
      40s));
  // At least one such frame proves that the join did not block the loop.
  EXPECT_GT(frames_while_waiting, 0U);
  EXPECT_EQ(member.join_target_text, code) << "the address joined, without the blanks typed around it";
  ASSERT_TRUE(frames_until({&host, &member}, [&] { return room_member_list(member.game).size() == 2; }, 40s));
  leave_network_session(member);
  // Leaving clears the target, so nothing of this address stays for a later join.
  EXPECT_EQ(member.join_target_text, "");
  leave_network_session(host);
  // The relay join ran on a worker, so the test waits until no detached thread is left before the
  // program goes on.
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(20s));
}

TEST(OpenLocalPresenceSocket, OpensWithAFreshIdentityOrSaysWhereItFailed) {
  // Port 0 gives each socket a port of its own, so the two differ in more than their ids and
  // neither depends on sharing.
  auto first = open_local_presence_socket(loopback(0));
  auto second = open_local_presence_socket(loopback(0));
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(first->instance_id, second->instance_id);
  // A second copy hosting on this computer shares the port; one that keeps its port to itself is
  // named in words.
  auto taken = first->socket.local_address();
  ASSERT_TRUE(taken);
  // Opens the exact address the first socket still holds, and must succeed.
  auto sharing = open_local_presence_socket(*taken);
  ASSERT_TRUE(sharing) << sharing.error();
  EXPECT_EQ(sharing->socket.local_address().value(), *taken);
  // A plain bind, made without the presence socket's help, stands for a program that does not
  // share its port.
  auto owner = platform::UdpSocket::bind(loopback(0));
  ASSERT_TRUE(owner);
  const platform::SocketAddress held = owner->local_address().value();
  auto refused = open_local_presence_socket(held);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "another Pelmora on this computer already answers on port " + std::to_string(held.port));
}

TEST(RoomTitle, TheCleanedTitleOrThePlayersGame) {
  EXPECT_EQ(room_title("  Friday ", "Ann"), "Friday");
  // Blanks and a control character clean to nothing, so the player's name is used, trimmed as
  // well.
  EXPECT_EQ(room_title(" \x01 ", "  Ann "), "Ann's game");
  EXPECT_EQ(room_title("", "Bo"), "Bo's game");
}

TEST(SelectOwnOfferedTeams, OnlyTheMembersSlotsOfTheHostsOwnSetup) {
  FixtureDesktop desktop;
  MultiplayerState host = loopback_state("Hostess");
  HostRequest request = three_team_request();
  // Four numbered records make the teams distinguishable, so a wrong pick shows up as different
  // bytes.
  request.room_setup.team_pool = testkit::write_numbered_team_pool(4);
  // Entry i names the pool record for slot i: slot 0 uses record 3, slot 1 record 1 and slot 2
  // record 0. The guest will hold slot 1, so it should offer record 1.
  request.room_setup.team_selection = {3, 1, 0, -1, -1, -1};
  ASSERT_EQ(host_network_game(host, desktop, request), std::nullopt);
  ASSERT_EQ(set_room_door(host, true), std::nullopt);
  MultiplayerState member = loopback_state("Guest");
  EXPECT_EQ(select_own_offered_teams(member, request.room_setup), std::nullopt) << "not in a game";
  ASSERT_EQ(join_game_by_address(member, desktop, fmt::format("enet://127.0.0.1:{}", hosted_port(host))),
            std::nullopt);
  EXPECT_EQ(select_own_offered_teams(member, request.room_setup), std::nullopt) << "no view yet";
  // Two members in the guest's list mean its view has arrived, and the selection needs that view
  // to know the guest's slots.
  ASSERT_TRUE(frames_until({&host, &member}, [&] { return room_member_list(member.game).size() == 2; }));

  const auto own = select_own_offered_teams(member, request.room_setup);
  ASSERT_TRUE(own.has_value());
  ASSERT_EQ(own->size(), 1U) << "the member holds slot 1 alone";
  const std::vector<std::uint8_t>& pool = *request.room_setup.team_pool;
  // Records are 412 bytes long, so record 1 is bytes 412 up to 824, the end not included.
  EXPECT_EQ((*own)[0], std::vector<std::uint8_t>(pool.begin() + 412, pool.begin() + 2 * 412)) << "record 1";

  // Only the seed differs. Teams are still withheld, because the slots belong to the host's Setup
  // and not to this one.
  network_lobby::NetworkSetup other = request.room_setup;
  other.seed = 99;
  other.seed_present = true;
  EXPECT_EQ(select_own_offered_teams(member, other), std::nullopt) << "another Setup than the host's";
  network_lobby::NetworkSetup no_pool = request.room_setup;
  // Without a pool there are no records to take, even though the selection still names some.
  no_pool.team_pool.reset();
  EXPECT_EQ(select_own_offered_teams(member, no_pool), std::nullopt);
}

// The whole lobby between two states: the member answers the host's password, receives the Setup,
// moves to another slot, chats and gets ready; then the host leaves.
TEST(LobbyEndToEnd, APasswordGameOnLoopbackFromJoinToTheHostLeaving) {
  const auto started = std::chrono::steady_clock::now();
  FixtureDesktop host_desktop;
  FixtureDesktop member_desktop;
  MultiplayerState host = loopback_state("Hostess");
  HostRequest request = three_team_request();
  // The blanks around it are deliberate: the guest types "open sesame" without them and must still
  // get in.
  request.password = "  open sesame ";
  ASSERT_EQ(host_network_game(host, host_desktop, request), std::nullopt) << host.status_text;
  ASSERT_EQ(set_room_door(host, true), std::nullopt);

  MultiplayerState member = loopback_state("Guest");
  ASSERT_EQ(join_game_by_address(member, member_desktop, fmt::format("enet://127.0.0.1:{}", hosted_port(host))),
            std::nullopt);
  // The guest is connected at this point but not admitted; the host's member count stays at one
  // until the password is accepted.
  ASSERT_TRUE(frames_until({&host, &member}, [&] { return member.status_text == kGameNeedsPasswordText; }));
  EXPECT_EQ(host_lobby(host).members.size(), 1U) << "nobody is in before the password";
  network_host::MemberLobby* lobby = member_lobby(member);
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(network_host::submit_join_password(*lobby, "open sesame").has_value());

  ASSERT_TRUE(frames_until({&host, &member}, [&] { return member.status_text == kReceivedSetupText; }));
  // Fetched again, since the frames in between may have changed the lobby behind the old pointer.
  lobby = member_lobby(member);
  ASSERT_NE(lobby, nullptr);
  ASSERT_TRUE(lobby->setup.has_value());
  EXPECT_EQ(*lobby->setup, *host_lobby(host).setup);
  // The Setup can arrive before the view, so the view gets its own wait before anything reads it.
  ASSERT_TRUE(frames_until({&host, &member}, [&] { return member_lobby(member)->view.has_value(); }));
  // The host is member 0, so the guest is member 1; its id is what the slot checks compare with.
  const net::PeerId guest = host_lobby(host).members.at(1).id;
  EXPECT_EQ(host_lobby(host).slots.at(1).owner, guest) << "the joiner got the first free slot";

  network_host::LobbyPageFields page;
  // Moving is a request to the host. The guest waits until its own view shows slot 2 as its own,
  // which means the host agreed and sent the change back.
  network_host::apply_lobby_actions(member.game, member_desktop, network_host::LobbyActions{.pick_slot = 2}, page);
  ASSERT_TRUE(frames_until({&host, &member}, [&] {
    const auto* view = member_lobby(member)->view ? &*member_lobby(member)->view : nullptr;
    return view != nullptr && view->slots.at(2).owner == guest;
  }));
  // The move must free the old slot, not leave the guest holding two.
  EXPECT_EQ(host_lobby(host).slots.at(1).kind, net::kFreeSlot);

  (void)network_host::drain_lobby_events(host_lobby(host));
  // The host's events were emptied just above, so any chat collected below was sent from here on.
  page.chat_draft = "hello host";
  network_host::apply_lobby_actions(member.game, member_desktop, network_host::LobbyActions{.send_chat = true}, page);
  // A draft is cleared when it was sent; one still there points to a failure, explained by the
  // page's status.
  EXPECT_TRUE(page.chat_draft.empty()) << page.status;
  std::vector<std::string> heard;
  // Draining takes the events out of the lobby, so the chats are gathered in a list that lasts
  // across the frames.
  ASSERT_TRUE(frames_until({&host, &member}, [&] {
    for (network_host::LobbyEvent& event : network_host::drain_lobby_events(host_lobby(host)))
      if (auto* chat = std::get_if<network_host::lobby_event::Chat>(&event)) heard.push_back(chat->text);
    return !heard.empty();
  }));
  // Only asks that the words are contained in the line, not that they are the whole of it.
  EXPECT_NE(heard.front().find("hello host"), std::string::npos) << heard.front();

  network_host::apply_lobby_actions(member.game, member_desktop, network_host::LobbyActions{.ready = true}, page);
  ASSERT_TRUE(frames_until({&host, &member}, [&] { return host_lobby(host).members.at(1).ready; })) << page.status;

  leave_network_session(host);
  EXPECT_EQ(network_game_state(host), NetworkGameState::Idle);
  // The host has left, so only the guest's frames run; it must learn of the leaving from what was
  // already sent.
  ASSERT_TRUE(frames_until({&member}, [&] { return network_game_state(member) == NetworkGameState::Idle; }));
  EXPECT_EQ(member.status_text, kHostClosedGameText);
  EXPECT_FALSE(member.game.cell);
  // Each wait has its own bound, and this limits their sum, so a lobby that is slow at every step
  // fails as well.
  EXPECT_LE(std::chrono::steady_clock::now() - started, 60s);
}

}  // namespace
}  // namespace zk::multiplayer

namespace zk::multiplayer {
namespace {

// A host and two members meet over loopback, each takes a slot and gets ready, the host closes the
// door and presses Go!, each member starts on the host's announcement, and every machine's session
// reaches its running match.
TEST(LobbyEndToEnd, GoFromTheLobbyStartsTheMatchOnEveryMachine) {
  const auto started = std::chrono::steady_clock::now();
  // One desktop serves all three machines, which works because it keeps no state and prepares a
  // new match on each call.
  StillMatchDesktop desktop;
  MultiplayerState host = loopback_state("Hostess");
  ASSERT_EQ(host_network_game(host, desktop, three_team_request()), std::nullopt) << host.status_text;
  ASSERT_EQ(set_room_door(host, true), std::nullopt);
  std::vector<MultiplayerState> members;
  members.push_back(loopback_state("Guest"));
  members.push_back(loopback_state("Visitor"));
  // Pointers into the vector are taken only after both members were added; adding another would
  // move the elements and leave these dangling.
  std::vector<MultiplayerState*> everyone{&host, &members[0], &members[1]};
  for (MultiplayerState& member : members)
    ASSERT_EQ(join_game_by_address(member, desktop, fmt::format("enet://127.0.0.1:{}", hosted_port(host))),
              std::nullopt);
  // Waits for the Setup and a full view on both guests, since the steps below need everyone in the
  // room.
  ASSERT_TRUE(frames_until(everyone, [&] {
    return std::all_of(members.begin(), members.end(), [](MultiplayerState& member) {
      const network_host::MemberLobby* lobby = member_lobby(member);
      return lobby != nullptr && lobby->setup && lobby->view && lobby->view->members.size() == 3;
    });
  }));
  // Three members and three slots: every position must be taken by a member before Go! can be
  // tried.
  for (const net::TeamSlot& slot : host_lobby(host).slots) EXPECT_EQ(slot.kind, net::kMemberSlot);

  network_host::LobbyPageFields page;
  // Everyone is unready and the door is open here, and the answer names the first unready player.
  // Readiness is thus reported before the door.
  EXPECT_EQ(network_host::start_network_match(host.game, desktop), "Waiting for Hostess to be ready.");
  for (MultiplayerState* state : everyone)
    network_host::apply_lobby_actions(state->game, desktop, network_host::LobbyActions{.ready = true}, page);
  // Read from the host's list, because it is the host that decides whether the match may start.
  ASSERT_TRUE(frames_until(everyone, [&] {
    const auto& all = host_lobby(host).members;
    return std::all_of(all.begin(), all.end(), [](const net::LobbyMember& member) { return member.ready; });
  })) << page.status;
  // With everyone ready, the open door is the only obstacle left.
  EXPECT_EQ(network_host::start_network_match(host.game, desktop), std::string(network_host::kCloseDoorText));
  ASSERT_EQ(set_room_door(host, false), std::nullopt);
  // Only the host's session begins with this call; the guests start theirs in the loop below.
  ASSERT_EQ(network_host::start_network_match(host.game, desktop), std::nullopt);
  EXPECT_EQ(network_game_state(host), NetworkGameState::Running);

  // Each member starts once the host's announcement arrived, then every session runs.
  const platform::SteadyMonotonicClock clock;
  // One deadline covers both loops, so the time spent on starting is taken from the time left for
  // the ticks.
  const auto deadline = std::chrono::steady_clock::now() + 40s;
  std::vector<std::string> failures;
  while (std::chrono::steady_clock::now() < deadline &&
         !std::all_of(everyone.begin(), everyone.end(), [](MultiplayerState* state) { return session_runs(*state); })) {
    for (MultiplayerState* state : everyone) {
      // Needed until a guest has its session, as the announcement that sets `started` comes in as
      // a lobby packet.
      handle_lobby_packets(*state);
      // The test for a missing session keeps a guest from starting twice, since `started` stays
      // set in later frames.
      if (auto* lobby = member_lobby(*state); lobby != nullptr && lobby->started && !state->game.session)
        if (auto refused = network_host::start_network_match(state->game, desktop)) failures.push_back(*refused);
      // Not an else branch: a session created just above is pumped in the same pass.
      if (state->game.session)
        if (auto pumped = session_protocol::pump_network_transport(*state->game.session, clock); !pumped)
          failures.push_back(net::transport_error_text(pumped.error()));
    }
    std::this_thread::sleep_for(1ms);
  }
  // The message after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  ASSERT_TRUE(failures.empty()) << failures.front();
  for (MultiplayerState* state : everyone) {
    ASSERT_TRUE(session_runs(*state)) << state->player_name;
    EXPECT_EQ(network_game_state(*state), NetworkGameState::Running);
  }

  // The match runs: each player enters its (empty) turns a little ahead, the host commits the
  // ticks, and every machine applies the same ticks with the same digests.
  std::vector<std::map<std::uint64_t, std::pair<net::DigestRecord, net::DigestRecord>>> applied(everyone.size());
  // The highest tick each machine has entered so far; empty until its first entry.
  std::vector<std::optional<std::uint64_t>> last_entry(everyone.size());
  static constexpr std::uint64_t kTicks = 40;
  // Tests the last tick alone. That every earlier one is there as well is checked after the loop.
  const auto all_applied = [&] {
    return std::all_of(applied.begin(), applied.end(), [](const auto& ticks) { return ticks.contains(kTicks); });
  };
  while (std::chrono::steady_clock::now() < deadline && failures.empty() && !all_applied()) {
    for (std::size_t i = 0; i < everyone.size(); ++i) {
      network_session::NetworkSession& session = *everyone[i]->game.session;
      if (auto pumped = session_protocol::pump_network_transport(session, clock); !pumped) {
        failures.push_back(net::transport_error_text(pumped.error()));
        continue;
      }
      network_session::LockstepCore* core = network_session::session_core(session);
      // A session without a core has no state to enter turns into, so this machine waits for the
      // next pass.
      if (core == nullptr) continue;
      const net::SessionState& state = core->records.state;
      // The first tick that can still take input: at current tick 3 with a delay of 2 it is tick
      // 5.
      const std::uint64_t announced = state.current_tick + state.configuration.input_delay;
      // Keeps entries up to two ticks past `announced` and enters no tick twice. With `announced`
      // at 5 the first pass enters 5, 6 and 7; when it reaches 6, the start is max(6, 8), so only
      // 8 is added.
      for (std::uint64_t tick = last_entry[i] ? std::max(announced, *last_entry[i] + 1) : announced;
           tick <= announced + 2; ++tick) {
        auto entry = net::make_entry(state, session.local_peer, tick, net::EntryBody{});
        if (!entry) {
          failures.push_back(entry.error().message());
          break;
        }
        // Noted before the entry is delivered, so a tick counts as entered even if the delivery
        // below fails; such a failure ends the loop anyway.
        last_entry[i] = tick;
        // Guests send their entries to the host, while the host puts its own straight into its
        // core, through the checked insert.
        if (session.local_peer != net::kHostPeer) {
          if (auto sent = network_session::send_session_message(session.endpoint, net::kHostPeer, *entry); !sent)
            failures.push_back(net::transport_error_text(sent.error()));
        } else if (auto inserted = network_session::insert_checked_entry(*core, session.local_peer, *entry);
                   !inserted) {
          failures.push_back(inserted.error().message());
        }
      }
      // Only the host turns collected entries into ticks. It does so after adding its own, so they
      // can count in the same pass.
      if (session.local_peer == net::kHostPeer)
        if (auto distributed = network_session::host_distribute_ticks(session); !distributed)
          failures.push_back(net::transport_error_text(distributed.error()));
      // Copies the records on every pass into a map that stays with the test; a tick seen again
      // just writes its entry anew.
      for (const net::TickRecord& record : core->records.tick_records)
        applied[i][record.tick] = {record.snapshot_digest, record.chained_digest};
    }
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(failures.empty()) << failures.front();
  ASSERT_TRUE(all_applied());
  // Machine 0 is the host, and each guest is compared with it. Equal digests on ticks 1 to 40 mean
  // that the machines agreed at every step, not only at the end.
  for (std::size_t i = 1; i < everyone.size(); ++i)
    for (std::uint64_t tick = 1; tick <= kTicks; ++tick) {
      // Guards the at() calls below, which would throw for a missing tick, and names the machine
      // and tick where the gap is.
      ASSERT_TRUE(applied[i].contains(tick) && applied[0].contains(tick)) << "machine " << i << " tick " << tick;
      EXPECT_EQ(applied[i].at(tick), applied[0].at(tick)) << "machine " << i << " tick " << tick;
    }
  EXPECT_LE(std::chrono::steady_clock::now() - started, 60s);
}

}  // namespace
}  // namespace zk::multiplayer
