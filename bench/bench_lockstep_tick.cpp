// Cost of one lockstep tick of a network match: `apply_commit_to_match` on the host's core over the
// fixture's two-team match with no inputs (the match step, the snapshot and its digest, the
// integrity and chained digests and the tick record), beside its two main parts measured alone on
// the same match: the match step, and the snapshot with its digest. Goal: the lockstep tick at most
// 1.15 times the engine's idle tick (bench_engine_tick) plus the state digest (bench_state_projection)
// in the same run; the parts here give the same comparison on this very match. The core is rebuilt
// (outside the timing) every 3,000 ticks so that every measured tick belongs to the match's start.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The benchmark links what these lines name, so they include the shared fixture's libraries too.
#include "zk/assets/asset_store.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/net/integrity.h"
#include "zk/net/session_state.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/session_start.h"
#include "zk/network_start/network_match_start.h"
#include "zk/preparation/match_preparation.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

#include "lockstep_bench_match.h"

namespace bench_lockstep_tick {
namespace {

using namespace zk;

constexpr int kTicksPerMatch = 3'000;

// A core that has played fewer than kTicksPerMatch ticks, rebuilt outside the timing when needed.
struct Rolling {
  std::optional<network_session::LockstepCore> core;
  int ticks = 0;

  bool ready(benchmark::State& state) {
    if (core && ticks < kTicksPerMatch) return true;
    state.PauseTiming();
    core.reset();
    auto made = bench_lockstep::host_core();
    state.ResumeTiming();
    if (!made) {
      state.SkipWithError(made.error().c_str());
      return false;
    }
    core = std::move(*made);
    ticks = 0;
    return true;
  }
};

void BM_LockstepIdleTick(benchmark::State& state) {
  Rolling rolling;
  for (auto _ : state) {
    if (!rolling.ready(state)) return;
    state.PauseTiming();
    auto commit = bench_lockstep::idle_commit(*rolling.core);
    state.ResumeTiming();
    if (!commit) {
      state.SkipWithError(commit.error().c_str());
      return;
    }
    auto applied = network_session::apply_commit_to_match(*rolling.core, net::kHostPeer, std::move(*commit));
    if (!applied) {
      state.SkipWithError(applied.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(applied->chained_digest);
    ++rolling.ticks;
  }
}
BENCHMARK(BM_LockstepIdleTick)->Unit(benchmark::kMicrosecond);

// The match step alone, through the same interface.
void BM_MatchStepOnly(benchmark::State& state) {
  Rolling rolling;
  for (auto _ : state) {
    if (!rolling.ready(state)) return;
    auto ran = rolling.core->match->run_step();
    if (!ran || !*ran) {
      state.SkipWithError("the step did not run");
      return;
    }
    ++rolling.ticks;
  }
}
BENCHMARK(BM_MatchStepOnly)->Unit(benchmark::kMicrosecond);

// The snapshot and its digest, after each step (the step itself untimed).
void BM_SnapshotDigestOnly(benchmark::State& state) {
  Rolling rolling;
  for (auto _ : state) {
    if (!rolling.ready(state)) return;
    state.PauseTiming();
    (void)rolling.core->match->run_step();
    state.ResumeTiming();
    auto digest = network_session::snapshot_digest(*rolling.core);
    if (!digest) {
      state.SkipWithError(digest.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(*digest);
    ++rolling.ticks;
  }
}
BENCHMARK(BM_SnapshotDigestOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_lockstep_tick
