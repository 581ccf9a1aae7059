// Cost of committing a tick's typical requests: six tumbets with a mode switch's eight requests
// each and one damage receipt, flushed into the journal.
#include <benchmark/benchmark.h>

#include "zk/engine/request_journal.h"
#include "zk/sim/health.h"

namespace bench_journal {
namespace {

void BM_FlushTypicalTick(benchmark::State& state) {
  auto slots = zk::engine::new_slot_table();
  for (std::size_t n = 0; n < 48; n += 8)
    slots->edit(n) = zk::sim::new_actor_slot(static_cast<std::uint32_t>(n / 8 + 1), 1, 100000, 0, 0);
  zk::engine::RequestJournal journal;
  journal.index.reserve(1 << 16);
  journal.health_receipts.reserve(1 << 12);
  zk::engine::ActorTable actors;
  actors.slots = slots.get();
  for (auto _ : state) {
    state.PauseTiming();
    if (journal.index.size() > 60000) {
      journal.index.clear();
      journal.health_receipts.clear();
    }
    for (std::size_t n = 0; n < 48; n += 8) {
      zk::sim::MatchActorSlot& s = slots->edit(n);
      for (std::uint32_t k = 1; k <= 8; ++k) (void)s.append_request(k, 1, 2, 3);
      (void)zk::sim::apply_tumbet_damage(s, 1, true);
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(zk::engine::flush_actor_requests(journal, actors));
  }
}
BENCHMARK(BM_FlushTypicalTick);

}  // namespace
}  // namespace bench_journal
