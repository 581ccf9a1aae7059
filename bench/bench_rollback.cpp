// Cost of making one engine operation undoable: the slot table's and the journal's marks with a
// rollback, against copying the whole slot table and the journal's rewritten parts before the
// operation and putting them back after it. The operation appends one request to one tumbet, the
// usual footprint of a refused engine step.
#include <benchmark/benchmark.h>

#include <memory>

#include "zk/engine/request_journal.h"

namespace bench_rollback {
namespace {

using zk::engine::ActorTable;
using zk::engine::RequestJournal;
using zk::engine::SlotTable;

// Six tumbets, one per team, registered in the journal's registry with a few world objects.
struct Match {
  std::unique_ptr<SlotTable> slots = zk::engine::new_slot_table();
  RequestJournal journal;
  ActorTable actors;
  Match() {
    actors.slots = slots.get();
    journal.registry = zk::engine::new_common_registry();
    for (std::uint8_t n = 0; n < 48; n += 8) {
      slots->edit(n) = zk::sim::new_actor_slot(n / 8u + 1u, 1, 100, 0, 0);
      (void)zk::engine::register_physical_identity(journal.registry, zk::engine::PhysicalIdentity::actor(n));
    }
    for (std::uint16_t i = 0; i < 40; ++i) {
      (void)zk::engine::register_physical_identity(journal.registry,
                                                   zk::engine::PhysicalIdentity::world_object(i, i));
    }
    journal.index.reserve(1024);
  }
  void operate() { (void)slots->edit(8).append_request(zk::sim::kRequestTriple, 28, 3, 1); }
};

void BM_SlotsFullCopy(benchmark::State& state) {
  Match m;
  for (auto _ : state) {
    const auto before = std::make_unique<zk::sim::ActorSlotArray>(m.slots->slots());
    m.operate();
    m.slots->edit_all() = *before;
    benchmark::DoNotOptimize(m.slots->slots().data());
  }
}
BENCHMARK(BM_SlotsFullCopy);

void BM_SlotsMarkRollback(benchmark::State& state) {
  Match m;
  for (auto _ : state) {
    const SlotTable::Mark mark = m.slots->mark();
    m.operate();
    m.slots->rollback(mark);
    benchmark::DoNotOptimize(m.slots->slots().data());
  }
}
BENCHMARK(BM_SlotsMarkRollback);

// The whole operation as it was made undoable before: the slot table, the flush marks, the
// registry and the slot cursors copied, the lists' lengths noted, everything put back.
void BM_OperationFullCopy(benchmark::State& state) {
  Match m;
  for (auto _ : state) {
    const auto slots = std::make_unique<zk::sim::ActorSlotArray>(m.slots->slots());
    const auto flushed = m.actors.flushed;
    zk::engine::CommonRegistry registry = m.journal.registry;
    auto cursors = m.journal.request_cursors;
    const std::size_t index = m.journal.index.size();
    m.operate();
    m.slots->edit_all() = *slots;
    m.actors.flushed = flushed;
    m.journal.registry = std::move(registry);
    m.journal.request_cursors = std::move(cursors);
    m.journal.index.resize(index);
    benchmark::DoNotOptimize(m.slots->slots().data());
  }
}
BENCHMARK(BM_OperationFullCopy);

void BM_OperationMarkRollback(benchmark::State& state) {
  Match m;
  for (auto _ : state) {
    RequestJournal::Mark journal = m.journal.mark();
    const ActorTable::Mark actors = m.actors.mark();
    m.operate();
    m.actors.rollback(actors);
    m.journal.rollback(std::move(journal));
    benchmark::DoNotOptimize(m.slots->slots().data());
  }
}
BENCHMARK(BM_OperationMarkRollback);

}  // namespace
}  // namespace bench_rollback
