// The Play screen for the menu root in tests: the page over a rig's setup and recording services,
// drawn when the root shows the Play screen, with its footer prompts handed to the root.
#pragma once

#include <utility>
#include <vector>

#include "play_page_rig.h"
#include "zk/menu/menu_root.h"

namespace zk::menu_play::testing {

class TestPlayPages final : public menu::MenuScreenPages {
 public:
  explicit TestPlayPages(std::size_t pool_teams = 8, std::size_t human = 1)
      : pool_(team_pool(pool_teams, human)) {
    setup.team_pool = &pool_;
    setup.tumbets = {4, 4, 4, 4, 4, 4};
    setup.option_scheme = PlayRig::default_scheme();
    setup.options_label = "Default";
    setup.weapons_label = "Classic";
  }
  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   menu::MenuScreen screen) override {
    if (screen != menu::MenuScreen::Play) return false;
    PlayContext play{page, setup, services, state.clock, state.modal != menu::kNoModal, state.reduced_motion};
    std::vector<menu::MenuPromptEntry> prompts;
    menu_play_page(play, frame, content, prompts);
    state.page_prompts = std::move(prompts);
    return true;
  }
  void modal(menu::MenuState&, menu::MenuFrame&, const ui::Rect&, menu::HubModal) override {}

  PlaySetup setup;
  PlayPageState page;
  RecordingServices services;

 private:
  formats::TeamPool pool_;
};

}  // namespace zk::menu_play::testing
