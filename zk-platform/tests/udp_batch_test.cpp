// Datagrams sent in one batch over loopback: each reaches its own target in order, and one the
// system refuses (an IPv6 target from an IPv4 socket) is skipped while the rest still go.
#include "zk/platform/udp_batch.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

namespace zk::platform {
namespace {

using namespace std::chrono_literals;

TEST(SendDatagrams, EachGoesToItsTargetAndARefusedOneIsSkipped) {
  const SocketAddress any_port{IpAddress::loopback_v4(), 0};
  auto first = UdpSocket::bind(any_port);
  auto second = UdpSocket::bind(any_port);
  auto sender = UdpSocket::bind(any_port);
  ASSERT_TRUE(first && second && sender);
  ASSERT_TRUE(first->set_receive_timeout(2000ms));
  ASSERT_TRUE(second->set_receive_timeout(2000ms));
  const std::array<std::uint8_t, 3> one{'o', 'n', 'e'};
  const std::array<std::uint8_t, 2> two{'t', 'w'};
  const std::array<std::uint8_t, 4> three{'t', 'h', 'r', 'e'};
  const SocketAddress nowhere{*parse_ip_address("::1"), 9};
  const std::vector<OutgoingDatagram> batch{
      {*first->local_address(), one}, {nowhere, two}, {*second->local_address(), three}, {*first->local_address(), two}};
  EXPECT_EQ(send_datagrams(*sender, batch), 3U);
  std::array<std::uint8_t, 16> buffer{};
  auto got = first->receive_from(buffer);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size, 3U);
  EXPECT_EQ(got->from, *sender->local_address());
  got = first->receive_from(buffer);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size, 2U);
  got = second->receive_from(buffer);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size, 4U);
  EXPECT_EQ(send_datagrams(*sender, {}), 0U);
}

}  // namespace
}  // namespace zk::platform
