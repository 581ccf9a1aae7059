// Cost of reading one lobby directory reply of the longest allowed size: an 8,191-byte listed entry
// with quoted values, escapes and pairs, as the list reader parses every line it receives. Goal: at
// most 50 µs.
#include <benchmark/benchmark.h>

#include <string>

#include "zk/network_discovery/service_line.h"

namespace bench_service_line {
namespace {

using namespace zk::network_discovery;

std::string longest_line() {
  std::string line = "lobby/list|zk0000000001 G1 locked";
  for (int i = 0; line.size() < kServiceLineLimit - 64; ++i) {
    line += " name" + std::to_string(i) + "=\"A \\\"quoted\\\" value\\n\" plain" + std::to_string(i);
  }
  while (line.size() < kServiceLineLimit - 1) line += 'x';
  return line;
}

void BM_ParseLongestServiceLine(benchmark::State& state) {
  const std::string line = longest_line();
  for (auto _ : state) {
    auto parsed = parse_service_line(line);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_ParseLongestServiceLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_service_line
