// The modern menu's Play screen over the desktop: while the shell stands on its Setup page, the
// menu root draws the full-window Play page there instead of the original-style page. The screen
// lends the page the setup (the shell's slots, pool and schemes, the local match flow's tumbets
// and wins) for the frame, carries its changes back, and answers the page's requests with the
// desktop's real services: the roster's slot change, the option scheme, the scheme rows' loads, the
// terrain job, the start through the local match flow or the missions.
#pragma once

#include <memory>

#include "zk/menu/menu_root.h"

namespace zk::hotseat {
class LocalMatchFlow;
}  // namespace zk::hotseat

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::frontend_root {

class SetupRow;

class PlayScreen final : public menu::MenuScreenPages {
 public:
  PlayScreen();
  PlayScreen(const PlayScreen&) = delete;
  PlayScreen& operator=(const PlayScreen&) = delete;
  ~PlayScreen() override;

  // The desktop and its parts that this frame's page works on; they must outlive the frame.
  void lend(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, SetupRow& setup);

  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   menu::MenuScreen screen) override;
  // The hub draws the root's dialogs.
  void modal(menu::MenuState& /*state*/, menu::MenuFrame& /*frame*/, const ui::Rect& /*screen*/,
             menu::HubModal /*modal*/) override {}

  struct Fields;

 private:
  std::unique_ptr<Fields> fields_;
  shell::DesktopState* desktop_ = nullptr;
  hotseat::LocalMatchFlow* flow_ = nullptr;
  SetupRow* setup_ = nullptr;
};

}  // namespace zk::frontend_root
