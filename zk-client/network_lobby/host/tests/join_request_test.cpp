// The member's join request and its password proof, the host's check of the proof, and the check of
// the host's game files against this computer's copies.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "lobby_rig.h"
#include "zk/assets/asset_store.h"
#include "zk/base/sha256.h"
#include "zk/network_host/join_request.h"
#include "zk/testkit/game_folder.h"

namespace zk::network_host {
namespace {

using test::LobbyRig;

constexpr std::array<std::uint8_t, 16> kSalt{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

TEST(JoinProof, TheHostAcceptsOnlyTheProofOfItsPasswordUnderThePeersSalt) {
  HostLobby lobby = make_host_lobby(nullptr, "Host");
  EXPECT_TRUE(join_proof_accepted(lobby, kSalt, std::nullopt)) << "no password: anyone joins";
  lobby.password = "open sesame";
  EXPECT_FALSE(join_proof_accepted(lobby, kSalt, std::nullopt));
  EXPECT_TRUE(join_proof_accepted(lobby, kSalt, room_password_proof(kSalt, "open sesame")));
  EXPECT_FALSE(join_proof_accepted(lobby, kSalt, room_password_proof(kSalt, "open sesame ")));
  std::array<std::uint8_t, 16> other_salt = kSalt;
  other_salt[15] ^= 1;
  EXPECT_FALSE(join_proof_accepted(lobby, kSalt, room_password_proof(other_salt, "open sesame")))
      << "a proof made for another connection's salt";
}

std::vector<net::JoinRequest> requests_at_host(LobbyRig& rig) {
  rig.settle();
  std::vector<net::TransportEvent> other;
  auto received = receive_lobby_messages(*rig.host.endpoint, other);
  EXPECT_TRUE(received.has_value());
  std::vector<net::JoinRequest> requests;
  if (received)
    for (const ReceivedLobbyMessage& message : *received)
      if (const auto* request = std::get_if<net::JoinRequest>(&message.message)) requests.push_back(*request);
  return requests;
}

TEST(JoinRequest, NothingGoesOutBeforeTheChallengeAndThenOnlyOnce) {
  LobbyRig rig(1);
  MemberLobby& member = rig.members[0];
  member.nation = 7;
  ASSERT_TRUE(send_join_request(member).has_value());
  EXPECT_TRUE(requests_at_host(rig).empty()) << "no challenge yet";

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

TEST(JoinRequest, APasswordIsAskedForThenProvedAndNeverSent) {
  LobbyRig rig(1);
  MemberLobby& member = rig.members[0];
  member.password_requirement = 1;
  member.challenge_salt = kSalt;
  (void)drain_member_events(member);
  ASSERT_TRUE(send_join_request(member).has_value());
  const auto events = drain_member_events(member);
  ASSERT_EQ(events.size(), 1U);
  EXPECT_TRUE(std::holds_alternative<member_event::PasswordNeeded>(events[0]));
  EXPECT_FALSE(member.join_sent);

  // Blanks alone are no password: nothing goes out and nothing is kept.
  const auto blank = submit_join_password(member, "  ");
  ASSERT_FALSE(blank.has_value());
  EXPECT_EQ(blank.error(), net::NetworkError::of_message("Type the game's password."));
  EXPECT_FALSE(member.typed_password.has_value());
  EXPECT_TRUE(requests_at_host(rig).empty());

  ASSERT_TRUE(submit_join_password(member, "  open sesame ").has_value());
  EXPECT_EQ(member.typed_password, "open sesame");
  const auto requests = requests_at_host(rig);
  ASSERT_EQ(requests.size(), 1U);
  ASSERT_TRUE(requests[0].password_proof.has_value());
  EXPECT_EQ(*requests[0].password_proof, room_password_proof(kSalt, "open sesame"));
  HostLobby& host = rig.host;
  host.password = "open sesame";
  EXPECT_TRUE(join_proof_accepted(host, kSalt, requests[0].password_proof));
}

TEST(GameFiles, TheHostsFilesAreComparedWithTheLocalCopies) {
  testkit::GameFolder folder;
  folder.add_file("Data/Land/Here.lnd", "land bytes");
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(store.has_value());
  const std::string_view bytes = "land bytes";
  const network_lobby::SetupDigest same =
      base::sha256(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));

  const auto digest = read_game_file_digest(*store, "Data/Land/Here.lnd");
  ASSERT_TRUE(digest.has_value()) << digest.error();
  EXPECT_EQ(digest->digest, same);
  EXPECT_TRUE(verify_game_file(*store, "Data/Land/Here.lnd", same, "landscape").has_value());

  network_lobby::SetupDigest other = same;
  other[0] ^= 1;
  EXPECT_EQ(verify_game_file(*store, "Data/Land/Here.lnd", other, "landscape").error(),
            "Your landscape (Data/Land/Here.lnd) differs from the host's. Both players need the same game "
            "data; original files are never transferred.");
  const auto missing = verify_game_file(*store, "Data/Land/Gone.lnd", same, "landscape");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error().starts_with(
      "The host's landscape is missing here: Data/Land/Gone.lnd could not be read: "))
      << missing.error();
}

}  // namespace
}  // namespace zk::network_host
