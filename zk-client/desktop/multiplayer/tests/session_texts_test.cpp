// The session texts, the fresh identity, the Setup digest and the removal of a pending peer.
#include <gtest/gtest.h>

#include <set>

#include "zk/base/sha256.h"
#include "zk/multiplayer/session_texts.h"
#include "zk/network_lobby/setup_message.h"

namespace zk::multiplayer {
namespace {

TEST(SessionTexts, EachDisconnectReasonHasItsText) {
  using Kind = net::DisconnectReason::Kind;
  EXPECT_EQ(disconnect_reason_text(net::DisconnectReason::of(Kind::Closed)), "the other player left");
  EXPECT_EQ(disconnect_reason_text(net::DisconnectReason::of(Kind::Lost)), "the connection timed out");
  EXPECT_EQ(disconnect_reason_text(net::DisconnectReason::of(Kind::Removed)), "you left the session");
  // A refusal with its own text keeps that text after a fixed opening, so "busy" still reaches the
  // player; the other kinds map to fixed sentences.
  EXPECT_EQ(disconnect_reason_text(net::DisconnectReason::of_text("busy")),
            "the connection was refused: busy");
}

TEST(SessionTexts, ASessionErrorReadsItsSentenceAColonABlankAndItsName) {
  using Kind = net::SessionError::Kind;
  struct Case {
    Kind kind;
    std::string_view text;
  };
  const Case cases[] = {
      {Kind::NotReady, "every peer must reconfirm the current frozen configuration: NotReady"},
      {Kind::Paused, "invalid or unavailable session operation: Paused"},
      {Kind::RulesMismatch, "protocol, rules, AI policy or snapshot version mismatch: RulesMismatch"},
      {Kind::Desynchronized,
       "this participant's state diverged from the host; recovery is required: Desynchronized"},
  };
  for (const Case& c : cases) {
    // The session error becomes a plain message error, so the kind's name at the end of the text
    // is what still tells one cause from another.
    const net::NetworkError error = lobby_protocol_error(net::SessionError::of(c.kind));
    EXPECT_EQ(error.kind, net::NetworkError::Kind::Message);
    EXPECT_EQ(error.text, c.text);
  }
}

TEST(SessionTexts, EveryInstanceIdIsFresh) {
  // Calls closer together than the clock can tell apart still differ: the bytes are random.
  std::set<InstanceId> seen;
  for (int i = 0; i < 64; ++i) {
    // Making an id can fail, so the result is checked before it is used.
    const auto id = random_instance_id();
    ASSERT_TRUE(id.has_value()) << id.error().message();
    // insert() reports false in its second member when the id is already in the set, so any repeat
    // among the 64 fails here.
    EXPECT_TRUE(seen.insert(*id).second);
  }
}

TEST(SessionTexts, TheSetupDigestIsTheDigestOfItsSharedEncoding) {
  network_lobby::NetworkSetup setup{};
  setup.landscape_path = "Data/Land.lnd";
  setup.sprite_archive_path = "Data/Sprites.dir";
  const auto encoded = network_lobby::encode_setup_message(setup);
  ASSERT_TRUE(encoded.has_value());
  const auto digest = setup_digest(setup);
  ASSERT_TRUE(digest.has_value());
  // The digest covers the encoded message, not the structure in memory, so it can be compared with
  // one taken over the shared bytes.
  EXPECT_EQ(*digest, base::sha256(*encoded));
  network_lobby::NetworkSetup unshareable = setup;
  // A Setup without a landscape path can't be encoded, and setup_digest passes that failure on
  // instead of returning a digest.
  unshareable.landscape_path.clear();
  EXPECT_FALSE(setup_digest(unshareable).has_value());
}

TEST(SessionTexts, ForgettingAPendingPeerKeepsTheOthersInOrder) {
  std::vector<network_host::LobbyPeer> pending{
      {net::PeerId{2}, {}}, {net::PeerId{3}, {}}, {net::PeerId{2}, {}}, {net::PeerId{4}, {}}};
  // Peer 2 is listed twice, first and third. Both entries must go, which leaves 3 and 4 in their
  // old order.
  forget_pending_peer(pending, net::PeerId{2});
  ASSERT_EQ(pending.size(), 2U);
  EXPECT_EQ(pending[0].id, net::PeerId{3});
  EXPECT_EQ(pending[1].id, net::PeerId{4});
}

}  // namespace
}  // namespace zk::multiplayer
