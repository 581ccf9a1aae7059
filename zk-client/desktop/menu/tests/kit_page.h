// A test page for the menu kit: each frame pumps the menu input, sets the motion clock from a fake
// clock the test advances, and hands a MenuFrame to the test's drawing function; the frame's cues
// and paint list are kept for inspection.
#pragma once

#include <functional>
#include <utility>
#include <variant>
#include <vector>

#include "zk/menu/menu_art.h"
#include "zk/menu/menu_focus.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu::testing {

inline constexpr float kUnit = 16.0F;

class KitPage {
 public:
  using Draw = std::function<void(MenuFrame&)>;
  explicit KitPage(Draw draw, ui::Vec2 size = {800.0F, 600.0F})
      : draw_(std::move(draw)), harness_([this](ui::Ui& ui) { run(ui); }, size) {}

  const ui::FrameOutput& frame() { return harness_.frame(); }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  // The fake clock: the next frame runs at this menu time with this step.
  void set_time(double time, float step = 1.0F / 60.0F) {
    time_ = time;
    step_ = step;
  }
  void advance(double seconds) { time_ += seconds; }
  ui_testkit::UiHarness& harness() { return harness_; }
  MenuUiState& state() { return state_; }
  [[nodiscard]] const std::vector<std::uint8_t>& cues() const { return cues_; }
  bool reduced_motion = true;
  const MenuArtTextures* art = nullptr;

 private:
  void run(ui::Ui& ui) {
    state_.cues.clear();
    update_menu_motion_clock(state_.motion, time_, step_, reduced_motion, false);
    begin_menu_input_frame(state_, ui.context());
    MenuFrame frame{ui, state_.focus, state_.motion, state_.cues, state_.notice, kUnit, art};
    draw_(frame);
    state_.focus.layer = 0;
    cues_ = state_.cues;
    if (!reduced_motion) time_ += step_;
  }

  Draw draw_;
  MenuUiState state_;
  std::vector<std::uint8_t> cues_;
  double time_ = 0.0;
  float step_ = 1.0F / 60.0F;
  ui_testkit::UiHarness harness_;
};

// Every shape of a frame, lists flattened.
inline void flatten(const ui::Shape& shape, std::vector<ui::Shape>& out) {
  if (const auto* list = std::get_if<ui::ListShape>(&shape.value)) {
    for (const ui::Shape& inner : list->shapes) flatten(inner, out);
  } else {
    out.push_back(shape);
  }
}
inline std::vector<ui::Shape> shapes_of(const ui::FrameOutput& output) {
  std::vector<ui::Shape> out;
  for (const ui::ClippedShape& clipped : output.shapes) flatten(clipped.shape, out);
  return out;
}

}  // namespace zk::menu::testing
