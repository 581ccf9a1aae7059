// The hub's destinations over the shell state, and the demonstration's terrain shape seed.
#include "zk/shell/home_destinations.h"

#include <gtest/gtest.h>

#include "fake_app_model.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"

namespace zk::shell {
namespace {

TEST(HomeDestinations, PlayOpensTheLocalSetupFromHomeOnly) {
  ShellState shell(std::make_unique<testing::FakeAppModel>());
  PageFocusRequests focus;
  std::vector<menu::MenuRootEvent> events;
  shell.seed_error = "old";
  open_menu_destination(shell, focus, events, kMenuDestinationPlay);
  EXPECT_EQ(shell.page, ShellPage::Setup);
  EXPECT_EQ(shell.last_home_destination, kHomePlay);
  EXPECT_EQ(shell.seed_error, std::nullopt);
  EXPECT_TRUE(focus.play_setup);
  EXPECT_TRUE(events.empty());

  // On the Library page nothing happens.
  ShellState library(std::make_unique<testing::FakeAppModel>());
  ASSERT_TRUE(open_home_destination(library, kHomeLibrary));
  PageFocusRequests untouched;
  open_menu_destination(library, untouched, events, kMenuDestinationPlay);
  EXPECT_EQ(library.page, ShellPage::Library);
  EXPECT_FALSE(untouched.play_setup);
}

TEST(HomeDestinations, OnlineOpensTheMultiplayerPage) {
  ShellState shell(std::make_unique<testing::FakeAppModel>());
  PageFocusRequests focus;
  std::vector<menu::MenuRootEvent> events;
  open_menu_destination(shell, focus, events, kMenuDestinationOnline);
  EXPECT_EQ(shell.page, ShellPage::Multiplayer);
  EXPECT_EQ(shell.last_home_destination, kHomeMultiplayer);
  EXPECT_EQ(shell.app->screen(), AppScreen::Multiplayer);
}

TEST(HomeDestinations, TheOtherCardsAreQueuedForTheMenu) {
  ShellState shell(std::make_unique<testing::FakeAppModel>());
  ASSERT_TRUE(open_home_destination(shell, kHomeLibrary));
  PageFocusRequests focus;
  std::vector<menu::MenuRootEvent> events;
  for (const std::uint8_t code :
       {kMenuDestinationTeams, kMenuDestinationMissions, kMenuDestinationWorkshop, kMenuDestinationSettings})
    open_menu_destination(shell, focus, events, code);
  const std::vector<menu::MenuRootEvent> expected = {{menu::MenuRootEventKind::Push, 7},
                                                     {menu::MenuRootEventKind::Push, 6},
                                                     {menu::MenuRootEventKind::Push, 8},
                                                     {menu::MenuRootEventKind::Push, 9}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(static_cast<std::uint8_t>(menu::MenuRootEventKind::Push), 0);
  EXPECT_EQ(shell.page, ShellPage::Library);
}

TEST(HomeDestinations, TheDemonstrationShapeSeed) {
  EXPECT_EQ(demonstration_shape_seed(0), 146'855'836u);
  EXPECT_EQ(demonstration_shape_seed(1), 1'226'606'285u);
}

}  // namespace
}  // namespace zk::shell
