// The lobby page rig's frame and its input helpers.
#include "lobby_page_rig.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "zk/ui/accessibility.h"

namespace zk::menu_online::testing {

// Draws the lobby page once per harness frame from the `view` and `fields` a test has set, and
// gathers what the page raises. Actions pile up over frames until take_actions empties them, while
// cues are replaced on each frame.
LobbyPageRig::LobbyPageRig()
    : harness(
          [this](ui::Ui& ui) {
            menu.cues.clear();
            menu::update_menu_motion_clock(menu.motion, 10.0, 1.0F / 60.0F, true, false);
            menu::begin_menu_input_frame(menu, ui.context());
            menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F, nullptr};
            std::vector<OnlineAction> raised;
            online_lobby_page(frame, fields, view, ui::Rect{{40.0F, 80.0F}, {1240.0F, 760.0F}}, raised);
            menu.focus.layer = 0;
            std::ranges::move(raised, std::back_inserter(actions));
            cues = menu.cues;
          },
          ui::Vec2{1280.0F, 800.0F}) {}

void LobbyPageRig::frames(int count) {
  for (int i = 0; i < count; ++i) harness.frame();
}

// False means that nothing was clicked: the node is absent or has no bounds.
bool LobbyPageRig::click(ui::WidgetId id) {
  const ui::AccessNode* node = harness.node(id);
  if (node == nullptr || !node->bounds) return false;
  const auto& b = *node->bounds;
  harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
  harness.frame();
  return true;
}

// An absent node reads as not disabled, so a false here does not prove that the node was drawn.
bool LobbyPageRig::disabled(ui::WidgetId id) const {
  const ui::AccessNode* node = harness.node(id);
  return node != nullptr && node->disabled;
}

}  // namespace zk::menu_online::testing
