// What a new user meets in the first hour, end to end, headless through the UI test kit over the
// program's desktop with the root frame installed as the program installs it: a game folder of the
// three required files and a team file of three teams (no missions, no earlier-game artwork) and a
// user folder of the test's own, walked from the title by keys and pointer as a person would.
// "Classic menus" leads to the original-style pages, whose settings page (the shell's, without the
// artwork) offers "Modern menus" back, before and after a restart; one human team makes the Play
// page's start and its footer prompt both read "Missions"; the controls chosen on the first run are
// the ones the Controls tab shows in force; and a mission whose files the folder lacks has a
// disabled Play button that says why and starts no job, while the original-style missions page
// answers its start with the missing file's sentence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "team_library_file.h"
#include "desktop_walk.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/menu/menu_root.h"
#include "zk/preferences/menu_record.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using ui::Key;
using ui::Role;

struct FirstHourWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  std::optional<shell::testing::DesktopWalk> steps;

  FirstHourWalk() {
    game.add_required_files();
    game.add_file("Teams/ZKTEAM.st1", testing::teams_pool_file({"Red Rockets", "Blue Moons", "Green Giants"}));
    start();
  }
  FirstHourWalk(const FirstHourWalk&) = delete;
  FirstHourWalk& operator=(const FirstHourWalk&) = delete;
  ~FirstHourWalk() {
    harness.set_app(nullptr);
    steps.reset();
    desktop.reset();
  }

  // The program (re)started over the same folders, once the game-data folder's inspection is done.
  void start() {
    harness.set_app(nullptr);
    steps.reset();
    desktop.reset();
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    install_frontend_root(*desktop);
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop);
    until_jobs_done();
  }
  void until_jobs_done() { ASSERT_TRUE(steps->until_jobs_done()) << "the data job did not answer"; }
  void key(Key k) { steps->key(k); }
  void click(ui::WidgetId id) { ASSERT_TRUE(steps->click(id)); }
  void click(Role role, std::string_view name) { ASSERT_TRUE(steps->click(role, name)) << name; }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop->menu()); }
  [[nodiscard]] std::string focused() const { return steps->focused(); }
  // From the title to the hub by Enter: the title, then the controls choice takes its first card.
  void open_hub() {
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home);
  }
  void open_settings_card() {
    click(ui::widget_id_from_key_pair("menu-hub-card", "Settings"));
    harness.frames(30);
    ASSERT_EQ(top(), MenuScreen::Settings);
  }
  // Whether the footer's prompt bar shows this entry, which reads with its key first ("F1 Start
  // battle").
  [[nodiscard]] bool footer_shows(std::string_view entry) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role == Role::Button && node.label == std::string(entry)) return true;
    return false;
  }
  [[nodiscard]] std::string buttons() const { return steps->buttons(); }
};

// The way into the original-style pages is also the way back, on the settings page those pages
// show without the earlier game's artwork, and it survives a restart both ways.
TEST(FirstHourWalk, ClassicMenusComeBackFromTheClassicSettingsPage) {
  FirstHourWalk w;
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  w.open_hub();
  w.open_settings_card();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  w.key(Key::E);
  ASSERT_NE(w.harness.find_node(Role::CheckBox, "Classic menus"), nullptr) << "the Display tab";
  w.click(Role::CheckBox, "Classic menus");
  EXPECT_FALSE(w.desktop->menu().modern);
  EXPECT_TRUE(w.desktop->menu_preferences().classic);

  // The original-style Home in the page frame, and its Settings card.
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Home);
  w.click(Role::Button, "Settings");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Settings);
  const ui::AccessNode* back = w.harness.find_node(Role::CheckBox, "Modern menus");
  ASSERT_NE(back, nullptr) << "the classic settings page offers the way back";
  EXPECT_EQ(back->toggled, std::optional<bool>(false));
  EXPECT_EQ(back->description,
            std::optional<std::string>("Use the full-window menus instead of the original pages."));

  // Turned on, the modern menus take over at once, on their Settings screen as it was left.
  w.click(Role::CheckBox, "Modern menus");
  EXPECT_TRUE(w.desktop->menu().modern);
  EXPECT_FALSE(w.desktop->menu_preferences().classic);
  w.harness.frames(3);
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home);
  EXPECT_EQ(w.top(), MenuScreen::Settings);
  EXPECT_NE(w.harness.find_node(Role::CheckBox, "Classic menus"), nullptr);

  // Classic again, and a restart keeps it; the way back is still offered, and taken it is kept too.
  w.click(Role::CheckBox, "Classic menus");
  ASSERT_FALSE(w.desktop->menu().modern);
  w.start();
  EXPECT_FALSE(w.desktop->menu().modern);
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Home);
  w.click(Role::Button, "Settings");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Settings);
  w.click(Role::CheckBox, "Modern menus");
  EXPECT_TRUE(w.desktop->menu().modern);
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Home);
  w.start();
  EXPECT_TRUE(w.desktop->menu().modern);
  EXPECT_FALSE(w.desktop->menu_preferences().classic);
}

// One human team: the start button and the footer's prompt for the key that starts both say
// "Missions", and the key opens them. The folder has no missions: the first mission's Play button
// is disabled, says why when pressed, and no preparation is asked for.
TEST(FirstHourWalk, OneHumanTeamNamesMissionsAndAMissionWithoutFilesSaysWhy) {
  FirstHourWalk w;
  w.open_hub();
  w.click(ui::widget_id_from_key_pair("menu-hub-card", "Play"));
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Play);
  EXPECT_TRUE(w.footer_shows("F1 Start battle"));
  // The battle's teams go by their remove badges, then the first team of the pool comes back
  // through the add card's picker.
  for (int i = 0; i < 6; ++i) {
    std::optional<ui::WidgetId> badge;
    for (const auto& [id, node] : w.harness.tree().nodes)
      if (node.role == Role::Button && node.label && node.label->starts_with("Remove ")) badge = id;
    if (!badge) break;
    w.click(*badge);
  }
  w.click(Role::Button, "Add team");
  w.key(Key::Enter);
  ASSERT_NE(w.harness.find_node(Role::Button, "Missions"), nullptr) << w.buttons();
  EXPECT_TRUE(w.footer_shows("F1 Missions"));
  EXPECT_FALSE(w.footer_shows("F1 Start battle"));

  w.key(Key::F1);
  w.until_jobs_done();
  ASSERT_EQ(w.top(), MenuScreen::Missions);
  const ui::AccessNode* play = w.harness.find_node(Role::Button, "Play mission");
  ASSERT_NE(play, nullptr);
  EXPECT_TRUE(play->disabled);
  // Long after the selection settled, nothing was asked of the data job.
  w.harness.advance_time(2.0);
  w.harness.frames(5);
  EXPECT_TRUE(w.desktop->data().slot.empty());
  w.click(Role::Button, "Play mission");
  EXPECT_EQ(w.desktop->menu().ui.notice.title, "Mission files missing");
  EXPECT_EQ(w.desktop->menu().ui.notice.message,
            "Mission 1 can't be played: Data/Mission/1/MISSION.DAT is missing from the game-data folder or "
            "can't be read. Choose a complete game-data folder in Settings.");
  EXPECT_TRUE(w.desktop->data().slot.empty());
}

// The original-style pages on the same folder: their missions page answers "Start mission 1" with
// the asset store's sentence for the missing file, shown on the page, and no job is left running.
TEST(FirstHourWalk, TheOriginalStyleMissionsSayWhichFileIsMissing) {
  FirstHourWalk w;
  w.desktop->set_modern_menu(false);
  w.harness.frames(2);
  w.click(Role::Button, "Play");
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Play);
  w.click(Role::Button, "Missions");
  w.until_jobs_done();
  const ui::AccessNode* start = w.harness.find_node(Role::Button, "Start mission 1");
  ASSERT_NE(start, nullptr) << w.buttons();
  w.click(Role::Button, "Start mission 1");
  w.until_jobs_done();
  constexpr std::string_view kMissing =
      "Missing asset \"Data/Mission/1/MISSION.DAT\"; check the selected data folder";
  EXPECT_EQ(w.desktop->data().mission_status(), kMissing);
  bool shown = false;
  for (const auto& [id, node] : w.harness.tree().nodes)
    shown = shown || node.value == std::string(kMissing) || node.label == std::string(kMissing);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(w.desktop->data().slot.empty());
}

// The controls choice of the first run takes Classic by Enter; the Controls tab then shows Classic
// in force and focuses it, and choosing Modern moves the mark.
TEST(FirstHourWalk, TheControlsTabShowsTheControlsChosenOnTheFirstRun) {
  FirstHourWalk w;
  w.open_hub();
  w.open_settings_card();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  for (int i = 0; i < 3; ++i) w.key(Key::E);
  const ui::WidgetId modern = ui::widget_id_from_key_byte("menu-settings-preset", 0);
  const ui::WidgetId classic = ui::widget_id_from_key_byte("menu-settings-preset", 1);
  ASSERT_NE(w.harness.node(classic), nullptr) << "the Controls tab";
  EXPECT_EQ(w.harness.node(classic)->toggled, std::optional<bool>(true));
  EXPECT_EQ(w.harness.node(modern)->toggled, std::optional<bool>(false));
  EXPECT_EQ(w.focused(), "Classic controls");
  w.click(modern);
  EXPECT_EQ(w.harness.node(modern)->toggled, std::optional<bool>(true));
  EXPECT_EQ(w.harness.node(classic)->toggled, std::optional<bool>(false));
}

}  // namespace
}  // namespace zk::frontend_root
