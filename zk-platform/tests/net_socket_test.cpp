// The sockets over 127.0.0.1 only, on ports the system chooses, every wait bounded.
#include "zk/platform/net_socket.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "zk/platform/clock.h"
#include "zk/platform/net_route.h"

namespace zk::platform {
namespace {

using namespace std::chrono_literals;

// Port 0 lets the system pick a free port, so a test binds first and then reads the real port back
// with local_address() before anyone sends to it.
const SocketAddress kLoopbackAnyPort{IpAddress::loopback_v4(), 0};

TEST(SocketAddressText, ParsesAndPrintsBothFamilies) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  // Port 70000 is above 65535, and a port must be bare digits, so an empty one and "+1" fail. An
  // IPv6 address needs brackets, since in "2001:db8::1:9000" the last group could be address or
  // port. An IPv4 address must not have them, and "host" is not looked up.
  const Case cases[] = {
      {"192.0.2.7:27215", true},  {"[2001:db8::1]:9000", true},
      {"127.0.0.1:0", true},      {"192.0.2.7", false},
      {"192.0.2.7:70000", false}, {"2001:db8::1:9000", false},
      {"[192.0.2.7]:9", false},   {"host:80", false},
      {"192.0.2.7:", false},      {"192.0.2.7:+1", false},
      {"[::1]", false},           {"", false},
  };
  for (const Case& c : cases) {
    const std::optional<SocketAddress> parsed = parse_socket_address(c.text);
    EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
    if (parsed) {
      // The accepted texts are already in the printed form, so parsing and printing must give back
      // the same characters.
      EXPECT_EQ(socket_address_text(*parsed), c.text);
    }
  }
  EXPECT_EQ(parse_socket_address("[2001:db8::1]:9000")->ip.family, IpAddress::Family::V6);
}

TEST(UdpSocket, DeliversADatagramOverLoopback) {
  auto receiver = UdpSocket::bind(kLoopbackAnyPort);
  auto sender = UdpSocket::bind(kLoopbackAnyPort);
  ASSERT_TRUE(receiver && sender);
  const SocketAddress to = *receiver->local_address();
  ASSERT_NE(to.port, 0);
  // Without this bound a lost datagram would leave receive_from waiting forever.
  ASSERT_TRUE(receiver->set_receive_timeout(2000ms));
  const std::array<std::uint8_t, 3> payload{'a', 'b', 'c'};
  ASSERT_EQ(sender->send_to(to, payload), 3U);
  std::array<std::uint8_t, 16> buffer{};
  const auto got = receiver->receive_from(buffer);
  ASSERT_TRUE(got.has_value()) << got.error().text;
  EXPECT_EQ(got->size, 3U);
  // The sender is bound to the loopback address itself, not to a wildcard, so its local address is
  // exactly the source the receiver sees.
  EXPECT_EQ(got->from, *sender->local_address());
}

// A datagram longer than the buffer arrives cut to it, and a datagram sent earlier to a port nobody
// listens on does not turn the next wait into a reset: both read alike on every system.
TEST(UdpSocket, ALongerDatagramIsCutAndAnUnreachablePortResetsNothing) {
  auto receiver = UdpSocket::bind(kLoopbackAnyPort);
  auto closed = UdpSocket::bind(kLoopbackAnyPort);
  ASSERT_TRUE(receiver && closed);
  const SocketAddress nobody = *closed->local_address();
  // The port is read while the socket is open and freed afterwards, which gives an address with no
  // listener behind it.
  closed->close();
  ASSERT_TRUE(receiver->set_receive_timeout(2000ms));
  const std::array<std::uint8_t, 1> ping{'p'};
  // The send succeeds because UDP learns of a missing listener only from a later ICMP answer. Some
  // systems report that answer on the next receive of the sending socket, so the same socket must
  // send here and receive below.
  ASSERT_TRUE(receiver->send_to(nobody, ping));
  const std::array<std::uint8_t, 6> payload{'a', 'b', 'c', 'd', 'e', 'f'};
  ASSERT_TRUE(receiver->send_to(*receiver->local_address(), payload));
  std::array<std::uint8_t, 4> buffer{};
  const auto got = receiver->receive_from(buffer);
  ASSERT_TRUE(got.has_value()) << got.error().text;
  // The size counts the bytes stored: 6 were sent, 4 fit, and 'e' and 'f' are lost.
  EXPECT_EQ(got->size, 4U);
  EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{'a', 'b', 'c', 'd'}));
  // A second wait must run out: the cut tail is not kept as another datagram, and no late reset
  // shows up.
  ASSERT_TRUE(receiver->set_receive_timeout(20ms));
  const auto nothing = receiver->receive_from(buffer);
  ASSERT_FALSE(nothing);
  EXPECT_TRUE(nothing.error().timed_out()) << nothing.error().text;
}

TEST(UdpSocket, ReceivesTheWaitingDatagramsInOneBatch) {
  auto receiver = UdpSocket::bind(kLoopbackAnyPort);
  auto sender = UdpSocket::bind(kLoopbackAnyPort);
  ASSERT_TRUE(receiver && sender);
  const SocketAddress to = *receiver->local_address();
  // With slots of 4 bytes, datagram i starts at byte i * 4, so the 16 bytes hold four datagrams
  // although there are eight entries to describe them.
  std::array<std::uint8_t, 16> storage{};
  std::array<Datagram, 8> datagrams{};
  // The socket was not made non-blocking and has no timeout, so this call must return at once by
  // itself when nothing is waiting.
  const auto none = receiver->receive_waiting(storage, 4, datagrams);
  ASSERT_FALSE(none.has_value());
  EXPECT_TRUE(none.error().would_block());
  const std::array<std::uint8_t, 6> long_one{'l', 'o', 'n', 'g', 'e', 'r'};
  const std::array<std::uint8_t, 2> short_one{'s', 'h'};
  ASSERT_TRUE(sender->send_to(to, short_one));
  ASSERT_TRUE(sender->send_to(to, long_one));
  ASSERT_TRUE(sender->send_to(to, short_one));
  // Loopback delivers them at once in practice; the loop only bounds a slower system.
  std::size_t received = 0;
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (received < 3 && std::chrono::steady_clock::now() < deadline) {
    // Both spans move past what earlier rounds filled. After two datagrams the next goes to byte 8
    // and entry 2; without the offsets a later batch would overwrite the first.
    const auto got = receiver->receive_waiting(base::MutableBytes(storage).subspan(received * 4), 4,
                                               std::span(datagrams).subspan(received));
    // An error here is taken as nothing having come yet: the count stays and the loop tries again
    // until the deadline.
    if (got) received += *got;
    if (received < 3) std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(received, 3U);
  EXPECT_EQ(datagrams[0].size, 2U);
  EXPECT_EQ(datagrams[1].size, 4U);  // cut to its slot
  EXPECT_EQ(datagrams[2].size, 2U);
  EXPECT_EQ(datagrams[1].from, *sender->local_address());
  // Slot 1 covers bytes 4 to 7 and holds "long". Byte 8 is the 's' of the third datagram, so the
  // cut one did not run into its neighbour.
  EXPECT_EQ(storage[4], 'l');
  EXPECT_EQ(storage[7], 'g');
  EXPECT_EQ(storage[8], 's');
}

TEST(UdpSocket, AWaitThatRunsOutIsATimeout) {
  auto socket = UdpSocket::bind(kLoopbackAnyPort);
  ASSERT_TRUE(socket);
  ASSERT_TRUE(socket->set_non_blocking(true));
  std::array<std::uint8_t, 8> buffer{};
  auto nothing = socket->receive_from(buffer);
  ASSERT_FALSE(nothing);
  EXPECT_TRUE(nothing.error().would_block());
  // Setting a timeout must bring waiting back on a socket just made non-blocking: the same empty
  // receive now ends as timed_out instead of would_block.
  ASSERT_TRUE(socket->set_receive_timeout(20ms));
  nothing = socket->receive_from(buffer);
  ASSERT_FALSE(nothing);
  EXPECT_TRUE(nothing.error().timed_out());
  EXPECT_FALSE(nothing.error().text.empty());
}

TEST(UdpSocket, AWaitOnSeveralSocketsEndsWhenAnyHasADatagram) {
  auto first = UdpSocket::bind(kLoopbackAnyPort);
  auto second = UdpSocket::bind(kLoopbackAnyPort);
  auto sender = UdpSocket::bind(kLoopbackAnyPort);
  ASSERT_TRUE(first && second && sender);
  ASSERT_TRUE(second->set_non_blocking(true));
  const std::array<NativeSocket, 2> both{first->native(), second->native()};
  // A wait that runs out is a plain false, not an error, and 0ms merely looks without waiting.
  EXPECT_EQ(wait_until_readable(both, 0ms), false);
  EXPECT_EQ(wait_until_readable(both, 20ms), false);
  const std::array<std::uint8_t, 2> payload{'o', 'k'};
  // The datagram goes to the second socket, so a wait that watched only the first in the list
  // would run out.
  ASSERT_EQ(sender->send_to(*second->local_address(), payload), 2U);
  EXPECT_EQ(wait_until_readable(both, 2000ms), true);
  std::array<std::uint8_t, 8> buffer{};
  ASSERT_EQ(second->receive_from(buffer)->size, 2U);
  // Reading the one datagram makes the socket unreadable again.
  EXPECT_EQ(wait_until_readable(both, 0ms), false);
}

// Address reuse: sockets that all ask for it share the port the first one got, and a datagram sent
// to it reaches one of them; a socket bound without it keeps its port to itself, and a shared bind
// to the port of such a socket is refused as in use.
TEST(UdpSocket, SharedBindsShareAPortThatAnOwnedBindKeeps) {
  auto first = UdpSocket::bind_shared(kLoopbackAnyPort);
  ASSERT_TRUE(first.has_value()) << first.error().text;
  const SocketAddress port = *first->local_address();
  auto second = UdpSocket::bind_shared(port);
  ASSERT_TRUE(second.has_value()) << second.error().text;
  EXPECT_EQ(*second->local_address(), port);
  // The holders' consent is not enough: a bind that does not itself ask for sharing is refused.
  const auto owned = UdpSocket::bind(port);
  ASSERT_FALSE(owned.has_value());
  EXPECT_TRUE(owned.error().address_in_use()) << owned.error().text;

  auto sender = UdpSocket::bind(kLoopbackAnyPort);
  ASSERT_TRUE(sender.has_value());
  const std::array<std::uint8_t, 1> payload{'x'};
  ASSERT_EQ(sender->send_to(port, payload), 1U);
  // The system chooses which sharing socket gets the datagram, so the test waits on both.
  const NativeSocket both[] = {first->native(), second->native()};
  bool arrived = false;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!arrived && std::chrono::steady_clock::now() < deadline) {
    const auto readable = wait_until_readable(both, 100ms);
    // A failed wait ends the test at once; a false value only means that 100ms passed, and the
    // loop goes on.
    ASSERT_TRUE(readable.has_value());
    arrived = *readable;
  }
  EXPECT_TRUE(arrived) << "the datagram reached one of the sharing sockets";

  auto keeper = UdpSocket::bind(kLoopbackAnyPort);
  ASSERT_TRUE(keeper.has_value());
  // The reverse order: asking to share does not help when the first holder did not.
  const auto refused = UdpSocket::bind_shared(*keeper->local_address());
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().address_in_use()) << refused.error().text;
  EXPECT_FALSE(SocketError::of_code(0).address_in_use());
}

TEST(UdpSocket, ABorrowedSocketStaysOpenForItsOwner) {
  auto owner = UdpSocket::bind(kLoopbackAnyPort);
  ASSERT_TRUE(owner);
  { UdpSocket view = UdpSocket::borrow(owner->native()); }
  // The view has been destroyed by now. Had it closed the handle, the owner could no longer read
  // its address.
  EXPECT_TRUE(owner->local_address().has_value());
}

TEST(TcpStream, ConnectsSendsAndSeesTheShutdown) {
  auto listener = TcpListener::bind(kLoopbackAnyPort);
  ASSERT_TRUE(listener);
  const SocketAddress at = *listener->local_address();
  // The system completes the connection from the listener's queue before accept is called, so one
  // thread can play both ends.
  auto client = TcpStream::connect(at, 2000ms);
  ASSERT_TRUE(client) << client.error().text;
  ASSERT_TRUE(client->set_no_delay(true));
  auto served = listener->accept(2000ms);
  ASSERT_TRUE(served) << served.error().text;
  const std::array<std::uint8_t, 5> line{'h', 'i', '!', '\r', '\n'};
  ASSERT_EQ(client->send(line), 5U);
  // Blocking mode is set explicitly so that the receives below wait for their data, up to the
  // timeout.
  ASSERT_TRUE(served->set_non_blocking(false));
  ASSERT_TRUE(served->set_receive_timeout(2000ms));
  std::array<std::uint8_t, 16> buffer{};
  EXPECT_EQ(served->receive(buffer), 5U);
  client->close();
  // Zero bytes is a success that marks the peer's orderly end, and it comes after the five sent
  // bytes have been read.
  EXPECT_EQ(served->receive(buffer), 0U);
}

TEST(TcpStream, ARefusedConnectionIsAnError) {
  SocketAddress closed_port;
  {
    auto listener = TcpListener::bind(kLoopbackAnyPort);
    ASSERT_TRUE(listener);
    // The listener closes at the end of this block, which leaves a port that was just valid and
    // now refuses connections.
    closed_port = *listener->local_address();
  }
  const auto refused = TcpStream::connect(closed_port, 2000ms);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, connection_refused_code());
  EXPECT_EQ(refused.error().text, system_error_text(connection_refused_code()));
  auto listener = TcpListener::bind(kLoopbackAnyPort);
  ASSERT_TRUE(listener);
  // With no client queued, even a zero wait is reported as a timeout.
  EXPECT_TRUE(listener->accept(0ms).error().timed_out());
}

// The conditions callers name by their codes have the system's own sentences, not the fallback.
TEST(SystemErrorText, TheNamedConditionsHaveTheSystemsSentences) {
  for (const int code : {connection_refused_code(), invalid_text_code()}) {
    const std::string text = system_error_text(code);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "error " + std::to_string(code));
  }
  // One general sentence for every code would pass the loop, so the two must also differ.
  EXPECT_NE(system_error_text(connection_refused_code()), system_error_text(invalid_text_code()));
}

TEST(DatagramRoute, TheSourceTowardsLoopbackIsLoopbackWithAChosenPort) {
  // No test socket listens on port 9: the source must be found without an answer from the other
  // side.
  const auto source = datagram_source_towards(kLoopbackAnyPort, SocketAddress{IpAddress::loopback_v4(), 9});
  ASSERT_TRUE(source.has_value()) << source.error().text;
  EXPECT_EQ(source->ip, IpAddress::loopback_v4());
  EXPECT_NE(source->port, 0);
}

TEST(ResolveHost, ReadsALiteralAddress) {
  // A literal address names itself, so the result does not depend on the machine's name service.
  const auto found = resolve_host("127.0.0.1", 8890);
  ASSERT_TRUE(found) << found.error();
  ASSERT_FALSE(found->empty());
  EXPECT_EQ(socket_address_text(found->front()), "127.0.0.1:8890");
}

TEST(ManualClock, MovesOnlyWhenTold) {
  ManualClock clock;
  EXPECT_EQ(clock.now(), Duration{});
  clock.advance(Duration::from_millis(1500));
  EXPECT_EQ(elapsed_since(clock, Duration{}), Duration::from_millis(1500));
  clock.set(Duration{7, 0});
  // The given start lies after the clock's time, 7 against 8, and the elapsed time stops at zero
  // instead of going negative. The set above replaced the earlier 1500 ms rather than adding to
  // it.
  EXPECT_EQ(elapsed_since(clock, Duration{8, 0}), Duration{});
  EXPECT_EQ(clock.now(), (Duration{7, 0}));
}

}  // namespace
}  // namespace zk::platform
