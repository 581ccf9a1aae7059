// A test rig for the online pages: each frame pumps the menu input at a fake clock the test sets,
// draws the online root page over the rig's view and page state, and keeps the frame's actions,
// root events, prompts and cues for inspection.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_online::testing {

class OnlinePageRig {
 public:
  OnlinePageRig();

  void frame();
  void frames(int count);
  // Clicks the middle of the node's bounds and draws the frame that sees it.
  [[nodiscard]] bool click(ui::WidgetId id);
  [[nodiscard]] bool click_tab(std::size_t index);
  // Gives the join field the keyboard and types `text` into it through the accessibility tree.
  void type_join(const std::string& text);
  // Every action raised since the last call, and the same without the lobby listing's.
  [[nodiscard]] std::vector<OnlineAction> take_actions();
  [[nodiscard]] std::vector<OnlineAction> take_user_actions();
  [[nodiscard]] std::string& join_text() { return state.fields.page[kJoinField - kFirstPageField]; }
  [[nodiscard]] const std::optional<ui::Rect> bounds(ui::WidgetId id) const;

  OnlineRootView view{};
  OnlinePageState state{};
  std::string local_address = "192.168.1.20";
  int local_address_reads = 0;
  double time = 10.0;
  bool reduced_motion = true;
  bool advance_clock = false;
  menu::MenuUiState menu{};
  std::vector<menu::MenuRootEvent> events{};
  std::optional<std::vector<menu::MenuPromptEntry>> prompts{};
  std::vector<std::uint8_t> cues{};
  std::vector<OnlineAction> actions{};
  OnlineFace face = OnlineFace::Root;
  ui_testkit::UiHarness harness;
};

}  // namespace zk::menu_online::testing
