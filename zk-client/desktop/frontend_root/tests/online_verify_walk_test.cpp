// "Verify" in the Online section's servers dialog, end to end: two desktops play a network match
// over loopback to its end and the member saves its shared replay, with a copy whose first command
// was moved by a tick. A desktop with the root frame installed and the modern menu shown opens the
// servers dialog from the online root, types each file's path and presses "Verify": the proof runs
// on its worker while the frames go on, and the dialog's status line gives the reproduction for
// the saved replay and the divergence for the changed one. The verifying desktop is a new one over
// the fixture game folder with the match's files. Every socket is on 127.0.0.1 with a
// port the system chooses; every wait is bounded in wall-clock time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "desktop_walk.h"
#include "network_desktops.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/session_setup_rebuild.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online/online_text_field.h"
#include "zk/menu_online_dialogs/online_dialogs.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer_tick/shared_replays.h"
#include "zk/network_replay/shared_replay_desktop.h"
#include "zk/replay/shared_replay.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using namespace std::chrono_literals;

class OnlineVerifyWalk : public ::testing::Test, public multiplayer_tick::test::NetworkDesktops {
 protected:
  void TearDown() override { leave_all(); }
};

TEST_F(OnlineVerifyWalk, VerifyInTheServersDialogProvesASharedReplayWhileFramesGoOn) {
  ASSERT_NO_FATAL_FAILURE(meet());
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_TRUE(frames_until([&] { return member().state().shared_replay.kept.has_value(); }, 120s))
      << host().state().status_text << " / " << member().state().status_text;

  // The member saves the match's replay, and a copy whose first command comes a tick later.
  testkit::GameFolder replays;
  network_replay::SharedReplayDesktop& kept = member().state().shared_replay;
  kept.replay_folder = replays.root();
  const std::shared_ptr<const network_replay::SharedReplaySetupSource> source =
      multiplayer_tick::shared_replay_source(member().desktop->session_setup_rebuild());
  ASSERT_NE(source, nullptr);
  const replay::SharedReplay recorded = kept.kept->shared;
  ASSERT_FALSE(recorded.replay.commands.empty());
  const auto path_of = [&](std::string_view label) {
    return (std::filesystem::path(replays.root()) / (network_replay::shared_replay_file_stem(label) +
                                                     std::string(network_replay::kSharedReplayExtension)))
        .string();
  };
  network_replay::save_shared_replay(kept, *source);
  const std::string saved = path_of(kept.kept->label);
  ASSERT_TRUE(std::filesystem::exists(saved)) << kept.status_line;
  kept.kept->shared.replay.commands.front().tick += 1;
  kept.kept->label += " changed";
  network_replay::save_shared_replay(kept, *source);
  const std::string changed = path_of(kept.kept->label);
  ASSERT_TRUE(std::filesystem::exists(changed)) << kept.status_line;

  // A new desktop over a game folder with the match's files shows the modern menu's Online section through
  // the root frame.
  for (auto& machine : machines) multiplayer::leave_network_session(machine->state());
  testkit::GameFolder game;
  game.add_required_files();
  game.add_match_data(preparation::test::preparation_data());
  testkit::GameFolder user;
  shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
  discovery.user_folder = user.root();
  ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
  const std::unique_ptr<shell::DesktopState> verifier =
      shell::DesktopState::new_desktop(game.root(), discovery);
  shell::DesktopState& desktop = *verifier;
  desktop.set_session_setup_rebuild(std::make_shared<const hotseat::ShellSessionSetupRebuild>());
  install_frontend_root(desktop);
  // Its Online section reaches nothing beyond this machine.
  multiplayer::keep_on_loopback(desktop.own_multiplayer_state());
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  harness.set_app(&desktop);
  shell::testing::DesktopWalk steps(harness, desktop);
  ASSERT_TRUE(steps.until_jobs_done()) << "the desktop's data job did not answer";
  steps.frames(10);
  for (int i = 0; i < 4 && menu::menu_top(desktop.menu()) != menu::MenuScreen::Home; ++i)
    steps.key(ui::Key::Enter);
  ASSERT_EQ(menu::menu_top(desktop.menu()), menu::MenuScreen::Home) << steps.buttons();
  ASSERT_TRUE(steps.click(ui::widget_id_from_key_pair("menu-hub-card", "Online")));
  steps.frames(2);
  ASSERT_EQ(menu::menu_top(desktop.menu()), menu::MenuScreen::Online);
  ASSERT_TRUE(steps.click(ui::widget_id_from_key(menu_online::kOnlineServersKey)));
  steps.frames(40);
  const ui::WidgetId replay_field = menu_online::online_server_field_id(menu_online::kReplayPathField);
  ASSERT_NE(harness.node(replay_field), nullptr) << steps.buttons();

  multiplayer::MultiplayerState& state = desktop.own_multiplayer_state();
  const auto verify = [&](const std::string& path) -> std::string {
    EXPECT_TRUE(steps.click(replay_field));
    harness.push(ui::InputEvent::set_value_text(replay_field, path));
    steps.frames(1);
    EXPECT_TRUE(steps.click(ui::widget_id_from_key(menu_online::kOnlineReplayVerifyKey)));
    EXPECT_EQ(state.status_text, network_replay::kCheckingText);
    // The frames go on while the proof runs on its worker.
    int frames = 0;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (state.shared_replay.check != nullptr && std::chrono::steady_clock::now() < deadline) {
      steps.frames(1);
      ++frames;
      std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(state.shared_replay.check, nullptr) << "the proof did not end";
    EXPECT_GT(frames, 0);
    return state.status_text;
  };
  EXPECT_EQ(verify(saved),
            fmt::format("The shared replay reproduces its recorded result: {} ticks, {} commands.",
                        recorded.result_tick, recorded.replay.commands.size()));
  EXPECT_TRUE(verify(changed).starts_with("This replay does not reproduce its recorded result"))
      << state.status_text;
  harness.set_app(nullptr);
}

}  // namespace
}  // namespace zk::frontend_root
