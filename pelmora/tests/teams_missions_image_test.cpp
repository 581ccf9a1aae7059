// The modern Teams and Missions pages as a player sees them, drawn through the menu root with
// reduced motion over desktop doubles, rendered under Xvfb and read back: the Teams page with a
// computer team selected, its statistics table, and the Missions map with the detail card of an
// open mission, and that card over a game-data folder without the missions. The pictures are compared with
// their committed references in pelmora/tests/data; after a change of these pages' painting, look at the new
// pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gl_fixture.h"
#include "picture_check.h"
#include "zk/assets/asset_store.h"
#include "zk/base/bytes.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_missions/missions_page.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/input.h"

namespace zk::pelmora_teams_missions {
namespace {

using menu::MenuScreen;

menu_teams::TeamRecord record(const std::string& name, std::uint32_t control, const std::string& bank,
                              std::array<std::int32_t, 3> played_won_lost, std::int32_t points) {
  testkit::TeamRecordContent content;
  content.name = name;
  content.speech_bank = bank;
  for (std::size_t i = 0; i < 8; ++i) content.tumbets[i] = name.substr(0, 3) + " " + std::to_string(i + 1);
  content.control_word = control;
  const auto bytes = testkit::write_team_record(content);
  menu_teams::TeamRecord out{};
  std::copy_n(bytes.begin(), out.size(), out.begin());
  base::put_u32_le(out, 404, static_cast<std::uint32_t>(played_won_lost[0]));
  base::put_u32_le(out, 364, static_cast<std::uint32_t>(played_won_lost[1]));
  base::put_u32_le(out, 360, static_cast<std::uint32_t>(played_won_lost[2]));
  base::put_u32_le(out, 408, static_cast<std::uint32_t>(points));
  return out;
}

class PictureTeamsDesktop final : public menu_teams::TeamsPageDesktop {
 public:
  bool data_job_idle() const override { return true; }
  std::string status_line() const override { return {}; }
  void start_library_load(menu_teams::TeamsEditorState&, team_editor_storage::TeamEditorState&) override {}
  std::expected<void, std::string> start_library_save(const team_library::TeamLibraryDocument&) override {
    return {};
  }
  std::span<const std::string> voice_choices() const override { return voices_; }
  void preview_team_voice(std::string_view, std::string_view) override {}
  std::expected<void, std::string> random_names(team_library::TeamFields&, bool, std::size_t) override {
    return std::unexpected(std::string("none"));
  }
  void sync_play_teams() override {}
  void visit_started(menu_teams::TeamsEditorState&, team_editor_storage::TeamEditorState&) override {}
  void play_cached_sound(std::uint8_t) override {}

 private:
  std::vector<std::string> voices_{"Default", "Posh"};
};

class PictureMissionsDesktop final : public menu_missions::MissionsPageDesktop {
 public:
  bool data_job_busy() const override { return false; }
  bool mission_job_running() const override { return false; }
  std::optional<std::uint8_t> preparing_mission() const override { return std::nullopt; }
  bool teams_and_progress_loaded() const override { return true; }
  bool shell_on_play() const override { return true; }
  bool prepared_for(std::uint8_t) const override { return false; }
  bool progress_save_pending() const override { return false; }
  bool mission_team_set() const override { return true; }
  std::uint8_t selected_mission() const override { return selected; }
  void change_selected_mission(std::uint8_t m) override { selected = m; }
  void set_start_when_prepared(bool) override {}
  std::expected<void, std::string> continue_mission_flow() override { return std::unexpected(std::string()); }
  std::expected<void, std::string> start_prepared_mission() override { return {}; }
  std::uint64_t completed_missions() const override { return 0b111; }
  std::uint8_t current_mission() const override { return 4; }
  std::vector<menu_missions::MissionTeamChoice> human_teams() const override { return {{1, "Ants"}}; }
  std::optional<std::uint64_t> mission_team() const override { return 1; }
  void set_mission_team(std::uint64_t) override {}
  std::shared_ptr<const assets::AssetStore> asset_store() const override { return store; }
  const menu_missions::PreviewImage* prepared_preview(std::uint8_t) const override { return nullptr; }
  std::string take_status_message() override { return {}; }
  bool mission_flow_active() const override { return true; }
  bool shell_at_home() const override { return false; }
  void open_play_from_home() override {}
  void start_profile_loads() override {}
  void leave_mission_flow() override {}
  void play_cached_sound(std::uint8_t) override {}
  std::uint8_t selected = 4;
  // Absent: no game data, so no facts are read.
  std::shared_ptr<const assets::AssetStore> store;
};

// The screen dispatch of the menu root to the two pages.
class TeamsMissionsPages final : public menu::MenuScreenPages {
 public:
  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   MenuScreen screen) override {
    if (screen == MenuScreen::Teams) {
      (void)menu_teams::menu_teams_page(teams_desktop, teams, team_pages, teams_page, frame, content,
                                        state.transition_start);
      return true;
    }
    if (screen == MenuScreen::Missions) {
      (void)menu_missions::menu_missions_frame(missions_desktop, missions, frame, content);
      return true;
    }
    return false;
  }
  void modal(menu::MenuState&, menu::MenuFrame&, const ui::Rect&, menu::HubModal) override {}

  PictureTeamsDesktop teams_desktop;
  menu_teams::TeamsEditorState teams;
  team_editor_storage::TeamEditorState team_pages;
  menu_teams::TeamsPageState teams_page;
  PictureMissionsDesktop missions_desktop;
  menu_missions::MissionsPageView missions;
};

class TeamsMissionsImageTest : public pelmora_pictures::PictureTest {
 protected:
  TeamsMissionsImageTest() : pelmora_pictures::PictureTest(1280, 800) {}

  std::vector<std::uint8_t> picture(std::string_view first_screen, int frames) {
    menu::MenuState state = menu::new_menu_state(menu::menu_start_from(first_screen));
    state.reduced_motion = true;
    menu::MenuDesktopView view{
        .game_data_open = true, .pages = &pages_, .player_name = "Ann", .player_nation = 14};
    auto harness = picture_harness([&](ui::Ui& ui) { (void)menu::menu_root_frame(state, view, ui); });
    for (int i = 0; i < frames; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    // Back pressed on the page, as a player leaves it, after the frames that opened it.
    if (press_back_) {
      harness->key(ui::Key::Escape);
      for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    }
    if (open_statistics_) {
      pages_.teams_page.overlay = menu_teams::TeamsOverlay::Statistics;
      pages_.teams_page.overlay_opened_at = 0.0;
      for (int i = 0; i < 3; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    }
    return draw_output(harness->frame());
  }

  void teams_library() {
    team_library::TeamLibrary library;
    library.teams = {{1, record("Ants", 0, "Default", {6, 4, 2}, 40)},
                     {2, record("Bees", 0, "Posh", {3, 1, 2}, 12)},
                     {3, record("Crabs", 75, "Default", {5, 5, 0}, 55)},
                     {4, record("Dragonflies", 0, "", {0, 0, 0}, 0)}};
    library.next_team_id = 5;
    pages_.team_pages.library_state = team_library::open_team_library_document(std::move(library));
    pages_.teams.ready = true;
    pages_.teams.load_requested = true;
    menu_teams::select_team_for_editing(pages_.team_pages, true, 3);
  }

  TeamsMissionsPages pages_;
  bool open_statistics_ = false;
  bool press_back_ = false;
};

TEST_F(TeamsMissionsImageTest, TheTeamsPageWithAComputerTeam) {
  if (!surface_ready()) return;
  teams_library();
  pelmora_pictures::check_picture("menu_teams_page.png", width_, height_, picture("teams", 4));
}

TEST_F(TeamsMissionsImageTest, TheStatisticsTable) {
  if (!surface_ready()) return;
  teams_library();
  pages_.teams_page.sort = menu_teams::TeamStatisticsSort::Points;
  open_statistics_ = true;
  pelmora_pictures::check_picture("menu_teams_statistics.png", width_, height_, picture("teams", 4));
}

// Back after an unsaved edit of the selected team: the page asks before the edit is dropped, over
// the edited form.
TEST_F(TeamsMissionsImageTest, TheLeaveQuestionAfterAnUnsavedTeamEdit) {
  if (!surface_ready()) return;
  teams_library();
  ASSERT_TRUE(pages_.team_pages.field_draft.has_value());
  team_library::TeamFields edited = *pages_.team_pages.field_draft;
  edited.name = "Hermit Crabs";
  menu_teams::replace_working_team(pages_.team_pages, std::move(edited));
  ASSERT_EQ(menu_teams::request_teams_leave(pages_.teams, pages_.team_pages), menu_teams::TeamsLeave::Ask);
  press_back_ = true;
  const std::vector<std::uint8_t> pixels = picture("teams", 4);
  EXPECT_EQ(pages_.teams_page.overlay, menu_teams::TeamsOverlay::LeaveQuestion) << "Back asked";
  pelmora_pictures::check_picture("menu_teams_leave_question.png", width_, height_, pixels);
}

TEST_F(TeamsMissionsImageTest, TheMissionsMapWithItsCard) {
  if (!surface_ready()) return;
  pelmora_pictures::check_picture("menu_missions_map.png", width_, height_, picture("missions", 4));
}

// A game-data folder without the missions: the card's facts read "—", its Play button is disabled
// and the card says why.
TEST_F(TeamsMissionsImageTest, TheMissionsCardOfAFolderWithoutMissions) {
  if (!surface_ready()) return;
  testkit::GameFolder folder;
  folder.add_required_files();
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(built.has_value());
  pages_.missions_desktop.store = std::make_shared<const assets::AssetStore>(std::move(*built));
  pelmora_pictures::check_picture("menu_missions_without_files.png", width_, height_, picture("missions", 4));
}

}  // namespace
}  // namespace zk::pelmora_teams_missions
