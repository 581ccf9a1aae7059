// Network matches for the runtime's tests: the preparation tests' game folder and its two-team
// Setup, every machine preparing its own match from it, played over the in-memory network by the
// session rig until a turn is in progress; then a machine's session is taken out of the rig into a
// network match runtime.
//
// The session's core holds its match behind the lockstep interface alone. The matches made here
// keep a pointer to their running match beside the landed lockstep match they wrap, so that the
// runtime can reach it.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "network_start_fixture.h"
#include "zk/network_match/network_match_runtime.h"
#include "zk/replay/runtime_recording.h"
#include "zk/session_testkit/session_rig.h"

namespace zk::network_match::test {

// A started network match that shows its running match.
class ShownMatch final : public network_session::LockstepMatch {
 public:
  explicit ShownMatch(network_start::NetworkMatchStart start);

  [[nodiscard]] view_assembly::RunningLocalMatch* running() const noexcept { return running_; }

  [[nodiscard]] std::uint64_t engine_tick() const override { return inner_->engine_tick(); }
  [[nodiscard]] std::optional<net::ActorRef> current_actor() const override {
    return inner_->current_actor();
  }
  [[nodiscard]] std::array<std::uint32_t, 3> random_words() const override { return inner_->random_words(); }
  [[nodiscard]] std::uint8_t outcome() const override { return inner_->outcome(); }
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> snapshot_bytes() override {
    return inner_->snapshot_bytes();
  }
  [[nodiscard]] std::optional<std::uint64_t> input_ordinal() const override {
    return inner_->input_ordinal();
  }
  [[nodiscard]] std::expected<void, std::string> apply_input(const replay::RecordedInput& input,
                                                             std::optional<std::uint64_t> ordinal) override {
    return inner_->apply_input(input, ordinal);
  }
  [[nodiscard]] std::expected<bool, std::string> run_step() override { return inner_->run_step(); }

 private:
  view_assembly::RunningLocalMatch* running_;
  std::unique_ptr<network_session::LockstepMatch> inner_;
};

// The runtime's way to the running match of a `ShownMatch`.
[[nodiscard]] view_assembly::RunningLocalMatch* shown_running_match(network_session::LockstepMatch& match);

struct FixtureGame {
  preparation::test::PreparationFolder folder;
  network_start::test::FixtureDraftRebuild draft;
  network_start::test::FixedTerrain terrain;
  network_lobby::NetworkSetup setup = network_start::test::host_setup(folder);
  // Whether every match records its admitted commands, as a match that leaves a shared replay does.
  bool record = false;
  std::mutex recordings_mutex;
  std::vector<std::unique_ptr<replay::RuntimeReplayRecording>> recordings;

  // Every machine's freshly prepared match of the Setup.
  [[nodiscard]] session_testkit::MatchFactory factory();
  [[nodiscard]] network_start::NetworkMatchServices services() const { return {draft, terrain}; }
};

// A host and one member (each playing one of the two teams) over the in-memory network.
class NetworkMatchRig {
 public:
  // Opened and played until the host's match has a turn in progress.
  [[nodiscard]] static std::expected<std::unique_ptr<NetworkMatchRig>, std::string> open_at_first_turn(
      std::uint8_t input_delay = 0, bool record = false);

  // The machine (0 the host, 1 the member) whose team has the turn, and the other one.
  [[nodiscard]] std::size_t turn_machine() const;
  [[nodiscard]] std::size_t waiting_machine() const { return 1 - turn_machine(); }

  // The machine's session moved out of the rig into a runtime; the rig is not played afterwards.
  // Without the Setup the runtime keeps no shared replay.
  [[nodiscard]] std::unique_ptr<NetworkMatchRuntime> take_runtime(std::size_t machine,
                                                                  bool with_setup = true);

  [[nodiscard]] session_testkit::SessionRig& rig() noexcept { return *rig_; }
  [[nodiscard]] FixtureGame& game() noexcept { return *game_; }

 private:
  NetworkMatchRig() = default;

  // Kept apart, so that its address stays while the rig's factory refers to it.
  std::unique_ptr<FixtureGame> game_ = std::make_unique<FixtureGame>();
  std::unique_ptr<session_testkit::SessionRig> rig_;
  std::size_t turn_machine_ = 0;
};

}  // namespace zk::network_match::test
