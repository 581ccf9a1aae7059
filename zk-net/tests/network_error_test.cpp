// The texts of the transport, network, join and chat command errors exactly as the user reads them.
#include <gtest/gtest.h>

#include <string>

#include "zk/net/network_error.h"

namespace zk::net::network_error_test {
namespace {

TEST(TransportError, EveryVariantHasItsText) {
  struct Case {
    TransportError error;
    std::string_view text;
  };
  const Case cases[] = {
      {TransportError::message_too_large(20'000),
       "a network message of 20000 bytes exceeds the 16384-byte limit"},
      {TransportError::peer_not_connected(PeerId{3}), "player 3 is not connected"},
      {TransportError::not_connected(), "not connected to a game"},
      {TransportError::connection_closed(), "the connection has been closed"},
      {TransportError::service_unavailable(kRelayServiceName, "the server sent an invalid peer address"),
       "the Noray service is unavailable: the server sent an invalid peer address"},
      {TransportError::other("the socket could not be opened"), "the socket could not be opened"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(NetworkError, TheTextFollowsTheVariant) {
  EXPECT_EQ(transport_error_text(NetworkError::of_transport(TransportError::connection_closed())),
            "the connection has been closed");
  EXPECT_EQ(transport_error_text(NetworkError::of_message("The host left the game.")),
            "The host left the game.");
  EXPECT_EQ(
      transport_error_text(NetworkError::of_protocol(SessionError::of(SessionError::Kind::Bounds).message())),
      "network protocol error: invalid or unavailable session operation: Bounds");
}

TEST(NetworkError, ASuccessfulOperationGivesNoText) {
  const std::expected<void, NetworkError> done{};
  EXPECT_TRUE(session_result_text(done).has_value());

  const std::expected<void, NetworkError> failed =
      std::unexpected(NetworkError::of_transport(TransportError::message_too_large(20'000)));
  const auto text = session_result_text(failed);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error(), "a network message of 20000 bytes exceeds the 16384-byte limit");
}

TEST(JoinRefusal, EveryCodeHasItsText) {
  constexpr std::string_view kTexts[] = {
      "the host runs a different game version",
      "the game is full",
      "the match has already started",
      "the game's door is closed",
      "choose a different player name",
      "the host removed you from the game",
      "this game needs a password",
      "the password is not correct",
  };
  for (std::uint8_t code = 0; code < kJoinRefusalCodes; ++code) {
    const auto refusal = join_refusal_from_code(code);
    ASSERT_TRUE(refusal.has_value()) << int(code);
    EXPECT_EQ(static_cast<std::uint8_t>(*refusal), code);
    EXPECT_EQ(join_refusal_text(*refusal), kTexts[code]) << int(code);
  }
  EXPECT_EQ(join_refusal_text(JoinRefusal::DoorClosed), "the game's door is closed");
  EXPECT_FALSE(join_refusal_from_code(8).has_value());
  EXPECT_FALSE(join_refusal_from_code(255).has_value());
}

TEST(ChatCommandError, EveryVariantHasItsText) {
  using Kind = ChatCommandError::Kind;
  EXPECT_EQ(ChatCommandError::of(Kind::UnknownCommand).message(), "unknown command");
  EXPECT_EQ(ChatCommandError::unknown_machine("Basement PC").message(), "unknown machine 'Basement PC'");
  EXPECT_EQ(ChatCommandError::of(Kind::NoMessage).message(), "no message specified");
  EXPECT_EQ(ChatCommandError::of(Kind::NoMachine).message(), "no machine specified");
  EXPECT_EQ(ChatCommandError::of(Kind::InvalidMessage).message(),
            "the message is too long or contains invalid characters");
}

}  // namespace
}  // namespace zk::net::network_error_test
