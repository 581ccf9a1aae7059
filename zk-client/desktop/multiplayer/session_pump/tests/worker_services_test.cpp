// The host's trial and the Setup check as the desktop's workers run them: each prepares the Setup's
// match from its own share of the game data and the rebuild (the trial also builds its runtime),
// answers the team controls or passes with the thumbnail of the prepared landscape, and gives the
// sentence of the step that failed; without game data there is no service. A service keeps working
// after the desktop let go of its folder, and many run at once on their own threads over the same
// shares. The check's picture is the Play setup's thumbnail of the same landscape, and a joiner
// without the host's terrain theme reads the check's sentence where the preview stays empty.
#include "zk/multiplayer_tick/worker_services.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "network_desktops.h"
#include "zk/assets/asset_store.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/network_game.h"
#include "zk/network_terrain/terrain_sharing.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/landscape_thumbnail.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/theme_builder.h"
#include "zk/ui/texture.h"

namespace zk::multiplayer_tick {
namespace {

using namespace test;

struct WorkerRig {
  platform::ManualClock clock;
  DesktopMachine machine{"Hostess", clock};
};

TEST(WorkerServices, WithoutGameDataThereIsNoService) {
  WorkerRig rig;
  data_source::test_support::open_folder_fields(rig.machine.desktop->edit_data_source()).asset_store.reset();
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
  data_source::test_support::open_folder_fields(rig.machine.desktop->edit_data_source()).asset_store.reset();

  const multiplayer::HostDryRunAnswer answered = trial(setup);
  ASSERT_TRUE(answered) << answered.error();
  ASSERT_EQ(answered->size(), 2u);
  for (const network_host::SetupTeamEntry& team : *answered) EXPECT_EQ(team, (network_host::SetupTeamEntry{0, 0}));
  const multiplayer::SetupCheckAnswer checked = check(setup);
  ASSERT_TRUE(checked) << checked.error();
  // The thumbnail of the prepared landscape, with more than the sky in it.
  ASSERT_NE(*checked, nullptr);
  const ui::ColorImage& picture = **checked;
  EXPECT_GT(picture.size[0], 0U);
  EXPECT_GT(picture.size[1], 0U);
  EXPECT_EQ(picture.size, (std::array<std::uint64_t, 2>{terrain::kLandscapeThumbnailWidth,
                                                        terrain::kLandscapeThumbnailHeight}));
  ASSERT_EQ(picture.pixels.size(), picture.size[0] * picture.size[1]);
  EXPECT_TRUE(std::any_of(picture.pixels.begin(), picture.pixels.end(),
                          [&](ui::Color32 pixel) { return pixel != picture.pixels.front(); }));
}

// The host's own terrain, generated from the fixture theme and shared as its record in the Setup;
// `built`, when given, receives the generated terrain as the Play setup holds it.
network_lobby::NetworkSetup setup_with_host_terrain(
    DesktopMachine& host, std::shared_ptr<const terrain::GeneratedTerrain>* built_terrain = nullptr) {
  terrain::TerrainBuildRequest request;
  request.theme = std::string(testkit::kFixtureThemeFolder);
  request.water = "Data/Water/Blue";
  request.shape_seed = 0x0003E240;
  request.decoration_seed = 91;
  request.roughness_short = 40;
  request.roughness_long = 20;
  request.object_amount = 50;
  const assets::AssetStore& store = *host.desktop->data().asset_store();
  auto built = terrain::build_terrain(store, request);
  EXPECT_TRUE(built.has_value()) << built.error().message();
  if (built_terrain != nullptr) *built_terrain = built->terrain;
  auto share = network_terrain::share_selected_terrain(&request, *built->encoded, store);
  EXPECT_TRUE(share.has_value()) << share.error();
  network_lobby::NetworkSetup setup = host.setup();
  setup.landscape_path = share->landscape_path;
  setup.landscape_digest = share->landscape_digest;
  setup.terrain_record = share->record;
  return setup;
}

// The lobby's preview of a landscape is the Play setup's thumbnail of it, pixel for pixel: the
// host's generated terrain, rebuilt by a joiner's check, gives the picture the Play page made of it.
TEST(WorkerServices, TheChecksPictureIsThePlaySetupsThumbnailOfTheLandscape) {
  platform::ManualClock clock;
  DesktopMachine host{"Hostess", clock};
  std::shared_ptr<const terrain::GeneratedTerrain> built;
  const network_lobby::NetworkSetup setup = setup_with_host_terrain(host, &built);
  ASSERT_NE(built, nullptr);
  const std::optional<std::vector<std::uint8_t>> thumbnail = terrain::landscape_thumbnail_pixels(*built);
  ASSERT_TRUE(thumbnail.has_value());

  DesktopMachine joiner{"Guest", clock};
  const multiplayer::SetupCheckAnswer checked = setup_check_service(*joiner.desktop)(setup);
  ASSERT_TRUE(checked) << checked.error();
  ASSERT_NE(*checked, nullptr);
  const ui::ColorImage& picture = **checked;
  ASSERT_EQ(picture.size, (std::array<std::uint64_t, 2>{terrain::kLandscapeThumbnailWidth,
                                                        terrain::kLandscapeThumbnailHeight}));
  ASSERT_EQ(picture.pixels.size() * 4, thumbnail->size());
  std::size_t unlike = 0;
  std::optional<std::size_t> first_unlike;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const ui::Color32 expected = ui::Color32::rgba((*thumbnail)[4 * i], (*thumbnail)[4 * i + 1],
                                                   (*thumbnail)[4 * i + 2], (*thumbnail)[4 * i + 3]);
    if (picture.pixels[i] == expected) continue;
    ++unlike;
    if (!first_unlike) first_unlike = i;
  }
  EXPECT_EQ(unlike, 0U) << "first at pixel " << first_unlike.value_or(0);
  // The landscape's own colours, not only the sky.
  EXPECT_TRUE(std::any_of(picture.pixels.begin(), picture.pixels.end(),
                          [&](ui::Color32 pixel) { return pixel != picture.pixels.front(); }));
}

// What a joiner's pages read about the host's Setup until its check ends (bounded in wall-clock):
// the lobby holds the Setup under `digest`, the check runs over this machine's game data.
std::optional<std::string> checked_status(DesktopMachine& joiner, const network_lobby::NetworkSetup& setup,
                                          const net::DigestRecord& digest, std::optional<std::string>& first) {
  MultiplayerState& state = joiner.state();
  state.game.lobby = network_host::make_member_lobby(nullptr, "Guest");
  state.game.online = network_host::OnlineState::LobbyOpen;
  auto& member = std::get<network_host::MemberLobby>(state.game.lobby);
  member.view = net::LobbyView{};
  member.view->setup_digest = digest;
  member.setup = setup;
  member.setup_digest = digest;
  const SetupCheckService service = setup_check_service(*joiner.desktop);
  first = setup_check_status(state, &service);
  std::optional<std::string> status = first;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (state.setup_check_job && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    status = setup_check_status(state, &service);
  }
  EXPECT_FALSE(state.setup_check_job.has_value()) << "the check ended in time";
  return status;
}

TEST(WorkerServices, AJoinerWithoutTheHostsThemeReadsTheChecksSentence) {
  platform::ManualClock clock;
  DesktopMachine host{"Hostess", clock};
  const network_lobby::NetworkSetup setup = setup_with_host_terrain(host);
  ASSERT_TRUE(setup.terrain_record.has_value());
  net::DigestRecord digest{};
  digest.bytes[0] = 42;

  // A joiner with the same game data rebuilds the host's terrain and gets its picture.
  DesktopMachine same{"Guest", clock};
  std::optional<std::string> first;
  EXPECT_EQ(checked_status(same, setup, digest, first), std::nullopt);
  EXPECT_EQ(first, std::string(kRebuildingTerrainText));
  EXPECT_EQ(same.state().received_terrain_preview.digest, digest);
  EXPECT_NE(same.state().received_terrain_preview.image, nullptr);

  // One whose folder lacks the theme reads why, and the preview has no picture.
  DesktopMachine without{"Guest", clock};
  std::filesystem::remove_all(std::filesystem::path(without.folder.root()) / testkit::kFixtureThemeFolder);
  without.open_game_data();
  const std::optional<std::string> status = checked_status(without, setup, digest, first);
  EXPECT_EQ(first, std::string(kRebuildingTerrainText));
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->starts_with("The host's terrain theme is missing here: ")) << *status;
  EXPECT_EQ(without.state().received_terrain_preview.image, nullptr);
  ASSERT_TRUE(without.state().setup_check_result.has_value());
  EXPECT_EQ(without.state().setup_check_result->outcome, multiplayer::SetupCheckResult::Outcome::Failed);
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
      host_dry_run_service(rig.machine.desktop->data().asset_store(), nullptr)(rig.machine.setup());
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
  data_source::test_support::open_folder_fields(rig.machine.desktop->edit_data_source()).asset_store.reset();
  for (std::thread& worker : workers) worker.join();
  for (const auto& answered : trials) {
    ASSERT_TRUE(answered) << answered.error();
    EXPECT_EQ(answered->size(), 2u);
  }
  for (const auto& checked : checks) {
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_NE(*checked, nullptr);
  }
}

}  // namespace
}  // namespace zk::multiplayer_tick
