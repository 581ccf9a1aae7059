// The test's own loopback ports: a held port is on 127.0.0.1 with a port the system chose and keeps
// every other socket off it, also one that shares its port with address reuse as the program's
// local-network sockets do; a port that cannot be bound is refused with its reason, never replaced.
#include "zk/net_testkit/loopback_port.h"

#include <gtest/gtest.h>

#include <set>

namespace zk::net_testkit {
namespace {

TEST(HeldLoopbackPort, HoldsAPortTheSystemChoseOnLoopbackAndKeepsEveryOtherSocketOffIt) {
  auto held = HeldLoopbackPort::open();
  ASSERT_TRUE(held.has_value()) << held.error();
  EXPECT_NE(held->port(), 0);
  EXPECT_EQ(held->address().ip, platform::IpAddress::loopback_v4());
  EXPECT_EQ(held->address().port, held->port());
  EXPECT_EQ(held->text(), "127.0.0.1:" + std::to_string(held->port()));
  EXPECT_FALSE(platform::UdpSocket::bind(held->address()).has_value());
  EXPECT_FALSE(platform::UdpSocket::bind_shared(held->address()).has_value())
      << "a program's answering socket shares ports with address reuse: it must not get this one";

  // Two held ports are two ports, and a port chosen for the code under test is none of them.
  auto other = HeldLoopbackPort::open();
  ASSERT_TRUE(other.has_value()) << other.error();
  auto chosen = free_loopback_port();
  ASSERT_TRUE(chosen.has_value()) << chosen.error();
  const std::set<std::uint16_t> ports{held->port(), other->port(), *chosen};
  EXPECT_EQ(ports.size(), 3U);
  EXPECT_NE(*chosen, 0);
  EXPECT_TRUE(platform::UdpSocket::bind(platform::SocketAddress{platform::IpAddress::loopback_v4(), *chosen}))
      << "the chosen port is let go for the code under test";
}

TEST(HeldLoopbackPort, APortThatCannotBeBoundIsRefusedWithItsReason) {
  auto held = HeldLoopbackPort::open();
  ASSERT_TRUE(held.has_value()) << held.error();
  auto again = HeldLoopbackPort::open(held->port());
  ASSERT_FALSE(again.has_value()) << "held twice: " << again->text();
  const std::string prefix = "no loopback port for the test: " + held->text() + ": ";
  EXPECT_EQ(again.error().substr(0, prefix.size()), prefix) << again.error();
  EXPECT_GT(again.error().size(), prefix.size()) << "the system's reason follows";
}

}  // namespace
}  // namespace zk::net_testkit
