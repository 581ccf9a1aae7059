// The host's trial and the Setup check as the desktop's workers run them: each prepares the Setup's
// match from its own share of the game data and the rebuild (the trial also builds its runtime),
// answers the team controls or passes, and gives the sentence of the step that failed; without game
// data there is no service. A service keeps working after the desktop let go of its folder, and
// many run at once on their own threads over the same shares.
#include "zk/multiplayer_tick/worker_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "network_desktops.h"

namespace zk::multiplayer_tick {
namespace {

using namespace test;

struct WorkerRig {
  platform::ManualClock clock;
  DesktopMachine machine{"Hostess", clock};
};

TEST(WorkerServices, WithoutGameDataThereIsNoService) {
  WorkerRig rig;
  rig.machine.desktop->data().asset_store.reset();
  EXPECT_FALSE(host_dry_run_service(*rig.machine.desktop));
  EXPECT_FALSE(setup_check_service(*rig.machine.desktop));
}

TEST(WorkerServices, TheTrialAnswersTheTeamControlsAndTheCheckPasses) {
  WorkerRig rig;
  const network_lobby::NetworkSetup setup = rig.machine.setup();
  const HostDryRunService trial = host_dry_run_service(*rig.machine.desktop);
  const SetupCheckService check = setup_check_service(*rig.machine.desktop);
  ASSERT_TRUE(trial);
  ASSERT_TRUE(check);
  // The desktop lets go of its folder: the services hold their own share.
  rig.machine.desktop->data().asset_store.reset();

  const multiplayer::HostDryRunAnswer answered = trial(setup);
  ASSERT_TRUE(answered) << answered.error();
  ASSERT_EQ(answered->size(), 2u);
  for (const network_host::SetupTeamEntry& team : *answered) EXPECT_EQ(team, (network_host::SetupTeamEntry{0, 0}));
  const multiplayer::SetupCheckAnswer checked = check(setup);
  EXPECT_TRUE(checked) << checked.error();
}

TEST(WorkerServices, ASetupThatCannotStartIsTheSentenceOfItsStep) {
  WorkerRig rig;
  network_lobby::NetworkSetup setup = rig.machine.setup();
  setup.landscape_digest[0] ^= 1;  // not this folder's landscape
  const multiplayer::HostDryRunAnswer answered = host_dry_run_service(*rig.machine.desktop)(setup);
  ASSERT_FALSE(answered);
  const multiplayer::SetupCheckAnswer checked = setup_check_service(*rig.machine.desktop)(setup);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(), answered.error());
  EXPECT_FALSE(checked.error().empty());

  // Without the shell's rebuild the program cannot prepare a network match.
  const multiplayer::HostDryRunAnswer unbuilt =
      host_dry_run_service(rig.machine.desktop->data().asset_store, nullptr)(rig.machine.setup());
  ASSERT_FALSE(unbuilt);
  EXPECT_EQ(unbuilt.error(), shell::kNoSessionSetupRebuildText);
}

// Trials and checks on several threads at once over the same shares, while the desktop's handle
// goes away: each gets its own whole answer.
TEST(WorkerServices, ServicesRunTogetherOnTheirOwnThreads) {
  WorkerRig rig;
  const network_lobby::NetworkSetup setup = rig.machine.setup();
  const HostDryRunService trial = host_dry_run_service(*rig.machine.desktop);
  const SetupCheckService check = setup_check_service(*rig.machine.desktop);
  std::vector<multiplayer::HostDryRunAnswer> trials(2, std::unexpected(std::string("not run")));
  std::vector<multiplayer::SetupCheckAnswer> checks(2, std::unexpected(std::string("not run")));
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < 2; ++i) {
    workers.emplace_back([&, i, copy = setup] { trials[i] = trial(copy); });
    workers.emplace_back([&, i, copy = setup] { checks[i] = check(copy); });
  }
  rig.machine.desktop->data().asset_store.reset();
  for (std::thread& worker : workers) worker.join();
  for (const auto& answered : trials) {
    ASSERT_TRUE(answered) << answered.error();
    EXPECT_EQ(answered->size(), 2u);
  }
  for (const auto& checked : checks) EXPECT_TRUE(checked) << checked.error();
}

}  // namespace
}  // namespace zk::multiplayer_tick
