// A match of the lockstep tests that can fail on purpose: its snapshot is its tick, its random word
// and the inputs it took; it can refuse inputs (harmlessly or not), refuse to step, or start to
// differ from a given tick on. Beside it, a two-participant configuration that it satisfies and a
// host that plays ticks on it with empty or scripted entries.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/session_start.h"

namespace zk::network_session::test {

class ScriptedMatch final : public LockstepMatch {
 public:
  std::uint64_t tick = 0;
  std::optional<net::ActorRef> actor;
  std::uint32_t word = 1;
  std::uint8_t outcome_byte = kOutcomePlaying;
  std::optional<std::uint64_t> ordinal;
  std::vector<replay::RecordedInput> taken;
  std::optional<std::string> refusal;  // every input is refused with it
  bool refusal_changes_state = false;
  bool steps = true;
  std::optional<std::uint64_t> differs_from;  // the snapshot differs once this tick is reached
  std::optional<int> snapshots_left;          // snapshots fail once these are taken

  [[nodiscard]] std::uint64_t engine_tick() const override { return tick; }
  [[nodiscard]] std::optional<net::ActorRef> current_actor() const override { return actor; }
  [[nodiscard]] std::array<std::uint32_t, 3> random_words() const override { return {word, 2, 3}; }
  [[nodiscard]] std::uint8_t outcome() const override { return outcome_byte; }
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> snapshot_bytes() override;
  [[nodiscard]] std::optional<std::uint64_t> input_ordinal() const override { return ordinal; }
  [[nodiscard]] std::expected<void, std::string> apply_input(const replay::RecordedInput& input,
                                                             std::optional<std::uint64_t> next) override;
  [[nodiscard]] std::expected<bool, std::string> run_step() override;

 private:
  std::uint32_t damage_ = 0;
};

inline constexpr net::PeerId kHost{1};
inline constexpr net::PeerId kMember{2};

// Participants 1 and 2 playing teams 1 and 2, with the scripted match's checked values.
[[nodiscard]] net::SessionConfig scripted_config(std::uint8_t delay);
[[nodiscard]] CheckedSetupValues scripted_checked();
[[nodiscard]] PreparedLockstepMatch scripted_prepared(std::unique_ptr<ScriptedMatch> match = nullptr);

// A running core of the configuration for `own`, built from a checked Setup.
[[nodiscard]] LockstepCore scripted_core(const net::SessionConfig& config, net::PeerId own,
                                         std::unique_ptr<ScriptedMatch> match = nullptr);
[[nodiscard]] ScriptedMatch& scripted(LockstepCore& core);

// One tick of the host: every active participant's entry for the announced tick (empty unless the
// participant is `actor_peer`, whose entry carries `actions` for `actor`), the commit, its application.
[[nodiscard]] std::expected<AppliedTick, LockstepError> host_tick(
    LockstepCore& host, std::optional<net::PeerId> actor_peer = std::nullopt, net::ActorRef actor = {},
    std::vector<std::vector<std::uint8_t>> actions = {});
// The commit the host makes for its next tick, without applying it.
[[nodiscard]] net::Commit next_commit(LockstepCore& host);

}  // namespace zk::network_session::test
