// Menu art speed: reading a 64 KiB About document (the largest the game-data folder may supply) into
// its paragraphs. Goal: under 5 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "zk/about_document/about_document.h"
#include "zk/testkit/about_writer.h"

namespace {

void BM_BuildAboutDocument(benchmark::State& state) {
  const std::string text = zk::testkit::sized_about_rtf(zk::about_document::kMaxAboutDocumentBytes);
  const zk::base::Bytes bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const std::atomic<bool> cancel{false};
  for (auto _ : state) {
    auto document = zk::about_document::build_about_document(bytes, cancel);
    if (!document) state.SkipWithError(document.error().message().c_str());
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_BuildAboutDocument)->Unit(benchmark::kMillisecond);

}  // namespace
