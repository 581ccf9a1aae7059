// Menu art speed: reading a 64 KiB About document (the largest the game-data folder may supply) into
// its paragraphs, goal under 5 ms; and the whole set of menu art recipes from the fixture
// executable's bitmaps (the logo's and the strip's morphology and region flips on 630 × 360
// pictures included), goal under 150 ms on the worker.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <vector>

#include "zk/about_document/about_document.h"
#include "zk/base/byte_text.h"
#include "zk/menu_art_recipes/menu_art_recipes.h"
#include "zk/testkit/about_writer.h"
#include "zk/testkit/menu_art_writer.h"

namespace bench_menu_art {
namespace {

void BM_BuildAboutDocument(benchmark::State& state) {
  const std::string text = zk::testkit::sized_about_rtf(zk::about_document::kMaxAboutDocumentBytes);
  const zk::base::Bytes bytes = zk::base::text_bytes(text);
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

void BM_BuildMenuArtImages(benchmark::State& state) {
  const std::vector<std::uint8_t> executable = zk::testkit::menu_art_frontend_exe();
  for (auto _ : state) {
    auto images = zk::menu_art_recipes::build_menu_art_images(executable);
    if (!images) state.SkipWithError(images.error().message().c_str());
    benchmark::DoNotOptimize(images);
  }
}
BENCHMARK(BM_BuildMenuArtImages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_menu_art
