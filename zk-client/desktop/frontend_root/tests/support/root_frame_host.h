// A test page drawn through the original-style root frame over a real desktop: the desktop is on
// its settings page without game data, and the page stands in for the original-style settings page
// of the dispatch table, so it is drawn straight into the window's region after the root frame's
// own steps (display and comfort choices applied and published, audio pumped once per frame
// number). The program-level tests of the classic controls draw their pages through it.
#pragma once

#include <functional>
#include <memory>

#include "zk/frontend_controls/frame_bound.h"
#include "zk/presentation/match_frame.h"
#include "zk/ui/geometry.h"
#include "zk/ui_testkit/harness.h"

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::frontend_root::testing {

using PassInfo = frontend_controls::PassStamp;
using TestPage = std::function<void(ui::Ui&, const PassInfo&)>;

class RootFrameHost {
 public:
  explicit RootFrameHost(TestPage page, ui::Vec2 screen = {640.0F, 480.0F});
  RootFrameHost(const RootFrameHost&) = delete;
  RootFrameHost& operator=(const RootFrameHost&) = delete;
  ~RootFrameHost();

  [[nodiscard]] ui_testkit::UiHarness& harness() { return *harness_; }
  [[nodiscard]] const ui::UiContext& context() const { return harness_->context(); }
  [[nodiscard]] shell::DesktopState& desktop() { return *desktop_; }
  // The desktop's comfort choices from the next frame on, with the live text scale of their text
  // size; the root frame publishes them every frame.
  void set_comfort(const presentation::ComfortChoice& comfort);
  void set_page(TestPage page) { page_ = std::move(page); }
  // How often the root frame's once-per-frame work ran, and in how many passes the page was drawn.
  [[nodiscard]] int duties_run() const { return duties_run_; }
  [[nodiscard]] int passes_drawn() const { return passes_drawn_; }
  const ui::FrameOutput& frame() { return harness_->frame(); }
  void frames(int count) { harness_->frames(count); }

 private:
  class Pump;

  TestPage page_;
  int duties_run_ = 0;
  int passes_drawn_ = 0;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

}  // namespace zk::frontend_root::testing
