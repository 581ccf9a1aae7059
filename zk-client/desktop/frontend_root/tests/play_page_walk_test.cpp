// The modern Play page end to end over a real desktop on the fixture game folder: with the modern
// menu on, the shell's Setup page is the menu's Play screen. The user adds teams of the pool through
// the picker by keys, removes one with its badge, steps the theme (the terrain is prepared on the
// real terrain job while the previous landscape stays selected), steps the turn time and starts:
// the ready check opens, and its Start battle starts the match through the local match flow from
// exactly the setup the page showed; the last battle setup remembers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "folder_panel_arrangement.h"
#include "hotseat_fixture.h"
#include "result_handlers.h"
#include "shell_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/base/sha256.h"
#include "zk/battle_setup/battle_setup.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/result_pump.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/formats/option_scheme.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/desktop_hosted_setup.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_root.h"
#include "zk/play_desk/play_screen.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/last_battle_setup.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using ui::Key;
using ui::Role;

class PlayPageWalk : public ::testing::Test {
 protected:
  PlayPageWalk() : d_(4) {}
  void SetUp() override {
    ASSERT_TRUE(
        d_.desktop->choose_retained_pool_teams(d_.pool_service, shell::PoolSlots{-1, -1, -1, -1, -1, -1}));
    // The last battle setup is saved into the scratch user folder.
    std::filesystem::create_directories(d_.user_folder());
    shell::testing::arrange_last_battle_setup(*d_.desktop).storage =
        settings_file::RecordStorage{d_.user_folder(), settings_file::kBattleSetupRecord};
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings = d_.hotseat.settings;
    flow_->state().settings.tumbet_counts = {3, 3, 0, 0, 0, 0};
    flow_->state().seed = d_.hotseat.seed;
    root_ = std::make_unique<OriginalRootFrame>(RootFrameParts{
        .match_host = desktop_match::hosted_match(std::nullopt, flow_->match_end()), .local_match = flow_});
    // The desktop's result handlers, as the program installs them with its root.
    d_.desktop->set_result_handlers(
        desktop_result_handlers(*d_.desktop, flow_, nullptr, nullptr, nullptr, root_->play_terrain_job()));
    harness_ = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          // As the desktop's draw does: finished data jobs are applied before the pages draw.
          d_.desktop->pump_data_job(ui.context());
          root_->frontend_root_frame(*d_.desktop, ui);
        },
        ui::Vec2{1280.0F, 800.0F});
  }
  void TearDown() override {
    harness_.reset();
    root_.reset();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock_.advance_frame();
      harness_->frame();
    }
  }
  void key(Key k) {
    harness_->key(k);
    frames(2);
  }
  // Waits for the data job to end, a frame at a time.
  void settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (d_.desktop->data_job_running() && std::chrono::steady_clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    frames(2);
  }
  [[nodiscard]] std::int32_t turn_time() const {
    const auto& scheme = d_.desktop->shell().options_file;
    return scheme ? formats::option_word_or(base::Bytes(*scheme), 1, -1).second : -1;
  }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<OriginalRootFrame> root_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(PlayPageWalk, TeamsTerrainRulesAndTheStart) {
  ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Setup);
  settle();
  ASSERT_EQ(menu::menu_top(d_.desktop->menu()), menu::MenuScreen::Play);
  ASSERT_NE(harness_->find_node(Role::Button, "Add team"), nullptr) << "the Play screen stands for Setup";

  // Three teams through the picker: the add card opens it with its first row focused.
  for (int added = 0; added < 3; ++added) {
    ASSERT_TRUE(harness_->click_node(Role::Button, "Add team"));
    frames(2);
    ASSERT_NE(harness_->find_node(Role::Button, "New team"), nullptr) << "the picker is open";
    key(Key::Enter);
    frames(1);
  }
  EXPECT_EQ(d_.desktop->shell().pool_slots, (shell::PoolSlots{0, 1, 2, -1, -1, -1}));
  EXPECT_EQ(d_.desktop->shell().app->setup_draft().teams.size(), 3U);

  // The badge removes the second team.
  ASSERT_TRUE(harness_->click_node(Role::Button, "Remove Team 2"));
  frames(2);
  EXPECT_EQ(d_.desktop->shell().pool_slots, (shell::PoolSlots{0, 2, -1, -1, -1, -1}));

  // A theme step prepares a terrain on the data job; the landscape stays as it was meanwhile.
  const std::string landscape = flow_->state().settings.landscape_path;
  std::optional<std::string> theme;
  for (const auto& [id, node] : harness_->tree().nodes)
    if (node.role == Role::ComboBox && node.label && node.label->starts_with("Theme")) theme = node.label;
  ASSERT_TRUE(theme.has_value());
  ASSERT_TRUE(harness_->click_node(Role::ComboBox, *theme));
  frames(1);
  EXPECT_TRUE(d_.desktop->data_job_running() ||
              d_.desktop->data().status_line().starts_with("Preparing terrain"))
      << d_.desktop->data().status_line();
  EXPECT_EQ(flow_->state().settings.landscape_path, landscape);
  settle();
  ASSERT_FALSE(d_.desktop->data_job_running()) << d_.desktop->data().status_line();
  // The prepared terrain is now the setup's landscape, and the page shows its preview.
  EXPECT_EQ(flow_->state().settings.landscape_path, "UserTerrain/Selected.lnd")
      << d_.desktop->data().status_line();
  const data_source::UserTerrainSlot& slot = d_.desktop->data().user_terrain();
  ASSERT_TRUE(slot.name.has_value());
  EXPECT_EQ(*slot.name, "UserTerrain/Selected.lnd");
  ASSERT_NE(slot.landscape, nullptr);
  const std::shared_ptr<play_landscape::PlayTerrainJob>& job = root_->play_terrain_job();
  ASSERT_TRUE(job->saved.has_value());
  EXPECT_TRUE(job->preview.scene_texture.has_value());
  const auto built = std::static_pointer_cast<const terrain::TerrainBuildResult>(slot.terrain);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->request.theme, job->saved->request.theme);
  EXPECT_EQ(built->request.shape_seed, job->saved->request.shape_seed);

  // The next theme step starts from the prepared request: the same shape in the chosen theme. The
  // chooser now names the prepared terrain's theme.
  std::optional<std::string> named;
  for (const auto& [id, node] : harness_->tree().nodes)
    if (node.role == Role::ComboBox && node.label && node.label->starts_with("Theme")) named = node.label;
  ASSERT_TRUE(named.has_value());
  EXPECT_NE(*named, *theme);
  const data_source::BoxedRecord first = slot.terrain;
  ASSERT_TRUE(harness_->click_node(Role::ComboBox, *named)) << *named;
  frames(1);
  settle();
  ASSERT_NE(d_.desktop->data().user_terrain().terrain, first) << d_.desktop->data().status_line();
  const auto again =
      std::static_pointer_cast<const terrain::TerrainBuildResult>(d_.desktop->data().user_terrain().terrain);
  EXPECT_EQ(again->request.shape_seed, built->request.shape_seed);
  EXPECT_EQ(again->request.decoration_seed, built->request.decoration_seed);

  // Turn time steps by one second.
  const std::int32_t before = turn_time();
  const std::string row = "Turn time: " + std::to_string(before) + " s";
  ASSERT_TRUE(harness_->click_node(Role::Slider, row)) << row;
  frames(2);
  EXPECT_EQ(turn_time(), before + 1);

  // The start opens the ready check; its Start battle starts the match.
  key(Key::F1);
  ASSERT_NE(harness_->find_node(Role::Button, "Back to setup"), nullptr)
      << d_.desktop->page_fields().status_line;
  const hotseat::LocalMatchSettings shown = flow_->state().settings;
  key(Key::Enter);
  frames(2);
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::Match) << d_.desktop->page_fields().status_line;
  ASSERT_NE(d_.desktop->match_runtime(), nullptr) << d_.desktop->page_fields().status_line;
  // The match was prepared on the prepared landscape, which the game folder has no file of.
  EXPECT_EQ(flow_->state().settings.landscape_path, "UserTerrain/Selected.lnd");
  EXPECT_EQ(flow_->state().settings.tumbet_counts, shown.tumbet_counts);
  EXPECT_EQ(flow_->state().settings.victories_required, shown.victories_required);
  // The record on disk holds the setup that started.
  const std::string path = d_.desktop->last_battle_setup().storage->path();
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto remembered = battle_setup::decode_battle_setup(std::string_view(text));
  ASSERT_TRUE(remembered.has_value()) << path << ": " << d_.desktop->last_battle_setup().status;
  EXPECT_EQ(remembered->tumbets_per_team[0], shown.tumbet_counts[0]);
  EXPECT_EQ(remembered->tumbets_per_team[1], shown.tumbet_counts[1]);
  EXPECT_EQ(remembered->wins, shown.victories_required);
  ASSERT_TRUE(remembered->options.has_value());
  EXPECT_EQ(formats::option_word_or(base::Bytes(remembered->options->bytes), 1, -1).second, before + 1);
}

// A prepared terrain is taken only for the Play screen's pending request on the folder it was asked
// on: another request's result is not the page's, and one from before a folder change is dropped.
TEST_F(PlayPageWalk, APreparedTerrainOfAnotherRequestOrFolderIsDropped) {
  settle();
  const std::string landscape = flow_->state().settings.landscape_path;
  auto result = std::make_shared<terrain::TerrainBuildResult>();
  result->request_tag = 7;
  result->encoded = std::make_shared<const std::vector<std::uint8_t>>(16, 1);
  result->terrain = std::make_shared<const terrain::GeneratedTerrain>();
  const data_source::TerrainPrepared prepared{result};
  struct Case {
    const char* name;
    std::uint64_t tag;
    bool other_store;
    std::uint64_t revision_step;
    bool taken;
  };
  for (const Case c : {Case{"another request", 6, false, 0, false}, Case{"another store", 7, true, 0, true},
                       Case{"the folder opened again", 7, false, 1, true}}) {
    play_landscape::PlayTerrainJob job;
    job.pending = true;
    job.request_tag = c.tag;
    job.requested = play_terrain::SavedTerrainSelection{.data_folder = d_.desktop->data().data_folder()};
    job.store =
        c.other_store ? std::make_shared<const assets::AssetStore>() : d_.desktop->data().asset_store();
    job.folder_revision = d_.desktop->data().folder_revision() - c.revision_step;
    EXPECT_EQ(accept_play_terrain(*d_.desktop, *flow_, job, prepared), c.taken) << c.name;
    EXPECT_EQ(flow_->state().settings.landscape_path, landscape) << c.name;
    EXPECT_FALSE(d_.desktop->data().user_terrain().name.has_value()) << c.name;
    EXPECT_FALSE(job.saved.has_value()) << c.name;
  }

  // The current request's result is installed; once the slot holds another landscape (an adoption
  // on Setup, a restored profile), the selection no longer stands for the setup's landscape. The
  // hosted setup keeps it with its digest while it is installed.
  auto hosted = std::make_shared<hotseat::DesktopHostedSetup>(*d_.desktop, *flow_);
  d_.desktop->set_hosted_setup(hosted);
  EXPECT_EQ(hosted->current_room_setup().landscape_digest, std::nullopt);
  play_landscape::PlayTerrainJob job;
  job.pending = true;
  job.request_tag = 7;
  job.requested = play_terrain::SavedTerrainSelection{.data_folder = d_.desktop->data().data_folder()};
  job.store = d_.desktop->data().asset_store();
  job.folder_revision = d_.desktop->data().folder_revision();
  ASSERT_TRUE(accept_play_terrain(*d_.desktop, *flow_, job, prepared));
  EXPECT_EQ(flow_->state().settings.landscape_path, "UserTerrain/Selected.lnd");
  EXPECT_NE(setup_terrain_selection(job, flow_->state().settings.landscape_path, d_.desktop->data()),
            nullptr);
  EXPECT_EQ(hosted->current_room_setup().landscape_digest, base::sha256(*result->encoded));
  data_source::test_support::user_terrain_slot(d_.desktop->edit_data_source()).landscape =
      std::make_shared<const std::vector<std::uint8_t>>(16, 2);
  EXPECT_EQ(setup_terrain_selection(job, flow_->state().settings.landscape_path, d_.desktop->data()),
            nullptr);
  EXPECT_EQ(hosted->current_room_setup().landscape_digest, std::nullopt);
  d_.desktop->set_hosted_setup(nullptr);
}

// One human team opens the Missions from the start: the setup stored as they open names the team by
// its identity in the working team library, as the setup's upkeep stored it, and keeps the teams
// named in slot order.
TEST_F(PlayPageWalk, OneHumanTeamOpensTheMissionsWithItsLibraryTeamStored) {
  const base::Bytes pool = d_.desktop->shell().team_pool->bytes();
  team_library::LibraryTeam team{.id = 12};
  std::ranges::copy(pool.subspan(0, team.record.size()), team.record.begin());
  shell::testing::arrange_team_editor(*d_.desktop).library_state.current.teams = {team};
  settle();
  key(Key::Enter);
  key(Key::Enter);
  ASSERT_EQ(d_.desktop->shell().pool_slots, (shell::PoolSlots{0, -1, -1, -1, -1, -1}));
  key(Key::F1);
  EXPECT_EQ(d_.desktop->page(), shell::ShellPage::Play) << d_.desktop->page_fields().status_line;
  EXPECT_TRUE(d_.desktop->mission_return().missions_open);
  const std::string path = d_.desktop->last_battle_setup().storage->path();
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto remembered = battle_setup::decode_battle_setup(std::string_view(text));
  ASSERT_TRUE(remembered.has_value()) << path << ": " << d_.desktop->last_battle_setup().status;
  EXPECT_EQ(remembered->teams, (std::vector<battle_setup::TeamId>{12}));
  EXPECT_EQ(d_.desktop->last_battle_setup().remembered, *remembered);
}

TEST_F(PlayPageWalk, WithTheModernMenuOffTheSetupPageIsTheOriginalOne) {
  d_.desktop->set_modern_menu(false);
  frames(2);
  EXPECT_EQ(harness_->find_node(Role::Button, "Add team"), nullptr);
  EXPECT_NE(harness_->find_node(Role::ListBoxOption, "Add team Team 1"), nullptr);
}

}  // namespace
}  // namespace zk::frontend_root
namespace zk::frontend_root {
namespace {

// The keys alone: an empty battle starts from its add card; the picker adds with Enter; the rules
// column is reached to the right and its scheme rows step with Right. The program's window walk
// types the same keys.
TEST_F(PlayPageWalk, TheKeysAloneAddTeamsAndReachTheSchemeRows) {
  settle();
  const auto focused = [&]() -> std::string {
    const std::optional<ui::WidgetId> id = d_.desktop->menu().ui.focus.focused;
    const ui::AccessNode* node = id ? harness_->node(*id) : nullptr;
    return node != nullptr && node->label ? *node->label : std::string();
  };
  EXPECT_EQ(focused(), "Add team");
  for (int i = 0; i < 4; ++i) key(Key::Enter);
  EXPECT_EQ(d_.desktop->shell().pool_slots, (shell::PoolSlots{0, 1, -1, -1, -1, -1}));
  key(Key::ArrowUp);
  for (int i = 0; i < 5; ++i) key(Key::ArrowRight);
  for (int i = 0; i < 5; ++i) key(Key::ArrowUp);
  EXPECT_TRUE(focused().starts_with("Options: ")) << focused();
  for (int i = 0; i < 6; ++i) key(Key::ArrowDown);
  EXPECT_TRUE(focused().starts_with("Weapons: ")) << focused();
  key(Key::ArrowDown);
  EXPECT_EQ(focused(), "Start battle");
}

}  // namespace
}  // namespace zk::frontend_root
