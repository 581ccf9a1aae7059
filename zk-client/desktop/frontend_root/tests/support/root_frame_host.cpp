// The test page behind the root frame.
#include "root_frame_host.h"

#include <utility>

#include "shell_arrangement.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_settings/comfort_display.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"

namespace zk::frontend_root::testing {

// Counts the root frame's once-per-frame work.
class RootFrameHost::Pump final : public FrontendAudio {
 public:
  explicit Pump(int& count) : count_(count) {}
  void pump_frontend_audio(shell::DesktopState&, const ui::UiContext&) override { ++count_; }

 private:
  int& count_;
};

RootFrameHost::RootFrameHost(TestPage page, ui::Vec2 screen)
    : page_(std::move(page)),
      desktop_(shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none())),
      harness_(std::make_unique<ui_testkit::UiHarness>(nullptr, screen)) {
  RootFrameParts parts;
  parts.audio = std::make_unique<Pump>(duties_run_);
  // The test page stands for the settings page of the dispatch table.
  parts.settings_stand_in = [this](shell::DesktopState&, ui::Ui& root) {
    ++passes_drawn_;
    if (page_) page_(root, frontend_controls::current_pass(root.context()));
    return true;
  };
  parts.match_host = std::make_unique<match_hosting::MatchHost>();
  install_frontend_root(*desktop_, std::move(parts));
  desktop_->set_modern_menu(false);
  static_cast<void>(desktop_->open_home_destination_page(shell::kHomeSettings));
  harness_->set_app(desktop_.get());
}

RootFrameHost::~RootFrameHost() {
  harness_.reset();
  desktop_.reset();
}

void RootFrameHost::set_comfort(const presentation::ComfortChoice& comfort) {
  frontend_settings::ComfortDisplayState& state = shell::testing::arrange_comfort_display(*desktop_);
  state.comfort = comfort;
  // The root frame always publishes a record: a choice that stored nothing is one with contrast off.
  if (!comfort.stored()) state.comfort.high_contrast = 0;
  state.text_scale = static_cast<float>(comfort.text_percent) / 100.0F;
}

}  // namespace zk::frontend_root::testing
