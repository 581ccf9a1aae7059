// The loopback relay: one thread serves the line connections, the registrar and the forwarders
// without blocking, sleeping a millisecond when nothing happened.
#include "zk/net_testkit/relay_stand_in.h"

#include <fmt/core.h>

#include <array>
#include <chrono>
#include <map>
#include <vector>

#include "zk/platform/net_socket.h"

#include "zk/base/byte_text.h"

namespace zk::net_testkit {
namespace {

using namespace std::chrono_literals;
using platform::SocketAddress;

// One line connection. `buffer` holds received bytes that no newline has ended yet; `oid` and
// `pid` stay empty until the client sends register-host. A closed client keeps its place in the
// list until stop(), so the lookup and the receive loop must skip it.
struct Client {
  platform::TcpStream stream;
  std::string buffer;
  std::string oid;
  std::string pid;
  bool closed = false;
};

// Both sides send to this one socket, and a datagram's source address tells which side it came
// from. The two addresses are copied from the registrar's table when the pair is made and do not
// follow later registrations.
struct Forwarder {
  platform::UdpSocket socket;
  SocketAddress host;
  SocketAddress joiner;
};

}  // namespace

// The options and both ports are set before the thread starts and are only read afterwards. The
// lists, the map and the sockets belong to the thread until stop() has joined it; what other
// threads touch while it runs is atomic.
struct RelayStandIn::Service {
  RelayStandInOptions options;
  platform::TcpListener listener;
  platform::UdpSocket registrar;
  platform::UdpSocket elsewhere;  // 127.0.0.2, for the answers from another address
  std::vector<std::unique_ptr<Client>> clients;
  std::map<std::string, SocketAddress> registered;  // pid → public UDP address
  std::vector<std::unique_ptr<Forwarder>> forwarders;
  std::uint16_t tcp_port = 0;
  std::uint16_t registrar_port = 0;
  std::uint64_t next_id = 1;
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> relayed{0};
  std::atomic<std::size_t> punched_requests{0};
  std::atomic<std::size_t> relayed_requests{0};

  // The stream may accept only part of the line, so each turn goes on from `sent`. A hard error or
  // two seconds without finishing ends the attempt silently; the deadline bounds how long a slow
  // reader holds up the whole service thread.
  void send_line(Client& client, const std::string& line) {
    const std::string out = line + "\n";
    std::size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (sent < out.size() && std::chrono::steady_clock::now() < deadline) {
      const auto result = client.stream.send(base::text_bytes(std::string_view(out).substr(sent)));
      if (!result) {
        if (!result.error().would_block()) return;
        std::this_thread::sleep_for(1ms);
        continue;
      }
      sent += *result;
    }
  }

  // With a fixed `options.oid` several hosts share one oid, and the earliest accepted that is
  // still open wins. The pointer stays valid when `clients` grows, because each client is a
  // separate heap object.
  Client* host_by_oid(const std::string& oid) {
    for (auto& client : clients) {
      if (!client->closed && client->oid == oid) return client.get();
    }
    return nullptr;
  }

  // Splits at the first space: "connect host1" gives the keyword "connect" and the argument
  // "host1", and a line without a space is all keyword. Unknown keywords get no answer, and a
  // silent relay returns before the requests are counted.
  void handle_line(Client& client, const std::string& line) {
    if (options.silent) return;
    const std::size_t space = line.find(' ');
    const std::string keyword = line.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (keyword == "register-host") {
      // A refused registration assigns no ids and leaves `next_id` unspent.
      if (options.registration_error) return send_line(client, "error " + *options.registration_error);
      // The number is read here and advanced on the next line, so one registration's ids match:
      // first host1 and pid1, then host2 and pid2.
      client.oid = options.oid ? *options.oid : fmt::format("host{}", next_id);
      client.pid = fmt::format("pid{}", next_id++);
      if (options.pid_first) send_line(client, "set-pid " + client.pid);
      send_line(client, "set-oid " + client.oid);
      if (!options.pid_first) send_line(client, "set-pid " + client.pid);
      return;
    }
    const bool punched = keyword == "connect";
    if (!punched && keyword != "connect-relay") return;
    (punched ? punched_requests : relayed_requests)++;
    // The request is counted by now, so canned replies and failed lookups count too.
    if (options.connect_reply) return send_line(client, *options.connect_reply);
    Client* host = host_by_oid(argument);
    // Both sides must have sent their pid to the registrar over UDP before this point; a missing
    // registration on either side gets the same error as an unknown host.
    const auto joiner_address = registered.find(client.pid);
    const auto host_address = host != nullptr ? registered.find(host->pid) : registered.end();
    if (host == nullptr || joiner_address == registered.end() || host_address == registered.end())
      return send_line(client, "error no such host");
    // Each side gets the other's registered address, and no forwarder is made, so this traffic
    // never adds to `relayed`.
    if (punched) {
      send_line(client, "connect " + platform::socket_address_text(host_address->second));
      send_line(*host, "connect " + platform::socket_address_text(joiner_address->second));
      return;
    }
    auto socket = platform::UdpSocket::bind(SocketAddress{platform::IpAddress::loopback_v4(), 0});
    if (!socket || !socket->set_non_blocking(true)) return send_line(client, "error no relay port");
    // Read before the socket is moved into the forwarder below.
    const std::uint16_t port = socket->local_address()->port;
    forwarders.push_back(std::make_unique<Forwarder>(
        Forwarder{std::move(*socket), host_address->second, joiner_address->second}));
    send_line(client, fmt::format("connect-relay {}", port));
    send_line(*host, fmt::format("connect-relay {}", port));
  }

  // One pass takes at most one new connection, one chunk per client and one registrar datagram,
  // but drains every forwarder. The result tells the thread whether to go on at once or sleep.
  bool serve_once() {
    bool busy = false;
    if (auto accepted = listener.accept(0ms)) {
      auto client = std::make_unique<Client>();
      client->stream = std::move(*accepted);
      clients.push_back(std::move(client));
      busy = true;
    }
    for (std::size_t i = 0; i < clients.size(); ++i) {
      Client& client = *clients[i];
      if (client.closed) continue;
      std::array<std::uint8_t, 512> chunk{};
      const auto got = client.stream.receive(chunk);
      if (!got) {
        // Would-block only means that nothing has arrived yet; any other error ends the
        // connection.
        if (!got.error().would_block()) client.closed = true;
        continue;
      }
      if (*got == 0) {
        client.closed = true;
        continue;
      }
      busy = true;
      client.buffer.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*got));
      // A chunk may hold several lines or a piece of one: "a\nb" hands over "a" and keeps "b"
      // until its newline comes.
      for (std::size_t end = client.buffer.find('\n'); end != std::string::npos;
           end = client.buffer.find('\n')) {
        const std::string line = client.buffer.substr(0, end);
        client.buffer.erase(0, end + 1);
        handle_line(client, line);
      }
    }
    std::array<std::uint8_t, 300> datagram{};
    if (auto got = registrar.receive_from(datagram)) {
      busy = true;
      const std::string pid(datagram.begin(), datagram.begin() + static_cast<std::ptrdiff_t>(got->size));
      // The whole payload is the key, and registering a pid again replaces its address.
      registered[pid] = got->from;
      const std::string answer = options.registrar_answer ? *options.registrar_answer : "OK";
      // The address is recorded either way; only the source of the answer changes.
      platform::UdpSocket& from = options.registrar_answers_from_elsewhere ? elsewhere : registrar;
      (void)from.send_to(got->from, base::text_bytes(answer));
    }
    for (auto& forwarder : forwarders) {
      std::array<std::uint8_t, 2048> packet{};
      while (auto got = forwarder->socket.receive_from(packet)) {
        busy = true;
        const SocketAddress to = got->from == forwarder->host ? forwarder->joiner : forwarder->host;
        // Strangers are dropped here, before the `to` chosen above for them is used.
        if (got->from != forwarder->host && got->from != forwarder->joiner) continue;
        (void)forwarder->socket.send_to(to, base::Bytes(packet.data(), got->size));
        ++relayed;
      }
    }
    return busy;
  }
};

// Everything is bound before the thread exists, so a failure returns its reason with nothing
// running, and on success both ports are already known.
std::expected<std::unique_ptr<RelayStandIn>, std::string> RelayStandIn::start(RelayStandInOptions options) {
  auto service = std::make_unique<Service>();
  service->options = std::move(options);
  const platform::IpAddress loopback = platform::IpAddress::loopback_v4();
  auto listener = platform::TcpListener::bind(SocketAddress{loopback, 0});
  if (!listener) return std::unexpected("cannot listen: " + listener.error().text);
  auto registrar = platform::UdpSocket::bind(SocketAddress{loopback, service->options.registrar_port});
  if (!registrar) return std::unexpected("cannot bind the registrar: " + registrar.error().text);
  if (auto done = registrar->set_non_blocking(true); !done) return std::unexpected(done.error().text);
  if (service->options.registrar_answers_from_elsewhere) {
    // This socket only sends, so it is not switched to non-blocking.
    auto elsewhere = platform::UdpSocket::bind(SocketAddress{platform::IpAddress::v4(127, 0, 0, 2), 0});
    if (!elsewhere) return std::unexpected("cannot bind 127.0.0.2: " + elsewhere.error().text);
    service->elsewhere = std::move(*elsewhere);
  }
  service->tcp_port = listener->local_address()->port;
  service->registrar_port = registrar->local_address()->port;
  service->listener = std::move(*listener);
  service->registrar = std::move(*registrar);
  return std::unique_ptr<RelayStandIn>(new RelayStandIn(std::move(service)));
}

RelayStandIn::RelayStandIn(std::unique_ptr<Service> service) : service_(std::move(service)) {
  // The thread holds the heap-allocated Service, not the RelayStandIn. The pointer comes from
  // `service_` because the parameter has already been moved from.
  thread_ = std::thread([service = service_.get()] {
    while (!service->stopping.load()) {
      if (!service->serve_once()) std::this_thread::sleep_for(1ms);
    }
  });
}

RelayStandIn::~RelayStandIn() {
  stop();
}

void RelayStandIn::stop() {
  // A second call, such as the destructor's after an explicit stop(), ends here.
  if (!thread_.joinable()) return;
  service_->stopping = true;
  // The join must come before the clearing and closing, since the thread uses these objects
  // without a lock. The ports and counters stay readable afterwards.
  thread_.join();
  service_->clients.clear();
  service_->forwarders.clear();
  service_->listener.close();
  service_->registrar.close();
  service_->elsewhere.close();
}

std::uint16_t RelayStandIn::tcp_port() const noexcept {
  return service_->tcp_port;
}
std::uint16_t RelayStandIn::registrar_port() const noexcept {
  return service_->registrar_port;
}
std::size_t RelayStandIn::relayed_datagrams() const noexcept {
  return service_->relayed.load();
}
std::size_t RelayStandIn::punched_requests() const noexcept {
  return service_->punched_requests.load();
}
std::size_t RelayStandIn::relayed_requests() const noexcept {
  return service_->relayed_requests.load();
}

}  // namespace zk::net_testkit
