// Cost of ranking a 100-team library by each column, as the statistics table and the setup's
// ranking do every frame they show it: the teams have mixed controllers, names and statistics, so
// every rule of the order is exercised. Goal: at most 50 µs per column.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "zk/team_library/team_ranking.h"
#include "zk/testkit/team_writer.h"

namespace bench_team_ranking {
namespace {

using namespace zk::team_library;

void set_word(TeamRecord& record, std::size_t offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::vector<LibraryTeam> hundred_teams() {
  const std::vector<std::uint8_t> pool = zk::testkit::write_numbered_team_pool(kMaxLibraryTeams);
  std::vector<LibraryTeam> teams;
  std::uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<std::int32_t>((state >> 8) % 200) - 50;
  };
  for (std::size_t i = 0; i < kMaxLibraryTeams; ++i) {
    LibraryTeam team{.id = i + 1};
    std::copy_n(pool.begin() + static_cast<std::ptrdiff_t>(i * zk::formats::kTeamRecordBytes),
                team.record.size(), team.record.begin());
    set_word(team.record, kTeamControllerOffset, i % 3 == 0 ? 0 : static_cast<std::int32_t>(i % 4) * 25);
    for (const std::size_t offset : {kTeamPlayedOffset, kTeamWonOffset, kTeamLostOffset, kTeamKillsOffset,
                                     kTeamKilledOffset, kTeamDifferenceOffset, kTeamPointsOffset})
      set_word(team.record, offset, next());
    teams.push_back(team);
  }
  return teams;
}

void BM_RankHundredTeams(benchmark::State& state) {
  const std::vector<LibraryTeam> teams = hundred_teams();
  const auto column = static_cast<RankingColumn>(state.range(0));
  for (auto _ : state) {
    std::vector<const LibraryTeam*> ranked = rank_library_teams(teams, column);
    benchmark::DoNotOptimize(ranked);
  }
}
BENCHMARK(BM_RankHundredTeams)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_team_ranking
