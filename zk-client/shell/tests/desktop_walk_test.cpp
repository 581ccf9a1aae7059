// The desktop end to end, headless: built on a game folder written by our own writers and a
// temporary user folder, driven whole through the UI test kit by clicks and keys only, and read
// back through the accessibility tree. The modern menu's own screens come first (Welcome while the
// folder is inspected, then the Title and the controls choice); with the original-style pages the
// walk goes Home, Play, Setup, back, Library, an editor and back, Settings and back. The front end's
// page frame, which gives every page its title and Back control, stands in here as a small frame of
// the test; so do the editor and settings pages, which belong to their own groups.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop_walk.h"
#include "zk/platform/thread.h"
#include "zk/preferences/window_record.h"
#include "zk/settings_file/record_storage.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/page_dispatch.h"
#include "zk/shell/shell_pages.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"
#include "zk/ui_testkit/harness.h"

namespace zk::shell::desktop_walk_test {
namespace {

using ui::Role;

// The page frame of the original-style front end as the walk needs it: a Back control that leaves
// the page through the desktop's guarded leave, and the page below.
class StandInPageFrame final : public FrontendRoot {
 public:
  void frontend_root_frame(DesktopState& desktop, ui::Ui& root) override {
    desktop.pump_data_job(root.context());
    if (desktop.offer_modern_menu(root)) return;
    if (desktop.page() != ShellPage::Home &&
        ui::ui_button(root, ui::ButtonParams{.text = ui::widget_text_from_str("Back")}).clicked) {
      desktop.request_leave_page();
    }
    draw_shell_page(desktop, desktop.page() == ShellPage::Home && desktop.asset_store() == nullptr, root);
  }
};

// The pages the shell reaches through `ShellPageServices`, each a labelled control of its own.
class StandInPages final : public ShellPageServices {
 public:
  void settings_page(DesktopState&, ui::Ui& ui) override { ui_testkit::test_button(ui, "Apply settings"); }
  void team_editor_page(DesktopState&, ui::Ui& ui) override { ui_testkit::test_button(ui, "Save team"); }
  void locate_game_row(DesktopState&, ui::Ui& ui, std::optional<ui::Vec2>) override {
    ui_testkit::test_button(ui, "Locate game");
  }
};

// Every control of the frame is a node with a name a reader hears.
void expect_every_control_named(const ui_testkit::UiHarness& harness, std::string_view page) {
  int controls = 0;
  for (const auto& [id, node] : harness.tree().nodes) {
    if (node.role != Role::Button && node.role != Role::CheckBox && node.role != Role::TextInput) continue;
    ++controls;
    EXPECT_FALSE(ui_testkit::node_name(node).empty()) << "an unnamed control on " << page;
  }
  EXPECT_GT(controls, 0) << page;
}

struct WalkRig {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::unique_ptr<DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  // The game-data folder comes from the command line, or with `from_command_line` false the player
  // locates it.
  explicit WalkRig(bool from_command_line = true) {
    ::unsetenv(std::string(kFirstPageVariable).c_str());
    game.add_required_files();
    desktop =
        DesktopState::new_desktop(from_command_line ? std::optional<std::string>(game.root()) : std::nullopt,
                                  DataFolderDiscovery::none());
    desktop->open_window_record(
        *settings_file::open_record_storage(user.root(), settings_file::kWindowRecord));
    desktop->set_frontend_root(std::make_unique<StandInPageFrame>());
    desktop->set_page_services(std::make_unique<StandInPages>());
    harness.set_app(desktop.get());
  }

  void until_inspected() {
    static_cast<void>(shell::testing::frames_until([this] { return !desktop->data_job_running(); },
                                                   [this] { static_cast<void>(harness.frame()); }));
    ASSERT_FALSE(desktop->data_job_running()) << "the inspection did not finish";
    harness.frame();
  }

  // Clicks the control and shows the frame after it.
  void click(std::string_view name) {
    ASSERT_TRUE(harness.click_node(Role::Button, name)) << name << " is not shown";
    harness.frame();
  }
};

TEST(DesktopWalk, TheMenuScreensComeFirstThenThePagesByClicksAndKeys) {
  WalkRig rig(false);
  rig.harness.frame();
  // The Welcome card until the folder is located and inspected.
  EXPECT_NE(rig.harness.find_node(Role::Button, "Locate game\u2026"), nullptr);
  EXPECT_NE(rig.harness.find_node(Role::TextInput, "Type a folder path"), nullptr);
  expect_every_control_named(rig.harness, "Welcome");
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Locate game\u2026"));
  rig.harness.answer_dialog(rig.game.root());
  // The dialog's answer starts the inspection.
  static_cast<void>(shell::testing::frames_until(
      [&] { return rig.desktop->data_job_running() || rig.desktop->asset_store() != nullptr; },
      [&] { static_cast<void>(rig.harness.frame()); }));
  rig.until_inspected();
  ASSERT_NE(rig.desktop->asset_store(), nullptr) << rig.desktop->data_status();
  EXPECT_EQ(rig.desktop->menu().stack, std::vector<menu::MenuScreen>{menu::MenuScreen::Title});
  // Any key leaves the Title for the controls choice.
  rig.harness.key(ui::Key::Space);
  rig.harness.frames(3);
  EXPECT_EQ(menu::menu_top(rig.desktop->menu()), menu::MenuScreen::ControlsChoice);
  expect_every_control_named(rig.harness, "the controls choice");

  // The original-style pages, as the menu preferences' classic choice shows them.
  rig.desktop->set_modern_menu(false);
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->page(), ShellPage::Home);
  expect_every_control_named(rig.harness, "Home");
  for (const std::string_view name : {"Play", "Multiplayer", "Library", "Settings", "Exit", "Help"}) {
    EXPECT_NE(rig.harness.find_node(Role::Button, name), nullptr) << name;
  }

  rig.click("Play");
  EXPECT_EQ(rig.desktop->page(), ShellPage::Play);
  expect_every_control_named(rig.harness, "Play");
  for (const std::string_view name :
       {"Local hotseat setup", "Quick 1 Player", "Computer vs computer", "Missions"}) {
    EXPECT_NE(rig.harness.find_node(Role::Button, name), nullptr) << name;
  }
  // The card left the focus on the local setup: a key opens it.
  EXPECT_EQ(ui::focused_widget(rig.harness.context()),
            rig.harness.find_node_id(Role::Button, "Local hotseat setup"));
  rig.harness.key(ui::Key::Space);
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->page(), ShellPage::Setup);
  // The page is drawn from the frame after the one that changed it.
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(Role::Label, "Local hotseat setup"), nullptr);
  expect_every_control_named(rig.harness, "Setup");
  for (const std::string_view name : {"Use ordinary defaults", "Use preview preset", "Customize match"}) {
    EXPECT_NE(rig.harness.find_node(Role::Button, name), nullptr) << name;
  }

  rig.click("Back");
  EXPECT_EQ(rig.desktop->page(), ShellPage::Play);
  rig.click("Back");
  EXPECT_EQ(rig.desktop->page(), ShellPage::Home);

  rig.click("Library");
  EXPECT_EQ(rig.desktop->page(), ShellPage::Library);
  expect_every_control_named(rig.harness, "Library");
  for (const std::string_view name :
       {"Teams", "Options schemes", "Weapon schemes", "Terrain", "Sound banks", "Resource viewer"}) {
    EXPECT_NE(rig.harness.find_node(Role::Button, name), nullptr) << name;
  }
  rig.click("Teams");
  EXPECT_EQ(rig.desktop->page(), ShellPage::LibraryEditor);
  EXPECT_EQ(rig.desktop->shell().sub_page, static_cast<std::uint8_t>(EditorKind::Teams));
  expect_every_control_named(rig.harness, "the team editor");
  EXPECT_NE(rig.harness.find_node(Role::Button, "Save team"), nullptr);
  rig.click("Back");
  EXPECT_EQ(rig.desktop->page(), ShellPage::Library);
  // The focus comes back to the section that opened the editor.
  rig.harness.frame();
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), rig.harness.find_node_id(Role::Button, "Teams"));

  // The scheme editors are the modern scheme editor page: a new default options document is
  // edited, applied and committed, which leaves the page.
  rig.click("Options schemes");
  EXPECT_EQ(rig.desktop->page(), ShellPage::LibraryEditor);
  EXPECT_EQ(rig.desktop->shell().sub_page, static_cast<std::uint8_t>(EditorKind::Options));
  expect_every_control_named(rig.harness, "the options scheme editor");
  EXPECT_NE(rig.harness.find_node(Role::Button, "Load option scheme"), nullptr);
  rig.click("New frontend default options");
  // Opening the editor may have started the saved library's load; Apply waits for it to end.
  rig.until_inspected();
  ASSERT_NE(rig.harness.find_node(Role::Button, "Apply option changes"), nullptr);
  expect_every_control_named(rig.harness, "the options scheme editor with a document");
  // Apply is below the raw words, out of the window's view: a reader's click reaches it.
  ASSERT_TRUE(rig.harness.act_on_node(Role::Button, "Apply option changes", ui::kActionClick));
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->page(), ShellPage::Library);
  rig.click("Weapon schemes");
  EXPECT_EQ(rig.desktop->shell().sub_page, static_cast<std::uint8_t>(EditorKind::Weapons));
  EXPECT_NE(rig.harness.find_node(Role::Button, "Load weapon scheme"), nullptr);
  EXPECT_NE(rig.harness.find_node(Role::Label, "Weapon schemes"), nullptr);
  rig.click("Back");
  EXPECT_EQ(rig.desktop->page(), ShellPage::Library);
  rig.click("Back");
  EXPECT_EQ(rig.desktop->page(), ShellPage::Home);
  // And on Home to the Library card.
  rig.harness.frame();
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), rig.harness.find_node_id(Role::Button, "Library"));

  rig.click("Settings");
  EXPECT_EQ(rig.desktop->page(), ShellPage::Settings);
  EXPECT_NE(rig.harness.find_node(Role::Button, "Apply settings"), nullptr);
  rig.click("Back");
  EXPECT_EQ(rig.desktop->page(), ShellPage::Home);
  EXPECT_EQ(rig.desktop->shell().last_home_destination, kHomeSettings);
}

TEST(DesktopWalk, WithoutGameDataHomeAsksForTheFolder) {
  WalkRig rig;
  const auto desktop = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  desktop->set_frontend_root(std::make_unique<StandInPageFrame>());
  desktop->set_page_services(std::make_unique<StandInPages>());
  desktop->set_modern_menu(false);
  rig.harness.set_app(desktop.get());
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(Role::Label, "Set up game data"), nullptr);
  EXPECT_NE(rig.harness.find_node(Role::Button, "Locate game"), nullptr);
  EXPECT_EQ(rig.harness.find_node(Role::Button, "Play"), nullptr);
  expect_every_control_named(rig.harness, "the set-up Home");
}

// The runner's report of a window of this size.
ui::FrameEnvironment window_of(std::uint32_t width, std::uint32_t height, bool maximized = false) {
  return ui::FrameEnvironment{
      .geometry = ui::WindowGeometry{.width = width, .height = height, .maximized = maximized}};
}

TEST(DesktopWalk, ResizingWritesTheWindowRecordOnceAfterTheLastChange) {
  WalkRig rig;
  const std::filesystem::path record = std::filesystem::path(rig.user.root()) / "window-v1.conf";
  std::filesystem::file_time_type written{};
  int writes = 0;
  const auto note_write = [&] {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(record, error);
    if (!error && time != written) {
      written = time;
      ++writes;
    }
  };
  // Two seconds of dragging the edge, a new size every 20 ms: nothing is written meanwhile.
  const auto start = std::chrono::steady_clock::now();
  std::uint32_t width = 1000;
  // Taken before the frame that brings the last size, so that the desktop's own quiet time, which
  // starts within that frame, cannot begin earlier than this.
  auto last_change = start;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
    rig.harness.set_environment(window_of(++width, 700));
    last_change = std::chrono::steady_clock::now();
    rig.harness.frame();
    note_write();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(writes, 0);
  // A size out of range, 479 x 800, is ignored.
  rig.harness.set_environment(window_of(479, 800));
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->window_geometry().current().width, width);
  while (writes == 0 && std::chrono::steady_clock::now() - last_change < std::chrono::seconds(2)) {
    rig.harness.frame();
    note_write();
    if (writes == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto waited = std::chrono::steady_clock::now() - last_change;
  ASSERT_EQ(writes, 1);
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_EQ(rig.desktop->window_geometry().saved()->width, width);
  rig.harness.frames(5);
  note_write();
  EXPECT_EQ(writes, 1);
  // Maximizing writes at once and keeps the last unmaximized size.
  rig.harness.set_environment(window_of(3000, 2000, true));
  rig.harness.frame();
  EXPECT_TRUE(rig.desktop->window_geometry().saved()->maximized);
  EXPECT_EQ(rig.desktop->window_geometry().saved()->width, width);
}

TEST(DesktopWalk, APendingWindowSaveIsWrittenWhenTheFocusGoesOrTheDesktopIsDropped) {
  WalkRig rig;
  rig.harness.set_environment(window_of(900, 600));
  rig.harness.frame();
  EXPECT_TRUE(rig.desktop->window_geometry().pending());
  rig.harness.push(ui::InputEvent::window_focus(false));
  rig.harness.frame();
  EXPECT_FALSE(rig.desktop->window_geometry().pending());
  EXPECT_EQ(rig.desktop->window_geometry().saved()->width, 900U);

  rig.harness.set_environment(window_of(950, 600));
  rig.harness.frame();
  rig.harness.set_app(nullptr);
  rig.desktop.reset();
  auto reread = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  reread->open_window_record(
      *settings_file::open_record_storage(rig.user.root(), settings_file::kWindowRecord));
  EXPECT_EQ(reread->window_geometry().current().width, 950U);
  EXPECT_EQ(reread->window_geometry().current().height, 600U);
}

// The shared wait runs frames only while the work it waits for is not done: it waits for a running
// worker's own end instead of framing through it, stops as soon as a frame makes the work done, and
// gives up at its bound when the work never ends.
TEST(DesktopWalkSteps, FramesUntilWaitsForTheWorkersEndAndGivesUpAtItsBound) {
  std::atomic<bool> done{false};
  int frames = 0;
  const auto frame = [&frames] { ++frames; };
  ASSERT_TRUE(platform::start_detached_thread("zk-walk-steps-test", [&done] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                done = true;
              }).has_value());
  EXPECT_TRUE(shell::testing::frames_until([&done] { return done.load(); }, frame));
  EXPECT_LE(frames, 1) << "the wait framed while the worker ran";

  frames = 0;
  EXPECT_TRUE(shell::testing::frames_until([&frames] { return frames == 3; }, frame));
  EXPECT_EQ(frames, 3);

  frames = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(shell::testing::frames_until([] { return false; }, frame, std::chrono::milliseconds(50)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_GE(frames, 1);
}

}  // namespace
}  // namespace zk::shell::desktop_walk_test
