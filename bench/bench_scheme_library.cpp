// Encoding and decoding the largest scheme library that the name rules admit: 128 weapon records
// with names of 48 two-byte letters (96 UTF-8 bytes) and 5,344-byte payloads, 697,392 bytes. The
// record bounds alone would allow 144-byte names (703,536 bytes); no such name passes the rules. Each
// direction should take at most 5 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zk/scheme_library/scheme_library.h"
#include "zk/testkit/scheme_writer.h"

namespace bench_scheme_library {
namespace {

using zk::scheme_library::SchemeLibrary;
using zk::scheme_library::SchemeRecord;

std::string letter(std::size_t n) {
  char32_t c = U'\u00e0' + static_cast<char32_t>(n % 30);
  if (c >= U'\u00f7') ++c;
  return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
}

const SchemeLibrary& largest_library() {
  static const SchemeLibrary library = [] {
    SchemeLibrary records;
    const std::vector<std::uint8_t> payload = zk::testkit::write_playable_weapon_scheme();
    for (std::size_t i = 0; i < zk::scheme_library::kMaxSchemeRecords; ++i) {
      std::string name;
      for (int c = 0; c < 46; ++c) name += "\u00e9";
      name += letter(i / 30) + letter(i);
      records.push_back(SchemeRecord{name, payload, true});
    }
    return records;
  }();
  return library;
}

void BM_EncodeLargestSchemeLibrary(benchmark::State& state) {
  const SchemeLibrary& library = largest_library();
  for (auto _ : state) {
    auto bytes = zk::scheme_library::encode_scheme_library(library);
    if (!bytes || bytes->size() != 697'392) std::abort();
    benchmark::DoNotOptimize(bytes->data());
  }
}
BENCHMARK(BM_EncodeLargestSchemeLibrary)->Unit(benchmark::kMillisecond);

void BM_DecodeLargestSchemeLibrary(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes =
      zk::scheme_library::encode_scheme_library(largest_library()).value();
  for (auto _ : state) {
    auto library = zk::scheme_library::decode_scheme_library(bytes);
    if (!library || library->size() != 128) std::abort();
    benchmark::DoNotOptimize(library->data());
  }
}
BENCHMARK(BM_DecodeLargestSchemeLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_scheme_library
