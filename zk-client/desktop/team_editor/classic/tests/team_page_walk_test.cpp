// The team list and files view with the page's confirmations, drawn together in a host region of the
// UI test kit over a temporary user folder and a fixture game folder, and walked by keys alone: rows
// chosen with Home, End and Page Down, both confirmations opened and answered, a fixture ".st1" file
// imported and the import undone, two match slots set; the nodes read by their labels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data_job_wait.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_frontend/team_confirmations.h"
#include "zk/team_frontend_files/team_list.h"
#include "zk/team_library/team_library_document.h"
#include "zk/terrain_jobs/terrain_jobs.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_frontend {
namespace {

namespace fs = std::filesystem;
using team_frontend_files::TeamListDesk;
using team_frontend_files::TeamPageRef;
using ui::Key;
using ui::Role;

struct Folder {
  fs::path root;
  Folder() {
    root = fs::temp_directory_path() /
           ("zk-team-walk-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(root);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

struct PageWalk {
  Folder user;
  testkit::GameFolder game;
  std::shared_ptr<const assets::AssetStore> store;
  data_source::DataJobSlot slot;
  team_editor_storage::TeamPagesDesk pages{slot,
                                           user.root.string(),
                                           {},
                                           team_editor_storage::kSetupEditorPage,
                                           team_editor_storage::kTeamsSubPage,
                                           std::nullopt,
                                           {},
                                           {}};
  team_editor_storage::TeamEditorState state;
  std::string legacy_file{team_frontend_files::kDefaultLegacyTeamFile};
  std::string desktop_status;
  std::optional<TeamPageRef> origin;
  std::optional<std::array<std::uint8_t, 32>> fingerprint;
  TeamListDesk desk{pages, state, legacy_file, nullptr, desktop_status, origin, fingerprint, {}, {}};
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  ui::UiBuilder host;
                                  host.id = ui::widget_id_from_key("team-page-host");
                                  host.max_rect = ui::Rect{{10.0F, 10.0F}, {890.0F, 1590.0F}};
                                  ui::Ui region = ui::ui_new_child(ui, host);
                                  team_frontend_files::team_list_and_files(desk, region);
                                  draw_team_library_confirmations(pages, state, ui.context());
                                },
                                {900.0F, 1600.0F}};

  PageWalk() {
    std::vector<testkit::TeamRecordContent> legacy(3);
    for (std::size_t i = 0; i < legacy.size(); ++i) legacy[i].name = "Legacy " + std::to_string(i + 1);
    game.add_file("Teams/ZKTEAM.st1", testkit::write_team_pool(legacy));
    auto built = assets::build_asset_index(game.root(), assets::standard_asset_source_limits());
    EXPECT_TRUE(built.has_value());
    if (built) store = std::make_shared<const assets::AssetStore>(std::move(*built));
    desk.store = store.get();
    // The job body runs at once on the test's thread; its answer waits in the slot.
    slot.start_thread = [](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
      body();
      return {};
    };
    desk.start_team_pool_import = [this](std::string file) {
      return terrain_jobs::start_team_file_load(slot, store, std::move(file));
    };
    team_library::TeamLibrary library;
    EXPECT_TRUE(
        team_library::append_team_records(library, testkit::write_numbered_team_pool(20)).has_value());
    state.library_state = team_library::open_team_library_document(std::move(library));
  }

  // The result pump's turn: a team pool read on this page joins the working library.
  void pump() {
    data_source::DataJobPoll poll =
        data_source::test_support::wait_for_data_job(slot, "the team pool's read");
    auto* message = std::get_if<data_source::DataJobMessage>(&poll);
    ASSERT_NE(message, nullptr);
    auto* pool = std::get_if<data_source::TeamPoolRead>(message);
    ASSERT_NE(pool, nullptr);
    origin.reset();
    if (auto added = team_editor_storage::add_pool_teams_to_library(state, pool->bytes); !added)
      state.team_status = std::move(added).error();
  }

  [[nodiscard]] std::uint64_t team_id(std::size_t index) const {
    return state.library_state.current.teams[index].id;
  }
  [[nodiscard]] std::string label_of(std::uint64_t id) const {
    return team_library::team_choice_label(state.library_state.current.teams, id);
  }
  // Gives the node the keyboard focus, as Tab would, and lets a frame draw it focused.
  void focus(Role role, std::string_view name) {
    const std::optional<ui::WidgetId> id = harness.find_node_id(role, name);
    ASSERT_TRUE(id) << name;
    ui::request_focus(harness.context(), *id);
    (void)harness.frame();
  }
  void key(Key k) {
    harness.key(k);
    harness.frames(2);
  }
  void press(Role role, std::string_view name) {
    focus(role, name);
    key(Key::Enter);
  }
};

TEST(TeamPageWalk, KeysAloneDriveTheTeamLibraryPage) {
  PageWalk walk;
  walk.harness.frames(2);
  EXPECT_NE(walk.harness.find_node(Role::ListBox, "Team library"), nullptr);
  EXPECT_NE(walk.harness.find_node(Role::ComboBox, "Legacy team file"), nullptr);
  EXPECT_NE(walk.harness.find_node(Role::ComboBox, "Match team slot 1"), nullptr);

  // Rows by keys: Home, Page Down by eight, End.
  walk.focus(Role::ListBoxOption, walk.label_of(walk.team_id(3)));
  walk.key(Key::Home);
  EXPECT_EQ(walk.state.selected_team, walk.team_id(0));
  walk.key(Key::PageDown);
  EXPECT_EQ(walk.state.selected_team, walk.team_id(8));
  walk.key(Key::End);
  EXPECT_EQ(walk.state.selected_team, walk.team_id(19));
  // The selected team's saved statistics show in the fallback list.
  EXPECT_NE(walk.harness.find_node(Role::Label, "Saved team Team 20: Won"), nullptr);

  // The delete confirmation: asked, kept with Escape, asked again and confirmed.
  walk.press(Role::Button, "Delete team…");
  ASSERT_EQ(walk.state.pending_delete, walk.team_id(19));
  walk.key(Key::Escape);
  EXPECT_EQ(walk.state.pending_delete, std::nullopt);
  EXPECT_EQ(walk.state.library_state.current.teams.size(), 20U);
  walk.harness.frames(2);
  EXPECT_EQ(walk.harness.tree().focus, *walk.harness.find_node_id(Role::Button, "Delete team…"))
      << "the focus returns to the button";
  walk.key(Key::Enter);
  ASSERT_TRUE(walk.state.pending_delete.has_value());
  walk.press(Role::Button, std::string(kDeleteSelectedTeam));
  EXPECT_EQ(walk.state.library_state.current.teams.size(), 19U);
  EXPECT_EQ(walk.state.selected_team, std::nullopt);

  // The open-saved confirmation, answered by keeping the current teams.
  walk.press(Role::Button, "Open saved team library…");
  ASSERT_TRUE(walk.state.open_saved_confirm);
  walk.press(Role::Button, std::string(kKeepCurrentTeams));
  EXPECT_FALSE(walk.state.open_saved_confirm);
  EXPECT_EQ(walk.state.library_state.current.teams.size(), 19U);

  // The fixture's team file under the default filename, imported without typing, then undone.
  walk.press(Role::Button, "Add legacy teams");
  EXPECT_EQ(walk.state.team_status, "Importing legacy teams…");
  walk.pump();
  walk.harness.frames(2);
  ASSERT_EQ(walk.state.library_state.current.teams.size(), 22U) << walk.state.team_status;
  EXPECT_EQ(walk.state.team_status, "Added 3 teams. Save the library to keep them.");
  EXPECT_EQ(walk.label_of(*walk.state.selected_team).substr(0, 8), "Legacy 1");
  walk.press(Role::Button, "Undo team change");
  EXPECT_EQ(walk.state.library_state.current.teams.size(), 19U);

  // Two match slots, each opened with Enter and chosen with the arrow keys.
  for (const std::size_t slot : {1U, 2U}) {
    SCOPED_TRACE(slot);
    walk.press(Role::ComboBox, "Match team slot " + std::to_string(slot));
    for (std::size_t step = 0; step < slot + 1; ++step) walk.key(Key::ArrowDown);
    walk.key(Key::Enter);
  }
  EXPECT_TRUE(walk.state.match_slots[0].has_value());
  EXPECT_TRUE(walk.state.match_slots[1].has_value());
  EXPECT_NE(walk.state.match_slots[0], walk.state.match_slots[1]);
  const ui::AccessNode* first_slot = walk.harness.find_node(Role::ComboBox, "Match team slot 1");
  ASSERT_NE(first_slot, nullptr);
  EXPECT_EQ(first_slot->value, std::optional<std::string>(walk.label_of(*walk.state.match_slots[0])));
}

}  // namespace
}  // namespace zk::team_frontend
