// The missions page with its original mission panel over the real desk on the fixture folder,
// headless through the UI test kit: the loads, the count and the closing notes, the notice while a
// job runs, the panel's start control that prepares mission 1 and starts it without a second
// click, "Prepare selected mission" with the prepared summary and its start, and a track change.
#include <gtest/gtest.h>

#include <string>

#include "folder_panel_arrangement.h"
#include "mission_start_fixture.h"
#include "zk/data_source/data_source_state.h"
#include "zk/mission_original_page/mission_panel.h"
#include "zk/mission_start/mission_start.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::mission_start {
namespace {

class PageRig {
 public:
  explicit PageRig(test::MissionDesktop& d)
      : d_(d),
        harness_([this](ui::Ui& root) { draw_missions_page(d_.start(), root, {}); }, {1280.0F, 900.0F}) {}
  ui_testkit::UiHarness& harness() { return harness_; }
  [[nodiscard]] const ui::AccessNode* node(ui::Role role, std::string_view name) {
    harness_.frame();
    return harness_.find_node(role, name);
  }
  // Clicks the control's middle and draws the frame that takes the click.
  void click(ui::Role role, std::string_view name) {
    const ui::AccessNode* found = node(role, name);
    ASSERT_NE(found, nullptr) << name;
    ASSERT_TRUE(found->bounds.has_value());
    const auto& b = *found->bounds;
    harness_.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness_.frame();
  }

 private:
  test::MissionDesktop& d_;
  ui_testkit::UiHarness harness_;
};

void open(test::MissionDesktop& d) {
  ASSERT_FALSE(d.desk.open_missions_for_team(*d.desktop, test::MissionDesktop::human_record()).has_value());
}

TEST(MissionsPage, ShowsOnlyTheNoticeWhileAJobRunsAndThePageOnceLoaded) {
  test::MissionDesktop d;
  open(d);
  PageRig rig(d);
  EXPECT_NE(rig.node(ui::Role::Label, "Preparing mission data\u2026"), nullptr);
  EXPECT_EQ(rig.harness().find_node(ui::Role::Button, "Prepare selected mission"), nullptr);
  d.settle_jobs();
  EXPECT_NE(rig.node(ui::Role::Label, "0 of 45 missions completed"), nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, "Team 1"), nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, "Mission opponent"), nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::Image, mission_original_page::kPanelLabel), nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::Button, "Resume saved mission"), nullptr);
  EXPECT_NE(
      rig.harness().find_node(ui::Role::Label, "Loading or selecting a mission never marks it complete."),
      nullptr);
  // Nothing is prepared yet: no summary and no start of a prepared mission.
  EXPECT_EQ(rig.harness().find_node(ui::Role::Button, "Start prepared mission"), nullptr);
}

TEST(MissionsPage, ThePanelsStartControlPreparesAndStartsWithoutASecondClick) {
  test::MissionDesktop d;
  open(d);
  d.settle_jobs();
  PageRig rig(d);
  rig.click(ui::Role::Button, "Start mission 1");
  EXPECT_TRUE(d.desktop->data().start_mission_when_prepared());
  d.settle_jobs();
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match) << d.desktop->data().mission_status();
  EXPECT_TRUE(d.desk.mission_running());
  EXPECT_TRUE(d.desktop->data().mission_status().empty());
}

TEST(MissionsPage, PreparedMissionIsSummarisedAndStartedFromThePage) {
  test::MissionDesktop d;
  open(d);
  d.settle_jobs();
  PageRig rig(d);
  rig.click(ui::Role::Button, "Prepare selected mission");
  EXPECT_EQ(d.desktop->data().mission_status(), missions::kPreparingSelectedText);
  EXPECT_FALSE(d.desktop->data().start_mission_when_prepared());
  d.settle_jobs();
  EXPECT_NE(rig.node(ui::Role::Label, "Mission 1 terrain and all five source files are ready."), nullptr);
  EXPECT_NE(rig.harness().find_node(
                ui::Role::Label,
                "Human: 2 tumbets, 200 health \u00b7 Computer: 1 tumbets, 1 health \u00b7 Turn: 15 seconds"),
            nullptr);
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, std::string(kPreparedText)), nullptr);
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Play);
  rig.click(ui::Role::Button, "Start prepared mission");
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match) << d.desktop->data().mission_status();
}

TEST(MissionsPage, AStartRefusalGoesToTheStatusLine) {
  test::MissionDesktop d;
  open(d);
  d.settle_jobs();
  PageRig rig(d);
  rig.click(ui::Role::Button, "Prepare selected mission");
  d.settle_jobs();
  d.desk.state().pending_mission_outcome.emplace();
  // The start control is disabled while progress waits to be saved; the retry is offered.
  const ui::AccessNode* start = rig.node(ui::Role::Button, "Start prepared mission");
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->disabled);
  EXPECT_NE(rig.harness().find_node(ui::Role::Button, "Retry saving mission progress"), nullptr);
  d.desk.state().pending_mission_outcome.reset();
  data_source::test_support::open_folder_fields(d.desktop->edit_data_source()).asset_store.reset();
  rig.click(ui::Role::Button, "Start prepared mission");
  EXPECT_EQ(d.desktop->data().mission_status(), mission_setup::kFolderChangedText);
  EXPECT_NE(rig.node(ui::Role::Label, mission_setup::kFolderChangedText), nullptr);
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Play);
}

}  // namespace
}  // namespace zk::mission_start
