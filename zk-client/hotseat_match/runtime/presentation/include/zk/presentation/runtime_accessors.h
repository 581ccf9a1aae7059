// What the match runtimes ask of the presentation outside the frame's main steps: the stored fire
// presentation choice, the weapon the active tumbet holds ready for the page controls, and the
// settling of the presentation's motion so that the next frame shows the current tick without
// interpolation. Also the record of that motion, which the match presentation embeds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/presentation/presentation_utilities.h"
#include "zk/presentation/view_plane.h"
#include "zk/sim/trig.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::engine {
struct MatchEngine;
}  // namespace zk::engine

namespace zk::presentation {

// The status panels store the choice under this key.
inline constexpr std::string_view kFirePresentationKey = "zk-normal-fire-presentation";
// The first byte of a choice read back when nothing of its type is stored.
inline constexpr std::uint8_t kFireChoiceNothingStored = 2;

struct FirePresentationChoice {
  std::uint8_t reduce_fire_animation = 0;  // steady flame sprites, no decorative moving sparks
  std::uint8_t reduce_fire_effects = 0;    // decorative fire sparks hidden
  friend bool operator==(const FirePresentationChoice&, const FirePresentationChoice&) = default;
};

// The stored choice, or (2, 0) when nothing of its type is stored.
[[nodiscard]] FirePresentationChoice read_fire_presentation_choice(const ui::UiContext& context);

// What the runtime knows beside the engine when it asks for the ready weapon.
struct RuntimeWeaponFacts {
  bool network_display = false;
  // The run state passes the active-tumbet test: not stopped, started, not finished.
  bool run_state_ready = false;
  bool pending_action = false;
  bool queued_input_pending = false;
};

// The weapon identifier of the active tumbet's selected weapon while a human player may use it now;
// none otherwise.
[[nodiscard]] std::optional<std::uint8_t> active_weapon_option(const RuntimeWeaponFacts& runtime,
                                                               const engine::MatchEngine& engine);

// The motion the runtime's step records between frames and the frames interpolate.
struct PresentationMotion {
  std::vector<MotionRecord> interpolated_positions;
  PointListTable point_list_table;
  // The followed point of the camera at the previous and the current tick, 16.16.
  sim::FixedPair followed_previous{};
  sim::FixedPair followed_current{};
  bool motion_settled = false;
  double tick_fraction = 1.0;
  friend bool operator==(const PresentationMotion&, const PresentationMotion&) = default;
};

// Makes every previous-tick value equal to the current one, marks the motion settled and sets the
// tick fraction to 1.
void settle_presentation_motion(PresentationMotion& motion);

}  // namespace zk::presentation
