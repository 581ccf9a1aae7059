// Building the asset index of a generated tree of 10,000 files in 200 folders, beside a baseline
// that only walks the same tree with readdir and lstat. The index should stay within twice the
// baseline.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"

namespace bench_asset_index {
namespace {

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 50;

const zk::testkit::GameFolder& tree() {
  static const zk::testkit::GameFolder* folder = [] {
    auto* made = new zk::testkit::GameFolder();
    for (int f = 0; f < kFolders; ++f) {
      for (int i = 0; i < kFilesPerFolder; ++i) {
        made->add_file(fmt::format("Data/Folder{:03}/File{:02}.bin", f, i), fmt::format("{}:{}", f, i));
      }
    }
    // The tree is removed when the benchmark ends.
    std::atexit([] { delete folder; });
    return made;
  }();
  return *folder;
}

// Every entry below `path` visited with readdir and lstat; returns the count.
std::size_t walk(const std::string& path) {
  std::size_t count = 0;
  std::vector<std::string> pending{path};
  while (!pending.empty()) {
    const std::string dir = std::move(pending.back());
    pending.pop_back();
    DIR* listing = ::opendir(dir.c_str());
    if (listing == nullptr) std::abort();
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      std::string child = dir + "/" + entry->d_name;
      struct stat info {};
      if (::lstat(child.c_str(), &info) != 0) std::abort();
      ++count;
      if (S_ISDIR(info.st_mode)) pending.push_back(std::move(child));
    }
    ::closedir(listing);
  }
  return count;
}

void BM_ReaddirLstatBaseline(benchmark::State& state) {
  const std::string& root = tree().root();
  for (auto _ : state) benchmark::DoNotOptimize(walk(root));
  state.counters["entries"] = static_cast<double>(walk(root));
}
BENCHMARK(BM_ReaddirLstatBaseline)->Unit(benchmark::kMillisecond);

void BM_BuildAssetIndex(benchmark::State& state) {
  const std::string& root = tree().root();
  std::size_t entries = 0;
  for (auto _ : state) {
    auto store = zk::assets::build_asset_index(root, zk::assets::standard_asset_source_limits());
    if (!store) {
      state.SkipWithError(store.error().message().c_str());
      return;
    }
    entries = store->index.size();
    benchmark::DoNotOptimize(store);
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_BuildAssetIndex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_asset_index
