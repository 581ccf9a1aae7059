// Hotseat match preparation speed from the fixture game folder (the files in the system's file
// cache): a landscape generated on the fixture theme (the terrain generation is part of each
// iteration), then the whole in-place preparation over it (initial world with its match resources,
// engine, tick services); and the same preparation on the worker with an equal earlier preparation
// in the cache. The teams start with the two weapons every match configures and the utilities; the
// fixture's masks image holds the footprints of those. Goal: at most 150 ms for the
// generated-terrain preparation. A start with background preparation off does the whole of it on
// the UI thread, the running match's assembly included; that must stay within 100 ms, or every
// start has to go to the worker.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

// The benchmark links what these lines name, so they include the shared fixture's libraries too.
#include "zk/assets/asset_store.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/preparation/match_preparation.h"
#include "zk/preparation/preparation_worker.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/view_assembly/running_match.h"

#include "prepared_match_fixture.h"

namespace bench_match_prepare {
namespace {

using namespace zk;
using namespace zk::bench_match;

// The generated landscape, then its preparation in place.
void BM_PrepareGeneratedMatch(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto built = terrain::build_terrain(*f.store, generation_request());
    if (!built) {
      state.SkipWithError(built.error().message().c_str());
      return;
    }
    preparation::MatchPreparationInputs inputs = generated_inputs(*built);
    auto prepared = preparation::prepare_local_match(inputs);
    if (!prepared) {
      state.SkipWithError(prepared.error().c_str());
      return;
    }
    const engine::MatchEngine* match = &prepared->engine();
    benchmark::DoNotOptimize(match);
  }
}
BENCHMARK(BM_PrepareGeneratedMatch)->Unit(benchmark::kMillisecond);

// What a start with background preparation off does on the UI thread: the in-place preparation of
// the generated landscape and the running match's assembly over it.
void BM_PrepareAndAssembleMatchOnUiThread(benchmark::State& state) {
  Fixture& f = fixture();
  auto built = terrain::build_terrain(*f.store, generation_request());
  if (!built) {
    state.SkipWithError(built.error().message().c_str());
    return;
  }
  for (auto _ : state) {
    preparation::MatchPreparationInputs inputs = generated_inputs(*built);
    auto prepared = preparation::prepare_local_match(inputs);
    if (!prepared) {
      state.SkipWithError(prepared.error().c_str());
      return;
    }
    auto running = view_assembly::assemble_match_runtime(*std::move(prepared), runtime::MatchServices{});
    if (!running) {
      state.SkipWithError(running.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(running->get());
  }
}
BENCHMARK(BM_PrepareAndAssembleMatchOnUiThread)->Unit(benchmark::kMillisecond);

// An equal setup prepared again on the worker: the cache serves the reads and the match resources.
void BM_PrepareCachedMatchOnWorker(benchmark::State& state) {
  Fixture& f = fixture();
  auto built = terrain::build_terrain(*f.store, generation_request());
  if (!built) {
    state.SkipWithError(built.error().message().c_str());
    return;
  }
  preparation::MatchPreparationInputs inputs = generated_inputs(*built);
  auto cache = std::make_shared<preparation::PreparationCache>();
  for (auto _ : state) {
    auto worker = preparation::MatchPreparationWorker::start(inputs, cache);
    if (!worker) {
      state.SkipWithError(worker.error().c_str());
      return;
    }
    auto prepared = worker->wait();
    if (!prepared) {
      state.SkipWithError(prepared.error().c_str());
      return;
    }
    const engine::MatchEngine* match = &prepared->engine();
    benchmark::DoNotOptimize(match);
  }
}
BENCHMARK(BM_PrepareCachedMatchOnWorker)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_match_prepare
