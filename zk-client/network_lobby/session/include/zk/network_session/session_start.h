// The binding of a session to the match a machine prepared for it, and recovery: the host's record
// of the whole lockstep history rebuilds a participant's match from a freshly prepared one, tick by
// tick, proving at every checkpoint and at the end that it reached exactly the host's state.
//
// Recovery re-runs every tick of the session so far (up to 360,000), which takes seconds on a long
// match: `recover_session` touches neither a transport nor the UI, so that it can run on a worker
// thread while the window goes on, and it can be followed and cancelled between two ticks.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/net/integrity.h"
#include "zk/net/session_state.h"
#include "zk/network_session/lockstep_core.h"

namespace zk::network_session {

inline constexpr std::string_view kSetupDiffersText =
    "Session controllers, CPU skills or seed differ from the checked normal Setup.";
// "Recovery diverged from the host checkpoint at tick 749."
inline constexpr std::string_view kRecoveryDivergedText =
    "Recovery diverged from the host checkpoint at tick {}.";
inline constexpr std::string_view kRecoveredStateText =
    "Recovered state does not reproduce the host snapshot digest.";

// What the hosting code decides about a session beside the prepared match.
struct SessionInputs {
  std::vector<net::PeerId> participants;
  std::vector<net::TeamController> controllers;
  net::SessionRef session;
  net::PeerId host = net::kHostPeer;
  std::uint8_t input_delay = 0;
  std::uint8_t match_parameter = 1;
};

// A freshly prepared match with the values it was checked with.
struct PreparedLockstepMatch {
  std::unique_ptr<LockstepMatch> match;
  CheckedSetupValues checked;
};

[[nodiscard]] PreparedLockstepMatch prepared_lockstep_match(network_start::NetworkMatchStart start,
                                                            const network_lobby::NetworkSetup& setup);

[[nodiscard]] std::expected<net::SessionConfig, LockstepError> build_session_config(
    const SessionInputs& inputs, const CheckedSetupValues& checked);
[[nodiscard]] std::expected<void, LockstepError> check_session_setup(const net::SessionConfig& config,
                                                                     const CheckedSetupValues& checked);

[[nodiscard]] std::expected<LockstepCore, LockstepError> start_member_session(
    PreparedLockstepMatch prepared, const net::SessionConfig& config, net::PeerId own);
[[nodiscard]] std::expected<LockstepCore, LockstepError> start_observer_session(
    PreparedLockstepMatch prepared, const net::SessionConfig& config, net::PeerId own);

// The host's record of its session for a machine that must catch up.
[[nodiscard]] std::expected<net::RecoveryRecord, LockstepError> build_recovery_record(LockstepCore& host);

// The commit the host made for tick `tick`, rebuilt from the record.
[[nodiscard]] std::expected<net::Commit, net::SessionError> commit_from_record(
    const net::RecoveryRecord& record, const net::SessionConfig& config, std::uint64_t tick);

// The core rebuilt from the record on the fresh match, or the reason it could not be. `progress`
// follows the ticks re-applied; a set `cancel` stops between two ticks and answers nothing. The
// caller keeps its old core unless a new one is answered.
[[nodiscard]] std::optional<std::expected<LockstepCore, LockstepError>> recover_session(
    PreparedLockstepMatch fresh, const net::SessionConfig& config, net::PeerId own,
    const net::RecoveryRecord& record, std::atomic<std::uint64_t>* progress = nullptr,
    const std::atomic<bool>* cancel = nullptr);
// The same from a fresh start record of the checked Setup.
[[nodiscard]] std::optional<std::expected<LockstepCore, LockstepError>> recover_session(
    network_start::NetworkMatchStart fresh, const network_lobby::NetworkSetup& setup,
    const net::SessionConfig& config, net::PeerId own, const net::RecoveryRecord& record,
    std::atomic<std::uint64_t>* progress = nullptr, const std::atomic<bool>* cancel = nullptr);

// Takes the record's bookkeeping into a state that re-applied the record's ticks.
[[nodiscard]] std::expected<void, net::SessionError> restore_from_record(net::SessionState& state,
                                                                         const net::RecoveryRecord& record);

}  // namespace zk::network_session
