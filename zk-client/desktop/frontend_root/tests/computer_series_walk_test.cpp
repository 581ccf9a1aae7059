// A first-to-two series of a human team against a computer team of the user's saved library, end
// to end, headless through the UI test kit over the program's desktop with the root frame installed
// as the program installs it (a fake 60 Hz clock drives the matches). From the title the hub's Play
// card opens the Play screen, "Blue Moons" (human) and "Gold Stars" (computer) are added, one
// tumbet each, and the battle starts. In every round the human's first turn is played with the
// keys: the rope, aimed at the landscape and fired, then the Pneumatic Drill (the fire key lets go of the
// rope first); the computer team plays on its own and, with the low starting health of the option scheme,
// kills the human's only tumbet with a shot (a fixed clock reading draws the same seeds in every run). Each
// round's outcome names the computer's win and its retained rows count the rope contact, the tool
// actions and uses, the shots and the best kill; in every round the round outcome and the full
// report's Teams, Tumbets and Awards tabs (this round and the whole game) colour each team with its
// team number's colour, as the match did; the full report's Tumbets tab over the whole game
// shows the sums in each of its column groups; the series
// credits the winner and the loser in the library, and after a restart (a new desktop over the
// same folders) the modern Teams → Statistics and the original-style setup's team table show the
// file's numbers.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "computer_series_desktop.h"
#include "zk/app/app_state.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results/round_outcome_page.h"
#include "zk/menu_results_report/results_report.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using ui::Key;
using ui::Role;

// The number of team colours.
constexpr std::size_t kTeamColours = 6;

class ComputerSeriesWalk : public ::testing::Test {
 protected:
  void frames(int count) { series_.frames(count); }
  void key(Key k) { series_.key(k); }
  void click(const ui::AccessNode* target, std::string_view what) { series_.click(target, what); }
  void click_key(std::string_view key) { series_.click_key(key); }
  [[nodiscard]] MenuScreen top() const { return series_.top(); }
  [[nodiscard]] const app::RoundSeries* series() const { return series_.series(); }
  [[nodiscard]] ui_testkit::UiHarness& harness() { return series_.harness(); }
  [[nodiscard]] const ui_testkit::UiHarness& harness() const { return series_.harness(); }
  // The accessible labels of the report's rows.
  [[nodiscard]] std::vector<std::string> report_rows() const {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < 8; ++i) {
      const ui::AccessNode* row =
          harness().node(ui::widget_id_from_key_index(menu_results_report::kReportRowKey, i));
      if (row != nullptr) rows.push_back(ui_testkit::node_name(*row));
    }
    return rows;
  }
  // The team colour of the swatch painted inside `bounds` in the last frame, as an index of the
  // results' team colours; -1 when there is none.
  [[nodiscard]] int swatch_in(const std::array<double, 4>& bounds) const {
    for (const ui::ClippedShape& clipped : harness().output().shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&clipped.shape.value);
      if (mesh == nullptr || mesh->mesh == nullptr || mesh->mesh->vertices.empty()) continue;
      const ui::Vertex& centre = mesh->mesh->vertices.front();
      if (centre.pos.x < bounds[0] || centre.pos.x > bounds[2] || centre.pos.y < bounds[1] ||
          centre.pos.y > bounds[3])
        continue;
      for (std::size_t c = 0; c < kTeamColours; ++c) {
        if (centre.color == menu_results_report::report_team_colour(c)) return static_cast<int>(c);
      }
    }
    return -1;
  }
  // The colour of each team named in the rows `key` of the last frame (a row names one team), with
  // `what` for the failure messages; every listed row shows a swatch.
  [[nodiscard]] std::map<std::string, int> row_colours(std::string_view key, std::string_view what) const {
    std::map<std::string, int> colours;
    for (std::size_t i = 0; i < 8; ++i) {
      const ui::AccessNode* row = harness().node(ui::widget_id_from_key_index(key, i));
      if (row == nullptr || !row->bounds) break;
      const std::string label = ui_testkit::node_name(*row);
      const auto named = std::ranges::find_if(testing::kSeriesTeamNames, [&](std::string_view team) {
        return label.find(team) != std::string::npos;
      });
      if (named == testing::kSeriesTeamNames.end()) {
        ADD_FAILURE() << what << ": no team in " << label;
        continue;
      }
      const int colour = swatch_in(*row->bounds);
      EXPECT_GE(colour, 0) << what << ": no swatch in " << label;
      const auto [at, inserted] = colours.emplace(std::string(*named), colour);
      EXPECT_TRUE(inserted || at->second == colour) << what << ": " << *named << " in two colours";
    }
    return colours;
  }
  // The finished round's outcome rows and every team view of the full report (Teams, Tumbets and
  // Awards, this round and the whole game so far) colour each team as the match did; the report is
  // closed again.
  void expect_match_colours_in_the_results(const std::map<std::string, int>& in_match) {
    EXPECT_EQ(row_colours(menu_results::kTeamRowKey, "the round outcome"), in_match);
    click_key(menu_results::kReportKey);
    for (std::size_t scope = 0; scope < 2; ++scope) {
      // The scopes are offered once the series has more than one round.
      const ui::AccessNode* scope_switch = harness().node(
          ui::widget_id_with_index(ui::widget_id_from_key(menu_results_report::kReportScopeKey), scope));
      if (scope_switch == nullptr) {
        ASSERT_EQ(series()->rounds.size(), 1U) << "the report's scopes";
        if (scope > 0) break;
      } else {
        click(scope_switch, "the report's scope");
      }
      for (const std::string_view tab : {"Teams", "Tumbets", "Awards"}) {
        const std::string what = fmt::format("{} ({})", tab, scope == 0 ? "this round" : "whole game");
        ASSERT_TRUE(harness().click_node(Role::RadioButton, tab)) << what;
        frames(3);
        const std::map<std::string, int> shown = row_colours(menu_results_report::kReportRowKey, what);
        if (tab != "Awards") EXPECT_EQ(shown.size(), in_match.size()) << what;
        EXPECT_FALSE(shown.empty()) << what;
        for (const auto& [team, colour] : shown) EXPECT_EQ(colour, in_match.at(team)) << what << ", " << team;
      }
    }
    key(Key::Escape);
    ASSERT_NE(harness().node(ui::widget_id_from_key(menu_results::kOutcomeKey)), nullptr)
        << "back on the outcome";
  }
  testing::ComputerSeriesDesktop series_{{}};
};

TEST_F(ComputerSeriesWalk, ARopeADrillAndTheKillingShotAreCountedAndCreditedThroughARestart) {
  ASSERT_NE(series_.desktop().asset_store(), nullptr) << series_.desktop().data_status();
  series_.open_card("Play", MenuScreen::Play);
  if (HasFatalFailure()) return;
  series_.add_modern("Blue Moons");
  series_.add_modern("Gold Stars");
  if (HasFatalFailure()) return;
  series_.use_schemes();
  if (HasFatalFailure()) return;
  key(Key::F1);
  ASSERT_NE(harness().find_node(Role::Button, "Start battle"), nullptr) << "the ready check";
  key(Key::Enter);
  series_.until_first_match();
  if (HasFatalFailure()) return;

  std::vector<std::map<std::string, int>> round_colours;
  for (std::size_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    const std::map<std::string, int> in_match = series_.match_colours();
    ASSERT_EQ(in_match.size(), 2U);
    round_colours.push_back(in_match);
    series_.play_round();
    if (HasFatalFailure()) return;
    ASSERT_NE(series(), nullptr);
    ASSERT_EQ(series()->rounds.size(), round);
    testing::expect_rope_drill_and_killing_shot_counted(series()->rounds.back());
    EXPECT_EQ(top(), MenuScreen::Results);
    EXPECT_EQ(series_.name_of(menu_results::kOutcomeKey), "Gold Stars wins!");
    expect_match_colours_in_the_results(in_match);
    if (HasFatalFailure()) return;
    if (round == 2) break;
    click_key(menu_results::kNextKey);
    series_.until_match();
    if (HasFatalFailure()) return;
  }
  // The second round's start order numbers the teams the other way round, so a colour kept from
  // the first round's views, or taken from the setup's order, would show somewhere.
  ASSERT_EQ(round_colours.size(), 2U);
  EXPECT_NE(round_colours[0], round_colours[1]);
  ASSERT_TRUE(app::series_outcome(*series()).decided);
  EXPECT_EQ(series_.flow().state().statistics.notice, "Team competition statistics saved.");

  // The full report's Tumbets tab over the whole game shows the counts.
  click_key(menu_results::kReportKey);
  click(harness().node(
            ui::widget_id_with_index(ui::widget_id_from_key(menu_results_report::kReportScopeKey), 1)),
        "Whole game");
  ASSERT_TRUE(harness().click_node(Role::RadioButton, "Tumbets"));
  frames(3);
  std::vector<std::string> seen;
  for (int group = 0; group < 4; ++group) {
    for (const std::string& row : report_rows()) seen.push_back(row);
    click_key(menu_results_report::kReportColumnsKey);
  }
  const auto shown = [&](std::string_view text) {
    return std::ranges::any_of(seen,
                               [&](const std::string& row) { return row.find(text) != std::string::npos; });
  };
  // Over the two rounds: the human's rope took hold once a round, the rope and the Drill are two tool
  // uses a round and the Drill's request carries three tool actions; the computer's two shots each
  // killed, and each did the tumbet's 5 health.
  for (const std::string_view text :
       {"Blue Moons, Shots: 0, Missed: 0, Rope contacts: 2, Pickups: 0",
        "Blue Moons, Best kills: 0, Best damage: 0, Time:  0:00:28, Tool actions: 6, Tool uses: 4",
        "Gold Stars, Shots: 2, Missed: 0, Rope contacts: 0, Pickups: 0",
        "Gold Stars, Best kills: 1, Best damage: 5, Time:  0:00:28, Tool actions: 0, Tool uses: 0",
        "Gold Stars, Health: 10, Kills: 2, Damage: 10, Own kills: 0, Own damage: 0"})
    EXPECT_TRUE(shown(text)) << text << "\n" << ::testing::PrintToString(seen);

  // The library holds the computer's win and the human's loss.
  const std::vector<testing::CreditedStatistics> credited =
      testing::expect_series_credited(base::Bytes(series_.library_bytes()));
  if (HasFailure()) return;

  // After a restart the original-style setup's team table shows the file's numbers for both teams.
  series_.start();
  series_.open_card("Play", MenuScreen::Play);
  if (HasFatalFailure()) return;
  series_.desktop().set_modern_menu(false);
  frames(3);
  testing::expect_classic_table_shows(series_, credited);
  series_.desktop().set_modern_menu(true);

  // And, after another restart, the modern Teams → Statistics.
  series_.start();
  series_.open_card("Teams", MenuScreen::Teams);
  if (HasFatalFailure()) return;
  click_key(menu_teams::kTeamsStatsKey);
  frames(5);
  testing::expect_modern_statistics_show(series_, credited);
}

}  // namespace
}  // namespace zk::frontend_root
