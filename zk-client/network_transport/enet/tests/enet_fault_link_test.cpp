// The ENet transport through a UDP link that loses, duplicates, reorders and delays datagrams, and
// through a blackout long enough to break the connections. Everything runs on 127.0.0.1; every wait
// has a wall-clock bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "zk/enet_transport/enet_transport.h"
#include "zk/net_testkit/udp_fault_link.h"

namespace zk::enet_transport {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const platform::SocketAddress kLocalAny{platform::IpAddress::loopback_v4(), 0};

std::unique_ptr<EnetTransport> join_through(const net_testkit::UdpFaultLink& link,
                                            const net::TransportConfig& config,
                                            const std::optional<ResumeToken>& resume = {}) {
  auto socket = EnetSocket::open(kLocalAny, 1);
  EXPECT_TRUE(socket);
  auto joiner = connect_enet_client(std::move(*socket), link.address(), resume, config);
  EXPECT_TRUE(joiner);
  return joiner ? std::move(*joiner) : nullptr;
}

std::vector<std::uint8_t> numbered(std::uint32_t from, std::uint32_t n) {
  return {static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n >> 16)};
}

std::uint32_t number_of(const std::vector<std::uint8_t>& bytes) {
  return bytes[1] | (bytes[2] << 8) | (bytes[3] << 16);
}

TEST(EnetThroughFaults, EveryReliableMessageArrivesOnceAndInOrder) {
  net::TransportConfig config;
  // The test sends far faster than a player; the rate policy is not what it measures.
  config.message_rate = config.message_burst = 1u << 30;
  config.byte_rate = config.byte_burst = 1u << 31;
  // The connections keep the program's own bound of silence. Seeded losses can take a joiner's hello
  // several times over while the retransmissions back off, which can outlast the host's 5 s for it,
  // and under heavy load even 30 s: the handshake gets 60 s, one attempt more than 30 s holds.
  config.hello_timeout = 60s;
  config.handshake_timeout = 60s;
  auto host = host_on_udp(kLocalAny, config);
  ASSERT_TRUE(host);
  net_testkit::UdpFaultSettings faults;
  faults.seed = 98;
  faults.loss = 0.10;
  faults.duplication = 0.05;
  faults.reorder_depth = 3;
  faults.delay = 40ms;
  faults.jitter = 30ms;
  auto link = net_testkit::UdpFaultLink::start(
      platform::SocketAddress{platform::IpAddress::loopback_v4(), (*host)->local_address().port}, faults);
  ASSERT_TRUE(link) << link.error();

  constexpr std::uint32_t kMessages = 10'000;
  constexpr std::uint32_t kPerRound = 250;
  std::vector<std::unique_ptr<EnetTransport>> joiners;
  for (int i = 0; i < 3; ++i) joiners.push_back(join_through(**link, config));
  std::vector<net::TransportEvent> host_events;
  std::vector<std::vector<net::TransportEvent>> joiner_events(3);
  // What each side has sent and received, per participant.
  std::map<std::uint32_t, std::uint32_t> host_sent;
  std::map<std::uint32_t, std::uint32_t> host_received;
  std::vector<std::uint32_t> joiner_sent(3, 0);
  std::vector<std::uint32_t> joiner_received(3, 0);
  bool in_order = true;

  auto done = [&] {
    for (int i = 0; i < 3; ++i) {
      const auto id = joiners[i]->local_peer();
      if (!id || host_received[id->value] < kMessages || joiner_received[i] < kMessages) return false;
    }
    return true;
  };
  const auto deadline = Clock::now() + 150s;
  while (!done() && Clock::now() < deadline) {
    ASSERT_TRUE((*host)->poll(host_events));
    for (const auto& event : host_events) {
      if (const auto* received = std::get_if<net::TransportReceived>(&event)) {
        in_order = in_order && number_of(received->bytes) == host_received[received->peer.value];
        ++host_received[received->peer.value];
      }
      if (const auto* ended = std::get_if<net::TransportDisconnected>(&event))
        FAIL() << "the host lost a joiner (kind " << static_cast<int>(ended->reason.kind) << ") "
               << ended->reason.text;
    }
    host_events.clear();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(joiners[i]->poll(joiner_events[i]));
      for (const auto& event : joiner_events[i]) {
        if (const auto* received = std::get_if<net::TransportReceived>(&event)) {
          in_order = in_order && number_of(received->bytes) == joiner_received[i];
          ++joiner_received[i];
        }
        if (const auto* ended = std::get_if<net::TransportDisconnected>(&event))
          FAIL() << "joiner " << i << " lost the host (kind " << static_cast<int>(ended->reason.kind) << ") "
                 << ended->reason.text;
      }
      joiner_events[i].clear();
      const auto id = joiners[i]->local_peer();
      if (!id) continue;
      for (std::uint32_t k = 0; k < kPerRound && joiner_sent[i] < kMessages; ++k)
        ASSERT_TRUE(joiners[i]->send(std::nullopt, 0, numbered(id->value, joiner_sent[i]++)));
      std::uint32_t& to_joiner = host_sent[id->value];
      for (std::uint32_t k = 0; k < kPerRound && to_joiner < kMessages; ++k)
        ASSERT_TRUE((*host)->send(*id, 0, numbered(1, to_joiner++)));
    }
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(done()) << "not every message arrived within 150 s";
  EXPECT_TRUE(in_order);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(host_received[joiners[i]->local_peer()->value], kMessages);
    EXPECT_EQ(joiner_received[i], kMessages);
  }
  EXPECT_GT((*link)->dropped(), 0U);
}

// Through a link that loses a tenth of the datagrams each way, a host with the program's own limits
// counts its joiner lost only once nothing has come from it for the bound of silence. A host that a
// loaded machine starves for longer than the bound, right after it sent, finds the joiner's datagrams
// waiting when it runs again and keeps it (the joiner here waits far longer before it gives up on the
// host); when the link goes dark the host counts the joiner lost the bound after its last datagram.
TEST(EnetThroughFaults, AConnectionIsLostOnlyAfterItsBoundOfSilenceFromTheLastDatagram) {
  const net::TransportConfig config;
  const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(config.peer_timeout_maximum);
  auto host = host_on_udp(kLocalAny, config);
  ASSERT_TRUE(host);
  net_testkit::UdpFaultSettings faults;
  faults.seed = 99;
  faults.loss = 0.10;
  faults.duplication = 0.05;
  faults.reorder_depth = 3;
  faults.delay = 40ms;
  faults.jitter = 30ms;
  auto link = net_testkit::UdpFaultLink::start(
      platform::SocketAddress{platform::IpAddress::loopback_v4(), (*host)->local_address().port}, faults);
  ASSERT_TRUE(link) << link.error();
  net::TransportConfig patient = config;
  patient.handshake_timeout = 60s;  // the handshake's own limit is not what this test measures
  patient.peer_timeout_maximum = 120s;
  auto joiner = join_through(**link, patient);
  ASSERT_TRUE(joiner);

  std::vector<net::TransportEvent> host_events;
  std::vector<net::TransportEvent> joiner_events;
  std::optional<Clock::time_point> host_lost;
  std::optional<Clock::time_point> joiner_lost;
  std::uint32_t frame = 0;
  // One millisecond of both ends (the host only when it is `served`), each end sending a message
  // every 10 ms while `talk`.
  auto pump = [&](bool talk, bool served) {
    if (served) {
      EXPECT_TRUE((*host)->poll(host_events));
      for (const auto& event : host_events)
        if (std::holds_alternative<net::TransportDisconnected>(event) && !host_lost) host_lost = Clock::now();
      host_events.clear();
    }
    EXPECT_TRUE(joiner->poll(joiner_events));
    for (const auto& event : joiner_events)
      if (std::holds_alternative<net::TransportDisconnected>(event) && !joiner_lost)
        joiner_lost = Clock::now();
    joiner_events.clear();
    if (talk && joiner->local_peer() && !joiner_lost && frame++ % 10 == 0) {
      EXPECT_TRUE(joiner->send(std::nullopt, 0, numbered(2, frame)));
      if (served && !host_lost) EXPECT_TRUE((*host)->send(*joiner->local_peer(), 0, numbered(1, frame)));
    }
    std::this_thread::sleep_for(1ms);
  };
  const auto admitted_by = Clock::now() + 60s;
  while (!(joiner->local_peer() && (*host)->peer_round_trip(*joiner->local_peer())) && !joiner_lost &&
         Clock::now() < admitted_by)
    pump(false, true);
  ASSERT_TRUE(joiner->local_peer().has_value());

  for (const auto until = Clock::now() + 2s; Clock::now() < until;) pump(true, true);
  // The host sends and then does not run for longer than the bound; the joiner keeps answering.
  ASSERT_TRUE((*host)->send(*joiner->local_peer(), 0, numbered(1, frame)));
  for (const auto until = Clock::now() + bound + 1s; Clock::now() < until;) pump(false, false);
  for (const auto until = Clock::now() + 2s; Clock::now() < until;) pump(true, true);
  ASSERT_FALSE(host_lost.has_value()) << "the host lost a joiner whose datagrams were waiting for it";
  ASSERT_FALSE(joiner_lost.has_value());

  // The link goes dark while both ends keep sending: the last datagrams arrive within the link's
  // delay of its start, and every retransmission after that is lost.
  const auto dark = Clock::now();
  (*link)->blackout(bound + 10s);
  for (const auto until = dark + bound + 8s; Clock::now() < until && !host_lost;) pump(true, true);
  ASSERT_TRUE(host_lost.has_value()) << "the host never counted the silent joiner lost";
  // The joiner's last datagram came at most half a second before the blackout (it sends every 10 ms,
  // and through this link nine of ten arrive) and at most the link's longest delay after it.
  EXPECT_GE(*host_lost - dark, bound - 500ms);
  EXPECT_LE(*host_lost - dark, bound + 1s);
}

TEST(EnetThroughFaults, ABlackoutLosesBothEndsAndTheSlotIsResumed) {
  auto host = host_on_udp(kLocalAny, {});
  ASSERT_TRUE(host);
  auto link = net_testkit::UdpFaultLink::start(
      platform::SocketAddress{platform::IpAddress::loopback_v4(), (*host)->local_address().port}, {});
  ASSERT_TRUE(link);
  auto joiner = join_through(**link, {});
  std::vector<net::TransportEvent> host_events;
  std::vector<net::TransportEvent> joiner_events;
  auto pump_until = [&](auto done, std::chrono::seconds bound) {
    const auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
      EXPECT_TRUE((*host)->poll(host_events));
      if (joiner) EXPECT_TRUE(joiner->poll(joiner_events));
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  };
  ASSERT_TRUE(pump_until([&] { return joiner->resume_token().has_value() && !host_events.empty(); }, 10s));
  const ResumeToken token = *joiner->resume_token();
  host_events.clear();

  (*link)->blackout(12s);
  auto lost = [](const std::vector<net::TransportEvent>& events) {
    for (const auto& event : events) {
      if (const auto* gone = std::get_if<net::TransportDisconnected>(&event))
        return gone->reason.kind == net::DisconnectReason::Kind::Lost;
    }
    return false;
  };
  ASSERT_TRUE(pump_until([&] { return lost(host_events) && lost(joiner_events); }, 20s));

  // Once the blackout is over the same machine comes back with its token.
  joiner.reset();
  ASSERT_TRUE(pump_until([&] { return !(*link)->blacked_out(); }, 20s));
  joiner = join_through(**link, {}, token);
  joiner_events.clear();
  ASSERT_TRUE(pump_until([&] { return joiner->local_peer().has_value(); }, 10s));
  ASSERT_TRUE(joiner->local_peer().has_value());
  EXPECT_EQ(joiner->local_peer(), token.participant);
  EXPECT_EQ(joiner_events.front(), net::TransportEvent(net::TransportConnected{net::kHostPeer, true}));
}

}  // namespace
}  // namespace zk::enet_transport
