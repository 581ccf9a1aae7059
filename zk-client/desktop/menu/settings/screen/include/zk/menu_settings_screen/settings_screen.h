// The modern menu's Settings screen over the desktop: the page's rows read and change the desktop's
// own records (the audio levels with the desktop's audio, the menu preferences, the display and
// comfort choices, the battle music order, the gameplay controls, the game-data folder and its
// inspection, the update check) and its reset actions work on the user's folder and the missions'
// progress. The root frame lends it the desktop each frame; it draws `MenuScreen::Settings` only.
// Its rows are also the options card of the in-match menu's modern cards, which it holds.
#pragma once

#include <memory>

#include "zk/menu/menu_root.h"

namespace zk::cue_audio_owner {
class DesktopAudio;
}  // namespace zk::cue_audio_owner

namespace zk::hotseat {
class LocalMatchFlow;
}  // namespace zk::hotseat

namespace zk::match_menu {
class ModernMatchLook;
}  // namespace zk::match_menu

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::menu_settings_screen {

class SettingsScreen final : public menu::MenuScreenPages {
 public:
  SettingsScreen();
  SettingsScreen(const SettingsScreen&) = delete;
  SettingsScreen& operator=(const SettingsScreen&) = delete;
  ~SettingsScreen() override;

  // The desktop, the local match flow that holds the missions (none without one) and the program's
  // audio that plays the track previews (none: previews are not available), that this frame's page
  // and cards work on; they must outlive the frame. A preview whose page was left without its Back
  // stops here.
  void lend(shell::DesktopState& desktop, hotseat::LocalMatchFlow* flow, cue_audio_owner::DesktopAudio* audio,
            const ui::UiContext& context);

  // The in-match menu's modern cards, whose options card draws this screen's rows over the same
  // desktop and page fields. The screen lends them what it was lent.
  [[nodiscard]] match_menu::ModernMatchLook& match_menu_cards();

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
  cue_audio_owner::DesktopAudio* audio_ = nullptr;
};

}  // namespace zk::menu_settings_screen
