// The check that a team's chosen speech bank can speak, at its worst: an original bank whose folder
// holds 256 WAV files of 1 MiB each that none opens, so that all 256 are tried, and an ordinary bank
// whose first file speaks. The check runs on the UI thread; above 50 ms per check it belongs on the
// data job worker.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/bank_editor_picker/speech_bank_choice.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/wav_writer.h"

namespace bench_bank_choice_verify {
namespace {

using namespace zk;

constexpr int kFiles = 256;
constexpr std::size_t kFileBytes = 1 << 20;

std::shared_ptr<const assets::AssetStore> index_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  if (!store) return nullptr;
  return std::make_shared<const assets::AssetStore>(*std::move(store));
}

void BM_SilentOriginalBankOf256Files(benchmark::State& state) {
  testkit::GameFolder folder;
  // A RIFF header over bytes that are no WAV format.
  std::vector<std::uint8_t> garbage(kFileBytes, 0x5A);
  const std::string riff = "RIFF";
  const std::string wave = "WAVE";
  std::copy(riff.begin(), riff.end(), garbage.begin());
  const std::uint32_t size = static_cast<std::uint32_t>(kFileBytes - 8);
  for (int b = 0; b < 4; ++b) garbage[4 + b] = static_cast<std::uint8_t>(size >> (8 * b));
  std::copy(wave.begin(), wave.end(), garbage.begin() + 8);
  for (int i = 0; i < kFiles; ++i)
    folder.add_file(fmt::format("Data/Wav/Speech/Many/w{:03}.wav", i), garbage);
  const auto store = index_of(folder);
  if (store == nullptr) {
    state.SkipWithError("the folder could not be indexed");
    return;
  }
  const bank_editor_storage::BankEditingState editor;
  for (auto _ : state) {
    auto checked = bank_editor_picker::verify_speech_bank_choice(editor, "Many", store.get());
    benchmark::DoNotOptimize(checked);
    if (checked) state.SkipWithError("a silent bank spoke");
  }
}
BENCHMARK(BM_SilentOriginalBankOf256Files)->Unit(benchmark::kMillisecond);

void BM_OrdinaryOriginalBank(benchmark::State& state) {
  testkit::GameFolder folder;
  const std::vector<std::uint8_t> tone = testkit::write_tone_wav(1, 22'050, 22'050, 440.0, 0.5F);
  for (int i = 0; i < 40; ++i) folder.add_file(fmt::format("Data/Wav/Speech/Alpha/w{:03}.wav", i), tone);
  const auto store = index_of(folder);
  if (store == nullptr) {
    state.SkipWithError("the folder could not be indexed");
    return;
  }
  const bank_editor_storage::BankEditingState editor;
  for (auto _ : state) {
    auto checked = bank_editor_picker::verify_speech_bank_choice(editor, "Alpha", store.get());
    benchmark::DoNotOptimize(checked);
    if (!checked) state.SkipWithError("an ordinary bank was silent");
  }
}
BENCHMARK(BM_OrdinaryOriginalBank)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_bank_choice_verify
