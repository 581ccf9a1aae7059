// The Options tab's "Verify replay" on real desktops: a network match played over loopback to its
// end leaves its shared replay, which is saved and then proven from the typed path on another
// desktop's worker, the answer reaching the status line through the frames' poll; and every file
// or desktop that cannot be proven says why at once, starting no proof.
#include "zk/multiplayer_tick/shared_replays.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "network_desktops.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/network_replay/shared_replay_desktop.h"

namespace zk::multiplayer_tick {
namespace {

using namespace test;

class SharedReplaysTest : public ::testing::Test, public NetworkDesktops {
 protected:
  void TearDown() override { leave_all(); }
};

TEST_F(SharedReplaysTest, AMatchsSavedReplayIsProvenFromItsTypedPath) {
  ASSERT_NO_FATAL_FAILURE(meet());
  ASSERT_NO_FATAL_FAILURE(go());
  ASSERT_TRUE(frames_until([&] { return member().state().shared_replay.kept.has_value(); }, 120s))
      << host().state().status_text << " / " << member().state().status_text;

  // The member saves the match's replay into a folder of its own.
  testkit::GameFolder replays;
  network_replay::SharedReplayDesktop& kept = member().state().shared_replay;
  kept.replay_folder = replays.root();
  const std::shared_ptr<const network_replay::SharedReplaySetupSource> source =
      shared_replay_source(member().desktop->session_setup_rebuild());
  ASSERT_NE(source, nullptr);
  network_replay::save_shared_replay(kept, *source);
  ASSERT_TRUE(kept.status_line.starts_with("Saved the shared replay to ")) << kept.status_line;
  const std::string path =
      (std::filesystem::path(replays.root()) / (network_replay::shared_replay_file_stem(kept.kept->label) +
                                                std::string(network_replay::kSharedReplayExtension)))
          .string();
  ASSERT_TRUE(std::filesystem::exists(path));

  // The host, back on the multiplayer screen's tabs, proves it from the typed path against its own
  // game data.
  for (auto& machine : machines) multiplayer::leave_network_session(machine->state());
  MultiplayerState& host_state = host().state();
  host_state.drafts.replay_path_text = "  " + path + " ";
  verify_shared_replay(*host().desktop);
  EXPECT_EQ(host_state.status_text, network_replay::kCheckingText);
  ASSERT_NE(host_state.shared_replay.check, nullptr);
  verify_shared_replay(*host().desktop);
  EXPECT_EQ(host_state.status_text, network_replay::kStillCheckingText) << "one proof at a time";
  ASSERT_TRUE(frames_until([&] { return host_state.shared_replay.check == nullptr; }, 120s))
      << host_state.status_text;
  EXPECT_EQ(host_state.status_text,
            fmt::format("The shared replay reproduces its recorded result: {} ticks, {} commands.",
                        kept.kept->shared.result_tick, kept.kept->shared.replay.commands.size()));
  EXPECT_EQ(host_state.shared_replay.status_line, host_state.status_text);
}

// Each desktop or file that cannot be proven: its sentence at once, and no proof started.
TEST_F(SharedReplaysTest, WhatCannotBeProvenSaysWhyAtOnce) {
  add_machines();
  DesktopMachine& machine = host();
  testkit::GameFolder files;
  files.add_file("garbage.zksr", "not a replay at all");
  const std::string garbage = files.path("garbage.zksr");
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string path;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"no path", [] {}, "   ", std::string(network_replay::kTypePathText)},
      {"no file", [] {}, files.path("missing.zksr"),
       fmt::format("Could not open {}: No such file or directory", files.path("missing.zksr"))},
      {"no game data",
       [&] {
         data_source::test_support::open_folder_fields(machine.desktop->edit_data_source())
             .asset_store.reset();
       },
       garbage, std::string(network_replay::kChooseGameDataText)},
      {"no rebuild", [&] { machine.desktop->set_session_setup_rebuild(nullptr); }, garbage,
       std::string(shell::kNoSessionSetupRebuildText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    machine.state().drafts.replay_path_text = c.path;
    verify_shared_replay(*machine.desktop);
    EXPECT_EQ(machine.state().status_text, c.status);
    EXPECT_EQ(machine.state().shared_replay.check, nullptr);
  }
}

TEST_F(SharedReplaysTest, AFileThatIsNoReplayIsRefusedByItsDecoder) {
  add_machines();
  DesktopMachine& machine = host();
  machine.folder.add_file("garbage.zksr", "not a replay at all");
  machine.state().drafts.replay_path_text = machine.folder.path("garbage.zksr");
  verify_shared_replay(*machine.desktop);
  EXPECT_TRUE(machine.state().status_text.starts_with("This is not a valid shared replay ("))
      << machine.state().status_text;
  EXPECT_EQ(machine.state().shared_replay.check, nullptr);
  // The poll leaves a refusal on the status line as it is.
  machine.frame();
  EXPECT_TRUE(machine.state().status_text.starts_with("This is not a valid shared replay ("));
}

}  // namespace
}  // namespace zk::multiplayer_tick
