// A match that stands still, the same on every machine, with the checked values of its Setup:
// enough for the sessions of the lobby and desktop tests to start on it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/session_start.h"

namespace zk::network_session::test {

// Its snapshot is its tick; it takes every input and steps without end.
class StillMatch final : public LockstepMatch {
 public:
  [[nodiscard]] std::uint64_t engine_tick() const override { return tick_; }
  [[nodiscard]] std::optional<net::ActorRef> current_actor() const override { return std::nullopt; }
  [[nodiscard]] std::array<std::uint32_t, 3> random_words() const override { return {1, 2, 3}; }
  [[nodiscard]] std::uint8_t outcome() const override { return kOutcomePlaying; }
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> snapshot_bytes() override;
  [[nodiscard]] std::optional<std::uint64_t> input_ordinal() const override { return std::nullopt; }
  [[nodiscard]] std::expected<void, std::string> apply_input(const replay::RecordedInput&,
                                                             std::optional<std::uint64_t>) override;
  [[nodiscard]] std::expected<bool, std::string> run_step() override;

 private:
  std::uint64_t tick_ = 0;
};

// The checked values every machine derives from the still match's Setup: fixed rules, one asset,
// an initial digest and seed 7, with `controllers` for the teams.
[[nodiscard]] CheckedSetupValues still_match_checked(std::vector<ControllerKind> controllers);

}  // namespace zk::network_session::test
