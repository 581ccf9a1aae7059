// The desktop's hotseat start panel: the panel of the local setup drawn over the local match flow's
// settings, the desktop's status line and the note of the setup's option scheme import. The strike
// setup column draws it in its layout; the front end hands it the request of its front-end sounds.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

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
  // `control_sound` queues a front-end sound to be played as a control sound; without one the
  // panel's sound requests are refused.
  explicit HotseatStartPanel(LocalMatchFlow& flow, std::function<void(std::uint8_t)> control_sound = {})
      : flow_(flow), control_sound_(std::move(control_sound)) {}

  // Draws the panel into `region` for this frame and applies its edits.
  void draw(shell::DesktopState& desktop, ui::Ui& region);

 private:
  LocalMatchFlow& flow_;
  std::function<void(std::uint8_t)> control_sound_;
};

}  // namespace zk::hotseat
