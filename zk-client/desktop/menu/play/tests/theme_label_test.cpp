// The name the Play page shows for a terrain theme without a catalogue title: the folder's own name
// (the catalogue's titles are checked with the menu's theme lookup).

#include <gtest/gtest.h>

#include "zk/menu/menu_root.h"
#include "zk/menu_play/play_page.h"

namespace zk::menu_play {
namespace {

TEST(ThemeLabel, WithoutACatalogueTitleTheFolderNamesTheTheme) {
  const menu::MenuState state = menu::new_menu_state(menu::MenuStart{});
  EXPECT_EQ(theme_label(state, "Data/LEVEL/-arctic_ice"), "Arctic Ice");
  EXPECT_EQ(theme_label(state, "Data\\LEVEL\\dark-cave"), "Dark Cave");
}

}  // namespace
}  // namespace zk::menu_play
