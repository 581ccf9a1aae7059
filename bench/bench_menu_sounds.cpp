// The modern menu's whole sound set as its worker makes it: the nine synthesized tones written as
// WAV files in memory, and the reads of the effects and phrases (absent here, as in a folder without
// them). Goal: at most 50 ms for the set.
#include <benchmark/benchmark.h>

#include <memory>

#include "zk/assets/asset_store.h"
#include "zk/cue_audio/menu_sounds.h"
#include "zk/testkit/game_folder.h"

namespace bench_menu_sounds {
namespace {

void BM_MenuSoundSet(benchmark::State& state) {
  zk::testkit::GameFolder folder;
  const auto store =
      zk::assets::build_asset_index(folder.root(), zk::assets::standard_asset_source_limits()).value();
  for (auto _ : state) {
    zk::cue_audio::MenuSoundSet set = zk::cue_audio::build_menu_sound_set(store);
    benchmark::DoNotOptimize(set);
  }
}
BENCHMARK(BM_MenuSoundSet)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_menu_sounds
