// The rooms of the lobby service. Over a scripted endpoint: the host's admission checks in order, a
// peer or a member whose send fails leaves the room open for the others, malformed messages send
// their peer away; a member answers the first challenge only, takes views and listings, answers the
// password with its proof, closes with the right text and fails on a malformed message from the
// host; a hosted game waits for the member's admission before it is listed; the chat's refusals.
// Over loopback ENet through the tick: creating a room (its checks as a table), a room listed
// through the lobby directory stand-in and entered from its code, a password, public and private
// chat, a member's hosted game listed and joined from the room, leaving and the host's closing.
// Every socket is on 127.0.0.1 with a port the system chooses; every wait is bounded.
#include "zk/multiplayer_tick/room_connection.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/multiplayer_tick/multiplayer_tick.h"
#include "zk/multiplayer_tick/room_operations.h"
#include "zk/net_testkit/lobby_directory_stand_in.h"
#include "zk/net_testkit/relay_stand_in.h"
#include "zk/network_host/join_request.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/platform/thread.h"

#include "loopback_lobby.h"
#include "room_endpoint_double.h"

namespace zk::multiplayer_tick::room_tests {
namespace {

using namespace std::chrono_literals;
using multiplayer::MultiplayerState;

// Peer ids that the scripted tests give to their joiners. The host is addressed as net::kHostPeer,
// and the full-room test numbers its joiners from 2 upwards as well.
constexpr net::PeerId kSecond{2};
constexpr net::PeerId kThird{3};

// The room must be open and in the host's role: the optional is not checked here, and std::get
// throws std::bad_variant_access for a member's room. The reference points into `state`, so do not
// keep it past a pump that may close the room.
[[nodiscard]] network_host::HostLobby& host_of(MultiplayerState& state) {
  return std::get<network_host::HostLobby>(state.room_connection->role);
}
// The counterpart for a room this player has entered, with the same preconditions: an open room
// and the member's role.
[[nodiscard]] network_host::MemberLobby& member_of(MultiplayerState& state) {
  return std::get<network_host::MemberLobby>(state.room_connection->role);
}

// Builds a request that passes the version check and carries no proof. The name goes in exactly as
// given, so a test can send padding or blanks and see what the host makes of them.
[[nodiscard]] net::JoinRequest request_of(std::string name, std::uint8_t nation = 0) {
  return net::JoinRequest{.compatibility_number = network_host::kMemberCompatibility, .name = std::move(name),
                          .nation = nation, .password_proof = std::nullopt};
}

// A host room in a state of its own, with its scripted endpoint.
struct ScriptedHost {
  // The members are initialised before the constructor body runs, so scripted_host_room overwrites
  // the null `script` with the endpoint now serving the room. The pointer is a plain observer:
  // tests that close the room do not use it afterwards.
  MultiplayerState state = multiplayer::loopback_state("Hostess");
  ScriptedEndpoint* script = nullptr;
  ScriptedHost() { state.room_connection = scripted_host_room(script); }

  // The peer connects and asks to join; one pump.
  // With `prove` the request carries the proof of the room's password under the peer's challenge.
  void join(net::PeerId peer, net::JoinRequest request, bool prove = false) {
    // The join takes two pumps because the proof depends on the host's answer: the first pump
    // makes the host send its challenge, and the request can be completed only once that
    // challenge's salt is known.
    script->waiting.push_back(net::TransportConnected{peer, false});
    pump_room_connection(state);
    const auto challenges = script->sent_lobby<net::Challenge>();
    // sent_lobby returns what was sent so far, so back() is the newest challenge; with several
    // joiners, front() would give an earlier peer's salt and a proof that does not match. In a
    // room without a password `prove` changes nothing.
    if (prove && !challenges.empty() && host_of(state).password)
      request.password_proof = network_host::room_password_proof(challenges.back().second.salt, *host_of(state).password);
    script->lobby_from(peer, request);
    pump_room_connection(state);
  }
  // The last refusal sent to the peer, or none. None does not prove admission, since a peer sent
  // away without a word gives the same result, so the tests also count the members.
  [[nodiscard]] std::optional<net::JoinRefusal> refusal_to(net::PeerId peer) const {
    std::optional<net::JoinRefusal> last;
    for (const auto& [target, refused] : script->sent_lobby<net::JoinRefused>())
      if (target == peer) last = refused.reason;
    return last;
  }
};

TEST(RoomHost, AdmitsAJoinerOnlyWhenEveryCheckPasses) {
  // One row of the admission table. `send_proof` asks join() to compute the right proof from the
  // live challenge, while `forged_proof` is put into the request beforehand and stays there as
  // long as `send_proof` is false.
  struct Case {
    std::string label;
    std::optional<std::string> password;  // the room's
    net::JoinRequest request;
    bool send_proof = false;
    std::optional<net::DigestRecord> forged_proof;
    std::optional<net::JoinRefusal> refusal;  // none: admitted
    std::uint8_t nation = 0;
  };
  // Differs from an ordinary request in its compatibility number alone, so a refusal can come from
  // no other check.
  net::JoinRequest other_version = request_of("Ann");
  other_version.compatibility_number = 26;
  // The rows also fix how input is cleaned: "  Ann " is admitted as "Ann", nation 12 is kept while
  // 50 becomes 0, and a name of blanks is answered with NameTaken. No proof and a wrong proof have
  // separate refusals, so the joiner can be told which it was.
  const std::vector<Case> cases{
      {"admitted with its nation", std::nullopt, request_of("  Ann ", 12), false, std::nullopt, std::nullopt, 12},
      {"nation 50 is none", std::nullopt, request_of("Ann", 50), false, std::nullopt, std::nullopt, 0},
      {"another version", std::nullopt, other_version, false, std::nullopt, net::JoinRefusal::VersionMismatch},
      {"no proof", "secret", request_of("Ann"), false, std::nullopt, net::JoinRefusal::PasswordRequired},
      {"wrong proof", "secret", request_of("Ann"), false, net::DigestRecord{}, net::JoinRefusal::WrongPassword},
      {"right proof", "secret", request_of("Ann"), true, std::nullopt, std::nullopt},
      {"blank name", std::nullopt, request_of("   "), false, std::nullopt, net::JoinRefusal::NameTaken},
  };
  // Each row gets a fresh host, so a member admitted by one row cannot affect the name or the
  // member count in the next.
  for (const Case& each : cases) {
    ScriptedHost host;
    // The password has to be set before the join, because the challenge sent on connection already
    // says whether one is required.
    if (each.password) ASSERT_TRUE(network_host::set_room_password(host_of(host.state), *each.password));
    net::JoinRequest request = each.request;
    if (each.forged_proof) request.password_proof = each.forged_proof;
    host.join(kSecond, request, each.send_proof);
    ASSERT_TRUE(host.state.room_connection.has_value()) << each.label;
    const auto challenges = host.script->sent_lobby<net::Challenge>();
    // One challenge goes out whatever the outcome: the refusal follows the request and does not
    // replace the challenge.
    ASSERT_EQ(challenges.size(), 1u) << each.label;
    EXPECT_EQ(challenges.front().second.password_required, each.password.has_value()) << each.label;
    EXPECT_EQ(host.refusal_to(kSecond), each.refusal) << each.label;
    const std::vector<net::LobbyMember> members = multiplayer::room_member_list(*host.state.room_connection);
    // The host counts as a member and stands first, so a refusal leaves 1 and an admission makes
    // 2, with the joiner at index 1.
    ASSERT_EQ(members.size(), each.refusal ? 1u : 2u) << each.label;
    if (!each.refusal) {
      EXPECT_EQ(members[1].name, "Ann") << each.label;
      EXPECT_EQ(members[1].nation, each.nation) << each.label;
    }
  }
}

TEST(RoomHost, ANinthPlayerIsRefusedAsTheRoomIsFull) {
  ScriptedHost host;
  // Ids 2 to 8 are seven joiners, which with the host fill the eight places. Each has a name of
  // its own, so a name clash cannot be what refuses one of them.
  for (std::uint32_t id = 2; id <= 8; ++id) host.join(net::PeerId{id}, request_of(fmt::format("Player{}", id)));
  ASSERT_EQ(host_of(host.state).members.size(), 8u);
  // The request is valid in itself, so GameFull can only come from the count. The refusal must
  // also leave the eight members as they were.
  host.join(net::PeerId{9}, request_of("Late"));
  EXPECT_EQ(host.refusal_to(net::PeerId{9}), net::JoinRefusal::GameFull);
  EXPECT_EQ(host_of(host.state).members.size(), 8u);
}

// A peer that went away before its challenge could reach it does not close the room: it stays
// pending until its disconnection follows.
TEST(RoomHost, APeerWhoseChallengeCannotBeSentLeavesTheRoomOpen) {
  // Ann is admitted first so that the test can show an existing member unharmed by the failure for
  // the next peer.
  ScriptedHost host;
  host.join(kSecond, request_of("Ann"));
  // failing_peers takes the bare number, here that of kThird. It is set before the connection
  // event, because the challenge is sent while that event is handled.
  host.script->failing_peers.insert(3);
  host.script->waiting.push_back(net::TransportConnected{kThird, false});
  pump_room_connection(host.state);
  ASSERT_TRUE(host.state.room_connection.has_value());
  // The peer is still recorded although its challenge failed. Removal is left to the disconnection
  // event, so a peer is taken out in one place.
  EXPECT_EQ(host_of(host.state).peers.back().id, kThird);
  host.script->waiting.push_back(net::TransportDisconnected{kThird, net::DisconnectReason::of(net::DisconnectReason::Kind::Lost)});
  pump_room_connection(host.state);
  ASSERT_TRUE(host.state.room_connection.has_value());
  EXPECT_TRUE(std::none_of(host_of(host.state).peers.begin(), host_of(host.state).peers.end(),
                           [](const network_host::LobbyPeer& peer) { return peer.id == kThird; }));
  // The host and Ann remain: the third peer was in `peers` but had not become a member.
  EXPECT_EQ(host_of(host.state).members.size(), 2u);
}

// An operation for one member that fails ends this frame's handling with its text; the events after
// it wait, in order, for the next frame, and the room stays open.
TEST(RoomHost, AFailedSendForOneMemberKeepsTheRoomAndTheRestForTheNextFrame) {
  ScriptedHost host;
  host.join(kSecond, request_of("Ann"));
  host.join(kThird, request_of("Bob"));
  // Cleared so that the text checked below must come from the failed send and not from the two
  // joins.
  host.state.status_text.clear();
  host.script->fail_broadcasts = true;
  // Both lines are queued before the pump, so they arrive in the same frame and the failure of the
  // first decides what happens to the second.
  host.script->lobby_from(kSecond, net::MemberText{kSecond, "first"});
  host.script->lobby_from(kThird, net::MemberText{kThird, "second"});
  pump_room_connection(host.state);
  ASSERT_TRUE(host.state.room_connection.has_value());
  // The error's own text stands alone here. A failure that ends the room puts "The room failed: "
  // before it, as the failed poll test shows.
  EXPECT_EQ(host.state.status_text, net::TransportError::connection_closed().message());
  // Two events came in: the one that failed is used up, and the one behind it is held.
  EXPECT_EQ(host.state.room_connection->held_events.size(), 1u);

  host.script->fail_broadcasts = false;
  pump_room_connection(host.state);
  EXPECT_TRUE(host.state.room_connection->held_events.empty());
  const auto lines = host.script->sent_lobby<net::MemberText>();
  // "first" is not tried again, since its event was consumed by the failure. The count of one also
  // shows that the double records a broadcast as a single send, although two peers are connected.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front().second.text, "second");
}

TEST(RoomHost, AMalformedMessageSendsItsPeerAwayAndAnotherVersionIsToldSo) {
  ScriptedHost host;
  host.join(kSecond, request_of("Ann"));
  host.join(kThird, request_of("Bob"));
  // Starts from a well-formed message, so that the altered copy below differs from a valid one in
  // a single byte.
  auto bytes = net::encode_lobby_message(net::MemberText{kSecond, "hello"});
  ASSERT_TRUE(bytes.has_value());
  std::vector<std::uint8_t> other_version = *bytes;
  // Index 4 is the byte after the four letters ZKLB. A different value there is reported as
  // another version before the rest is read as a message.
  other_version[4] = 99;
  host.script->bytes_from(kSecond, other_version);
  // These bytes have the accepted start but no readable message after it, so this peer takes the
  // malformed path and not the version path.
  host.script->bytes_from(kThird, {'Z', 'K', 'L', 'B', 11, 0, 200});
  pump_room_connection(host.state);
  ASSERT_TRUE(host.state.room_connection.has_value());
  // The peers are treated differently on purpose: one with another version is told why before it
  // goes, while one that sent an unreadable message goes without a refusal. Both are sent away
  // once, in order of arrival, and the host is left as the single member.
  EXPECT_EQ(host.refusal_to(kSecond), net::JoinRefusal::VersionMismatch);
  EXPECT_EQ(host.refusal_to(kThird), std::nullopt);
  EXPECT_EQ(host.script->sent_away, (std::vector<std::optional<net::PeerId>>{kSecond, kThird}));
  EXPECT_EQ(host_of(host.state).members.size(), 1u);
}

TEST(RoomHost, AFailedPollFailsTheRoom) {
  ScriptedHost host;
  // A failed poll concerns the endpoint as a whole and not one peer, so there is nobody to send
  // away and the room itself is given up.
  host.script->fail_poll = true;
  pump_room_connection(host.state);
  EXPECT_FALSE(host.state.room_connection.has_value());
  EXPECT_EQ(host.state.status_text,
            fmt::format("The room failed: {}", net::TransportError::connection_closed().message()));
}

TEST(RoomHost, ListsItsMembersGamesAndItsOwnOnceEach) {
  ScriptedHost host;
  host.join(kSecond, request_of("Ann"));
  // The entry names its sender's peer id, and the host keeps it unchanged, as the comparison below
  // requires.
  net::MemberEntry game{kSecond, "Ann's game", "enet://127.0.0.1:4000", 1, 8, false, true};
  host.script->lobby_from(kSecond, net::OwnEntry{game});
  // An entry with a blank name is ignored. It neither adds a second listing nor replaces or
  // withdraws the good one the same member sent before it.
  host.script->lobby_from(kSecond, net::OwnEntry{net::MemberEntry{kSecond, " ", "enet://127.0.0.1:4000", 1, 8}});
  pump_room_connection(host.state);
  ASSERT_EQ(host_of(host.state).entries.size(), 1u);
  EXPECT_EQ(host_of(host.state).entries.front(), game);
  // A member admitted later receives the room's listings with its view.
  host.join(kThird, request_of("Bob"));
  // The target is compared as well as the content, because listings sent to Ann would otherwise
  // satisfy the check without Bob having received anything.
  bool listed_to_newcomer = false;
  for (const auto& [target, listings] : host.script->sent_lobby<net::MemberEntries>())
    listed_to_newcomer = listed_to_newcomer || (target == kThird && listings.entries == std::vector<net::MemberEntry>{game});
  EXPECT_TRUE(listed_to_newcomer);

  // The host's own hosted game joins the listings once; an unchanged offer sends nothing.
  host.state.hosted_game_address = "enet://127.0.0.1:5000";
  // The host's entry is put together from the address in hosted_game_address and the name, counts
  // and flags of this advert. Neither half is sent through the endpoint by the test; the pump
  // picks them up from the state.
  network_discovery::ListingUpdate advert;
  advert.listing.name = "Hostess's game";
  advert.listing.players = 2;
  advert.listing.capacity = 8;
  advert.listing.is_protected = true;
  advert.door_open = true;
  host.state.published_room_advert = advert;
  pump_room_connection(host.state);
  // Counted after the pump that published the new entry. The next pump sees the same offer and
  // must add nothing, or the room would send its listings again in every frame.
  const std::size_t sent = host.script->sent.size();
  pump_room_connection(host.state);
  EXPECT_EQ(host.script->sent.size(), sent);
  ASSERT_EQ(host_of(host.state).entries.size(), 2u);
  // The host's own entry comes before the members' entries although it was added last, so front()
  // is the right one to compare.
  const net::MemberEntry own = host_of(host.state).entries.front();
  EXPECT_EQ(own, (net::MemberEntry{net::kHostPeer, "Hostess's game", "enet://127.0.0.1:5000", 2, 8, true, true}));
  // A private game is not listed: its listing is withdrawn.
  host.state.hosted_game_private = true;
  pump_room_connection(host.state);
  EXPECT_EQ(host_of(host.state).entries, std::vector<net::MemberEntry>{game});
}

TEST(RoomHost, TheAdvertDescribesTheRoomAndFollowsItsMembers) {
  ScriptedHost host;
  // Called directly because this test runs no tick. Until it has run, last_advert may be empty.
  refresh_room_advert(host.state);
  ASSERT_TRUE(host.state.room_connection->last_advert.has_value());
  // A copy, since the later join replaces last_advert and these checks are about its first
  // contents.
  const network_discovery::ListingUpdate first = *host.state.room_connection->last_advert;
  EXPECT_EQ(first.listing.name, "Meeting");
  EXPECT_EQ(first.listing.host, "Hostess");
  EXPECT_TRUE(first.listing.room);
  EXPECT_EQ(first.listing.players, 1u);
  EXPECT_EQ(first.listing.capacity, 8u);
  EXPECT_TRUE(first.door_open);
  host.join(kSecond, request_of("Ann"));
  // The test does not call refresh_room_advert again: the pumps inside join() bring the advert up
  // to date, from 1 player to 2.
  EXPECT_EQ(host.state.room_connection->last_advert->listing.players, 2u);
}

// A member's room over a scripted endpoint in a state of its own.
struct ScriptedMember {
  // Same layout as ScriptedHost: the endpoint pointer is filled in by the constructor and does not
  // own the endpoint. The room starts before admission, with no challenge answered and no view
  // received.
  MultiplayerState state = multiplayer::loopback_state("Guest");
  ScriptedEndpoint* script = nullptr;
  ScriptedMember() { state.room_connection = scripted_member_room(script); }

  // Drops the targets and keeps the order of sending, so the size tells how often the member has
  // asked to join.
  [[nodiscard]] std::vector<net::JoinRequest> requests() const {
    std::vector<net::JoinRequest> out;
    for (auto& [target, request] : script->sent_lobby<net::JoinRequest>()) out.push_back(request);
    return out;
  }
  // Only queues the host's view; the caller must pump for it to take effect. The first view is
  // what makes the member count as admitted.
  void view_of(std::vector<net::LobbyMember> members) {
    net::LobbyView view;
    view.members = std::move(members);
    script->lobby_from(net::kHostPeer, net::View{view});
  }
};

TEST(RoomMember, AnswersTheFirstChallengeOnlyAndTakesTheHostsViewAndListings) {
  ScriptedMember member;
  // The two challenges carry different salts, so the stored salt shows which of them was answered.
  // Both are queued before one pump, which rules out that the second merely came too late.
  net::Challenge first{};
  first.salt.fill(1);
  net::Challenge second{};
  second.salt.fill(2);
  member.script->lobby_from(net::kHostPeer, first);
  member.script->lobby_from(net::kHostPeer, second);
  member.script->lobby_from(kThird, net::Leave{});  // not the host: dropped
  pump_room_connection(member.state);
  ASSERT_TRUE(member.state.room_connection.has_value());
  ASSERT_EQ(member.requests().size(), 1u);
  EXPECT_EQ(member.requests().front().name, "Guest");
  // This challenge asks for no password, so the request goes out at once and without a proof.
  EXPECT_EQ(member.requests().front().password_proof, std::nullopt);
  EXPECT_EQ(member_of(member.state).challenge_salt, first.salt);
  EXPECT_TRUE(multiplayer::room_member_list(*member.state.room_connection).empty()) << "not admitted yet";

  member.view_of({{"Hostess", net::kHostPeer, false, 0}, {"Guest", kSecond, false, 0}});
  // The host's list is filtered as it is taken: this entry has an address of a usable kind and is
  // kept, while the one with an ftp address is left out without costing the rest of the list or
  // the room.
  const net::MemberEntry listed{kThird, "Bob's game", "enet://127.0.0.1:4000", 1, 8, false, true};
  member.script->lobby_from(net::kHostPeer,
                            net::MemberEntries{{listed, net::MemberEntry{kThird, "x", "ftp://nowhere", 1, 8}}});
  pump_room_connection(member.state);
  EXPECT_EQ(multiplayer::room_member_list(*member.state.room_connection).size(), 2u);
  EXPECT_EQ(member_of(member.state).listed_games, std::vector<net::MemberEntry>{listed});
}

TEST(RoomMember, TheRoomsPasswordIsAskedForAndAnsweredWithItsProof) {
  ScriptedMember member;
  // An empty draft makes sure that the member has nothing to answer with and must ask.
  member.state.drafts.join_password_text.clear();
  net::Challenge challenge{};
  challenge.salt.fill(7);
  challenge.password_required = true;
  member.script->lobby_from(net::kHostPeer, challenge);
  pump_room_connection(member.state);
  EXPECT_EQ(member.state.status_text, kRoomPasswordNeededText);
  // The request is held back until a password is typed, because a request without a proof would be
  // refused and end the attempt.
  EXPECT_TRUE(member.requests().empty());

  // Submitting with nothing typed gives a reminder and sends nothing; the count of one request
  // after the second submission confirms it. The challenge stays open to be answered.
  submit_room_password(member.state);
  EXPECT_EQ(member.state.status_text, network_host::kTypePasswordText);
  // Surrounding spaces are trimmed before the proof is made, so " secret " gives the proof of
  // "secret" under the salt of the stored challenge.
  member.state.drafts.join_password_text = " secret ";
  submit_room_password(member.state);
  ASSERT_EQ(member.requests().size(), 1u);
  EXPECT_EQ(member.requests().front().password_proof, network_host::room_password_proof(challenge.salt, "secret"));
}

TEST(RoomMember, TheRoomClosesWithTheTextOfWhatHappened) {
  // `script` queues the events of one ending, and `status` is the complete line expected
  // afterwards. All queued events are handled in a single pump.
  struct Case {
    std::string label;
    std::function<void(ScriptedEndpoint&)> script;
    std::string status;
  };
  // The lambdas below hold this by reference, so it must outlive the loop that calls them.
  const auto lost = net::DisconnectReason::of(net::DisconnectReason::Kind::Lost);
  // In two rows a disconnection with the reason Lost follows a more exact cause. The exact cause
  // must win: a wrong password followed by Lost reads as a wrong password and not as a timeout.
  // Lost gives the timeout text only when it comes alone.
  const std::vector<Case> cases{
      {"the host closed it", [](ScriptedEndpoint& s) { s.lobby_from(net::kHostPeer, net::Leave{}); },
       "The room closed: The host closed the game."},
      {"another version, then disconnected",
       [&](ScriptedEndpoint& s) {
         auto bytes = net::encode_lobby_message(net::Leave{});
         (*bytes)[4] = 12;
         s.bytes_from(net::kHostPeer, *bytes);
         s.waiting.push_back(net::TransportDisconnected{net::kHostPeer, lost});
       },
       "The room closed: the host runs a different game version."},
      {"a wrong password",
       [&](ScriptedEndpoint& s) {
         s.lobby_from(net::kHostPeer, net::JoinRefused{net::JoinRefusal::WrongPassword});
         s.waiting.push_back(net::TransportDisconnected{net::kHostPeer, lost});
       },
       "The room closed: the password is not correct."},
      {"the connection timed out",
       [&](ScriptedEndpoint& s) { s.waiting.push_back(net::TransportDisconnected{net::kHostPeer, lost}); },
       "The room closed: the connection timed out."},
  };
  for (const Case& each : cases) {
    ScriptedMember member;
    each.script(*member.script);
    pump_room_connection(member.state);
    EXPECT_FALSE(member.state.room_connection.has_value()) << each.label;
    EXPECT_EQ(member.state.status_text, each.status) << each.label;
  }
}

TEST(RoomMember, AMalformedMessageFromTheHostFailsTheRoom) {
  ScriptedMember member;
  // The same bytes cost a host just the peer that sent them. A member has no one but the host to
  // talk to, so here the whole room ends.
  member.script->bytes_from(net::kHostPeer, {'Z', 'K', 'L', 'B', 11, 0, 200});
  pump_room_connection(member.state);
  EXPECT_FALSE(member.state.room_connection.has_value());
  // Only the beginning is compared, since what follows is the decoder's own detail.
  EXPECT_TRUE(member.state.status_text.starts_with("The room failed: network protocol error: "))
      << member.state.status_text;
}

// A member that hosts a game while the room still asks for its password keeps the question on the
// status line; its game is listed in the first frame after the host's view arrived.
TEST(RoomMember, AHostedGameWaitsForAdmissionSoThePasswordQuestionStays) {
  ScriptedMember member;
  // The hosted game is complete before the challenge arrives, so nothing but the missing admission
  // can hold its offer back.
  member.state.hosted_game_address = "enet://127.0.0.1:4000";
  network_discovery::ListingUpdate advert;
  advert.listing.name = "Guest's game";
  advert.listing.capacity = 8;
  member.state.published_room_advert = advert;
  net::Challenge challenge{};
  challenge.password_required = true;
  member.script->lobby_from(net::kHostPeer, challenge);
  // Several frames are run because the offer is considered in each of them; one frame would not
  // show that the question survives the later ones.
  for (int frame = 0; frame < 3; ++frame) pump_room_connection(member.state);
  EXPECT_EQ(member.state.status_text, kRoomPasswordNeededText);
  EXPECT_TRUE(member.script->sent_lobby<net::OwnEntry>().empty());

  member.view_of({{"Hostess", net::kHostPeer, false, 0}, {"Guest", kSecond, false, 0}});
  pump_room_connection(member.state);
  // The waiting offer goes out without any new action by the player, and once.
  const auto offers = member.script->sent_lobby<net::OwnEntry>();
  ASSERT_EQ(offers.size(), 1u);
  ASSERT_TRUE(offers.front().second.entry.has_value());
  EXPECT_EQ(offers.front().second.entry->address, "enet://127.0.0.1:4000");
  EXPECT_EQ(offers.front().second.entry->name, "Guest's game");
}

TEST(RoomChat, RefusalsBeforeAnythingIsSent) {
  // A player in no room is told to enter one first.
  MultiplayerState outside = multiplayer::loopback_state("Ann");
  EXPECT_EQ(send_room_chat(outside, "hi"), kEnterRoomToChatText);

  ScriptedMember member;
  // The member is admitted first, so the refusals that follow are about the message and its
  // recipients.
  member.view_of({{"Hostess", net::kHostPeer, false, 0}, {"Guest", kSecond, false, 0}});
  pump_room_connection(member.state);
  EXPECT_EQ(send_room_chat(member.state, "   "), network_host::kTypeMessageText);
  // With the private board open and nobody chosen, the line is refused. It does not fall back to
  // public chat, which would show a private text to everyone.
  member.state.room_connection->private_board = true;
  EXPECT_EQ(send_room_chat(member.state, "psst"), kChooseRoomRecipientText);
  // Only chosen recipients still in the room other than this player receive a private line.
  member.state.room_connection->private_recipients = {kSecond, kThird};
  EXPECT_EQ(send_room_chat(member.state, "psst"), kChooseRoomRecipientText);
  // kThird is again dropped and the host remains, so one request goes out. A recipient who has
  // left does not block the others.
  member.state.room_connection->private_recipients = {kThird, net::kHostPeer};
  EXPECT_EQ(send_room_chat(member.state, "psst"), std::nullopt);
  std::vector<net::ChatRequest> requests;
  // Chat travels as session frames and not as lobby messages, so the raw bytes are decoded here.
  // Sends that are not session frames, or hold something else, are passed over.
  for (const SentBytes& each : member.script->sent)
    if (auto frame = net::decode_session_frame(each.bytes))
      if (const auto* request = std::get_if<net::ChatRequest>(&*frame)) requests.push_back(*request);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.front().recipient, net::kHostPeer);
  EXPECT_EQ(requests.front().text, "psst");
}

TEST(RoomTexts, TheClosingLineEndsInOneFullStop) {
  // A reason that already ends in a full stop is used as it is, and one without gets it added.
  EXPECT_EQ(room_closed_text("The host closed the game."), "The room closed: The host closed the game.");
  EXPECT_EQ(room_closed_text("the game is full"), "The room closed: the game is full.");
  // Two empty lists are equal. A change in a single flag counts as a difference, and so does a
  // repeated entry: {a} and {a, a} differ in length although they hold the same game.
  EXPECT_TRUE(game_listings_equal({}, {}));
  const net::MemberEntry a{kSecond, "A", "enet://127.0.0.1:1", 1, 8};
  net::MemberEntry b = a;
  b.second_flag = true;
  EXPECT_FALSE(game_listings_equal(std::vector{a}, std::vector{b}));
  EXPECT_FALSE(game_listings_equal(std::vector{a}, std::vector{a, a}));
}

TEST(EnterRoom, RefusedInARoomWithoutANameOrWithoutAnAddress) {
  ScriptedMember inside;
  // The address is well formed, so the refusal comes from being in a room already. The present
  // room must stay, which its unchanged name shows.
  enter_room(inside.state, "enet://127.0.0.1:4000");
  EXPECT_EQ(inside.state.status_text, kLeaveRoomBeforeEnteringText);
  EXPECT_EQ(inside.state.room_connection->name, "Meeting");

  MultiplayerState nameless = multiplayer::loopback_state("  ");
  // One direct address and one relay address, because they are entered by different paths. The
  // name is checked before either begins, so no connection and no pending relay join may be left
  // behind.
  for (const std::string_view address : {"enet://127.0.0.1:4000", "noray://127.0.0.1:1/abc"}) {
    enter_room(nameless, address);
    EXPECT_EQ(nameless.status_text, multiplayer::kChoosePlayerNameText) << address;
    EXPECT_FALSE(nameless.room_connection.has_value()) << address;
    EXPECT_FALSE(nameless.room_relay_join.has_value()) << address;
  }
  MultiplayerState lost = multiplayer::loopback_state("Ann");
  // Text that is no usable address leaves the player outside with some explanation; its wording is
  // not fixed here.
  enter_room(lost, "somewhere");
  EXPECT_FALSE(lost.room_connection.has_value());
  EXPECT_FALSE(lost.status_text.empty());
}

// ---------------------------------------------------------------------------------------------------
// Over loopback ENet through the tick.

// Ticks every state until `done` holds, at most `bound` of wall-clock time.
bool ticks_until(std::vector<MultiplayerState*> states, const std::function<bool()>& done,
                 std::chrono::seconds bound = 30s) {
  // One desktop and one clock serve all the states, so they see the same time source.
  multiplayer::StillMatchDesktop desktop;
  const platform::SteadyMonotonicClock clock;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < deadline) {
    // Each round ticks every state once, in the order given, before the condition is tried. A
    // state left out of the list stands still, which the closing steps of the tests make use of.
    for (MultiplayerState* state : states) (void)tick_network_game(*state, desktop, TickInput{.clock = &clock});
    if (done()) return true;
    // A short pause keeps the loop from taking a whole core and lets worker threads get on with
    // their part.
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// Looks for the text anywhere in a line, so the check does not depend on what else the line
// contains.
[[nodiscard]] bool chat_holds(const net::ChatState& chat, std::string_view text) {
  return std::any_of(chat.history.begin(), chat.history.end(),
                     [&](const net::ChatLine& line) { return line.text.find(text) != std::string::npos; });
}

TEST(CreateRoom, ChecksWhatWasTypedBeforeAnythingOpens) {
  // `password` is empty when the room is to have none. A string of spaces is a different case: a
  // password was asked for but not typed.
  struct Case {
    std::string port;
    std::optional<std::string> password;
    std::string refusal;
  };
  // The room uses the game port plus two, so 65534 would need 65536, which is no port; 65533 is
  // the highest that fits. Those two are valid game ports and therefore get their own text. The
  // last row has a good port, so that the password check is reached.
  const std::vector<Case> cases{
      {"", std::nullopt, "Enter a port number between 1 and 65535."},
      {"+", std::nullopt, "Enter a port number between 1 and 65535."},
      {"-", std::nullopt, "Enter a port number between 1 and 65535."},
      {"0", std::nullopt, "Enter a port number between 1 and 65535."},
      {"-5", std::nullopt, "Enter a port number between 1 and 65535."},
      {"12a", std::nullopt, "Enter a port number between 1 and 65535."},
      {"70000", std::nullopt, "Enter a port number between 1 and 65535."},
      {"65534", std::nullopt, "Choose a lower port to host a room."},
      {"65535", std::nullopt, "Choose a lower port to host a room."},
      {"27215", std::string("   "), "Type a password for your room, or clear Password."},
  };
  for (const Case& each : cases) {
    MultiplayerState state = multiplayer::loopback_state("Ann");
    // Without a relay server the room would be opened directly, so a refusal cannot be confused
    // with a relay registration under way.
    state.relay_server_text.clear();
    state.drafts.game_port_text = each.port;
    state.drafts.room_password_field = each.password;
    EXPECT_EQ(create_room(state), each.refusal) << each.port;
    EXPECT_FALSE(state.room_connection.has_value()) << each.port;
  }
}

TEST(CreateRoom, OpensOnTheGamePortPlusTwoUnderItsNameAndRefusesASecond) {
  MultiplayerState state = multiplayer::loopback_state("Ann");
  state.relay_server_text.clear();
  // The free port is meant for the room, so the test types two less. The assertion that follows
  // keeps the typed value at 1 or more.
  const std::uint16_t port = multiplayer::free_port();
  ASSERT_GT(port, 2u);
  // Spaces around the port and the password are trimmed: the password typed as " open sesame " is
  // stored as "open sesame".
  state.drafts.game_port_text = fmt::format(" {} ", port - 2);
  state.drafts.room_password_field = std::string(" open sesame ");
  ASSERT_EQ(create_room(state), std::nullopt);
  ASSERT_TRUE(state.room_connection.has_value());
  // No room name was typed, so it is made from the player's name.
  EXPECT_EQ(state.room_connection->name, "Ann's room");
  EXPECT_TRUE(state.status_text.starts_with("You created the room Ann's room.")) << state.status_text;
  EXPECT_EQ(host_of(state).password, "open sesame");
  // The room's port is taken.
  EXPECT_FALSE(platform::UdpSocket::bind(multiplayer::loopback(port)).has_value());
  EXPECT_EQ(create_room(state), kLeaveRoomBeforeCreatingText);

  leave_room(state);
  EXPECT_FALSE(state.room_connection.has_value());
  EXPECT_EQ(state.status_text, kLeftRoomText);
  // Leaving when in no room does nothing, and that includes the status line: a second call must
  // not overwrite what is shown there.
  state.status_text = "kept";
  leave_room(state);
  EXPECT_EQ(state.status_text, "kept");
}

TEST(CreateRoom, APasswordOfSixtyFiveBytesIsRefusedAndTheRoomBeforeItStays) {
  MultiplayerState state = multiplayer::loopback_state("Ann");
  state.relay_server_text.clear();
  const std::uint16_t port = multiplayer::free_port();
  // One byte over the limit; 64 bytes are accepted below. open_room takes the room's own port, so
  // two is not added here.
  const multiplayer::RoomCreationRequest too_long{"Long", std::string(65, 'p'), port};
  EXPECT_EQ(open_room(state, too_long), network_host::kPasswordTooLongText);
  EXPECT_FALSE(state.room_connection.has_value());
  ASSERT_EQ(open_room(state, multiplayer::RoomCreationRequest{"Sixty-four", std::string(64, 'p'), port}), std::nullopt);
  EXPECT_TRUE(host_of(state).has_password);
  // The first room still holds its port, so the next one needs another.
  const std::uint16_t other_port = multiplayer::free_port();
  EXPECT_EQ(open_room(state, multiplayer::RoomCreationRequest{"Long", std::string(65, 'p'), other_port}),
            network_host::kPasswordTooLongText);
  // A room of spaces only is open to anyone.
  EXPECT_EQ(open_room(state, multiplayer::RoomCreationRequest{"Open", std::string("    "), other_port}), std::nullopt);
  // Unlike create_room, open_room does not refuse when a room is open: a successful call replaces
  // it, here by a room without a password.
  EXPECT_FALSE(host_of(state).has_password);
  // The password is checked before the current room is given up, so a failed call leaves "Open" in
  // place.
  EXPECT_EQ(open_room(state, too_long), network_host::kPasswordTooLongText);
  EXPECT_EQ(state.room_connection->name, "Open");
}

// A room opened through the directory stand-in is listed with the address others reach it by;
// two members enter it from its code (one answering its password), chat publicly and privately,
// one lists the game it hosts and the other joins that game from the room; then a member leaves
// and the host closes the room.
TEST(RoomsOverLoopback, OpenListEnterChatListAGameAndClose) {
  auto directory = net_testkit::LobbyDirectoryStandIn::start();
  ASSERT_TRUE(directory.has_value()) << directory.error();
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  MultiplayerState ann = multiplayer::loopback_state("Ann");
  MultiplayerState bob = multiplayer::loopback_state("Bob");
  // All three use the same directory, and none uses a relay, so the listed room is reached
  // directly on loopback.
  for (MultiplayerState* state : {&host, &ann, &bob}) {
    state->lobby_service_text = (*directory)->address();
    state->relay_server_text.clear();
  }
  const std::uint16_t port = multiplayer::free_port();
  // The room opens two above the typed port, which is `port` itself; the address checked after the
  // join contains it.
  host.drafts.game_port_text = fmt::format("{}", port - 2);
  host.drafts.room_name_text = "Meeting point";
  host.drafts.room_password_field = std::string("secret");
  ASSERT_EQ(create_room(host), std::nullopt);

  // The room's listing id arrives from its advertiser; a code join finds its address.
  std::optional<std::string> code;
  // The id is stored in `code` as soon as it is received, so the steps below do not depend on
  // asking the advertiser for it again.
  ASSERT_TRUE(ticks_until({&host}, [&] {
    auto got = host.room_connection->advertiser->listing_id.try_receive();
    if (auto* id = std::get_if<std::string>(&got)) code = *id;
    return code.has_value();
  }));
  // A password left over from another game must not answer for this room. The draft is emptied on
  // entering, so Ann is asked just as Bob is.
  ann.drafts.join_password_text = "from an earlier game";
  start_join_job(ann, *code, true);
  start_join_job(bob, *code, true);
  ASSERT_TRUE(ticks_until({&host, &ann, &bob}, [&] {
    return ann.status_text == kRoomPasswordNeededText && bob.status_text == kRoomPasswordNeededText;
  })) << ann.status_text << " / " << bob.status_text;
  // Before the host's view arrives the member knows the room by its address alone, so that stands
  // in for the name.
  EXPECT_EQ(ann.room_connection->name, fmt::format("enet://127.0.0.1:{}", port));
  EXPECT_TRUE(ann.drafts.join_password_text.empty());

  ann.drafts.join_password_text = "secret";
  submit_room_password(ann);
  bob.drafts.join_password_text = "wrong";
  submit_room_password(bob);
  // Ann sees two members, the host and herself: Bob's refused attempt did not add him. His wrong
  // password closes his own room and leaves hers open.
  ASSERT_TRUE(ticks_until({&host, &ann, &bob}, [&] {
    return !bob.room_connection && ann.room_connection && multiplayer::room_member_list(*ann.room_connection).size() == 2;
  }));
  EXPECT_EQ(bob.status_text, "The room closed: the password is not correct.");
  // After a refusal Bob starts again from the code and is asked anew; the old attempt is not
  // carried on.
  start_join_job(bob, *code, true);
  ASSERT_TRUE(ticks_until({&host, &ann, &bob}, [&] { return bob.status_text == kRoomPasswordNeededText; }));
  bob.drafts.join_password_text = "secret";
  submit_room_password(bob);
  ASSERT_TRUE(ticks_until({&host, &ann, &bob}, [&] {
    return bob.room_connection && multiplayer::room_member_list(*bob.room_connection).size() == 3 &&
           multiplayer::room_member_list(*ann.room_connection).size() == 3;
  }));
  EXPECT_EQ(host.room_connection->last_advert->listing.players, 3u);

  // Public chat reaches everyone; the host's private line only Bob.
  ASSERT_EQ(send_room_chat(ann, "Hello room"), std::nullopt);
  host.room_connection->private_board = true;
  // Members stand in order of admission, so after the host and Ann index 2 is Bob, who was
  // admitted last.
  const std::vector<net::LobbyMember> members = multiplayer::room_member_list(*host.room_connection);
  host.room_connection->private_recipients = {members[2].id};
  ASSERT_EQ(send_room_chat(host, "Only for Bob"), std::nullopt);
  // Waiting for the private line to reach Bob gives the check on Ann its meaning: she was ticked
  // in the same rounds, and the line had already been delivered.
  ASSERT_TRUE(ticks_until({&host, &ann, &bob}, [&] {
    return chat_holds(host_of(host).chat, "Hello room") && chat_holds(member_of(bob).chat, "Hello room") &&
           chat_holds(member_of(bob).chat, "Only for Bob");
  }));
  EXPECT_FALSE(chat_holds(member_of(ann).chat, "Only for Bob"));

  // Bob hosts a game: it is listed in the room, and Ann joins it from there.
  multiplayer::StillMatchDesktop desktop;
  ASSERT_EQ(multiplayer::host_network_game(bob, desktop, multiplayer::three_team_request()), std::nullopt);
  ASSERT_EQ(multiplayer::set_room_door(bob, true), std::nullopt);
  // Waits for second_flag as well as for the listing, so an entry sent before the door was opened
  // does not end the wait too early.
  ASSERT_TRUE(ticks_until({&host, &ann, &bob}, [&] {
    return !member_of(ann).listed_games.empty() && member_of(ann).listed_games.front().second_flag;
  }));
  // A copy, because later ticks may replace listed_games while the entry is still needed.
  const net::MemberEntry listed = member_of(ann).listed_games.front();
  EXPECT_EQ(listed.name, "Bob's game");
  EXPECT_EQ(listed.address, *bob.hosted_game_address);
  ASSERT_EQ(multiplayer::join_game_by_address(ann, desktop, listed.address), std::nullopt);
  // These lists are those of the hosted game, not of the room. Bob and Ann are in both at once,
  // and the room goes on being ticked meanwhile.
  ASSERT_TRUE(ticks_until({&host, &ann, &bob}, [&] {
    return multiplayer::room_member_list(bob.game).size() == 2 && multiplayer::room_member_list(ann.game).size() == 2;
  }));

  leave_room(ann);
  EXPECT_EQ(ann.status_text, kLeftRoomText);
  // Ann is no longer ticked, so her leaving has to reach the host from leave_room itself. The host
  // goes from 3 members to 2.
  ASSERT_TRUE(ticks_until({&host, &bob}, [&] { return host_of(host).members.size() == 2; }));
  leave_room(host);
  // The host is not ticked after leaving either, so Bob learns of the closing from what leave_room
  // sent.
  ASSERT_TRUE(ticks_until({&bob}, [&] { return !bob.room_connection; }));
  EXPECT_EQ(bob.status_text, "The room closed: The host closed the game.");
}

// With a relay server set, creating a room registers with the relay on its worker and the tick
// opens the room on the registration; a member enters it by its invite code on the relay join's
// worker, frames going on meanwhile.
TEST(RoomsOverLoopback, ARoomThroughTheRelayIsOpenedAndEnteredByItsInviteCode) {
  auto relay = net_testkit::RelayStandIn::start(net_testkit::RelayStandInOptions{});
  ASSERT_TRUE(relay) << relay.error();
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  MultiplayerState guest = multiplayer::loopback_state("Guest");
  for (MultiplayerState* state : {&host, &guest}) {
    state->relay_server_text = fmt::format("127.0.0.1:{}", (*relay)->tcp_port());
    state->relay_registrar_port = (*relay)->registrar_port();
  }
  host.drafts.game_port_text = "27215";
  // No refusal means the registration has started, not that the room is open. That is why the room
  // is still absent here and is awaited below.
  ASSERT_EQ(create_room(host), std::nullopt);
  EXPECT_EQ(host.status_text, multiplayer::kContactingRelayText);
  EXPECT_FALSE(host.room_connection.has_value()) << "nothing waits in the frame";
  ASSERT_TRUE(ticks_until({&host}, [&] { return host.room_connection.has_value(); }, 40s)) << host.status_text;
  EXPECT_EQ(host.status_text, "You created the room Hostess's room.");
  // For a room opened through the relay, the address is the invite code that others type.
  const std::string code = host.room_connection->address;
  EXPECT_TRUE(code.starts_with(fmt::format("noray://127.0.0.1:{}/", (*relay)->tcp_port()))) << code;

  enter_room(guest, code);
  // enter_room returns at once with the relay join pending. The connection appears in a later
  // tick, when the worker has finished.
  EXPECT_EQ(guest.status_text, kEnteringRoomText);
  EXPECT_TRUE(guest.room_relay_join.has_value());
  EXPECT_FALSE(guest.room_connection.has_value());
  ASSERT_TRUE(ticks_until({&host, &guest}, [&] {
    return guest.room_connection && multiplayer::room_member_list(*guest.room_connection).size() == 2;
  }, 40s)) << guest.status_text;
  EXPECT_EQ(guest.room_connection->address, code);
  leave_room(guest);
  leave_room(host);
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(20s));
}

}  // namespace
}  // namespace zk::multiplayer_tick::room_tests
