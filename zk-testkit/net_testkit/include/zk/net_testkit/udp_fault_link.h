// A UDP forwarder on 127.0.0.1 that spoils the traffic between its clients and one target the way a
// bad network does, from a seed: loss, duplication, reordering within a depth, delay with jitter,
// and blackouts that drop everything both ways for a while. Each client is seen by the target from
// a socket of its own, as a separate machine. It runs on a thread of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <thread>

#include "zk/platform/net_socket.h"

namespace zk::net_testkit {

struct UdpFaultSettings {
  std::uint64_t seed = 1;
  double loss = 0;                // the share of datagrams dropped, each way
  double duplication = 0;         // the share sent twice
  std::size_t reorder_depth = 0;  // a datagram may be overtaken by up to this many later ones
  std::chrono::milliseconds delay{0};
  std::chrono::milliseconds jitter{0};  // the delay varies by up to this much either way
};

class UdpFaultLink {
 public:
  // Forwards to `target`, which must be a loopback address.
  [[nodiscard]] static std::expected<std::unique_ptr<UdpFaultLink>, std::string> start(
      const platform::SocketAddress& target, const UdpFaultSettings& settings);
  UdpFaultLink(const UdpFaultLink&) = delete;
  UdpFaultLink& operator=(const UdpFaultLink&) = delete;
  ~UdpFaultLink();

  // Where clients send to reach the target.
  [[nodiscard]] platform::SocketAddress address() const noexcept;
  // Drops every datagram both ways from now on for `duration`.
  void blackout(std::chrono::milliseconds duration);
  [[nodiscard]] bool blacked_out() const;
  [[nodiscard]] std::size_t forwarded() const noexcept;
  [[nodiscard]] std::size_t dropped() const noexcept;

  struct Service;

 private:
  explicit UdpFaultLink(std::unique_ptr<Service> service);
  std::unique_ptr<Service> service_;
  std::thread thread_;
};

}  // namespace zk::net_testkit
