// Cost of the round statistics inside a tick: one hit credited to the turn's tumbet, and one turn
// closed (the fired turn credited to its tumbet and the threat of the team hit hardest pushed as its
// commentary cue). Goal: at most 100 ns each.
#include <benchmark/benchmark.h>

#include <array>

#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/round_statistics/round_statistics.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"

namespace bench_round_statistics {
namespace {

namespace rs = zk::round_statistics;

zk::engine::Statistics two_teams() {
  zk::engine::Statistics s;
  s.member_counts = {4, 4, 0, 0, 0, 0};
  s.turn_actor = rs::physical_identity(1, 2);
  return s;
}

void BM_CreditNotice(benchmark::State& state) {
  zk::engine::Statistics s = two_teams();
  const rs::StatisticsNotice notice{rs::physical_identity(2, 3), 7, 1, 1};
  for (auto _ : state) {
    benchmark::DoNotOptimize(rs::credit_damage_notice(s, notice));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CreditNotice);

void BM_CloseTurn(benchmark::State& state) {
  zk::engine::Statistics s = two_teams();
  s.commentary.first_blood_spoken = 1;
  zk::engine::RequestJournal journal;
  journal.index.reserve(1 << 12);
  journal.common_cues.reserve(1 << 12);
  const auto slots = zk::engine::new_slot_table();
  zk::sim::TurnRecord turn;
  turn.current_team = 1;
  turn.turn_start_flag = 1;
  const zk::engine::ControllerPosition controller = std::pair{0, 0};
  zk::sim::EngineRandom random{1};
  const zk::engine::CueRoster roster = zk::engine::cue_roster(s.member_counts);
  const std::array<std::int32_t, 6> totals{200, 150, 0, 0, 0, 0};
  std::uint8_t attack = 1;
  for (auto _ : state) {
    // The turn's hits as crediting leaves them, and the journal emptied now and then.
    attack = 1;
    s.summary.damage = 40;
    s.summary.kills = 1;
    s.summary.biggest_hit = 40;
    s.summary.biggest_hit_team = 2;
    if (journal.common_cues.size() >= 4000) {
      journal.index.clear();
      journal.common_cues.clear();
    }
    rs::TurnClosing closing{random, journal, controller, *slots, s, turn, attack, roster, totals};
    benchmark::DoNotOptimize(rs::record_statistics_notice(s.commentary, closing));
  }
}
BENCHMARK(BM_CloseTurn);

}  // namespace
}  // namespace bench_round_statistics
