// Every original-style page with the menu artwork imported from the game folder's front-end
// executable, end to end, headless through the UI test kit over the program's desktop with the root
// frame installed as the program installs it, in a 1280 x 800 window. From the title the user takes
// the classic menus; the Home page's Credits, Settings (with its audio levels and its data and
// controls pages), Multiplayer (with its local network list) and Library are each opened and left
// again, once by Back and once by Escape; on the local Setup the option and weapon scheme editors,
// the team details with the team library and speech window, its speech bank drop-down and the sound
// bank window it opens, and the terrain page are each visited and left; a match is played and quit;
// a generated landscape is used on the Setup; the Setup is left by Back and by Escape; and "Modern
// menus" on the Settings page takes the modern menus back. Wherever a load has ended (the walk waits
// for the desktop's own workers), no text of the page still says that something is loading.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classic_setup_walk.h"
#include "desktop_walk.h"
#include "loopback_lobby.h"
#include "preparation_fixture.h"
#include "shell_arrangement.h"
#include "zk/data_source/data_source_state.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/match_menu/original_match_menu.h"
#include "zk/menu/menu_root.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_form/team_speech_bank_chooser.h"
#include "zk/terrain/selected_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/setup_adoption.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/menu_bundle_writer.h"
#include "zk/testkit/riff_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using shell::ShellPage;
using ui::Key;
using ui::Role;

// How a page is left for the one it came from.
enum class Leave : std::uint8_t { Back, Escape };

struct ClassicPagesWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::shared_ptr<hotseat::LocalMatchFlow> flow;
  std::unique_ptr<shell::DesktopState> desktop;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  std::optional<shell::testing::DesktopWalk> steps;

  // The game folder holds the fixture front-end executable, whose menu artwork the Home page
  // imports by itself, one scheme of each kind, the match data with the sprites and the water every
  // match scene needs, and the Setup's own landscape.
  ClassicPagesWalk() {
    game.add_required_files();
    game.add_file("frontend.exe", testkit::write_full_frontend_exe());
    game.add_file("Options/Default.opt", testkit::write_default_option_scheme());
    testkit::MatchDataFixture data = testkit::match_data_fixture();
    data.sprites = preparation::test::preparation_data().sprites;
    data.water = preparation::test::preparation_data().water;
    data.level = preparation::test::preparation_data().level;
    game.add_match_data(data);
    game.add_file("Data/land.dat", preparation::test::preparation_data().landscape);
    // Two original speech banks, the default one and "Heroes", for the speech bank drop-down.
    game.add_file("Data/Wav/Speech/Hello.wav", testkit::write_pcm_wav(1, 22'050, 16, 441));
    game.add_file("Data/Wav/Speech/Heroes/Hello.wav", testkit::write_pcm_wav(1, 22'050, 16, 441));
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user.root();
    desktop = shell::DesktopState::new_desktop(game.root(), discovery);
    // The multiplayer page's servers and local network search stay on 127.0.0.1.
    multiplayer::keep_on_loopback(desktop->own_multiplayer_state());
    flow = desktop_match::desktop_local_match_flow(user.root());
    RootFrameParts parts;
    parts.local_match = flow;
    install_frontend_root(*desktop, std::move(parts));
    harness.set_app(desktop.get());
    steps.emplace(harness, *desktop);
    until_jobs_done();
  }
  ClassicPagesWalk(const ClassicPagesWalk&) = delete;
  ClassicPagesWalk& operator=(const ClassicPagesWalk&) = delete;
  ~ClassicPagesWalk() {
    harness.set_app(nullptr);
    steps.reset();
    if (desktop) desktop->end_match();
    desktop.reset();
  }

  void until_jobs_done() { ASSERT_TRUE(steps->until_jobs_done()) << "the data job did not answer"; }
  template <class Done>
  void until(Done done, std::string_view what) {
    ASSERT_TRUE(steps->until(done)) << what << "; " << desktop->data().status_line() << steps->buttons();
    steps->frames(2);
  }
  void click(Role role, std::string_view name) {
    ASSERT_TRUE(steps->click(role, name)) << name << steps->buttons();
  }
  // A control activated as an assistive tool activates it, for controls the pointer cannot reach
  // in the window's size.
  void act(Role role, std::string_view name, std::uint8_t action = ui::kActionClick) {
    ASSERT_TRUE(harness.act_on_node(role, name, action)) << name << steps->buttons();
    steps->frames(2);
  }
  [[nodiscard]] const ui::AccessNode* node(Role role, std::string_view name) const {
    return harness.find_node(role, name);
  }
  // Whether a button of the page lies under `point`.
  [[nodiscard]] bool button_under(ui::Vec2 point) const {
    for (const auto& [id, node] : harness.tree().nodes) {
      if (node.role != Role::Button || !node.bounds) continue;
      const std::array<double, 4>& b = *node.bounds;
      if (point.x >= b[0] && point.x <= b[2] && point.y >= b[1] && point.y <= b[3]) return true;
    }
    return false;
  }
  // Once the page's loads have ended, no text of it says that something is still loading.
  void settled(std::string_view page) {
    until_jobs_done();
    steps->frames(2);
    const std::vector<std::string> loading = test::loading_texts(harness);
    EXPECT_TRUE(loading.empty()) << page << ": " << loading.front();
  }
  void leave(Leave how) {
    if (how == Leave::Back)
      click(Role::Button, "Back");
    else
      steps->key(Key::Escape);
  }
  // A Home page entry opened, looked at once its loads have ended, and left again.
  void visit_from_home(std::string_view entry, ShellPage page, Leave how) {
    ASSERT_EQ(desktop->page(), ShellPage::Home);
    click(Role::Button, entry);
    ASSERT_EQ(desktop->page(), page) << entry << steps->buttons();
    settled(entry);
    leave(how);
    until([&] { return desktop->page() == ShellPage::Home; }, entry);
    settled("Home");
  }
};

TEST(ClassicPagesWalk, EveryOriginalStylePageWithTheImportedArtworkIsVisitedAndLeftByBackAndByEscape) {
  ClassicPagesWalk w;
  ASSERT_NO_FATAL_FAILURE(test::walk_to_classic_setup(*w.steps, *w.desktop));
  while (w.desktop->page() != ShellPage::Home) w.desktop->leave_current_page();
  const data_source::InstalledArtwork& artwork = w.desktop->data().artwork();
  w.until(
      [&] { return artwork.menu_textures.contains(dialog_geometry::kLocalSetupBitmapId) && !artwork.upload; },
      "the imported menu artwork");
  ASSERT_TRUE(artwork.menu_textures.contains(dialog_geometry::kLocalSetupBitmapId))
      << w.desktop->data().menu_art_status();
  w.settled("Home");

  // The Home page's own pages, each left once by Back and once by Escape.
  for (const Leave how : {Leave::Back, Leave::Escape}) {
    SCOPED_TRACE(how == Leave::Back ? "by Back" : "by Escape");
    ASSERT_NO_FATAL_FAILURE(w.visit_from_home("Settings", ShellPage::Settings, how));
    // Escape on the multiplayer page cancels its connection and stays (below); Back leaves it.
    ASSERT_NO_FATAL_FAILURE(w.visit_from_home("Multiplayer", ShellPage::Multiplayer, Leave::Back));
    ASSERT_NO_FATAL_FAILURE(w.visit_from_home("Library", ShellPage::Library, how));
  }

  // The Settings page's audio levels and data and controls pages.
  w.click(Role::Button, "Settings");
  ASSERT_EQ(w.desktop->page(), ShellPage::Settings);
  for (const char* page : {"Audio levels and device", "Data and controls"}) {
    w.click(Role::Button, page);
    w.settled(page);
  }
  w.click(Role::Button, "Back");
  w.until([&] { return w.desktop->page() == ShellPage::Home; }, "Home from Settings");

  // The multiplayer page's local network list.
  w.click(Role::Button, "Multiplayer");
  w.until([&] { return !w.desktop->multiplayer_state().status_text.empty(); }, "the lobby's answer");
  w.click(Role::ListBoxOption, "Local network");
  w.settled("Local network");
  w.steps->key(Key::Escape);
  EXPECT_EQ(w.desktop->page(), ShellPage::Multiplayer);
  EXPECT_EQ(w.desktop->multiplayer_state().status_text, kConnectionCancelled);
  w.click(Role::Button, "Back");
  w.until([&] { return w.desktop->page() == ShellPage::Home; }, "Home from Multiplayer");

  // The Credits window over Home, closed by Escape.
  w.click(Role::Button, "Credits");
  w.settled("Credits");
  w.steps->key(Key::Escape);
  EXPECT_EQ(w.desktop->page(), ShellPage::Home);
  EXPECT_NE(w.node(Role::Button, "Play"), nullptr) << w.steps->buttons();

  // The local Setup and its scheme editors, left by Back and by Escape.
  w.click(Role::Button, "Play");
  ASSERT_EQ(w.desktop->page(), ShellPage::Setup) << w.steps->buttons();
  w.settled("Setup");
  struct EditorVisit {
    std::string_view button;
    Leave how;
  };
  for (const EditorVisit visit :
       {EditorVisit{"Option editor", Leave::Back}, EditorVisit{"Weapon editor", Leave::Escape}}) {
    w.click(Role::Button, visit.button);
    ASSERT_EQ(w.desktop->page(), ShellPage::SetupEditor) << visit.button;
    w.settled(visit.button);
    w.leave(visit.how);
    w.until([&] { return w.desktop->page() == ShellPage::Setup; }, visit.button);
  }

  // The team details, the team library and speech window, its speech bank drop-down and the sound
  // bank window it opens.
  w.until([&] { return w.node(Role::ListBoxOption, "Remove team Player 1") != nullptr; }, "the roster");
  w.act(Role::ListBoxOption, "Remove team Player 1", ui::kActionShowContextMenu);
  w.until([&] { return w.node(Role::Label, "Team details dialog") != nullptr; }, "the team details");
  w.settled("Team details");
  w.click(Role::Button, "Team library and speech");
  w.until([&] { return w.node(Role::Button, "Return to team details") != nullptr; }, "the team library");
  w.settled("Team library");
  w.click(Role::Button, "Return to team details");
  w.until([&] { return w.node(Role::Button, "Choose speech bank") != nullptr; }, "the team details again");
  w.click(Role::Button, "Choose speech bank");
  w.until([&] { return w.node(Role::ComboBox, team_form::kSpeechBankChooserLabel) != nullptr; },
          "the speech bank window");
  w.settled("Speech banks");
  // The list opens over the window's buttons: its first row lies over one of them, and a click
  // there chooses the row.
  w.click(Role::ComboBox, team_form::kSpeechBankChooserLabel);
  w.until([&] { return w.node(Role::ListBoxOption, "Default") != nullptr; }, "the speech bank list");
  const std::optional<ui::Vec2> row = shell::testing::node_centre(*w.node(Role::ListBoxOption, "Default"));
  ASSERT_TRUE(row.has_value());
  EXPECT_TRUE(w.button_under(*row)) << "the row lies over a button of the window";
  ASSERT_TRUE(w.steps->click(w.node(Role::ListBoxOption, "Default")));
  EXPECT_EQ(w.node(Role::ListBoxOption, "Heroes"), nullptr) << "the list closed on its row";
  const ui::AccessNode* chooser = w.node(Role::ComboBox, team_form::kSpeechBankChooserLabel);
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->value, std::optional<std::string>("Default"));
  w.click(Role::Button, "Open sound banks");
  ASSERT_EQ(w.desktop->page(), ShellPage::SetupEditor);
  w.until([&] { return w.node(Role::Button, "Back") != nullptr; }, "the sound bank window");
  w.settled("Sound banks");
  // Its Back returns to the speech bank window, that window to the team details, and Escape from
  // them to the Setup.
  w.click(Role::Button, "Back");
  w.until([&] { return w.node(Role::Button, "Return to team details") != nullptr; },
          "the speech bank window after the sound banks");
  w.settled("Speech banks after the sound banks");
  w.click(Role::Button, "Return to team details");
  w.until([&] { return w.node(Role::Button, "Choose speech bank") != nullptr; }, "the team details");
  w.steps->key(Key::Escape);
  w.until([&] { return w.desktop->page() == ShellPage::Setup; }, "the Setup after the team details");
  w.settled("Setup after the team details");

  // A match on the Setup with the folder's option scheme chosen from its drop-down, quit by the
  // original in-match window.
  w.act(Role::ComboBox, "Option scheme");
  w.act(Role::ListBoxOption, "Default");
  w.settled("Setup with its option scheme");
  const std::vector<std::uint8_t> weapons = testkit::write_weapon_scheme(testkit::playable_weapon_rows());
  ASSERT_TRUE(w.desktop->choose_setup_weapons(base::Bytes(weapons)));
  w.until([&] { return w.desktop->data().slot.empty() && w.node(Role::Button, "Start match") != nullptr; },
          "the start button");
  w.click(Role::Button, "Start match");
  w.until([&] { return w.desktop->match_runtime() != nullptr; }, "the match");
  ASSERT_EQ(w.desktop->page(), ShellPage::Match) << w.desktop->page_fields().status_line;
  w.steps->key(Key::Escape);
  ASSERT_TRUE(w.desktop->match_menu_open());
  w.act(Role::Button, match_menu::kQuitGameText);
  w.act(Role::Button, match_menu::kYesText);
  w.until([&] { return w.desktop->page() == ShellPage::Setup; }, "the Setup after the match");
  ASSERT_EQ(w.desktop->match_runtime(), nullptr);
  w.settled("Setup after the match");

  // The terrain page generates a landscape on the folder's own theme, which the Setup then uses.
  w.click(Role::Button, "Terrain editor");
  ASSERT_EQ(w.desktop->page(), ShellPage::SetupEditor);
  w.settled("Terrain editor");
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*w.desktop);
  w.act(Role::Tab, "Preview");
  w.act(Role::Button, "Generate landscape");
  w.until([&] { return editor.terrain_job.none() && w.desktop->data().slot.empty(); },
          "the generated landscape");
  ASSERT_TRUE(editor.document.current.has_value()) << editor.editor_status;
  w.act(Role::Button, "Use landscape");
  w.until(
      [&] {
        return w.desktop->data().slot.empty() && editor.terrain_job.none() &&
               w.desktop->data().user_terrain().landscape != nullptr;
      },
      "the landscape used");
  EXPECT_EQ(editor.editor_status, terrain_editor_jobs::kTerrainAppliedText);
  EXPECT_EQ(w.flow->state().settings.landscape_path, terrain::kSelectedUserTerrain);
  if (w.desktop->page() != ShellPage::Setup) w.click(Role::Button, "Back");
  ASSERT_EQ(w.desktop->page(), ShellPage::Setup) << w.steps->buttons();
  w.settled("Setup with the generated landscape");

  // The Setup returns to Home in one Back and in one Escape.
  w.click(Role::Button, "Back");
  EXPECT_EQ(w.desktop->page(), ShellPage::Home) << "Back on the Setup";
  w.click(Role::Button, "Play");
  ASSERT_EQ(w.desktop->page(), ShellPage::Setup) << w.steps->buttons();
  w.settled("Setup");
  w.steps->key(Key::Escape);
  EXPECT_EQ(w.desktop->page(), ShellPage::Home) << "Escape on the Setup";
  w.settled("Home");

  // "Modern menus" on the Settings page takes the modern menus back.
  w.click(Role::Button, "Settings");
  w.click(Role::Button, "Data and controls");
  w.click(Role::CheckBox, "Modern menus");
  EXPECT_TRUE(w.desktop->menu().modern);
  EXPECT_TRUE(w.steps->jobs_idle_within());
}

}  // namespace
}  // namespace zk::frontend_root
