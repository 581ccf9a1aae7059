// Cost of the integrity digest a session computes after every applied tick: the bookkeeping of a
// running session with eight announced entries that carry actions. Goal: at most 10 us.
#include <benchmark/benchmark.h>

#include <vector>

#include "zk/net/integrity.h"
#include "zk/net/session_state.h"

namespace bench_integrity_digest {
namespace {

using namespace zk::net;

SessionState eight_pending() {
  SessionConfig config;
  config.session = SessionRef{{9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1};
  config.host = kHostPeer;
  config.input_delay = 2;
  config.rules.ai_policy_revision = 37;
  config.rules.snapshot_version = 1;
  for (std::uint32_t p = 1; p <= 4; ++p) config.participants.push_back(PeerId{p});
  for (std::uint32_t p = 1; p <= 4; ++p)
    config.controllers.push_back(TeamController{TeamController::Kind::Player, PeerId{p}, 0});
  config.assets = {AssetIdentity{1, 32, {}}};
  SessionState state = *new_member_state(config, kHostPeer);
  state.phase.kind = SessionPhase::Kind::Running;
  state.current_tick = 100;
  // Ticks 100 and 101 announced for each of the four participants.
  for (std::uint64_t tick = 100; tick < 102; ++tick) {
    for (std::uint32_t p = 1; p <= 4; ++p) {
      Entry entry;
      entry.identity = config.session.identity;
      entry.revision = 1;
      entry.author = PeerId{p};
      entry.issued_tick = tick - 2;
      entry.apply_tick = tick;
      entry.next_tick = tick + 1;
      entry.body.actor = ActorRef{static_cast<std::uint8_t>(p), 0, 42};
      entry.body.actions.assign(2, ActionBytes::of(std::vector<std::uint8_t>{1, 10}));
      state.pending.emplace(EntryKey{tick, p}, entry);
    }
  }
  return state;
}

void BM_IntegrityDigestEightPending(benchmark::State& bench) {
  const SessionState state = eight_pending();
  for (auto _ : bench) {
    auto digest = integrity_digest(state);
    if (!digest) {
      bench.SkipWithError(digest.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(*digest);
  }
}
BENCHMARK(BM_IntegrityDigestEightPending)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_integrity_digest
