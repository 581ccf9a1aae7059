// The desktop's local setup as the hosted room reads it: its snapshot follows the draft, the local
// match settings, the GAME configuration and the kept landscape, and the Setup is prepared from the
// desktop's store and seed store.
#include "zk/hotseat/desktop_hosted_setup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "network_start_fixture.h"
#include "shell_arrangement.h"
#include "zk/setup_memory/setup_profile.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/setup_rebuild.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::hotseat {
namespace {

// Checks how DesktopHostedSetup turns the desktop's state into a room snapshot and into a prepared
// Setup. This helper writes a two-team pool, an option scheme and a weapon scheme as bytes and
// rebuilds a shell state from them; HostDesktop puts that state into a desktop and adds the match
// settings and a seed. The snapshot test changes one source at a time and compares with the first
// snapshot, undoing a change before it tries the next. The preparation test asks twice, first
// without an asset store and then with one.
shell::ShellState two_team_setup() {
  std::vector<testkit::TeamRecordContent> teams;
  for (int t = 1; t <= 2; ++t) {
    testkit::TeamRecordContent team;
    team.name = std::string("Team ").append(std::to_string(t));
    for (std::size_t m = 0; m < team.tumbets.size(); ++m)
      team.tumbets[m] = std::string("T").append(std::to_string(t)).append("-").append(std::to_string(m + 1));
    teams.push_back(team);
  }
  shell::SessionSetup session;
  session.team_pool = testkit::write_team_pool(teams);
  session.pool_slots = {0, 1, -1, -1, -1, -1};
  session.options_file = testkit::write_default_option_scheme();
  session.weapons_file = testkit::write_playable_weapon_scheme();
  static const shell::LibraryPoolTeams pool_teams;
  auto state = shell::rebuild_session_setup(session, pool_teams);
  EXPECT_TRUE(state) << state.error();
  // Dereferencing a failed result would be undefined, so a failure returns an empty state. It is
  // already recorded by the EXPECT above; an ASSERT cannot be used in a function that returns a
  // value.
  return state ? *std::move(state) : shell::ShellState{};
}

// A desktop with a complete local setup but no asset store. A test that prepares a match has to
// hand over folder.store itself, which lets it see the refusal first.
struct HostDesktop {
  preparation::test::PreparationFolder folder;
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  LocalMatchFlow flow;
  DesktopHostedSetup hosted{*desktop, flow};

  HostDesktop() {
    shell::testing::arrange_shell(*desktop) = two_team_setup();
    LocalMatchSettings& settings = flow.state().settings;
    settings.landscape_path = std::string(testkit::kMatchLandscape);
    settings.tumbet_archive_path = std::string(testkit::kMatchSpriteArchive);
    settings.tumbet_counts = {3, 3, 0, 0, 0, 0};
    flow.state().seed.next_match_seed = 4'242;
  }
};

TEST(DesktopHostedSetup, TheSnapshotFollowsTheLocalSetup) {
  HostDesktop host;
  const multiplayer::RoomSetupSnapshot first = host.hosted.current_room_setup();
  EXPECT_EQ(first.landscape_text, testkit::kMatchLandscape);
  EXPECT_EQ(first.sprite_archive_text, testkit::kMatchSpriteArchive);
  // The first six entries are the tumbet counts by slot and the last is the grenade fuse, here
  // still at its default because the fixture does not set one.
  EXPECT_EQ(first.counts, (std::array<std::uint8_t, 9>{3, 3, 0, 0, 0, 0, 0, 0, kDefaultGrenadeFuse}));
  EXPECT_EQ(first.landscape_digest, std::nullopt);
  // Two reads without a change between them must be equal; otherwise the inequalities below would
  // not show that a change caused them.
  EXPECT_EQ(host.hosted.current_room_setup(), first);

  host.flow.state().settings.tumbet_counts[1] = 4;
  EXPECT_NE(host.hosted.current_room_setup(), first);
  // Put back so that the next difference can come from the GAME configuration alone.
  host.flow.state().settings.tumbet_counts[1] = 3;
  // The GAME configuration the setup imported.
  shell::testing::arrange_setup_memory(*host.desktop).imported_game_setup = std::vector<std::uint8_t>(16, 1);
  EXPECT_NE(host.hosted.current_room_setup(), first);
  shell::testing::arrange_setup_memory(*host.desktop).imported_game_setup.reset();
  EXPECT_EQ(host.hosted.current_room_setup(), first);

  // A landscape prepared from the chosen path, named with the other slashes, counts with its digest
  // while it is the desktop's installed user terrain.
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  data_source::test_support::user_terrain_slot(host.desktop->edit_data_source()).landscape = bytes;
  // The path uses backslashes while the settings name the landscape with forward slashes, so the
  // digest checked next appears only if the two spellings count as the same path.
  host.hosted.keep_landscape(multiplayer::keep_prepared_landscape(bytes, "Data\\Land\\Fixture.lnd"), std::nullopt);
  EXPECT_EQ(host.hosted.current_room_setup().landscape_digest, base::sha256(*bytes));
  data_source::test_support::user_terrain_slot(host.desktop->edit_data_source()) = {};
  EXPECT_EQ(host.hosted.current_room_setup(), first) << "a cleared user terrain is no prepared landscape";
  data_source::test_support::user_terrain_slot(host.desktop->edit_data_source()).landscape = bytes;
  // The bytes are installed again, but they are now kept under another path than the chosen one,
  // so the digest drops out and the snapshot equals the first.
  host.hosted.keep_landscape(multiplayer::keep_prepared_landscape(bytes, "Data/Land/Other.lnd"), std::nullopt);
  EXPECT_EQ(host.hosted.current_room_setup(), first);
}

TEST(DesktopHostedSetup, TheSetupIsPreparedFromTheDesktopsStoreAndSeed) {
  HostDesktop host;
  // The local setup is complete here, so the missing asset store alone causes this refusal.
  const auto unprepared = host.hosted.prepare_hosted_setup();
  ASSERT_FALSE(unprepared.has_value());
  EXPECT_EQ(unprepared.error(), kChooseDataBeforeHostingText);

  data_source::test_support::open_folder_fields(host.desktop->edit_data_source()).asset_store =
      host.folder.store;
  const auto hosted = host.hosted.prepare_hosted_setup();
  ASSERT_TRUE(hosted) << hosted.error();
  EXPECT_EQ(hosted->setup.team_selection, (std::array<std::int32_t, 6>{0, 1, -1, -1, -1, -1}));
  EXPECT_EQ(hosted->teams.size(), 2u);
  // The store began at 4242, so another value shows that the successful preparation wrote the
  // following seed back to the flow's own store.
  EXPECT_NE(host.flow.state().seed.next_match_seed, std::optional<std::uint32_t>{4'242}) << "the seed stepped";
}

}  // namespace
}  // namespace zk::hotseat
