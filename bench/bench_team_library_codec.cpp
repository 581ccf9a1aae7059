// Cost of reading and writing the user's team library file at its largest: a 100-team file (42,096
// bytes) decoded, then the library encoded again, as a load and the next save do. Both pass the file
// through SHA-256 once. Goal: at most 0.5 ms for the pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "zk/team_library/team_library.h"
#include "zk/testkit/team_writer.h"

namespace bench_team_library_codec {
namespace {

std::vector<std::uint8_t> hundred_team_file() {
  using namespace zk::team_library;
  const std::vector<std::uint8_t> pool = zk::testkit::write_numbered_team_pool(kMaxLibraryTeams);
  TeamLibrary library;
  for (std::size_t i = 0; i < kMaxLibraryTeams; ++i) {
    LibraryTeam team{.id = i + 1};
    std::copy_n(pool.begin() + static_cast<std::ptrdiff_t>(i * zk::formats::kTeamRecordBytes),
                team.record.size(), team.record.begin());
    library.teams.push_back(team);
  }
  library.next_team_id = kMaxLibraryTeams + 1;
  return encode_team_library(library);
}

void BM_DecodeThenEncode100Teams(benchmark::State& state) {
  const std::vector<std::uint8_t> file = hundred_team_file();
  for (auto _ : state) {
    auto library = zk::team_library::decode_team_library(file);
    benchmark::DoNotOptimize(library);
    std::vector<std::uint8_t> written = zk::team_library::encode_team_library(*library);
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size() * 2));
}
BENCHMARK(BM_DecodeThenEncode100Teams)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_team_library_codec
