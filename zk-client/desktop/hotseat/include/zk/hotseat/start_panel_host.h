// The desktop's hotseat start panel: the panel of the local setup drawn over the local match flow's
// settings, the desktop's status line and the setup's option scheme. The shell's pages reach it
// through `ShellPageServices::hotseat_start_status`; the root frame's services hold one beside the
// flow and draw it there.
#pragma once

#include <cstdint>
#include <string>

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::hotseat {

class LocalMatchFlow;

class HotseatStartPanel {
 public:
  explicit HotseatStartPanel(LocalMatchFlow& flow) : flow_(flow) {}

  // Draws the panel into `region` for this frame and applies its edits.
  void draw(shell::DesktopState& desktop, ui::Ui& region);
  // The line the rules buttons leave about the setup's option scheme.
  [[nodiscard]] const std::string& option_scheme_note() const { return option_scheme_note_; }

 private:
  LocalMatchFlow& flow_;
  std::string option_scheme_note_;
};

}  // namespace zk::hotseat
