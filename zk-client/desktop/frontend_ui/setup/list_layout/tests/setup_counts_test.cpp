// The tumbet count and victory target: the limits by the number of teams, the counts a change
// writes, "Mixed", the hints, and both sliders disabled while a data operation runs.
#include "zk/setup_list_layout/setup_counts.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::setup_list_layout {
namespace {

// Keeps the cues in the order they were queued, so a test can check the exact list or that no cue
// was queued at all.
class RecordingCues final : public setup_roster::SetupCueQueue {
 public:
  void queue_control_cue(std::uint32_t cue) override { cues.push_back(cue); }
  std::vector<std::uint32_t> cues;
};

// Draws the two sliders from its public fields. A test sets the fields, calls frame(), sends
// input, and then reads the changed counts back from the same fields. The draw callback captures
// this, so a rig must stay where it was built.
class CountsRig {
 public:
  CountsRig() : harness_([this](ui::Ui& root) { draw(root); }) {}
  ui_testkit::UiHarness& harness() { return harness_; }

  setup_roster::TumbetCounts tumbets{};
  std::uint8_t victories = 3;
  std::size_t teams = 0;
  bool busy = false;
  RecordingCues cues;
  std::optional<std::string> page_hint;
  setup_roster::SetupPageLayout layout;

  // Null when no slider has that name. Nodes exist once a frame is drawn, and to_top dereferences
  // the result unchecked, so call frame() before it.
  const ui::AccessNode* slider(std::string_view name) const {
    return harness_.find_node(ui::Role::Slider, name);
  }
  // Focuses the slider by a click at its right end and presses End: the value goes to the top.
  void to_top(std::string_view name) {
    // The bounds are left, top, right, bottom. The click lands one unit inside the right edge, at
    // half height.
    const auto& b = *slider(name)->bounds;
    harness_.click_at({static_cast<float>(b[2]) - 1.0F, static_cast<float>((b[1] + b[3]) / 2)});
    // The click needs its own frame so that the slider has focus before End is pressed.
    harness_.frame();
    harness_.key(ui::Key::End);
    harness_.frame();
  }

 private:
  void draw(ui::Ui& root) {
    // Cleared on each draw, so a test sees only the hint written by the latest frame.
    page_hint.reset();
    layout.geometry.tab_stops.clear();
    setup_roster::SetupPageLook look;
    tumbet_count_and_victory_target(root, layout, SetupCounts{tumbets, victories, teams, busy}, look, cues,
                                    page_hint);
  }
  ui_testkit::UiHarness harness_;
};

TEST(SetupCounts, ValueTexts) {
  EXPECT_EQ(tumbet_value_text({4, 4, 3, 4, 0, 0}, 4), "Mixed");
  EXPECT_EQ(tumbet_value_text({4, 4, 4, 4, 0, 0}, 4), "4");
  // With no teams the first slot decides: the 2 beside the 5 does not make it "Mixed".
  EXPECT_EQ(tumbet_value_text({5, 2, 0, 0, 0, 0}, 0), "5");
  // Only the first two slots count for two teams, so the 1 in the third is ignored.
  EXPECT_EQ(tumbet_value_text({5, 5, 1, 0, 0, 0}, 2), "5");
}

TEST(SetupCounts, ThreeTeamsOfferOneToSixAndAChangeIsUniform) {
  CountsRig rig;
  rig.teams = 3;
  rig.tumbets = {8, 8, 8, 0, 0, 0};
  rig.harness().frame();
  const ui::AccessNode* slider = rig.slider("Tumbets in team");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->min_numeric_value, 1.0);
  // Eighteen tumbets shared by three teams gives 18 / 3 = 6, below the starting 8 each.
  EXPECT_EQ(slider->max_numeric_value, 6.0);
  rig.to_top("Tumbets in team");
  EXPECT_EQ(rig.tumbets, (setup_roster::TumbetCounts{6, 6, 6, 0, 0, 0}));
  // The click and the End key together leave one cue, not two.
  EXPECT_EQ(rig.cues.cues, std::vector<std::uint32_t>{16});
  EXPECT_EQ(rig.page_hint.value_or(""),
            "Choose how many tumbets enter for each selected team, within the original per-team and "
            "eighteen-tumbet "
            "limits.");
  EXPECT_EQ(rig.layout.geometry.tab_stops.size(), 2u);
}

TEST(SetupCounts, OneTeamCountsAsTwo) {
  CountsRig rig;
  rig.teams = 1;
  rig.tumbets = {1, 0, 0, 0, 0, 0};
  rig.harness().frame();
  // Counted as two teams, 18 / 2 would allow 9, so the limit here is the per-team 8.
  EXPECT_EQ(rig.slider("Tumbets in team")->max_numeric_value, 8.0);
  rig.to_top("Tumbets in team");
  // The second slot is written too, although only one team is selected.
  EXPECT_EQ(rig.tumbets, (setup_roster::TumbetCounts{8, 8, 0, 0, 0, 0}));
}

TEST(SetupCounts, VictoryTargetStaysWithinOneToNine) {
  CountsRig rig;
  rig.victories = 9;
  rig.harness().frame();
  const ui::AccessNode* slider = rig.slider("Victories required");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->numeric_value, 9.0);
  EXPECT_EQ(
      slider->description.value_or(""),
      "Choose one through nine round victories for the next local series. Missions retain their separate "
      "one-win rule.");
  rig.to_top("Victories required");
  EXPECT_EQ(rig.victories, 9);
  // The value was already 9, so neither the click nor End changes it, and no cue is queued.
  EXPECT_TRUE(rig.cues.cues.empty());
  rig.harness().key(ui::Key::Home);
  rig.harness().frame();
  EXPECT_EQ(rig.victories, 1);
  // A step down from the lowest value stays at 1 and does not reach 0.
  rig.harness().key(ui::Key::ArrowLeft);
  rig.harness().frame();
  EXPECT_EQ(rig.victories, 1);
  EXPECT_EQ(
      rig.page_hint.value_or(""),
      "Choose how many round victories win the next local series. This value stays fixed until returning to "
      "setup.");
}

TEST(SetupCounts, DataOperationDisablesBothSliders) {
  CountsRig rig;
  rig.teams = 2;
  rig.tumbets = {3, 3, 0, 0, 0, 0};
  rig.busy = true;
  rig.harness().frame();
  EXPECT_TRUE(rig.slider("Tumbets in team")->disabled);
  EXPECT_TRUE(rig.slider("Victories required")->disabled);
  // The disabled slider still has bounds to click, but neither the click nor End alters the
  // counts.
  rig.to_top("Tumbets in team");
  EXPECT_EQ(rig.tumbets, (setup_roster::TumbetCounts{3, 3, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace zk::setup_list_layout
