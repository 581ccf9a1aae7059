// The first-to-two series of the human "Blue Moons" against the Hard computer team "Gold Stars"
// through the original-style pages, end to end, headless through the UI test kit over the
// program's desktop with the root frame installed as the program installs it (a fake 60 Hz clock
// drives the matches). From the title the hub's Settings card takes the classic menus; Play and the
// local hotseat setup open the original-style Setup, whose roster adds the two saved teams, and
// "Start match" begins the series. In every round the human's first turn is played with the keys
// (the rope, then the Pneumatic Drill from it) and the computer kills the human's only tumbet with
// a shot. The between-rounds page names the teams with their round victories; its statistics
// button opens the full report, whose Teams table, for the round and with the Series totals, shows
// the rope contacts, tool actions and uses, shots, kills, best kills and best damage of the round
// and of the game so far, and whose Round details give the series' score. Each round's match gives
// each team one colour (the second round numbers them the other way round); the original-style
// result pages draw their text in their own fixed black and red. The series credits the winner and
// the loser in the library, and after a restart (a new desktop over the same folders) the
// original-style setup's team table and the modern Teams → Statistics show the file's numbers.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "computer_series_desktop.h"
#include "zk/app/app_state.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using shell::ShellPage;
using ui::Key;
using ui::Role;

// The classic report's statistics, by the Columns page that shows them.
struct ReportStatistic {
  std::size_t page;
  std::string_view label;
};
constexpr std::array<ReportStatistic, 8> kCountedStatistics{{{0, "Kills"},
                                                             {0, "Damage"},
                                                             {1, "Shots"},
                                                             {1, "Rope contacts"},
                                                             {2, "Best kills"},
                                                             {2, "Best damage"},
                                                             {2, "Tool actions"},
                                                             {2, "Tool uses"}}};
constexpr std::size_t kColumnPages = 4;

class ClassicComputerSeriesWalk : public ::testing::Test {
 protected:
  [[nodiscard]] ui_testkit::UiHarness& harness() { return series_.harness(); }
  [[nodiscard]] const ui::AccessNode* labelled(std::string_view label) {
    for (const auto& [id, node] : harness().tree().nodes)
      if (node.label == label) return &node;
    return nullptr;
  }
  // The labels of the last frame, for a failure message.
  [[nodiscard]] std::string shown_labels() {
    std::string labels;
    for (const auto& [id, node] : harness().tree().nodes)
      if (node.label) labels += fmt::format("\n  {} = {}", *node.label, node.value.value_or(""));
    return labels;
  }
  void press(Role role, std::string_view name) {
    const ui::AccessNode* found = harness().find_node(role, name);
    series_.click(found, name);
  }
  // From the title to the original-style local Setup, its data job done; the classic menus are
  // taken on the Settings page unless a run before took them.
  void to_classic_setup() {
    if (series_.desktop().menu().modern) {
      series_.open_card("Settings", MenuScreen::Settings);
      if (::testing::Test::HasFatalFailure()) return;
      series_.key(Key::E);
      press(Role::CheckBox, "Classic menus");
      ASSERT_FALSE(series_.desktop().menu().modern);
    } else {
      // The choice of the classic menus outlives a restart: the title leads to their Home page.
      for (int i = 0; i < 4 && series_.desktop().page() != ShellPage::Home; ++i) series_.key(Key::Enter);
    }
    press(Role::Button, "Play");
    if (series_.desktop().page() == ShellPage::Play) press(Role::Button, "Local hotseat setup");
    ASSERT_EQ(series_.desktop().page(), ShellPage::Setup) << series_.desktop().page_fields().status_line;
    series_.until_jobs_done();
  }
  // The roster's row of a saved team, clicked to add it to the match.
  void add_classic(std::string_view name) {
    const std::string label = fmt::format("Add team {}", name);
    series_.click(labelled(label), label);
    EXPECT_NE(labelled(fmt::format("Remove team {}", name)), nullptr) << name;
  }
  // The report's Teams table: every counted statistic of each team, read page by page of its
  // Columns, for the round or (with Series) for the game so far.
  [[nodiscard]] std::map<std::string, std::string> team_cells() {
    std::map<std::string, std::string> cells;
    for (std::size_t page = 0; page < kColumnPages; ++page) {
      for (const ReportStatistic& statistic : kCountedStatistics) {
        if (statistic.page != page) continue;
        for (const std::string_view team : testing::kSeriesTeamNames) {
          const std::string label = fmt::format("{}: {}", team, statistic.label);
          const ui::AccessNode* cell = labelled(label);
          // A cell shows its number, for some statistics followed by a detail in brackets.
          const std::string value = cell != nullptr ? cell->value.value_or("") : "<none>";
          cells[label] = value.substr(0, value.find(' '));
          if (cell == nullptr) ADD_FAILURE() << "no cell " << label << " among " << shown_labels();
        }
      }
      press(Role::Button, "Columns");
    }
    return cells;
  }
  // The full report after round `round`: the Teams table of the round and of the series so far, and
  // the Round details with each tumbet's kills and removed health, of the round and accumulated.
  void expect_classic_report(std::size_t round) {
    press(Role::Button, "Teams");
    // The view strip is wider than the report: the wheel over it brings Columns and Series into reach.
    const ui::AccessNode* teams = harness().find_node(Role::Button, "Teams");
    ASSERT_TRUE(teams != nullptr && teams->bounds.has_value());
    harness().move_to({static_cast<float>(((*teams->bounds)[0] + (*teams->bounds)[2]) / 2),
                       static_cast<float>(((*teams->bounds)[1] + (*teams->bounds)[3]) / 2)});
    harness().wheel({-1000.0F, 0.0F});
    series_.frames(2);
    const std::map<std::string, std::string> this_round = team_cells();
    press(Role::Button, "Series");
    const std::map<std::string, std::string> whole_game = team_cells();
    press(Role::Button, "Series");
    // Each round: the human's rope took hold once, the rope and the Drill are two tool uses and the
    // Drill's request carries three tool actions; the computer's shot killed and did the tumbet's 5
    // health.
    const std::map<std::string, std::string> want_round{
        {"Blue Moons: Kills", "0"},         {"Blue Moons: Damage", "0"},
        {"Blue Moons: Shots", "0"},         {"Blue Moons: Rope contacts", "1"},
        {"Blue Moons: Best kills", "0"},    {"Blue Moons: Best damage", "0"},
        {"Blue Moons: Tool actions", "3"},  {"Blue Moons: Tool uses", "2"},
        {"Gold Stars: Kills", "1"},
        {"Gold Stars: Damage", "5"},        {"Gold Stars: Shots", "1"},
        {"Gold Stars: Rope contacts", "0"}, {"Gold Stars: Best kills", "1"},
        {"Gold Stars: Best damage", "5"},   {"Gold Stars: Tool actions", "0"},
        {"Gold Stars: Tool uses", "0"}};
    for (const auto& [label, value] : want_round) {
      EXPECT_EQ(this_round.at(label), value) << "this round, " << label;
      // The game's totals add the rounds, but for the best of a round.
      const bool best = label.find("Best") != std::string::npos;
      const std::string total = best || value == "0" ? value : std::to_string(std::stoi(value) * round);
      EXPECT_EQ(whole_game.at(label), total) << "the game so far, " << label;
    }

    // The Round details: each tumbet's kills and the health it removed, this round and over the
    // accumulated rounds.
    press(Role::Button, "Round details");
    const auto detail = [&](std::string_view scope, std::string_view team, std::string_view what) {
      const ui::AccessNode* found = labelled(fmt::format("{}: {}; tumbet 1: {}", scope, team, what));
      return found != nullptr ? found->value.value_or("") : std::string("<none>");
    };
    const std::string accumulated = "Accumulated rounds";
    const std::string this_one = fmt::format("Round {}", round);
    EXPECT_EQ(detail(this_one, "Gold Stars", "Other-team zero-health outcomes"), "1") << shown_labels();
    EXPECT_EQ(detail(this_one, "Gold Stars", "Health removed from other teams"), "5");
    EXPECT_EQ(detail(this_one, "Blue Moons", "Health removed from this tumbet"), "5");
    EXPECT_EQ(detail(accumulated, "Gold Stars", "Other-team zero-health outcomes"), std::to_string(round));
    EXPECT_EQ(detail(accumulated, "Gold Stars", "Health removed from other teams"),
              std::to_string(5 * round));
    EXPECT_EQ(detail(accumulated, "Blue Moons", "Other-team zero-health outcomes"), "0");
    press(Role::Button, "Return to report");
  }

  testing::ComputerSeriesDesktop series_{{}};
};

TEST_F(ClassicComputerSeriesWalk, ARopeADrillAndTheKillingShotAreCountedAndCreditedThroughARestart) {
  ASSERT_NE(series_.desktop().asset_store(), nullptr) << series_.desktop().data_status();
  to_classic_setup();
  if (HasFatalFailure()) return;
  for (const std::string_view team : testing::kSeriesTeamNames) add_classic(team);
  if (HasFatalFailure()) return;
  series_.use_schemes();
  if (HasFatalFailure()) return;
  press(Role::Button, "Start match");
  series_.until_first_match();
  if (HasFatalFailure()) return;

  std::vector<std::map<std::string, int>> round_colours;
  for (std::size_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    // Each team has one colour in the round's match, its team number's.
    const std::map<std::string, int>& colours = round_colours.emplace_back(series_.match_colours());
    ASSERT_EQ(colours.size(), testing::kSeriesTeamNames.size());
    series_.play_round();
    if (HasFatalFailure()) return;
    ASSERT_NE(series_.series(), nullptr);
    ASSERT_EQ(series_.series()->rounds.size(), round);
    testing::expect_rope_drill_and_killing_shot_counted(series_.series()->rounds.back());
    ASSERT_FALSE(series_.desktop().menu().modern);

    if (round == 1) {
      // The between-rounds page: the two teams with their round victories.
      ASSERT_NE(harness().find_node(Role::ListBox, "Between-round teams"), nullptr) << shown_labels();
      const ui::AccessNode* winner = harness().find_node(Role::RadioButton, "Gold Stars");
      const ui::AccessNode* loser = harness().find_node(Role::RadioButton, "Blue Moons");
      ASSERT_TRUE(winner != nullptr && loser != nullptr);
      EXPECT_EQ(winner->value, "Round victories: 1");
      EXPECT_EQ(loser->value, "Round victories: 0");
      press(Role::Button, "Statistics and rematch options");
      ASSERT_EQ(harness().find_node(Role::ListBox, "Between-round teams"), nullptr);
    } else {
      // The decided series opens the report on its game over.
      const ui::AccessNode* heading = labelled("Match results");
      ASSERT_NE(heading, nullptr) << shown_labels();
      EXPECT_EQ(heading->value, "Game Over.");
      EXPECT_NE(labelled("Series winner: Gold Stars"), nullptr);
    }
    expect_classic_report(round);
    if (HasFatalFailure()) return;
    if (round == 2) break;
    press(Role::Button, "Between-round roster");
    ASSERT_NE(harness().find_node(Role::ListBox, "Between-round teams"), nullptr) << "back between rounds";
    press(Role::Button, "Start next round");
    series_.until_match();
    if (HasFatalFailure()) return;
  }
  // The second round's start order numbers the teams the other way round.
  ASSERT_EQ(round_colours.size(), 2U);
  EXPECT_NE(round_colours[0], round_colours[1]);
  ASSERT_TRUE(app::series_outcome(*series_.series()).decided);
  EXPECT_EQ(series_.flow().state().statistics.notice, "Team competition statistics saved.");

  const std::vector<testing::CreditedStatistics> credited =
      testing::expect_series_credited(base::Bytes(series_.library_bytes()));
  if (HasFailure()) return;

  // After a restart the original-style setup's team table shows the file's numbers, and so does the
  // modern Teams → Statistics of the same desktop.
  series_.start();
  to_classic_setup();
  if (HasFatalFailure()) return;
  testing::expect_classic_table_shows(series_, credited);
  series_.desktop().set_modern_menu(true);
  series_.frames(3);
  for (int i = 0; i < 4 && series_.top() != MenuScreen::Home; ++i) series_.key(Key::Escape);
  series_.open_card("Teams", MenuScreen::Teams);
  if (HasFatalFailure()) return;
  series_.click_key(menu_teams::kTeamsStatsKey);
  series_.frames(5);
  testing::expect_modern_statistics_show(series_, credited);
}

}  // namespace
}  // namespace zk::frontend_root
