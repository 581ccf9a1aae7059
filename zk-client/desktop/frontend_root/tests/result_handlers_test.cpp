// The desktop's result handlers through the result pump on the Setup page: a team pool read from the
// game data replaces the setup's pool with no team selected, a refused pool keeps the previous one,
// an adopted user terrain becomes the setup's landscape only when it answers the setup's selection,
// a restored profile outside Setup or without its records changes nothing, and the supplied weapons
// that a default match waits for are installed as its preset's.
#include "result_handlers.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <semaphore>
#include <vector>

#include "hotseat_fixture.h"
#include "scene_preview_fixture.h"
#include "shell_arrangement.h"
#include "zk/app/app_state.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/data_status.h"
#include "zk/data_source/result_pump.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/jobs/source_jobs.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/menu_workshop_screen/workshop_screen.h"
#include "zk/presentation/camera_step.h"
#include "zk/profile_content_workers/content_workers.h"
#include "zk/scene_preview/scene_preview.h"
#include "zk/scene_preview_page/scene_preview_page.h"
#include "zk/setup_memory/setup_profile.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/strike_setup/setup_profile_jobs.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/team_form/team_editor_page.h"
#include "zk/team_form/team_speech_bank_chooser.h"
#include "zk/team_library/team_library_document.h"
#include "zk/team_setup_desk/modern_teams.h"
#include "zk/team_starters/starter_teams.h"
#include "zk/terrain_adoption/adoption.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using data_source::DataJobMessage;
using data_source::DataJobPoll;
using menu_workshop_screen::ModernBanks;

class ResultHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings.tumbet_archive_path = std::string(testkit::kMatchSpriteArchive);
    handlers_ = desktop_result_handlers(*d_.desktop, flow_);
  }
  void pump(DataJobMessage message, std::uint8_t page = data_source::kPageSetup) {
    data_source::pump_data_operation_results(d_.desktop->edit_data_source(), {.page = {page, 0}},
                                             DataJobPoll{std::move(message)}, *handlers_);
  }
  [[nodiscard]] const std::string& status() const { return d_.desktop->data().status_line(); }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<data_source::ResultHandlers> handlers_;
};

TEST_F(ResultHandlersTest, AReadTeamPoolReplacesTheSetupsPoolWithNoTeamSelected) {
  std::vector<testkit::TeamRecordContent> teams(4);
  for (std::size_t i = 0; i < teams.size(); ++i) teams[i].name = "Pool " + std::to_string(i);
  const std::vector<std::uint8_t> bytes = testkit::write_team_pool(teams);
  pump(data_source::TeamPoolLoaded{.bytes = bytes, .name = "Teams/ZKTEAM.st1", .byte_count = bytes.size()});
  ASSERT_TRUE(d_.desktop->shell().team_pool.has_value()) << status();
  EXPECT_EQ(d_.desktop->shell().team_pool->record_count(), 4U);
  EXPECT_EQ(d_.desktop->shell().pool_slots, (shell::PoolSlots{-1, -1, -1, -1, -1, -1}));
  EXPECT_TRUE(d_.desktop->shell().app->setup_draft().teams.empty());
  EXPECT_EQ(status(), "Team pool imported. No teams selected automatically.");
  EXPECT_EQ(d_.desktop->data().team_pool_caption(),
            "Teams/ZKTEAM.st1 (1648 bytes): 4 stored teams. Choose teams below.");

  // A partial record is refused with the pool's sentence; the pool read before stays.
  std::vector<std::uint8_t> partial = bytes;
  partial.pop_back();
  pump(
      data_source::TeamPoolLoaded{.bytes = partial, .name = "Teams/Other.st1", .byte_count = partial.size()});
  EXPECT_EQ(status(), formats::retain_team_pool(base::Bytes(partial)).error().message());
  EXPECT_EQ(d_.desktop->shell().team_pool->record_count(), 4U);
}

data_source::TerrainAdopted adopted(std::string landscape_path, std::string archive_path) {
  auto terrain = std::make_shared<terrain_adoption::AdoptedTerrain>();
  terrain->request = {.landscape_path = std::move(landscape_path),
                      .archive_path = std::move(archive_path),
                      .landscape = std::make_shared<const std::vector<std::uint8_t>>(8, 1),
                      .request_id = 3};
  return data_source::TerrainAdopted{.terrain = std::move(terrain)};
}

TEST_F(ResultHandlersTest, ATeamPoolReadOnATeamLibraryPageJoinsTheWorkingLibrary) {
  for (const std::uint8_t page : {data_source::kPageEditor, data_source::kPageEditorAlternate}) {
    SCOPED_TRACE(static_cast<int>(page));
    // Each page reads teams of its own: a team the library holds already is not added again.
    std::vector<testkit::TeamRecordContent> teams(3);
    for (std::size_t i = 0; i < teams.size(); ++i)
      teams[i].name = "Legacy " + std::to_string(page) + " " + std::to_string(i);
    const std::vector<std::uint8_t> bytes = testkit::write_team_pool(teams);
    team_editor_storage::TeamEditorState& editor = shell::testing::arrange_team_editor(*d_.desktop);
    const std::size_t before = editor.library_state.current.teams.size();
    const std::size_t undo = editor.library_state.undo.size();
    const auto pool_records = [&]() -> std::optional<std::size_t> {
      const auto& pool = d_.desktop->shell().team_pool;
      return pool ? std::optional<std::size_t>(pool->record_count()) : std::nullopt;
    };
    const std::optional<std::size_t> setup_pool = pool_records();
    pump(data_source::TeamPoolLoaded{.bytes = bytes, .name = "Teams/ZKTEAM.st1", .byte_count = bytes.size()},
         page);
    ASSERT_EQ(editor.library_state.current.teams.size(), before + 3) << editor.team_status;
    EXPECT_EQ(editor.library_state.undo.size(), undo + 1);
    EXPECT_EQ(editor.selected_team, editor.library_state.current.teams[before].id);
    EXPECT_EQ(editor.team_status, "Added 3 teams. Save the library to keep them.");
    EXPECT_EQ(pool_records(), setup_pool) << "the setup's pool is left alone";

    // A partial record is refused whole with the pool's sentence in the team status.
    std::vector<std::uint8_t> partial = bytes;
    partial.pop_back();
    const team_library::TeamLibraryDocument kept = editor.library_state;
    pump(
        data_source::TeamPoolLoaded{
            .bytes = partial, .name = "Teams/ZKTEAM.st1", .byte_count = partial.size()},
        page);
    EXPECT_EQ(editor.library_state, kept);
    EXPECT_EQ(editor.team_status, formats::retain_team_pool(base::Bytes(partial)).error().message());
  }
}

TEST_F(ResultHandlersTest, AnAdoptedUserTerrainBecomesTheSetupsLandscape) {
  flow_->state().settings.landscape_path = "Data/land.dat";
  // Another sprite archive than the setup's: the selection changed while it was prepared.
  pump(adopted("UserTerrain/Selected.lnd", "Data/Gfx/Other.dir"));
  EXPECT_EQ(status(), "Terrain resource selection changed during preparation. Previous selection retained.");
  EXPECT_FALSE(d_.desktop->data().user_terrain().name.has_value());
  EXPECT_EQ(flow_->state().settings.landscape_path, "Data/land.dat");
  // Off Setup it is dropped.
  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::Play;
  pump(adopted("UserTerrain/Selected.lnd", std::string(testkit::kMatchSpriteArchive)),
       data_source::kPagePlay);
  EXPECT_FALSE(d_.desktop->data().user_terrain().name.has_value());
  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::Setup;

  pump(adopted("UserTerrain/Selected.lnd", std::string(testkit::kMatchSpriteArchive)));
  EXPECT_EQ(d_.desktop->data().user_terrain().name, std::optional<std::string>("UserTerrain/Selected.lnd"));
  ASSERT_NE(d_.desktop->data().user_terrain().landscape, nullptr);
  EXPECT_EQ(flow_->state().settings.landscape_path, "UserTerrain/Selected.lnd");
}

// A terrain the terrain editor prepared for the Setup goes through the editor's adoption: the
// Setup's terrain becomes the selected user terrain with its notice, and the stream keeps what the
// preparation carried; a second result for the ended job is dropped.
TEST_F(ResultHandlersTest, AnAdoptionTheTerrainEditorWaitsForSwitchesTheSetupThroughTheEditor) {
  flow_->state().settings.landscape_path = "Data/land.dat";
  data_source::DataSourceState& data = d_.desktop->edit_data_source();
  if (data.asset_store() == nullptr)
    data_source::test_support::open_folder_fields(data).asset_store = std::make_shared<assets::AssetStore>();
  data_source::test_support::open_folder_fields(data).data_folder = "/games/data";
  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::SetupEditor;
  shell::testing::arrange_shell(*d_.desktop).sub_page = data_source::kSubPageTerrainEditor;
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*d_.desktop);
  terrain::SavedTerrain terrain;
  terrain.request = terrain_editor::initial_request_draft();
  terrain.request.shape_seed = 606;
  terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>(32, std::uint8_t{5});
  editor.document.current = terrain;
  editor.terrain_job.kind = terrain_editor::TerrainJobKind::SetupAdoption;
  editor.terrain_job.request_id = 3;
  editor.terrain_job.adoption = terrain_editor::SetupAdoptionJob{
      3, editor.document.revision, data.asset_store(), 4242U, data.data_folder(), terrain};
  const auto result = [&data] {
    data_source::TerrainAdopted message =
        adopted("UserTerrain/Selected.lnd", std::string(testkit::kMatchSpriteArchive));
    message.store = data.asset_store();
    message.request_id = 3;
    return message;
  };
  pump(result(), data_source::kPageEditor);
  EXPECT_EQ(status(), "Terrain applied. Other setup choices retained.");
  EXPECT_EQ(editor.setup_terrain_notice, "User terrain selected for the next match and rematches.");
  EXPECT_EQ(flow_->state().settings.landscape_path, "UserTerrain/Selected.lnd");
  EXPECT_EQ(data.user_terrain().name, std::optional<std::string>("UserTerrain/Selected.lnd"));
  EXPECT_TRUE(editor.terrain_job.none());
  EXPECT_EQ(d_.desktop->audio_records().frontend_random, 4242U);

  // The editor waits for nothing now: a second result is the Setup page's, which this page is not.
  data_source::show_data_status(data, data_source::DataStatusLine::General, std::string());
  flow_->state().settings.landscape_path = "Data/land.dat";
  pump(result(), data_source::kPageEditor);
  EXPECT_EQ(flow_->state().settings.landscape_path, "Data/land.dat");
  EXPECT_EQ(status(), "");
}

// A fresh Quick Game landscape prepared on the Setup page: the worker generates it over the fixture
// game data, its result lands in the editor and starts the adoption, and the adoption's result
// makes it the Setup's terrain with its notice; the stream keeps the state the preparation drew.
TEST_F(ResultHandlersTest, AQuickGameLandscapeIsPreparedThenAdoptedAsTheSetupsTerrain) {
  data_source::DataSourceState& data = d_.desktop->edit_data_source();
  auto finished = std::make_shared<std::counting_semaphore<8>>(0);
  const data_source::ThreadStarter threads = data_source::detached_worker_starter();
  data.slot.start_thread = [threads, finished](std::string_view name, std::function<void()> body) {
    return threads(name, [body = std::move(body), finished] {
      body();
      finished->release();
    });
  };
  // The running job's answer through the pump on the Setup page, once its worker has ended.
  const auto answer = [&] {
    ASSERT_TRUE(finished->try_acquire_for(std::chrono::seconds(60))) << "the worker has not ended after 60 s";
    DataJobPoll poll = data_source::poll_data_job(data.slot);
    data_source::pump_data_operation_results(data, {.page = {data_source::kPageSetup, 0}}, std::move(poll),
                                             *handlers_);
  };
  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::Setup;
  hotseat::LocalMatchSettings& settings = flow_->state().settings;
  settings.landscape_path = std::string(testkit::kMatchLandscape);
  terrain_editor::TerrainEditorState& editor = shell::testing::arrange_terrain_editor(*d_.desktop);
  const std::uint32_t stream = d_.desktop->audio_records().frontend_random;
  terrain_editor_jobs::TerrainDesktop view =
      shell::terrain_desktop_of(*d_.desktop, settings.landscape_path, false, settings.tumbet_archive_path);
  ASSERT_TRUE(terrain_editor_jobs::prepare_quick_game_landscape(view, 2024));
  const std::optional<std::uint32_t> drawn = editor.terrain_job.preparation->random_state;

  answer();
  ASSERT_EQ(editor.terrain_job.kind, terrain_editor::TerrainJobKind::SetupAdoption) << editor.editor_status;
  EXPECT_EQ(editor.editor_status,
            "Preparing terrain for Setup… Previous terrain remains selected until preparation succeeds.");
  EXPECT_EQ(settings.landscape_path, testkit::kMatchLandscape) << "the Setup keeps its terrain meanwhile";
  EXPECT_EQ(d_.desktop->audio_records().frontend_random, stream);

  answer();
  EXPECT_EQ(status(), "Terrain applied. Other setup choices retained.") << editor.editor_status;
  EXPECT_EQ(editor.editor_status, "Terrain applied. Other setup choices retained.");
  EXPECT_EQ(settings.landscape_path, "UserTerrain/Selected.lnd");
  EXPECT_EQ(data.user_terrain().name, std::optional<std::string>("UserTerrain/Selected.lnd"));
  EXPECT_EQ(editor.setup_terrain_notice, "User terrain selected for the next match and rematches.");
  EXPECT_TRUE(editor.terrain_job.none());
  EXPECT_FALSE(editor.regeneration_pending);
  EXPECT_EQ(d_.desktop->audio_records().frontend_random, drawn);
  ASSERT_TRUE(editor.retained_setup_terrain.has_value());
  EXPECT_EQ(editor.retained_setup_terrain->landscape, editor.document.current->landscape);
}

TEST_F(ResultHandlersTest, ARestoredProfileNeedsItsRecordsAndTheSetupPage) {
  pump(data_source::SetupProfileLoaded{});
  EXPECT_EQ(status(), "No saved setup profile was found.");
  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::Play;
  data_source::SetupProfileLoaded loaded;
  loaded.profile = std::make_shared<const strike_setup::SetupProfileContent>();
  loaded.shell_state = std::make_shared<const shell::ShellState>();
  pump(std::move(loaded), data_source::kPagePlay);
  EXPECT_EQ(status(), "Profile finished outside Setup. Previous setup retained.");
}

TEST_F(ResultHandlersTest, AnImportedSetupRecordIsAppliedAndKeptForTheProfile) {
  testkit::GameBlockContent content;
  content.value_3160 = 700;
  const std::vector<std::uint8_t> block = testkit::write_game_block(content);
  const auto imported = [](std::vector<std::uint8_t> bytes) {
    const std::uint64_t count = bytes.size();
    return data_source::SetupRecordImported{
        .name = "Games/Cup.gam",
        .byte_count = count,
        .record = std::make_shared<const jobs::SetupRecord>(jobs::SetupRecord{std::move(bytes)})};
  };
  // A block one byte short is the GAME import's refusal; nothing is kept.
  pump(imported(std::vector<std::uint8_t>(block.begin(), block.end() - 1)));
  EXPECT_TRUE(status().starts_with("invalid or unsupported GAME configuration: ")) << status();
  EXPECT_FALSE(d_.desktop->setup_memory().imported_game_setup.has_value());

  // The desktop does not choose pool teams from a GAME record yet: the record is applied to a setup
  // without a retained pool.
  shell::testing::arrange_shell(*d_.desktop).team_pool.reset();
  pump(imported(block));
  EXPECT_EQ(status(), "Setup record imported. Match validation is pending.");
  EXPECT_EQ(d_.desktop->shell().seed_text, "700");
  EXPECT_EQ(d_.desktop->setup_memory().imported_game_setup, std::optional<std::vector<std::uint8_t>>(block));
  EXPECT_EQ(d_.desktop->data().derived().setup_record_caption,
            "Games/Cup.gam (3284 bytes): verified seed 700.");
}

TEST_F(ResultHandlersTest, ThePresetButtonsDefaultWeaponsArriveThroughThePump) {
  std::unique_ptr<shell::ShellPageServices> pages = desktop_page_services(flow_);
  shell::ShellPageFields& fields = d_.desktop->edit_page_fields();
  fields.match_preset = 1;
  ASSERT_TRUE(pages->prepare_default_match(*d_.desktop, true).has_value());
  ASSERT_TRUE(fields.preparing_default_weapons);
  EXPECT_EQ(flow_->state().settings.tumbet_counts, (std::array<std::uint8_t, 6>{4, 4, 0, 0, 0, 0}));
  d_.desktop->cancel_data_job();

  // The loaded scheme comes back as a weapon file read: the preset takes it, not the weapon editor.
  const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  auto scheme = formats::copy_weapon_scheme(base::Bytes(weapons));
  ASSERT_TRUE(scheme.has_value());
  pump(data_source::WeaponsFileRead{"Weapons/Tumbets.wep", weapons.size(),
                                    std::make_shared<const formats::WeaponScheme>(*std::move(scheme))});
  EXPECT_FALSE(fields.preparing_default_weapons);
  EXPECT_EQ(fields.quick_start_message, "Preview preset ready: two human teams, bazooka and grenade.");
  const shell::ShellState& shell = d_.desktop->shell();
  ASSERT_EQ(shell.weapons_file_present, 1);
  EXPECT_EQ(formats::weapon_word(shell.weapons_file, 0, 0), 10) << "the bazooka is stocked";
  EXPECT_EQ(formats::weapon_word(shell.weapons_file, 1, 0), 0) << "every other weapon is not";

  // The poll with nothing due does nothing more.
  pages->poll_default_match(*d_.desktop);
  EXPECT_EQ(fields.quick_start_message, "Preview preset ready: two human teams, bazooka and grenade.");
}

TEST_F(ResultHandlersTest, ThePlayPagesMissionsOpenTheFlowsMissions) {
  // A flow of other services holds no missions: nothing opens.
  std::unique_ptr<shell::ShellPageServices> other =
      desktop_page_services(std::make_shared<hotseat::LocalMatchFlow>());
  other->start_profile_loads(*d_.desktop);
  EXPECT_FALSE(d_.desktop->page_fields().missions_open);

  std::unique_ptr<shell::ShellPageServices> pages = desktop_page_services(flow_);
  pages->start_profile_loads(*d_.desktop);
  EXPECT_TRUE(d_.desktop->page_fields().missions_open);
  EXPECT_TRUE(d_.desktop->mission_return().missions_open);
  EXPECT_TRUE(d_.desktop->data().missions_session_open());
  d_.desktop->cancel_data_job();
}

// The team pages' one storage marker names the front end that started a library job, and the
// answer is applied by that front end's rules whichever page is open when it arrives: a job of the
// Teams screen answers in the screen's words (and marks the screen's library ready) even on the
// original-style team page; a job of the original-style pages answers in theirs off the team pages.
TEST_F(ResultHandlersTest, ALibraryJobIsAnsweredByTheFrontEndThatStartedIt) {
  namespace storage = team_editor_storage;
  namespace workers = profile_content_workers;
  const std::string file(storage::kTeamLibraryFileName);
  const DataJobMessage saved{data_source::UserContentSaved{
      std::make_shared<const workers::ContentSaved>(workers::ContentSaved{file})}};
  // A load that found no saved file.
  const DataJobMessage loaded{data_source::UserContentLoaded{
      std::make_shared<const workers::ContentLoaded>(workers::ContentLoaded{file, std::nullopt})}};
  struct Case {
    std::string_view name;
    storage::StorageOwner owner;
    bool save;
    // The shell page open when the answer arrives.
    shell::ShellPage page;
    std::string_view status;
    bool screen_ready;
  };
  const std::vector<Case> cases = {
      {"the screen's save on the original-style page", storage::StorageOwner::TeamsPage, true,
       shell::ShellPage::LibraryEditor, menu_teams::kTeamLibrarySavedText, false},
      {"the original-style save off the team pages", storage::StorageOwner::ClassicPages, true,
       shell::ShellPage::Home, storage::kTeamLibrarySaved, false},
      // No saved file: the screen starts over with the starter teams, the original-style pages keep
      // the teams they have.
      {"the screen's load on the original-style page", storage::StorageOwner::TeamsPage, false,
       shell::ShellPage::LibraryEditor, team_starters::kStarterTeamsReady, true},
      {"the original-style load off the team pages", storage::StorageOwner::ClassicPages, false,
       shell::ShellPage::Home, storage::kNoSavedTeamLibrary, false},
  };
  auto teams = std::make_shared<team_setup_desk::ModernTeams>();
  std::unique_ptr<data_source::ResultHandlers> handlers =
      desktop_result_handlers(*d_.desktop, flow_, nullptr, nullptr, teams);
  storage::TeamEditorState& record = shell::testing::arrange_team_editor(*d_.desktop);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record = storage::TeamEditorState{};
    teams->editor.ready = false;
    shell::testing::arrange_shell(*d_.desktop).page = c.page;
    shell::testing::arrange_shell(*d_.desktop).sub_page = 0;
    ASSERT_TRUE(team_library::upsert_team(record.library_state).has_value());
    const team_library::TeamLibrary snapshot = record.library_state.current;
    if (c.save) {
      record.pending_storage = storage::SavePending{snapshot, c.owner};
    } else {
      record.pending_storage = storage::LoadPending{c.owner};
    }
    data_source::pump_data_operation_results(d_.desktop->edit_data_source(),
                                             {.page = {static_cast<std::uint8_t>(c.page), 0}},
                                             DataJobPoll{c.save ? saved : loaded}, *handlers);
    EXPECT_FALSE(storage::storage_pending(record));
    EXPECT_EQ(record.team_status, c.status);
    if (c.save) EXPECT_EQ(record.library_state.saved, snapshot);
    if (!c.save) EXPECT_TRUE(record.library_loaded);
    EXPECT_EQ(teams->editor.ready, c.screen_ready);
  }
}

// With the modern menus the team editor pages are the modern team editor, with the speech bank
// section over the sound bank editor's state; with the classic ones and no imported backdrop, where
// the original-style page cannot be drawn, they are the modern team editor too.
TEST_F(ResultHandlersTest, TheModernMenusTeamEditorPagesAreTheModernTeamEditor) {
  auto banks = std::make_shared<ModernBanks>();
  std::unique_ptr<shell::ShellPageServices> pages = desktop_page_services(flow_, nullptr, banks);
  shell::testing::arrange_shell(*d_.desktop).page = shell::ShellPage::LibraryEditor;
  shell::testing::arrange_shell(*d_.desktop).sub_page = 0;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { pages->team_editor_page(*d_.desktop, ui); },
                                ui::Vec2{1280.0F, 2400.0F});
  for (const bool modern : {false, true}) {
    SCOPED_TRACE(modern ? "modern menus" : "classic menus without the backdrop");
    d_.desktop->set_modern_menu(modern);
    harness.frames(2);
    EXPECT_NE(harness.find_node(ui::Role::Label, team_form::kTeamEditorHeading), nullptr);
    EXPECT_NE(harness.find_node(ui::Role::Button, team_form::kNewTeamButton), nullptr);
    EXPECT_NE(harness.find_node(ui::Role::ComboBox, team_form::kSpeechBankChooserLabel), nullptr);
    // The library page's editor has no match selections.
    EXPECT_EQ(harness.find_node(ui::Role::Button, "Use selected teams in setup"), nullptr);
  }
  d_.desktop->cancel_data_job();
}

// A loaded preview scene reaches the scene preview page that the setup's preview page draws, and
// its tumbet walks there.
TEST_F(ResultHandlersTest, ALoadedSceneReachesTheScenePreviewPage) {
  auto view = std::make_shared<scene_preview_page::ScenePreviewView>();
  handlers_ = desktop_result_handlers(*d_.desktop, flow_, nullptr, nullptr, nullptr, nullptr, view);
  std::unique_ptr<shell::ShellPageServices> pages = desktop_page_services(flow_, view);
  auto scene = scene_preview::build_walk_preview_scene(scene_preview::test::flat_landscape(400),
                                                       scene_preview::test::walk_sprite(),
                                                       scene_preview::test::footprint_image(), 100, 393);
  ASSERT_TRUE(scene.has_value()) << scene.error().message();
  auto loaded = std::make_shared<scene_preview_jobs::LoadedScenePreview>();
  loaded->scene = std::move(*scene);
  auto prepared = std::make_shared<data_source::PreparedWalkScene>();
  prepared->texture_sides = {1920, 696, 64, 64};
  prepared->sprite_name = "data\\spr\\wwalk.spr";
  prepared->frames = loaded;
  pump(data_source::WalkScenePrepared{"Data/land.dat", "Data/Gfx/Gfx.dir", prepared}, 3);
  EXPECT_EQ(status(), "Terrain and tumbet loaded.");
  ASSERT_TRUE(view->loaded.has_value());

  ui_testkit::UiHarness harness([&](ui::Ui& ui) { pages->scene_preview_window(*d_.desktop, ui); },
                                ui::Vec2{1280.0F, 800.0F});
  harness.frame();
  EXPECT_NE(harness.find_node(ui::Role::Label, "Terrain & tumbets"), nullptr);
  EXPECT_TRUE(view->textures.scene_texture.has_value());
  ASSERT_TRUE(harness.click_node(ui::Role::Button, "Step right"));
  EXPECT_EQ(view->status, "Walking preview advanced.");

  // The sources window edits the selection the settings page's scene check reads.
  ASSERT_TRUE(harness.click_node(ui::Role::Button, "Scene sources"));
  std::optional<ui::WidgetId> entry;
  for (const auto& [id, node] : harness.tree().nodes)
    if (node.role == ui::Role::TextInput && node.value == std::optional<std::string>("data\\spr\\wwalk.spr"))
      entry = id;
  ASSERT_TRUE(entry.has_value());
  harness.push(ui::InputEvent::accessibility_action(*entry, ui::kActionFocus));
  harness.frame();
  harness.push(ui::InputEvent::text_event("x"));
  harness.frame();
  EXPECT_EQ(d_.desktop->page_fields().scene_sprite_entry, "data\\spr\\wwalk.sprx");
  ASSERT_TRUE(harness.click_node(ui::Role::Button, "\u00d7"));

  // The desktop mirrors the view's mode each frame: classic, then smooth while fitted, then smooth
  // at a chosen zoom.
  EXPECT_EQ(d_.desktop->scene_preview_scale_mode(), terrain_editor::ScenePreviewScaleMode::Classic);
  ASSERT_TRUE(harness.click_node(ui::Role::RadioButton, "Smooth"));
  harness.frame();
  EXPECT_EQ(d_.desktop->scene_preview_scale_mode(), terrain_editor::ScenePreviewScaleMode::FitScene);
  ASSERT_TRUE(harness.click_node(ui::Role::Button, "1\u00d7 pixels"));
  harness.frame();
  EXPECT_EQ(d_.desktop->scene_preview_scale_mode(), terrain_editor::ScenePreviewScaleMode::Smooth);
  ASSERT_TRUE(harness.click_node(ui::Role::RadioButton, "Classic"));
  harness.frame();
  EXPECT_EQ(d_.desktop->scene_preview_scale_mode(), terrain_editor::ScenePreviewScaleMode::Classic);
}

// Before the view has a camera, the filtering choice alone names the mode.
TEST(ScenePreviewScaleMode, FollowsTheViewsFilteringAndFit) {
  using terrain_editor::ScenePreviewScaleMode;
  scene_preview_page::ScenePreviewView view;
  EXPECT_EQ(scene_preview_scale_mode_of(view), ScenePreviewScaleMode::Classic);
  view.textures.smooth = true;
  EXPECT_EQ(scene_preview_scale_mode_of(view), ScenePreviewScaleMode::Smooth);
  view.textures.camera = presentation::new_camera_view(1920, 696, 640.0, 320.0, 1.0);
  EXPECT_EQ(scene_preview_scale_mode_of(view), ScenePreviewScaleMode::Classic);
  view.textures.camera->smooth_zoom = true;
  EXPECT_EQ(scene_preview_scale_mode_of(view), ScenePreviewScaleMode::FitScene);
  presentation::set_camera_zoom(*view.textures.camera, 2.5);
  EXPECT_EQ(scene_preview_scale_mode_of(view), ScenePreviewScaleMode::Smooth);
  view.textures.camera->smooth_zoom = false;
  EXPECT_EQ(scene_preview_scale_mode_of(view), ScenePreviewScaleMode::Classic);
}

}  // namespace
}  // namespace zk::frontend_root
