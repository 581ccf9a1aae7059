// Cost of one full commit through the session frame codec: 8 announced entries of 8 actions of 17
// bytes (a 1,329-byte frame), encoded and decoded apart, as the host writes one per tick and every
// member reads it. Goal: at most 2 µs each way.
#include <benchmark/benchmark.h>

#include <vector>

#include "zk/net/session_frame.h"

namespace bench_session_codec {
namespace {

using namespace zk::net;

Commit full_commit() {
  const SessionIdentity identity = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Commit commit{SessionRef{identity, 5}, 1000, {}, {}};
  for (std::uint32_t author = 1; author <= 8; ++author) {
    Entry entry;
    entry.identity = identity;
    entry.revision = 5;
    entry.issued_tick = 1000;
    entry.apply_tick = 1003;
    entry.next_tick = 1004;
    entry.author = PeerId{author};
    entry.body.actor = ActorRef{static_cast<std::uint8_t>(1 + author % 6), 3, 12345};
    for (std::uint8_t i = 0; i < 8; ++i)
      entry.body.actions.push_back(ActionBytes::of(std::vector<std::uint8_t>(17, i)));
    commit.announced.push_back(std::move(entry));
  }
  return commit;
}

void BM_EncodeFullCommit(benchmark::State& state) {
  const SessionMessage message = full_commit();
  for (auto _ : state) {
    auto frame = encode_session_frame(message);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_EncodeFullCommit)->Unit(benchmark::kMicrosecond);

void BM_DecodeFullCommit(benchmark::State& state) {
  const std::vector<std::uint8_t> frame = *encode_session_frame(full_commit());
  for (auto _ : state) {
    auto message = decode_session_frame(frame);
    benchmark::DoNotOptimize(message);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_DecodeFullCommit)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_session_codec
