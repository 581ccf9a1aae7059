// Cost of the largest Setup a host can share: exactly 1 MiB (a drawn terrain's record, the four
// files, and a team pool that fills the rest), encoded and decoded apart, as the host installs it and
// a member reads it. Goal: at most 2 ms each way.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zk/network_lobby/setup_message.h"

namespace bench_setup_codec {
namespace {

using namespace zk::network_lobby;

NetworkSetup largest_setup() {
  NetworkSetup setup;
  setup.team_settings = {3, 3, 3, 0, 0, 0, 0, 1, 3};
  setup.team_selection = {0, 1, 2, -1, -1, -1};
  setup.landscape_path = std::string(zk::terrain::kSelectedUserTerrain);
  setup.sprite_archive_path = "Data/Gfx/Gfx.dir";
  setup.options_file = std::vector<std::uint8_t>(600, 0x4F);
  setup.weapons_file = std::vector<std::uint8_t>(2000, 0x57);
  setup.game_configuration = std::vector<std::uint8_t>(3284, 0x47);
  TerrainRecord record;
  record.percentage_1 = 60;
  record.percentage_2 = 50;
  record.percentage_3 = 30;
  record.theme_name = "Data/Level/Fixture";
  record.water_name = "Data/Water/Blue";
  record.drawing = std::vector<std::uint8_t>(kTerrainDrawingBytes, 0x3C);
  setup.terrain_record = record;
  setup.team_pool = std::vector<std::uint8_t>{};
  const std::size_t without_pool = encode_setup_message(setup)->size();
  setup.team_pool = std::vector<std::uint8_t>(kMaxSetupMessageBytes - without_pool, 0x21);
  return setup;
}

void BM_EncodeLargestSetup(benchmark::State& state) {
  const NetworkSetup setup = largest_setup();
  for (auto _ : state) {
    auto bytes = encode_setup_message(setup);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMaxSetupMessageBytes));
}
BENCHMARK(BM_EncodeLargestSetup)->Unit(benchmark::kMicrosecond);

void BM_DecodeLargestSetup(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = *encode_setup_message(largest_setup());
  if (bytes.size() != kMaxSetupMessageBytes) state.SkipWithError("the Setup is not 1 MiB");
  for (auto _ : state) {
    auto setup = decode_setup_message(bytes);
    benchmark::DoNotOptimize(setup);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeLargestSetup)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_setup_codec
