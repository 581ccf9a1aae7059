// One frame of a lobby panel's test rig, run as the menu runs its frames: the menu's clock a 60th of
// a second on, its input frame begun and, for a rig with online fields, their focus moved on; `draw`
// gets the menu frame and a list for the actions it raises, which are added to `actions`.
#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online/online_text_field.h"
#include "zk/ui/ui.h"

namespace zk::menu_online_lobby::testing {

template <typename Draw>
void lobby_rig_frame(ui::Ui& ui, menu::MenuUiState& menu, double& time, menu_online::OnlineFieldFocus* focus,
                     std::vector<menu_online::OnlineAction>& actions, Draw draw) {
  menu.cues.clear();
  menu::update_menu_motion_clock(menu.motion, time, 1.0F / 60.0F, true, false);
  time += 1.0 / 60.0;
  menu::begin_menu_input_frame(menu, ui.context());
  if (focus != nullptr) menu_online::advance_online_field_focus(*focus);
  menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F, nullptr};
  std::vector<menu_online::OnlineAction> raised;
  draw(frame, raised);
  std::ranges::move(raised, std::back_inserter(actions));
}

}  // namespace zk::menu_online_lobby::testing
