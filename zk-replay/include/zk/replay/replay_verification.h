// Loading a replay file for a prepared match and proving it: the file's bytes are read against the
// match's identity with every reader failure turned into a sentence the player can act on, and the
// replay is then played on the prepared runtime from its first tick, the recorded inputs applied at
// their ticks and every recorded snapshot compared with the live state at the same tick. One call
// makes at most one match step, so that the caller bounds how much a frame or a worker slice does.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/replay/replay_file.h"
#include "zk/replay/runtime_projection.h"

namespace zk::engine {
struct MatchEngine;
}
namespace zk::runtime {
class LocalMatchRuntime;
}

namespace zk::replay {

inline constexpr std::uint64_t kReplayTickRange = 1'000'000;
inline constexpr std::uint64_t kMismatchHeaderBytes = 92;

inline constexpr std::string_view kNoFinalSnapshotMessage = "Replay has no final snapshot.";
inline constexpr std::string_view kReplayRangeMessage =
    "Replay execution range is invalid or exceeds one million ticks.";
inline constexpr std::string_view kIdentityIncompatibleMessage =
    "Replay preparation identity is incompatible.";
inline constexpr std::string_view kGenericMismatchMessage =
    "Incompatible replay: belongs to a different match, version, or game assets.";
inline constexpr std::string_view kMissedInputMessage = "Replay command was not applied at its tick.";
inline constexpr std::string_view kReplaySameSetupText =
    "It loads in a match set up as the recorded one: the same teams, schemes, terrain and options, in "
    "the same round of its series.";
inline constexpr std::string_view kReplayCannotAdvanceText =
    "Replay cannot advance a paused or completed match.";

// The sentence for a reader failure of `bytes` read against `expected`.
[[nodiscard]] std::string replay_file_error_message(const ReplayError& error,
                                                    std::span<const std::uint8_t> bytes,
                                                    const ReplayIdentity& expected);
// "Incompatible replay: mismatch in …." naming each header field of `bytes` that differs from
// `expected`, or the generic sentence when none differs or the header is too short to compare.
[[nodiscard]] std::string replay_mismatch_message(std::span<const std::uint8_t> bytes,
                                                  const ReplayIdentity& expected);

// What a match needs so that the replay file `bytes` loads in it, for a file of this version, engine
// and game data that `live` (the running match, whose identity is `identity`) cannot load because
// its seed or its configuration differ; none for any other file. The configuration digest holds
// where the seed came from, so a match whose seed was drawn and one whose seed was typed never
// share a replay, even with the same seed.
[[nodiscard]] std::optional<std::string> replay_setup_needed(std::span<const std::uint8_t> bytes,
                                                             const engine::MatchEngine& live,
                                                             const ReplayIdentity& identity);

// Reads the file with the ceiling limits against the prepared match's identity and checks that it
// has a final snapshot within one million ticks with no input after it.
[[nodiscard]] std::expected<Replay, std::string> check_replay_file(std::span<const std::uint8_t> bytes,
                                                                   const ReplayIdentity& identity);

enum class VerificationState : std::uint8_t { kRunning, kCompleted, kDiverged };

// Where the first differing snapshot differs: the byte offset, the traced field that holds it and
// the comparison's own account (the bytes on either side).
struct DivergenceReport {
  std::optional<std::uint64_t> offset{};
  std::optional<std::string> path{};
  SnapshotDivergence comparison{};
};

class ReplaySnapshotCheck;

// Verified playback on a prepared runtime, which the caller keeps alive for as long as the
// verification lives. The runtime is in replay mode from `begin_replay_verification` on: its
// recorder is the verification's snapshot check, taken at the same point of each step at which
// the recording took its snapshots.
class ReplayVerification {
 public:
  ReplayVerification(ReplayVerification&& other) noexcept;
  ReplayVerification& operator=(ReplayVerification&&) = delete;
  ReplayVerification(const ReplayVerification&) = delete;
  ReplayVerification& operator=(const ReplayVerification&) = delete;
  ~ReplayVerification();

  [[nodiscard]] VerificationState state() const noexcept { return state_; }
  [[nodiscard]] const ReplayIdentity& identity() const noexcept { return replay_.header; }
  [[nodiscard]] const Replay& replay() const noexcept { return replay_; }
  [[nodiscard]] std::size_t input_cursor() const noexcept { return input_cursor_; }
  [[nodiscard]] std::size_t snapshot_cursor() const noexcept { return snapshot_cursor_; }
  [[nodiscard]] std::uint64_t verified_count() const noexcept { return verified_count_; }
  [[nodiscard]] std::uint64_t final_tick() const noexcept { return final_tick_; }
  // Set when verification ended.
  [[nodiscard]] std::uint64_t divergence_tick() const noexcept { return divergence_tick_; }
  [[nodiscard]] std::uint64_t verified_ordinal() const noexcept { return verified_ordinal_; }
  [[nodiscard]] const Sha256Digest& last_digest() const noexcept { return last_digest_; }
  [[nodiscard]] const std::optional<DivergenceReport>& divergence() const noexcept { return divergence_; }
  [[nodiscard]] runtime::LocalMatchRuntime& runtime() noexcept { return *runtime_; }

 private:
  friend std::expected<ReplayVerification, std::string> begin_replay_verification(
      runtime::LocalMatchRuntime& runtime, Replay replay);
  friend std::expected<void, std::string> advance_replay_verification(ReplayVerification& verification,
                                                                      std::uint64_t target_tick);

  ReplayVerification(runtime::LocalMatchRuntime& runtime, Replay replay);

  runtime::LocalMatchRuntime* runtime_;
  Replay replay_;
  std::unique_ptr<ReplaySnapshotCheck> check_;
  VerificationState state_ = VerificationState::kRunning;
  std::size_t input_cursor_ = 0;
  std::size_t snapshot_cursor_ = 0;
  std::uint64_t verified_count_ = 0;
  std::uint64_t final_tick_ = 0;
  std::uint64_t divergence_tick_ = 0;
  std::uint64_t verified_ordinal_ = 0;
  Sha256Digest last_digest_{};
  std::optional<DivergenceReport> divergence_{};
};

// Validates the replay and its range, puts the runtime into replay mode and proves that it was
// prepared with the replay's identity. On a failure the runtime is left to the caller to drop.
[[nodiscard]] std::expected<ReplayVerification, std::string> begin_replay_verification(
    runtime::LocalMatchRuntime& runtime, Replay replay);

// One step of verified playback toward `target_tick` (at most the final tick): the inputs of the
// current tick, the snapshot comparison when the tick has one, and the step. Success also when
// verification has already ended.
[[nodiscard]] std::expected<void, std::string> advance_replay_verification(ReplayVerification& verification,
                                                                           std::uint64_t target_tick);

}  // namespace zk::replay
