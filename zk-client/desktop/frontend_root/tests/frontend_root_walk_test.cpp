// A new user's way in, headless: the desktop over a game folder written by our own writers, with the
// root frame installed as the program installs it, driven by keys and clicks through the UI test kit
// and read back through the accessibility tree: the Title, the controls choice, the hub, the
// original-style home page (with the classic choice) with its ten entries, and Exit with its
// confirmation. A save that is still running at
// Yes is finished before the window closes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "desktop_walk.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_ui/exit_confirmation.h"
#include "zk/menu/menu_root.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using shell::DesktopState;
using shell::ShellPage;
using ui::Role;

constexpr std::uint64_t kSavedRecord = 7;

struct WalkRig {
  testkit::GameFolder game;
  std::unique_ptr<DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  WalkRig() {
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    game.add_required_files();
    desktop = DesktopState::new_desktop(game.root(), shell::DataFolderDiscovery::none());
    install_frontend_root(*desktop);
    harness.set_app(desktop.get());
  }

  void until_inspected() {
    static_cast<void>(shell::testing::frames_until([this] { return !desktop->data_job_running(); },
                                                   [this] { static_cast<void>(harness.frame()); }));
    ASSERT_FALSE(desktop->data_job_running()) << "the inspection did not finish";
    harness.frame();
  }
  void key(ui::Key key, int frames = 3) {
    harness.key(key);
    harness.frames(frames);
  }
  [[nodiscard]] const ui::AccessNode* node(Role role, std::string_view name) const {
    return harness.find_node(role, name);
  }
  [[nodiscard]] bool focused(Role role, std::string_view name) const {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    return id && ui::focused_widget(harness.context()) == id;
  }
  // The button whose accessible name begins with `prefix`, as the cards name themselves with their
  // description.
  [[nodiscard]] std::optional<ui::WidgetId> button_starting(std::string_view prefix) const {
    for (const auto& [id, shown] : harness.tree().nodes) {
      if (shown.role == Role::Button && ui_testkit::node_name(shown).starts_with(prefix)) return id;
    }
    return std::nullopt;
  }
  // Runs a frame; true when it asked the window to close.
  bool frame_closes() {
    const ui::FrameOutput& out = harness.frame();
    for (const auto& [viewport, output] : out.viewport_outputs) {
      for (const ui::PlatformCommand& command : output.commands) {
        if (std::holds_alternative<ui::CommandClose>(command)) return true;
      }
    }
    return false;
  }

  // From the Title through the controls choice to the home page.
  void walk_to_home() {
    harness.frame();
    until_inspected();
    ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
    for (int i = 0; i < 200 && node(Role::Button, "Press any button") == nullptr; ++i) harness.frame();
    ASSERT_NE(node(Role::Button, "Press any button"), nullptr) << "the Title";
    key(ui::Key::Enter);
    ASSERT_EQ(menu::menu_top(desktop->menu()), menu::MenuScreen::ControlsChoice);
    // The Classic card is offered first and holds the menu's focus.
    const std::optional<ui::WidgetId> classic = button_starting("Classic controls.");
    ASSERT_TRUE(classic.has_value());
    EXPECT_EQ(desktop->menu().ui.focus.focused, classic);
    EXPECT_TRUE(button_starting("Modern controls.").has_value());
    key(ui::Key::Enter);
    ASSERT_EQ(menu::menu_top(desktop->menu()), menu::MenuScreen::Home);
    ASSERT_EQ(desktop->page(), ShellPage::Home);
  }
};

TEST(RootFrameWalk, FromTheTitleAKeyAndTheControlsChoiceLeadToTheHomePageWhoseExitAsks) {
  WalkRig rig;
  rig.walk_to_home();
  // The modern menu's hub is Home now; the original-style home page shows with the classic choice.
  rig.desktop->set_modern_menu(false);
  rig.harness.frames(2);
  for (const std::string_view entry : {"Play", "Multiplayer", "Settings", "Credits", "Help", "Quick 2 Player",
                                       "Quick 1 Player", "Computer vs computer", "Library", "Exit"}) {
    const ui::AccessNode* shown = rig.node(Role::Button, entry);
    ASSERT_NE(shown, nullptr) << entry;
  }
  EXPECT_NE(rig.node(Role::Label, "Tumbets2"), nullptr) << "the caption's built-in text";
  EXPECT_EQ(rig.node(Role::Button, "Press any button"), nullptr) << "the menu no longer draws";

  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Exit"));
  rig.harness.frames(2);
  EXPECT_NE(rig.node(Role::Label, frontend_ui::kExitQuestion), nullptr);
  ASSERT_NE(rig.node(Role::Button, "No"), nullptr);
  EXPECT_TRUE(rig.focused(Role::Button, "Yes")) << "the default button holds the focus";
  // Escape refuses and gives the focus back to Exit.
  rig.key(ui::Key::Escape, 2);
  EXPECT_EQ(rig.node(Role::Label, frontend_ui::kExitQuestion), nullptr);
  EXPECT_TRUE(rig.focused(Role::Button, "Exit"));
  EXPECT_EQ(rig.desktop->page(), ShellPage::Home);

  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Exit"));
  rig.harness.frames(2);
  rig.harness.key(ui::Key::Enter);
  bool closed = false;
  for (int i = 0; i < 120 && !closed; ++i) closed = rig.frame_closes();
  EXPECT_TRUE(closed) << "Yes closes the window after the closing period";
}

TEST(RootFrameWalk, ASaveRunningAtYesFinishesBeforeTheWindowCloses) {
  WalkRig rig;
  rig.walk_to_home();
  rig.desktop->set_modern_menu(false);
  rig.harness.frames(2);
  // The missions' progress is being written on the data worker until the test lets it finish.
  auto release = std::make_shared<std::atomic<bool>>(false);
  rig.desktop->note_mission_job(data_source::MissionJob{.kind = data_source::MissionJob::Kind::ProgressSave,
                                                        .record_identity = kSavedRecord});
  data_source::DataSourceState& data = rig.desktop->edit_data_source();
  ASSERT_TRUE(data_source::data_inspection_job_start(data.slot, [release](
                                                                    const data_source::DataJobContext&) {
    while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return data_source::DataJobMessage{data_source::MissionProgressSaved{.record_identity = kSavedRecord}};
  }));

  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Exit"));
  rig.harness.frames(2);
  ASSERT_TRUE(rig.focused(Role::Button, "Yes"));
  rig.harness.key(ui::Key::Enter);
  // A whole second of frames, well past the closing period: the window waits for the save.
  for (int i = 0; i < 60; ++i) ASSERT_FALSE(rig.frame_closes()) << "frame " << i;
  EXPECT_TRUE(rig.desktop->data_job_running());
  EXPECT_FALSE(rig.desktop->cancel_requested()) << "a save is never cancelled";

  release->store(true);
  // The save's worker ends; the frame after it closes the window.
  bool closed = false;
  static_cast<void>(
      shell::testing::frames_until([&closed] { return closed; }, [&] { closed = rig.frame_closes(); }));
  ASSERT_TRUE(closed);
  EXPECT_EQ(rig.desktop->data().mission_status(), "Mission progress saved.");
}

}  // namespace
}  // namespace zk::frontend_root

namespace zk::frontend_root {
namespace {

// Where no desktop dialog can be shown, "Locate game…" says so and points at the path field, in
// both front ends, instead of reporting a cancel; the folder in use stays open.
TEST(RootFrameWalk, LocateGameWithoutADesktopDialogSaysTheDialogCouldNotOpen) {
  constexpr std::string_view kCouldNotOpen =
      "The folder dialog could not open on this desktop. Type the game folder's path in the folder "
      "field instead.";
  WalkRig rig;
  rig.walk_to_home();
  if (::testing::Test::HasFatalFailure()) return;
  const std::optional<std::string> folder = rig.desktop->data().data_folder();
  const auto locate_without_a_dialog = [&](std::string_view front_end) {
    const std::optional<ui::WidgetId> locate = rig.harness.find_node_id(Role::Button, "Locate game\u2026");
    ASSERT_TRUE(locate.has_value()) << front_end;
    const ui::AccessNode* button = rig.harness.node(*locate);
    ASSERT_TRUE(button != nullptr && button->bounds.has_value()) << front_end;
    // A page taller than the window is scrolled with the wheel until the button is well inside the
    // view: the page frame keeps the bottom of its region for its Back and Exit row, and its content's
    // view ends above that row, so a button lower down is drawn clipped and out of reach although its
    // node's bounds lie inside the window.
    rig.harness.move_to({640.0F, 400.0F});
    for (int i = 0; i < 40 && (*button->bounds)[3] > 700.0; ++i) {
      rig.harness.wheel({0.0F, -120.0F});
      rig.harness.frame();
      button = rig.harness.node(*locate);
      ASSERT_TRUE(button != nullptr && button->bounds.has_value()) << front_end;
    }
    const auto& b = *button->bounds;
    // A press and its release in frames of their own, as a player's click comes.
    rig.harness.move_to({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    rig.harness.press();
    rig.harness.frame();
    rig.harness.release();
    rig.harness.frames(2);
    ASSERT_TRUE(rig.desktop->folder_picker_open())
        << front_end << ": " << rig.desktop->data_status() << " job " << rig.desktop->data_job_running()
        << " disabled " << button->disabled << " at " << b[0] << "," << b[1] << "," << b[2] << "," << b[3];
    rig.harness.answer_dialog_unavailable();
    rig.harness.frames(3);
    EXPECT_FALSE(rig.desktop->folder_picker_open()) << front_end;
    EXPECT_EQ(rig.desktop->data_status(), kCouldNotOpen) << front_end;
    EXPECT_EQ(rig.desktop->data().data_folder(), folder) << front_end;
    EXPECT_NE(rig.desktop->asset_store(), nullptr) << front_end;
    EXPECT_FALSE(rig.desktop->data_job_running()) << front_end;
  };

  // The modern Settings screen's Game data tab.
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Settings: Audio \u00B7 Video \u00B7 Controls"));
  rig.harness.frames(30);
  ASSERT_EQ(menu::menu_top(rig.desktop->menu()), menu::MenuScreen::Settings);
  ASSERT_TRUE(rig.harness.click_node(Role::RadioButton, "Game data"));
  rig.harness.frames(3);
  locate_without_a_dialog("modern");
  if (::testing::Test::HasFatalFailure()) return;

  // The original-style settings page, reached from its home page.
  rig.key(ui::Key::Escape);
  rig.desktop->set_modern_menu(false);
  rig.harness.frames(2);
  ASSERT_EQ(rig.desktop->page(), ShellPage::Home);
  ASSERT_TRUE(rig.harness.click_node(Role::Button, "Settings"));
  rig.harness.frames(3);
  ASSERT_EQ(rig.desktop->page(), ShellPage::Settings);
  locate_without_a_dialog("classic");
}

}  // namespace
}  // namespace zk::frontend_root
