// The root frame's local setup row over a real desktop: the original-style setup page drawn on the
// Setup page with the shell's retained team pool, the team slots applied through the shell, the
// tumbets per team handed to the local match flow, and Start match starting the match through it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "desktop_walk.h"
#include "hotseat_fixture.h"
#include "result_handlers.h"
#include "shell_arrangement.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu_workshop_screen/workshop_selections.h"
#include "zk/platform/thread.h"
#include "zk/play_desk/play_screen.h"
#include "zk/scene_preview_page/scene_preview_page.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_records.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/last_battle_setup.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_themes.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu_workshop_screen::WorkshopSchemeSelections;
class SetupRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pool stays retained with no team chosen, as after its import.
    ASSERT_TRUE(
        d_.desktop->choose_retained_pool_teams(d_.pool_service, shell::PoolSlots{-1, -1, -1, -1, -1, -1}));
    // The original-style setup page is the Setup page's while the modern menu is off; with it on,
    // the menu's Play screen stands there.
    d_.desktop->set_modern_menu(false);
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings.landscape_path = d_.hotseat.settings.landscape_path;
    flow_->state().seed = d_.hotseat.seed;
    root_ = std::make_unique<OriginalRootFrame>(RootFrameParts{
        .match_host = desktop_match::hosted_match(std::nullopt, flow_->match_end()), .local_match = flow_});
    harness_ = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) { root_->frontend_root_frame(*d_.desktop, ui); }, ui::Vec2{1000.0F, 600.0F});
  }
  void TearDown() override {
    harness_.reset();
    root_.reset();
  }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<OriginalRootFrame> root_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(SetupRowTest, TwoTeamsAddedOnThePageStartAMatchThroughTheFlow) {
  ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Setup);
  harness_->frame();
  ASSERT_NE(harness_->find_node(ui::Role::ListBoxOption, "Add team Team 1"), nullptr)
      << "the page lists the retained pool";
  ASSERT_TRUE(harness_->click_node(ui::Role::ListBoxOption, "Add team Team 1"));
  harness_->frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::ListBoxOption, "Add team Team 2"));
  harness_->frame();
  EXPECT_EQ(d_.desktop->shell().pool_slots, (shell::PoolSlots{0, 1, -1, -1, -1, -1}));
  EXPECT_EQ(d_.desktop->shell().app->setup_draft().teams.size(), 2U);
  EXPECT_GT(flow_->state().settings.tumbet_counts[0], 0U);
  EXPECT_EQ(flow_->state().settings.tumbet_counts[1], flow_->state().settings.tumbet_counts[0]);

  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Start match"));
  harness_->frame();
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::Match) << d_.desktop->page_fields().status_line;
  EXPECT_NE(d_.desktop->match_runtime(), nullptr);
}

// The terrain box regenerates a generated selected landscape in the background while the Setup
// keeps it; leaving the page then cancels the regeneration and keeps the landscape and the stream.
TEST_F(SetupRowTest, TheTerrainBoxRegeneratesTheSelectedLandscapeUntilThePageIsLeft) {
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*d_.desktop);
  flow_->state().settings.landscape_path = "UserTerrain/Selected.lnd";
  terrain::SavedTerrain selected;
  selected.request = terrain_editor::initial_request_draft();
  const std::vector<std::string> themes = terrain_editor::list_terrain_themes(d_.folder.store.get(), false);
  const std::vector<std::string> waters = terrain_editor::list_water_folders(d_.folder.store.get());
  ASSERT_FALSE(themes.empty());
  ASSERT_FALSE(waters.empty());
  selected.request.theme = themes.front();
  selected.request.water = waters.front();
  selected.request.shape_seed = 5150;
  selected.landscape = std::make_shared<const std::vector<std::uint8_t>>(16, std::uint8_t{1});
  selected.landscape_type = 1;
  editor.retained_setup_terrain = selected;
  const std::uint32_t stream = d_.desktop->audio_records().frontend_random;

  harness_->frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Choose terrain"));
  EXPECT_EQ(editor.terrain_job.kind, terrain_editor::TerrainJobKind::TerrainPreparation);
  EXPECT_TRUE(editor.regeneration_pending);
  EXPECT_EQ(d_.desktop->data().status_line(), terrain_editor_jobs::kRegenerationStatus);
  EXPECT_EQ(flow_->state().settings.landscape_path, "UserTerrain/Selected.lnd")
      << "the Setup keeps its terrain";

  d_.desktop->request_leave_page();
  EXPECT_EQ(d_.desktop->data().status_line(), terrain_editor_jobs::kRegenerationCancelledText);
  EXPECT_FALSE(editor.regeneration_pending);
  ASSERT_TRUE(editor.document.current.has_value());
  EXPECT_EQ(editor.document.current->request.shape_seed, 5150U);
  EXPECT_EQ(d_.desktop->audio_records().frontend_random, stream);
  // The cancelled worker ends on its own; the desktop's pump then takes its answer.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!d_.desktop->data().slot.empty() && std::chrono::steady_clock::now() < bound) {
    static_cast<void>(platform::wait_until_no_detached_thread_runs(std::chrono::seconds(30)));
    d_.desktop->pump_data_job(harness_->context());
  }
  EXPECT_TRUE(d_.desktop->data().slot.empty());
  EXPECT_EQ(flow_->state().settings.landscape_path, "UserTerrain/Selected.lnd");
}

// A regeneration whose data operation ends without an applied result (no handler takes it here) is
// concluded by the root frame on the Setup page: the job ends, the Setup keeps its landscape and the
// stream, and the status line says what ended it.
TEST_F(SetupRowTest, ARegenerationEndedWithoutItsResultIsConcludedAndTheSetupKeepsItsLandscape) {
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*d_.desktop);
  flow_->state().settings.landscape_path = "UserTerrain/Selected.lnd";
  terrain::SavedTerrain selected;
  selected.request = terrain_editor::initial_request_draft();
  selected.request.theme = terrain_editor::list_terrain_themes(d_.folder.store.get(), false).at(0);
  selected.request.water = terrain_editor::list_water_folders(d_.folder.store.get()).at(0);
  selected.request.shape_seed = 5150;
  selected.landscape = std::make_shared<const std::vector<std::uint8_t>>(16, std::uint8_t{1});
  selected.landscape_type = 1;
  editor.retained_setup_terrain = selected;
  const std::uint32_t stream = d_.desktop->audio_records().frontend_random;

  harness_->frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Choose terrain"));
  ASSERT_TRUE(editor.regeneration_pending);
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!d_.desktop->data().slot.empty() && std::chrono::steady_clock::now() < bound) {
    static_cast<void>(platform::wait_until_no_detached_thread_runs(std::chrono::seconds(30)));
    d_.desktop->pump_data_job(harness_->context());
  }
  ASSERT_TRUE(d_.desktop->data().slot.empty());
  EXPECT_TRUE(editor.regeneration_pending) << "nothing has concluded it before the next frame";
  harness_->frame();
  EXPECT_FALSE(editor.regeneration_pending);
  EXPECT_TRUE(editor.terrain_job.none());
  EXPECT_TRUE(editor.editor_status.ends_with(terrain_editor_jobs::kUnansweredSuffix)) << editor.editor_status;
  EXPECT_EQ(d_.desktop->data().status_line(), editor.editor_status);
  EXPECT_EQ(flow_->state().settings.landscape_path, "UserTerrain/Selected.lnd");
  EXPECT_FALSE(d_.desktop->data().user_terrain().name.has_value());
  EXPECT_EQ(d_.desktop->audio_records().frontend_random, stream);
}

// The terrain box's regeneration carried to its end: the worker generates the landscape, the editor
// prepares it for the Setup, and the adoption makes it the Setup's selected user terrain, whose
// notice the box then shows; the stream keeps the state the regeneration drew.
TEST_F(SetupRowTest, TheTerrainBoxRegeneratesTheSelectedLandscapeAndTheSetupAdoptsIt) {
  d_.desktop->set_result_handlers(desktop_result_handlers(*d_.desktop, flow_));
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*d_.desktop);
  flow_->state().settings.landscape_path = "UserTerrain/Selected.lnd";
  terrain::SavedTerrain selected;
  selected.request = terrain_editor::initial_request_draft();
  selected.request.theme = terrain_editor::list_terrain_themes(d_.folder.store.get(), false).at(0);
  selected.request.water = terrain_editor::list_water_folders(d_.folder.store.get()).at(0);
  selected.request.shape_seed = 5150;
  selected.landscape = std::make_shared<const std::vector<std::uint8_t>>(16, std::uint8_t{1});
  selected.landscape_type = 1;
  editor.retained_setup_terrain = selected;

  harness_->frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Choose terrain"));
  ASSERT_TRUE(editor.terrain_job.preparation.has_value());
  const std::optional<std::uint32_t> drawn = editor.terrain_job.preparation->random_state;
  // The desktop's pump takes each answer as its worker ends; the page runs between them.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((!d_.desktop->data().slot.empty() || !editor.terrain_job.none()) &&
         std::chrono::steady_clock::now() < bound) {
    static_cast<void>(platform::wait_until_no_detached_thread_runs(std::chrono::seconds(30)));
    d_.desktop->pump_data_job(harness_->context());
    harness_->frame();
  }
  EXPECT_EQ(d_.desktop->data().status_line(), "Terrain applied. Other setup choices retained.")
      << editor.editor_status;
  EXPECT_EQ(flow_->state().settings.landscape_path, "UserTerrain/Selected.lnd");
  EXPECT_EQ(d_.desktop->data().user_terrain().name, std::optional<std::string>("UserTerrain/Selected.lnd"));
  ASSERT_TRUE(editor.retained_setup_terrain.has_value());
  EXPECT_NE(editor.retained_setup_terrain->request.shape_seed, 5150U) << "a fresh landscape";
  EXPECT_EQ(d_.desktop->audio_records().frontend_random, drawn);
  EXPECT_FALSE(editor.regeneration_pending);

  harness_->frame();
  const ui::AccessNode* box = harness_->find_node(ui::Role::Button, "Choose terrain");
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->description.has_value());
  EXPECT_TRUE(box->description->ends_with("User terrain selected for the next match and rematches."))
      << *box->description;
}

TEST_F(SetupRowTest, OneHumanTeamOpensTheMissionsOnThePlayPage) {
  harness_->frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::ListBoxOption, "Add team Team 1"));
  harness_->frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Missions"));
  harness_->frame();
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::Play);
  EXPECT_EQ(d_.desktop->match_runtime(), nullptr);
  EXPECT_TRUE(d_.desktop->mission_return().missions_open);
  ASSERT_TRUE(d_.desktop->mission_return().saved_at_missions_open.has_value());
  EXPECT_EQ(d_.desktop->mission_return().saved_at_missions_open->page, shell::ShellPage::Setup);
  // This desktop has no user folder, so the progress cannot be loaded; the teams stay usable.
  EXPECT_EQ(d_.desktop->data().mission_status(),
            "User storage is unavailable. Teams can be used for this run.");
}

TEST_F(SetupRowTest, TheOptionsWindowTakesEscapeAndItsButtonClosesIt) {
  harness_->frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "More setup options"));
  harness_->frames(2);
  ASSERT_NE(harness_->find_node(ui::Role::Button, "Return to game controls"), nullptr);
  // Escape closes the window and nothing else: the setup page stays.
  harness_->key(ui::Key::Escape);
  harness_->frame();
  harness_->frame();
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::Setup);
  EXPECT_EQ(harness_->find_node(ui::Role::Button, "Return to game controls"), nullptr);

  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "More setup options"));
  // The window grows to the strike setup column it holds over a few frames; the pointer clicks
  // where its button settled: in the same place for three frames running.
  std::optional<std::array<double, 4>> settled;
  for (int still = 0, i = 0; still < 3 && i < 200; ++i) {
    harness_->frame();
    const ui::AccessNode* button = harness_->find_node(ui::Role::Button, "Return to game controls");
    ASSERT_NE(button, nullptr);
    still = button->bounds.has_value() && button->bounds == settled ? still + 1 : 0;
    settled = button->bounds;
  }
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Return to game controls"));
  harness_->frame();
  EXPECT_EQ(harness_->find_node(ui::Role::Button, "Return to game controls"), nullptr);
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::Setup);
  // With the window closed, Escape reaches the page again and leaves it.
  harness_->key(ui::Key::Escape);
  harness_->frames(2);
  EXPECT_NE(d_.desktop->page(), shell::ShellPage::Setup);
}

}  // namespace
}  // namespace zk::frontend_root

namespace zk::frontend_root {
namespace {

// The last battle setup read at start comes back in the first setup frame of the run, once.
TEST_F(SetupRowTest, TheEditorTabsOpenTheEditorsOnTheSetupsOwnSchemes) {
  harness_->frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Weapon editor"));
  harness_->frame();
  ASSERT_EQ(d_.desktop->page(), shell::ShellPage::SetupEditor);
  EXPECT_EQ(d_.desktop->shell().sub_page, static_cast<std::uint8_t>(app::EditorKind::Weapons));
  const auto& weapons = d_.desktop->scheme_documents().weapons;
  ASSERT_NE(weapons, nullptr) << "the weapon editor starts from the setup's scheme";
  EXPECT_TRUE(std::ranges::equal(weapons->working, d_.desktop->shell().weapons_file));
  EXPECT_EQ(weapons->original, weapons->working);

  d_.desktop->leave_current_page();
  harness_->frame();
  ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Setup);
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Option editor"));
  harness_->frame();
  ASSERT_EQ(d_.desktop->page(), shell::ShellPage::SetupEditor);
  EXPECT_EQ(d_.desktop->shell().sub_page, static_cast<std::uint8_t>(app::EditorKind::Options));
  EXPECT_TRUE(d_.desktop->scheme_documents().options.has_value())
      << "the option editor starts from the setup's scheme";
}

// The desktop's original-style root frame over a local match flow with the desktop's hotseat
// settings, drawn by a harness at 1000 × 600.
std::shared_ptr<hotseat::LocalMatchFlow> flow_with_settings(const hotseat::test::HotseatDesktop& d) {
  auto flow = desktop_match::desktop_local_match_flow(std::nullopt);
  flow->state().settings = d.hotseat.settings;
  return flow;
}
struct RootRig {
  explicit RootRig(hotseat::test::HotseatDesktop& d)
      : flow(flow_with_settings(d)),
        root(RootFrameParts{.match_host = desktop_match::hosted_match(std::nullopt, flow->match_end()),
                            .local_match = flow}),
        harness([this, &d](ui::Ui& ui) { root.frontend_root_frame(*d.desktop, ui); },
                ui::Vec2{1000.0F, 600.0F}) {}
  std::shared_ptr<hotseat::LocalMatchFlow> flow;
  OriginalRootFrame root;
  ui_testkit::UiHarness harness;
};
TEST(SetupRowRestoration, TheFirstSetupFrameRestoresTheStoredBattleSetup) {
  hotseat::test::HotseatDesktop d;
  battle_setup::BattleSetup stored;
  stored.options =
      battle_setup::SetupScheme{testkit::write_default_option_scheme(), "Schemes/Tournament.opt"};
  stored.tumbets_per_team = {4, 0, 0, 0, 0, 0};
  stored.wins = 5;
  shell::testing::arrange_last_battle_setup(*d.desktop).remembered = stored;
  const std::optional<std::vector<std::uint8_t>> options_before = d.desktop->shell().options_file;
  RootRig rig(d);
  auto& flow = rig.flow;
  auto& harness = rig.harness;
  harness.frame();
  const shell::ShellState& shell = d.desktop->shell();
  EXPECT_EQ(setup_selectors::scheme_choice_label(d.desktop->setup_schemes().option_record,
                                                 shell.app->setup_draft().options),
            "Tournament");
  EXPECT_EQ(flow->state().settings.victories_required, 5);
  EXPECT_EQ(flow->state().settings.tumbet_counts[0], 4);
  EXPECT_EQ(flow->state().settings.tumbet_counts[1], 4) << "a 0 takes the first slot's count";
  // Once per run: a later change stays.
  flow->state().settings.victories_required = 2;
  harness.frame();
  EXPECT_EQ(flow->state().settings.victories_required, 2);
}

TEST(SetupRowRestoration, AfterTheRestorationAChangedSetupIsStoredAndTheStoredTeamsAreKept) {
  hotseat::test::HotseatDesktop d;
  std::filesystem::create_directories(d.user_folder());
  shell::testing::arrange_last_battle_setup(*d.desktop).storage =
      settings_file::RecordStorage{d.user_folder(), settings_file::kBattleSetupRecord};
  battle_setup::BattleSetup stored;
  stored.teams = {41, 42};
  stored.tumbets_per_team = {3, 3, 0, 0, 0, 0};
  stored.wins = 5;
  shell::testing::arrange_last_battle_setup(*d.desktop).remembered = stored;
  RootRig rig(d);
  auto& flow = rig.flow;
  auto& harness = rig.harness;
  harness.frame();
  const auto read_stored = [&] {
    auto bytes = settings_file::read_record_file(*d.desktop->last_battle_setup().storage);
    EXPECT_TRUE(bytes.has_value() && bytes->has_value());
    auto decoded = battle_setup::decode_battle_setup(**bytes);
    EXPECT_TRUE(decoded.has_value()) << decoded.error().message();
    return *decoded;
  };
  // The wins changed on the page are stored at once; the teams the library could not give back stay
  // stored for a later run.
  flow->state().settings.victories_required = 3;
  harness.frame();
  const battle_setup::BattleSetup saved = read_stored();
  EXPECT_EQ(saved.wins, 3);
  EXPECT_EQ(saved.teams, (std::vector<battle_setup::TeamId>{41, 42}));
  EXPECT_TRUE(saved.options.has_value());
  EXPECT_TRUE(saved.weapons.has_value());
  EXPECT_EQ(d.desktop->last_battle_setup().remembered, saved);
}

// The stored setup names the chosen pool teams by their identities in the run's working team
// library, in slot order: the team at the pool record's position when it is that record, else the
// only team with it; a pool team that is two identical library teams elsewhere, or none, names
// nobody. Frames that change nothing write nothing.
TEST(SetupRowRestoration, TheStoredTeamsAreTheWorkingLibraryIdentitiesOfTheChosenPoolTeams) {
  hotseat::test::HotseatDesktop d;
  std::filesystem::create_directories(d.user_folder());
  shell::testing::arrange_last_battle_setup(*d.desktop).storage =
      settings_file::RecordStorage{d.user_folder(), settings_file::kBattleSetupRecord};
  const auto pool_record = [&](std::size_t index) {
    auto record = formats::team_pool_record(d.desktop->shell().team_pool->bytes(), index);
    EXPECT_TRUE(record.has_value());
    return formats::team_record_bytes(*record);
  };
  ASSERT_EQ(d.desktop->shell().pool_slots, (shell::PoolSlots{0, 1, -1, -1, -1, -1}));
  std::vector<team_library::LibraryTeam>& teams =
      shell::testing::arrange_team_editor(*d.desktop).library_state.current.teams;
  teams = {{8, pool_record(1)}, {7, pool_record(0)}};
  RootRig rig(d);
  auto& harness = rig.harness;
  const std::string path = d.desktop->last_battle_setup().storage->path();
  const auto stored_teams = [&] {
    auto bytes = settings_file::read_record_file(*d.desktop->last_battle_setup().storage);
    EXPECT_TRUE(bytes.has_value() && bytes->has_value());
    auto decoded = battle_setup::decode_battle_setup(**bytes);
    EXPECT_TRUE(decoded.has_value()) << decoded.error().message();
    return decoded->teams;
  };
  // A save replaces the file: its identity on the device tells whether a frame wrote it.
  const auto file_identity = [&] {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return std::pair(info.st_dev, info.st_ino);
  };
  harness.frame();
  harness.frame();
  EXPECT_EQ(stored_teams(), (std::vector<battle_setup::TeamId>{7, 8})) << "in slot order";
  const auto written = file_identity();
  for (int frame = 0; frame < 3; ++frame) harness.frame();
  EXPECT_EQ(file_identity(), written) << "unchanged frames write nothing";

  struct Case {
    const char* what;
    std::vector<team_library::LibraryTeam> library;
    std::vector<battle_setup::TeamId> stored;
  };
  const std::vector<Case> cases{
      {"the first pool team is two identical library teams, neither at its position",
       {{9, pool_record(1)}, {7, pool_record(0)}, {11, pool_record(0)}},
       {9}},
      {"of two identical library teams the one at the pool record's position",
       {{7, pool_record(0)}, {9, pool_record(0)}, {10, pool_record(1)}},
       {7, 10}},
      {"the second pool team is in no library team", {{5, pool_record(0)}}, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    teams = c.library;
    harness.frame();
    EXPECT_EQ(stored_teams(), c.stored);
    EXPECT_EQ(d.desktop->last_battle_setup().remembered->teams, c.stored);
  }
}

// A setup that cannot be stored still applies for the run: the status line says why, the desktop
// remembers the new setup, the frames that follow do not try again, and the next change is stored.
TEST(SetupRowRestoration, ASetupThatCannotBeStoredIsKeptForTheRunAndStoredWithTheNextChange) {
  hotseat::test::HotseatDesktop d;
  std::filesystem::create_directories(d.user_folder());
  shell::testing::arrange_last_battle_setup(*d.desktop).storage =
      settings_file::RecordStorage{d.user_folder(), settings_file::kBattleSetupRecord};
  RootRig rig(d);
  auto& flow = rig.flow;
  auto& harness = rig.harness;
  harness.frame();
  // A folder where the record goes keeps every save from replacing it.
  const std::string path = d.desktop->last_battle_setup().storage->path();
  std::filesystem::remove(path);
  ASSERT_TRUE(std::filesystem::create_directory(path));
  flow->state().settings.victories_required = 4;
  harness.frame();
  const std::string& status = d.desktop->page_fields().status_line;
  EXPECT_TRUE(status.starts_with("Setup applies for this run; not saved: ")) << status;
  ASSERT_TRUE(d.desktop->last_battle_setup().remembered.has_value());
  EXPECT_EQ(d.desktop->last_battle_setup().remembered->wins, 4) << "kept in memory";
  EXPECT_TRUE(std::filesystem::is_directory(path));

  std::filesystem::remove(path);
  harness.frame();
  EXPECT_FALSE(std::filesystem::exists(path)) << "an unchanged setup is not tried again";
  flow->state().settings.victories_required = 5;
  harness.frame();
  auto bytes = settings_file::read_record_file(*d.desktop->last_battle_setup().storage);
  ASSERT_TRUE(bytes.has_value() && bytes->has_value());
  auto stored = battle_setup::decode_battle_setup(**bytes);
  ASSERT_TRUE(stored.has_value()) << stored.error().message();
  EXPECT_EQ(stored->wins, 5);
  EXPECT_EQ(d.desktop->last_battle_setup().remembered, *stored);
}

// Opening the Missions from the setup leaves the stored setup naming the setup's human team by its
// library identity, stored as the setup page leaves for them.
TEST_F(SetupRowTest, TheMissionsOpenWithTheSetupStored) {
  std::filesystem::create_directories(d_.user_folder());
  shell::testing::arrange_last_battle_setup(*d_.desktop).storage =
      settings_file::RecordStorage{d_.user_folder(), settings_file::kBattleSetupRecord};
  auto record = formats::team_pool_record(d_.desktop->shell().team_pool->bytes(), 0);
  ASSERT_TRUE(record.has_value());
  shell::testing::arrange_team_editor(*d_.desktop).library_state.current.teams = {
      {5, formats::team_record_bytes(*record)}};
  harness_->frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::ListBoxOption, "Add team Team 1"));
  harness_->frame();
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Missions"));
  harness_->frame();
  ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Play);
  auto bytes = settings_file::read_record_file(*d_.desktop->last_battle_setup().storage);
  ASSERT_TRUE(bytes.has_value() && bytes->has_value());
  auto stored = battle_setup::decode_battle_setup(**bytes);
  ASSERT_TRUE(stored.has_value()) << stored.error().message();
  EXPECT_EQ(stored->teams, (std::vector<battle_setup::TeamId>{5}));
  EXPECT_EQ(d_.desktop->last_battle_setup().remembered, *stored);
}

// A scheme applied in the Workshop is selected into the shell's setup by the next setup frame after
// the restoration, without a file name (the selector reads "Custom"); a scheme the setup refuses
// leaves the setup's own and says why on the status line.
TEST(SetupRowRestoration, ASchemeAppliedInTheWorkshopIsSelectedIntoTheSetup) {
  hotseat::test::HotseatDesktop d;
  RootRig rig(d);
  auto& root = rig.root;
  auto& harness = rig.harness;
  harness.frame();
  WorkshopSchemeSelections& chosen = root.workshop_selections();
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  chosen.options = options;
  harness.frame();
  const shell::ShellState& shell = d.desktop->shell();
  EXPECT_FALSE(chosen.options.has_value()) << "taken once";
  EXPECT_EQ(shell.options_file, options);
  EXPECT_EQ(setup_selectors::scheme_choice_label(d.desktop->setup_schemes().option_record,
                                                 shell.app->setup_draft().options),
            "Custom");

  const auto weapons_before = shell.weapons_file;
  chosen.weapons = std::vector<std::uint8_t>{1, 2, 3};
  harness.frame();
  EXPECT_FALSE(chosen.weapons.has_value());
  EXPECT_EQ(shell.weapons_file, weapons_before);
  EXPECT_TRUE(d.desktop->page_fields().status_line.starts_with("The Workshop scheme could not be selected: "))
      << d.desktop->page_fields().status_line;
}

// The landscape of the last battle setup is prepared on the data job once the setup is idle, and
// becomes the setup's selected terrain; a landscape whose water folder is not in this game data
// is refused with its reason and the setup keeps its landscape.
TEST(SetupRowRestoration, TheRestoredLandscapeIsPreparedOrRefusedWithItsReason) {
  for (const bool water_present : {false, true}) {
    SCOPED_TRACE(water_present ? "water present" : "water missing");
    hotseat::test::HotseatDesktop d;
    const std::vector<std::string> themes = terrain_editor::list_terrain_themes(d.folder.store.get(), false);
    const std::vector<std::string> waters = terrain_editor::list_water_folders(d.folder.store.get());
    ASSERT_FALSE(themes.empty());
    ASSERT_FALSE(waters.empty());
    battle_setup::BattleSetup stored;
    stored.terrain = terrain::TerrainRequest{.theme = themes.front(),
                                             .water = water_present ? waters.front() : "Data/Water/Nowhere",
                                             .shape_seed = 1234,
                                             .decoration_seed = 99,
                                             .roughness_short = 40,
                                             .roughness_long = 40,
                                             .object_amount = 50};
    stored.top_border = 0;
    shell::testing::arrange_last_battle_setup(*d.desktop).remembered = stored;
    auto flow = desktop_match::desktop_local_match_flow(std::nullopt);
    flow->state().settings = d.hotseat.settings;
    const std::string landscape = flow->state().settings.landscape_path;
    OriginalRootFrame root(RootFrameParts{
        .match_host = desktop_match::hosted_match(std::nullopt, flow->match_end()), .local_match = flow});
    d.desktop->set_result_handlers(
        desktop_result_handlers(*d.desktop, flow, nullptr, nullptr, nullptr, root.play_terrain_job()));
    ui_testkit::UiHarness harness(
        [&](ui::Ui& ui) {
          d.desktop->pump_data_job(ui.context());
          root.frontend_root_frame(*d.desktop, ui);
        },
        ui::Vec2{1000.0F, 600.0F});
    harness.frame();
    if (!water_present) {
      EXPECT_EQ(d.desktop->page_fields().status_line,
                "Your last landscape could not be prepared: Data/Water/Nowhere is not in this game-data "
                "folder.");
      EXPECT_EQ(flow->state().settings.landscape_path, landscape);
      EXPECT_FALSE(root.play_terrain_job()->pending);
      d.desktop->set_result_handlers(nullptr);
      continue;
    }
    EXPECT_TRUE(root.play_terrain_job()->pending);
    EXPECT_EQ(d.desktop->data().status_line(), "Preparing your last landscape\u2026");
    EXPECT_TRUE(shell::testing::frames_until(
        [&] { return !d.desktop->data_job_running() && !root.play_terrain_job()->pending; },
        [&] { static_cast<void>(harness.frame()); }));
    harness.frame();
    EXPECT_EQ(flow->state().settings.landscape_path, "UserTerrain/Selected.lnd")
        << d.desktop->data().status_line();
    ASSERT_TRUE(root.play_terrain_job()->saved.has_value());
    EXPECT_EQ(root.play_terrain_job()->saved->request, *stored.terrain);
    // The preparation's final status is the page's line.
    EXPECT_EQ(d.desktop->page_fields().status_line, d.desktop->data().status_line());
    EXPECT_FALSE(d.desktop->page_fields().status_line.empty());
    d.desktop->set_result_handlers(nullptr);
  }
}

// The setup keeps the scene preview of its terrain source: the first setup frame with the data
// worker free starts its load, once for that source; a source the open folder does not hold starts
// nothing.
TEST(SetupRowRestoration, TheSetupLoadsTheScenePreviewOfItsTerrainSourceOnce) {
  hotseat::test::HotseatDesktop d;
  auto flow = desktop_match::desktop_local_match_flow(std::nullopt);
  flow->state().settings = d.hotseat.settings;
  OriginalRootFrame root(RootFrameParts{
      .match_host = desktop_match::hosted_match(std::nullopt, flow->match_end()), .local_match = flow});
  d.desktop->set_result_handlers(
      desktop_result_handlers(*d.desktop, flow, nullptr, nullptr, nullptr, root.play_terrain_job()));
  ui_testkit::UiHarness harness(
      [&](ui::Ui& ui) {
        d.desktop->pump_data_job(ui.context());
        root.frontend_root_frame(*d.desktop, ui);
      },
      ui::Vec2{1000.0F, 600.0F});
  harness.frame();
  EXPECT_FALSE(d.desktop->data_job_running()) << "the default terrain is not in this folder";

  d.desktop->choose_scene_selection(std::string(testkit::kMatchLandscape),
                                    std::string(testkit::kMatchSpriteArchive),
                                    d.desktop->page_fields().scene_sprite_entry);
  harness.frame();
  EXPECT_TRUE(d.desktop->data_job_running());
  EXPECT_EQ(d.desktop->data().status_line(), "Loading terrain and tumbet\u2026");
  static_cast<void>(shell::testing::frames_until([&] { return !d.desktop->data_job_running(); },
                                                 [&] { static_cast<void>(harness.frame()); }));
  harness.frames(2);
  // Loaded or refused, the same source is not sent again.
  EXPECT_FALSE(d.desktop->data_job_running());
  EXPECT_NE(d.desktop->data().status_line(), "Loading terrain and tumbet\u2026");
  d.desktop->set_result_handlers(nullptr);
}

// The setup's own scene load places the tumbet at the scene preview page's anchor, not at a new
// view's: an anchor the page holds left of or above the landscape is refused with its sentence,
// naming that anchor, before any load starts; one inside it starts the load.
TEST(SetupRowRestoration, TheSetupsSceneLoadPlacesTheTumbetAtThePagesAnchor) {
  struct Case {
    const char* name;
    std::array<std::int16_t, 2> anchor;
    bool loads;
  };
  const Case cases[] = {{"left of the landscape", {-4, 30}, false},
                        {"above the landscape", {30, -2}, false},
                        {"inside the landscape", {150, 40}, true}};
  for (const Case& c : cases) {
    hotseat::test::HotseatDesktop d;
    auto flow = desktop_match::desktop_local_match_flow(std::nullopt);
    flow->state().settings = d.hotseat.settings;
    auto view = std::make_shared<scene_preview_page::ScenePreviewView>();
    view->anchor = c.anchor;
    OriginalRootFrame root(RootFrameParts{
        .match_host = desktop_match::hosted_match(std::nullopt, flow->match_end()), .local_match = flow});
    root.use_scene_preview(view);
    d.desktop->set_result_handlers(
        desktop_result_handlers(*d.desktop, flow, nullptr, nullptr, nullptr, root.play_terrain_job(), view));
    ui_testkit::UiHarness harness(
        [&](ui::Ui& ui) {
          d.desktop->pump_data_job(ui.context());
          root.frontend_root_frame(*d.desktop, ui);
        },
        ui::Vec2{1000.0F, 600.0F});
    d.desktop->choose_scene_selection(std::string(testkit::kMatchLandscape),
                                      std::string(testkit::kMatchSpriteArchive),
                                      d.desktop->page_fields().scene_sprite_entry);
    harness.frame();
    if (!c.loads) {
      EXPECT_FALSE(d.desktop->data_job_running()) << c.name;
      EXPECT_EQ(d.desktop->data().status_line(),
                fmt::format("Preview anchor ({}, {}) lies outside the landscape; the previous pose has been "
                            "retained.",
                            c.anchor[0], c.anchor[1]));
      d.desktop->set_result_handlers(nullptr);
      continue;
    }
    EXPECT_TRUE(d.desktop->data_job_running()) << c.name;
    EXPECT_EQ(d.desktop->data().status_line(), "Loading terrain and tumbet\u2026");
    static_cast<void>(shell::testing::frames_until([&] { return !d.desktop->data_job_running(); },
                                                   [&] { static_cast<void>(harness.frame()); }));
    EXPECT_FALSE(d.desktop->data_job_running());
    d.desktop->set_result_handlers(nullptr);
  }
}

}  // namespace
}  // namespace zk::frontend_root
