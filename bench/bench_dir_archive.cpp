// DIR archive speed: parsing an archive of 65,536 entries (the most an index may hold) and looking
// up every one of its names. Goals: a parse under 10 ms, a lookup under 200 ns on average.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zk/formats/dir_archive.h"
#include "zk/testkit/dir_writer.h"

namespace bench_dir_archive {
namespace {

constexpr std::size_t kEntries = 65536;

// Names shaped like the earlier game's, in upper case on the lookup side to exercise the
// case-insensitive comparison.
std::string entry_name(std::size_t i) {
  return fmt::format("data\\spr\\s{:05}.spr", i);
}
std::string wanted_name(std::size_t i) {
  return fmt::format("DATA\\SPR\\S{:05}.SPR", i);
}

const std::vector<std::uint8_t>& archive_bytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    zk::testkit::DirWriter writer;
    for (std::size_t i = 0; i < kEntries; ++i) {
      const std::uint8_t payload[4] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0, 0};
      writer.add(entry_name(i), payload);
    }
    return writer.bytes();
  }();
  return bytes;
}

void BM_ParseDirArchive(benchmark::State& state) {
  const auto& bytes = archive_bytes();
  for (auto _ : state) {
    auto archive = zk::formats::parse_dir_archive(bytes);
    if (!archive || archive->entries().size() != kEntries) {
      state.SkipWithError("the archive did not parse");
      break;
    }
    benchmark::DoNotOptimize(archive);
  }
  state.counters["entries"] = static_cast<double>(kEntries);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ParseDirArchive)->Unit(benchmark::kMillisecond);

// One iteration looks up every name once; the per-lookup time is the "lookup" counter.
void BM_FindEveryDirEntry(benchmark::State& state) {
  const auto& bytes = archive_bytes();
  const auto archive = zk::formats::parse_dir_archive(bytes);
  if (!archive) {
    state.SkipWithError("the archive did not parse");
    return;
  }
  std::vector<std::string> names;
  names.reserve(kEntries);
  for (std::size_t i = 0; i < kEntries; ++i) names.push_back(wanted_name(i));
  for (auto _ : state) {
    std::size_t found = 0;
    for (const std::string& name : names) found += zk::formats::find_dir_entry(*archive, name) != nullptr;
    if (found != kEntries) {
      state.SkipWithError("a name was not found");
      break;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["lookup"] = benchmark::Counter(static_cast<double>(state.iterations() * kEntries),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindEveryDirEntry)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_dir_archive
