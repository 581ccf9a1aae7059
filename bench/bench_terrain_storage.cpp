// The named terrain library file of complete terrains (a generated landscape and its 1920 × 696
// drawing each). A record of our generated landscapes is about 1.8 MiB, so the file's 32 MiB bound
// holds 17 of them, not the 64 entries the library allows: the library is measured at about 11 MiB
// (6 terrains) and at the largest file that fits (17 terrains). Encoding and decoding the whole
// library runs on the data worker (goal: at most 150 ms each way). Hashing the received file again
// on the UI thread (measured here) takes about 20 ms for the largest file, above the 8 ms goal of a
// completion's UI-thread share: the worker's reader checks the file's digest, and the completion
// compares only the length and the last 32 bytes of what arrived with what the worker prepared
// (measured as well). A family completion hashes the family file, at most 2 MiB, well within it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/terrain/family_file.h"
#include "zk/terrain/landscape_writer.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_library.h"

namespace bench_terrain_storage {

using namespace zk::terrain;

namespace {

// A complete terrain, as every library entry is: a generated landscape of its own (`k` moves its
// ground line and colours, so that no two records are alike) and the drawing its mask gives.
SavedTerrain full_terrain(std::uint32_t k) {
  GeneratedTerrain generated;
  for (std::uint32_t i = 0; i < 64; ++i) {
    generated.palette.push_back(static_cast<std::uint8_t>(i * 3));
    generated.palette.push_back(static_cast<std::uint8_t>(255 - i * 3));
    generated.palette.push_back(static_cast<std::uint8_t>(i + k));
  }
  IndexedImage colour{std::vector<std::uint8_t>(1920u * 696u, 0), 1920, 696};
  for (std::size_t y = 250 + k; y < 696; ++y) {
    for (std::size_t x = 0; x < 1920; ++x)
      colour.pixels[y * 1920 + x] = static_cast<std::uint8_t>(1 + (x + y + k) % 64);
  }
  generated.terrain_plane = indexed_to_plane(colour);
  generated.second_plane = OneBitPlane{std::vector<std::uint8_t>(167040, 0), 1920, 696};
  generated.cell_bitmap = OneBitPlane{std::vector<std::uint8_t>(30u * 87u, 0), 240, 87};
  generated.colour_plane = std::move(colour);
  for (std::int32_t i = 0; i < 24; ++i) generated.starting_positions.push_back({40 + i * 75, 240});
  TerrainBuildRequest build;
  build.theme = "Data/Level/Forest";
  build.water = "Data/Water/Blue";
  TerrainRequest request;
  request.theme = build.theme;
  request.water = build.water;
  request.shape_seed = 0x0001E240 + 2 * k;
  request.roughness_short = 50;
  request.roughness_long = 7;
  auto landscape = encode_generated_landscape(generated, build);
  if (!landscape) std::abort();
  auto terrain = import_lnd_into_request(
      request, std::make_shared<const std::vector<std::uint8_t>>(std::move(*landscape)));
  if (!terrain) std::abort();
  return std::move(*terrain);
}

std::vector<LibraryEntry> full_library(std::size_t terrains) {
  std::vector<LibraryEntry> entries;
  for (std::uint32_t k = 0; k < terrains; ++k) {
    auto record = encode_saved_terrain(full_terrain(k));
    if (!record) std::abort();
    entries.push_back({"Terrain " + std::to_string(k + 1),
                       std::make_shared<const std::vector<std::uint8_t>>(std::move(*record))});
  }
  sort_library_entries(entries);
  return entries;
}

std::vector<std::uint8_t> full_library_file(std::size_t terrains) {
  auto bytes = encode_terrain_library(full_library(terrains));
  if (!bytes) std::abort();
  return std::move(*bytes);
}

void BM_TerrainLibraryEncode(benchmark::State& state) {
  const std::vector<LibraryEntry> entries = full_library(static_cast<std::size_t>(state.range(0)));
  double mib = 0.0;
  for (auto _ : state) {
    auto encoded = encode_terrain_library(entries);
    if (!encoded) {
      state.SkipWithError(encoded.error().message().c_str());
      break;
    }
    mib = static_cast<double>(encoded->size()) / (1024.0 * 1024.0);
    benchmark::DoNotOptimize(encoded);
  }
  state.counters["MiB"] = mib;
}
BENCHMARK(BM_TerrainLibraryEncode)->Arg(6)->Arg(17)->Unit(benchmark::kMillisecond);

void BM_TerrainLibraryDecode(benchmark::State& state) {
  const auto terrains = static_cast<std::size_t>(state.range(0));
  const std::vector<std::uint8_t> bytes = full_library_file(terrains);
  state.counters["MiB"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
  for (auto _ : state) {
    auto decoded = decode_terrain_library(bytes);
    if (!decoded || decoded->size() != terrains) state.SkipWithError("the library did not decode");
    benchmark::DoNotOptimize(decoded);
  }
}
BENCHMARK(BM_TerrainLibraryDecode)->Arg(6)->Arg(17)->Unit(benchmark::kMillisecond);

void BM_TerrainLibraryCompletionDigest(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = full_library_file(static_cast<std::size_t>(state.range(0)));
  const zk::base::Digest prepared = zk::base::sha256(bytes);
  for (auto _ : state) {
    const bool same = zk::base::sha256(bytes) == prepared;
    if (!same) state.SkipWithError("the digests differ");
    benchmark::DoNotOptimize(same);
  }
}
BENCHMARK(BM_TerrainLibraryCompletionDigest)->Arg(6)->Arg(17)->Unit(benchmark::kMillisecond);

// What a library completion does on the UI thread: the received file's length and last 32 bytes
// against those the worker prepared.
void BM_TerrainLibraryCompletionMatch(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = full_library_file(static_cast<std::size_t>(state.range(0)));
  const std::size_t length = bytes.size();
  const std::vector<std::uint8_t> prepared(bytes.end() - 32, bytes.end());
  for (auto _ : state) {
    const bool same =
        bytes.size() == length && std::equal(prepared.begin(), prepared.end(), bytes.end() - 32);
    if (!same) state.SkipWithError("the files differ");
    benchmark::DoNotOptimize(same);
  }
}
BENCHMARK(BM_TerrainLibraryCompletionMatch)->Arg(17)->Unit(benchmark::kMicrosecond);

// The family file's largest size: what a family completion hashes on the UI thread.
void BM_FamilyCompletionDigest(benchmark::State& state) {
  std::vector<std::uint8_t> bytes(kMaxFamilyFileBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131U);
  const zk::base::Digest prepared = zk::base::sha256(bytes);
  for (auto _ : state) {
    const bool same = zk::base::sha256(bytes) == prepared;
    if (!same) state.SkipWithError("the digests differ");
    benchmark::DoNotOptimize(same);
  }
}
BENCHMARK(BM_FamilyCompletionDigest)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_terrain_storage
