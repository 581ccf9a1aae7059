// The walks' way from the title to the original-style local Setup: the title and the controls
// choice by Enter, the modern hub's Settings card, "Classic menus" on its Display tab, then Play and
// the local hotseat setup, waiting for the Setup's data job; and the texts of a page that still say
// something is loading.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop_walk.h"
#include "zk/menu/menu_root.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root::test {

inline void walk_to_classic_setup(shell::testing::DesktopWalk& steps, const shell::DesktopState& desktop) {
  using menu::MenuScreen;
  ASSERT_NE(desktop.asset_store(), nullptr) << desktop.data_status();
  const auto top = [&] { return menu::menu_top(desktop.menu()); };
  for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) steps.key(ui::Key::Enter);
  ASSERT_EQ(top(), MenuScreen::Home);
  ASSERT_TRUE(steps.click(ui::widget_id_from_key_pair("menu-hub-card", "Settings")));
  steps.harness().frames(30);
  ASSERT_EQ(top(), MenuScreen::Settings);
  steps.key(ui::Key::E);
  ASSERT_TRUE(steps.click(ui::Role::CheckBox, "Classic menus")) << steps.buttons();
  ASSERT_FALSE(desktop.menu().modern);
  ASSERT_EQ(desktop.page(), shell::ShellPage::Home);
  ASSERT_TRUE(steps.click(ui::Role::Button, "Play")) << steps.buttons();
  if (desktop.page() == shell::ShellPage::Play)
    ASSERT_TRUE(steps.click(ui::Role::Button, "Local hotseat setup")) << steps.buttons();
  ASSERT_EQ(desktop.page(), shell::ShellPage::Setup);
  ASSERT_TRUE(steps.until_jobs_done()) << "the data job did not answer";
}

// Every text of the next frame's accessibility tree that says something is loading, with the pointer
// off every control so that no hover hint stands in for the page's status.
inline std::vector<std::string> loading_texts(ui_testkit::UiHarness& harness) {
  harness.move_to({1279.0F, 799.0F});
  harness.frames(2);
  std::vector<std::string> found;
  for (const auto& [id, node] : harness.tree().nodes) {
    for (const std::optional<std::string>& text : {node.label, node.value, node.description})
      if (text && text->find("Loading") != std::string::npos) found.push_back(*text);
  }
  return found;
}

}  // namespace zk::frontend_root::test
