// The modern menu's Settings screen over the desktop: the page's rows read and change the desktop's
// own records (the audio levels with the desktop's audio, the menu preferences, the display and
// comfort choices, the battle music order, the gameplay controls, the game-data folder and its
// inspection, the update check) and its reset actions work on the user's folder and the missions'
// progress. The root frame lends it the desktop each frame; it draws `MenuScreen::Settings` only.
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

class SettingsScreen final : public menu::MenuScreenPages {
 public:
  SettingsScreen();
  SettingsScreen(const SettingsScreen&) = delete;
  SettingsScreen& operator=(const SettingsScreen&) = delete;
  ~SettingsScreen() override;

  // The desktop, and the local match flow that holds the missions (none without one), that this
  // frame's page works on; they must outlive the frame.
  void lend(shell::DesktopState& desktop, hotseat::LocalMatchFlow* flow);

  // Draws the Settings screen; false for every other screen.
  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   menu::MenuScreen screen) override;
  // The hub draws the root's dialogs.
  void modal(menu::MenuState& /*state*/, menu::MenuFrame& /*frame*/, const ui::Rect& /*screen*/,
             menu::HubModal /*modal*/) override {}

  struct Parts;

 private:
  std::unique_ptr<Parts> parts_;
  shell::DesktopState* desktop_ = nullptr;
  hotseat::LocalMatchFlow* flow_ = nullptr;
};

}  // namespace zk::frontend_root
