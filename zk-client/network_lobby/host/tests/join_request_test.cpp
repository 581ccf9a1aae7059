// The member's join request and its password proof, the host's check of the proof, and the check of
// the host's game files against this computer's copies.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lobby_rig.h"
#include "zk/assets/asset_store.h"
#include "zk/base/sha256.h"
#include "zk/network_host/join_request.h"
#include "zk/testkit/game_folder.h"

namespace zk::network_host {
namespace {

using test::LobbyRig;

// Sixteen distinct bytes shared by the tests below. A test that needs a different salt copies it
// and changes one byte.
constexpr std::array<std::uint8_t, 16> kSalt{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Runs the check through each way a proof can miss: absent, made from another password, or made
// from another salt. The lobby gets a null endpoint, which is enough here because nothing is sent.
TEST(JoinProof, TheHostAcceptsOnlyTheProofOfItsPasswordUnderThePeersSalt) {
  HostLobby lobby = make_host_lobby(nullptr, "Host");
  EXPECT_TRUE(join_proof_accepted(lobby, kSalt, std::nullopt)) << "no password: anyone joins";
  lobby.password = "open sesame";
  EXPECT_FALSE(join_proof_accepted(lobby, kSalt, std::nullopt));
  EXPECT_TRUE(join_proof_accepted(lobby, kSalt, room_password_proof(kSalt, "open sesame")));
  // The trailing blank makes this another password: room_password_proof works on the text exactly
  // as given. Trimming belongs to submit_join_password, which strips typed text before the proof
  // is made.
  EXPECT_FALSE(join_proof_accepted(lobby, kSalt, room_password_proof(kSalt, "open sesame ")));
  std::array<std::uint8_t, 16> other_salt = kSalt;
  // Flips the lowest bit, so the last byte goes from 15 to 14. One changed bit in the salt must be
  // enough to spoil the proof, even though the password is right.
  other_salt[15] ^= 1;
  EXPECT_FALSE(join_proof_accepted(lobby, kSalt, room_password_proof(other_salt, "open sesame")))
      << "a proof made for another connection's salt";
}

// Greeting ends in one of two messages: JoinRefused with a closed door, or Challenge with an open
// one. Only the second leaves a record in peers, which take_join_request later needs.
TEST(JoinHandling, AConnectionIsChallengedOnlyWhileTheDoorIsOpen) {
  {
    LobbyRig rig(1);
    rig.host.door_open = false;
    // A refusal is a normal outcome, so the call still succeeds. The return value reports whether
    // greeting worked, not whether the peer may come in.
    ASSERT_TRUE(greet_joining_peer(rig.host, test::kSecond, kSalt).has_value());
    const auto refused = rig.messages<net::JoinRefused>(0);
    ASSERT_EQ(refused.size(), 1U);
    EXPECT_EQ(refused[0].reason, net::JoinRefusal::DoorClosed);
    EXPECT_TRUE(rig.host.peers.empty());
  }
  LobbyRig rig(1);
  rig.host.password = "open sesame";
  ASSERT_TRUE(greet_joining_peer(rig.host, test::kSecond, kSalt).has_value());
  std::array<std::uint8_t, 16> other_salt = kSalt;
  other_salt[0] = 99;
  // The same peer is greeted again with a different salt. It gets a second challenge, but with the
  // first salt, so a proof already made from the first challenge stays valid.
  ASSERT_TRUE(greet_joining_peer(rig.host, test::kSecond, other_salt).has_value());
  const auto challenges = rig.messages<net::Challenge>(0);
  ASSERT_EQ(challenges.size(), 2U);
  for (const net::Challenge& challenge : challenges) {
    EXPECT_EQ(challenge.salt, kSalt) << "a peer keeps the salt it was first given";
    EXPECT_TRUE(challenge.password_required);
  }
  ASSERT_EQ(rig.host.peers.size(), 1U);
  // The one entry is the host itself, which is in the member list from the start.
  EXPECT_EQ(rig.host.members.size(), 1U) << "greeting admits nobody";
}

TEST(JoinHandling, AJoinRequestIsRefusedByTheFirstCheckItFails) {
  // The request's fields are, in order, the compatibility number, the name, the nation and the
  // password proof.
  struct Case {
    const char* what;
    net::JoinRequest request;
    bool door_open;
    // Entries added beside the host, so 7 makes eight members and a full game.
    std::size_t other_members;
    std::optional<net::JoinRefusal> refusal;  // none: admitted
  };
  // The right proof for the password set below. Rows about something other than the password carry
  // it, so that the password check cannot be what refuses them.
  const net::DigestRecord proof = room_password_proof(kSalt, "open sesame");
  // Each refused row spoils one thing in an otherwise acceptable request. The name row leaves
  // nothing once control characters and blanks are removed, and an empty result is answered with
  // NameTaken. The last row is admitted although its name has outer blanks and its nation is 50:
  // both are corrected, not refused.
  const std::vector<Case> cases = {
      {"another game version", {kMemberCompatibility + 1, "Ann", 0, proof}, true, 0, net::JoinRefusal::VersionMismatch},
      {"the door closed since", {kMemberCompatibility, "Ann", 0, proof}, false, 0, net::JoinRefusal::DoorClosed},
      {"eight members already", {kMemberCompatibility, "Ann", 0, proof}, true, 7, net::JoinRefusal::GameFull},
      {"no proof", {kMemberCompatibility, "Ann", 0, std::nullopt}, true, 0, net::JoinRefusal::PasswordRequired},
      {"the proof of another password",
       {kMemberCompatibility, "Ann", 0, room_password_proof(kSalt, "open sesame!")}, true, 0,
       net::JoinRefusal::WrongPassword},
      {"a name of removed characters", {kMemberCompatibility, "\x01\x02 ", 0, proof}, true, 0,
       net::JoinRefusal::NameTaken},
      {"admitted", {kMemberCompatibility, "  Ann  ", 50, proof}, true, 0, std::nullopt},
  };
  // A fresh rig for each row, since an admitted member or a dropped peer would change the result
  // of the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LobbyRig rig(1);
    rig.host.password = "open sesame";
    ASSERT_TRUE(greet_joining_peer(rig.host, test::kSecond, kSalt).has_value());
    (void)rig.received(0);
    // Put straight into the list with no connection behind them. Seven of them get the ids 10 to
    // 16.
    for (std::size_t i = 0; i < c.other_members; ++i)
      rig.host.members.push_back(net::LobbyMember{"Other", net::PeerId{static_cast<std::uint32_t>(10 + i)}, false, 0});
    // Set only after the greeting: a closed door at that point would record no peer, and the
    // request would then be ignored instead of refused with DoorClosed.
    rig.host.door_open = c.door_open;
    ASSERT_TRUE(take_join_request(rig.host, test::kSecond, c.request).has_value());
    const auto refused = rig.messages<net::JoinRefused>(0);
    if (c.refusal) {
      ASSERT_EQ(refused.size(), 1U);
      EXPECT_EQ(refused[0].reason, *c.refusal);
      EXPECT_EQ(find_member(rig.host, test::kSecond), nullptr);
      // A refusal also forgets the peer, so it has to be greeted again before another request of
      // its counts.
      EXPECT_TRUE(rig.host.peers.empty());
      continue;
    }
    EXPECT_TRUE(refused.empty());
    const net::LobbyMember* member = find_member(rig.host, test::kSecond);
    ASSERT_NE(member, nullptr);
    // The stored name is the trimmed one: "  Ann  " became "Ann".
    EXPECT_EQ(member->name, "Ann");
    EXPECT_EQ(member->nation, 0) << "nation 50 is announced as none";
  }
}

// While the started match waits for a player whose connection dropped, a joiner under that
// player's name (its program started again) is refused as coming into a started match; a joiner
// under another name is let in to watch, and the started match is announced to it.
TEST(JoinHandling, AJoinerUnderTheNameOfAPlayerLostDuringTheMatchIsRefused) {
  // Two things decide the outcome together: the name must belong to a lost player, and a start
  // must still be on record.
  struct Case {
    const char* what;
    std::string name;
    bool started;
    std::optional<net::JoinRefusal> refusal;  // none: admitted
  };
  // The first row has blanks around the name, so it matches "Bob" only if names are compared after
  // trimming.
  const std::vector<Case> cases = {
      {"the lost player's name", "  Bob ", true, net::JoinRefusal::MatchStarted},
      {"another name", "Carol", true, std::nullopt},
      {"the lost name once the start is forgotten", "Bob", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LobbyRig rig(1);
    // Ties the announced start to the lobby's current revision.
    rig.host.last_start = AnnouncedStart{{}, rig.host.revision};
    rig.host.lost_while_started = {"Bob"};
    // Only the start is forgotten while "Bob" stays in lost_while_started. The leftover name alone
    // must refuse nobody.
    if (!c.started) rig.host.last_start.reset();
    ASSERT_TRUE(greet_joining_peer(rig.host, test::kSecond, kSalt).has_value());
    (void)rig.received(0);
    // No proof is given because this host has no password, so the name and the start are what the
    // result depends on.
    ASSERT_TRUE(take_join_request(rig.host, test::kSecond, {kMemberCompatibility, c.name, 0, std::nullopt})
                    .has_value());
    const auto refused = rig.messages<net::JoinRefused>(0);
    if (c.refusal) {
      ASSERT_EQ(refused.size(), 1U);
      EXPECT_EQ(refused[0].reason, *c.refusal);
      EXPECT_EQ(find_member(rig.host, test::kSecond), nullptr);
      continue;
    }
    EXPECT_TRUE(refused.empty());
    EXPECT_NE(find_member(rig.host, test::kSecond), nullptr);
  }
}

// Sends one and the same request three times: before greeting, after greeting, and once admitted.
// Only the middle one has an effect; the others are dropped with success and without an answer, so
// a repeated request neither adds a second entry nor throws the member out.
TEST(JoinHandling, ARequestFromAPeerNeverGreetedOrAlreadyInIsIgnored) {
  LobbyRig rig(1);
  const net::JoinRequest request{kMemberCompatibility, "Ann", 3, std::nullopt};
  ASSERT_TRUE(take_join_request(rig.host, test::kSecond, request).has_value());
  EXPECT_EQ(rig.host.members.size(), 1U);
  EXPECT_TRUE(rig.received(0).empty());
  ASSERT_TRUE(greet_joining_peer(rig.host, test::kSecond, kSalt).has_value());
  ASSERT_TRUE(take_join_request(rig.host, test::kSecond, request).has_value());
  ASSERT_EQ(rig.host.members.size(), 2U);
  // Nation 3 is kept as asked, unlike the 50 in the test above, which became 0.
  EXPECT_EQ(rig.host.members[1].nation, 3);
  (void)rig.received(0);
  ASSERT_TRUE(take_join_request(rig.host, test::kSecond, request).has_value());
  EXPECT_EQ(rig.host.members.size(), 2U);
  EXPECT_TRUE(rig.messages<net::JoinRefused>(0).empty());
}

// Lets time pass, then empties the host's endpoint and keeps only the join requests. Reading
// consumes, so each call shows what was sent since the last one, and a call with its result thrown
// away clears leftovers.
std::vector<net::JoinRequest> requests_at_host(LobbyRig& rig) {
  rig.settle();
  std::vector<net::TransportEvent> other;
  auto received = receive_lobby_messages(*rig.host.endpoint, other);
  EXPECT_TRUE(received.has_value());
  std::vector<net::JoinRequest> requests;
  if (received)
    for (const ReceivedLobbyMessage& message : *received)
      if (const auto* request = std::get_if<net::JoinRequest>(&message.message)) requests.push_back(*request);
  // Empty both when nothing came and when receiving failed; the expectation above tells the two
  // apart.
  return requests;
}

// Calls send_join_request three times and looks at the host after each. The call succeeds each
// time, so its return value does not say whether a request went out; only the host's endpoint
// shows that.
TEST(JoinRequest, NothingGoesOutBeforeTheChallengeAndThenOnlyOnce) {
  LobbyRig rig(1);
  MemberLobby& member = rig.members[0];
  member.nation = 7;
  ASSERT_TRUE(send_join_request(member).has_value());
  EXPECT_TRUE(requests_at_host(rig).empty()) << "no challenge yet";

  // The value 0 stands for a challenge that asks for no password, so the next call can send at
  // once and without a proof.
  member.password_requirement = 0;
  ASSERT_TRUE(send_join_request(member).has_value());
  const auto requests = requests_at_host(rig);
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].name, member.name);
  EXPECT_EQ(requests[0].nation, 7);
  EXPECT_EQ(requests[0].compatibility_number, kMemberCompatibility);
  EXPECT_FALSE(requests[0].password_proof.has_value());
  ASSERT_TRUE(send_join_request(member).has_value());
  EXPECT_TRUE(requests_at_host(rig).empty()) << "sent once";
}

// Follows a join with a password in three steps: the request is held back and the password asked
// for, a blank one is turned down, and a real one is trimmed, kept and sent as a proof.
TEST(JoinRequest, APasswordIsAskedForThenProvedAndNeverSent) {
  LobbyRig rig(1);
  MemberLobby& member = rig.members[0];
  // The value 1 means a password is required. This and the salt are set by hand in place of a
  // received challenge.
  member.password_requirement = 1;
  member.challenge_salt = kSalt;
  (void)drain_member_events(member);
  ASSERT_TRUE(send_join_request(member).has_value());
  const auto events = drain_member_events(member);
  ASSERT_EQ(events.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<member_event::PasswordNeeded>(events[0]));
  // Must stay false while the password is awaited: a join marked as sent is not sent again, and
  // submit_join_password would then have nothing to send.
  EXPECT_FALSE(member.join_sent);

  // Blanks alone are no password: nothing goes out and nothing is kept.
  const auto blank = submit_join_password(member, "  ");
  ASSERT_FALSE(blank.has_value());
  EXPECT_EQ(blank.error(), net::NetworkError::of_message("Type the game's password."));
  EXPECT_FALSE(member.typed_password.has_value());
  EXPECT_TRUE(requests_at_host(rig).empty());

  // Only the outer blanks go; the one between the words stays. What is kept and what is proved are
  // the same trimmed text.
  ASSERT_TRUE(submit_join_password(member, "  open sesame ").has_value());
  EXPECT_EQ(member.typed_password, "open sesame");
  const auto requests = requests_at_host(rig);
  ASSERT_EQ(requests.size(), 1U);
  ASSERT_TRUE(requests[0].password_proof.has_value());
  EXPECT_EQ(*requests[0].password_proof, room_password_proof(kSalt, "open sesame"));
  HostLobby& host = rig.host;
  host.password = "open sesame";
  // Closes the circle: the proof that the member made from the salt and the trimmed text passes
  // the host's own check.
  EXPECT_TRUE(join_proof_accepted(host, kSalt, requests[0].password_proof));
}

// Wraps an encoded message as the event the transport would deliver, so a pass can be fed without
// a network. Another peer id makes it a message that did not come from the host. If encoding
// fails, the test is marked failed and the event carries no bytes.
[[nodiscard]] net::TransportEvent from_host(const net::LobbyMessage& message,
                                            net::PeerId peer = net::kHostPeer) {
  auto bytes = net::encode_lobby_message(message);
  EXPECT_TRUE(bytes.has_value());
  return net::TransportReceived{peer, 0, bytes.value_or(std::vector<std::uint8_t>{})};
}

// A member's pass over its host's events: the first challenge is answered with the password given
// for it and later ones are ignored, other peers' messages are ignored, the rest goes to the taker;
// the pass stops after a disconnect, the host's Leave, a message that does not decode, or a failed
// taker, and says which event comes next.
TEST(HostEvents, ThePassAnswersTheFirstChallengeHandsOnTheRestAndStopsWhereItMust) {
  LobbyRig rig(1);
  MemberLobby& member = rig.members[0];
  const net::Challenge challenge{kSalt, true};
  const net::TransportEvent view = from_host(net::View{});
  net::TransportEvent undecodable = from_host(net::Leave{});
  // Resizing the encoded Leave to four bytes leaves something that no longer decodes, which the
  // last row needs.
  std::get<net::TransportReceived>(undecodable).bytes.resize(4);
  const net::TransportEvent gone = net::TransportDisconnected{net::kHostPeer, net::DisconnectReason{}};
  // next is the index of the first event not yet handled, and taken counts the calls to the taker.
  struct Case {
    std::string name;
    std::vector<net::TransportEvent> events;
    HostEventsPass::Stop stop;
    std::size_t next;
    int taken;
  };
  // In the first row the challenge is answered, the second challenge and the view from kThird are
  // skipped, and two views are taken: next 5, taken 2. In the second row the view is taken and the
  // disconnect at index 1 ends the pass: next is 2, since the event that stops a pass counts as
  // handled, and the last view stays untouched.
  const std::vector<Case> cases{
      {"all handled",
       {from_host(challenge), from_host(net::Challenge{}), from_host(net::View{}, test::kThird), view, view},
       HostEventsPass::Stop::None,
       5,
       2},
      {"disconnected", {view, gone, view}, HostEventsPass::Stop::Disconnected, 2, 1},
      {"the host left", {from_host(net::Leave{}), view}, HostEventsPass::Stop::HostLeft, 1, 0},
      {"undecodable", {view, undecodable, view, view}, HostEventsPass::Stop::Undecodable, 2, 1},
  };
  for (const Case& each : cases) {
    // All rows share one member, so it is put back each time: 2 is the state before a challenge,
    // and with the join marked unsent and the typed password gone, the next challenge is answered
    // afresh.
    member.password_requirement = 2;
    member.join_sent = false;
    member.typed_password.reset();
    (void)requests_at_host(rig);
    std::vector<net::TransportEvent> events = each.events;
    int taken = 0;
    const std::optional<std::string> password = std::string("open sesame");
    const HostEventsPass pass = handle_host_events(
        member, events,
        [&](net::LobbyMessage& message) -> std::expected<void, net::NetworkError> {
          // Only the host's views may get here: challenges and the messages of other peers are
          // dealt with before the taker is called.
          EXPECT_TRUE(std::holds_alternative<net::View>(message)) << each.name;
          ++taken;
          return {};
        },
        &password);
    EXPECT_EQ(pass.stop, each.stop) << each.name;
    EXPECT_EQ(pass.next, each.next) << each.name;
    EXPECT_EQ(taken, each.taken) << each.name;
    // The decoding error is handed over in the pass itself, beside the stop reason.
    if (each.stop == HostEventsPass::Stop::Undecodable) EXPECT_TRUE(pass.error.has_value()) << each.name;
  }
  // The first case's challenge: the join request went out once, with the proof of the password given.
  member.password_requirement = 2;
  member.join_sent = false;
  (void)requests_at_host(rig);
  std::vector<net::TransportEvent> twice{from_host(challenge), from_host(net::Challenge{})};
  const std::optional<std::string> password = std::string("open sesame");
  const HostEventsPass pass = handle_host_events(
      member, twice, [](net::LobbyMessage&) -> std::expected<void, net::NetworkError> { return {}; },
      &password);
  EXPECT_EQ(pass.stop, HostEventsPass::Stop::None);
  EXPECT_EQ(member.challenge_salt, kSalt) << "the first challenge's salt stays";
  const auto requests = requests_at_host(rig);
  // One request for two challenges: the second did not cause another send.
  ASSERT_EQ(requests.size(), 1U);
  ASSERT_TRUE(requests[0].password_proof.has_value());
  EXPECT_EQ(*requests[0].password_proof, room_password_proof(kSalt, "open sesame"));

  // A taker's failure ends the pass with it.
  std::vector<net::TransportEvent> failing{view, view};
  // No password is passed this time; these events hold no challenge, so none is needed.
  const HostEventsPass failed = handle_host_events(member, failing, [](net::LobbyMessage&) {
    return std::expected<void, net::NetworkError>(std::unexpected(net::NetworkError::of_message("refused")));
  });
  EXPECT_EQ(failed.stop, HostEventsPass::Stop::Failed);
  // The view that the taker refused counts as handled, so next is 1, and the second view was never
  // offered to it.
  EXPECT_EQ(failed.next, 1U);
  EXPECT_EQ(failed.failure, net::NetworkError::of_message("refused"));
}

// Covers the three outcomes of the check: same bytes, different bytes, and a file that cannot be
// read. The last two give different texts, so a player can tell a differing copy from an absent
// one.
TEST(GameFiles, TheHostsFilesAreComparedWithTheLocalCopies) {
  testkit::GameFolder folder;
  folder.add_file("Data/Land/Here.lnd", "land bytes");
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  const std::string_view bytes = "land bytes";
  // Worked out directly from the bytes, without the asset store, so that it can vouch for what the
  // store reads.
  const network_lobby::SetupDigest same =
      base::sha256(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));

  const auto digest = read_game_file_digest(*store, "Data/Land/Here.lnd");
  ASSERT_TRUE(digest.has_value()) << digest.error();
  EXPECT_EQ(digest->digest, same);
  EXPECT_TRUE(verify_game_file(*store, "Data/Land/Here.lnd", same, "landscape").has_value());

  network_lobby::SetupDigest other = same;
  // One flipped bit stands in for a host whose file differs.
  other[0] ^= 1;
  EXPECT_EQ(verify_game_file(*store, "Data/Land/Here.lnd", other, "landscape").error(),
            "Your landscape (Data/Land/Here.lnd) differs from the host's. Both players need the same game "
            "data; original files are never transferred.");
  const auto missing = verify_game_file(*store, "Data/Land/Gone.lnd", same, "landscape");
  ASSERT_FALSE(missing.has_value());
  // Only the start of the text is compared, because the reason for the failed read follows it.
  EXPECT_TRUE(missing.error().starts_with(
      "The host's landscape is missing here: Data/Land/Gone.lnd could not be read: "))
      << missing.error();
}

}  // namespace
}  // namespace zk::network_host
