// The observed statistics view: its counters in order, the team names and their cut, the signed
// values, the region ids of the two scopes and the grid's narrowest columns.
#include "zk/results_views/observed_statistics_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::results_views {
namespace {

// Draws the observed statistics grid in a headless UI and reads the result back from the
// accessibility tree. A test fills the rows, names or scopes of a View, runs one frame, and then
// looks nodes up by their accessible label. That label joins scope, team, tumbet and counter, so a
// wrong part makes the lookup fail. Rows are built with damage received before damage dealt, which
// differs from the order on screen.
app::TumbetStatisticsRow stat_row(std::uint64_t team, std::uint8_t member, std::int32_t received,
                                  std::int32_t dealt, std::int32_t own, std::int32_t kills,
                                  std::int32_t own_kills) {
  app::TumbetStatisticsRow row;
  row.team_id = app::TeamId{team};
  row.member = member;
  row.damage_received = received;
  row.damage_dealt = dealt;
  row.own_damage = own;
  row.kills = kills;
  row.own_kills = own_kills;
  return row;
}

// The draw callback reads scopes, rows and names through this object on each frame, so they are
// set before frame() and the object must not move. The width is that of the parent region, not of
// the 800 point canvas.
struct View {
  explicit View(float width = 600.0F) {
    harness = std::make_unique<ui_testkit::UiHarness>(
        [this, width](ui::Ui& ui) {
          ui::UiBuilder builder;
          builder.max_rect = ui::Rect{{0.0F, 0.0F}, {width, 4000.0F}};
          builder.layout = 1;
          // The child region gives the grid a parent of exactly the wanted width, which the column
          // tests measure against.
          ui::Ui parent = ui::ui_new_child(ui, builder);
          // All scopes are drawn into one parent in one frame, so their widget ids have to differ
          // by scope alone.
          for (const ObservedScope scope : scopes) observed_statistics_view(parent, scope, rows, names);
        },
        ui::Vec2{800.0F, 4000.0F});
    ui::set_text_layout(harness->context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  }
  const ui::AccessNode* node(std::string_view name) const {
    return harness->find_node(ui::Role::Label, name);
  }
  // Round 3 is why the expected labels begin with "Round 3: ".
  std::vector<ObservedScope> scopes{ObservedScope::single_round(3)};
  std::vector<app::TumbetStatisticsRow> rows;
  std::vector<ObservedTeamName> names{{1, "Reds"}, {2, "Blues"}};
  // Destroyed before the members above it, which its callback reads.
  std::unique_ptr<ui_testkit::UiHarness> harness;
};

TEST(ObservedStatisticsView, EachCounterHasItsNameItsValueAndItsAccessibleLabel) {
  View v;
  // Five different values, so two counters that were swapped could not pass unnoticed.
  v.rows = {stat_row(1, 2, 11, 22, 33, 4, 5)};
  v.harness->frame();
  EXPECT_NE(v.node("Reds \u00B7 Tumbet 2"), nullptr);
  // Screen order, not argument order: dealt 22 comes first, then own damage 33, then received 11.
  const std::vector<std::pair<std::string, std::string>> expected{{"Health removed from other teams", "22"},
                                                                  {"Health removed from the same team", "33"},
                                                                  {"Health removed from this tumbet", "11"},
                                                                  {"Other-team zero-health outcomes", "4"},
                                                                  {"Same-team zero-health outcomes", "5"}};
  // Starts below zero so that a first counter at the very top of the region still passes.
  double previous = -1.0;
  for (const auto& [counter, value] : expected) {
    EXPECT_NE(v.node(counter), nullptr) << counter;
    // The plain counter name belongs to the visible name cell, while the longer label belongs to
    // the value cell beside it.
    const ui::AccessNode* shown = v.node("Round 3: Reds; tumbet 2: " + counter);
    ASSERT_NE(shown, nullptr) << counter;
    EXPECT_EQ(shown->value, value);
    EXPECT_EQ(shown->description, std::string(kObservedValueDescription));
    ASSERT_TRUE(shown->bounds.has_value());
    EXPECT_GT((*shown->bounds)[1], previous) << "the counters follow one another down the grid";
    previous = (*shown->bounds)[1];
  }
}

TEST(ObservedStatisticsView, MinusFiveIsShownWithAHyphenMinus) {
  View v;
  v.rows = {stat_row(2, 1, -5, 0, 0, 0, 0)};
  v.harness->frame();
  const ui::AccessNode* shown = v.node("Round 3: Blues; tumbet 1: Health removed from this tumbet");
  ASSERT_NE(shown, nullptr);
  // The sign is the ASCII hyphen, not the Unicode minus U+2212, which would make the strings
  // differ.
  EXPECT_EQ(shown->value, "-5");
}

// The names cover teams 1 and 2 only. The fallback "Team 9" must appear both in the heading and in
// the label of a value.
TEST(ObservedStatisticsView, AnUnlistedTeamIsNamedByItsId) {
  View v;
  v.rows = {stat_row(9, 1, 0, 0, 0, 0, 0)};
  v.harness->frame();
  EXPECT_NE(v.node("Team 9 \u00B7 Tumbet 1"), nullptr);
  EXPECT_NE(v.node("Round 3: Team 9; tumbet 1: Same-team zero-health outcomes"), nullptr);
}

TEST(ObservedStatisticsView, ALongTeamNameIsCutTo128CharactersEverywhere) {
  View v;
  const std::string long_name(200, 'n');
  v.names = {{1, long_name}};
  v.rows = {stat_row(1, 1, 0, 7, 0, 0, 0)};
  v.harness->frame();
  // The helper, the heading and the value's label must agree on the cut. The last check makes sure
  // that the full 200 characters do not survive in the label.
  const std::string cut(128, 'n');
  EXPECT_EQ(observed_team_name(1, v.names), cut);
  EXPECT_NE(v.node(cut + " \u00B7 Tumbet 1"), nullptr);
  EXPECT_NE(v.node("Round 3: " + cut + "; tumbet 1: Health removed from other teams"), nullptr);
  EXPECT_EQ(v.node("Round 3: " + long_name + "; tumbet 1: Health removed from other teams"), nullptr);
}

TEST(ObservedStatisticsView, TheRoundAndTheAccumulatedViewsOfOneFrameKeepApart) {
  View v;
  v.scopes = {ObservedScope::single_round(3), ObservedScope::accumulated_rounds()};
  v.rows = {stat_row(1, 1, 1, 2, 3, 4, 5)};
  v.harness->frame();
  // Both views show the same row, so their ids can differ only through the scope. Equal ids would
  // make the two regions share one identity within the frame.
  const auto round =
      v.harness->find_node_id(ui::Role::Label, "Round 3: Reds; tumbet 1: Health removed from other teams");
  const auto all = v.harness->find_node_id(
      ui::Role::Label, "Accumulated rounds: Reds; tumbet 1: Health removed from other teams");
  ASSERT_TRUE(round.has_value());
  ASSERT_TRUE(all.has_value());
  EXPECT_NE(*round, *all);
  // The same round drawn again under another number is another region as well.
  const ui::WidgetId parent = ui::widget_id_from_key("p");
  EXPECT_NE(ui::widget_id_with_key_index(parent, kObservedStatisticsKey, 0),
            ui::widget_id_with_key_index_b(parent, kObservedStatisticsKey, 1, 0));
}

TEST(ObservedStatisticsView, GridColumnsStayFortyPointsWideInANarrowParent) {
  // An even split would leave (30 - 8) / 2 = 11 points a column. The minimum wins instead, and the
  // grid grows wider than its parent.
  View v(30.0F);
  v.rows = {stat_row(1, 1, 0, 0, 0, 0, 0)};
  v.harness->frame();
  const ui::AccessNode* name = v.node("Health removed from other teams");
  const ui::AccessNode* value = v.node("Round 3: Reds; tumbet 1: Health removed from other teams");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(value, nullptr);
  ASSERT_TRUE(name->bounds && value->bounds);
  // The value column starts one column and the style's horizontal item spacing (8) after the names.
  EXPECT_DOUBLE_EQ((*value->bounds)[0] - (*name->bounds)[0], kObservedColumnMinimum + 8.0);
}

TEST(ObservedStatisticsView, AWideParentSharesItsWidthBetweenTheColumns) {
  // Chosen so that the halves come out whole and can be compared exactly.
  View v(408.0F);
  v.rows = {stat_row(1, 1, 0, 0, 0, 0, 0)};
  v.harness->frame();
  const ui::AccessNode* name = v.node("Health removed from other teams");
  const ui::AccessNode* value = v.node("Round 3: Reds; tumbet 1: Health removed from other teams");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(value, nullptr);
  // (408 - 8) / 2 = 200 points each.
  EXPECT_DOUBLE_EQ((*value->bounds)[0] - (*name->bounds)[0], 208.0);
}

// A View starts without rows, so its scope is still drawn but no counter name may appear.
TEST(ObservedStatisticsView, NoRowsDrawNothingButTheRegion) {
  View v;
  v.harness->frame();
  EXPECT_EQ(v.node("Health removed from other teams"), nullptr);
}

}  // namespace
}  // namespace zk::results_views
