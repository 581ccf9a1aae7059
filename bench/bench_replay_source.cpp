// A local match's replay runtime, built as the replay preparation worker builds it before it plays
// the recorded inputs: the match's setup prepared again from its inputs (the shared prepared-match
// fixture on its generated landscape) and assembled into its running match, once decoding every
// sprite of the atlas and once copying the live match's atlas instead; and the atlas copy itself,
// which the UI thread takes when a replay is asked for. The worker's figures decide how long a
// replay shows "Preparing replay…" before its catch-up starts; the copy is UI-thread time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

// The benchmark links what these lines name, so they include the shared fixture's libraries too.
#include "zk/action_replay/replay_preparation.h"
#include "zk/assets/asset_store.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/match_replays/local_match_replays.h"
#include "zk/preparation/match_preparation.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/view_assembly/running_match.h"

#include "prepared_match_fixture.h"

namespace bench_replay_source {
namespace {

using namespace zk;
using namespace zk::bench_match;

// The live match the replays are of, and its inputs.
struct LiveMatch {
  preparation::MatchPreparationInputs inputs;
  runtime::SteadyMonotonicClock clock;
  std::unique_ptr<view_assembly::RunningLocalMatch> match;
  std::string failure;

  LiveMatch() {
    auto built = terrain::build_terrain(*fixture().store, generation_request());
    if (!built) {
      failure = built.error().message();
      return;
    }
    inputs = generated_inputs(*built);
    auto prepared = preparation::prepare_local_match(inputs);
    if (!prepared) {
      failure = prepared.error();
      return;
    }
    runtime::MatchServices services;
    services.clock = &clock;
    auto running = view_assembly::assemble_match_runtime(std::move(*prepared), services);
    if (!running) {
      failure = running.error().message();
      return;
    }
    match = std::move(*running);
  }
};

LiveMatch& live() {
  static LiveMatch made;
  return made;
}

void build_replays(benchmark::State& state, bool with_atlas) {
  LiveMatch& m = live();
  if (m.match == nullptr) {
    state.SkipWithError(m.failure.c_str());
    return;
  }
  const auto source = match_replays::prepared_match_replay_source(m.inputs);
  const auto atlas = with_atlas ? match_replays::copy_presentation_atlas(*m.match) : nullptr;
  for (auto _ : state) {
    auto host = source->build_replay_runtime(atlas.get());
    if (!host) {
      state.SkipWithError(host.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(host->get());
  }
}

void BM_ReplayRuntimeDecodingTheAtlas(benchmark::State& state) {
  build_replays(state, false);
}
BENCHMARK(BM_ReplayRuntimeDecodingTheAtlas)->Unit(benchmark::kMillisecond);

void BM_ReplayRuntimeFromTheLiveAtlas(benchmark::State& state) {
  build_replays(state, true);
}
BENCHMARK(BM_ReplayRuntimeFromTheLiveAtlas)->Unit(benchmark::kMillisecond);

void BM_CopyThePresentationAtlas(benchmark::State& state) {
  LiveMatch& m = live();
  if (m.match == nullptr) {
    state.SkipWithError(m.failure.c_str());
    return;
  }
  for (auto _ : state) {
    auto atlas = match_replays::copy_presentation_atlas(*m.match);
    benchmark::DoNotOptimize(atlas.get());
  }
}
BENCHMARK(BM_CopyThePresentationAtlas)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_replay_source
