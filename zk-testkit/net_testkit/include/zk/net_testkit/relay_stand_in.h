// A relay server on 127.0.0.1 for tests: the TCP line service ("register-host", "connect",
// "connect-relay"), the UDP address registrar and a forwarder per relayed pair, run on a thread of
// its own. A switch per failure of the relay protocol makes it misbehave in that one way.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace zk::net_testkit {

struct RelayStandInOptions {
  // The registrar's UDP port; 0: one the system chooses (what every test uses, passing the chosen
  // port to the client).
  std::uint16_t registrar_port = 0;
  // The registrar answers from 127.0.0.2 instead of its own address.
  bool registrar_answers_from_elsewhere = false;
  // The registrar answers this instead of "OK".
  std::optional<std::string> registrar_answer;
  // The id sent with "set-oid" instead of a fresh one; the ids come "set-pid" first when asked.
  std::optional<std::string> oid;
  bool pid_first = false;
  // An "error" reply to "register-host".
  std::optional<std::string> registration_error;
  // The whole line sent to a joiner instead of its "connect" or "connect-relay" reply.
  std::optional<std::string> connect_reply;
  // No line is ever answered.
  bool silent = false;
};

class RelayStandIn {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<RelayStandIn>, std::string> start(
      RelayStandInOptions options);
  RelayStandIn(const RelayStandIn&) = delete;
  RelayStandIn& operator=(const RelayStandIn&) = delete;
  ~RelayStandIn();

  [[nodiscard]] std::uint16_t tcp_port() const noexcept;
  [[nodiscard]] std::uint16_t registrar_port() const noexcept;
  // Ends the service and closes its sockets; its ports then refuse.
  void stop();

  // Datagrams carried by the forwarders, and the connect requests seen of each kind.
  [[nodiscard]] std::size_t relayed_datagrams() const noexcept;
  [[nodiscard]] std::size_t punched_requests() const noexcept;
  [[nodiscard]] std::size_t relayed_requests() const noexcept;

  struct Service;

 private:
  explicit RelayStandIn(std::unique_ptr<Service> service);
  std::unique_ptr<Service> service_;
  std::thread thread_;
};

}  // namespace zk::net_testkit
