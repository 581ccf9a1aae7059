// The relay server's line connection, the address registrar, the punch, and joining and hosting
// through the relay.
#include "zk/relay_client/relay_client.h"

#include <fmt/core.h>

#include <array>
#include <thread>
#include <utility>
#include <variant>

#include "zk/base/byte_text.h"
#include "zk/base/utf8.h"

namespace zk::relay_client {
namespace {

using Clock = std::chrono::steady_clock;
using enet_transport::EnetSocket;
using enet_transport::EnetTransport;
using net::TransportError;
using namespace std::chrono_literals;

constexpr std::size_t kRegistrarAnswerLimit = 64;
// Serves both as the receive timeout of the socket and as the time between two sends of the
// private id.
constexpr auto kRegistrarRepeat = 100ms;

// The cast drops the fraction: 8000 ms gives "8", 2500 ms gives "2" and anything under a second
// gives "0".
std::string seconds_text(std::chrono::milliseconds timeout) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
}

// Invalid UTF-8 in a registrar answer is shown with replacement characters.
std::string lossy_text(base::Bytes bytes) {
  std::string text(bytes.begin(), bytes.end());
  if (base::is_utf8(text)) return text;
  std::string out;
  // Works byte by byte: once the text is invalid, every byte from 0x80 up becomes its own U+FFFD,
  // even one from a well-formed sequence.
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out.push_back(c);
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

// The whole 127.x.x.x block counts; an IPv6 address never does.
bool is_loopback(const platform::IpAddress& ip) {
  return !ip.is_v6() && ip.bytes[0] == 127;
}

// The ENet host for a relay exchange: IPv4 on port 0. A relay on the loopback address is reached
// from the loopback address, which keeps the socket off the machine's other interfaces.
std::expected<EnetSocket, TransportError> open_relay_socket(const platform::IpAddress& server_ip,
                                                            std::size_t peer_limit) {
  // Refused before a socket is opened, so callers get the IPv6 sentence rather than a socket
  // error.
  if (server_ip.is_v6())
    return std::unexpected(TransportError::other(std::string(enet_transport::kIpv6Unsupported)));
  const platform::IpAddress local = is_loopback(server_ip)
                                        ? platform::IpAddress::loopback_v4()
                                        : platform::IpAddress::unspecified(server_ip.family);
  auto socket = EnetSocket::open(platform::SocketAddress{local, 0}, peer_limit);
  if (!socket)
    return std::unexpected(TransportError::other("cannot open a UDP socket: " + socket.error().text));
  return socket;
}

bool ids_known(const RelayConnection& connection) {
  return connection.oid && connection.pid;
}

}  // namespace

std::expected<RelayConnection, TransportError> connect_relay_server(const RelayServer& server) {
  const auto addresses = platform::resolve_host(server.host, server.tcp_port);
  if (!addresses)
    return std::unexpected(
        relay_failure(fmt::format("cannot resolve {}: {}", server.host, addresses.error())));
  std::optional<std::string> last_error;
  // Addresses are tried in the order they were resolved and the first that connects wins. The time
  // limit applies to each attempt, so a name with three dead addresses can take three times
  // request_timeout.
  for (const platform::SocketAddress& address : *addresses) {
    auto stream = platform::TcpStream::connect(address, server.request_timeout);
    if (!stream) {
      last_error = stream.error().text;
      continue;
    }
    // A failure to set an option ends the call; only a failed connect moves on to the next
    // address.
    if (auto done = stream->set_no_delay(true); !done)
      return std::unexpected(relay_failure(done.error().text));
    if (auto done = stream->set_non_blocking(true); !done)
      return std::unexpected(relay_failure(done.error().text));
    RelayConnection connection;
    connection.server = server;
    connection.stream = std::move(*stream);
    // Kept because a name may resolve to several addresses: the registrar is contacted at this
    // one, its answers are matched against it, and relayed traffic goes there.
    connection.server_ip = address.ip;
    return connection;
  }
  std::string detail = fmt::format("cannot reach {}:{}", server.host, server.tcp_port);
  if (last_error) detail += " (" + *last_error + ")";
  return std::unexpected(relay_failure(std::move(detail)));
}

std::expected<void, TransportError> send_relay_line(RelayConnection& connection, std::string_view keyword,
                                                    std::string_view argument) {
  std::string line(keyword);
  if (!argument.empty()) {
    line += ' ';
    line += argument;
  }
  line += '\n';
  const auto deadline = Clock::now() + connection.server.request_timeout;
  std::size_t sent = 0;
  // The stream is non-blocking and may take only part of the line, so each round sends what is
  // left after `sent`. A full send buffer is retried every millisecond until the deadline; any
  // other error ends the call at once.
  while (sent < line.size()) {
    const base::Bytes rest(reinterpret_cast<const std::uint8_t*>(line.data()) + sent, line.size() - sent);
    const auto result = connection.stream.send(rest);
    if (!result) {
      if (result.error().would_block() && Clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      return std::unexpected(relay_failure("cannot send to the server: " + result.error().text));
    }
    if (*result == 0) return std::unexpected(relay_failure("the server closed the connection"));
    sent += *result;
  }
  return {};
}

std::expected<std::optional<RelayLine>, TransportError> read_relay_line(RelayConnection& connection) {
  for (;;) {
    auto line = connection.buffer.next_line();
    // Errors and complete lines both leave here. Asking the buffer before the socket means that
    // several lines received in one read are handed out one per call, without reading again.
    if (!line || *line) return line;
    std::array<std::uint8_t, kRelayLineLimit> chunk{};
    const auto received = connection.stream.receive(chunk);
    if (!received) {
      // No data yet is not a failure. A partial line stays in the connection's buffer and is
      // completed by a later call.
      if (received.error().would_block()) return std::nullopt;
      if (received.error().connection_reset())
        return std::unexpected(relay_failure("the server closed the connection"));
      return std::unexpected(relay_failure("connection to the server failed: " + received.error().text));
    }
    // A read of 0 bytes means the server has ended the TCP stream.
    if (*received == 0) return std::unexpected(relay_failure("the server closed the connection"));
    connection.buffer.append(base::Bytes(chunk.data(), *received));
  }
}

std::expected<std::string, TransportError> register_relay_host(RelayConnection& connection) {
  if (auto sent = send_relay_line(connection, "register-host"); !sent) return std::unexpected(sent.error());
  const auto deadline = Clock::now() + connection.server.request_timeout;
  // The two ids arrive as separate lines in either order, so the loop runs until both are set. If
  // an id is sent twice before that, the later one replaces the earlier.
  while (!ids_known(connection)) {
    auto line = read_relay_line(connection);
    if (!line) return std::unexpected(line.error());
    if (!*line) {
      if (Clock::now() >= deadline)
        return std::unexpected(relay_failure(
            fmt::format("no answer within {} seconds", seconds_text(connection.server.request_timeout))));
      std::this_thread::sleep_for(2ms);
      continue;
    }
    const RelayLine& got = **line;
    if (got.keyword == "error")
      return std::unexpected(relay_failure("registration refused: " + got.argument));
    const bool oid = got.keyword == "set-oid";
    // Lines with other keywords are skipped rather than treated as errors.
    if (!oid && got.keyword != "set-pid") continue;
    // An argument in quotes is the server's reason for refusing, not an id. It has to be tested
    // before the id rule, which forbids quotes and would replace the reason with "invalid id".
    if (const auto quoted = quoted_text(got.argument))
      return std::unexpected(relay_failure("registration refused: " + std::string(*quoted)));
    if (!is_valid_relay_id(got.argument))
      return std::unexpected(relay_failure("the server sent an invalid id"));
    (oid ? connection.oid : connection.pid) = got.argument;
  }
  // The loop ends only with both ids set, so the value is present.
  return *connection.oid;
}

std::expected<void, TransportError> register_udp_address(RelayConnection& connection,
                                                         platform::UdpSocket& socket) {
  // The private id comes from register_relay_host, which therefore has to run first on this
  // connection.
  if (!connection.pid) return std::unexpected(relay_failure("not registered"));
  // Without a timeout one lost datagram could block the receive below for good, and the id would
  // not be sent again.
  if (auto set = socket.set_receive_timeout(kRegistrarRepeat); !set)
    return std::unexpected(relay_failure(set.error().text));
  const platform::SocketAddress registrar{connection.server_ip, connection.server.registrar_port};
  const std::string& pid = *connection.pid;
  const base::Bytes pid_bytes = base::text_bytes(pid);
  const auto deadline = Clock::now() + connection.server.request_timeout;
  // Starts as the failure to report if time runs out. An "OK" clears it and other endings replace
  // it, so after the loop an empty outcome means success.
  std::optional<TransportError> outcome = relay_failure("the address registrar did not answer");
  bool answered = false;
  // UDP may lose the request or its answer, so the id is sent again after each wait of about 100
  // ms; with the default limit of 8000 ms that makes around 80 sends when the registrar is silent.
  while (!answered && Clock::now() < deadline) {
    if (auto sent = socket.send_to(registrar, pid_bytes); !sent) {
      outcome = relay_failure("cannot reach the address registrar: " + sent.error().text);
      break;
    }
    // The last wait is cut to the deadline: with 30 ms left the inner loop runs for 30 ms, not
    // 100, apart from a receive already under way.
    const auto wait_end = std::min(deadline, Clock::now() + kRegistrarRepeat);
    while (Clock::now() < wait_end) {
      std::array<std::uint8_t, kRegistrarAnswerLimit> answer{};
      const auto got = socket.receive_from(answer);
      if (!got) {
        // These errors only end the current wait, and the outer loop sends again. A UDP socket can
        // report a reset because an earlier datagram found no listener, which does not rule out a
        // later answer.
        if (got.error().timed_out() || got.error().would_block() || got.error().connection_reset()) break;
        outcome = relay_failure("address registration failed: " + got.error().text);
        answered = true;
        break;
      }
      // Only the relay server's own address counts; for IPv4 the port is not compared.
      if (got->from.ip != connection.server_ip) continue;
      const base::Bytes text(answer.data(), got->size);
      // The answer must be exactly these two bytes; "OK" with a line feed counts as a refusal and
      // is quoted in the error.
      if (got->size == 2 && answer[0] == 'O' && answer[1] == 'K') {
        outcome.reset();
      } else {
        outcome = relay_failure("address registration refused: " + lossy_text(text));
      }
      answered = true;
      break;
    }
  }
  // The socket is borrowed and goes on to serve ENet, so the timeout must not stay on it. This is
  // why the loops above leave with break instead of returning.
  if (auto reset = socket.set_receive_timeout(std::nullopt); !reset)
    return std::unexpected(relay_failure(reset.error().text));
  if (outcome) return std::unexpected(*outcome);
  return {};
}

std::expected<void, TransportError> request_relay_connection(RelayConnection& connection,
                                                             std::string_view host_id, RelayMode mode) {
  // The id goes into a line of the protocol. The rule admits no space or line feed, so the id
  // stays one argument of one line.
  if (!is_valid_relay_id(host_id))
    return std::unexpected(relay_failure("the lobby supplied an invalid host id"));
  return send_relay_line(connection, mode == RelayMode::Punched ? "connect" : "connect-relay", host_id);
}

std::expected<RelayReply, TransportError> await_relay_reply(RelayConnection& connection) {
  // The time runs from this call and is separate from the time spent on sending the request.
  const auto deadline = Clock::now() + connection.server.request_timeout;
  for (;;) {
    auto reply = poll_relay_reply(connection);
    if (!reply) return std::unexpected(reply.error());
    if (*reply) return **reply;
    if (Clock::now() >= deadline)
      return std::unexpected(relay_failure(
          fmt::format("no answer within {} seconds", seconds_text(connection.server.request_timeout))));
    std::this_thread::sleep_for(2ms);
  }
}

std::expected<std::optional<RelayReply>, TransportError> poll_relay_reply(RelayConnection& connection) {
  for (;;) {
    auto line = read_relay_line(connection);
    if (!line) return std::unexpected(line.error());
    if (!*line) return std::nullopt;
    auto reply = parse_relay_reply(**line, connection.server_ip);
    // A line that is not a reply gives an empty value and is passed over. The loop ends on a
    // reply, an error, or when no complete line is left.
    if (!reply || *reply) return reply;
  }
}

std::expected<void, TransportError> send_nat_punch(platform::NativeSocket socket,
                                                   const platform::SocketAddress& to) {
  if (to.ip.is_v6())
    return std::unexpected(TransportError::other(std::string(enet_transport::kIpv6Unsupported)));
  // Borrowed, so the socket still belongs to the transport when the view goes away.
  platform::UdpSocket view = platform::UdpSocket::borrow(socket);
  const base::Bytes punch = base::text_bytes(kNatPunch);
  for (int i = 0; i < 3; ++i) {
    if (auto sent = view.send_to(to, punch); !sent)
      return std::unexpected(TransportError::other(
          fmt::format("cannot reach {}: {}", platform::socket_address_text(to), sent.error().text)));
  }
  return {};
}

std::expected<RelayRegistration, TransportError> register_relay_hosting(const RelayServer& server) {
  // The order matters: the line connection yields the private id and the server's address, the
  // address decides how the UDP socket is opened, and the id is then sent from that socket. An
  // error at any step drops what was opened before it.
  auto connection = connect_relay_server(server);
  if (!connection) return std::unexpected(connection.error());
  auto oid = register_relay_host(*connection);
  if (!oid) return std::unexpected(oid.error());
  auto socket =
      open_relay_socket(connection->server_ip, enet_transport::host_peer_limit(net::TransportConfig{}));
  if (!socket) return std::unexpected(socket.error());
  // The registrar has to see the very socket that will carry the game, since a NAT maps each local
  // port separately. The same socket is therefore moved into the registration afterwards.
  platform::UdpSocket view = platform::UdpSocket::borrow(socket->native_socket());
  if (auto registered = register_udp_address(*connection, view); !registered)
    return std::unexpected(registered.error());
  return RelayRegistration{std::move(*connection), std::move(*oid), std::move(*socket)};
}

std::expected<RelayRegistration, TransportError> host_through_relay(std::string_view setting,
                                                                   std::uint16_t registrar_port) {
  RelayServer server = parse_relay_setting(setting);
  // The typed setting has no place for this port, so the parsed server holds the default until it
  // is replaced here.
  server.registrar_port = registrar_port;
  return register_relay_hosting(server);
}

RelayTransport::RelayTransport(std::unique_ptr<EnetTransport> transport, RelayConnection connection,
                               std::string oid)
    : transport_(std::move(transport)), connection_(std::move(connection)), oid_(std::move(oid)) {}

std::optional<net::PeerId> RelayTransport::local_peer() const {
  return transport_->local_peer();
}
std::optional<std::chrono::nanoseconds> RelayTransport::peer_round_trip(net::PeerId peer) const {
  return transport_->peer_round_trip(peer);
}
std::expected<void, TransportError> RelayTransport::send(std::optional<net::PeerId> target, std::uint8_t lane,
                                                         base::Bytes bytes) {
  return transport_->send(target, lane, bytes);
}
void RelayTransport::disconnect(std::optional<net::PeerId> peer) {
  transport_->disconnect(peer);
}

std::expected<void, TransportError> RelayTransport::poll(std::vector<net::TransportEvent>& events,
                                                         std::size_t max_events) {
  // Each joiner announced by the relay is punched toward before ENet is serviced.
  std::optional<TransportError> relay_error;
  // Takes every reply that is waiting, so several joiners announced since the last call are all
  // punched in this one. A relay failure is kept instead of returned, so the transport below is
  // still serviced and players already connected go on.
  for (;;) {
    auto reply = poll_relay_reply(connection_);
    if (!reply) {
      relay_error = reply.error();
      break;
    }
    if (!*reply) break;
    // Both kinds of reply carry an address, so punched and relayed joiners are handled alike.
    const platform::SocketAddress to = std::visit([](const auto& r) { return r.address; }, **reply);
    if (auto punched = send_nat_punch(transport_->native_socket(), to); !punched) {
      relay_error = punched.error();
      break;
    }
  }
  // The transport's own error takes precedence over the relay's. When only the relay failed,
  // `events` may already hold new events, so a caller must not discard them on an error.
  if (auto polled = transport_->poll(events, max_events); !polled) return polled;
  if (relay_error) return std::unexpected(*relay_error);
  return {};
}

net::TransportConfig join_config(std::chrono::nanoseconds handshake_timeout) {
  net::TransportConfig config;
  config.handshake_timeout = handshake_timeout;
  return config;
}

std::expected<std::unique_ptr<EnetTransport>, TransportError> join_through_relay_once(
    const RelayServer& server, std::string_view host_id, RelayMode mode,
    const std::optional<enet_transport::ResumeToken>& resume, const net::TransportConfig& config) {
  auto connection = connect_relay_server(server);
  if (!connection) return std::unexpected(connection.error());
  // A joiner registers like a host because that is how it gets the private id for the registrar.
  // Its public id is not used.
  if (auto oid = register_relay_host(*connection); !oid) return std::unexpected(oid.error());
  // A joiner talks to one peer only, the host or the relay in front of it.
  auto socket = open_relay_socket(connection->server_ip, 1);
  if (!socket) return std::unexpected(socket.error());
  {
    platform::UdpSocket view = platform::UdpSocket::borrow(socket->native_socket());
    if (auto registered = register_udp_address(*connection, view); !registered)
      return std::unexpected(registered.error());
  }
  // The UDP address is registered before the request, so the server already knows where this
  // joiner can be reached when it handles it.
  if (auto requested = request_relay_connection(*connection, host_id, mode); !requested)
    return std::unexpected(requested.error());
  auto reply = await_relay_reply(*connection);
  if (!reply) return std::unexpected(reply.error());
  const platform::SocketAddress to = std::visit([](const auto& r) { return r.address; }, *reply);
  // The socket moves into the transport, which is why the punch below asks the transport for it.
  // The address registered above stays valid because it is still the same socket.
  auto transport = enet_transport::connect_enet_client(std::move(*socket), to, resume, config);
  if (!transport) return std::unexpected(transport.error());
  if (auto punched = send_nat_punch((*transport)->native_socket(), to); !punched)
    return std::unexpected(punched.error());
  return transport;
}

std::expected<std::unique_ptr<EnetTransport>, TransportError> join_through_relay(
    const RelayServer& server, std::string_view host_id, bool relay_only,
    const std::optional<enet_transport::ResumeToken>& resume, std::chrono::nanoseconds total) {
  const auto start = Clock::now();
  // The punched attempt may use at most half the time for its handshake, which leaves the rest for
  // the relayed one: of 10 s, 5 s each.
  const auto half = total / 2;
  if (!relay_only) {
    RelayServer punched_server = server;
    // With a total of 10 s and the default limit of 8000 ms, each request of the punched attempt
    // gets min(8000, 5000) = 5000 ms.
    punched_server.request_timeout =
        std::min(server.request_timeout, std::chrono::duration_cast<std::chrono::milliseconds>(half));
    auto attempt =
        join_through_relay_once(punched_server, host_id, RelayMode::Punched, resume, join_config(total));
    // A failed punched attempt is not reported; its error is dropped and the relayed attempt
    // follows.
    if (attempt) {
      std::vector<net::TransportEvent> collected;
      bool given_up = false;
      while (!given_up && Clock::now() - start < half) {
        if (auto polled = (*attempt)->poll(collected); !polled) return std::unexpected(polled.error());
        // A local peer id means the host has accepted this joiner. The events taken while waiting
        // are put back first, so that the caller's own poll still delivers them.
        if ((*attempt)->local_peer()) {
          (*attempt)->requeue_front(std::move(collected));
          return attempt;
        }
        // A disconnect ends the wait early, which leaves the relayed attempt more than half of the
        // time.
        for (const net::TransportEvent& event : collected) {
          if (std::holds_alternative<net::TransportDisconnected>(event)) given_up = true;
        }
        if (!given_up) std::this_thread::sleep_for(2ms);
      }
    }
  }
  // The punched transport went out of scope with the block above, so the two attempts never
  // overlap. If punching failed after 1 s of 10, 9 s remain: requests get min(8000, 9000) = 8000
  // ms and the handshake 9 s. With relay_only nearly the whole total is left.
  const auto remaining = total - std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
  if (remaining <= std::chrono::nanoseconds{0})
    return std::unexpected(relay_failure("no connection within the time limit"));
  RelayServer relayed_server = server;
  relayed_server.request_timeout =
      std::min(server.request_timeout, std::chrono::duration_cast<std::chrono::milliseconds>(remaining));
  return join_through_relay_once(relayed_server, host_id, RelayMode::Relayed, resume, join_config(remaining));
}

std::expected<std::unique_ptr<EnetTransport>, TransportError> open_transport(
    std::string_view address, std::chrono::nanoseconds handshake_timeout, std::uint16_t registrar_port) {
  auto parsed = parse_join_address(address);
  if (!parsed) return std::unexpected(parsed.error());
  // A direct join gives the whole handshake time to its one connection; a relay join shares it
  // between its attempts. Neither passes a resume token, so both join as new.
  if (const auto* direct = std::get_if<DirectJoin>(&*parsed))
    return enet_transport::connect_direct(direct->address, std::nullopt, join_config(handshake_timeout));
  auto& relay = std::get<RelayJoin>(*parsed);
  relay.server.registrar_port = registrar_port;
  return join_through_relay(relay.server, relay.host_id, relay.relay_only, std::nullopt, handshake_timeout);
}

}  // namespace zk::relay_client
