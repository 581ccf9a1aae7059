/*
 * Checks that a full event queue drops its oldest entry and drains in order, and that durations
 * convert to milliseconds clamped to 32 bits.
 */
#include "zk/net/transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <variant>
#include <vector>

namespace zk::net {
namespace {

TransportEvent received(std::uint8_t first) {
  return TransportReceived{PeerId{2}, 0, {first, 0xAA}};
}

TEST(TransportQueue, TheEventPastTheLimitEvictsTheOldest) {
  TransportEventQueue queue;
  for (std::uint32_t i = 1; i <= kTransportQueueLimit + 1; ++i)
    push_bounded_event(queue, TransportConnected{PeerId{i}, false});
  ASSERT_EQ(queue.size(), kTransportQueueLimit);
  // Starts non-empty to show that draining appends after existing events.
  std::vector<TransportEvent> out{received(9)};
  drain_transport_events(queue, out);
  EXPECT_TRUE(queue.empty());
  ASSERT_EQ(out.size(), kTransportQueueLimit + 1);
  EXPECT_EQ(out.front(), received(9));
  // Peers 1 to 1025 were pushed, so the limit of 1024 evicted only peer 1.
  EXPECT_EQ(std::get<TransportConnected>(out[1]).peer, PeerId{2});
  EXPECT_EQ(std::get<TransportConnected>(out.back()).peer, PeerId{1025});
}

TEST(TransportMillis, ConvertsAndSaturates) {
  using namespace std::chrono;
  EXPECT_EQ(transport_millis(seconds(5)), 5000U);
  // 10.999999 ms is truncated, not rounded.
  EXPECT_EQ(transport_millis(nanoseconds(10'999'999)), 10U);
  EXPECT_EQ(transport_millis(nanoseconds(0)), 0U);
  // A year is 31,536,000,000 ms, past the 32-bit maximum.
  EXPECT_EQ(transport_millis(hours(24 * 365)), 4'294'967'295U);
  EXPECT_EQ(transport_millis(nanoseconds(-5)), 0U);
}

}  // namespace
}  // namespace zk::net
