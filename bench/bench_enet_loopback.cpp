// Throughput and poll cost of the ENet transport over 127.0.0.1: reliable 1 KiB messages from a
// joiner to its host (goal: at least 20,000 a second), and one host `poll` that delivers 100 waiting
// messages (goal: at most 300 µs). Both sides run in this thread; every wait has a wall-clock bound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <variant>
#include <vector>

#include "zk/enet_transport/enet_transport.h"

namespace bench_enet_loopback {
namespace {

using namespace std::chrono_literals;
using namespace zk;

const platform::SocketAddress kLoopback{platform::IpAddress::loopback_v4(), 0};

struct Pair {
  std::unique_ptr<enet_transport::EnetTransport> host;
  std::unique_ptr<enet_transport::EnetTransport> joiner;
  std::vector<net::TransportEvent> host_events;
  std::vector<net::TransportEvent> joiner_events;

  bool open() {
    net::TransportConfig config;
    // The benchmark measures the transport, not the per-participant rate policy.
    config.message_rate = config.message_burst = 1u << 30;
    config.byte_rate = config.byte_burst = 1u << 31;
    auto opened_host = enet_transport::host_on_udp(kLoopback, config);
    if (!opened_host) return false;
    host = std::move(*opened_host);
    auto socket = enet_transport::EnetSocket::open(kLoopback, 1);
    if (!socket) return false;
    const platform::SocketAddress to{platform::IpAddress::loopback_v4(), host->local_address().port};
    auto opened_joiner = enet_transport::connect_enet_client(std::move(*socket), to, std::nullopt, config);
    if (!opened_joiner) return false;
    joiner = std::move(*opened_joiner);
    return pump_until([&] { return joiner->local_peer().has_value() && !host_events.empty(); });
  }

  template <class Done>
  bool pump_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!host->poll(host_events) || !joiner->poll(joiner_events)) return false;
      if (done()) return true;
    }
    return false;
  }
};

std::size_t received_count(const std::vector<net::TransportEvent>& events) {
  std::size_t count = 0;
  for (const auto& event : events) count += std::holds_alternative<net::TransportReceived>(event) ? 1 : 0;
  return count;
}

void BM_ReliableKibMessages(benchmark::State& state) {
  Pair pair;
  if (!pair.open()) return state.SkipWithError("cannot open the loopback pair");
  const std::vector<std::uint8_t> message(1024, 0x42);
  constexpr std::size_t kBatch = 100;
  for (auto _ : state) {
    pair.host_events.clear();
    for (std::size_t i = 0; i < kBatch; ++i) {
      if (!pair.joiner->send(std::nullopt, 0, message)) return state.SkipWithError("send failed");
    }
    if (!pair.pump_until([&] { return received_count(pair.host_events) == kBatch; }))
      return state.SkipWithError("messages did not arrive");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBatch));
}
BENCHMARK(BM_ReliableKibMessages)->Unit(benchmark::kMillisecond);

void BM_PollDeliveringHundredMessages(benchmark::State& state) {
  Pair pair;
  if (!pair.open()) return state.SkipWithError("cannot open the loopback pair");
  const std::vector<std::uint8_t> message(1024, 0x42);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 100; ++i) (void)pair.joiner->send(std::nullopt, 0, message);
    // Let the datagrams reach the host's socket before the measured poll.
    std::this_thread::sleep_for(2ms);
    pair.host_events.clear();
    state.ResumeTiming();
    (void)pair.host->poll(pair.host_events);
    state.PauseTiming();
    if (!pair.pump_until([&] { return received_count(pair.host_events) >= 100; }))
      return state.SkipWithError("messages did not arrive");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PollDeliveringHundredMessages)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_enet_loopback
