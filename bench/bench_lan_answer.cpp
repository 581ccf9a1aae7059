// Cost of one frame's answers of a hosted game at its bound: 32 game queries waiting on the
// responder, each from its own local-network source (so that none is held back by the once in
// 500 ms rule), read, checked and answered with the game's presence. Goal: at most 100 µs.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <vector>

#include "zk/network_lan/lan_discovery.h"

namespace {

using namespace zk::network_lan;
using zk::platform::IpAddress;
using zk::platform::SocketAddress;
using zk::platform::UdpSocket;

void bench_lan_answer(benchmark::State& state) {
  auto responder = UdpSocket::bind(SocketAddress{IpAddress::loopback_v4(), 0});
  if (!responder || !responder->set_non_blocking(true)) {
    state.SkipWithError("no loopback socket");
    return;
  }
  const SocketAddress target = *responder->local_address();
  std::vector<UdpSocket> askers;
  for (std::size_t n = 0; n < kLanAnswerLimit; ++n) {
    auto asker = UdpSocket::bind(SocketAddress{IpAddress::loopback_v4(), 0});
    if (!asker || !asker->set_non_blocking(true)) {
      state.SkipWithError("no loopback socket");
      return;
    }
    askers.push_back(std::move(*asker));
  }
  LanPresenceFields fields;
  fields.name = "The evening game on the local network";
  fields.game_port = 27215;
  fields.players = 3;
  fields.open = true;
  const LanInstanceId id{};
  LanAnswerMemory memory;
  LanInstant now = LanClock::now();
  std::size_t answered = 0;
  std::array<std::uint8_t, 128> buffer{};
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t n = 0; n < askers.size(); ++n) {
      const std::vector<std::uint8_t> query = write_lan_query(kLanProtocolVersion, n);
      (void)askers[n].send_to(target, zk::base::Bytes(query.data(), query.size()));
    }
    now += std::chrono::seconds(1);
    state.ResumeTiming();
    answered += answer_lan_queries(*responder, id, fields, memory, now);
    state.PauseTiming();
    for (UdpSocket& asker : askers)
      while (asker.receive_from(buffer)) {
      }
    state.ResumeTiming();
  }
  if (answered != kLanAnswerLimit * static_cast<std::size_t>(state.iterations()))
    state.SkipWithError("not every query was answered");
}
BENCHMARK(bench_lan_answer)->Unit(benchmark::kMicrosecond);

}  // namespace
