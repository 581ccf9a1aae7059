// The setup's teams end to end over a desktop on the fixture game folder and a fresh user folder,
// with the program's page services and result handlers: "Quick 1 Player" gives a Setup of the
// user's first human team and a new easy computer team, whose match starts; and a setup team opened
// in the team editor before the user's library was read waits for the library load and then opens
// on the library team that is its record; an empty classic setup receives the library's two human
// teams, or, when the library has no pair, the game data's team file; and, by keys only from the
// first page, a new team created from the Setup in the team details dialog is renamed, made a hard
// computer team with the "Default" speech bank, saved and chosen for the match. The walks are
// offered to both front ends; the modern menus have none of these (their Play page opens its team
// cards in their own Teams screen and the team editor from its "Team editor" button, and its battle
// starts from the teams its user adds).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "folder_panel_arrangement.h"
#include "hotseat_fixture.h"
#include "result_handlers.h"
#include "shell_arrangement.h"
#include "zk/bank_editor_picker/team_hand_off.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_frontend/bank_editor_page.h"
#include "zk/bank_frontend_files/bank_files.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_library.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu_workshop_screen/workshop_screen.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/leave_page.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/team_ai_games/quick_game.h"
#include "zk/team_editor/setup_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/team_form/team_speech_bank_chooser.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_pool_selection.h"
#include "zk/team_setup_desk/modern_teams.h"
#include "zk/team_starters/starter_teams.h"
#include "zk/terrain/selected_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/testkit/riff_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu_workshop_screen::ModernBanks;
using ui::Role;

class SetupTeamsWalk : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    d_.folder.folder.add_file("Weapons/Tumbets.wep", testkit::write_playable_weapon_scheme());
    d_.folder.folder.add_file("Teams/ZKTEAM.st1", testkit::write_numbered_team_pool(3));
    d_.folder.folder.add_file("Data/Wav/Speech/Hello.wav", testkit::write_pcm_wav(1, 22'050, 16, 400));
    d_.folder.open();
    std::filesystem::create_directories(d_.user_folder());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = d_.user_folder();
    desktop_ = shell::DesktopState::new_desktop(std::nullopt, discovery);
    data_source::test_support::open_folder_fields(desktop_->edit_data_source()).asset_store = d_.folder.store;
    desktop_->set_modern_menu(GetParam());
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings.landscape_path = d_.hotseat.settings.landscape_path;
    flow_->state().settings.tumbet_archive_path = d_.hotseat.settings.tumbet_archive_path;
    flow_->state().seed = d_.hotseat.seed;
    root_ = std::make_unique<OriginalRootFrame>(RootFrameParts{
        .match_host = desktop_match::hosted_match(std::nullopt, flow_->match_end()),
        .local_match = flow_,
    });
    desktop_->set_page_services(desktop_page_services(flow_));
    desktop_->set_result_handlers(desktop_result_handlers(*desktop_, flow_, nullptr, nullptr,
                                                          root_->modern_teams(), root_->play_terrain_job()));
    harness_ = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          desktop_->pump_data_job(ui.context());
          root_->frontend_root_frame(*desktop_, ui);
        },
        ui::Vec2{1280.0F, 800.0F});
  }
  void TearDown() override {
    harness_.reset();
    desktop_->set_result_handlers(nullptr);
    desktop_->end_match();
    root_.reset();
  }
  void frame() {
    clock_.advance_frame();
    harness_->frame();
  }
  template <typename Condition>
  bool frames_until(Condition condition) {
    for (int i = 0; i < 2'000; ++i) {
      if (condition()) return true;
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
  }
  // One key pressed and released, then two frames for what it opens.
  void press(ui::Key key, ui::Modifiers modifiers = {}) {
    harness_->key(key, modifiers);
    frame();
    frame();
  }
  // The focused node's role, name and value, for a failure's message.
  [[nodiscard]] std::string focus_name() const {
    for (const auto& [id, node] : harness_->tree().nodes)
      if (id == harness_->tree().focus)
        return std::string(ui::role_name(node.role)) + ":" + node.label.value_or("") + "=" +
               node.value.value_or("");
    return "none";
  }
  [[nodiscard]] bool focused_on(Role role, std::string_view name) const {
    for (const auto& [id, node] : harness_->tree().nodes)
      if (id == harness_->tree().focus) return node.role == role && node.label == std::string(name);
    return false;
  }
  // Tab until the named control holds the focus, at most one round of a page's controls.
  bool tab_to(Role role, std::string_view name) {
    for (int i = 0; i < 60 && !focused_on(role, name); ++i) press(ui::Key::Tab);
    return focused_on(role, name);
  }
  // The focused text field's text replaced as a person types over it: all selected, then typed.
  void replace_focused_text(const std::string& text) {
    press(ui::Key::A, ui::Modifiers{.ctrl = true});
    harness_->push(ui::InputEvent::text_event(text));
    frame();
    frame();
  }
  // The original-style team library page's backdrop, which the menu artwork import gives.
  void import_team_page_backdrop() {
    ui::ColorImage image;
    image.size = {640, 480};
    image.source_size = {640.0F, 480.0F};
    image.pixels.assign(640U * 480U, ui::Color32::rgba(20, 40, 80, 255));
    root_->import_frontend_bitmap(
        227, ui::load_ui_texture(harness_->context(), "walk bitmap 227", std::move(image), {}));
  }
  // The names of the teams the setup's slots choose, in slot order.
  [[nodiscard]] std::vector<std::string> setup_team_names() const {
    const shell::ShellState& shell = desktop_->shell();
    if (!shell.team_pool) return {};
    auto selection = team_library::select_pool_teams(*shell.team_pool, shell.pool_slots);
    if (!selection) return {};
    return team_ai_games::selected_team_names(*selection);
  }

  // What a failed wait shows: the setup's teams, the status lines and the library.
  [[nodiscard]] std::string report() const {
    std::string text = "teams:";
    for (const std::string& name : setup_team_names()) text += " [" + name + "]";
    const team_editor_storage::TeamEditorState& teams = desktop_->team_editor();
    text += " / data: " + desktop_->data().status_line() + " / page: " + desktop_->page_fields().status_line +
            " / quick: " + desktop_->page_fields().quick_start_message + " / team: " + teams.team_status +
            " / library teams: " + std::to_string(teams.library_state.current.teams.size()) + " / page " +
            std::to_string(static_cast<int>(desktop_->page()));
    return text;
  }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<OriginalRootFrame> root_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_P(SetupTeamsWalk, QuickOnePlayerSetsUpAHumanAndAnEasyComputerTeamAndTheMatchStarts) {
  if (GetParam()) GTEST_SKIP() << "the modern menus offer no quick game against the computer";
  frame();
  ASSERT_TRUE(harness_->click_node(Role::Button, "Quick 1 Player"));
  frame();
  ASSERT_EQ(desktop_->page(), shell::ShellPage::Setup) << desktop_->page_fields().status_line;

  const std::vector<std::string> expected{"Player 1", "Computer Easy"};
  ASSERT_TRUE(frames_until([&] {
    return setup_team_names() == expected && desktop_->shell().weapons_file_present != 0 &&
           !desktop_->page_fields().preparing_default_weapons;
  })) << report();
  EXPECT_EQ(desktop_->page_fields().quick_setup_preset, shell::kQuickSetupNone);
  const team_editor_storage::TeamEditorState& teams = desktop_->team_editor();
  EXPECT_TRUE(teams.library_loaded);
  // The fresh folder's starter teams and the computer team the quick game created.
  ASSERT_EQ(teams.library_state.current.teams.size(), 3U);
  // The quick game plays a fresh landscape, prepared once the preset applied.
  ASSERT_TRUE(frames_until([&] {
    return !desktop_->data_job_running() && desktop_->terrain_editor().terrain_job.none() &&
           flow_->state().settings.landscape_path == terrain::kSelectedUserTerrain;
  })) << report();
  EXPECT_FALSE(desktop_->page_fields().landscape_regeneration_requested);

  frame();
  ASSERT_TRUE(harness_->click_node(Role::Button, "Start match"));
  ASSERT_TRUE(frames_until([&] { return desktop_->match_runtime() != nullptr; })) << report();
  EXPECT_EQ(desktop_->page(), shell::ShellPage::Match);
  for (int i = 0; i < 30; ++i) frame();
  ASSERT_NE(desktop_->match_runtime(), nullptr);
}

TEST_P(SetupTeamsWalk, ASetupTeamOpenedBeforeTheLibraryLoadsOpensOnceItHasLoaded) {
  // The classic setup page's roster opens a team's details from its context menu; the modern Play
  // page hands its team to its own Teams screen instead.
  if (GetParam()) GTEST_SKIP() << "the modern Play page opens teams in its own Teams screen";
  shell::ShellState& shell = shell::testing::arrange_shell(*desktop_);
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
  ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
  // The setup already holds its two teams: nothing reads the user's library before the edit.
  const std::vector<std::uint8_t> records = team_starters::starter_team_records();
  auto pool = formats::retain_team_pool(base::Bytes(records));
  ASSERT_TRUE(pool.has_value());
  const shell::LibraryPoolTeams pool_teams;
  ASSERT_TRUE(shell::apply_team_pool_to_setup(shell, pool_teams, *pool, {0, 1, -1, -1, -1, -1}));
  ASSERT_TRUE(frames_until([&] {
    return harness_->find_node(Role::ListBoxOption, "Remove team Player 2") != nullptr;
  })) << report();
  ASSERT_FALSE(desktop_->team_editor().library_loaded);
  ASSERT_TRUE(frames_until([&] { return desktop_->data().slot.empty(); }));

  ASSERT_TRUE(harness_->act_on_node(Role::ListBoxOption, "Remove team Player 2", ui::kActionShowContextMenu));
  frame();
  ASSERT_TRUE(frames_until([&] { return desktop_->page() == shell::ShellPage::SetupEditor; })) << report();
  const team_editor_storage::TeamEditorState& teams = desktop_->team_editor();
  EXPECT_TRUE(teams.library_loaded);
  EXPECT_FALSE(teams.pending_setup_edit.has_value());
  EXPECT_EQ(desktop_->shell().sub_page, 0);
  // The fresh folder's starter teams are the pool's records: the second is the one opened.
  ASSERT_EQ(teams.library_state.current.teams.size(), 2U);
  ASSERT_TRUE(teams.selected_team.has_value());
  EXPECT_EQ(*teams.selected_team, teams.library_state.current.teams[1].id);
}

// With the menu artwork's backdrop the classic team editor page is the original-style team library
// page: the setup team opens in the team details dialog with its options row, Escape closes the
// team options window first, and Cancel leaves for the Setup.
TEST_P(SetupTeamsWalk, TheClassicTeamEditorIsTheTeamLibraryPageWithTheTeamDetailsDialog) {
  if (GetParam()) GTEST_SKIP() << "the modern menus' team editor is drawn by their own pages";
  ui::ColorImage image;
  image.size = {640, 480};
  image.source_size = {640.0F, 480.0F};
  image.pixels.assign(640U * 480U, ui::Color32::rgba(20, 40, 80, 255));
  root_->import_frontend_bitmap(
      227, ui::load_ui_texture(harness_->context(), "walk bitmap 227", std::move(image), {}));
  shell::ShellState& shell = shell::testing::arrange_shell(*desktop_);
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
  ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
  const std::vector<std::uint8_t> records = team_starters::starter_team_records();
  auto pool = formats::retain_team_pool(base::Bytes(records));
  ASSERT_TRUE(pool.has_value());
  const shell::LibraryPoolTeams pool_teams;
  ASSERT_TRUE(shell::apply_team_pool_to_setup(shell, pool_teams, *pool, {0, 1, -1, -1, -1, -1}));
  ASSERT_TRUE(frames_until([&] {
    return harness_->find_node(Role::ListBoxOption, "Remove team Player 1") != nullptr;
  })) << report();
  ASSERT_TRUE(frames_until([&] { return desktop_->data().slot.empty(); }));
  ASSERT_TRUE(harness_->act_on_node(Role::ListBoxOption, "Remove team Player 1", ui::kActionShowContextMenu));
  ASSERT_TRUE(frames_until([&] {
    return desktop_->page() == shell::ShellPage::SetupEditor &&
           harness_->find_node(Role::Label, "Team details dialog") != nullptr;
  })) << report()
      << [&] {
           std::string names;
           for (const auto& [id, node] : harness_->tree().nodes)
             names += " | " + std::string(ui::role_name(node.role)) + ":" + node.label.value_or("") + "/" +
                      node.value.value_or("");
           return names;
         }();

  for (const char* name : {"Team name (up to 16 bytes)", "Tumbet 1 name", "Speech bank (up to 32 bytes)"})
    EXPECT_NE(harness_->find_node(Role::TextInput, name), nullptr) << name;
  for (const char* name : {"Computer Hard (100)", "Save library", "Team library and speech", "Cancel",
                           "Use selected teams in setup"})
    EXPECT_NE(harness_->find_node(Role::Button, name), nullptr) << name;

  ASSERT_TRUE(harness_->click_node(Role::Button, "Team library and speech"));
  ASSERT_TRUE(
      frames_until([&] { return harness_->find_node(Role::Button, "Return to team details") != nullptr; }));
  EXPECT_TRUE(desktop_->team_editor().options_open);
  // The window's team list imports the game data's own team file without anything typed.
  EXPECT_EQ(desktop_->team_list_fields().legacy_team_file, "Teams/ZKTEAM.st1");
  const std::size_t before = desktop_->team_editor().library_state.current.teams.size();
  // The window's first frame is placed by a default size and asks for the next frame at once, in
  // which it stands where its size puts it: the pointer clicks it there.
  frame();
  const ui::AccessNode* add = harness_->find_node(Role::Button, "Add legacy teams");
  ASSERT_NE(add, nullptr);
  EXPECT_FALSE(add->disabled);
  ASSERT_TRUE(harness_->click_node(Role::Button, "Add legacy teams"));
  ASSERT_TRUE(frames_until([&] {
    return desktop_->data().slot.empty() &&
           desktop_->team_editor().library_state.current.teams.size() == before + 3;
  })) << report();
  EXPECT_EQ(desktop_->team_editor().team_status, "Added 3 teams. Save the library to keep them.");
  harness_->key(ui::Key::Escape);
  frame();
  frame();
  EXPECT_FALSE(desktop_->team_editor().options_open);
  EXPECT_EQ(desktop_->page(), shell::ShellPage::SetupEditor) << "Escape closed the window only";
  EXPECT_TRUE(desktop_->team_editor().highlight_options_button ||
              harness_->find_node(Role::Button, "Cancel"));

  ASSERT_TRUE(harness_->click_node(Role::Button, "Cancel"));
  ASSERT_TRUE(frames_until([&] { return desktop_->page() == shell::ShellPage::Setup; })) << report();
}

// The team options window in speech mode holds the team editors' speech bank section over the
// program's sound bank state: the game data's "Default" bank is assigned to the open team, and "Open
// sound banks" opens the sound bank editor from the Setup with the shell kept to return to. That
// editor is the original-style window, whose bank library window hands a saved bank back to the
// team and refuses one that was never saved.
TEST_P(SetupTeamsWalk, TheClassicSpeechBankWindowAssignsABankAndOpensTheSoundBankEditor) {
  if (GetParam()) GTEST_SKIP() << "the modern menus' team editor is drawn by their own pages";
  // The desktop's pages with the bank editor over the root frame's editor state, as the program has.
  desktop_->set_page_services(desktop_page_services(flow_, nullptr, root_->modern_teams()->banks));
  ui::ColorImage image;
  image.size = {640, 480};
  image.source_size = {640.0F, 480.0F};
  image.pixels.assign(640U * 480U, ui::Color32::rgba(20, 40, 80, 255));
  root_->import_frontend_bitmap(
      227, ui::load_ui_texture(harness_->context(), "walk bitmap 227", std::move(image), {}));
  shell::ShellState& shell = shell::testing::arrange_shell(*desktop_);
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
  ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
  const std::vector<std::uint8_t> records = team_starters::starter_team_records();
  auto pool = formats::retain_team_pool(base::Bytes(records));
  ASSERT_TRUE(pool.has_value());
  const shell::LibraryPoolTeams pool_teams;
  ASSERT_TRUE(shell::apply_team_pool_to_setup(shell, pool_teams, *pool, {0, 1, -1, -1, -1, -1}));
  ASSERT_TRUE(frames_until([&] {
    return harness_->find_node(Role::ListBoxOption, "Remove team Player 1") != nullptr;
  })) << report();
  ASSERT_TRUE(frames_until([&] { return desktop_->data().slot.empty(); }));
  ASSERT_TRUE(harness_->act_on_node(Role::ListBoxOption, "Remove team Player 1", ui::kActionShowContextMenu));
  ASSERT_TRUE(frames_until([&] {
    return desktop_->page() == shell::ShellPage::SetupEditor &&
           harness_->find_node(Role::Label, "Team details dialog") != nullptr;
  })) << report();

  team_editor_storage::TeamEditorState& team = shell::testing::arrange_team_editor(*desktop_);
  team.options_open = true;
  team.options_speech_mode = true;
  ModernBanks& banks = *root_->modern_teams()->banks;
  ASSERT_TRUE(frames_until([&] {
    return harness_->find_node(Role::ComboBox, team_form::kSpeechBankChooserLabel) != nullptr &&
           banks.editor.library_load_requested && desktop_->data().slot.empty();
  })) << report();
  ASSERT_TRUE(harness_->click_node(Role::ComboBox, team_form::kSpeechBankChooserLabel));
  frame();
  ASSERT_TRUE(harness_->click_node(Role::ListBoxOption, "Default")) << report();
  EXPECT_EQ(banks.speech_bank_choice, "Default");
  frame();
  ASSERT_TRUE(harness_->act_on_node(Role::Button, team_form::kAssignSpeechBankButton, ui::kActionClick));
  EXPECT_EQ(banks.editor.status, team_form::kSpeechBankAssignedBankStatus);
  ASSERT_TRUE(team.field_draft.has_value());
  EXPECT_EQ(team.field_draft->speech_bank, "Default");
  EXPECT_EQ(team.team_status, team_form::kSpeechBankAssignedTeamStatus);

  frame();
  ASSERT_TRUE(harness_->act_on_node(Role::Button, "Open sound banks", ui::kActionClick));
  EXPECT_EQ(desktop_->page(), shell::ShellPage::SetupEditor);
  EXPECT_EQ(desktop_->shell().sub_page, 4);
  ASSERT_TRUE(desktop_->leave_fields().bank.saved_shell.has_value());
  EXPECT_EQ(desktop_->leave_fields().bank.saved_shell->sub_page, 0);

  // A user bank of one phrase with a sound of the user's own, selected in the bank editor.
  ASSERT_TRUE(frames_until([&] { return banks.editor.library_settled && desktop_->data().slot.empty(); }))
      << report();
  bank_library::SoundBank mine;
  mine.identity = 1;
  mine.name = "Mine";
  const bank_library::BankPhrase hello{"Hello", "Hello.wav", "", bank_library::SoundKind::Speech};
  mine.sources[bank_library::phrase_sound_key(hello)] = bank_library::UserAudio{
      std::make_shared<const std::vector<std::uint8_t>>(testkit::write_pcm_wav(1, 22'050, 16, 441))};
  mine.phrases.push_back(hello);
  bank_library::BankLibrary library;
  library.next_bank_identity = 2;
  library.banks.push_back(mine);
  // The classic sound bank page is the original-style bank editor window; its bank library window
  // holds the way back to the team.
  ASSERT_TRUE(frames_until([&] {
    return harness_->find_node(Role::Button, bank_frontend::kBankFilesButton) != nullptr;
  })) << report();
  ASSERT_TRUE(harness_->act_on_node(Role::Button, bank_frontend::kBankFilesButton, ui::kActionClick));
  // Made but never saved, it cannot be handed to the team: the editor stays and says so.
  banks.editor.library.working_library = library;
  bank_editor_storage::select_bank_sample(banks.editor, 1, 0);
  ASSERT_TRUE(frames_until([&] {
    return harness_->find_node(Role::Button, bank_frontend_files::kAssignAndReturn) != nullptr;
  })) << report();
  ASSERT_TRUE(harness_->act_on_node(Role::Button, bank_frontend_files::kAssignAndReturn, ui::kActionClick));
  frame();
  EXPECT_EQ(banks.editor.status, bank_editor_picker::kChooseSoundBank);
  EXPECT_EQ(desktop_->shell().sub_page, 4);
  EXPECT_EQ(team.field_draft->speech_bank, "Default");
  EXPECT_NE(harness_->find_node(Role::Label, bank_editor_picker::kChooseSoundBank), nullptr)
      << "the bank library window shows why";

  // Saved, it is handed over: the bank editor returns to the team editor, whose draft takes the
  // bank's token, and no bank stays chosen.
  banks.editor.library = bank_library::new_bank_edit_history(library);
  bank_editor_storage::select_bank_sample(banks.editor, 1, 0);
  frame();
  ASSERT_TRUE(harness_->act_on_node(Role::Button, bank_frontend_files::kAssignAndReturn, ui::kActionClick));
  frame();
  EXPECT_EQ(desktop_->page(), shell::ShellPage::SetupEditor);
  EXPECT_EQ(desktop_->shell().sub_page, 0) << banks.editor.status;
  ASSERT_TRUE(team.field_draft.has_value());
  EXPECT_EQ(team.field_draft->speech_bank, "ZKB-0000000000000001");
  EXPECT_EQ(desktop_->team_editor().team_status, shell::kBankAssigned);
  EXPECT_FALSE(banks.editor.chosen_bank_for_team);
}

// An empty classic setup receives the user's two human teams, here the fresh folder's starter teams,
// and the game data's own team file is not read.
TEST_P(SetupTeamsWalk, AnEmptyClassicSetupReceivesTheTwoHumanTeamsOfTheUsersLibrary) {
  if (GetParam()) GTEST_SKIP() << "the modern Play page's battle starts from the teams its user adds";
  shell::ShellState& shell = shell::testing::arrange_shell(*desktop_);
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
  ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
  const std::vector<std::string> expected{"Player 1", "Player 2"};
  ASSERT_TRUE(frames_until([&] { return setup_team_names() == expected && desktop_->data().slot.empty(); }))
      << report();
  EXPECT_TRUE(desktop_->team_editor().library_loaded);
  EXPECT_EQ(desktop_->page_fields().team_library_status,
            "Two human teams selected. Open Teams to change them.");
  EXPECT_EQ(desktop_->shell().team_pool->record_count(), 2U);
  EXPECT_TRUE(desktop_->data().team_pool_caption().empty()) << desktop_->data().team_pool_caption();
  // The two teams play with the quick games' tumbets.
  EXPECT_EQ(flow_->state().settings.tumbet_counts[0], team_ai_games::kQuickGameTumbets);
  EXPECT_EQ(flow_->state().settings.tumbet_counts[1], team_ai_games::kQuickGameTumbets);
}

// A library without two human teams to pair leaves the setup empty: the setup then reads the game
// data's team file and offers its teams, none chosen.
TEST_P(SetupTeamsWalk, ALibraryWithoutTwoHumanTeamsLeavesTheSetupToTheGameDataTeamFile) {
  if (GetParam()) GTEST_SKIP() << "the modern Play page's battle starts from the teams its user adds";
  team_editor_storage::TeamEditorState& teams = shell::testing::arrange_team_editor(*desktop_);
  team_library::TeamLibrary library = team_starters::build_starter_teams();
  library.teams.pop_back();
  teams.library_state.current = library;
  teams.library_load_requested = true;
  teams.library_loaded = true;
  shell::ShellState& shell = shell::testing::arrange_shell(*desktop_);
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
  ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
  ASSERT_TRUE(frames_until([&] {
    return desktop_->shell().team_pool.has_value() && desktop_->data().slot.empty();
  })) << report();
  EXPECT_TRUE(teams.setup_teams_ensured);
  EXPECT_EQ(desktop_->data().status_line(), "Team pool imported. No teams selected automatically.");
  EXPECT_TRUE(setup_team_names().empty()) << report();
  EXPECT_FALSE(desktop_->data().team_pool_caption().empty());
}

// The classic front end from its first page by keys only: Play, the local hotseat setup, the
// setup's "Create new team" opens the team details dialog on a new team, which is named with its
// first tumbet, switched to a computer team and its "Hard" preset, given the "Default" speech bank
// and saved into the user's library; back on the Setup the team is one of the setup's.
TEST_P(SetupTeamsWalk, TheClassicTeamEditorWalkFromTheFirstPageByKeys) {
  if (GetParam())
    GTEST_SKIP() << "the modern menus reach the team editor through the Play page's Team editor button, "
                    "walked by PlayTeamsWalk";
  for (int i = 0; i < 5; ++i) frame();
  ASSERT_EQ(desktop_->page(), shell::ShellPage::Home);
  ASSERT_TRUE(tab_to(Role::Button, "Play")) << focus_name();
  press(ui::Key::Enter);
  ASSERT_TRUE(tab_to(Role::Button, "Local hotseat setup")) << focus_name();
  press(ui::Key::Enter);
  ASSERT_TRUE(frames_until([&] {
    return desktop_->page() == shell::ShellPage::Setup && desktop_->team_editor().library_loaded &&
           desktop_->data().slot.empty();
  })) << report();
  import_team_page_backdrop();

  ASSERT_TRUE(tab_to(Role::Button, "Create new team")) << focus_name();
  press(ui::Key::Enter);
  ASSERT_TRUE(frames_until([&] {
    return desktop_->page() == shell::ShellPage::SetupEditor &&
           harness_->find_node(Role::Label, "Team details dialog") != nullptr;
  })) << report();
  // The labels a screen reader reads in the dialog.
  for (const char* name : {"Team name (up to 16 bytes)", "Tumbet 1 name"})
    EXPECT_NE(harness_->find_node(Role::TextInput, name), nullptr) << name;
  EXPECT_NE(harness_->find_node(Role::Button, "Computer Hard (100)"), nullptr);

  ASSERT_TRUE(tab_to(Role::TextInput, "Team name (up to 16 bytes)")) << focus_name();
  replace_focused_text("Walkers");
  ASSERT_TRUE(tab_to(Role::TextInput, "Tumbet 1 name")) << focus_name();
  replace_focused_text("Scout");
  // A new team's controller switches: the computer kind at its middle difficulty, then "Hard".
  ASSERT_TRUE(tab_to(Role::RadioButton, "Computer")) << focus_name();
  press(ui::Key::Space);
  team_editor_storage::TeamEditorState& team = shell::testing::arrange_team_editor(*desktop_);
  ASSERT_TRUE(team.field_draft.has_value());
  EXPECT_EQ(team.field_draft->controller, 50);
  ASSERT_TRUE(tab_to(Role::Button, "Computer Hard (100)")) << focus_name();
  press(ui::Key::Space);
  EXPECT_EQ(team.field_draft->controller, 100);

  // The speech bank window: the game data's "Default" chosen from the list and assigned.
  ASSERT_TRUE(tab_to(Role::Button, "Choose speech bank")) << focus_name();
  press(ui::Key::Enter);
  ASSERT_TRUE(team.options_open && team.options_speech_mode);
  ModernBanks& banks = *root_->modern_teams()->banks;
  ASSERT_TRUE(frames_until([&] {
    return banks.editor.library_load_requested && desktop_->data().slot.empty();
  })) << report();
  ASSERT_TRUE(tab_to(Role::ComboBox, team_form::kSpeechBankChooserLabel)) << focus_name();
  press(ui::Key::Enter);
  press(ui::Key::ArrowDown);
  ASSERT_TRUE(focused_on(Role::ListBoxOption, "Default")) << focus_name();
  press(ui::Key::Enter);
  EXPECT_EQ(banks.speech_bank_choice, "Default");
  ASSERT_TRUE(tab_to(Role::Button, team_form::kAssignSpeechBankButton)) << focus_name();
  press(ui::Key::Enter);
  EXPECT_EQ(team.team_status, team_form::kSpeechBankAssignedTeamStatus);
  EXPECT_EQ(team.field_draft->speech_bank, "Default");
  ASSERT_TRUE(tab_to(Role::Button, "Return to team details")) << focus_name();
  press(ui::Key::Enter);
  EXPECT_FALSE(team.options_open);

  // Saved by the real worker into the user's folder: the file holds the team with those fields.
  ASSERT_TRUE(tab_to(Role::Button, "Save library")) << focus_name();
  press(ui::Key::Enter);
  ASSERT_TRUE(frames_until([&] {
    return desktop_->data().slot.empty() && !team_editor_storage::storage_pending(team);
  })) << report();
  EXPECT_EQ(team.team_status, "Team library saved. These teams will be available after restarting.");
  auto saved = team_editor_storage::load_team_library_file(d_.user_folder());
  ASSERT_TRUE(saved.has_value()) << saved.error();
  const auto walkers = std::ranges::find_if(saved->current.teams, [](const team_library::LibraryTeam& entry) {
    return team_library::decode_team_fields(entry.record).name == "Walkers";
  });
  ASSERT_NE(walkers, saved->current.teams.end());
  const team_library::TeamFields fields = team_library::decode_team_fields(walkers->record);
  EXPECT_EQ(fields.member_names[0], "Scout");
  EXPECT_EQ(fields.controller, 100);
  EXPECT_EQ(fields.speech_bank, "Default");

  // "Use selected teams in setup" gives the saved library to the Setup, which offers the new team;
  // Enter on it chooses it for the match.
  ASSERT_TRUE(tab_to(Role::Button, "Use selected teams in setup")) << focus_name();
  press(ui::Key::Enter);
  ASSERT_TRUE(frames_until([&] {
    return desktop_->page() == shell::ShellPage::Setup && desktop_->data().slot.empty();
  })) << report();
  EXPECT_EQ(desktop_->page_fields().status_line, team_editor::kTeamsSelectedFromLibrary);
  ASSERT_TRUE(tab_to(Role::ListBoxOption, "Add team Walkers")) << focus_name();
  press(ui::Key::Enter);
  const std::vector<std::string> expected{"Player 1", "Player 2", "Walkers"};
  ASSERT_TRUE(frames_until([&] { return setup_team_names() == expected; })) << report();
  EXPECT_NE(harness_->find_node(Role::ListBoxOption, "Remove team Walkers"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, SetupTeamsWalk, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Modern") : std::string("Classic");
                         });

}  // namespace
}  // namespace zk::frontend_root
