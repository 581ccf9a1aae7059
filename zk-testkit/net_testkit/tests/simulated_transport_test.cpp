/*
 * Drives the in-memory network by hand: a ManualClock moves only when a test advances it, and
 * events come out when a transport is polled. Each test therefore sends, advances the clock past
 * the delay, then polls and compares the events. The host is peer 1 and the first joiner becomes
 * peer 2.
 */
#include "zk/net_testkit/simulated_transport.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "zk/platform/clock.h"

namespace zk::net_testkit {
namespace {

using net::PeerId;
using net::TransportEvent;

TEST(SimulatedNetwork, AdmitsAfterTheDelayAndKeepsLaneZeroInOrder) {
  platform::ManualClock clock;
  SimulatedSettings settings;
  // The delay and jitter together reach at most 20 + 15 = 35 ms, so each later step of 40 ms is
  // past every arrival.
  settings.delay = std::chrono::milliseconds(20);
  settings.jitter = std::chrono::milliseconds(15);
  settings.seed = 5;
  SimulatedNetwork network(clock, settings);
  auto host = network.host();
  auto joiner = network.join();
  std::vector<TransportEvent> host_events;
  std::vector<TransportEvent> joiner_events;
  ASSERT_TRUE(host->poll(host_events));
  EXPECT_TRUE(host_events.empty());
  EXPECT_FALSE(joiner->local_peer());
  clock.advance(platform::Duration::from_millis(40));
  ASSERT_TRUE(host->poll(host_events));
  ASSERT_TRUE(joiner->poll(joiner_events));
  EXPECT_EQ(host_events, (std::vector<TransportEvent>{net::TransportConnected{PeerId{2}, false}}));
  EXPECT_EQ(joiner->local_peer(), PeerId{2});

  // All fifty messages leave at the same clock time, so the jitter alone could swap them; byte i
  // must still arrive at index i.
  for (std::uint8_t i = 0; i < 50; ++i)
    ASSERT_TRUE(joiner->send(std::nullopt, 0, std::vector<std::uint8_t>{i}));
  host_events.clear();
  clock.advance(platform::Duration::from_millis(40));
  ASSERT_TRUE(host->poll(host_events));
  ASSERT_EQ(host_events.size(), 50U);
  for (std::uint8_t i = 0; i < 50; ++i)
    EXPECT_EQ(std::get<net::TransportReceived>(host_events[i]).bytes, std::vector<std::uint8_t>{i});
}

TEST(SimulatedNetwork, LosesLaneOneAndReportsDepartures) {
  platform::ManualClock clock;
  SimulatedSettings settings;
  // With a loss of 1.0 the later lane 1 send still reports success, yet the host's next poll holds
  // nothing but the disconnect.
  settings.lane1_loss = 1.0;
  SimulatedNetwork network(clock, settings);
  auto host = network.host();
  auto joiner = network.join();
  std::vector<TransportEvent> host_events;
  std::vector<TransportEvent> joiner_events;
  clock.advance(platform::Duration::from_millis(25));
  ASSERT_TRUE(host->poll(host_events));
  ASSERT_TRUE(joiner->poll(joiner_events));
  ASSERT_TRUE(joiner->send(std::nullopt, 1, std::vector<std::uint8_t>{1}));
  // Peer 3 never joined, so the send itself returns the error without the clock moving.
  EXPECT_EQ(joiner->send(PeerId{3}, 0, std::vector<std::uint8_t>{1}).error(),
            net::TransportError::peer_not_connected(PeerId{3}));
  host->disconnect(PeerId{2});
  host_events.clear();
  clock.advance(platform::Duration::from_millis(25));
  ASSERT_TRUE(host->poll(host_events));
  ASSERT_TRUE(joiner->poll(joiner_events));
  EXPECT_EQ(host_events, (std::vector<TransportEvent>{net::TransportDisconnected{
                             PeerId{2}, net::DisconnectReason::of(net::DisconnectReason::Kind::Removed)}}));
  // joiner_events still holds what the first poll brought, so only its last event is compared.
  EXPECT_EQ(joiner_events.back(),
            TransportEvent(net::TransportDisconnected{
                PeerId{1}, net::DisconnectReason::of_text("the host removed you from the session")}));
  EXPECT_EQ(joiner->send(std::nullopt, 0, std::vector<std::uint8_t>{1}).error(),
            net::TransportError::connection_closed());
}

}  // namespace
}  // namespace zk::net_testkit
