// The strike setup column on the real local setup screen, headless through the UI test kit and the
// accessibility tree: a desktop that opened a fixture game folder, with a temporary user folder,
// imports a team pool and a weapon scheme from the column's "Teams and schemes" section, applies two
// teams, saves the setup profile, changes the setup and restores the profile, which gives the saved
// setup back. A restore without a saved profile says so and changes nothing. The column's start
// panel edits the settings the setup starts with.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop_walk.h"
#include "hotseat_fixture.h"
#include "shell_arrangement.h"
#include "zk/data_source/data_source_state.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat_panels/start_panel.h"
#include "zk/setup_memory/setup_profile.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/legacy_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using ui::Role;

struct StrikeSetupWalk {
  testkit::GameFolder game;
  testkit::GameFolder user;
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  hotseat::test::FakeClock clock;
  std::shared_ptr<hotseat::LocalMatchFlow> flow;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 4000.0F}};

  StrikeSetupWalk() {
    game.add_required_files();
    std::vector<testkit::TeamRecordContent> teams(3);
    for (std::size_t t = 0; t < teams.size(); ++t) teams[t].name = "Squad " + std::to_string(t + 1);
    game.add_file("Teams/ZKTEAM.st1", testkit::write_team_pool(teams));
    game.add_file("Schemes/Fixture.wep", testkit::write_playable_weapon_scheme());
    desktop->load_preview_keys(user.path("pelmora"));
    flow = desktop_match::desktop_local_match_flow(desktop->user_folder(), &clock);
    RootFrameParts parts;
    parts.local_match = flow;
    parts.match_host = desktop_match::hosted_match(desktop->user_folder(), flow);
    install_frontend_root(*desktop, std::move(parts));
    // The column belongs to the original-style setup page, which shows while the modern menu is off.
    desktop->set_modern_menu(false);
    harness.set_app(desktop.get());
    desktop->set_typed_data_folder(game.root());
    desktop->inspect_typed_data_folder();
    until_jobs_done();
    shell::ShellState& shell = shell::testing::arrange_shell(*desktop);
    EXPECT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
    EXPECT_TRUE(shell::open_local_hotseat_setup(shell));
    until_jobs_done();
  }
  void frame() {
    clock.advance_frame();
    harness.frame();
  }
  // Frames until the data job has ended and its answer was taken, bounded in time.
  void until_jobs_done() {
    frame();
    EXPECT_TRUE(
        shell::testing::frames_until([this] { return desktop->data().slot.empty(); }, [this] { frame(); }))
        << "the data job did not end: " << desktop->data().status_line();
    frame();
  }
  [[nodiscard]] const std::string& status() const { return desktop->data().status_line(); }
  void act(Role role, std::string_view name) {
    ASSERT_TRUE(harness.act_on_node(role, name, ui::kActionClick)) << name;
    frame();
  }
  // The control a label names.
  [[nodiscard]] std::optional<ui::WidgetId> labelled(Role role, std::string_view label) const {
    for (const auto& [id, node] : harness.tree().nodes) {
      if (node.role != role || node.labelled_by.empty()) continue;
      const ui::AccessNode* named = harness.node(node.labelled_by.front());
      if (named != nullptr && ui_testkit::node_name(*named) == label) return id;
    }
    return std::nullopt;
  }
  void type(std::string_view label, std::string text) {
    const std::optional<ui::WidgetId> field = labelled(Role::TextInput, label);
    ASSERT_TRUE(field.has_value()) << label;
    harness.push(ui::InputEvent::set_value_text(*field, std::move(text)));
    frame();
  }
  void pick_team(std::size_t slot, std::string_view team) {
    const std::optional<ui::WidgetId> anchor = labelled(Role::ComboBox, "Team slot " + std::to_string(slot));
    ASSERT_TRUE(anchor.has_value()) << slot;
    harness.push(ui::InputEvent::accessibility_action(*anchor, ui::kActionClick));
    frame();
    act(Role::ListBoxOption, team);
  }
  void open_column() {
    harness.frame();
    ASSERT_TRUE(harness.click_node(Role::Button, "More setup options"));
    harness.frames(2);
    act(Role::Button, "Teams and schemes");
    // The column's start panel reads the saved bank library on the data worker, and the import
    // buttons wait for it.
    until_jobs_done();
  }
};

TEST(StrikeSetupWalk, ARestoredProfileGivesBackTheSavedSetup) {
  StrikeSetupWalk w;
  ASSERT_EQ(w.desktop->page(), shell::ShellPage::Setup);
  ASSERT_NE(w.desktop->asset_store(), nullptr) << w.status();
  w.open_column();
  ASSERT_NE(w.harness.find_node(Role::Button, "Import team pool"), nullptr);

  w.act(Role::Button, "Import team pool");
  w.until_jobs_done();
  EXPECT_EQ(w.status(), "Team pool imported. No teams selected automatically.");
  w.type("Weapon scheme filename", "Schemes/Fixture.wep");
  w.act(Role::Button, "Import weapon scheme for setup");
  w.until_jobs_done();
  EXPECT_EQ(w.status(), "Weapon settings loaded. Changes are kept for this run.");
  EXPECT_NE(w.desktop->shell().weapons_file_present, 0);

  w.pick_team(1, "Squad 3");
  w.pick_team(2, "Squad 1");
  w.act(Role::Button, "Apply selected teams");
  EXPECT_EQ(w.status(), "Selected 2 teams in slot order.");
  w.type("Seed (optional decimal 32-bit value)", "1234");
  EXPECT_EQ(w.desktop->shell().pool_slots, (shell::PoolSlots{2, 0, -1, -1, -1, -1}));
  const shell::ShellState saved = w.desktop->shell();

  w.act(Role::Button, "Save setup profile");
  w.until_jobs_done();
  EXPECT_EQ(w.status(), "Applied setup profile saved atomically.");
  EXPECT_TRUE(std::filesystem::exists(w.user.path("pelmora/setup-profile.zk")));

  // Another selection and seed.
  w.pick_team(1, "Squad 2");
  w.pick_team(2, "No team");
  w.act(Role::Button, "Apply selected teams");
  w.type("Seed (optional decimal 32-bit value)", "99");
  ASSERT_NE(w.desktop->shell().pool_slots, saved.pool_slots);

  w.act(Role::Button, "Restore saved setup");
  w.until_jobs_done();
  EXPECT_EQ(w.status(), "Saved setup profile restored. Original files remain unchanged.");
  const shell::ShellState& restored = w.desktop->shell();
  EXPECT_EQ(restored.page, shell::ShellPage::Setup);
  EXPECT_EQ(restored.pool_slots, saved.pool_slots);
  EXPECT_EQ(restored.seed_text, "1234");
  EXPECT_EQ(restored.setup_notes, saved.setup_notes);
  EXPECT_EQ(restored.weapons_file, saved.weapons_file);
  EXPECT_EQ(restored.options_file, saved.options_file);
  ASSERT_TRUE(restored.team_pool.has_value());
  EXPECT_TRUE(std::ranges::equal(restored.team_pool->bytes(), saved.team_pool->bytes()));
  EXPECT_EQ(restored.app->setup_draft().teams.size(), saved.app->setup_draft().teams.size());
  EXPECT_EQ(restored.app->setup_draft().seed, saved.app->setup_draft().seed);
}

TEST(StrikeSetupWalk, ARestoreWithoutASavedProfileChangesNothing) {
  StrikeSetupWalk w;
  w.open_column();
  const shell::PoolSlots slots = w.desktop->shell().pool_slots;
  w.act(Role::Button, "Restore saved setup");
  w.until_jobs_done();
  EXPECT_EQ(w.status(), "No saved setup profile was found.");
  EXPECT_EQ(w.desktop->shell().pool_slots, slots);
}

// "Missions" in the column opens the missions without a team record; the setup is kept for the
// return.
TEST(StrikeSetupWalk, TheColumnsStartPanelEditsWhatTheSetupStartsWith) {
  StrikeSetupWalk w;
  w.open_column();
  ASSERT_NE(w.harness.find_node(Role::Label, hotseat_panels::kPreviewRulesText), nullptr);
  // The page under the window has a victories slider of its own; the window's comes after it.
  std::optional<ui::WidgetId> slider;
  for (const auto& [id, node] : w.harness.tree().nodes) {
    if (node.role == Role::Slider && !node.disabled &&
        ui_testkit::node_name(node) == hotseat_panels::kVictoriesLabel)
      slider = id;
  }
  ASSERT_TRUE(slider.has_value());
  const std::uint8_t before = w.flow->state().settings.victories_required;
  w.harness.push(ui::InputEvent::accessibility_action(*slider, ui::kActionIncrement));
  w.frame();
  w.frame();
  // The panel's edit outlives the setup page's own write of the frame after it.
  EXPECT_EQ(w.flow->state().settings.victories_required, before + 1);

  w.act(Role::Button, hotseat_panels::kUseQuickRulesText);
  EXPECT_EQ(w.desktop->data().option_scheme_caption(),
            hotseat_panels::preview_rules_note(hotseat_panels::kQuickMatchHealth));
  EXPECT_TRUE(w.desktop->shell().options_file.has_value());
}

TEST(StrikeSetupWalk, MissionsOpenFromTheColumn) {
  StrikeSetupWalk w;
  w.open_column();
  // The setup page under the window has a "Missions" button of its own, which the window makes inert.
  std::vector<ui::WidgetId> missions;
  for (const auto& [id, node] : w.harness.tree().nodes)
    if (node.role == Role::Button && ui_testkit::node_name(node) == "Missions" && !node.disabled)
      missions.push_back(id);
  ASSERT_EQ(missions.size(), 1U);
  w.harness.push(ui::InputEvent::accessibility_action(missions.front(), ui::kActionClick));
  w.frame();
  EXPECT_EQ(w.desktop->page(), shell::ShellPage::Play) << w.status();
  EXPECT_TRUE(w.desktop->mission_return().missions_open);
}

// Typed file names are looked up in the game-data folder's index only: a name that climbs out of the
// folder or starts at the root reads nothing, and the pool and schemes stay as they were.
TEST(StrikeSetupWalk, TypedNamesOutsideTheFolderAreRefused) {
  StrikeSetupWalk w;
  // A pool beside the game folder, in the user folder.
  std::vector<testkit::TeamRecordContent> teams(5);
  w.user.add_file("outside.st1", testkit::write_team_pool(teams));
  const std::string beside = std::filesystem::path(w.user.root()).filename().string() + "/outside.st1";
  w.open_column();
  ASSERT_TRUE(w.desktop->shell().team_pool.has_value());
  const std::size_t records = w.desktop->shell().team_pool->record_count();
  for (const std::string& name : {"../" + beside, w.user.path("outside.st1"), "Teams/../../" + beside}) {
    w.type("Team pool filename", name);
    w.act(Role::Button, "Import team pool");
    w.until_jobs_done();
    EXPECT_TRUE(w.status().starts_with("Invalid asset path \"" + name + "\"")) << w.status();
    EXPECT_EQ(w.desktop->shell().team_pool->record_count(), records) << name;
  }
  w.type("Setup record filename", "../" + beside);
  w.act(Role::Button, "Import setup record");
  w.until_jobs_done();
  EXPECT_TRUE(w.status().starts_with("Invalid asset path")) << w.status();
  EXPECT_FALSE(w.desktop->setup_memory().imported_game_setup.has_value());
}

// The way a player takes: from the Title by keys to the home page, Play and "Local hotseat setup" to
// the local setup, the strike setup window; there a saved session written by our own writer is
// inspected: its summary and its teams are listed and nothing is imported.
TEST(StrikeSetupWalk, FromTheTitleASavedSessionIsInspected) {
  ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
  testkit::GameFolder game;
  testkit::GameFolder user;
  game.add_required_files();
  testkit::GameBlockContent block;
  block.value_3160 = 4242;
  block.slots[0] = testkit::GameTeamSlot{.cpu_byte = 0xFF, .name = "Reds", .speech_bank = "English"};
  block.slots[0]->tumbets[0] = "Alder";
  block.slots[0]->tumbets[3] = "Birch";
  block.slots[1] = testkit::GameTeamSlot{.cpu_byte = 0, .name = "Blues", .speech_bank = "Cockney"};
  block.slots[1]->tumbets[0] = "Cedar";
  const std::vector<std::vector<std::uint8_t>> blocks{{1, 2, 3}, {4, 5}};
  game.add_file("User/Saved.ses", testkit::write_legacy_session(testkit::write_game_block(block), blocks));

  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  hotseat::test::FakeClock clock;
  desktop->load_preview_keys(user.path("pelmora"));
  const std::shared_ptr<hotseat::LocalMatchFlow> flow =
      desktop_match::desktop_local_match_flow(desktop->user_folder(), &clock);
  RootFrameParts parts;
  parts.local_match = flow;
  parts.match_host = desktop_match::hosted_match(desktop->user_folder(), flow);
  install_frontend_root(*desktop, std::move(parts));
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 4000.0F}};
  harness.set_app(desktop.get());
  const auto frame = [&] {
    clock.advance_frame();
    harness.frame();
  };
  const auto until_jobs_done = [&] {
    frame();
    EXPECT_TRUE(shell::testing::frames_until([&] { return desktop->data().slot.empty(); }, frame))
        << "the data job did not end: " << desktop->data().status_line();
    frame();
  };
  const auto labelled = [&](Role role, std::string_view label) -> std::optional<ui::WidgetId> {
    for (const auto& [id, node] : harness.tree().nodes) {
      if (node.role != role || node.labelled_by.empty()) continue;
      const ui::AccessNode* named = harness.node(node.labelled_by.front());
      if (named != nullptr && ui_testkit::node_name(*named) == label) return id;
    }
    return std::nullopt;
  };
  const auto shown = [&](std::string_view text) { return harness.find_node(Role::Label, text) != nullptr; };
  desktop->set_typed_data_folder(game.root());
  desktop->inspect_typed_data_folder();
  until_jobs_done();
  ASSERT_NE(desktop->asset_store(), nullptr) << desktop->data_status();

  // The Title, the controls choice and the home page, by keys.
  for (int i = 0; i < 200 && harness.find_node(Role::Button, "Press any button") == nullptr; ++i) frame();
  ASSERT_NE(harness.find_node(Role::Button, "Press any button"), nullptr) << "the Title";
  harness.key(ui::Key::Enter);
  harness.frames(3);
  harness.key(ui::Key::Enter);
  harness.frames(3);
  ASSERT_EQ(desktop->page(), shell::ShellPage::Home);
  // The original-style home page, whose Play opens the local setup.
  desktop->set_modern_menu(false);
  harness.frames(2);
  ASSERT_TRUE(harness.click_node(Role::Button, "Play"));
  harness.frames(2);
  // Without the earlier game's setup artwork, Play shows its page with the way to the local setup.
  if (desktop->page() == shell::ShellPage::Play) {
    ASSERT_TRUE(harness.click_node(Role::Button, "Local hotseat setup"));
    harness.frames(2);
  }
  ASSERT_EQ(desktop->page(), shell::ShellPage::Setup) << desktop->data_status();
  // The setup page's own read of the game data's team file may still hold the data job.
  until_jobs_done();
  ASSERT_TRUE(harness.click_node(Role::Button, "More setup options"));
  harness.frames(2);
  ASSERT_TRUE(harness.act_on_node(Role::Button, "Teams and schemes", ui::kActionClick));
  // The column's start panel reads the saved bank library on the data worker first.
  until_jobs_done();

  // The saved session, inspected: its summary and its two teams with their non-empty members.
  const shell::PoolSlots slots = desktop->shell().pool_slots;
  ASSERT_TRUE(harness.act_on_node(Role::Button, "Legacy files", ui::kActionClick));
  frame();
  const std::optional<ui::WidgetId> session_field = labelled(Role::TextInput, "Session filename");
  ASSERT_TRUE(session_field.has_value());
  harness.push(ui::InputEvent::set_value_text(*session_field, "user/saved.SES"));
  frame();
  ASSERT_TRUE(harness.act_on_node(Role::Button, "Inspect session file", ui::kActionClick));
  until_jobs_done();
  EXPECT_EQ(desktop->data_status(), "Legacy file inspection complete.");
  EXPECT_TRUE(
      shown("User/Saved.ses: session configuration seed 4242, 2 selected teams, 5 retained stream "
            "bytes; 2 framed blocks. Match playback is unavailable."));
  EXPECT_TRUE(shown("Team 1: Reds \u00B7 CPU value -1 \u00B7 speech bank English"));
  EXPECT_TRUE(shown("Tumbet: Alder"));
  EXPECT_TRUE(shown("Tumbet: Birch"));
  EXPECT_TRUE(shown("Team 2: Blues \u00B7 CPU value 0 \u00B7 speech bank Cockney"));
  EXPECT_TRUE(shown("Tumbet: Cedar"));
  EXPECT_EQ(desktop->shell().pool_slots, slots) << "nothing is imported";

  // A name that climbs out of the folder reads nothing and keeps the listed result.
  harness.push(ui::InputEvent::set_value_text(*session_field, "../Saved.ses"));
  frame();
  ASSERT_TRUE(harness.act_on_node(Role::Button, "Inspect session file", ui::kActionClick));
  until_jobs_done();
  EXPECT_TRUE(desktop->data_status().starts_with("Invalid asset path")) << desktop->data_status();
  EXPECT_TRUE(shown("Tumbet: Cedar"));
}

}  // namespace
}  // namespace zk::frontend_root
