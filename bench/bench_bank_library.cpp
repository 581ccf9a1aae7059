// The bank library at its largest: 64 banks of four speech phrases each, two of them holding a user
// WAV of almost 16 MiB, so that the file is just under 32 MiB.
//   serialize_bank_library: the file written and checked by decoding it again (the check keeps no
//     copy of the audio: the output is the one extra 32 MiB buffer). Goal: at most 60 ms.
//   decode_bank_library: the file read into a library (the audio copied once into its shared
//     buffers). Goal: at most 60 ms.
//   finish_library_edit: a rename installed over 32 undo snapshots of that library (every snapshot
//     sharing the audio), with the retained-size trimming. Goal: at most 1 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/bank_codec/bank_library_file.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_operations.h"
#include "zk/bank_library/speech_cue_catalogue.h"
#include "zk/testkit/cue_writer.h"
#include "zk/testkit/riff_writer.h"

namespace bench_bank_library {
namespace {

using namespace zk;

bank_library::BankLibrary largest_library() {
  const std::vector<testkit::CueContent> cues = {{"Hello", "Hello.wav", "A greeting"},
                                                 {"Bye", "Bye.wav", "A farewell"},
                                                 {"Oops", "Oops.wav", "A slip"},
                                                 {"Boom", "Boom.wav", "A blast"}};
  const bank_library::SpeechCueCatalogue catalogue =
      bank_library::read_speech_cue_catalogue(testkit::write_cue_list(cues)).value();
  bank_library::BankEditHistory history;
  for (int i = 0; i < 64; ++i)
    (void)bank_library::create_bank_from_catalogue(history, "Bank " + std::to_string(i), catalogue, "Voices");
  // Two WAVs that together fill the library's user audio bound.
  const std::size_t wav = bank_library::kMaxLibraryUserAudioBytes / 2 - 1024;
  (void)bank_library::replace_phrase_with_user_wav(history, 1, 0,
                                                   testkit::write_pcm_wav(1, 192'000, 8, wav - 44));
  (void)bank_library::replace_phrase_with_user_wav(history, 64, 3,
                                                   testkit::write_pcm_wav(1, 192'000, 8, wav - 44));
  return history.working_library;
}

const bank_library::BankLibrary& library() {
  static const bank_library::BankLibrary largest = largest_library();
  return largest;
}

void BM_SerializeBankLibrary(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto file = bank_codec::serialize_bank_library(library());
    if (!file) state.SkipWithError(file.error().c_str());
    bytes = file ? file->size() : 0;
    benchmark::DoNotOptimize(file);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SerializeBankLibrary)->Unit(benchmark::kMillisecond);

void BM_DecodeBankLibrary(benchmark::State& state) {
  const std::vector<std::uint8_t> file = bank_codec::serialize_bank_library(library()).value();
  for (auto _ : state) {
    auto decoded = bank_codec::decode_bank_library(file);
    if (!decoded) state.SkipWithError(decoded.error().c_str());
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DecodeBankLibrary)->Unit(benchmark::kMillisecond);

void BM_FinishLibraryEditOverThirtyTwoSnapshots(benchmark::State& state) {
  bank_library::BankEditHistory history = bank_library::new_bank_edit_history(library());
  for (int i = 0; i < 32; ++i) {
    bank_library::BankLibrary edited = history.working_library;
    edited.banks[1].name = "Edit " + std::to_string(i);
    (void)bank_library::finish_library_edit(history, std::move(edited));
  }
  int edit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bank_library::BankLibrary edited = history.working_library;
    edited.banks[1].name = "Edit " + std::to_string(++edit % 2);
    state.ResumeTiming();
    auto finished = bank_library::finish_library_edit(history, std::move(edited));
    benchmark::DoNotOptimize(finished);
  }
  state.counters["snapshots"] = static_cast<double>(history.undo_history.size());
}
BENCHMARK(BM_FinishLibraryEditOverThirtyTwoSnapshots)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_bank_library
