// Cost of the network match step (`NetworkMatchRuntime::advance`) over the fixture's two-team match
// started as a network match:
//   - the host of a session with two members, with one tick due: the members' entries for it arrive,
//     the host makes its own entry and distributes the tick (the commit and its application to the
//     match). Goal: at most 1 ms.
//   - a member that receives the host's commits of twelve ticks and applies them in one frame, making
//     its own entries for the ticks it announces. Goal: at most 12 times bench_lockstep_tick's idle
//     tick, plus 1 ms.
// The frames the runtimes send go to a transport that drops them; the sessions are rebuilt (outside
// the timing) every 3,000 ticks so that every measured tick belongs to the match's start.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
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
#include "zk/network_match/network_match_runtime.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/network_session.h"
#include "zk/network_session/session_operations.h"
#include "zk/network_session/session_start.h"
#include "zk/network_start/network_match_start.h"
#include "zk/network_transport/transport_cell.h"
#include "zk/platform/clock.h"
#include "zk/preparation/match_preparation.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/runtime/repaint_deadline.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

#include "lockstep_bench_match.h"

namespace bench_network_step {
namespace {

using namespace zk;

constexpr int kTicksPerMatch = 3'000;
constexpr std::uint32_t kMachines = 3;
constexpr int kMemberTicks = 12;
const net::PeerId kMember{2};

// One machine's side of a network that takes every frame and delivers nothing.
class QuietTransport final : public net::Transport {
 public:
  explicit QuietTransport(net::PeerId own) : own_(own) {}
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return own_; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::chrono::milliseconds(40);
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId>, std::uint8_t,
                                                              base::Bytes) override {
    return {};
  }
  using Transport::poll;
  [[nodiscard]] std::expected<void, net::TransportError> poll(std::vector<net::TransportEvent>&,
                                                              std::size_t) override {
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}

 private:
  net::PeerId own_;
};

// The session of three machines: team 1 the host's, team 2 the first member's (computer teams as
// they are); the second member only plays along.
std::expected<net::SessionConfig, std::string> three_machine_config(
    const network_session::CheckedSetupValues& checked) {
  network_session::SessionInputs inputs;
  for (std::uint32_t id = 1; id <= kMachines; ++id) inputs.participants.push_back(net::PeerId{id});
  std::uint32_t next_player = 1;
  for (const network_session::ControllerKind& kind : checked.controllers) {
    if (kind.computer) {
      inputs.controllers.push_back(net::TeamController{net::TeamController::Kind::Computer, {}, kind.level});
    } else {
      inputs.controllers.push_back(
          net::TeamController{net::TeamController::Kind::Player, net::PeerId{next_player}, 0});
      next_player = next_player % 2 + 1;
    }
  }
  inputs.session = net::SessionRef{{0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1};
  auto config = network_session::build_session_config(inputs, checked);
  if (!config) return std::unexpected(config.error().message());
  return std::move(*config);
}

// A started core of `own` with every machine ready.
std::expected<network_session::LockstepCore, std::string> started_core(
    net::PeerId own, std::optional<net::SessionConfig>& config) {
  auto match = bench_lockstep::started_match();
  if (!match) return std::unexpected(match.error());
  if (!config) {
    auto made = three_machine_config(match->checked);
    if (!made) return std::unexpected(made.error());
    config = std::move(*made);
  }
  auto core = network_session::start_member_session(std::move(*match), *config, own);
  if (!core) return std::unexpected(core.error().message());
  net::SessionState& state = core->records.state;
  state.ready.insert(config->participants.begin(), config->participants.end());
  net::SessionState host_view = state;
  host_view.own = net::kHostPeer;
  auto start = net::make_start(host_view);
  if (!start || !net::accept_start(state, net::kHostPeer, *start)) return std::unexpected("not started");
  return std::move(*core);
}

std::expected<std::unique_ptr<network_match::NetworkMatchRuntime>, std::string> runtime_of(
    net::PeerId own, network_session::LockstepCore core, const net::SessionConfig& config,
    const platform::MonotonicClock& clock) {
  network_session::NetworkSessionStart opening;
  opening.members = config.participants;
  opening.stage = network_session::Running{std::move(core)};
  auto opened = network_session::open_network_session(
      network_transport::make_transport_cell(std::make_unique<QuietTransport>(own)), std::move(opening));
  if (!opened) return std::unexpected(net::transport_error_text(opened.error()));
  opened->retained_configuration = config;
  network_match::NetworkMatchRuntimeServices services;
  services.clock = &clock;
  return std::make_unique<network_match::NetworkMatchRuntime>(std::move(*opened), std::move(services));
}

network_session::LockstepCore& core_of(network_match::NetworkMatchRuntime& runtime) {
  return *network_session::session_core(runtime.session());
}

// The host with its two members, who send empty entries for every tick.
struct HostBench {
  platform::ManualClock clock;
  std::unique_ptr<network_match::NetworkMatchRuntime> host;
  int ticks = 0;

  std::expected<void, std::string> build() {
    host.reset();
    ticks = 0;
    std::optional<net::SessionConfig> config;
    auto core = started_core(net::kHostPeer, config);
    if (!core) return std::unexpected(core.error());
    auto made = runtime_of(net::kHostPeer, std::move(*core), *config, clock);
    if (!made) return std::unexpected(made.error());
    host = std::move(*made);
    return {};
  }

  // The members' entries for the tick the next call makes due, queued for its receive pump; and the
  // clock moved by one tick.
  std::expected<void, std::string> prepare_tick() {
    const net::SessionState& state = core_of(*host).records.state;
    const std::uint64_t tick = state.current_tick + state.configuration.input_delay;
    for (const net::PeerId peer : net::active_participants(state.configuration)) {
      if (peer == net::kHostPeer) continue;
      auto entry = net::make_entry(state, peer, tick, {});
      if (!entry) return std::unexpected(entry.error().message());
      auto bytes = net::encode_session_frame(*entry);
      if (!bytes) return std::unexpected(bytes.error().message());
      host->session().unhandled_events.push_back(net::TransportReceived{peer, 0, std::move(*bytes)});
    }
    clock.advance(network_match::kTickPeriod);
    return {};
  }
};

void BM_HostAdvanceOneTick(benchmark::State& state) {
  HostBench bench;
  runtime::RepaintDeadline deadline;
  for (auto _ : state) {
    state.PauseTiming();
    std::expected<void, std::string> ready{};
    if (!bench.host || bench.ticks >= kTicksPerMatch) ready = bench.build();
    if (ready) ready = bench.prepare_tick();
    const std::uint64_t before = bench.host ? core_of(*bench.host).records.state.current_tick : 0;
    state.ResumeTiming();
    if (!ready) {
      state.SkipWithError(ready.error().c_str());
      return;
    }
    bench.host->advance(deadline);
    state.PauseTiming();
    if (core_of(*bench.host).records.state.current_tick != before + 1) {
      state.SkipWithError(("the host did not distribute its tick: " + bench.host->status_line()).c_str());
      return;
    }
    if (!std::holds_alternative<network_session::Running>(bench.host->session().stage))
      bench.ticks = kTicksPerMatch;
    ++bench.ticks;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HostAdvanceOneTick)->Unit(benchmark::kMicrosecond);

// A member whose host (a core of its own here) commits twelve ticks a frame.
struct MemberBench {
  platform::ManualClock clock;
  std::optional<network_session::LockstepCore> host;
  std::unique_ptr<network_match::NetworkMatchRuntime> member;
  int ticks = 0;

  std::expected<void, std::string> build() {
    member.reset();
    host.reset();
    ticks = 0;
    std::optional<net::SessionConfig> config;
    auto host_core = started_core(net::kHostPeer, config);
    if (!host_core) return std::unexpected(host_core.error());
    host = std::move(*host_core);
    auto member_core = started_core(kMember, config);
    if (!member_core) return std::unexpected(member_core.error());
    auto made = runtime_of(kMember, std::move(*member_core), *config, clock);
    if (!made) return std::unexpected(made.error());
    member = std::move(*made);
    return {};
  }

  // The host's commits of the next twelve ticks (every machine's entries empty), queued for the
  // member's receive pump; and the clock moved by twelve ticks.
  std::expected<void, std::string> prepare_frame() {
    for (int i = 0; i < kMemberTicks; ++i) {
      net::SessionState& state = host->records.state;
      const std::uint64_t tick = state.current_tick + state.configuration.input_delay;
      for (const net::PeerId peer : net::active_participants(state.configuration)) {
        if (state.pending.contains(net::EntryKey{tick, peer.value})) continue;
        auto entry = net::make_entry(state, peer, tick, {});
        if (!entry) return std::unexpected(entry.error().message());
        if (auto inserted = network_session::insert_checked_entry(*host, peer, *entry); !inserted)
          return std::unexpected(inserted.error().message());
      }
      auto commit = net::make_commit(state);
      if (!commit) return std::unexpected(commit.error().message());
      auto bytes = net::encode_session_frame(*commit);
      if (!bytes) return std::unexpected(bytes.error().message());
      member->session().unhandled_events.push_back(
          net::TransportReceived{net::kHostPeer, 0, std::move(*bytes)});
      if (auto applied = network_session::apply_commit_to_match(*host, net::kHostPeer, std::move(*commit));
          !applied)
        return std::unexpected(applied.error().message());
    }
    for (int i = 0; i < kMemberTicks; ++i) clock.advance(network_match::kTickPeriod);
    return {};
  }
};

void BM_MemberAdvanceTwelveTicks(benchmark::State& state) {
  MemberBench bench;
  runtime::RepaintDeadline deadline;
  for (auto _ : state) {
    state.PauseTiming();
    std::expected<void, std::string> ready{};
    if (!bench.member || bench.ticks + kMemberTicks > kTicksPerMatch) ready = bench.build();
    if (ready) ready = bench.prepare_frame();
    const std::uint64_t before = bench.member ? core_of(*bench.member).records.state.current_tick : 0;
    state.ResumeTiming();
    if (!ready) {
      state.SkipWithError(ready.error().c_str());
      return;
    }
    bench.member->advance(deadline);
    state.PauseTiming();
    if (core_of(*bench.member).records.state.current_tick != before + kMemberTicks) {
      state.SkipWithError(("the member did not apply twelve ticks: " + bench.member->status_line()).c_str());
      return;
    }
    if (!std::holds_alternative<network_session::Running>(bench.member->session().stage))
      bench.ticks = kTicksPerMatch;
    bench.ticks += kMemberTicks;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MemberAdvanceTwelveTicks)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_network_step
