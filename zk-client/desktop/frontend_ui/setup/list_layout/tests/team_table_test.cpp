// The available team table: the statistics merge from the team library, the column widths, the
// headings that sort (twice "Points" stays descending, humans first), the focus marker, and the
// order of the rows.
#include "zk/setup_list_layout/team_table.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "setup_teams_double.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::setup_list_layout {
namespace {

using setup_roster::testing::PoolTeam;

// Builds a library entry by encoding a pool of one team and copying its bytes into the record, so
// library and pool teams share one encoding. The encoded bytes must fit the record, as the copy
// does not check the length.
LibraryTeam library_team(std::uint64_t identity, const PoolTeam& team) {
  LibraryTeam entry;
  entry.identity = identity;
  const std::vector<std::uint8_t> bytes = setup_roster::testing::team_pool_bytes({team});
  std::copy(bytes.begin(), bytes.end(), entry.record.begin());
  return entry;
}

// Cuts out one team's record first, because offset 408 counts from the start of a record, not of
// the pool.
std::int32_t points_of(const formats::TeamPool& pool, std::size_t record) {
  return setup_roster::record_i32(
      pool.bytes().subspan(record * formats::kTeamRecordBytes, formats::kTeamRecordBytes), 408);
}

TEST(TeamTable, MergeTakesTheStatisticsOfTheOnlyMatchingLibraryTeam) {
  // The last of the seven numbers is the points, so Reds start with 5 and the other two with 0.
  const formats::TeamPool pool = setup_roster::testing::team_pool_of(
      {{"Reds", 0, {1, 1, 0, 0, 0, 0, 5}}, {"Blues", 0, {}}, {"Greens", 3, {}}});
  const std::vector<LibraryTeam> library{
      library_team(1, {"Reds", 0, {9, 5, 4, 20, 10, 10, 77}}),
      library_team(2, {"Blues", 0, {1, 0, 0, 0, 0, 0, 11}}),
      library_team(3, {"Blues", 0, {1, 0, 0, 0, 0, 0, 12}}),   // two matches: Blues keeps its own
      library_team(4, {"Greens", 4, {1, 0, 0, 0, 0, 0, 13}}),  // another controller: no match
  };
  const std::optional<formats::TeamPool> merged = merge_library_statistics(&pool, library);
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(points_of(*merged, 0), 77);
  // Offset 404 without a cut reads the first record: Reds' first statistic went from 1 to 9, so
  // more than the points is merged.
  EXPECT_EQ(setup_roster::record_i32(merged->bytes(), 404), 9);
  EXPECT_EQ(points_of(*merged, 1), 0);
  EXPECT_EQ(points_of(*merged, 2), 0);
  // Without a pool there is nothing to merge into, whatever the library holds.
  EXPECT_EQ(merge_library_statistics(nullptr, library), std::nullopt);
}

TEST(TeamTable, ColumnWidths) {
  const std::array<float, 8> narrow{40, 30, 20, 20, 20, 20, 50, 30};
  const auto widths = team_table_column_widths(514.0F, narrow);
  // The seven right-hand columns take 5 * 50 + 58 + 68 = 376, and the first gets the rest, 514 -
  // 376 = 138. The text width 50 becomes 58, while 30 and 20 are both raised to 50.
  EXPECT_EQ(widths, (std::array<float, 8>{138, 50, 50, 50, 50, 50, 58, 68}));
  const auto squeezed = team_table_column_widths(100.0F, narrow);
  // A table 100 wide has no room left after those 376, so the first column stops at 96 instead of
  // going negative.
  EXPECT_FLOAT_EQ(squeezed[0], 96.0F);
  // Widths are rounded up: 50.2 + 8 = 58.2 becomes 59.
  EXPECT_FLOAT_EQ(team_table_column_widths(514.0F, {0, 50.2F, 0, 0, 0, 0, 0, 0})[1], 59.0F);
}

TEST(TeamTable, OneRowIsShownWhateverTheSort) {
  const std::vector<std::uint8_t> pool = setup_roster::testing::team_pool_bytes({{"Solo", 0, {}}});
  std::vector<setup_roster::RosterRow> rows{{"Solo", 0, false, 0}};
  // A single row comes back unchanged, with the pool's bytes or without them.
  EXPECT_EQ(sorted_team_rows(rows, 7, pool), rows);
  EXPECT_EQ(sorted_team_rows(rows, 7, std::nullopt), rows);
}

// Holds all that the table reads and writes between frames, so a test can change a field, draw
// again and look at the result. The state points at the rig's own pool and the draw callback
// captures this, so a rig must not be copied or moved.
class TableRig {
 public:
  explicit TableRig(std::vector<PoolTeam> teams)
      : pool_(setup_roster::testing::team_pool_of(teams)),
        harness_([this](ui::Ui& root) { draw(root); }, {700, 500}) {
    state.team_pool = &pool_;
  }
  ui_testkit::UiHarness& harness() { return harness_; }
  // The rows' names in drawn order, read from the accessible options under the table.
  std::vector<std::string> order() const {
    std::vector<std::pair<double, std::string>> found;
    // The tree's own order need not be the drawn order, so each name is collected with its top
    // edge and sorted by that.
    for (const auto& [id, node] : harness_.tree().nodes) {
      if (node.role != ui::Role::ListBoxOption || !node.label || !node.bounds) continue;
      // Drops everything up to and including "team ": in "Add team B" it is found at 4, and 4 + 5
      // = 9 leaves "B".
      found.emplace_back((*node.bounds)[1], node.label->substr(node.label->find("team ") + 5));
    }
    std::ranges::sort(found);
    std::vector<std::string> names;
    for (auto& [y, name] : found) names.push_back(name);
    return names;
  }

  setup_roster::SetupTeamsState state;
  setup_roster::testing::RecordingTeamServices services;
  std::vector<LibraryTeam> library;
  std::optional<std::uint64_t> selected;
  std::uint8_t marker = kNoFocusMarker;
  bool modal = false;
  std::optional<std::string> page_hint;
  setup_roster::SetupPageLayout layout;

 private:
  void draw(ui::Ui& root) {
    // Stops are appended on each draw; without this the count checked after several frames would
    // grow.
    layout.geometry.tab_stops.clear();
    setup_roster::SetupPageLook look;
    available_team_table(root, layout,
                         TeamTableArgs{.state = state,
                                       .services = services,
                                       .look = look,
                                       .library = {library, selected},
                                       .team_table_focus_marker = marker,
                                       .frontend_modal_open = modal,
                                       .page_hint = page_hint});
  }
  formats::TeamPool pool_;
  ui_testkit::UiHarness harness_;
};

TEST(TeamTable, PointsTwiceStaysDescendingWithHumansFirst) {
  TableRig rig({{"Low", 0, {1, 0, 0, 0, 0, 0, 5}},
                {"Robot", 70, {1, 0, 0, 0, 0, 0, 99}},
                {"High", 0, {1, 0, 0, 0, 0, 0, 50}}});
  rig.harness().frame();
  // Before any heading is clicked, the rows stand in the order of the pool.
  EXPECT_EQ(rig.order(), (std::vector<std::string>{"Low", "Robot", "High"}));
  // The second pass shows that clicking the same heading again does not reverse the order. Robot
  // has the most points, 99, but its controller is 70 rather than 0, so it stays below both
  // humans.
  for (int click = 0; click < 2; ++click) {
    ASSERT_TRUE(rig.harness().click_node(ui::Role::Button, "Sort available teams by Points"));
    rig.harness().frame();
    EXPECT_EQ(rig.order(), (std::vector<std::string>{"High", "Low", "Robot"})) << click;
  }
  const ui::AccessNode* points = rig.harness().find_node(ui::Role::Button, "Sort available teams by Points");
  EXPECT_EQ(points->toggled, true);
  // Sorting by one heading leaves the others untoggled.
  EXPECT_EQ(rig.harness().find_node(ui::Role::Button, "Sort available teams by Won")->toggled, false);
}

TEST(TeamTable, MergedStatisticsDecideTheOrder) {
  TableRig rig({{"A", 0, {}}, {"B", 0, {}}});
  // Both teams have no points in the pool itself, so only the library's 1 and 4 can put B above A.
  rig.library = {library_team(8, {"A", 0, {2, 0, 0, 0, 0, 0, 1}}),
                 library_team(9, {"B", 0, {2, 0, 0, 0, 0, 0, 4}})};
  rig.harness().frame();
  rig.harness().click_node(ui::Role::Button, "Sort available teams by Points");
  rig.harness().frame();
  EXPECT_EQ(rig.order(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(rig.harness().find_node(ui::Role::Label, "Saved team B: Points")->value, "4");
}

TEST(TeamTable, FocusMarkerZeroFocusesTheLibrarySelectedTeamOnce) {
  TableRig rig({{"A", 0, {}}, {"B", 0, {}}});
  rig.library = {library_team(8, {"B", 0, {}})};
  // The selection is a library identity, not a row number: 8 leads to the library's B and so to
  // the second row of the pool.
  rig.selected = 8;
  rig.marker = kFocusTeamTable;
  rig.modal = true;
  rig.harness().frame();
  EXPECT_EQ(rig.marker, kFocusTeamTable);  // kept while a frame dialog covers the page
  rig.modal = false;
  // With the dialog gone the marker is used up, so later frames do not pull the focus back to this
  // row.
  rig.harness().frames(2);
  EXPECT_EQ(rig.marker, kNoFocusMarker);
  EXPECT_EQ(rig.harness().tree().focus, rig.harness().find_node_id(ui::Role::ListBoxOption, "Add team B"));
  // Every heading, the create row and the team rows are tab stops of control 1032.
  EXPECT_EQ(rig.layout.geometry.tab_stops.size(), 8u + 1u + 2u);
}

TEST(TeamTable, RowsOutOfViewKeepTheirNodesButPaintNothing) {
  std::vector<PoolTeam> teams;
  for (int i = 0; i < 20; ++i) teams.push_back({"T" + std::to_string(i), 0, {1, 0, 0, 0, 0, 0, i}});
  TableRig rig(teams);
  rig.harness().frame();
  EXPECT_EQ(rig.order().size(), 20u);
  // The statistics cells of a row out of view keep their nodes as well, not just its option.
  EXPECT_NE(rig.harness().find_node(ui::Role::Label, "Saved team T19: Points"), nullptr);
  // Searches the shapes of the latest frame for a text equal to the whole string, so "T1" would
  // not match "T19". Unlike the tree, this shows what was really painted.
  const auto painted = [&](std::string_view text) {
    for (const ui::ClippedShape& shape : rig.harness().output().shapes)
      if (const auto* t = std::get_if<ui::TextShape>(&shape.shape.value))
        if (t->galley && t->galley->job && t->galley->job->text == text) return true;
    return false;
  };
  EXPECT_TRUE(painted("T0"));
  EXPECT_FALSE(painted("T19"));
  // Focused from the keyboard, the last row scrolls into view and is painted.
  ASSERT_TRUE(rig.harness().click_node(ui::Role::ListBoxOption, "Add team T0"));
  // End goes to the focused row, which is why T0 is clicked first.
  rig.harness().key(ui::Key::End);
  // Gives the focus change and the scrolling a few frames to take effect before the shapes are
  // searched.
  rig.harness().frames(3);
  EXPECT_TRUE(painted("T19"));
}

TEST(TeamTable, NoPoolLeavesOnlyTheCreateRow) {
  TableRig rig({});
  // Replaces the pointer to the rig's empty pool, so the table is drawn with no pool at all.
  rig.state.team_pool = nullptr;
  rig.harness().frame();
  EXPECT_NE(rig.harness().find_node(ui::Role::Button, "Create new team"), nullptr);
  // The create row is a button, not a list option, so it does not appear among the names.
  EXPECT_TRUE(rig.order().empty());
  // The list itself stays in the tree even with no team in it.
  EXPECT_NE(rig.harness().find_node(ui::Role::ListBox, "Available teams"), nullptr);
}

}  // namespace
}  // namespace zk::setup_list_layout
