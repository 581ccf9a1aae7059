// Front-end executable speed: accepting a 16 MiB image whose resource directory holds one type of
// 4,096 resources with 1,984 bytes of payload each (7.75 MiB, as much as fits beside the tree in the
// 8 MiB directory bound), then walking that directory with every check. Goal: both together within
// 30 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zk/formats/pe32.h"
#include "zk/frontend_menu/resource_directory.h"
#include "zk/testkit/frontend_writer.h"

namespace bench_frontend_exe {
namespace {

constexpr std::size_t kResources = 4096;
constexpr std::size_t kPayloadBytes = 1984;
constexpr std::size_t kImageBytes = 16777216;

const std::vector<std::uint8_t>& image_bytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    zk::testkit::FrontendExeSpec spec;
    zk::testkit::ResourceTypeSpec dialogs{std::uint32_t{5}, {}};
    for (std::uint32_t i = 0; i < kResources; ++i)
      dialogs.resources.push_back(
          {i + 1, {{2057, std::vector<std::uint8_t>(kPayloadBytes, static_cast<std::uint8_t>(i)), 0}}});
    spec.resources.types = {std::move(dialogs)};
    // Code and data of the rest of the image, up to 16 MiB.
    const std::size_t written = zk::testkit::write_frontend_exe(spec).file.bytes.size();
    spec.extra_sections.push_back(
        {".data", 0x1000000, std::vector<std::uint8_t>(kImageBytes - written - 0x200, 0x5A), {}, {}});
    std::vector<std::uint8_t> out = zk::testkit::write_frontend_exe(spec).file.bytes;
    out.resize(kImageBytes, 0);
    return out;
  }();
  return bytes;
}

void BM_AcceptImage(benchmark::State& state) {
  const auto& bytes = image_bytes();
  for (auto _ : state) {
    auto image = zk::formats::open_frontend_image(bytes);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_AcceptImage)->Unit(benchmark::kMillisecond);

void BM_AcceptImageAndWalkDirectory(benchmark::State& state) {
  const auto& bytes = image_bytes();
  std::size_t listed = 0;
  for (auto _ : state) {
    const auto image = zk::formats::open_frontend_image(bytes);
    if (!image) {
      state.SkipWithError(image.error().message().c_str());
      return;
    }
    const auto resources =
        zk::frontend_menu::list_frontend_resources(*image, zk::frontend_menu::ResourceKey::id(5));
    if (!resources) {
      state.SkipWithError(resources.error().message().c_str());
      return;
    }
    listed = resources->size();
    benchmark::DoNotOptimize(resources);
  }
  state.counters["resources"] = static_cast<double>(listed);
  state.counters["image_MiB"] = static_cast<double>(bytes.size()) / 1048576.0;
}
BENCHMARK(BM_AcceptImageAndWalkDirectory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_frontend_exe
