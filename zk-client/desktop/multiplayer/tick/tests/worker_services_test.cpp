// The host's trial and the Setup check as the desktop's workers run them: each prepares the Setup's
// match from its own share of the game data and the rebuild (the trial also builds its runtime),
// answers the team controls or passes with the picture of the prepared terrain, and gives the
// sentence of the step that failed; without game data there is no service. A service keeps working
// after the desktop let go of its folder, and many run at once on their own threads over the same
// shares. The picture of a terrain, and a joiner without the host's terrain theme, who reads the
// check's sentence where the preview stays empty.
#include "zk/multiplayer_tick/worker_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "network_desktops.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_terrain/terrain_sharing.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_source/terrain_source.h"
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
  ASSERT_TRUE(checked) << checked.error();
  // The picture of the prepared landscape, within its bounds and with more than the sky in it.
  ASSERT_NE(*checked, nullptr);
  const ui::ColorImage& picture = **checked;
  EXPECT_GT(picture.size[0], 0U);
  EXPECT_GT(picture.size[1], 0U);
  EXPECT_LE(picture.size[0], kTerrainPreviewMaxWidth);
  EXPECT_LE(picture.size[1], kTerrainPreviewMaxHeight);
  ASSERT_EQ(picture.pixels.size(), picture.size[0] * picture.size[1]);
  EXPECT_TRUE(std::any_of(picture.pixels.begin(), picture.pixels.end(),
                          [&](ui::Color32 pixel) { return pixel != picture.pixels.front(); }));
}

// A terrain of the given size whose collision plane is solid in its lower half and whose indexed
// plane, when `indexed`, holds index 0 above row `height / 2` and index 2 below.
terrain_source::TerrainSource made_terrain(std::uint16_t width, std::uint16_t height, bool indexed) {
  const auto layout = terrain::monochrome_plane_layout(width, height);
  EXPECT_TRUE(layout.has_value());
  std::vector<std::uint8_t> plane(layout->valid_len, 0);
  for (std::uint64_t y = height / 2; y < height; ++y)
    for (std::uint64_t x = 0; x < width; ++x) plane[y * layout->stride + x / 8] |= static_cast<std::uint8_t>(1U << (x % 8));
  auto made = terrain_source::TerrainSource::from_plane(std::move(plane), *layout);
  EXPECT_TRUE(made.has_value());
  if (indexed) {
    made->second_plane.assign(std::size_t{width} * height, 0);
    std::fill(made->second_plane.begin() + static_cast<std::ptrdiff_t>(std::size_t{width} * (height / 2)),
              made->second_plane.end(), std::uint8_t{2});
    made->palette[6] = 200;
    made->palette[7] = 10;
    made->palette[8] = 20;
  }
  return std::move(*made);
}

TEST(TerrainPreviewImage, ABlockSampleOfTheLandscapeWithinItsBounds) {
  struct Case {
    std::uint16_t width, height;
    bool indexed;
    std::uint64_t out_width, out_height;
    ui::Color32 ground;
  };
  const ui::Color32 sky = ui::Color32::rgba(38, 52, 92, 255);
  for (const Case& c : std::vector<Case>{
           {1920, 696, true, 480, 174, ui::Color32::rgba(200, 10, 20, 255)},   // the match's landscape, step 4
           {1920, 696, false, 480, 174, ui::Color32::rgba(150, 112, 70, 255)},  // no colours: the solid plane
           {100, 40, true, 100, 40, ui::Color32::rgba(200, 10, 20, 255)},      // small: every pixel
           {481, 30, true, 241, 15, ui::Color32::rgba(200, 10, 20, 255)},      // one past the width: step 2
           {200, 2400, false, 20, 240, ui::Color32::rgba(150, 112, 70, 255)},  // tall: the height decides
       }) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.indexed ? " indexed" : ""));
    const auto picture = terrain_preview_image(made_terrain(c.width, c.height, c.indexed));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size, (std::array<std::uint64_t, 2>{c.out_width, c.out_height}));
    ASSERT_EQ(picture->pixels.size(), c.out_width * c.out_height);
    EXPECT_EQ(picture->pixels.front(), sky) << "the empty top-left is the sky";
    EXPECT_EQ(picture->pixels.back(), c.ground);
  }
  EXPECT_EQ(terrain_preview_image(terrain_source::TerrainSource{}), nullptr) << "no pixels, no picture";
}

// The host's own terrain, generated from the fixture theme and shared as its record in the Setup.
network_lobby::NetworkSetup setup_with_host_terrain(DesktopMachine& host) {
  terrain::TerrainBuildRequest request;
  request.theme = std::string(testkit::kFixtureThemeFolder);
  request.water = "Data/Water/Blue";
  request.shape_seed = 0x0003E240;
  request.decoration_seed = 91;
  request.roughness_short = 40;
  request.roughness_long = 20;
  request.object_amount = 50;
  const assets::AssetStore& store = *host.desktop->data().asset_store;
  auto built = terrain::build_terrain(store, request);
  EXPECT_TRUE(built.has_value()) << built.error().message();
  auto share = network_terrain::share_selected_terrain(&request, *built->encoded, store);
  EXPECT_TRUE(share.has_value()) << share.error();
  network_lobby::NetworkSetup setup = host.setup();
  setup.landscape_path = share->landscape_path;
  setup.landscape_digest = share->landscape_digest;
  setup.terrain_record = share->record;
  return setup;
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
  for (const auto& checked : checks) {
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_NE(*checked, nullptr);
  }
}

}  // namespace
}  // namespace zk::multiplayer_tick
