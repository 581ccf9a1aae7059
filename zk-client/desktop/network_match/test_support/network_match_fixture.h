// Network matches for the runtime's tests: the preparation tests' game folder and its two-team
// Setup, every machine preparing its own match from it, played over the in-memory network by the
// session rig until a turn is in progress; then a machine's session is taken out of the rig into a
// network match runtime.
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

// The running match that a machine's session plays.
[[nodiscard]] view_assembly::RunningLocalMatch& running_match_of(network_session::NetworkSession& session);

// The preparation tests' match data with what a frame of the match view reads besides it: the
// palette fonts of the match HUD and the interface sprites, water sprites without palette colours,
// and its flat ground painted in few enough colours for the terrain's palette group.
[[nodiscard]] const testkit::MatchDataFixture& shown_match_data();

// The preparation tests' hotseat setup with `teams` teams of `members` tumbets, whatever the Setup holds.
class TeamsDraft final : public network_start::SessionSetupRebuild {
 public:
  TeamsDraft(std::size_t teams, std::uint8_t members) : teams_(teams), members_(members) {}
  // Every weapon in stock from the first turn on, with no delay.
  bool stocked = false;
  [[nodiscard]] std::expected<network_start::SessionSetupDraft, std::string> rebuild_session_setup(
      const network_lobby::NetworkSetup&) const override;

 private:
  std::size_t teams_;
  std::uint8_t members_;
};

struct FixtureGame {
  // Two teams of three tumbets, or three of two.
  explicit FixtureGame(const testkit::MatchDataFixture& data = shown_match_data(), std::size_t teams = 2);

  preparation::test::PreparationFolder folder;
  TeamsDraft draft;
  network_start::test::FixedTerrain terrain;
  network_lobby::NetworkSetup setup;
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
      std::uint8_t input_delay = 0, bool record = false,
      const testkit::MatchDataFixture& data = shown_match_data(), bool stocked = false);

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
