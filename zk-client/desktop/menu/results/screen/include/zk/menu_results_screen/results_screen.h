// The modern menu's Results screen over the desktop: while the shell shows its Results page, the
// menu root draws the Results section there instead of the original-style results. The screen reads
// the finished round from the desktop (the running match's outcome and team rows, the application's
// round series, the round's results control), the mission result from the missions of the local
// match flow, and hands the player's choices to the flow's series continuation, the progress save's
// retry and the shell's leave.
#pragma once

#include <memory>

#include "zk/shell/desktop_state.h"

namespace zk::hotseat {
class LocalMatchFlow;
}  // namespace zk::hotseat
namespace zk::missions {
class MissionDesk;
}  // namespace zk::missions

namespace zk::menu_results_screen {

class ResultsScreen final : public shell::ResultsScreenPages {
 public:
  ResultsScreen();
  ResultsScreen(const ResultsScreen&) = delete;
  ResultsScreen& operator=(const ResultsScreen&) = delete;
  ~ResultsScreen() override;

  // The desktop and the flow whose round this frame's screen shows, and the missions' desk of the
  // flow's services (none for a flow of other services); they must outlive the frame.
  void lend(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, missions::MissionDesk* desk);

  [[nodiscard]] bool result_to_show() const override;
  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   menu::MenuScreen screen) override;
  // The hub draws the root's dialogs.
  void modal(menu::MenuState& /*state*/, menu::MenuFrame& /*frame*/, const ui::Rect& /*screen*/,
             menu::HubModal /*modal*/) override {}

  struct Fields;

 private:
  std::unique_ptr<Fields> fields_;
};

}  // namespace zk::menu_results_screen
