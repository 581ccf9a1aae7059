// Cost of recovery: a member rebuilt by `recover_session` from the host's record after 100,000 ticks
// of the fixture's two-team match (the host's play and the fresh match's preparation are outside the
// timing). Goal: at most 8 s on one core; the whole 360,000 ticks a record can describe then take
// about 3.6 times as long, which is why the session runs recovery on a worker. Reported beside the
// time: the ticks re-applied ("ticks") and the time per tick ("us_per_tick"). The checks' short run of
// every benchmark (ZK_BENCH_SMOKE set) records 1,000 ticks instead: the host's play alone would
// otherwise cost it some forty seconds.
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The benchmark links what these lines name, so they include the shared fixture's libraries too.
#include "zk/assets/asset_store.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/net/integrity.h"
#include "zk/net/session_state.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/session_start.h"
#include "zk/network_start/network_match_start.h"
#include "zk/preparation/match_preparation.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

#include "lockstep_bench_match.h"

namespace bench_recovery {
namespace {

using namespace zk;

constexpr std::uint64_t kRecordTicks = 100'000;
constexpr std::uint64_t kSmokeRecordTicks = 1'000;

constexpr std::uint64_t kMostRecordTicks = 1'000'000;

// ZK_RECOVERY_TICKS (1 to 1,000,000) measures another record length, such as an hour of play.
std::uint64_t record_ticks() {
  if (std::getenv("ZK_BENCH_SMOKE") != nullptr) return kSmokeRecordTicks;
  if (const char* text = std::getenv("ZK_RECOVERY_TICKS")) {
    std::uint64_t ticks = 0;
    const std::string_view digits(text);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ticks);
    if (error == std::errc{} && end == digits.data() + digits.size() && ticks >= 1 &&
        ticks <= kMostRecordTicks)
      return ticks;
  }
  return kRecordTicks;
}

void BM_RecoverFrom100000Ticks(benchmark::State& state) {
  auto host = bench_lockstep::host_core();
  if (!host) {
    state.SkipWithError(host.error().c_str());
    return;
  }
  // The host plays until the record's tick, or until its match ends first.
  const std::uint64_t ticks = record_ticks();
  while (host->records.state.current_tick < ticks &&
         host->records.state.phase.kind == net::SessionPhase::Kind::Running) {
    auto commit = bench_lockstep::idle_commit(*host);
    if (!commit) break;
    if (!network_session::apply_commit_to_match(*host, net::kHostPeer, std::move(*commit))) break;
  }
  auto record = network_session::build_recovery_record(*host);
  if (!record) {
    state.SkipWithError(record.error().message().c_str());
    return;
  }
  const net::SessionConfig config = host->records.state.configuration;
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = bench_lockstep::started_match();
    if (!fresh) {
      state.SkipWithError(fresh.error().c_str());
      return;
    }
    // The rebuilt machine joins as a watcher: the session has one participant, the host.
    state.ResumeTiming();
    auto rebuilt = network_session::recover_session(std::move(*fresh), config, net::PeerId{2}, *record);
    if (!rebuilt || !*rebuilt) {
      state.SkipWithError(rebuilt ? (*rebuilt).error().message().c_str() : "cancelled");
      return;
    }
    benchmark::DoNotOptimize((*rebuilt)->records.state.current_tick);
  }
  state.counters["ticks"] = static_cast<double>(record->tick);
  state.counters["us_per_tick"] =
      benchmark::Counter(static_cast<double>(record->tick),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecoverFrom100000Ticks)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace bench_recovery
