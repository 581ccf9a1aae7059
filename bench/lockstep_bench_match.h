// The network match the lockstep benchmarks run: the match benchmarks' prepared two-team match on
// the generated landscape, started as a network match, behind a lockstep core that plays as the host
// of a one-machine session with its teams as the host's (computer teams as they are). Every tick
// the host's own entry is empty: the match stands idle while its turn clock runs.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "prepared_match_fixture.h"
#include "zk/net/session_state.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/session_start.h"
#include "zk/network_start/network_match_start.h"

namespace zk::bench_lockstep {

// A started network match of the fixture, or the failure's text.
inline std::expected<network_session::PreparedLockstepMatch, std::string> started_match() {
  static const auto built =
      terrain::build_terrain(*bench_match::fixture().store, bench_match::generation_request());
  if (!built) return std::unexpected(built.error().message());
  auto prepared = preparation::prepare_local_match(bench_match::generated_inputs(*built));
  if (!prepared) return std::unexpected(prepared.error());
  auto start = network_start::start_network_runtime(std::move(*prepared));
  if (!start) return std::unexpected(start.error().message());
  return network_session::prepared_lockstep_match(std::move(*start), network_lobby::NetworkSetup{});
}

inline net::SessionConfig session_config(const network_session::CheckedSetupValues& checked) {
  network_session::SessionInputs inputs;
  inputs.participants = {net::kHostPeer};
  // The controllers by team number, in the match's turn order.
  for (std::size_t team = 0; team < checked.controllers.size(); ++team) {
    const network_session::ControllerKind& kind = checked.controllers[checked.setup_position(team).value_or(team)];
    inputs.controllers.push_back(
        kind.computer ? net::TeamController{net::TeamController::Kind::Computer, {}, kind.level}
                      : net::TeamController{net::TeamController::Kind::Player, net::kHostPeer, 0});
  }
  inputs.session = net::SessionRef{{0xBE, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 1};
  auto config = network_session::build_session_config(inputs, checked);
  return config ? *config : net::SessionConfig{};
}

// The host's running core over a fresh match.
inline std::expected<network_session::LockstepCore, std::string> host_core() {
  auto match = started_match();
  if (!match) return std::unexpected(match.error());
  const net::SessionConfig config = session_config(match->checked);
  auto core = network_session::start_member_session(std::move(*match), config, net::kHostPeer);
  if (!core) return std::unexpected(core.error().message());
  net::SessionState& state = core->records.state;
  auto ready = network_session::make_session_ready(*core);
  if (!ready || !net::accept_ready(state, net::kHostPeer, *ready)) return std::unexpected("not ready");
  auto start = net::make_start(state);
  if (!start || !net::accept_start(state, net::kHostPeer, *start)) return std::unexpected("not started");
  return std::move(*core);
}

// The host's empty entries for its next tick and the commit over them.
inline std::expected<net::Commit, std::string> idle_commit(network_session::LockstepCore& core) {
  net::SessionState& state = core.records.state;
  const std::uint64_t tick = state.current_tick + state.configuration.input_delay;
  for (const net::PeerId peer : net::active_participants(state.configuration)) {
    auto entry = net::make_entry(state, peer, tick, {});
    if (!entry) return std::unexpected(entry.error().message());
    if (auto inserted = network_session::insert_checked_entry(core, peer, *entry); !inserted)
      return std::unexpected(inserted.error().message());
  }
  auto commit = net::make_commit(state);
  if (!commit) return std::unexpected(commit.error().message());
  return std::move(*commit);
}

}  // namespace zk::bench_lockstep
