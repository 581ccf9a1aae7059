// A network game's transports over real ENet on 127.0.0.1: a host on a port the system chose and
// its joiners, each behind a UDP link of its own that spoils the traffic as a bad network does. The
// joiners are admitted one after another, so joiner i is participant i + 2; each keeps its resume
// token, with which it can come back on a new connection through the same link.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "zk/enet_transport/enet_transport.h"
#include "zk/net/transport.h"
#include "zk/net_testkit/udp_fault_link.h"

namespace zk::session_testkit {

struct EnetLoopbackSettings {
  net_testkit::UdpFaultSettings faults;  // joiner i's link has the seed plus i
  net::TransportConfig config;
  // Per joiner; a joiner whose transport ends before its admission fails at once with the reason.
  std::chrono::milliseconds admission_limit{10'000};
};

// `settings` with the handshake limits of a play through links that lose datagrams on a loaded test
// machine. Seeded losses can take a joiner's hello or the host's answer several times over while
// ENet's retransmissions back off, which outlasts the host's 5 s for the hello: the handshake gets
// 30 s and the admission 40 s. An admitted connection keeps the program's own bound of silence.
[[nodiscard]] EnetLoopbackSettings with_loaded_machine_limits(EnetLoopbackSettings settings);

class EnetLoopback {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<EnetLoopback>, std::string> open(
      std::size_t joiners, const EnetLoopbackSettings& settings);

  // The admitted transports, the host's first; taken once.
  [[nodiscard]] std::vector<std::unique_ptr<net::Transport>> take_transports();
  // A new connection of joiner i through its link with its resume token. The connect request leaves
  // at once; the host admits it while it is serviced.
  [[nodiscard]] std::expected<std::unique_ptr<net::Transport>, std::string> reconnect(std::size_t joiner);

  [[nodiscard]] net_testkit::UdpFaultLink& link(std::size_t joiner) { return *links_.at(joiner); }
  [[nodiscard]] const enet_transport::ResumeToken& token(std::size_t joiner) const {
    return tokens_.at(joiner);
  }

 private:
  EnetLoopback() = default;

  EnetLoopbackSettings settings_;
  std::vector<std::unique_ptr<net_testkit::UdpFaultLink>> links_;
  std::vector<enet_transport::ResumeToken> tokens_;
  std::vector<std::unique_ptr<net::Transport>> transports_;
};

}  // namespace zk::session_testkit
