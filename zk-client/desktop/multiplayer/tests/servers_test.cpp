// The default servers, this computer's address found without sending anything, and the list rows
// that only show a sentence.
#include <gtest/gtest.h>

#include <array>

#include "zk/multiplayer/servers.h"

namespace zk::multiplayer {
namespace {

TEST(DefaultServers, BothNameTheOneHostThatReachesNoOne) {
  const DefaultServers servers = default_relay_servers();
  EXPECT_EQ(servers.lobby, "pelmora.invalid:9980");
  EXPECT_EQ(servers.relay, "pelmora.invalid:8890");
}

TEST(LocalAddress, TheRouteIsFoundWithoutSendingADatagram) {
  auto listener = platform::UdpSocket::bind(*platform::parse_socket_address("127.0.0.1:0"));
  ASSERT_TRUE(listener.has_value());
  ASSERT_TRUE(listener->set_non_blocking(true).has_value());
  const auto where = listener->local_address();
  ASSERT_TRUE(where.has_value());
  EXPECT_EQ(local_ip_address_towards(*where), "127.0.0.1");
  std::array<std::uint8_t, 64> buffer{};
  const auto received = listener->receive_from(buffer);
  ASSERT_FALSE(received.has_value()) << "nothing was sent";
  EXPECT_TRUE(received.error().would_block());
}

TEST(LocalAddress, TheDocumentationRouteGivesAnAddressOrUnavailable) {
  const std::string address = local_ip_address();
  if (address != kUnavailableAddress) EXPECT_TRUE(platform::parse_ip_address(address).has_value()) << address;
  // A destination the system refuses to route to (the broadcast address on a socket that may not
  // broadcast) stands for a computer without a route.
  EXPECT_EQ(local_ip_address_towards(*platform::parse_socket_address("255.255.255.255:9")),
            kUnavailableAddress);
}

TEST(GameRows, APlaceholderRowOnlyShowsItsTextAndCanNeverBeChosen) {
  const GameListRow row = placeholder_game_row("Looking for games…");
  EXPECT_EQ(row.label, "Looking for games…");
  EXPECT_EQ(row.name, "Looking for games…");
  EXPECT_FALSE(row.compatible);
  EXPECT_FALSE(row.selected);
  EXPECT_FALSE(row.has_players);
  EXPECT_EQ(row.rank, 0);
}

}  // namespace
}  // namespace zk::multiplayer
