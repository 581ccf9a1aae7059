// The layout of a frame's tumbet labels: overlapping labels are moved up into free rows, labels
// that overlap nothing keep their places, and the active team's labels are the ones that stay.
#include "zk/match_ui/label_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace zk::match_ui {
namespace {

// A label 100 points wide and 16 high whose bottom is at y, starting at x.
ui::Rect label_at(float x, float y) {
  return ui::Rect{{x, y - 16.0F}, {x + 100.0F, y}};
}

ui::Rect shifted(const ui::Rect& rect, float dy) {
  return ui::Rect{{rect.min.x, rect.min.y + dy}, {rect.max.x, rect.max.y + dy}};
}

void expect_apart(const std::vector<LabelBox>& boxes, const std::vector<float>& shifts) {
  ASSERT_EQ(shifts.size(), boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    EXPECT_LE(shifts[i], 0.0F) << "label " << i << " only ever moves up";
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      EXPECT_FALSE(labels_overlap(shifted(boxes[i].rect, shifts[i]), shifted(boxes[j].rect, shifts[j])))
          << "labels " << i << " and " << j;
    }
  }
}

TEST(LabelLayoutTest, OverlapNeedsSharedArea) {
  const ui::Rect a = label_at(0.0F, 100.0F);
  EXPECT_TRUE(labels_overlap(a, label_at(99.0F, 101.0F)));
  EXPECT_FALSE(labels_overlap(a, label_at(100.0F, 100.0F))) << "side by side, touching";
  EXPECT_FALSE(labels_overlap(a, label_at(0.0F, 84.0F))) << "one row above, touching";
  EXPECT_FALSE(labels_overlap(a, ui::Rect{{50.0F, 90.0F}, {50.0F, 90.0F}})) << "an empty rectangle";
}

// Each case: the boxes in the order given, and the shift each must end with.
struct LayoutCase {
  std::string name;
  std::vector<LabelBox> boxes;
  std::vector<float> shifts;
};

class LabelLayoutCases : public testing::TestWithParam<LayoutCase> {};

TEST_P(LabelLayoutCases, ShiftsEachLabelIntoItsRow) {
  const LayoutCase& c = GetParam();
  const std::vector<float> shifts = separate_labels(c.boxes);
  EXPECT_EQ(shifts, c.shifts);
  expect_apart(c.boxes, shifts);
}

// With the 2-point gap, a label moved above one whose top is at 84 ends with its bottom at 82.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelLayoutCases,
    testing::Values(
        LayoutCase{"nothing_to_lay_out", {}, {}},
        LayoutCase{"apart_labels_stay",
                   {{label_at(0.0F, 100.0F)}, {label_at(100.0F, 100.0F)}, {label_at(50.0F, 84.0F)}},
                   {0.0F, 0.0F, 0.0F}},
        LayoutCase{"the_second_of_two_moves_up",
                   {{label_at(0.0F, 100.0F)}, {label_at(60.0F, 100.0F)}},
                   {0.0F, -18.0F}},
        // Three labels in a run, as three tumbets 40 points apart give them: the first keeps its
        // place, the second takes the row above it, the third the row above that.
        LayoutCase{"a_run_of_three_takes_three_rows",
                   {{label_at(0.0F, 100.0F)}, {label_at(40.0F, 100.0F)}, {label_at(80.0F, 100.0F)}},
                   {0.0F, -18.0F, -36.0F}},
        // The third overlaps only the first, so it takes the row right above the first; the second
        // overlaps nothing and stays.
        LayoutCase{"a_label_moves_only_as_far_as_the_first_free_row",
                   {{label_at(0.0F, 100.0F)}, {label_at(300.0F, 100.0F)}, {label_at(80.0F, 100.0F)}},
                   {0.0F, 0.0F, -18.0F}},
        LayoutCase{"the_active_teams_label_stays",
                   {{label_at(0.0F, 100.0F), false}, {label_at(60.0F, 100.0F), true}},
                   {-18.0F, 0.0F}},
        LayoutCase{"two_active_labels_keep_their_order",
                   {{label_at(0.0F, 100.0F), false},
                    {label_at(40.0F, 100.0F), true},
                    {label_at(80.0F, 100.0F), true}},
                   {-36.0F, 0.0F, -18.0F}},
        // A label that overlaps nothing keeps its place even where a moved label would have gone:
        // the moved one goes on above it.
        LayoutCase{"a_lone_label_is_not_pushed",
                   {{label_at(0.0F, 100.0F)}, {label_at(50.0F, 100.0F)}, {label_at(100.0F, 82.0F)}},
                   {0.0F, -36.0F, 0.0F}},
        LayoutCase{"a_lone_label_outranks_the_active_team",
                   {{label_at(0.0F, 100.0F), true},
                    {label_at(10.0F, 100.0F), true},
                    {label_at(100.0F, 82.0F), false}},
                   {0.0F, -36.0F, 0.0F}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// Six labels of tumbets 15 points apart, the active team's in the middle: they end in six rows,
// none over another, the active team's label where it stood.
TEST(LabelLayoutTest, SixCrowdedLabelsEndApart) {
  std::vector<LabelBox> boxes;
  for (int k = 0; k < 6; ++k) boxes.push_back({label_at(15.0F * static_cast<float>(k), 100.0F), k == 3});
  const std::vector<float> shifts = separate_labels(boxes);
  expect_apart(boxes, shifts);
  EXPECT_EQ(shifts[3], 0.0F);
  float highest = 0.0F;
  for (const float shift : shifts) highest = std::min(highest, shift);
  EXPECT_EQ(highest, -5.0F * 18.0F) << "six rows, one for each label";
}

}  // namespace
}  // namespace zk::match_ui
