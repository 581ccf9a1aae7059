// A lobby directory service on 127.0.0.1 for tests: the text line protocol with its exchange
// identifiers, written here with a line reader and writer of its own, serving at most 16
// connections on one thread of its own, each closed at its deadline. It keeps listings with their
// address, pairs and flags, logs every line it receives, and misbehaves in one way per switch.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zk::net_testkit {

struct LobbyDirectoryStandInOptions {
  // Commands (by name) answered with one misbehaviour each, instead of their reply.
  std::set<std::string> overlong_line;       // 9,000 bytes without a line feed
  std::set<std::string> unterminated_quote;  // the reply ends inside double quotes
  std::set<std::string> invalid_utf8;        // the reply carries a byte 0xFF
  std::set<std::string> early_close;         // the connection is closed without a reply
  std::set<std::string> simple_error;        // `error busy "the service is busy"`
  std::set<std::string> error_reply;         // an `Error` reply without parameters
  std::set<std::string> silent;              // no reply at all
  // Before every reply, a line for another exchange identifier of the same kind.
  bool foreign_lines = false;
  // What `whereami` answers instead of "127.0.0.1".
  std::optional<std::string> whereami_answer;
  // Raw entry tokens (id first) listed after the stand-in's own visible listings.
  std::vector<std::string> extra_entries;
  // How long a connection may stay open.
  std::chrono::milliseconds connection_deadline{20000};
};

class LobbyDirectoryStandIn {
 public:
  static constexpr std::size_t kMaxConnections = 16;

  [[nodiscard]] static std::expected<std::unique_ptr<LobbyDirectoryStandIn>, std::string> start(
      LobbyDirectoryStandInOptions options = {});
  LobbyDirectoryStandIn(const LobbyDirectoryStandIn&) = delete;
  LobbyDirectoryStandIn& operator=(const LobbyDirectoryStandIn&) = delete;
  ~LobbyDirectoryStandIn();

  [[nodiscard]] std::uint16_t port() const noexcept;
  // "127.0.0.1:PORT".
  [[nodiscard]] std::string address() const;
  // Ends the service and closes its sockets; its port then refuses.
  void stop();

  // Every line received, without its line feed, in order (all connections together).
  [[nodiscard]] std::vector<std::string> received_lines() const;
  // The connections accepted so far.
  [[nodiscard]] std::size_t connections() const;
  // The number of listings the service holds now.
  [[nodiscard]] std::size_t listings() const;
  // Waits until `done` holds for the received lines, at most `bound`; true when it held.
  [[nodiscard]] bool wait_for_lines(const std::function<bool(const std::vector<std::string>&)>& done,
                                    std::chrono::milliseconds bound) const;

  struct Service;

 private:
  explicit LobbyDirectoryStandIn(std::unique_ptr<Service> service);
  std::unique_ptr<Service> service_;
  std::thread thread_;
};

}  // namespace zk::net_testkit
