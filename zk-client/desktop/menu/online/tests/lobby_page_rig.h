// A test rig for the online lobby page: each frame pumps the menu input at a fixed clock and draws
// the lobby page over the rig's view, keeping the frame's actions and cues.
#pragma once

#include <optional>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_online::testing {

class LobbyPageRig {
 public:
  LobbyPageRig();
  void frames(int count);
  // Clicks the middle of the node's bounds and draws the frame that sees it.
  [[nodiscard]] bool click(ui::WidgetId id);
  [[nodiscard]] std::vector<OnlineAction> take_actions() { return std::exchange(actions, {}); }
  [[nodiscard]] bool disabled(ui::WidgetId id) const;

  LobbyPageView view{};
  LobbyPageFields fields{};
  menu::MenuUiState menu{};
  std::vector<std::uint8_t> cues{};
  std::vector<OnlineAction> actions{};
  ui_testkit::UiHarness harness;
};

}  // namespace zk::menu_online::testing
