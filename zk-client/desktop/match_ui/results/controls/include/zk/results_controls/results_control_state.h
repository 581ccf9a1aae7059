// The record that carries a results request (the next round, a rematch with the same or an entered
// seed) from the click on the results controls to the outcome of its preparation, which arrives
// frames later. It lives in the UI memory under one fixed key and belongs to one completed round: a
// record stored for another round counts as absent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::results_controls {

inline constexpr std::string_view kResultsControlKey = "ordinary-round67-results-control-owner";
// Failure sentences and the acknowledged status text are kept to this many characters.
inline constexpr std::size_t kMaxResultsTextChars = 512;

// The key of a completed round: two words the hosting page chooses (its session and round stamp).
using RoundKey = std::array<std::uint64_t, 2>;

// Request kinds, as the request slot and the rematch payloads carry them.
inline constexpr std::int32_t kNoRequest = -1;
inline constexpr std::int32_t kRematchSameSeed = 0;
inline constexpr std::int32_t kRematchEnteredSeed = 1;
inline constexpr std::int32_t kNextRound = 2;
inline constexpr std::int32_t kLeaveResults = 3;
// The kind a failed rematch carries when the entered seed was refused; it is never retried.
inline constexpr std::int32_t kInvalidSeedEntry = 2;

// Focus targets: the control indices of the continuation controls, and the hosting page's own
// "Back to setup".
inline constexpr std::uint8_t kFocusNone = 255;
inline constexpr std::uint8_t kFocusNextRound = 0;
inline constexpr std::uint8_t kFocusRoster = 1;
inline constexpr std::uint8_t kFocusRematchSameSeed = 2;
inline constexpr std::uint8_t kFocusSeedEntry = 3;
inline constexpr std::uint8_t kFocusRematchThisSeed = 4;
inline constexpr std::uint8_t kFocusRetry = 5;
inline constexpr std::uint8_t kFocusCancel = 6;
inline constexpr std::uint8_t kFocusBackToSetup = 7;

namespace phases {
struct Idle {
  friend bool operator==(const Idle&, const Idle&) = default;
};
struct RematchPending {
  std::int32_t kind = kRematchSameSeed;
  std::uint32_t seed = 0;
  friend bool operator==(const RematchPending&, const RematchPending&) = default;
};
struct NextRoundPending {
  friend bool operator==(const NextRoundPending&, const NextRoundPending&) = default;
};
struct NextRoundFailed {
  std::string message{};
  friend bool operator==(const NextRoundFailed&, const NextRoundFailed&) = default;
};
struct RematchFailed {
  std::string message{};
  std::int32_t kind = kRematchSameSeed;
  std::uint32_t seed = 0;
  friend bool operator==(const RematchFailed&, const RematchFailed&) = default;
};
struct Completed {
  friend bool operator==(const Completed&, const Completed&) = default;
};
}  // namespace phases

using ResultsControlPhase = std::variant<phases::Idle, phases::RematchPending, phases::NextRoundPending,
                                         phases::NextRoundFailed, phases::RematchFailed, phases::Completed>;

struct ResultsControlState {
  // The UI frame in which the last request was made.
  std::optional<std::uint64_t> last_request_frame{};
  // The status text current at the last reset; emptied when a request fails.
  std::string acknowledged_status{};
  ResultsControlPhase phase{};
  RoundKey round{};
  std::uint8_t roster_requested = 1;
  std::uint8_t seed_edited = 0;
  std::uint8_t focus_target = kFocusRematchSameSeed;
  friend bool operator==(const ResultsControlState&, const ResultsControlState&) = default;
};

// The request the controls hand to the hosting page in the frame of the click, and which comes back
// to `settle_results_control` with the preparation's outcome.
struct ContinuationRequest {
  std::int32_t kind = kNoRequest;
  std::uint32_t seed = 0;
  RoundKey round{};
  friend bool operator==(const ContinuationRequest&, const ContinuationRequest&) = default;
};

// A request is outstanding or carried out: no new request is taken and a reset is refused.
[[nodiscard]] bool phase_is_busy(const ResultsControlPhase& phase);
[[nodiscard]] bool phase_is_pending(const ResultsControlPhase& phase);

// The record of a round shown for the first time.
[[nodiscard]] ResultsControlState fresh_results_control(const RoundKey& round);

// The stored record when it belongs to `round`, else a fresh one; writes nothing.
[[nodiscard]] ResultsControlState load_results_control(const ui::UiContext& context, const RoundKey& round);
void store_results_control(const ui::UiContext& context, ResultsControlState state);

// Back to idle after a cancel or a dismissal, the completed seed in the entry again; refused while
// the phase is busy.
void reset_results_control(ResultsControlState& state, std::string& seed_text, std::uint32_t completed_seed,
                           std::string_view status_text);

// Applies a preparation's outcome (no failure: it was carried out) to the stored record when the
// record still waits for that very request.
void settle_results_control(const ui::UiContext& context, const ContinuationRequest& request,
                            std::optional<std::string_view> failure);

// The first `count` Unicode scalar values of a UTF-8 text; a byte that starts no well-formed
// character counts as one, so a cut never splits a character.
[[nodiscard]] std::string first_characters(std::string_view text, std::size_t count);

}  // namespace zk::results_controls
