// The opening operations against transports and a relay stand-in on 127.0.0.1. The relay test joins a
// "noray://" text with the stand-in's registrar port, which the system chooses.
#include "zk/network_transport/endpoint.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "zk/net_testkit/relay_stand_in.h"
#include "zk/network_transport/transport_cell.h"
#include "zk/platform/thread.h"

namespace zk::network_transport {
namespace {

using namespace std::chrono_literals;

// Fills in only the fields that relay_invite_code reads; no socket or live connection stands
// behind the result.
relay_client::RelayRegistration registration_at(std::string host, std::uint16_t port, std::string oid) {
  relay_client::RelayRegistration registration;
  registration.connection.server.host = std::move(host);
  registration.connection.server.tcp_port = port;
  registration.oid = std::move(oid);
  return registration;
}

TEST(RelayInviteCode, BracketsOnlyAnIpv6Host) {
  EXPECT_EQ(relay_invite_code(registration_at("2001:db8::1", 8890, "abc")), "noray://[2001:db8::1]:8890/abc");
  EXPECT_EQ(relay_invite_code(registration_at("192.0.2.1", 9000, "abc")), "noray://192.0.2.1:9000/abc");
  EXPECT_EQ(relay_invite_code(registration_at("relay.example", 8890, "x_1")),
            "noray://relay.example:8890/x_1");
  // The invite code of an IPv6 relay reads back as the same server.
  const auto parsed =
      relay_client::parse_join_address(relay_invite_code(registration_at("2001:db8::1", 8890, "abc")));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(std::get<relay_client::RelayJoin>(*parsed).server.host, "2001:db8::1");
}

// The smaller values show that minutes and seconds keep two digits and that the hour digit stays
// even when it is 0.
TEST(ConnectingStatusText, ShowsHoursMinutesAndSeconds) {
  EXPECT_EQ(connecting_status_text(3725), "Connecting to the host\u2026 1:02:05");
  EXPECT_EQ(connecting_status_text(59), "Connecting to the host\u2026 0:00:59");
  EXPECT_EQ(connecting_status_text(0), "Connecting to the host\u2026 0:00:00");
}

// Looks for a message every millisecond for up to 20 seconds. A closed channel ends the wait at
// once; it and a timeout both give nullopt, so callers can't tell them apart.
template <class Message>
std::optional<Message> wait_for(platform::MessageReceiver<Message>& receiver) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    auto got = receiver.try_receive();
    if (auto* message = std::get_if<1>(&got)) return std::move(*message);
    if (std::holds_alternative<platform::ChannelDisconnected>(got)) return std::nullopt;
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

TEST(RelayContactJob, AStoppedRelayIsNotAnswering) {
  auto stand_in = net_testkit::RelayStandIn::start({});
  ASSERT_TRUE(stand_in);
  const std::string server = fmt::format("127.0.0.1:{}", (*stand_in)->tcp_port());
  (*stand_in)->stop();
  auto receiver = start_relay_contact(server);
  ASSERT_TRUE(receiver);
  const auto answer = wait_for(*receiver);
  ASSERT_TRUE(answer.has_value());
  ASSERT_EQ(answer->index(), 1U);
  const std::string& text = std::get<1>(*answer);
  // Only the start and the end of the text are compared. The reason in the inner brackets is left
  // open, since its wording is not this test's concern.
  EXPECT_TRUE(text.starts_with("The relay server " + server +
                               " is not answering (the Noray service is unavailable: cannot reach " + server +
                               " ("))
      << text;
  EXPECT_TRUE(text.ends_with("). Try again later, or choose another relay under Servers.")) << text;
}

TEST(RelayContactJob, AnUntakenRegistrationIsDropped) {
  auto stand_in = net_testkit::RelayStandIn::start(net_testkit::RelayStandInOptions{});
  ASSERT_TRUE(stand_in);
  {
    auto receiver = start_relay_contact(fmt::format("127.0.0.1:{}", (*stand_in)->tcp_port()),
                                        (*stand_in)->registrar_port());
    ASSERT_TRUE(receiver);
  }
  // The worker finishes and drops what nobody took.
  EXPECT_TRUE(platform::wait_until_no_detached_thread_runs(20s));
}

// Walks the whole relay path: contact on a worker, a host opened from the registration, then a
// join that knows nothing but the invite code and the registrar port.
TEST(OpenTransports, AHostThroughTheRelayIsJoinedByItsInviteCode) {
  auto stand_in = net_testkit::RelayStandIn::start(net_testkit::RelayStandInOptions{});
  ASSERT_TRUE(stand_in) << stand_in.error();
  auto receiver = start_relay_contact(fmt::format("127.0.0.1:{}", (*stand_in)->tcp_port()),
                                        (*stand_in)->registrar_port());
  ASSERT_TRUE(receiver);
  auto answer = wait_for(*receiver);
  ASSERT_TRUE(answer.has_value());
  // The streamed std::get<1> is evaluated only when the assertion fails, that is, when the answer
  // holds the text; on a registration it would throw.
  ASSERT_EQ(answer->index(), 0U) << std::get<1>(*answer);
  // The 0 asks for nothing here, as the relay registration brings its own socket.
  auto opened = open_host_transport(0, std::move(std::get<0>(*answer)));
  ASSERT_TRUE(opened) << opened.error().message();
  ASSERT_TRUE(opened->invite_code.has_value());
  // Only the part up to the slash is compared, because the oid after it is given out during
  // registration and not known beforehand.
  EXPECT_TRUE(
      opened->invite_code->starts_with(fmt::format("noray://127.0.0.1:{}/", (*stand_in)->tcp_port())));

  auto cell = make_transport_cell(std::move(opened->transport));
  std::atomic<bool> stop{false};
  std::vector<net::TransportEvent> host_events;
  // The host is serviced on its own thread while the joiner blocks in its join; the cell is used by
  // that thread alone until it is joined.
  std::thread host([&] {
    // No counted lease exists, so connection events go to the observer queue alone and this lease
    // sees them all.
    TransportLease lease = TransportLease::observer(cell);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // The deadline ends the loop even if the stop flag is never set.
    while (!stop.load() && std::chrono::steady_clock::now() < deadline) {
      (void)lease.receive(host_events);
      std::this_thread::sleep_for(1ms);
    }
  });
  // This call blocks until the join has got through the relay, which needs the host to be polled
  // meanwhile; hence the thread above.
  auto joiner = open_join_transport(*opened->invite_code, (*stand_in)->registrar_port());
  ASSERT_TRUE(joiner) << joiner.error().message();
  std::vector<net::TransportEvent> events;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // A joiner has no local peer until the host has accepted it, so the loop polls until one appears
  // or the time is up.
  while (!(*joiner)->local_peer() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE((*joiner)->poll(events));
    std::this_thread::sleep_for(1ms);
  }
  stop = true;
  // The thread writes host_events without a lock. Joining it first makes those writes visible and
  // the reads below free of races.
  host.join();
  EXPECT_EQ((*joiner)->local_peer(), net::PeerId{2});
  ASSERT_FALSE(host_events.empty());
  // The host's first event must be the arrival of the same peer number that the joiner was given.
  EXPECT_EQ(host_events.front(), net::TransportEvent(net::TransportConnected{net::PeerId{2}, false}));
}

// An address without a scheme is refused even though it looks like a valid IP and port, and an
// enet address with an IPv6 host gets its own message. Both are turned down without a host or
// relay running.
TEST(OpenTransports, AJoinAddressThatIsNoneIsRefused) {
  EXPECT_EQ(open_join_transport("192.0.2.7:27215").error().message(),
            "\"192.0.2.7:27215\" is not a join address; use enet://IP:PORT or noray://SERVER/ID");
  EXPECT_EQ(open_join_transport("enet://[2001:db8::1]:27215").error().message(),
            enet_transport::kIpv6Unsupported);
}

// Unlike the relay join, opening an enet address returns before the connection stands, so one
// thread can poll both ends in turn. Each side has to be polled for the handshake to move on.
TEST(OpenTransports, AnEnetAddressJoinsDirectly) {
  auto host = enet_transport::host_on_udp(platform::SocketAddress{platform::IpAddress::loopback_v4(), 0}, {});
  ASSERT_TRUE(host);
  auto joiner = open_join_transport(fmt::format("enet://127.0.0.1:{}", (*host)->local_address().port));
  ASSERT_TRUE(joiner) << joiner.error().message();
  std::vector<net::TransportEvent> host_events;
  std::vector<net::TransportEvent> events;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!(*joiner)->local_peer() && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE((*host)->poll(host_events));
    ASSERT_TRUE((*joiner)->poll(events));
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ((*joiner)->local_peer(), net::PeerId{2});
}

}  // namespace
}  // namespace zk::network_transport

namespace zk::network_transport {
namespace {

using namespace std::chrono_literals;

TEST(OpenTransports, ADirectHostListensOnTheGivenAddressAndTellsItsPort) {
  // The program's hosts listen on every local address; tests keep to the loopback one.
  EXPECT_EQ(every_local_address(), platform::IpAddress::unspecified(platform::IpAddress::Family::V4));
  auto opened = open_host_transport(0, std::nullopt, platform::IpAddress::loopback_v4());
  ASSERT_TRUE(opened) << opened.error().message();
  // Port 0 was asked for, so a nonzero value shows that the port really bound is reported, not the
  // one requested.
  ASSERT_NE(opened->port, 0);
  EXPECT_FALSE(opened->invite_code.has_value());
  // The port is taken while the host is open, and free again once it is dropped.
  auto again = open_host_transport(opened->port, std::nullopt, platform::IpAddress::loopback_v4());
  EXPECT_FALSE(again);

  auto joiner = open_join_transport(fmt::format("enet://127.0.0.1:{}", opened->port));
  ASSERT_TRUE(joiner) << joiner.error().message();
  std::vector<net::TransportEvent> host_events;
  std::vector<net::TransportEvent> joiner_events;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Poll results are ignored here; what counts is whether the joiner gets its peer number before
  // the deadline.
  while (!(*joiner)->local_peer() && std::chrono::steady_clock::now() < deadline) {
    (void)opened->transport->poll(host_events, 64);
    (void)(*joiner)->poll(joiner_events, 64);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE((*joiner)->local_peer().has_value());

  // The port is copied out because it is needed after the transport that held it is gone.
  const std::uint16_t port = opened->port;
  // The joiner is an expected that holds a unique_ptr, so this reset destroys the transport and
  // leaves the expected itself in place.
  joiner->reset();
  // The host's socket must be closed before the same port can be bound again below.
  opened->transport.reset();
  auto reopened = open_host_transport(port, std::nullopt, platform::IpAddress::loopback_v4());
  EXPECT_TRUE(reopened) << reopened.error().message();
}

}  // namespace
}  // namespace zk::network_transport
