// The relay client against the loopback relay stand-in, on ports the system chooses (a "noray://"
// text is joined with the stand-in's registrar port); every wait has a wall-clock bound.
#include "zk/relay_client/relay_client.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <variant>

#include "zk/net_testkit/relay_stand_in.h"

namespace zk::relay_client {
namespace {

using namespace std::chrono_literals;
using net_testkit::RelayStandIn;
using net_testkit::RelayStandInOptions;

// EXPECT is used because the ASSERT macros of GoogleTest return void and cannot stand in a
// function with a result. A failed start is recorded and gives a null pointer.
std::unique_ptr<RelayStandIn> start_stand_in(RelayStandInOptions options = {}) {
  auto stand_in = RelayStandIn::start(std::move(options));
  EXPECT_TRUE(stand_in.has_value()) << (stand_in ? "" : stand_in.error());
  return stand_in ? std::move(*stand_in) : nullptr;
}

RelayServer server_of(const RelayStandIn& stand_in, std::chrono::milliseconds timeout = 2000ms) {
  RelayServer server;
  server.host = "127.0.0.1";
  server.tcp_port = stand_in.tcp_port();
  server.registrar_port = stand_in.registrar_port();
  server.request_timeout = timeout;
  return server;
}

// Builds the expected message through relay_failure, so the cases state only the detail and not
// the service prefix around it.
std::string relay_text(std::string detail) {
  return relay_failure(std::move(detail)).message();
}

TEST(RelayClient, RegistersAHostEitherIdOrderAndRefusesBadIds) {
  auto plain = start_stand_in();
  auto registration = register_relay_hosting(server_of(*plain));
  ASSERT_TRUE(registration) << registration.error().message();
  EXPECT_FALSE(registration->oid.empty());
  EXPECT_TRUE(registration->connection.pid.has_value());

  RelayStandInOptions pid_first;
  pid_first.pid_first = true;
  auto reordered = start_stand_in(pid_first);
  EXPECT_TRUE(register_relay_hosting(server_of(*reordered)).has_value());

  struct Case {
    RelayStandInOptions options;
    std::string message;
  };
  // Each case starts from default options and then changes one field through back(), so a single
  // deviation explains each refusal. The 257 letters are one more than the longest id that
  // is_valid_relay_id accepts.
  std::vector<Case> cases;
  cases.push_back({{}, relay_text("the server sent an invalid id")});
  cases.back().options.oid = std::string(257, 'a');
  cases.push_back({{}, relay_text("registration refused: full")});
  cases.back().options.registration_error = "full";
  cases.push_back({{}, relay_text("registration refused: taken")});
  // An id reply in quotes is a refusal with a reason, and the quotes are gone from the expected
  // message.
  cases.back().options.oid = "\"taken\"";
  cases.push_back({{}, relay_text("the address registrar did not answer")});
  cases.back().options.registrar_answers_from_elsewhere = true;
  cases.push_back({{}, relay_text("address registration refused: NO")});
  cases.back().options.registrar_answer = "NO";
  cases.push_back({{}, relay_text("no answer within 1 seconds")});
  cases.back().options.silent = true;
  for (Case& c : cases) {
    auto stand_in = start_stand_in(c.options);
    // The 1000ms limit keeps the silent cases short and is also the source of the "1 seconds" in
    // the expected text.
    const auto refused = register_relay_hosting(server_of(*stand_in, 1000ms));
    ASSERT_FALSE(refused) << c.message;
    EXPECT_EQ(refused.error().message(), c.message);
  }
}

TEST(RelayClient, AStoppedRelayCannotBeReached) {
  auto stand_in = start_stand_in();
  const RelayServer server = server_of(*stand_in);
  // The address was copied beforehand, so the connection attempt goes to a port that has just been
  // given up.
  stand_in->stop();
  const auto refused = connect_relay_server(server);
  ASSERT_FALSE(refused);
  // Only the start is compared, up to the opening parenthesis; the reason that follows is left
  // open.
  EXPECT_TRUE(refused.error().text.starts_with(fmt::format("cannot reach 127.0.0.1:{} (", server.tcp_port)))
      << refused.error().text;
  EXPECT_EQ(refused.error().service, net::kRelayServiceName);
}

TEST(RelayClient, BadConnectRepliesEndTheAttempt) {
  struct Case {
    std::string reply;
    RelayMode mode;
    std::string message;
  };
  // The first three replies fail while being read and carry the service prefix. The IPv6 reply is
  // a well-formed address, so it gets past the reading and ends with the bare kIpv6Unsupported
  // text instead.
  const Case cases[] = {
      {"connect-relay 0", RelayMode::Relayed, relay_text("the server sent an invalid relay port")},
      {"connect nowhere", RelayMode::Punched, relay_text("the server sent an invalid peer address")},
      {"error \"gone\"", RelayMode::Punched, relay_text("connection refused: \"gone\"")},
      {"connect [2001:db8::1]:9000", RelayMode::Punched, std::string(enet_transport::kIpv6Unsupported)},
  };
  for (const Case& c : cases) {
    RelayStandInOptions options;
    options.connect_reply = c.reply;
    auto stand_in = start_stand_in(options);
    const auto refused =
        join_through_relay_once(server_of(*stand_in), "host1", c.mode, std::nullopt, join_config(10s));
    ASSERT_FALSE(refused) << c.reply;
    EXPECT_EQ(refused.error().message(), c.message);
  }
  auto stand_in = start_stand_in();
  EXPECT_EQ(join_through_relay_once(server_of(*stand_in), "bad id", RelayMode::Punched, std::nullopt,
                                    join_config(10s))
                .error()
                .message(),
            relay_text("the lobby supplied an invalid host id"));
}

// A relay host served on its own thread while the joiner blocks in its join.
class RelayHost {
 public:
  // A failed registration leaves oid empty and starts no thread; finish() copes with that because
  // it tests joinable().
  explicit RelayHost(const RelayServer& server) {
    auto registration = register_relay_hosting(server);
    EXPECT_TRUE(registration) << (registration ? "" : registration.error().message());
    if (!registration) return;
    oid = registration->oid;
    // The socket that was registered moves into the host transport, so the game traffic uses the
    // same local port that the registrar saw.
    auto host = enet_transport::build_host_transport(std::move(registration->socket), net::TransportConfig{});
    EXPECT_TRUE(host);
    transport_ = std::make_unique<RelayTransport>(std::move(*host), std::move(registration->connection), oid);
    // Started last, because the loop uses transport_ at once. From here until the join, transport_
    // and events_ belong to this thread. The deadline ends the loop even if finish() is never
    // reached.
    thread_ = std::thread([this] {
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (!stop_.load() && std::chrono::steady_clock::now() < deadline) {
        if (!transport_->poll(events_)) failures_++;
        std::this_thread::sleep_for(1ms);
      }
    });
  }
  // Destroying a joinable std::thread terminates the program, so the join must also happen when a
  // failed assertion leaves the test early.
  ~RelayHost() { finish(); }
  // The thread fills events_ without a lock, so the reference is handed out only after the join. A
  // second call, such as the one from the destructor, finds nothing to join and returns the same
  // list.
  std::vector<net::TransportEvent>& finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return events_;
  }

  std::string oid;

 private:
  std::unique_ptr<RelayTransport> transport_;
  std::vector<net::TransportEvent> events_;
  std::atomic<bool> stop_{false};
  std::atomic<int> failures_{0};
  std::thread thread_;
};

// Polls until the joiner has a peer id of its own, which marks the end of the handshake. A failed
// poll or ten seconds without an id gives false; the events gathered so far stay in the list
// either way.
bool admit(enet_transport::EnetTransport& joiner, std::vector<net::TransportEvent>& events) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!joiner.poll(events)) return false;
    if (joiner.local_peer()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(RelayClient, JoinsAnInviteCodePunchedAndRelayed) {
  auto stand_in = start_stand_in(RelayStandInOptions{});
  ASSERT_TRUE(stand_in);

  {
    // The block bounds the lifetimes: the joiner is declared after the host, so it is destroyed
    // first, and the host thread ends before the second half starts.
    RelayHost host(server_of(*stand_in));
    const std::string code = fmt::format("noray://127.0.0.1:{}/{}", stand_in->tcp_port(), host.oid);
    auto joiner = open_transport(code, 10s, stand_in->registrar_port());
    ASSERT_TRUE(joiner) << joiner.error().message();
    std::vector<net::TransportEvent> events;
    ASSERT_TRUE(admit(**joiner, events));
    EXPECT_EQ(events.front(), net::TransportEvent(net::TransportConnected{net::kHostPeer, false}));
    EXPECT_EQ((*joiner)->local_peer(), net::PeerId{2});
    EXPECT_EQ(stand_in->punched_requests(), 1U);
    EXPECT_EQ(stand_in->relayed_requests(), 0U);
    // finish() stops the host thread first; reading its events while it still polls would be a
    // data race.
    const auto& host_events = host.finish();
    ASSERT_FALSE(host_events.empty());
    EXPECT_EQ(host_events.front(), net::TransportEvent(net::TransportConnected{net::PeerId{2}, false}));
  }
  {
    RelayHost host(server_of(*stand_in));
    const std::string code = fmt::format("noray://127.0.0.1:{}/{}?relay", stand_in->tcp_port(), host.oid);
    auto joiner = open_transport(code, 10s, stand_in->registrar_port());
    ASSERT_TRUE(joiner) << joiner.error().message();
    std::vector<net::TransportEvent> events;
    ASSERT_TRUE(admit(**joiner, events));
    EXPECT_EQ(stand_in->punched_requests(), 1U);
    EXPECT_EQ(stand_in->relayed_requests(), 1U);
    EXPECT_GT(stand_in->relayed_datagrams(), 0U);
  }
}

TEST(RelayClient, PunchesThreeTimesFromTheTransportSocket) {
  auto listener = platform::UdpSocket::bind(platform::SocketAddress{platform::IpAddress::loopback_v4(), 0});
  auto from = platform::UdpSocket::bind(platform::SocketAddress{platform::IpAddress::loopback_v4(), 0});
  ASSERT_TRUE(listener && from);
  // UDP gives no sign of a datagram that never comes, so without this limit a missing punch would
  // block the test for good.
  ASSERT_TRUE(listener->set_receive_timeout(2000ms));
  // All sends finish before the first receive; the system queues the datagrams on the bound
  // listener meanwhile.
  ASSERT_TRUE(send_nat_punch(from->native(), *listener->local_address()));
  for (int i = 0; i < 3; ++i) {
    std::array<std::uint8_t, 16> buffer{};
    const auto got = listener->receive_from(buffer);
    ASSERT_TRUE(got);
    // The buffer is larger than the payload, so the text is cut to the received size; otherwise
    // trailing zero bytes would spoil the comparison.
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got->size)),
              "ZKPUNCH");
  }
  EXPECT_EQ(send_nat_punch(from->native(), *platform::parse_socket_address("[::1]:9")).error().message(),
            enet_transport::kIpv6Unsupported);
}

}  // namespace
}  // namespace zk::relay_client
