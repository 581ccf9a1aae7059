// The original-style bank editor's sound-bank tool at its largest: a 4 MiB executable read whole
// from the game data (on the data worker, with the folder's inspection) and its resources parsed on
// the user-interface thread when the game data or the language changes. Goal: the read and the
// parse within 30 ms together.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/bank_frontend/bank_tool_resources.h"
#include "zk/data_detection/bank_tool_file.h"
#include "zk/testkit/bank_tool_writer.h"
#include "zk/testkit/game_folder.h"

namespace bench_bank_tool_resources {
namespace {

using namespace zk;

std::vector<std::uint8_t> largest_tool() {
  std::vector<std::uint8_t> bytes = testkit::write_bank_tool(testkit::sample_bank_tool_spec()).file.bytes;
  bytes.resize(data_detection::kMaxBankToolBytes);
  return bytes;
}

void BM_ReadFourMebibyteTool(benchmark::State& state) {
  testkit::GameFolder folder;
  folder.add_file(data_detection::kBankToolPath, largest_tool());
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  if (!store) {
    state.SkipWithError("the folder could not be indexed");
    return;
  }
  for (auto _ : state) {
    data_detection::BankToolBytes bytes = data_detection::read_bank_tool_file(*store);
    if (bytes == nullptr) state.SkipWithError("the tool was not read");
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ReadFourMebibyteTool)->Unit(benchmark::kMillisecond);

void BM_ParseFourMebibyteTool(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = largest_tool();
  for (auto _ : state) {
    auto resources = bank_frontend::read_bank_tool_resources(bytes, {true, 1031});
    if (!resources) state.SkipWithError("the tool was refused");
    benchmark::DoNotOptimize(resources);
  }
}
BENCHMARK(BM_ParseFourMebibyteTool)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_bank_tool_resources
