// The stand-in for the original-style root frame in the classic controls' tests: each frame it does
// the root frame's per-frame duties once per (UI context, frame number) - storing the comfort choice
// record in the context - and then draws the test page in every pass, telling it the pass number.
// The comfort record is the match presentation's `ComfortChoice`; `high_contrast` 2 stores nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "zk/frontend_controls/frame_bound.h"
#include "zk/presentation/match_frame.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_controls::testing {

using PassInfo = PassStamp;

using TestPage = std::function<void(ui::Ui&, const PassInfo&)>;

class TestRootFrame {
 public:
  explicit TestRootFrame(TestPage page, ui::Vec2 screen = {640.0F, 480.0F});

  [[nodiscard]] ui_testkit::UiHarness& harness() { return *harness_; }
  [[nodiscard]] const ui::UiContext& context() const { return harness_->context(); }
  // The record stored from the next frame on; `high_contrast` 2 removes it.
  void set_comfort(const presentation::ComfortChoice& comfort) { comfort_ = comfort; }
  void set_page(TestPage page) { page_ = std::move(page); }
  // How often the per-frame duties ran, and in how many passes the page was drawn.
  [[nodiscard]] int duties_run() const { return duties_run_; }
  [[nodiscard]] int passes_drawn() const { return passes_drawn_; }
  const ui::FrameOutput& frame() { return harness_->frame(); }
  void frames(int count) { harness_->frames(count); }

 private:
  void draw(ui::Ui& ui);

  TestPage page_;
  presentation::ComfortChoice comfort_{};
  int duties_run_ = 0;
  int passes_drawn_ = 0;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

}  // namespace zk::frontend_controls::testing
