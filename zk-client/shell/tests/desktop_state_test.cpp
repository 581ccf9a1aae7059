// The desktop as the program builds it: the menu's first screen from the environment, the command
// line's folder as the typed game-data folder, and the first frame, which shows the Welcome card
// with the starting data status until a usable folder is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "desktop_walk.h"
#include "folder_panel_arrangement.h"
#include "shell_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/bank_preview/speech_preview.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/data_source/artwork_panel_action.h"
#include "zk/frontend_ui/home_state.h"
#include "zk/preferences/menu_record.h"
#include "zk/preferences/window_record.h"
#include "zk/shell/desktop_preview_jobs.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/setup_shell.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::shell::desktop_state_test {
namespace {

using menu::MenuScreen;

// A desktop that neither searches the usual places nor remembers a folder, so that the tests never
// look at or write the user's own folders.
std::unique_ptr<DesktopState> new_test_desktop(std::optional<std::string> asset_root) {
  return DesktopState::new_desktop(std::move(asset_root), DataFolderDiscovery::none());
}

// Sets the first-page variable for one test and restores what it was.
class FirstPageVariable {
 public:
  explicit FirstPageVariable(const char* value) {
    const std::string name(kFirstPageVariable);
    if (const char* old = std::getenv(name.c_str())) saved_ = old;
    if (value == nullptr) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), value, 1);
    }
  }
  FirstPageVariable(const FirstPageVariable&) = delete;
  FirstPageVariable& operator=(const FirstPageVariable&) = delete;
  ~FirstPageVariable() {
    const std::string name(kFirstPageVariable);
    if (saved_) {
      ::setenv(name.c_str(), saved_->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST(FirstMenuScreen, ReadsTheVariableExactlyAndTakesInvalidTextAsUnset) {
  struct Case {
    const char* value;
    std::vector<MenuScreen> stack;
    std::uint8_t destination;
  };
  const std::vector<Case> cases{
      {nullptr, {MenuScreen::Title}, menu::kNoDestination},
      {"play", {MenuScreen::Home}, 4},
      {"settings", {MenuScreen::Home, MenuScreen::Settings}, menu::kNoDestination},
      {"Play", {MenuScreen::Title}, menu::kNoDestination},
      {"\xFF\xFE", {MenuScreen::Title}, menu::kNoDestination},
  };
  for (const Case& c : cases) {
    const FirstPageVariable variable(c.value);
    const menu::MenuStart start = first_menu_screen();
    EXPECT_EQ(start.stack, c.stack) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(start.pending_destination, c.destination) << (c.value ? c.value : "(unset)");
  }
}

TEST(DesktopState, TheCommandLineFolderBecomesTheTypedFolderOnTheHomePage) {
  const FirstPageVariable variable("teams");
  const auto desktop = new_test_desktop(std::string("/games/Tumbets2"));
  EXPECT_EQ(desktop->page(), ShellPage::Home);
  EXPECT_EQ(desktop->typed_data_folder(), "/games/Tumbets2");
  EXPECT_EQ(desktop->data_status(), "Inspecting the selected folder\u2026");
  EXPECT_EQ(desktop->menu().stack, (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::Teams}));
  EXPECT_TRUE(desktop->menu().title_dismissed);
  const auto without = new_test_desktop(std::nullopt);
  EXPECT_TRUE(without->typed_data_folder().empty());
  EXPECT_FALSE(without->data_job_running());
  EXPECT_EQ(without->data_status(), "Choose your Tumbets 2 folder to begin.");
}

// Every record the desktop owns starts at its defaults, and the accessors over each record read and
// change that record alone.
TEST(DesktopState, ANewDesktopStartsEveryRecordAtItsDefaults) {
  const auto desktop = new_test_desktop(std::nullopt);
  EXPECT_FALSE(desktop->fullscreen());
  EXPECT_FALSE(desktop->window_geometry().pending());
  EXPECT_EQ(desktop->preview_step_left(), ui::Key::A);
  EXPECT_EQ(desktop->preview_step_right(), ui::Key::D);
  EXPECT_EQ(desktop->preview_key_capture().target, kCaptureNone);
  EXPECT_FALSE(desktop->device_reset_pending());
  EXPECT_FALSE(desktop->take_graphics_device_lost());
  EXPECT_FALSE(desktop->display_texture_limit().has_value());
  EXPECT_EQ(desktop->match_runtime(), nullptr);
  EXPECT_FALSE(desktop->current_match().has_value());
  EXPECT_FALSE(desktop->match_preparation().has_value());
  EXPECT_FALSE(desktop->modern_menu_shown());
  EXPECT_FALSE(desktop->input_active());
  EXPECT_TRUE(desktop->swallowed_keys().empty());
  EXPECT_EQ(desktop->speech_catalogue_file(), "Data/Wav/names.wdb");
  EXPECT_FALSE(desktop->speech_preview().pending.has_value());

  // The audio retry request is taken once; the match audio step runs only once installed.
  EXPECT_FALSE(desktop->take_audio_retry_request());
  desktop->request_audio_retry();
  EXPECT_TRUE(desktop->take_audio_retry_request());
  EXPECT_FALSE(desktop->take_audio_retry_request());
  desktop->step_music_playlist();
  int steps = 0;
  desktop->set_music_step([&steps] { ++steps; });
  desktop->step_music_playlist();
  EXPECT_EQ(steps, 1);

  // The menu preferences are edited in place and stored; without a storage they apply for the run.
  {
    preferences::MenuPreferences changed = desktop->menu_preferences();
    changed.fullscreen = true;
    desktop->change_menu_preferences(changed);
  }
  EXPECT_TRUE(desktop->fullscreen());
  EXPECT_TRUE(desktop->menu_preferences().fullscreen);
  EXPECT_EQ(desktop->store_menu_preferences(), desktop->menu_preferences_status());
}

// The bank files window's catalogue file field is read through a const view; the window edits it
// and the source bank folder field through the desktop's one call.
static_assert(std::is_const_v<
              std::remove_reference_t<decltype(std::declval<DesktopState&>().speech_catalogue_file())>>);

TEST(DesktopState, TheSetupFingerprintFollowsThePageTheSetupTheTypedFolderAndTheCatalogueFields) {
  const auto desktop = new_test_desktop(std::nullopt);
  const base::Digest first = desktop->setup_fingerprint();
  EXPECT_EQ(desktop->setup_fingerprint(), first);
  shell::testing::arrange_shell(*desktop).page = ShellPage::Setup;
  const base::Digest on_setup = desktop->setup_fingerprint();
  EXPECT_NE(on_setup, first);
  shell::testing::arrange_shell(*desktop).seed_text = "7";
  const base::Digest seeded = desktop->setup_fingerprint();
  EXPECT_NE(seeded, on_setup);
  shell::testing::arrange_shell(*desktop).weapons_file = std::vector<std::uint8_t>(5344, 1);
  const base::Digest with_weapons = desktop->setup_fingerprint();
  EXPECT_NE(with_weapons, seeded);
  desktop->set_typed_data_folder("/games/other");
  const base::Digest other_folder = desktop->setup_fingerprint();
  EXPECT_NE(other_folder, with_weapons);
  // The bank pages' speech cue catalogue file and source bank folder.
  desktop->edit_bank_catalogue_fields(
      [](std::string& catalogue_file, std::string&) { catalogue_file = "Data/Wav/Other.wdb"; });
  EXPECT_EQ(desktop->speech_catalogue_file(), "Data/Wav/Other.wdb");
  const base::Digest other_catalogue = desktop->setup_fingerprint();
  EXPECT_NE(other_catalogue, other_folder);
  desktop->edit_bank_catalogue_fields(
      [](std::string&, std::string& source_bank_folder) { source_bank_folder = "Pirates"; });
  EXPECT_EQ(desktop->data().derived().source_bank_folder, "Pirates");
  EXPECT_NE(desktop->setup_fingerprint(), other_catalogue);
}

// Pages read the data source record through a const view; every change is a named transition.
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<DesktopState&>().data())>>);

TEST(DesktopState, TheDataSourceTransitionsChangeOnlyWhatTheyName) {
  const auto desktop = new_test_desktop(std::nullopt);
  const data_source::DataSourceState& data = desktop->data();
  EXPECT_EQ(data.status_line(), data_source::kInitialDataStatus);
  desktop->start_owned_data_job("Importing team pool…", data_source::PageRef{data_source::kPageSetup, 0});
  EXPECT_EQ(data.status_line(), "Importing team pool…");
  EXPECT_EQ(data.data_operation_owner(), (data_source::PageRef{data_source::kPageSetup, 0}));
  desktop->show_data_status("Ready.");
  EXPECT_EQ(data.status_line(), "Ready.");
  EXPECT_EQ(data.data_operation_owner(), (data_source::PageRef{data_source::kPageSetup, 0}))
      << "the owner stays";
  desktop->show_audio_status("Audio output ready.");
  EXPECT_EQ(data.audio_status(), "Audio output ready.");
  EXPECT_EQ(data.status_line(), "Ready.");
  desktop->show_mission_status("Preparing mission 3.");
  desktop->start_mission_when_prepared(true);
  EXPECT_TRUE(data.start_mission_when_prepared());
  EXPECT_EQ(desktop->take_mission_status(), "Preparing mission 3.");
  EXPECT_TRUE(data.mission_status().empty()) << "taken once";
  desktop->start_mission_when_prepared(false);
  EXPECT_FALSE(data.start_mission_when_prepared());
  desktop->return_focus_after_data_job(ui::WidgetId{7});
  EXPECT_EQ(data.focus_return(), ui::WidgetId{7});
  desktop->own_data_operation(
      data_source::PageRef{data_source::kPageEditor, data_source::kSubPageTerrainEditor});
  EXPECT_EQ(data.data_operation_owner(),
            (data_source::PageRef{data_source::kPageEditor, data_source::kSubPageTerrainEditor}));
  data_source::PendingOperationMarkers& markers =
      data_source::test_support::pending_markers(desktop->edit_data_source());
  markers.menu_art_import_attempted = true;
  markers.speech_preview_request = true;
  desktop->import_artwork_again();
  desktop->drop_speech_preview_request();
  EXPECT_FALSE(data.menu_art_import_attempted());
  EXPECT_FALSE(data.speech_preview_request());
  EXPECT_TRUE(desktop->data_job_slot().empty());
}

TEST(DesktopState, TheJobMarkersAndTheIndexedFolderAreNamedTransitions) {
  const auto desktop = new_test_desktop(std::nullopt);
  const data_source::DataSourceState& data = desktop->data();
  // A folder indexed by its caller: the first form leaves the path as it was.
  testkit::GameFolder folder;
  folder.add_required_files();
  auto indexed = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(indexed.has_value());
  const auto store = std::make_shared<const assets::AssetStore>(*std::move(indexed));
  desktop->use_indexed_game_data(store);
  EXPECT_EQ(desktop->asset_store(), store);
  EXPECT_FALSE(data.data_folder().has_value());
  desktop->use_indexed_game_data(store, folder.root());
  EXPECT_EQ(desktop->data_folder(), folder.root());
  EXPECT_EQ(data.status_line(), data_source::kInitialDataStatus) << "no installation, no report";

  // The markers of the jobs started in the slot name the open folder.
  desktop->note_artwork_import_started();
  ASSERT_TRUE(data.menu_art_job().has_value());
  EXPECT_EQ(data.menu_art_job()->folder, folder.root());
  EXPECT_EQ(data.menu_art_job()->store, store);
  EXPECT_EQ(data.menu_art_job()->folder_revision, data.folder_revision());
  const data_source::PageRef settings{data_source::kPageSettings, 0};
  desktop->note_frontend_cue_job(41, 3, settings);
  ASSERT_TRUE(data.frontend_cue_job().has_value());
  EXPECT_EQ(data.frontend_cue_job()->token, 41U);
  EXPECT_EQ(data.frontend_cue_job()->slot, 3);
  EXPECT_EQ(data.frontend_cue_job()->stamp.page, settings);
  EXPECT_EQ(data.frontend_cue_job()->stamp.store, store);
  desktop->note_mission_job(data_source::MissionJob{data_source::MissionJob::Kind::Preparation, 2, 9, 0});
  ASSERT_TRUE(data.mission_job().has_value());
  EXPECT_EQ(data.mission_job()->mission, 2);
  EXPECT_EQ(data.mission_job()->token, 9U);
  desktop->open_missions_session();
  EXPECT_TRUE(data.missions_session_open());
  desktop->note_audio_sample_requested();
  desktop->note_speech_preview_requested();
  EXPECT_TRUE(data.audio_sample_requested());
  EXPECT_TRUE(data.speech_preview_request());

  // The artwork upkeep's record comes back whole; a marker the upkeep no longer follows goes.
  desktop->keep_artwork_import(true, "Imported.", true);
  EXPECT_TRUE(data.menu_art_import_attempted());
  EXPECT_EQ(data.menu_art_status(), "Imported.");
  EXPECT_TRUE(data.menu_art_job().has_value());
  desktop->keep_artwork_import(true, "Imported.", false);
  EXPECT_FALSE(data.menu_art_job().has_value());

  // A scheme load the setup awaits ends, once the slot is idle on the setup page, with the final
  // status in the page's report; elsewhere the wait goes on.
  const data_source::PageRef setup{data_source::kPageSetup, 0};
  desktop->await_scheme_load(setup);
  EXPECT_TRUE(data.scheme_load_awaited());
  EXPECT_EQ(data.data_operation_owner(), setup);
  desktop->show_data_status("Loaded the option scheme.");
  std::string report = "Loading…";
  desktop->settle_scheme_load_report(false, report);
  EXPECT_TRUE(data.scheme_load_awaited());
  EXPECT_EQ(report, "Loading…");
  desktop->settle_scheme_load_report(true, report);
  EXPECT_FALSE(data.scheme_load_awaited());
  EXPECT_EQ(report, "Loaded the option scheme.");

  // The user terrain: refused while a match is active, stored otherwise, and put back whole.
  const auto landscape = std::make_shared<const std::vector<std::uint8_t>>(4, 1);
  EXPECT_FALSE(desktop->install_user_terrain(true, "Mine", 0, landscape, nullptr).has_value());
  EXPECT_FALSE(data.user_terrain().name.has_value());
  ASSERT_TRUE(desktop->install_user_terrain(false, "Mine", 5, landscape, nullptr).has_value());
  EXPECT_EQ(data.user_terrain().name, "Mine");
  EXPECT_EQ(data.user_terrain().terrain_cell, 5U);
  desktop->restore_user_terrain(data_source::UserTerrainSlot{});
  EXPECT_FALSE(data.user_terrain().name.has_value());
  EXPECT_TRUE(desktop->data_job_slot().empty());
}

// Pages read the shell state through a const view, whose application model is const too; every
// change is a named transition.
static_assert(std::is_const_v<std::remove_reference_t<decltype(std::declval<DesktopState&>().shell())>>);
static_assert(std::is_const_v<std::remove_reference_t<decltype(*std::declval<const ShellState&>().app)>>);

// The fields of a shell state a test can compare whole.
auto shell_facts(const ShellState& shell) {
  return std::make_tuple(shell.page, shell.sub_page, shell.seed_text, shell.setup_notes, shell.seed_error,
                         shell.last_home_destination, shell.next_setup_identity, shell.options_file,
                         shell.options_identity, shell.team_pool.has_value(), shell.pool_slots,
                         shell.weapons_file_present, shell.weapons_file, shell.app->screen().tag,
                         shell.app->screen().editor_kind, shell.app->setup_draft().seed,
                         shell.app->setup_draft().teams.size());
}

TEST(DesktopState, TheShellTransitionsChangeOnlyWhatTheyName) {
  const auto desktop = new_test_desktop(std::nullopt);
  const ShellState& shell = desktop->shell();
  const std::string status = desktop->page_fields().status_line;

  // A Home destination moves the page and remembers the destination.
  ShellState wanted = shell;
  ASSERT_TRUE(desktop->open_home_destination_page(kHomePlay));
  EXPECT_EQ(shell.page, ShellPage::Play);
  wanted.page = ShellPage::Play;
  wanted.last_home_destination = kHomePlay;
  EXPECT_EQ(shell_facts(shell), shell_facts(wanted));

  // Off Setup the setup's choices refuse and keep the state whole.
  const ShellState on_play = shell;
  EXPECT_EQ(desktop->type_setup_seed("7").error(), kSeedOffSetup);
  EXPECT_EQ(desktop->choose_setup_options(base::Bytes{}).error(), kImportOffSetup);
  EXPECT_FALSE(desktop->open_sound_banks_over_team_editor().has_value());
  desktop->type_setup_notes("Bring snacks");
  EXPECT_FALSE(desktop->open_setup_preview_page().has_value());
  EXPECT_EQ(shell_facts(shell), shell_facts(on_play));

  ASSERT_TRUE(desktop->open_local_setup_page());
  EXPECT_EQ(shell.page, ShellPage::Setup);
  // The seed changes the field and the draft's seed, nothing else.
  wanted = shell;
  ASSERT_TRUE(desktop->type_setup_seed("42"));
  EXPECT_EQ(shell.app->setup_draft().seed, std::optional<std::uint32_t>(42));
  wanted.seed_text = "42";
  EXPECT_EQ(std::get<2>(shell_facts(shell)), "42");
  auto facts = shell_facts(wanted);
  std::get<15>(facts) = 42;
  EXPECT_EQ(shell_facts(shell), facts);

  // The notes change the notes only; the scene preview opens over Setup with the seed's refusal
  // cleared, and one page back is Setup again.
  wanted = shell;
  desktop->type_setup_notes("Bring snacks");
  wanted.setup_notes = "Bring snacks";
  EXPECT_EQ(shell_facts(shell), shell_facts(wanted));
  ASSERT_FALSE(desktop->type_setup_seed("x").has_value());
  ASSERT_TRUE(shell.seed_error.has_value());
  ASSERT_TRUE(desktop->open_setup_preview_page());
  EXPECT_EQ(shell.page, ShellPage::SetupPreview);
  EXPECT_FALSE(shell.seed_error.has_value());
  EXPECT_FALSE(desktop->open_setup_preview_page().has_value()) << "the preview opens from Setup only";
  ASSERT_TRUE(desktop->back_one_page());
  EXPECT_EQ(shell.page, ShellPage::Setup);
  ASSERT_TRUE(desktop->type_setup_seed("42"));

  // A refused options file keeps the previous setup, its identities included.
  const ShellState seeded = shell;
  EXPECT_FALSE(desktop->choose_setup_options(base::Bytes{}).has_value());
  EXPECT_EQ(shell_facts(shell), shell_facts(seeded));

  // The sound bank editor opens over the team editor in one step, and not from Setup itself.
  EXPECT_FALSE(desktop->open_sound_banks_over_team_editor().has_value());
  EXPECT_EQ(shell_facts(shell), shell_facts(seeded));
  ASSERT_TRUE(desktop->open_editor_page(EditorKind::Teams));
  EXPECT_EQ(shell.sub_page, static_cast<std::uint8_t>(EditorKind::Teams));
  ASSERT_TRUE(desktop->open_sound_banks_over_team_editor());
  EXPECT_EQ(shell.page, ShellPage::SetupEditor);
  EXPECT_EQ(shell.sub_page, static_cast<std::uint8_t>(EditorKind::SoundBanks));
  EXPECT_EQ(shell.seed_text, "42");
  ASSERT_TRUE(desktop->back_one_page());
  EXPECT_EQ(shell.page, ShellPage::Setup);
  EXPECT_EQ(shell.seed_text, "42");
  // None of them touches the page fields.
  EXPECT_EQ(desktop->page_fields().status_line, status);
}

// The setup's shell over the desktop and over a shell state held apart make the same changes and
// the same refusals for the same requests.
TEST(DesktopState, TheDesktopsSetupShellAndAStatesMakeTheSameChanges) {
  const auto desktop = new_test_desktop(std::nullopt);
  ShellState apart = desktop->shell();
  DesktopSetupShell on_desktop(*desktop);
  StateSetupShell on_state(apart);
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  struct Step {
    const char* name;
    std::function<bool(SetupShell&)> run;
  };
  const std::vector<Step> steps{
      {"a seed", [](SetupShell& s) { return s.type_setup_seed("7").has_value(); }},
      {"an options file",
       [&](SetupShell& s) { return s.choose_setup_options(base::Bytes(options)).has_value(); }},
      {"an empty weapons file",
       [](SetupShell& s) { return s.choose_setup_weapons(base::Bytes{}).has_value(); }},
      {"a refused seed", [](SetupShell& s) { return s.type_setup_seed("x").has_value(); }},
      {"notes",
       [](SetupShell& s) {
         s.type_setup_notes("Bring snacks");
         return true;
       }},
      {"the preview", [](SetupShell& s) { return s.open_setup_preview_page().has_value(); }},
      {"an editor", [](SetupShell& s) { return s.open_editor_page(EditorKind::Options).has_value(); }},
  };
  const auto run_steps = [&] {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      EXPECT_EQ(step.run(on_desktop), step.run(on_state));
      EXPECT_EQ(shell_facts(on_desktop.state()), shell_facts(on_state.state()));
    }
  };
  // On Home every request refuses alike; on Setup they are made alike.
  run_steps();
  EXPECT_EQ(desktop->page(), ShellPage::Home);
  ASSERT_TRUE(desktop->open_home_destination_page(kHomePlay));
  ASSERT_TRUE(desktop->open_local_setup_page());
  ASSERT_TRUE(open_home_destination(apart, kHomePlay));
  ASSERT_TRUE(open_local_hotseat_setup(apart));
  run_steps();
  EXPECT_EQ(on_state.state().page, ShellPage::SetupPreview);
  EXPECT_EQ(on_state.state().setup_notes, "Bring snacks");
}

// The quick start's and the focus requests' page fields change through their transitions only as
// they say.
TEST(DesktopState, TheQuickStartAndFocusTransitionsKeepTheirFieldsTogether) {
  const auto desktop = new_test_desktop(std::nullopt);
  const ShellPageFields& fields = desktop->page_fields();
  desktop->show_quick_start_message("Earlier");
  EXPECT_FALSE(desktop->end_default_weapons_wait()) << "nothing was waiting";
  desktop->await_default_weapons();
  EXPECT_TRUE(fields.preparing_default_weapons);
  EXPECT_TRUE(fields.default_match_prepared);
  EXPECT_TRUE(fields.quick_start_message.empty());
  EXPECT_TRUE(desktop->end_default_weapons_wait());
  EXPECT_FALSE(fields.preparing_default_weapons);
  EXPECT_TRUE(fields.default_match_prepared);
  desktop->mark_default_match_prepared(false);
  EXPECT_FALSE(fields.default_match_prepared);
  desktop->default_match_ready("Ready");
  EXPECT_EQ(fields.quick_start_message, "Ready");
  EXPECT_TRUE(fields.setup_start_status.empty());

  const auto teams = static_cast<std::uint8_t>(EditorKind::Teams);
  EXPECT_FALSE(desktop->take_editor_focus_request(teams));
  desktop->request_editor_focus(teams);
  EXPECT_FALSE(desktop->take_editor_focus_request(static_cast<std::uint8_t>(EditorKind::Options)));
  EXPECT_EQ(fields.focus.editor_section, teams) << "another section's request leaves it";
  EXPECT_TRUE(desktop->take_editor_focus_request(teams));
  EXPECT_EQ(fields.focus.editor_section, kNoFocusRequest);
  EXPECT_FALSE(desktop->take_editor_focus_request(teams)) << "a request is taken once";
}

TEST(DesktopState, TheHomePageRecordAndTheSetupLinesChangeThroughNamedTransitions) {
  const auto desktop = new_test_desktop(std::nullopt);
  const ShellPageFields& fields = desktop->page_fields();
  const frontend_ui::HomePageState& home = desktop->home_page();
  EXPECT_EQ(&home, &fields.home) << "the shell keeps the home page's record";

  desktop->request_home_focus(static_cast<std::uint8_t>(frontend_ui::HomeAction::Settings));
  desktop->return_home_from(static_cast<std::uint8_t>(frontend_ui::HomeDestination::Library));
  EXPECT_EQ(home.exit.home_focus_request, static_cast<std::uint8_t>(frontend_ui::HomeAction::Settings));
  EXPECT_EQ(home.home_return_destination, static_cast<std::uint8_t>(frontend_ui::HomeDestination::Library));

  // The shell's Exit opens the confirmation once, with the focus to give back; a second request
  // while it shows is taken without touching the open confirmation.
  desktop->take_shell_exit_request();
  EXPECT_EQ(home.exit.frontend_overlay, frontend_ui::kNoFrontendOverlay) << "nothing was asked for";
  const ui::WidgetId exit_button = ui::widget_id_from_key("exit-button");
  desktop->edit_page_fields().exit_return_focus = exit_button;
  desktop->edit_page_fields().frontend_dialog = kExitConfirmationDialog;
  desktop->apply_home_changes({{.kind = frontend_ui::HomeChangeKind::AcceptExit, .time = 2.5}});
  desktop->take_shell_exit_request();
  EXPECT_EQ(fields.frontend_dialog, kNoFrontendDialog);
  EXPECT_EQ(home.exit.frontend_overlay, frontend_ui::kExitConfirmationOverlay);
  EXPECT_EQ(home.exit.exit_saved_focus, exit_button);
  EXPECT_FALSE(home.exit.exit_close_deadline.has_value());
  desktop->edit_page_fields().exit_return_focus = ui::widget_id_from_key("another");
  desktop->edit_page_fields().frontend_dialog = kExitConfirmationDialog;
  desktop->take_shell_exit_request();
  EXPECT_EQ(fields.frontend_dialog, kNoFrontendDialog);
  EXPECT_EQ(home.exit.exit_saved_focus, exit_button);

  // The quick game step leaves its request and the team library's notice; a notice, once there
  // was one, stays shown.
  desktop->edit_page_fields().quick_setup_preset = kQuickSetupComputers;
  desktop->settle_quick_game_request(kQuickSetupComputers, "");
  EXPECT_EQ(fields.quick_setup_preset, kQuickSetupComputers);
  EXPECT_FALSE(fields.show_team_library_status);
  desktop->settle_quick_game_request(kQuickSetupNone, "Two human teams selected.");
  EXPECT_EQ(fields.quick_setup_preset, kQuickSetupNone);
  EXPECT_EQ(fields.team_library_status, "Two human teams selected.");
  EXPECT_TRUE(fields.show_team_library_status);
  desktop->settle_quick_game_request(kQuickSetupNone, "");
  EXPECT_TRUE(fields.team_library_status.empty());
  EXPECT_TRUE(fields.show_team_library_status);

  // An awaited scheme load ends on the setup page with its final status on the status line.
  desktop->show_status_line("Loading…");
  desktop->await_scheme_load(data_source::PageRef{data_source::kPageSetup, 0});
  desktop->show_data_status("Loaded the weapon scheme.");
  desktop->settle_scheme_load_status(false);
  EXPECT_EQ(fields.status_line, "Loading…");
  desktop->settle_scheme_load_status(true);
  EXPECT_EQ(fields.status_line, "Loaded the weapon scheme.");
  EXPECT_FALSE(desktop->data().scheme_load_awaited());
}

TEST(DesktopState, TheFirstFrameShowsTheWelcomeCardWithTheStartingDataStatus) {
  const FirstPageVariable variable(nullptr);
  const auto desktop = new_test_desktop(std::nullopt);
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { desktop->draw(ui, ui::FrameEnvironment{}); },
                                ui::Vec2{1280.0F, 800.0F});
  const ui::FrameOutput& output = harness.frame();
  EXPECT_EQ(desktop->menu().stack, std::vector<MenuScreen>{MenuScreen::Welcome});
  std::vector<std::string> texts;
  for (const ui::ClippedShape& clipped : output.shapes) {
    if (const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value))
      texts.push_back(text->galley->job->text);
  }
  for (const std::string_view wanted : {"Welcome to Pelmora", "Choose your Tumbets 2 folder to begin."}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end()) << wanted;
  }
}

// Draws frames until the data job has been applied, waiting for its worker's end, bounded in time.
void frames_until_inspected(DesktopState& desktop, ui_testkit::UiHarness& harness) {
  static_cast<void>(shell::testing::frames_until([&] { return !desktop.data_job_running(); },
                                                 [&] { static_cast<void>(harness.frame()); }));
  ASSERT_FALSE(desktop.data_job_running()) << "the inspection did not finish";
}

TEST(DesktopState, TheCommandLineFolderIsInspectedAndOnceOpenTheMenuMovesToTheTitle) {
  const FirstPageVariable variable(nullptr);
  testkit::GameFolder folder;
  folder.add_required_files();
  const auto desktop = new_test_desktop(folder.root());
  EXPECT_TRUE(desktop->data_job_running());
  EXPECT_EQ(desktop->data_status(), "Inspecting the selected folder\u2026");
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { desktop->draw(ui, ui::FrameEnvironment{}); },
                                ui::Vec2{1280.0F, 800.0F});
  harness.frame();
  frames_until_inspected(*desktop, harness);
  ASSERT_NE(desktop->asset_store(), nullptr);
  EXPECT_EQ(desktop->data_folder(), folder.root());
  EXPECT_EQ(desktop->indexed_file_count(), 3U);
  EXPECT_EQ(desktop->data_status(),
            "Indexed 3 data files. All required game files are present and readable.");
  harness.frame();
  EXPECT_EQ(desktop->menu().stack, std::vector<MenuScreen>{MenuScreen::Title});
}

TEST(DesktopState, AFolderWithProblemsOpensButWelcomeStaysAndNamesThem) {
  const FirstPageVariable variable(nullptr);
  testkit::GameFolder folder;
  folder.add_required_files();
  folder.remove("Weapons/Tumbets.wep");
  const auto desktop = new_test_desktop(folder.root());
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { desktop->draw(ui, ui::FrameEnvironment{}); },
                                ui::Vec2{1280.0F, 800.0F});
  harness.frame();
  frames_until_inspected(*desktop, harness);
  ASSERT_NE(desktop->asset_store(), nullptr);
  EXPECT_EQ(desktop->data_status(),
            "Indexed 2 data files. Weapons/Tumbets.wep is missing. Replace these files from your original "
            "installation.");
  harness.frame();
  EXPECT_EQ(desktop->menu().stack, std::vector<MenuScreen>{MenuScreen::Welcome});
}

TEST(DesktopState, AnInspectionThatFailsKeepsNoGameDataAndShowsItsText) {
  const FirstPageVariable variable(nullptr);
  testkit::GameFolder folder;
  folder.add_file("plain.txt", "x");
  const auto desktop = new_test_desktop(folder.path("plain.txt"));
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { desktop->draw(ui, ui::FrameEnvironment{}); },
                                ui::Vec2{1280.0F, 800.0F});
  harness.frame();
  frames_until_inspected(*desktop, harness);
  EXPECT_EQ(desktop->asset_store(), nullptr);
  EXPECT_NE(desktop->data_status().find("is not a directory"), std::string::npos) << desktop->data_status();
  EXPECT_EQ(desktop->menu().stack, std::vector<MenuScreen>{MenuScreen::Welcome});
}

TEST(DesktopState, TheFolderTextMustHoldOneTo4096CharactersAndOneJobRunsAtATime) {
  const FirstPageVariable variable(nullptr);
  const auto too_long = new_test_desktop(std::string(4097, 'a'));
  EXPECT_FALSE(too_long->data_job_running());
  EXPECT_EQ(too_long->data_status(), "Enter a game-data folder path containing 1 through 4096 characters.");
  const auto empty = new_test_desktop(std::string());
  EXPECT_FALSE(empty->data_job_running());
  EXPECT_EQ(empty->data_status(), "Enter a game-data folder path containing 1 through 4096 characters.");

  // 4096 characters of two bytes each are 8192 bytes and still accepted.
  std::string wide;
  for (int i = 0; i < 4096; ++i) wide += "\u00E9";
  const auto accepted = new_test_desktop(wide);
  EXPECT_TRUE(accepted->data_job_running());
  EXPECT_EQ(accepted->data_status(), "Inspecting the selected folder\u2026");
  // The first job's result is taken only by a frame, so a second start is refused until then.
  accepted->inspect_typed_data_folder();
  EXPECT_EQ(accepted->data_status(), "The previous data operation is still finishing. Wait before retrying.");
}

// The platform commands of the last frame.
std::vector<ui::PlatformCommand> frame_commands(const ui_testkit::UiHarness& harness) {
  const auto found = harness.output().viewport_outputs.find(0);
  return found == harness.output().viewport_outputs.end() ? std::vector<ui::PlatformCommand>{}
                                                          : found->second.commands;
}

TEST(DesktopState, AFolderTypedOnWelcomeAndInspectedLeadsToTheTitle) {
  const FirstPageVariable variable(nullptr);
  testkit::GameFolder folder;
  folder.add_required_files();
  const auto desktop = new_test_desktop(std::nullopt);
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { desktop->draw(ui, ui::FrameEnvironment{}); },
                                ui::Vec2{1280.0F, 800.0F});
  harness.frames(2);
  // Down moves the menu's focus from Locate to the field, which takes the keyboard.
  harness.key(ui::Key::ArrowDown);
  harness.frame();
  harness.push(ui::InputEvent::text_event(folder.root()));
  harness.frame();
  EXPECT_EQ(desktop->typed_data_folder(), folder.root());
  // The field's focus and the edit each take the folder choice over.
  EXPECT_EQ(desktop->inspection_generation(), 2U);
  // Escape ends the editing; Right reaches Inspect and Enter starts the inspection.
  harness.key(ui::Key::Escape);
  harness.frame();
  harness.key(ui::Key::ArrowRight);
  harness.frame();
  harness.key(ui::Key::Enter);
  harness.frame();
  EXPECT_TRUE(desktop->data_job_running() || desktop->asset_store() != nullptr) << desktop->data_status();
  frames_until_inspected(*desktop, harness);
  ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();
  harness.frame();
  EXPECT_EQ(desktop->menu().stack, std::vector<MenuScreen>{MenuScreen::Title});
  // Any key leaves the title for the one-time controls choice.
  harness.key(ui::Key::K);
  harness.frames(2);
  EXPECT_EQ(desktop->menu().stack, (std::vector<MenuScreen>{MenuScreen::Home, MenuScreen::ControlsChoice}));
  // Skip takes the Classic preset, which comes in force; without a settings folder the notice says
  // that it holds for this run.
  harness.key(ui::Key::Escape);
  harness.frames(2);
  EXPECT_EQ(desktop->menu().stack, std::vector<MenuScreen>{MenuScreen::Home});
  EXPECT_TRUE(desktop->menu().controls_choice_done);
  EXPECT_EQ(desktop->controls().applied, controller_input::classic_preset());
  EXPECT_EQ(desktop->menu().ui.notice.title, "Classic controls");
  EXPECT_EQ(desktop->menu().ui.notice.message, "Control storage unavailable; applied for this run.");
}

TEST(DesktopState, LocateOpensOneFolderPickerAtTheTypedFolderAndItsAnswerIsInspected) {
  const FirstPageVariable variable(nullptr);
  testkit::GameFolder folder;
  folder.add_required_files();
  const auto desktop = new_test_desktop(std::nullopt);
  desktop->set_typed_data_folder(folder.root());
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { desktop->draw(ui, ui::FrameEnvironment{}); },
                                ui::Vec2{1280.0F, 800.0F});
  harness.frames(2);
  harness.key(ui::Key::Enter);
  harness.frame();
  EXPECT_TRUE(desktop->folder_picker_open());
  EXPECT_EQ(desktop->data_status(), "Choose your Tumbets 2 folder in the dialog.");
  const std::vector<ui::PlatformCommand> commands = frame_commands(harness);
  ASSERT_EQ(commands.size(), 1U);
  const auto* pick = std::get_if<ui::CommandPickFolder>(&commands.front());
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->title, "Choose your Tumbets 2 folder");
  EXPECT_EQ(pick->starting_folder, folder.root());
  // One picker at a time.
  desktop->open_game_folder_picker(harness.context());
  harness.frame();
  EXPECT_TRUE(frame_commands(harness).empty());

  desktop->apply_folder_picker_answer(std::nullopt);
  EXPECT_FALSE(desktop->folder_picker_open());
  EXPECT_EQ(desktop->data_status(), "No folder selected.");
  EXPECT_FALSE(desktop->data_job_running());

  // A picker that could not be shown at all is no cancel: the status says so and points at the
  // path field, and the folder choice stays as it was.
  const std::string typed = desktop->typed_data_folder();
  desktop->open_game_folder_picker(harness.context());
  harness.frame();
  desktop->apply_folder_picker_result(ui::DialogResult{std::nullopt, true});
  EXPECT_FALSE(desktop->folder_picker_open());
  EXPECT_EQ(desktop->data_status(),
            "The folder dialog could not open on this desktop. Type the game folder's path in the folder "
            "field instead.");
  EXPECT_EQ(desktop->typed_data_folder(), typed);
  EXPECT_FALSE(desktop->data_job_running());
  desktop->apply_folder_picker_result(ui::DialogResult{std::nullopt, false});
  EXPECT_EQ(desktop->data_status(), "No folder selected.");

  // A file, or a missing executable, stands for the folder it lies in.
  struct Case {
    std::string answer;
    std::string typed;
  };
  const std::vector<Case> cases{
      {folder.path("Data/land.dat"), folder.path("Data")},
      {folder.path("TUMBETS2.EXE"), folder.root()},
      {folder.root(), folder.root()},
  };
  for (const Case& c : cases) {
    const auto picked = new_test_desktop(std::nullopt);
    picked->apply_folder_picker_answer(c.answer);
    EXPECT_EQ(picked->typed_data_folder(), c.typed) << c.answer;
    EXPECT_TRUE(picked->data_job_running()) << picked->data_status();
  }
  const auto unusable = new_test_desktop(std::nullopt);
  unusable->apply_folder_picker_answer("\xFF.exe");
  EXPECT_EQ(unusable->data_status(), "That game folder's path cannot be used. Type it below instead.");
}

TEST(DesktopState, QuitInTheQuitConfirmationClosesTheWindowAfterTheFadeAndStayKeepsItOpen) {
  const FirstPageVariable variable(nullptr);
  const auto desktop = new_test_desktop(std::nullopt);
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { desktop->draw(ui, ui::FrameEnvironment{}); },
                                ui::Vec2{1280.0F, 800.0F});
  const auto closes_within = [&](int frames) {
    int closes = 0;
    for (int i = 0; i < frames; ++i) {
      harness.frame();
      for (const ui::PlatformCommand& command : frame_commands(harness)) {
        closes += std::holds_alternative<ui::CommandClose>(command) ? 1 : 0;
      }
    }
    return closes;
  };
  harness.frames(2);
  // Escape on Welcome opens the dialog; Stay is focused, so Enter keeps the program running.
  harness.key(ui::Key::Escape);
  harness.frames(40);
  ASSERT_EQ(desktop->menu().modal, menu::kQuitConfirmationModal);
  harness.key(ui::Key::Enter);
  EXPECT_EQ(closes_within(100), 0);
  EXPECT_EQ(desktop->menu().modal, menu::kNoModal);

  // Again, then Right to Quit and Enter: the screen fades for 1.2 s and then the window closes.
  harness.key(ui::Key::Escape);
  harness.frames(40);
  harness.key(ui::Key::ArrowRight);
  harness.frame();
  harness.key(ui::Key::Enter);
  harness.frame();
  EXPECT_TRUE(desktop->menu().quit_fade_active);
  EXPECT_EQ(closes_within(60), 0) << "not before the fade has ended";
  EXPECT_EQ(closes_within(40), 1);
  EXPECT_FALSE(desktop->menu().quit_fade_active);
}

TEST(DesktopState, CancelAsksTheRunningJobToStopAndSaysSo) {
  const FirstPageVariable variable(nullptr);
  testkit::GameFolder folder;
  folder.add_required_files();
  const auto desktop = new_test_desktop(folder.root());
  ASSERT_TRUE(desktop->data_job_running());
  desktop->cancel_data_job();
  EXPECT_TRUE(desktop->cancel_requested());
  // The command line's inspection took the folder choice over once, the cancellation again.
  EXPECT_EQ(desktop->inspection_generation(), 2U);
  EXPECT_EQ(desktop->data_status(),
            "Cancellation requested. Waiting for the filesystem operation to finish.");
}

TEST(DesktopState, ThePagesRequestsOfTheDataSourceAreNamedTransitions) {
  const auto desktop = new_test_desktop(std::nullopt);
  const data_source::DataSourceState& data = desktop->data();
  // The artwork panel's Retry, and the focus its Retry button took.
  desktop->import_artwork_again();
  desktop->apply_artwork_panel_action({.focus_request_taken = true, .import_again = true});
  EXPECT_FALSE(data.menu_art_import_attempted());
  EXPECT_FALSE(data.menu_art_focus_request());
  // The preview pages' requests through the desktop: without a folder a load only says so.
  DesktopPreviewJobs jobs(*desktop);
  jobs.start_scene_preview_load({}, {});
  EXPECT_EQ(data.status_line(), "Choose a game-data folder in Settings first.");
  EXPECT_TRUE(desktop->data_job_slot().empty());
  jobs.show_data_status("Preview anchor refused.");
  EXPECT_EQ(desktop->data_status(), "Preview anchor refused.");
  jobs.raise_job_cancellation();
  EXPECT_TRUE(desktop->data_job_slot().empty()) << "nothing runs, nothing is cancelled";
  // The About page's load marker and the setup's scheme load.
  desktop->note_about_job_started();
  EXPECT_TRUE(data.about_job());
  desktop->end_about_job();
  EXPECT_FALSE(data.about_job());
  desktop->await_scheme_load(data_source::PageRef{data_source::kPageSetup, 0});
  EXPECT_TRUE(data.scheme_load_awaited());
  EXPECT_EQ(data.data_operation_owner(), (data_source::PageRef{data_source::kPageSetup, 0}));
}

}  // namespace
}  // namespace zk::shell::desktop_state_test
