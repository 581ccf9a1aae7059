// A match on the landscape the Setup adopted from the terrain editor, end to end over the program's
// desktop with the root frame installed as the program installs it, its local match flow on a fake
// 60 Hz clock: a game folder with the earlier game's five starting terrains and a team file of
// three teams, a user folder of the test's own and a typed seed. From the title the hub's Play card
// opens the Play page; its terrain preview opens the chooser, whose Classic tab loads the starting
// terrains; the fourth is prepared and adopted as "UserTerrain/Selected.lnd". Two teams of the file
// are added and the folder's option and weapon schemes chosen by their rows; the ready check's Start
// battle then prepares the match on that landscape, and the match runs for a fixed number of ticks
// with no input: the digest of its state projection at that tick must be the committed value in
// every build type.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "classic_start_library.h"
#include "desktop_walk.h"
#include "hotseat_fixture.h"
#include "preparation_fixture.h"
#include "shell_arrangement.h"
#include "team_library_file.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/base/sha256.h"
#include "zk/chooser/chooser_import.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_root.h"
#include "zk/replay/runtime_projection.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"
#include "zk/workshop_terrain_page/terrain_chooser.h"
#include "zk/workshop_terrain_screen/terrain_workshop_screen.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using shell::ShellPage;
using ui::Key;
using ui::Role;
using workshop_terrain_screen::ModernTerrain;

// The digest of the match's state projection once it has run this many ticks on the adopted
// landscape.
constexpr std::uint64_t kTicks = 600;
constexpr std::string_view kAdoptedLandscapeMatchDigest =
    "e07fdbabffb4fd0cc9029beb0ea625efff5e20dec703ab47ad132923b0e678ae";
// The seed typed into the Setup, so that the match does not draw one of its own.
constexpr std::string_view kSeed = "20270101";

struct AdoptedLandscapeWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  hotseat::test::FakeClock clock;
  std::shared_ptr<hotseat::LocalMatchFlow> flow;
  std::shared_ptr<ModernTerrain> terrain = std::make_shared<ModernTerrain>();
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  std::optional<shell::testing::DesktopWalk> steps;

  AdoptedLandscapeWalk() {
    game.add_required_files();
    // Everything a match asks for, with the water sprites of its scene; the starting terrains' theme
    // is the match data's own, soil tile included.
    game.add_match_data(preparation::test::preparation_data());
    game.add_file("Data/Level/Gulf/Level.dir", preparation::test::preparation_data().level.build());
    game.add_file("Levels/start.dat", test::classic_start_library());
    game.add_file("Teams/ZKTEAM.st1", testing::teams_pool_file({"Red Rockets", "Blue Moons", "Green Giants"}));
    game.add_file("Options/Default.opt", testkit::write_default_option_scheme());
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    // The status page's view, where no pointer or key reaches the match unless asked: the match
    // plays out on its own, the same every run.
    desktop->choose_full_window_matches(false);
    flow = desktop_match::desktop_local_match_flow(user.root(), &clock);
    RootFrameParts parts;
    parts.local_match = flow;
    parts.terrain = terrain;
    install_frontend_root(*desktop, std::move(parts));
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop, [this] {
      clock.advance_frame();
      harness.frame();
    });
  }
  AdoptedLandscapeWalk(const AdoptedLandscapeWalk&) = delete;
  AdoptedLandscapeWalk& operator=(const AdoptedLandscapeWalk&) = delete;
  ~AdoptedLandscapeWalk() {
    harness.set_app(nullptr);
    steps.reset();
    if (desktop) desktop->end_match();
  }

  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop->menu()); }
  void until_jobs_done() { ASSERT_TRUE(steps->until_jobs_done()) << "the data job did not answer"; }
  // Frames until `done` holds, bounded in time: the walk waits for real workers.
  template <class Done>
  void until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + shell::testing::kJobBound;
    while (!done()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "what the walk waits for has not come";
      steps->frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    steps->frames(2);
  }
  void click(ui::WidgetId id) { ASSERT_TRUE(steps->click(id)); }
};

TEST(AdoptedLandscapeMatch, GoldenMatchRunsOnTheClassicTerrainTheSetupAdopted) {
  AdoptedLandscapeWalk w;
  w.until([&] { return w.desktop->asset_store() != nullptr && w.desktop->data().slot.empty(); });
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.desktop->data_status();
  for (int i = 0; i < 4 && w.top() != MenuScreen::Home; ++i) w.steps->key(Key::Enter);
  ASSERT_EQ(w.top(), MenuScreen::Home);
  w.click(ui::widget_id_from_key_pair("menu-hub-card", "Play"));
  w.until_jobs_done();
  ASSERT_EQ(w.desktop->page(), ShellPage::Setup);
  ASSERT_EQ(w.top(), MenuScreen::Play);
  // The folder's option and weapon schemes through their rows, each loaded on the data job.
  for (const std::string_view row : {"Options: ", "Weapons: "}) {
    std::optional<ui::WidgetId> found;
    for (const auto& [id, node] : w.harness.tree().nodes)
      if (node.label && node.label->starts_with(row)) found = id;
    ASSERT_TRUE(found.has_value()) << row;
    w.click(*found);
    w.until_jobs_done();
  }
  shell::testing::arrange_shell(*w.desktop).seed_text = std::string(kSeed);

  // The preview opens the chooser over the battle setup; its Classic tab loads the five terrains,
  // and the fourth is prepared and adopted by the Setup.
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*w.desktop);
  const ui::WidgetId chooser = ui::widget_id_from_key(workshop_terrain_page::kChooserKey);
  const auto card = [&](std::size_t k) {
    return ui::widget_id_with_index(ui::widget_id_with_index(chooser, 1), k);
  };
  const std::optional<ui::WidgetId> preview =
      w.harness.find_node_id(Role::Button, "Terrain preview. Select to browse and edit terrain.");
  ASSERT_TRUE(preview.has_value());
  w.click(*preview);
  ASSERT_EQ(w.desktop->page(), ShellPage::SetupEditor);
  ASSERT_TRUE(w.terrain->page.chooser.has_value());
  w.steps->frames(60);  // the modal springs up into place
  w.click(ui::widget_id_with_index(ui::widget_id_with_key(chooser, "tabs"), 1));
  ASSERT_EQ(w.terrain->page.chooser->tab, workshop_terrain_page::TerrainChooserTab::Classic);
  if (!editor.terrain_family || !editor.terrain_family->starting_landscapes) {
    w.click(card(0));
    w.until_jobs_done();
  }
  ASSERT_TRUE(editor.terrain_family.has_value()) << editor.editor_status;
  ASSERT_NE(w.harness.node(card(3)), nullptr);
  w.click(card(3));
  w.until([&] { return w.top() == MenuScreen::Play && w.desktop->data().slot.empty(); });
  ASSERT_EQ(w.desktop->page(), ShellPage::Setup) << editor.editor_status;
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  ASSERT_EQ(w.flow->state().settings.landscape_path, "UserTerrain/Selected.lnd");
  ASSERT_EQ(w.desktop->data().user_terrain().landscape, editor.document.current->landscape);
  EXPECT_EQ(editor.setup_terrain_notice, "User terrain selected for the next match and rematches.");
  EXPECT_EQ(w.desktop->shell().seed_text, kSeed);

  // Two teams of the team file through the add card's picker; the ready check's Start battle
  // prepares the match on the adopted landscape.
  for (int added = 0; added < 2; ++added) {
    ASSERT_TRUE(w.steps->click(Role::Button, "Add team")) << w.steps->buttons();
    w.steps->key(Key::Enter);
  }
  w.steps->key(Key::F1);
  ASSERT_NE(w.harness.find_node(Role::Button, "Back to setup"), nullptr)
      << w.desktop->page_fields().status_line << " | " << w.steps->buttons();
  w.steps->key(Key::Enter);
  w.until([&] { return w.desktop->page() == ShellPage::Match && w.desktop->match_runtime() != nullptr; });
  ASSERT_EQ(w.desktop->page(), ShellPage::Match) << w.desktop->page_fields().status_line;
  auto* owner = dynamic_cast<action_replay::ActionReplayOwner*>(w.desktop->match_runtime());
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(w.flow->state().settings.landscape_path, "UserTerrain/Selected.lnd");
  runtime::LocalMatchRuntime& match = owner->live();

  // No input: the match runs tick by tick to the committed tick.
  const auto tick = [&] { return runtime::engine_next_tick(*match.state().engine); };
  for (int i = 0; i < 20'000 && tick() < kTicks; ++i) w.steps->frames(1);
  ASSERT_EQ(tick(), kTicks);
  auto projected = replay::project_runtime_state(match.state(), nullptr);
  ASSERT_TRUE(projected.has_value());
  EXPECT_EQ(base::lower_hex_digest(replay::projection_digest(projected->buffer)),
            kAdoptedLandscapeMatchDigest);
}

}  // namespace
}  // namespace zk::frontend_root
