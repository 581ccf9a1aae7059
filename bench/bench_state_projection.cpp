// Cost of the state projection and its digest for an 18-tumbet match in mid-turn with 500 live world
// objects: the compact record through a warm replay cache (what replays and network peers take
// every snapshot), back to back and once a tick, and, for comparison, the named record with its
// field trace.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/replay/state_projection.h"

namespace bench_state_projection {
namespace {

using namespace zk;

constexpr std::size_t kLiveObjects = 500;

std::unique_ptr<engine::MatchEngine> mid_turn_engine() {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(3, 6));
  if (!prepared) return nullptr;
  auto engine = engine::build_match_engine(std::move(*prepared));
  // The first team's first tumbet has played 20 s of its turn.
  engine->turn.phase = sim::TurnPhase::Active;
  engine->turn.owner_present = 1;
  engine->turn.owner_team = 1;
  engine->turn.owner_member = 1;
  engine->turn.turn_left_ms = 25'000;
  if (engine->projectile.size() < kLiveObjects) engine->projectile.resize(kLiveObjects);
  for (std::size_t i = 0; i < kLiveObjects; ++i) {
    engine::ProjectileRecord r;
    r.body.x = static_cast<std::int32_t>(40 + 3 * i) << 16;
    r.body.y = static_cast<std::int32_t>(100 + i % 300) << 16;
    r.body.vx = static_cast<std::int32_t>(i * 977);
    r.order = i;
    r.weapon = i % 48;
    engine->projectile[i] = r;
  }
  return engine;
}

// Takes the engine's digest once an iteration; `between` runs after each digest (untimed where it
// pauses the timing itself).
template <class Between>
void take_digests(benchmark::State& state, Between between) {
  auto engine = mid_turn_engine();
  if (!engine) {
    state.SkipWithError("prepared match");
    return;
  }
  replay::ReplayCache cache;
  for (auto _ : state) {
    auto digest = replay::engine_state_digest(*engine, cache);
    if (!digest) {
      state.SkipWithError(digest.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(digest->data());
    between(cache);
  }
  state.counters["bytes"] = static_cast<double>(cache.last_length);
}

// The simulated gap between two ticks' digests.
constexpr std::chrono::milliseconds kTickGap(2);

void BM_CompactProjectionDigest(benchmark::State& state) {
  take_digests(state, [](replay::ReplayCache&) {});
}
BENCHMARK(BM_CompactProjectionDigest)->Unit(benchmark::kMicrosecond);

// The same digest taken once a tick, as a peer takes it: between digests the hashing worker has
// gone to sleep, so each digest also pays for waking it.
void BM_CompactProjectionDigestEveryTick(benchmark::State& state) {
  take_digests(state, [&](replay::ReplayCache&) {
    state.PauseTiming();
    std::this_thread::sleep_for(kTickGap);
    state.ResumeTiming();
  });
}
BENCHMARK(BM_CompactProjectionDigestEveryTick)->Unit(benchmark::kMicrosecond);

// The same, with the peer saying that a check follows when its tick starts; the tick's own work
// before the check is stood in for by the argument's microseconds of waiting, not timed.
void BM_CompactProjectionDigestEveryTickExpected(benchmark::State& state) {
  const std::chrono::microseconds tick_work(state.range(0));
  take_digests(state, [&](replay::ReplayCache& cache) {
    state.PauseTiming();
    std::this_thread::sleep_for(kTickGap);
    replay::expect_engine_state_digest(cache);
    const auto checked = std::chrono::steady_clock::now() + tick_work;
    while (std::chrono::steady_clock::now() < checked) {
    }
    state.ResumeTiming();
  });
}
BENCHMARK(BM_CompactProjectionDigestEveryTickExpected)->Unit(benchmark::kMicrosecond)->Arg(100)->Arg(200);

// The same record without its digest, and the digest of a record of that size alone, to show the
// split between the two.
void BM_CompactProjection(benchmark::State& state) {
  auto engine = mid_turn_engine();
  if (!engine) {
    state.SkipWithError("prepared match");
    return;
  }
  replay::ReplayCache cache;
  for (auto _ : state) {
    auto writer = replay::project_engine_state(*engine, &cache);
    if (!writer) {
      state.SkipWithError(writer.error().c_str());
      return;
    }
    cache.last_length = writer->buffer.size();
    benchmark::DoNotOptimize(writer->buffer.data());
  }
}
BENCHMARK(BM_CompactProjection)->Unit(benchmark::kMicrosecond);

void BM_RecordDigest(benchmark::State& state) {
  auto engine = mid_turn_engine();
  replay::ReplayCache cache;
  auto writer =
      engine ? replay::project_engine_state(*engine, &cache) : std::unexpected(std::string("engine"));
  if (!writer) {
    state.SkipWithError(writer.error().c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(replay::projection_digest(writer->buffer).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * writer->buffer.size()));
}
BENCHMARK(BM_RecordDigest)->Unit(benchmark::kMicrosecond);

void BM_NamedProjection(benchmark::State& state) {
  auto engine = mid_turn_engine();
  if (!engine) {
    state.SkipWithError("prepared match");
    return;
  }
  for (auto _ : state) {
    auto writer = replay::project_engine_state(*engine, nullptr);
    if (!writer) {
      state.SkipWithError(writer.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(writer->buffer.data());
  }
}
BENCHMARK(BM_NamedProjection)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_state_projection
