// An in-memory network of one host and its joiners on a test clock, for tests of what runs above
// the transport: every message and connection change arrives after a seeded delay, lane 0 reliable
// and in order, lane 1 lost at a seeded rate. Nothing touches a socket; nothing happens until a side
// polls with the clock past an event's time.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "zk/net/transport.h"

namespace zk::platform {
class MonotonicClock;
}

namespace zk::net_testkit {

struct SimulatedSettings {
  std::uint64_t seed = 1;
  std::chrono::milliseconds delay{20};
  std::chrono::milliseconds jitter{0};  // the delay varies by up to this much either way
  double lane1_loss = 0;
};

class SimulatedNetwork {
 public:
  // The clock must outlive the network and every transport it made.
  SimulatedNetwork(const platform::MonotonicClock& clock, SimulatedSettings settings = {});
  ~SimulatedNetwork();
  SimulatedNetwork(const SimulatedNetwork&) = delete;
  SimulatedNetwork& operator=(const SimulatedNetwork&) = delete;

  // The host's transport (participant 1); one per network.
  [[nodiscard]] std::unique_ptr<net::Transport> host();
  // A joiner's transport: admitted one delay later with the next participant id.
  [[nodiscard]] std::unique_ptr<net::Transport> join();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace zk::net_testkit
