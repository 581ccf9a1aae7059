// Cost of committing a tick's typical requests: six tumbets with a mode switch's eight requests
// each and one damage receipt, flushed into the journal.
#include <benchmark/benchmark.h>

#include "zk/sim/health.h"
#include "zk/sim/request_journal.h"

namespace {

void BM_FlushTypicalTick(benchmark::State& state) {
  auto slots = zk::sim::new_slot_table();
  for (std::size_t n = 0; n < 48; n += 8)
    (*slots)[n] = zk::sim::new_actor_slot(static_cast<std::uint32_t>(n / 8 + 1), 1, 100000, 0, 0);
  zk::sim::RequestJournal journal;
  journal.index.reserve(1 << 16);
  journal.health_receipts.reserve(1 << 12);
  zk::sim::ActorTable actors;
  actors.slots = slots.get();
  for (auto _ : state) {
    state.PauseTiming();
    if (journal.index.size() > 60000) {
      journal.index.clear();
      journal.health_receipts.clear();
    }
    for (std::size_t n = 0; n < 48; n += 8) {
      zk::sim::MatchActorSlot& s = (*slots)[n];
      for (std::uint32_t k = 1; k <= 8; ++k) (void)s.append_request(k, 1, 2, 3);
      (void)zk::sim::apply_tumbet_damage(s, 1, true);
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(zk::sim::flush_actor_requests(journal, actors));
  }
}
BENCHMARK(BM_FlushTypicalTick);

}  // namespace
