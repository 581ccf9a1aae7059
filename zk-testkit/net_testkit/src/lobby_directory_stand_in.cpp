// The loopback lobby directory: one thread accepts connections and serves their lines without
// blocking, sleeping a millisecond when nothing happened. Its line reader and writer follow the
// service's grammar on their own, so a mistake shared with the client's cannot hide.
#include "zk/net_testkit/lobby_directory_stand_in.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "zk/platform/net_socket.h"

namespace zk::net_testkit {

namespace {

using namespace std::chrono_literals;
using DirectoryClock = std::chrono::steady_clock;

// One parsed line: `lobby/join?7 L1 mode=x` gives name `lobby/join`, marker `?`, id `7`, params
// {L1} and pairs {(mode, x)}. Without a marker in the head, marker stays '\0' and id stays empty.
struct DirectoryLine {
  std::string name;
  char marker = '\0';
  std::string id;
  std::vector<std::string> params;
  std::vector<std::pair<std::string, std::string>> pairs;
};

// The grammar's reader: head up to the first space, then tokens with quotes and escapes.
DirectoryLine read_directory_line(const std::string& text) {
  DirectoryLine line;
  const std::size_t space = text.find(' ');
  const std::string head = text.substr(0, space);
  const std::size_t marker = head.find_first_of("?.!|");
  line.name = head.substr(0, marker);
  if (marker != std::string::npos) {
    line.marker = head[marker];
    line.id = head.substr(marker + 1);
  }
  if (space == std::string::npos) return line;
  std::vector<std::string> tokens(1);
  bool quoted = false;
  for (std::size_t i = space + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      if (next == 'n') {
        tokens.back() += '\n';
      } else if (next == 'r') {
        tokens.back() += '\r';
      } else if (next == '"') {
        tokens.back() += '"';
      } else {
        tokens.back() += '\\';
        tokens.back() += next;
      }
    } else if (c == '"') {
      // Quotes are dropped and only stop spaces from splitting, so they may open inside a token:
      // `name="Big Game"` reads as the one token `name=Big Game`.
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      tokens.emplace_back();
    } else {
      tokens.back() += c;
    }
  }
  for (std::string& token : tokens) {
    if (token.empty()) continue;
    const std::size_t equals = token.find('=');
    // Only the first equals sign splits, so `k=a=b` has the value `a=b`; a token that starts with
    // one has no key and counts as a parameter.
    if (equals == std::string::npos || equals == 0) {
      line.params.push_back(std::move(token));
    } else {
      line.pairs.emplace_back(token.substr(0, equals), token.substr(equals + 1));
    }
  }
  return line;
}

// The grammar's writer for one value.
std::string directory_token(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
  // Only a space calls for quotes; they go outside the escaped text, so `a "b"` is written `"a
  // \"b\""`.
  return value.find(' ') == std::string::npos ? out : "\"" + out + "\"";
}

// hidden keeps a listing out of `lobby/list`, and locked only adds a flag to its entry;
// `lobby/join` checks neither.
struct DirectoryListing {
  std::string id;
  std::string address;
  std::vector<std::pair<std::string, std::string>> pairs;
  bool hidden = false;
  bool locked = false;
};

// The address is left out, so a client gets it only from `lobby/join`. Example: `L1 locked
// name="Big Game"`.
std::string directory_entry(const DirectoryListing& listing) {
  std::string out = listing.id;
  if (listing.locked) out += " locked";
  if (listing.hidden) out += " hidden";
  for (const auto& [key, value] : listing.pairs) out += " " + key + "=" + directory_token(value);
  return out;
}

// buffer holds what has arrived since the last line feed, as a line may come in several pieces.
// closed marks a client for removal at the end of the pass, so the vector doesn't shrink while
// serve_once() walks it.
struct DirectoryClient {
  platform::TcpStream stream;
  std::string buffer;
  DirectoryClock::time_point deadline;
  bool closed = false;
};

}  // namespace

// State shared by the service thread and the test's threads. lock guards log, accepted and
// listing_count; clients and listings are used by the service thread without it, which is why the
// listing count is copied for readers. options and port are set before the thread starts.
struct LobbyDirectoryStandIn::Service {
  LobbyDirectoryStandInOptions options;
  platform::TcpListener listener;
  std::uint16_t port = 0;
  std::vector<std::unique_ptr<DirectoryClient>> clients;
  std::vector<DirectoryListing> listings;
  std::uint64_t next_id = 1;
  std::atomic<bool> stopping{false};

  mutable std::mutex lock;
  mutable std::condition_variable changed;
  std::vector<std::string> log;
  std::size_t accepted = 0;
  std::size_t listing_count = 0;

  // Tries for at most two seconds, since a client that doesn't read would otherwise hold up the
  // one thread that serves all connections. On a timeout or a hard error the rest of the bytes is
  // dropped and the caller isn't told.
  void send_raw(DirectoryClient& client, const std::string& bytes) {
    {
      // What a test reads once its reply has come must already hold.
      const std::lock_guard guard(lock);
      listing_count = listings.size();
    }
    std::size_t sent = 0;
    const auto deadline = DirectoryClock::now() + 2s;
    while (sent < bytes.size() && DirectoryClock::now() < deadline) {
      const auto result = client.stream.send(
          base::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()) + sent, bytes.size() - sent));
      if (!result) {
        if (!result.error().would_block()) return;
        std::this_thread::sleep_for(1ms);
        continue;
      }
      sent += *result;
    }
  }

  void reply(DirectoryClient& client, const DirectoryLine& request, char marker, const std::string& tokens) {
    if (options.foreign_lines)
      send_raw(client, request.name + marker + "foreign" + request.id + " 10.9.9.9 name=Foreign\n");
    std::string line = request.name + marker + request.id;
    if (!tokens.empty()) line += " " + tokens;
    send_raw(client, line + "\n");
  }

  DirectoryListing* find(const std::string& id) {
    for (DirectoryListing& listing : listings) {
      if (listing.id == id) return &listing;
    }
    return nullptr;
  }

  // Answers one request; false when the connection is to be closed.
  bool handle(DirectoryClient& client, const std::string& text) {
    // The switches come before the command itself, so a misbehaving command changes no listing. A
    // name in several sets gets the first match in this order.
    const DirectoryLine request = read_directory_line(text);
    const std::string& name = request.name;
    if (options.early_close.contains(name)) return false;
    if (options.silent.contains(name)) return true;
    if (options.overlong_line.contains(name)) {
      send_raw(client, request.name + "." + request.id + " " + std::string(9000, 'x'));
      return true;
    }
    if (options.unterminated_quote.contains(name)) {
      send_raw(client, request.name + "." + request.id + " \"open\n");
      return true;
    }
    if (options.invalid_utf8.contains(name)) {
      send_raw(client, request.name + "." + request.id + " \xFF\n");
      return true;
    }
    if (options.simple_error.contains(name)) {
      send_raw(client, "error busy \"the service is busy\"\n");
      return true;
    }
    if (options.error_reply.contains(name)) {
      reply(client, request, '!', "");
      return true;
    }
    const std::string first = request.params.empty() ? std::string() : request.params.front();
    if (name == "session/set-game") {
      reply(client, request, '.', "");
    } else if (name == "whereami") {
      reply(client, request, '.', directory_token(options.whereami_answer.value_or("127.0.0.1")));
    } else if (name == "lobby/create") {
      DirectoryListing listing{fmt::format("L{}", next_id++), first, request.pairs, false, false};
      listings.push_back(listing);
      reply(client, request, '.', directory_entry(listing));
    } else if (name == "lobby/list") {
      for (const DirectoryListing& listing : listings) {
        if (!listing.hidden) reply(client, request, '|', directory_entry(listing));
      }
      for (const std::string& entry : options.extra_entries) reply(client, request, '|', entry);
      // A line without an entry ends the list, so an empty directory still gets an answer.
      reply(client, request, '|', "");
    } else if (name == "lobby/join") {
      const DirectoryListing* listing = find(first);
      if (listing == nullptr) {
        reply(client, request, '!', "not-found \"no such lobby\"");
      } else {
        reply(client, request, '.', directory_token(listing->address));
      }
    } else if (name == "lobby/hide" || name == "lobby/lock" || name == "lobby/unlock" ||
               name == "lobby/set-data" || name == "lobby/delete") {
      DirectoryListing* listing = find(first);
      if (listing == nullptr) {
        reply(client, request, '!', "not-found \"no such lobby\"");
        return true;
      }
      if (name == "lobby/hide") listing->hidden = true;
      if (name == "lobby/lock") listing->locked = true;
      if (name == "lobby/unlock") listing->locked = false;
      if (name == "lobby/set-data") listing->pairs = request.pairs;
      // Erasing leaves the listing pointer unusable, so this must stay the last step that could
      // need it.
      if (name == "lobby/delete")
        std::erase_if(listings, [&](const DirectoryListing& l) { return l.id == first; });
      reply(client, request, '.', "");
    } else {
      reply(client, request, '!', "unknown-command \"unknown command\"");
    }
    return true;
  }

  // One pass: takes at most one new connection without waiting, then reads at most 4,096 bytes
  // from each client, so a busy one can't starve the rest. Returns whether a connection or data
  // came in; if not, the thread sleeps.
  bool serve_once() {
    bool busy = false;
    if (auto accepted_stream = listener.accept(0ms)) {
      busy = true;
      std::size_t open = 0;
      for (const auto& client : clients) open += client->closed ? 0 : 1;
      if (open < kMaxConnections && accepted_stream->set_non_blocking(true)) {
        auto client = std::make_unique<DirectoryClient>();
        client->stream = std::move(*accepted_stream);
        client->deadline = DirectoryClock::now() + options.connection_deadline;
        clients.push_back(std::move(client));
        const std::lock_guard guard(lock);
        ++accepted;
      }
    }
    for (auto& client_ptr : clients) {
      DirectoryClient& client = *client_ptr;
      if (client.closed) continue;
      if (DirectoryClock::now() >= client.deadline) {
        client.stream.close();
        client.closed = true;
        continue;
      }
      std::array<std::uint8_t, 4096> chunk{};
      const auto got = client.stream.receive(chunk);
      if (!got) {
        if (!got.error().would_block()) client.closed = true;
        continue;
      }
      if (*got == 0) {
        client.stream.close();
        client.closed = true;
        continue;
      }
      busy = true;
      client.buffer.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*got));
      // One receive can bring several lines. The check on closed keeps the rest from being
      // answered once a handler has ended the connection.
      for (std::size_t end = client.buffer.find('\n'); end != std::string::npos && !client.closed;
           end = client.buffer.find('\n')) {
        const std::string line = client.buffer.substr(0, end);
        client.buffer.erase(0, end + 1);
        {
          // Logged before it is handled, so a test that has a reply also finds its line in the
          // log. The reverse doesn't hold: wait_for_lines() can return before the line has changed
          // a listing.
          const std::lock_guard guard(lock);
          log.push_back(line);
        }
        changed.notify_all();
        const bool keep = handle(client, line);
        if (!keep) {
          client.stream.close();
          client.closed = true;
        }
      }
      // A client that sends more than a line's worth without a line feed is cut off.
      if (client.buffer.size() > 8192) {
        client.stream.close();
        client.closed = true;
      }
    }
    std::erase_if(clients, [](const std::unique_ptr<DirectoryClient>& client) { return client->closed; });
    return busy;
  }
};

// Binds to port 0 and reads back the port the system chose before the thread starts, so address()
// works as soon as the caller has the object. If either step fails, its reason is returned and no
// thread is started.
std::expected<std::unique_ptr<LobbyDirectoryStandIn>, std::string> LobbyDirectoryStandIn::start(
    LobbyDirectoryStandInOptions options) {
  auto service = std::make_unique<Service>();
  service->options = std::move(options);
  auto listener = platform::TcpListener::bind(platform::SocketAddress{platform::IpAddress::loopback_v4(), 0});
  if (!listener) return std::unexpected("lobby stand-in: " + listener.error().text);
  const auto local = listener->local_address();
  if (!local) return std::unexpected("lobby stand-in: " + local.error().text);
  service->port = local->port;
  service->listener = std::move(*listener);
  std::unique_ptr<LobbyDirectoryStandIn> stand_in(new LobbyDirectoryStandIn(std::move(service)));
  // The thread holds a plain pointer to the heap-allocated Service, which outlives it because the
  // destructor joins first.
  Service* running = stand_in->service_.get();
  stand_in->thread_ = std::thread([running] {
    while (!running->stopping.load()) {
      if (!running->serve_once()) std::this_thread::sleep_for(1ms);
    }
  });
  return stand_in;
}

LobbyDirectoryStandIn::LobbyDirectoryStandIn(std::unique_ptr<Service> service)
    : service_(std::move(service)) {}

LobbyDirectoryStandIn::~LobbyDirectoryStandIn() {
  stop();
}

std::uint16_t LobbyDirectoryStandIn::port() const noexcept {
  return service_->port;
}

std::string LobbyDirectoryStandIn::address() const {
  return fmt::format("127.0.0.1:{}", service_->port);
}

// Joining comes before the clean-up because the thread uses clients and listener without a lock. A
// second call, such as the destructor's after a test's own, finds nothing to join. The log and the
// counts can still be read afterwards.
void LobbyDirectoryStandIn::stop() {
  service_->stopping.store(true);
  if (thread_.joinable()) thread_.join();
  service_->clients.clear();
  service_->listener.close();
}

std::vector<std::string> LobbyDirectoryStandIn::received_lines() const {
  const std::lock_guard guard(service_->lock);
  return service_->log;
}

std::size_t LobbyDirectoryStandIn::connections() const {
  const std::lock_guard guard(service_->lock);
  return service_->accepted;
}

// The count as of the last bytes sent; a request met with silence doesn't refresh it.
std::size_t LobbyDirectoryStandIn::listings() const {
  const std::lock_guard guard(service_->lock);
  return service_->listing_count;
}

// done runs with lock held, so it must not call received_lines(), connections() or listings(),
// which take the same mutex. It is tested once before waiting, so lines already logged count.
bool LobbyDirectoryStandIn::wait_for_lines(const std::function<bool(const std::vector<std::string>&)>& done,
                                           std::chrono::milliseconds bound) const {
  std::unique_lock guard(service_->lock);
  return service_->changed.wait_for(guard, bound, [&] { return done(service_->log); });
}

}  // namespace zk::net_testkit
