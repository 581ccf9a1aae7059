// The Missions page through the UI test kit on a fake clock: the facts are read once per store,
// browsing by keys prepares nothing, the settled selection is prepared once after 0.35 s, the
// preview is uploaded reduced, the tabs and a locked node answer as they should, and Play starts
// the prepared mission.
#include <gtest/gtest.h>

#include "zk/assets/asset_store.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_missions/missions_page.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/mission_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_missions {
namespace {

using ui::Role;

// Draws the Missions page through a UI harness against an in-memory desktop and checks what the
// page asked of that desktop. MissionsWalk owns the game folder, the asset store, the page state
// and the harness; its callback draws one frame of the page at the walk's own time. The fake's
// public fields work both ways: a test sets them to arrange a situation and reads them back as
// records of the page's calls. A preparation that the page asks for stays running until the test
// calls finish_preparation, so tests decide how many frames pass in between.
class FakeMissionsDesktop final : public MissionsPageDesktop {
 public:
  bool busy = false;
  std::optional<std::uint8_t> preparing;
  bool loaded = true;
  std::optional<std::uint8_t> prepared;
  std::uint8_t selected = 1;
  bool start_when_prepared = false;
  int preparations = 0;
  int starts = 0;
  std::uint64_t completed = 0;
  std::uint8_t current = 1;
  // The ids are 3 and 5 rather than 0 and 1, so a list index passed as a team id would fail the
  // checks on team.
  std::vector<MissionTeamChoice> humans{{3, "Ants"}, {5, "Bees"}};
  std::optional<std::uint64_t> team = 3;
  std::shared_ptr<const assets::AssetStore> store;
  PreviewImage preview;
  std::string status;
  bool active = false;
  int loads = 0;
  int left = 0;

  bool data_job_busy() const override { return busy; }
  bool mission_job_running() const override { return preparing.has_value(); }
  std::optional<std::uint8_t> preparing_mission() const override { return preparing; }
  bool teams_and_progress_loaded() const override { return loaded; }
  bool shell_on_play() const override { return true; }
  bool prepared_for(std::uint8_t m) const override { return prepared == m; }
  bool progress_save_pending() const override { return false; }
  bool mission_team_set() const override { return team.has_value(); }
  std::uint8_t selected_mission() const override { return selected; }
  // Changing the selection drops the prepared mission, even when the same number is set again, but
  // leaves a running preparation in place.
  void change_selected_mission(std::uint8_t m) override {
    selected = m;
    prepared.reset();
  }
  void set_start_when_prepared(bool start) override { start_when_prepared = start; }
  // Every call is counted, even while busy, so a page that asked again during a running
  // preparation would push preparations past 1.
  std::expected<void, std::string> continue_mission_flow() override {
    ++preparations;
    busy = true;
    preparing = selected;
    return {};
  }
  std::expected<void, std::string> start_prepared_mission() override {
    ++starts;
    return {};
  }
  std::uint64_t completed_missions() const override { return completed; }
  std::uint8_t current_mission() const override { return current; }
  std::vector<MissionTeamChoice> human_teams() const override { return humans; }
  std::optional<std::uint64_t> mission_team() const override { return team; }
  void set_mission_team(std::uint64_t id) override { team = id; }
  std::shared_ptr<const assets::AssetStore> asset_store() const override { return store; }
  // Returns a pointer into this object, and null unless m is the prepared mission and pixels are
  // present. Changing the selection therefore makes it null although the pixels stay stored.
  const PreviewImage* prepared_preview(std::uint8_t m) const override {
    return prepared == m && !preview.rgba.empty() ? &preview : nullptr;
  }
  // The exchange hands a message over once; the following frames get an empty string.
  std::string take_status_message() override { return std::exchange(status, {}); }
  bool mission_flow_active() const override { return active; }
  bool shell_at_home() const override { return false; }
  void open_play_from_home() override {}
  // Marks the flow active as well as counting, so mission_flow_active tells the page on the next
  // frame that the loads were already started.
  void start_profile_loads() override {
    active = true;
    ++loads;
  }
  void leave_mission_flow() override {
    active = false;
    ++left;
  }
  void play_cached_sound(std::uint8_t) override {}

  void finish_preparation() {
    // Copy before the reset, or the mission number is lost. The result belongs to the mission that
    // was being prepared, which need not be the selected one any more.
    prepared = preparing;
    preparing.reset();
    busy = false;
    status = std::string(kMissionPreparedStatus);
    preview.width = 1920;
    preview.height = 696;
    preview.rgba.assign(std::size_t{1920} * 696 * 4, 90);
  }
};

// The harness callback holds this object's address, so a walk has to stay where it was built. The
// harness is declared last and is thus destroyed first, before the state its callback uses.
struct MissionsWalk {
  testkit::GameFolder folder;
  FakeMissionsDesktop desktop;
  MissionsPageView view;
  menu::MenuUiState menu;
  double time = 0.0;
  bool left = false;
  std::unique_ptr<ui_testkit::UiHarness> harness;

  MissionsWalk() {
    std::array<std::uint32_t, 16> values{};
    // Slots 0 and 1 are round and turn time, 6 and 7 the team sizes of the player and the
    // computer; the rest stay zero.
    values[0] = 15;
    values[1] = 45;
    values[6] = 3;
    values[7] = 2;
    for (int m = 1; m <= 45; ++m)
      if (m != 2)
        folder.add_file("Data/Mission/" + std::to_string(m) + "/MISSION.DAT",
                        testkit::mission_descriptor_text(values));
    auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
    // A failed index build leaves the store null instead of stopping the constructor, which is why
    // the first test asserts the store before drawing.
    if (built) desktop.store = std::make_shared<const assets::AssetStore>(std::move(*built));
    harness = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          // Cues last for one frame. A test has to look for a cue right after the click, before it
          // runs further frames.
          menu.cues.clear();
          menu::update_menu_motion_clock(menu.motion, time, 1.0F / 60.0F, true, false);
          menu::begin_menu_input_frame(menu, ui.context());
          menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F};
          const ui::Rect screen = ui::screen_rect(ui.context());
          // On a 1280 by 800 screen starting at the origin this gives x from 32 to 1248 and y from
          // 80 to 752.
          const ui::Rect area{{screen.min.x + 32.0F, screen.min.y + 80.0F},
                              {screen.max.x - 32.0F, screen.max.y - 48.0F}};
          // The page call stands first on purpose: with left in front, the short circuit would
          // stop drawing the page once it had been left. The result is sticky, so a later frame
          // can't erase it.
          left = menu_missions_frame(desktop, view, frame, area) || left;
          menu.focus.layer = 0;
        },
        ui::Vec2{1280.0F, 800.0F});
  }
  // Frames of 1/60 s on the fake clock.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The clock moves before the frame is drawn, and nowhere else, so n frames add n/60 s.
      time += 1.0 / 60.0;
      harness->frames(1);
    }
  }
  void key(ui::Key k) {
    harness->key(k);
    frames(1);
  }
};

TEST(MissionsPage, BrowsingPreparesNothingAndASettledSelectionIsPreparedOnceThenPlayed) {
  MissionsWalk walk;
  ASSERT_NE(walk.desktop.store, nullptr);
  walk.frames(2);
  EXPECT_EQ(walk.desktop.loads, 1);
  EXPECT_EQ(walk.desktop.selected, 1);
  // Browsing the map by keys: every fifth of a second another node, and nothing is prepared.
  for (int i = 0; i < 4; ++i) {
    walk.key(ui::Key::ArrowRight);
    // One frame inside key and 11 here make 12 frames, or 0.2 s per step, which stays below the
    // 0.35 s delay.
    walk.frames(11);
  }
  EXPECT_EQ(walk.desktop.preparations, 0);
  EXPECT_NE(walk.desktop.selected, 1);
  for (int i = 0; i < 4; ++i) {
    walk.key(ui::Key::ArrowLeft);
    walk.frames(11);
  }
  EXPECT_EQ(walk.desktop.selected, 1);
  EXPECT_EQ(walk.desktop.preparations, 0);
  // Still for 0.35 s: one preparation.
  walk.frames(22);
  EXPECT_EQ(walk.desktop.preparations, 1);
  EXPECT_EQ(walk.desktop.preparing, 1);
  walk.frames(30);
  EXPECT_EQ(walk.desktop.preparations, 1);
  walk.desktop.finish_preparation();
  walk.frames(2);
  // The status text set by finish_preparation was taken by the page but not shown as a notice.
  EXPECT_FALSE(walk.view.flow.notice.has_value());
  ASSERT_TRUE(walk.view.previews.contains(1));
  // The 1920 by 696 preview shrinks by a factor of 3: 1920 / 3 = 640 and 696 / 3 = 232.
  EXPECT_FLOAT_EQ(walk.view.previews.at(1).size.x, 640.0F);
  EXPECT_FLOAT_EQ(walk.view.previews.at(1).size.y, 232.0F);
  walk.frames(30);
  EXPECT_EQ(walk.desktop.preparations, 1);
  EXPECT_EQ(walk.view.facts_reads, 1U);

  ASSERT_TRUE(walk.harness->click_node(Role::Button, "Play mission"));
  EXPECT_EQ(walk.desktop.starts, 1);
  EXPECT_NE(std::ranges::find(walk.menu.cues, menu::kCueBattleStarted), walk.menu.cues.end());
}

TEST(MissionsPage, TabsAndALockedNode) {
  MissionsWalk walk;
  walk.desktop.selected = 30;
  // With nothing completed, mission 30 is open just because it is the current one. Both fields are
  // set before the first frame so that the page opens on the Medium tier.
  walk.desktop.current = 30;
  walk.frames(2);
  EXPECT_EQ(walk.desktop.selected, 30);
  EXPECT_NE(walk.harness->find_node(Role::Button, "Mission 30"), nullptr);
  EXPECT_EQ(walk.harness->find_node(Role::Button, "Mission 31, locked"), nullptr);
  // The Expert tab selects mission 31 and focuses its node.
  ASSERT_TRUE(walk.harness->click_node(Role::RadioButton, "Expert") ||
              walk.harness->click_node(Role::Button, "Expert"));
  walk.frames(1);
  EXPECT_EQ(walk.desktop.selected, 31);
  EXPECT_EQ(walk.menu.focus.focused, ui::widget_id_from_key_byte(kMissionNodeKey, 31));
  // The tab is accepted under either accessibility role; the second click is tried when the first
  // finds no such node.
  ASSERT_TRUE(walk.harness->click_node(Role::RadioButton, "Medium") ||
              walk.harness->click_node(Role::Button, "Medium"));
  walk.frames(1);
  // Coming back to Medium selects 16, the tier's first mission, not 30, which was selected there
  // before.
  EXPECT_EQ(walk.desktop.selected, 16);
  // Locked mission 20: selected, refused with its sentence.
  ASSERT_TRUE(walk.harness->click_node(Role::Button, "Mission 20, locked"));
  EXPECT_EQ(walk.desktop.selected, 20);
  EXPECT_EQ(walk.menu.notice.title, "Locked");
  EXPECT_EQ(walk.menu.notice.message, "Win Mission 19 to unlock it");
  EXPECT_EQ(mission_heading(20, MissionNodeState::Locked), "Medium · Locked");
  // The team row steps through the human teams and stops at either end.
  ASSERT_TRUE(walk.harness->click_node(Role::Slider, "Play as: Ants"));
  EXPECT_EQ(walk.desktop.team, 5U);
  // The slider's name contains the team, so a frame has to be drawn before it can be found as
  // Bees.
  walk.frames(1);
  ASSERT_TRUE(walk.harness->click_node(Role::Slider, "Play as: Bees"));
  EXPECT_EQ(walk.desktop.team, 5U);
  EXPECT_NE(std::ranges::find(walk.menu.cues, menu::kCueRefused), walk.menu.cues.end());
  // Back leaves the mission flow.
  walk.key(ui::Key::Escape);
  EXPECT_TRUE(walk.left);
  EXPECT_EQ(walk.desktop.left, 1);
}

// Mission 2's option file is not in the folder: its facts read "—", it stays selectable, but its Play
// button is disabled, no preparation is asked for however long the selection stays, and a click says
// why with a refusal cue. Mission 3 beside it plays as usual.
TEST(MissionsPage, AMissionWithoutItsFilesSaysWhyAndPreparesNothing) {
  MissionsWalk walk;
  // Bit m - 1 stands for mission m, so 0b1 means mission 1 is won and mission 2 is open.
  walk.desktop.completed = 0b1;
  walk.desktop.current = 2;
  walk.desktop.selected = 2;
  walk.frames(2);
  ASSERT_EQ(walk.desktop.selected, 2);
  const ui::AccessNode* play = walk.harness->find_node(Role::Button, std::string(kPlayMission));
  ASSERT_NE(play, nullptr);
  EXPECT_TRUE(play->disabled);
  // One full second, well past the 0.35 s after which a playable mission would be prepared.
  walk.frames(60);
  EXPECT_EQ(walk.desktop.preparations, 0);
  ASSERT_TRUE(walk.harness->click_node(Role::Button, std::string(kPlayMission)));
  EXPECT_NE(std::ranges::find(walk.menu.cues, menu::kCueRefused), walk.menu.cues.end());
  // The cue is checked above this frame because the frame clears the cue list; the notice outlives
  // it.
  walk.frames(1);
  EXPECT_EQ(walk.menu.notice.title, kMissionFilesMissingTitle);
  EXPECT_EQ(walk.menu.notice.message, mission_files_missing_message(2));
  EXPECT_EQ(mission_files_missing_message(2),
            "Mission 2 can't be played: Data/Mission/2/MISSION.DAT is missing from the game-data folder or "
            "can't be read. Choose a complete game-data folder in Settings.");
  EXPECT_EQ(walk.desktop.preparations, 0);

  // Mission 3 has its file: prepared once the selection settles.
  walk.desktop.completed = 0b11;
  // The selection changes on the desktop, not through the page, which has to notice it and start
  // the delay itself. 30 frames are 0.5 s.
  walk.desktop.change_selected_mission(3);
  walk.frames(30);
  EXPECT_EQ(walk.desktop.preparations, 1);
  // The preparation is still running here, and that alone doesn't disable Play.
  EXPECT_FALSE(walk.harness->find_node(Role::Button, std::string(kPlayMission))->disabled);
}

}  // namespace
}  // namespace zk::menu_missions
