// The block of buttons and the seed entry at the foot of the results report through which the player
// continues a series: the next round, a rematch with the same or a typed seed, a retry of a failed
// request, a cancel, or the between-round roster. The block changes the round's record and fills the
// frame's request slot; it never starts a preparation itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/results_controls/results_control_state.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::results_controls {

inline constexpr std::string_view kContinuationKey = "results171-continuation";
inline constexpr std::string_view kSeedEntryKey = "round67-explicit-seed";
inline constexpr std::string_view kRosterLabel = "Between-round roster";
inline constexpr std::string_view kNextRoundLabel = "Next round with original seed";
inline constexpr std::string_view kRematchSameSeedLabel = "Rematch with same seed";
inline constexpr std::string_view kCancelLabel = "Cancel next round";
inline constexpr std::string_view kSeedEntryLabel = "New rematch seed (decimal)";
inline constexpr std::string_view kRematchThisSeedLabel = "Rematch with this seed";
inline constexpr std::string_view kRetryLabel = "Retry next round";
inline constexpr std::uint64_t kSeedEntryCharLimit = 32;
inline constexpr float kSeedEntryWidth = 280.0F;
inline constexpr float kControlButtonMinWidth = 100.0F;
inline constexpr float kControlButtonMaxWidth = 292.0F;
inline constexpr float kControlButtonHeight = 20.0F;

// Which column of the block a control stands in.
enum class ControlColumn : std::uint8_t { Left = 0, Right = 1 };

// References into the hosting page's and the desktop's state for one pass.
struct ContinuationControlsArgs {
  // The hosting page offers the between-round roster.
  bool roster_shown = false;
  ResultsControlState& state;
  std::uint32_t completed_seed = 0;
  // A data operation runs; the roster is not offered meanwhile.
  bool resource_operation_running = false;
  std::string_view status_text{};
  // The seed entry's text, owned by the desktop so that it outlives the page.
  std::string& seed_text;
  // No blocking message, no request yet this frame and the phase not completed.
  bool next_allowed = false;
  ContinuationRequest& request;
  std::uint64_t frame_number = 0;
  // "Cancel next round" is offered without a failure too.
  bool cancel_shown = false;
};

// The seed a typed text names, or none when the text is not a decimal seed from 0 through
// 4294967295 (a blank text included).
[[nodiscard]] std::optional<std::uint32_t> parse_rematch_seed(std::string_view text);

// Makes a request of kind `kind` with seed `seed`, unless one was already made in this frame or the
// phase is busy (then the slot keeps kind -1). True when it was made.
bool make_results_request(ResultsControlState& state, ContinuationRequest& request,
                          std::uint64_t frame_number, std::int32_t kind, std::uint32_t seed);

// Draws the block in `rect` and returns the rectangle it used; the parent's layout does not move.
ui::Rect results_continuation_controls(ui::Ui& ui, const ui::Rect& rect, ContinuationControlsArgs args);

// One button of a column, taken from its layout; it takes the focus when the record asks for it.
ui::Response results_control_button(ui::Ui& column, ResultsControlState& state, std::uint8_t index,
                                    std::string_view label, bool enabled);

}  // namespace zk::results_controls
