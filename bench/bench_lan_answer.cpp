// Cost of one frame's answers of a hosted game at its bound: 32 game queries waiting on the
// responder, each from its own local-network source (so that none is held back by the once in
// 500 ms rule), read, checked and answered with the game's presence. Goal: at most 100 µs.
// Beside it, the floor under it: the same 32 queries taken in one batched receive and 32 ready
// answers sent in one batched send, nothing read or checked, which is the system's share alone.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <vector>

#include "zk/network_lan/lan_discovery.h"
#include "zk/platform/udp_batch.h"

namespace bench_lan_answer {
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

void bench_lan_answer_system_calls(benchmark::State& state) {
  auto responder = UdpSocket::bind(SocketAddress{IpAddress::loopback_v4(), 0});
  if (!responder || !responder->set_non_blocking(true)) {
    state.SkipWithError("no loopback socket");
    return;
  }
  const SocketAddress target = *responder->local_address();
  std::vector<UdpSocket> askers;
  std::vector<zk::platform::OutgoingDatagram> answers;
  const std::vector<std::uint8_t> presence = write_lan_presence(kLanProtocolVersion, 0, LanInstanceId{}, [] {
    LanPresenceFields fields;
    fields.name = "The evening game on the local network";
    fields.game_port = 27215;
    return fields;
  }());
  for (std::size_t n = 0; n < kLanAnswerLimit; ++n) {
    auto asker = UdpSocket::bind(SocketAddress{IpAddress::loopback_v4(), 0});
    if (!asker || !asker->set_non_blocking(true)) {
      state.SkipWithError("no loopback socket");
      return;
    }
    answers.push_back({*asker->local_address(), zk::base::Bytes(presence.data(), presence.size())});
    askers.push_back(std::move(*asker));
  }
  std::array<std::uint8_t, kLanAnswerLimit * kLanReceiveBuffer> storage{};
  std::array<zk::platform::Datagram, kLanAnswerLimit> datagrams{};
  std::array<std::uint8_t, 128> buffer{};
  std::size_t moved = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t n = 0; n < askers.size(); ++n) {
      const std::vector<std::uint8_t> query = write_lan_query(kLanProtocolVersion, n);
      (void)askers[n].send_to(target, zk::base::Bytes(query.data(), query.size()));
    }
    state.ResumeTiming();
    const auto got = responder->receive_waiting(storage, kLanReceiveBuffer, datagrams);
    moved += got.value_or(0) + zk::platform::send_datagrams(*responder, answers);
    state.PauseTiming();
    for (UdpSocket& asker : askers)
      while (asker.receive_from(buffer)) {
      }
    state.ResumeTiming();
  }
  if (moved != 2 * kLanAnswerLimit * static_cast<std::size_t>(state.iterations()))
    state.SkipWithError("not every datagram went through");
}
BENCHMARK(bench_lan_answer_system_calls)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_lan_answer
