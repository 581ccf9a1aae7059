// The motion row of the normal match view's display panel: the "Smooth motion", "Reduced motion"
// and "Follow action" toggles and the redraw-rate drop-down. The row edits the match view's own
// copies of these choices; what they do is the presentation's business.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::match_normal {

inline constexpr std::string_view kRedrawRateDropDownKey = "normal-match-redraw-rate";
inline constexpr std::array<std::uint32_t, 4> kMotionRedrawRates = {60, 120, 144, 240};

// The match view's choices the row edits, in the order the caller passes them.
struct MotionBindings {
  bool& follow_action;
  bool& smooth_motion;
  bool& reduced_motion;
  std::uint8_t& redraw_rate;  // 0..3
};

// "60 Hz" and so on; an index past the list reads as the last rate.
[[nodiscard]] std::string redraw_rate_text(std::uint8_t index);

// Draws the row into the caller's (horizontal) region.
void match_view_motion_controls(const MotionBindings& bindings, ui::Ui& ui);

}  // namespace zk::match_normal
