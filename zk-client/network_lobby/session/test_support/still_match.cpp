// The still match and its checked values.
#include "still_match.h"

#include <utility>

#include "zk/base/sha256.h"

namespace zk::network_session::test {

// Implements a match whose only state is a tick counter, so equal numbers of steps give equal
// snapshots, and supplies fixed checked values that a session configuration can be compared with.
std::expected<std::vector<std::uint8_t>, std::string> StillMatch::snapshot_bytes() {
  // The cast keeps the low eight bits, so ticks 0 and 256 give the same snapshot.
  return std::vector<std::uint8_t>{static_cast<std::uint8_t>(tick_)};
}

std::expected<void, std::string> StillMatch::apply_input(const replay::RecordedInput&,
                                                         std::optional<std::uint64_t>) {
  return {};
}

std::expected<bool, std::string> StillMatch::run_step() {
  ++tick_;
  return true;
}

CheckedSetupValues still_match_checked(std::vector<ControllerKind> controllers) {
  CheckedSetupValues checked;
  checked.rules =
      net::RulesIdentity{net::kProtocolVersion, net::kRulesRevision, kAiPolicyRevision, kSnapshotVersion,
                         net::digest_record(base::sha256(std::vector<std::uint8_t>{1}))};
  checked.assets = {net::asset_identity(1, std::vector<std::uint8_t>(32, 4))};
  checked.initial_state_digest = net::digest_record(base::sha256(std::vector<std::uint8_t>{2}));
  // The caller's list must agree with the configuration's controllers, or check_session_setup
  // refuses the start.
  checked.controllers = std::move(controllers);
  checked.seed = 7;
  return checked;
}

}  // namespace zk::network_session::test
