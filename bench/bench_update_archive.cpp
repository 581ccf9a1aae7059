// Reading and inflating a 256 MiB update archive of 64 entries (half stored, half deflated, of bytes
// that do not compress, as a release's program files barely do). Goal: at most 3 s per read, and at
// most twice the archive's size of heap in use at the peak of a read (the archive itself plus the
// files it unpacks to). The peak is counted by this binary's own allocation functions.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "zk/testkit/zip_writer.h"
#include "zk/update_archive/update_archive.h"

namespace bench_update_archive {
namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void count_allocation(std::size_t size) {
  const std::size_t live = g_live.fetch_add(size) + size;
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
}

constexpr std::size_t kEntries = 64;

const std::vector<std::uint8_t>& archive() {
  static const std::vector<std::uint8_t> bytes = [] {
    // A smoke run (ZK_BENCH_SMOKE) reads a sixteenth of the archive.
    const std::size_t whole = std::getenv("ZK_BENCH_SMOKE") != nullptr ? 16U << 20 : 256U << 20;
    const std::size_t entry_bytes = whole / kEntries - 4096;
    std::mt19937_64 random(125);
    zk::testkit::ZipWriter writer;
    for (std::size_t i = 0; i < kEntries; ++i) {
      std::vector<std::uint8_t> data(entry_bytes);
      for (std::size_t at = 0; at + 8 <= data.size(); at += 8) {
        const std::uint64_t value = random();
        for (int b = 0; b < 8; ++b) data[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
      }
      const std::uint16_t method = i % 2 == 0 ? zk::testkit::kZipStored : zk::testkit::kZipDeflate;
      std::vector<std::uint8_t> payload =
          method == zk::testkit::kZipDeflate ? zk::testkit::raw_deflate(data, 1) : data;
      writer.add({.name = "file" + std::to_string(i),
                  .data = {},
                  .method = method,
                  .declared_size = static_cast<std::uint32_t>(entry_bytes),
                  .payload = std::move(payload)});
    }
    return writer.bytes();
  }();
  return bytes;
}

void BM_ReadUpdateArchive(benchmark::State& state) {
  const auto& bytes = archive();
  std::size_t peak_over_archive = 0;
  for (auto _ : state) {
    g_peak.store(g_live.load());
    const std::size_t before = g_live.load();
    auto read = zk::update_archive::read_update_archive(bytes);
    if (!read || read->size() != kEntries) state.SkipWithError("the archive did not read");
    benchmark::DoNotOptimize(read);
    peak_over_archive = g_peak.load() - before;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["archive_MiB"] = static_cast<double>(bytes.size()) / (1 << 20);
  // Heap in use at the peak, the archive included, as a multiple of the archive's size.
  state.counters["peak_x_archive"] =
      static_cast<double>(peak_over_archive + bytes.size()) / static_cast<double>(bytes.size());
}
BENCHMARK(BM_ReadUpdateArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace bench_update_archive

// Every allocation of this binary is counted, so that the peak of one read can be reported.
void* operator new(std::size_t size) {
  void* p = std::malloc(size + sizeof(std::max_align_t));
  if (p == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = size;
  bench_update_archive::count_allocation(size);
  return static_cast<std::byte*>(p) + sizeof(std::max_align_t);
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<std::byte*>(p) - sizeof(std::max_align_t);
  bench_update_archive::g_live.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
