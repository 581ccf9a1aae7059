// The mission-number drop-down headless: its rows, a locked row that cannot be picked and an
// available one that changes the selection.
#include "zk/missions/mission_number_choice.h"

#include <gtest/gtest.h>

#include "missions_test_support.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::missions {
namespace {

// The frame callback captures `this` and reads the members on each frame, so a rig must stay where
// it was built. Tests change `progress` or read `selected` directly between frames.
struct ChoiceRig {
  mission_progress::OriginalMissionNumber selected = number(1);
  mission_progress::MissionProgress progress;
  int changes = 0;
  ui_testkit::UiHarness harness{[this](ui::Ui& root) {
                                  if (mission_number_choice(root, selected, progress).anchor.changed)
                                    ++changes;
                                },
                                {800.0F, 2400.0F}};
};

TEST(MissionNumberChoiceWidget, ListsTheMissionsAndPicksOnlyAvailableOnes) {
  ChoiceRig rig;
  // The two low bits mark missions 1 and 2 as completed, so mission 3 is next and those from 4 on
  // are locked.
  rig.progress.completed = 0b11;
  rig.progress.generation = 2;
  rig.progress.next = number(3);
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(ui::Role::ComboBox, "Mission 1"));
  rig.harness.frame();
  EXPECT_NE(rig.harness.find_node(ui::Role::ListBoxOption, "Mission 2 \u00b7 completed"), nullptr);
  EXPECT_NE(rig.harness.find_node(ui::Role::ListBoxOption, "Mission 3"), nullptr);
  EXPECT_NE(rig.harness.find_node(ui::Role::ListBoxOption, "Mission 45 \u00b7 locked"), nullptr);

  // The locked row is found and takes the click, yet neither the selection nor the change count
  // may move.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::ListBoxOption, "Mission 4 \u00b7 locked"));
  rig.harness.frame();
  EXPECT_EQ(rig.selected, number(1));
  EXPECT_EQ(rig.changes, 0);

  // The test accepts either behaviour of the list after a locked click. If it closed, it is
  // reopened through the box, whose label is still "Mission 1".
  if (rig.harness.find_node(ui::Role::ListBoxOption, "Mission 3") == nullptr) {
    ASSERT_TRUE(rig.harness.click_node(ui::Role::ComboBox, "Mission 1"));
    rig.harness.frame();
  }
  ASSERT_TRUE(rig.harness.click_node(ui::Role::ListBoxOption, "Mission 3"));
  rig.harness.frame();
  EXPECT_EQ(rig.selected, number(3));
  EXPECT_EQ(rig.changes, 1);
}

}  // namespace
}  // namespace zk::missions
