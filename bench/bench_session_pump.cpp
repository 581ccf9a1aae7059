// Cost of one call of the host's receive pump for one tick of a network match over the fixture's
// two-team match: the entries of the playing member and, at every 16th tick, the digest reports of
// all seven members arrive; the pump decodes them, places the entry, distributes the tick (the
// commit, its application to the match and the host's own report, the pacing) and compares the
// reports. Goal: the call at most 150 µs more than `apply_commit_to_match` alone on the same match
// (bench_lockstep_tick's idle tick), which the call contains. The fixture has two teams, so one member plays
// and the other six only report. The frames go to a transport that drops them; the session is rebuilt
// (outside the timing) every 3,000 ticks so that every measured tick belongs to the match's start.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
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
#include "zk/network_session/network_session.h"
#include "zk/network_session/session_operations.h"
#include "zk/network_session/session_start.h"
#include "zk/network_start/network_match_start.h"
#include "zk/network_transport/transport_cell.h"
#include "zk/platform/clock.h"
#include "zk/preparation/match_preparation.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_sprites.h"
#include "zk/session_protocol/receive_pump.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

#include "lockstep_bench_match.h"

namespace bench_session_pump {
namespace {

using namespace zk;

constexpr int kTicksPerMatch = 3'000;
constexpr std::uint32_t kMachines = 8;

// The host's side of a network that takes every frame and delivers nothing.
class QuietTransport final : public net::Transport {
 public:
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return net::kHostPeer; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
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
};

struct PumpBench {
  platform::ManualClock clock;
  std::optional<network_session::NetworkSession> session;
  std::vector<net::PeerId> playing;  // the members other than the host with a team
  std::optional<net::DigestReport> host_report;
  int ticks = 0;

  std::expected<void, std::string> build() {
    session.reset();
    host_report.reset();
    ticks = 0;
    auto match = bench_lockstep::started_match();
    if (!match) return std::unexpected(match.error());
    network_session::SessionInputs inputs;
    for (std::uint32_t id = 1; id <= kMachines; ++id) inputs.participants.push_back(net::PeerId{id});
    std::uint32_t next_player = 1;
    for (const network_session::ControllerKind& kind : match->checked.controllers) {
      if (kind.computer) {
        inputs.controllers.push_back(
            net::TeamController{net::TeamController::Kind::Computer, {}, kind.level});
      } else {
        inputs.controllers.push_back(
            net::TeamController{net::TeamController::Kind::Player, net::PeerId{next_player}, 0});
        next_player = next_player % kMachines + 1;
      }
    }
    inputs.session = net::SessionRef{{0xBF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1};
    auto config = network_session::build_session_config(inputs, match->checked);
    if (!config) return std::unexpected(config.error().message());
    auto core = network_session::start_member_session(std::move(*match), *config, net::kHostPeer);
    if (!core) return std::unexpected(core.error().message());
    net::SessionState& state = core->records.state;
    state.ready.insert(config->participants.begin(), config->participants.end());
    auto start = net::make_start(state);
    if (!start || !net::accept_start(state, net::kHostPeer, *start)) return std::unexpected("not started");

    network_session::NetworkSessionStart opening;
    opening.members = config->participants;
    opening.stage = network_session::Running{std::move(*core)};
    auto opened = network_session::open_network_session(
        network_transport::make_transport_cell(std::make_unique<QuietTransport>()), std::move(opening));
    if (!opened) return std::unexpected(net::transport_error_text(opened.error()));
    session.emplace(std::move(*opened));
    session->retained_configuration = *config;
    playing.clear();
    for (const net::PeerId peer : net::active_participants(*config))
      if (peer != net::kHostPeer) playing.push_back(peer);
    return {};
  }

  network_session::LockstepCore& core() { return *network_session::session_core(*session); }

  // The host's own entry, and the frames of one tick queued for the next call.
  std::expected<void, std::string> prepare_tick() {
    net::SessionState& state = core().records.state;
    const std::uint64_t tick = state.current_tick + state.configuration.input_delay;
    auto own = net::make_entry(state, net::kHostPeer, tick, {});
    if (!own) return std::unexpected(own.error().message());
    if (auto inserted = network_session::insert_checked_entry(core(), net::kHostPeer, *own); !inserted)
      return std::unexpected(inserted.error().message());
    for (const net::PeerId peer : playing) {
      auto entry = net::make_entry(state, peer, tick, {});
      if (!entry) return std::unexpected(entry.error().message());
      auto bytes = net::encode_session_frame(*entry);
      if (!bytes) return std::unexpected(bytes.error().message());
      session->unhandled_events.push_back(net::TransportReceived{peer, 0, std::move(*bytes)});
    }
    if (host_report) {
      for (std::uint32_t id = 2; id <= kMachines; ++id) {
        net::DigestReport report = *host_report;
        report.author = net::PeerId{id};
        auto bytes = net::encode_session_frame(report);
        if (!bytes) return std::unexpected(bytes.error().message());
        session->unhandled_events.push_back(net::TransportReceived{net::PeerId{id}, 0, std::move(*bytes)});
      }
      host_report.reset();
    }
    return {};
  }

  // What the call left: the host's report for the members to echo next time.
  bool settle() {
    for (network_session::SessionEvent& event : network_session::drain_session_events(*session))
      if (auto* applied = std::get_if<network_session::session_event::TickApplied>(&event))
        if (applied->tick.report) host_report = applied->tick.report;
    ++ticks;
    return std::holds_alternative<network_session::Running>(session->stage);
  }
};

void BM_SessionPumpTick(benchmark::State& state) {
  PumpBench bench;
  for (auto _ : state) {
    state.PauseTiming();
    std::expected<void, std::string> ready{};
    if (!bench.session || bench.ticks >= kTicksPerMatch) ready = bench.build();
    if (ready) ready = bench.prepare_tick();
    state.ResumeTiming();
    if (!ready) {
      state.SkipWithError(ready.error().c_str());
      return;
    }
    auto pumped = session_protocol::pump_network_transport(*bench.session, bench.clock);
    benchmark::DoNotOptimize(pumped);
    state.PauseTiming();
    if (!pumped) {
      state.SkipWithError(net::transport_error_text(pumped.error()).c_str());
      return;
    }
    if (!bench.settle()) bench.ticks = kTicksPerMatch;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SessionPumpTick)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_session_pump
