// A host that never prepared a local setup: the default one is made with the starter teams, the
// preset's option scheme and the supplied weapons, the shell rests on the page it was on, and the
// Setup is prepared from it; each missing piece of game data is its sentence and changes nothing.
#include "zk/hotseat/default_local_setup.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "network_start_fixture.h"
#include "shell_arrangement.h"
#include "zk/hotseat/desktop_hosted_setup.h"
#include "zk/hotseat/hosted_setup.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/hosted_setup.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::hotseat {
namespace {

// Runs the hosting preparation on a desktop whose local setup is empty or incomplete, and checks
// both the returned Setup and the state left in the shell, the flow and the desktop's page fields.
// FreshHost ties these together: a test changes the desktop or the flow's state, asks hosted to
// prepare, then reads the effects back through desktop->shell() and flow.state(). One test calls
// create_default_local_setup directly to see which parts it fills in. The weapon file has to be in
// the folder, and the folder opened, before its store is handed to the desktop.
constexpr std::string_view kWeaponsFile = "Weapons/Tumbets.wep";

// A desktop on the multiplayer pages whose setup was never opened, over the preparation fixture's
// game data with the supplied weapon file.
struct FreshHost {
  preparation::test::PreparationFolder folder;
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  LocalMatchFlow flow;
  // Built from desktop and flow, so it must stay declared after both: members are initialised in
  // declaration order, and moving it up would dereference a pointer that is not yet set.
  DesktopHostedSetup hosted{*desktop, flow};

  explicit FreshHost(bool weapons_file = true) {
    if (weapons_file) {
      folder.folder.add_file(kWeaponsFile, testkit::write_playable_weapon_scheme());
      folder.open();
    }
    data_source::test_support::open_folder_fields(desktop->edit_data_source()).asset_store = folder.store;
    EXPECT_TRUE(desktop->open_home_destination_page(shell::kHomeMultiplayer));
    LocalMatchSettings& settings = flow.state().settings;
    settings.landscape_path = std::string(testkit::kMatchLandscape);
    settings.tumbet_archive_path = std::string(testkit::kMatchSpriteArchive);
    // Slot 0 starts at zero and slot 1 at two, so a count that was filled in can be told from one
    // that was kept.
    settings.tumbet_counts = {0, 2, 0, 0, 0, 0};
    flow.state().seed.next_match_seed = 77;
  }
};

TEST(DefaultLocalSetup, APlayerWhoNeverOpenedTheSetupHostsTheTwoStarterTeams) {
  for (const std::uint8_t preset : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(preset);
    FreshHost host;
    host.desktop->choose_match_preset(preset);
    // Guards the premise: with a setup that was already ready, the checks below would prove
    // nothing about the default one.
    ASSERT_FALSE(local_setup_ready(host.desktop->shell()));

    const auto hosted = host.hosted.prepare_hosted_setup();
    ASSERT_TRUE(hosted) << hosted.error();
    EXPECT_EQ(hosted->setup.team_selection, (std::array<std::int32_t, 6>{0, 1, -1, -1, -1, -1}));
    EXPECT_EQ(hosted->teams.size(), 2u);
    EXPECT_EQ(hosted->setup.team_settings[0], 4);

    const shell::ShellState& shell = host.desktop->shell();
    EXPECT_TRUE(local_setup_ready(shell));
    EXPECT_EQ(shell.app->setup_draft().teams.size(), 2u);
    // Back on the multiplayer pages, the application model with them.
    EXPECT_EQ(shell.page, shell::ShellPage::Multiplayer);
    EXPECT_EQ(shell.app->screen().tag, app::AppScreen::Multiplayer);
    EXPECT_EQ(shell.last_home_destination, shell::kHomeMultiplayer);
    // The empty starter slot got the preset's tumbets; the count the player chose stays.
    EXPECT_EQ(host.flow.state().settings.tumbet_counts, (std::array<std::uint8_t, 6>{4, 2, 0, 0, 0, 0}));
    EXPECT_EQ(hosted->setup.weapons_file, std::optional<std::vector<std::uint8_t>>(shell.weapons_file));
    // Fatal, because the comparison below dereferences the pointer. That std::equal walks the
    // length of shell.weapons_file, so working must hold at least as many bytes.
    ASSERT_NE(host.desktop->scheme_documents().weapons, nullptr);
    EXPECT_TRUE(std::equal(shell.weapons_file.begin(), shell.weapons_file.end(),
                           host.desktop->scheme_documents().weapons->working.begin()));
    EXPECT_EQ(host.desktop->page_fields().weapons_description,
              preset == 1 ? "Preview weapons: unlimited bazooka and grenade, ready immediately."
                          : "Supplied Tumbets weapon scheme: all stocks, delays and weapon settings retained.");
    EXPECT_FALSE(host.desktop->page_fields().options_description.empty());
  }
}

TEST(DefaultLocalSetup, ASetupWithItsOwnTeamsGetsOnlyWhatItLacks) {
  FreshHost host;
  shell::ShellState& shell = shell::testing::arrange_shell(*host.desktop);
  // FreshHost leaves the shell on the multiplayer page, so the test goes back first and then
  // reaches the local setup through the play destination.
  ASSERT_TRUE(shell::shell_back(shell));
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
  ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
  ASSERT_TRUE(shell::apply_options_file_to_setup(shell, testkit::write_default_option_scheme()));
  // A copy, since the call below works on the same desktop and the bytes must be compared with
  // what was there before it.
  const std::vector<std::uint8_t> options = *shell.options_file;

  ASSERT_TRUE(create_default_local_setup(*host.desktop, host.flow.state().settings, shell::LibraryPoolTeams{}));
  const shell::ShellState& made = host.desktop->shell();
  EXPECT_EQ(made.page, shell::ShellPage::Setup) << "the local setup stays open";
  EXPECT_EQ(made.options_file, options) << "its own option scheme stays";
  EXPECT_NE(made.weapons_file_present, 0);
  // No description is written when the setup keeps its own option scheme; in the test above, where
  // the scheme is made from the preset, the description is not empty.
  EXPECT_TRUE(host.desktop->page_fields().options_description.empty());
  EXPECT_TRUE(local_setup_ready(made));
}

// One refusal case. weapons_file and store say which game data the host gets, weapons_bytes puts
// other content under the weapon file's path, and text is the expected start of the error. A text
// that ends in a space is a lead-in that a reason must follow.
struct Refusal {
  const char* name;
  bool weapons_file;
  bool store;
  std::optional<std::vector<std::uint8_t>> weapons_bytes;
  std::string text;
};

TEST(DefaultLocalSetup, EachMissingPieceOfGameDataIsItsSentenceAndChangesNothing) {
  const std::vector<Refusal> cases = {
      {"no game data", true, false, std::nullopt, std::string(kChooseDataBeforeHostingText)},
      {"no weapon file", false, true, std::nullopt, "Default weapons could not be loaded. "},
      {"not a weapon scheme", false, true, std::vector<std::uint8_t>(100, 7),
       std::string(shell::default_weapons_unavailable_text())},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    FreshHost host(c.weapons_file);
    if (c.weapons_bytes) {
      host.folder.folder.add_file(kWeaponsFile, *c.weapons_bytes);
      host.folder.open();
      // The desktop was given its store in FreshHost's constructor, so it has to be handed the
      // folder's store again after the file is added.
      data_source::test_support::open_folder_fields(host.desktop->edit_data_source()).asset_store =
          host.folder.store;
    }
    if (!c.store)
      data_source::test_support::open_folder_fields(host.desktop->edit_data_source()).asset_store = nullptr;
    // Held by value, so that it keeps the page from before the call while the desktop's shell may
    // change.
    const shell::ShellState before = host.desktop->shell();

    const auto hosted = host.hosted.prepare_hosted_setup();
    ASSERT_FALSE(hosted);
    // Compares the beginning only, as a reason may follow. An error shorter than the text is
    // compared whole and fails without substr throwing.
    EXPECT_EQ(hosted.error().substr(0, c.text.size()), c.text);
    if (c.text.ends_with(' ')) EXPECT_GT(hosted.error().size(), c.text.size()) << "the reason follows";
    const shell::ShellState& after = host.desktop->shell();
    EXPECT_EQ(after.page, before.page);
    EXPECT_TRUE(after.app->setup_draft().teams.empty());
    EXPECT_FALSE(after.options_file.has_value());
    EXPECT_EQ(after.weapons_file_present, 0);
    // A default setup that was made would have turned these counts into {4, 2, 0, 0, 0, 0}, so the
    // zero in slot 0 shows that nothing was filled in.
    EXPECT_EQ(host.flow.state().settings.tumbet_counts, (std::array<std::uint8_t, 6>{0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(host.flow.state().seed.next_match_seed, std::optional<std::uint32_t>{77});
  }
}

// The default setup is made before the match is prepared from it, so a failure in the second step
// does not undo the first. Here the landscape path is what fails.
TEST(DefaultLocalSetup, TheMadeSetupStaysWhenTheSetupThenCannotBePrepared) {
  FreshHost host;
  host.flow.state().settings.landscape_path = "UserTerrain/Selected.lnd";
  const auto hosted = host.hosted.prepare_hosted_setup();
  ASSERT_FALSE(hosted);
  EXPECT_EQ(hosted.error(), "Set up teams and schemes in local Setup first: Apply a terrain in the terrain editor first.");
  EXPECT_TRUE(local_setup_ready(host.desktop->shell()));
  EXPECT_EQ(host.desktop->shell().page, shell::ShellPage::Multiplayer);
}

}  // namespace
}  // namespace zk::hotseat
