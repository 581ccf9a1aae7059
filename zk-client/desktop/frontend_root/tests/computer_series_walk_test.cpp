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
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "hotseat_fixture.h"
#include "rope_and_drill_turn.h"
#include "running_match_fixture.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/app/app_state.h"
#include "zk/base/bytes.h"
#include "zk/engine/match_engine.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results/round_outcome_page.h"
#include "zk/menu_results_report/results_report.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using shell::ShellPage;
using ui::Key;
using ui::Role;

constexpr int kComputerRoundFrameLimit = 30'000;
// The walk's two teams, the human's and the computer's, and the number of team colours.
constexpr std::array<std::string_view, 2> kTeamNames{"Blue Moons", "Gold Stars"};
constexpr std::size_t kTeamColours = 6;

struct CreditedStatistics {
  std::int32_t played, won, lost, kills, killed, difference, points;
  friend bool operator==(const CreditedStatistics&, const CreditedStatistics&) = default;
};
CreditedStatistics credited_statistics_of(base::Bytes record) {
  const auto at = [&](std::size_t offset) { return base::read_i32_le(record, offset); };
  return {at(team_library::kTeamPlayedOffset), at(team_library::kTeamWonOffset),
          at(team_library::kTeamLostOffset),   at(team_library::kTeamKillsOffset),
          at(team_library::kTeamKilledOffset), at(team_library::kTeamDifferenceOffset),
          at(team_library::kTeamPointsOffset)};
}

class ComputerSeriesWalk : public ::testing::Test {
 protected:
  ComputerSeriesWalk() {
    const testkit::MatchDataFixture& data = view_assembly::test::shown_theme_data();
    game_.add_match_data(data);
    game_.add_file("Data/land.dat", data.landscape);
    game_.add_file("Weapons/Tumbets.wep", testing::every_weapon_stocked());
    game_.add_file("Options/Tumbets.opt",
                   testkit::write_quick_ending_option_scheme(testing::kWalkStartingHealth));
    user_.add_file(team_library::kTeamLibraryFileName, testing::human_and_computer_library());
    start();
  }
  ~ComputerSeriesWalk() override { harness_.set_app(nullptr); }

  // The program (re)started over the same folders.
  void start() {
    harness_.set_app(nullptr);
    desktop_.reset();
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = user_.root();
    desktop_ = shell::DesktopState::new_desktop(game_.root(), discovery);
    flow_ = desktop_local_match_flow(user_.root(), &clock_);
    flow_->state().seed.clock = [] { return testing::kWalkSeedClock; };
    flow_->state().settings.victories_required = 2;
    flow_->state().settings.tumbet_counts = {1, 1, 0, 0, 0, 0};
    install_frontend_root(
        *desktop_, RootFrameParts{.match_host = hosted_match(user_.root(), flow_), .local_match = flow_});
    harness_.set_app(desktop_.get());
    until_jobs_done();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock_.advance_frame();
      harness_.frame();
    }
  }
  void until_jobs_done() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto busy = [this] {
      return !desktop_->data().slot.empty() || team_editor_storage::storage_pending(desktop_->team_editor());
    };
    frames(2);
    for (;;) {
      while (busy() && std::chrono::steady_clock::now() < deadline) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      frames(3);
      if (!busy() || std::chrono::steady_clock::now() >= deadline) return;
    }
  }
  void key(Key k) {
    harness_.key(k);
    frames(2);
  }
  void click(const ui::AccessNode* target, std::string_view what) {
    ASSERT_NE(target, nullptr) << what;
    ASSERT_TRUE(target->bounds.has_value()) << what;
    const auto& b = *target->bounds;
    harness_.click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
    frames(3);
  }
  void click_key(std::string_view key) { click(harness_.node(ui::widget_id_from_key(key)), key); }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop_->menu()); }
  [[nodiscard]] const app::RoundSeries* series() const {
    const auto& series = desktop_->shell().app->state().series;
    return series ? &*series : nullptr;
  }

  void open_card(std::string_view card, MenuScreen screen) {
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home);
    click(harness_.node(ui::widget_id_from_key_pair("menu-hub-card", card)), card);
    until_jobs_done();
    ASSERT_EQ(top(), screen);
  }
  void add(std::string_view name) {
    ASSERT_TRUE(harness_.click_node(Role::Button, "Add team"));
    frames(2);
    const auto focused_label = [this]() -> std::string {
      const std::optional<ui::WidgetId> focus = desktop_->menu().ui.focus.focused;
      const ui::AccessNode* found = focus ? harness_.node(*focus) : nullptr;
      return found != nullptr && found->label ? *found->label : std::string();
    };
    for (int i = 0; i < 12 && !focused_label().starts_with(name); ++i) key(Key::ArrowDown);
    ASSERT_TRUE(focused_label().starts_with(name)) << focused_label();
    key(Key::Enter);
    until_jobs_done();
  }
  // The schemes the user would pick on the rules column, straight into the setup.
  void use_schemes() {
    const std::vector<std::uint8_t> options =
        testkit::write_quick_ending_option_scheme(testing::kWalkStartingHealth);
    ASSERT_TRUE(shell::apply_options_file_to_setup(desktop_->shell(), base::Bytes(options)));
    const std::vector<std::uint8_t> weapons = testing::every_weapon_stocked();
    ASSERT_TRUE(shell::apply_weapons_file_to_setup(desktop_->shell(), base::Bytes(weapons)));
  }
  void until_match() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (desktop_->page() != ShellPage::Match && flow_->state().preparation.has_value() &&
           std::chrono::steady_clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    frames(2);
    ASSERT_EQ(desktop_->page(), ShellPage::Match) << desktop_->page_fields().status_line;
  }
  // The round played to its end: the human's first turn by the keys, the computer on its own.
  void play_round() {
    ASSERT_EQ(desktop_->page(), ShellPage::Match) << desktop_->page_fields().status_line;
    turn_.restart();
    for (int i = 0; i < kComputerRoundFrameLimit && desktop_->page() == ShellPage::Match; ++i) {
      turn_.before_frame(*desktop_, harness_);
      frames(1);
    }
    ASSERT_EQ(desktop_->page(), ShellPage::Results) << desktop_->page_fields().status_line << "\n"
                                                    << ::testing::PrintToString(turn_.trace());
    frames(3);
  }
  [[nodiscard]] std::string name_of(std::string_view key) const {
    const ui::AccessNode* found = harness_.node(ui::widget_id_from_key(key));
    return found == nullptr ? std::string("<none>") : ui_testkit::node_name(*found);
  }
  // The accessible labels of the report's rows.
  [[nodiscard]] std::vector<std::string> report_rows() const {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < 8; ++i) {
      const ui::AccessNode* row =
          harness_.node(ui::widget_id_from_key_index(menu_results_report::kReportRowKey, i));
      if (row != nullptr) rows.push_back(ui_testkit::node_name(*row));
    }
    return rows;
  }
  // The team colour of the swatch painted inside `bounds` in the last frame, as an index of the
  // results' team colours; -1 when there is none.
  [[nodiscard]] int swatch_in(const std::array<double, 4>& bounds) const {
    for (const ui::ClippedShape& clipped : harness_.output().shapes) {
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
      const ui::AccessNode* row = harness_.node(ui::widget_id_from_key_index(key, i));
      if (row == nullptr || !row->bounds) break;
      const std::string label = ui_testkit::node_name(*row);
      const auto named = std::ranges::find_if(
          kTeamNames, [&](std::string_view team) { return label.find(team) != std::string::npos; });
      if (named == kTeamNames.end()) {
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
  // The colour of every team in the running match: its team number less one, the colour of its
  // name and health bar in the match bar and over its tumbets.
  [[nodiscard]] std::map<std::string, int> match_colours() const {
    std::map<std::string, int> colours;
    const auto* owner = dynamic_cast<action_replay::ActionReplayOwner*>(desktop_->match_runtime());
    EXPECT_NE(owner, nullptr);
    if (owner == nullptr) return colours;
    const auto& teams = owner->live().state().engine->configuration.teams;
    for (std::size_t k = 0; k < teams.size(); ++k) {
      EXPECT_EQ(teams[k].raw_team, k + 1);
      colours[std::string(teams[k].name.begin(), teams[k].name.end())] = static_cast<int>(k);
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
      const ui::AccessNode* scope_switch = harness_.node(
          ui::widget_id_with_index(ui::widget_id_from_key(menu_results_report::kReportScopeKey), scope));
      if (scope_switch == nullptr) {
        ASSERT_EQ(series()->rounds.size(), 1U) << "the report's scopes";
        if (scope > 0) break;
      } else {
        click(scope_switch, "the report's scope");
      }
      for (const std::string_view tab : {"Teams", "Tumbets", "Awards"}) {
        const std::string what = fmt::format("{} ({})", tab, scope == 0 ? "this round" : "whole game");
        ASSERT_TRUE(harness_.click_node(Role::RadioButton, tab)) << what;
        frames(3);
        const std::map<std::string, int> shown = row_colours(menu_results_report::kReportRowKey, what);
        if (tab != "Awards") EXPECT_EQ(shown.size(), in_match.size()) << what;
        EXPECT_FALSE(shown.empty()) << what;
        for (const auto& [team, colour] : shown) EXPECT_EQ(colour, in_match.at(team)) << what << ", " << team;
      }
    }
    key(Key::Escape);
    ASSERT_NE(harness_.node(ui::widget_id_from_key(menu_results::kOutcomeKey)), nullptr)
        << "back on the outcome";
  }
  [[nodiscard]] std::vector<std::uint8_t> library_bytes() const {
    std::ifstream in(user_.root() + "/" + std::string(team_library::kTeamLibraryFileName), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  [[nodiscard]] std::string classic_cell(std::string_view team, std::string_view column) const {
    const std::string label = fmt::format("Saved team {}: {}", team, column);
    for (const auto& [id, node] : harness_.tree().nodes)
      if (node.label == label) return node.value.value_or("");
    return "<none>";
  }

  testkit::GameFolder game_;
  testkit::GameFolder user_;
  hotseat::test::FakeClock clock_;
  std::unique_ptr<shell::DesktopState> desktop_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  ui_testkit::UiHarness harness_{nullptr, ui::Vec2{1280.0F, 800.0F}};
  testing::RopeAndDrillTurn turn_;
};

TEST_F(ComputerSeriesWalk, ARopeADrillAndTheKillingShotAreCountedAndCreditedThroughARestart) {
  ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
  open_card("Play", MenuScreen::Play);
  if (HasFatalFailure()) return;
  add("Blue Moons");
  add("Gold Stars");
  if (HasFatalFailure()) return;
  use_schemes();
  if (HasFatalFailure()) return;
  key(Key::F1);
  ASSERT_NE(harness_.find_node(Role::Button, "Start battle"), nullptr) << "the ready check";
  key(Key::Enter);
  until_match();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(flow_->state().statistics.series_credit.has_value()) << flow_->state().statistics.notice;

  std::vector<std::map<std::string, int>> round_colours;
  for (std::size_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    const std::map<std::string, int> in_match = match_colours();
    ASSERT_EQ(in_match.size(), 2U);
    round_colours.push_back(in_match);
    play_round();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(turn_.done()) << ::testing::PrintToString(turn_.trace());
    EXPECT_TRUE(turn_.slot().has_value() && turn_.trace().back() == "stopped the Drill")
        << ::testing::PrintToString(turn_.trace());
    ASSERT_NE(series(), nullptr);
    ASSERT_EQ(series()->rounds.size(), round);
    const app::RetainedRound& last = series()->rounds.back();
    ASSERT_TRUE(last.report.has_value());
    for (const app::RoundReportRow& row : last.report->rows) {
      std::string values;
      for (const app::StatColumn& c : row.columns) values += fmt::format(" {}", c.value);
      SCOPED_TRACE(row.name + ":" + values);
      const auto column = [&](std::size_t c) { return row.columns[c].value; };
      if (row.name.starts_with("Blu")) {
        EXPECT_EQ(column(8), 1) << "one rope contact";
        EXPECT_EQ(column(12), 3) << "the Drill's tool actions";
        EXPECT_EQ(column(13), 2) << "tool uses: the rope and the Drill";
      } else {
        EXPECT_EQ(column(4), 1) << "the computer killed the human's only tumbet";
        EXPECT_GE(column(9), 1) << "shots";
        EXPECT_LT(column(10), column(9)) << "the killing shot is no miss";
        EXPECT_EQ(column(15), 1) << "best kills";
        EXPECT_GT(column(16), 0) << "best damage";
      }
    }
    EXPECT_EQ(top(), MenuScreen::Results);
    EXPECT_EQ(name_of(menu_results::kOutcomeKey), "Gold Stars wins!");
    expect_match_colours_in_the_results(in_match);
    if (HasFatalFailure()) return;
    if (round == 2) break;
    click_key(menu_results::kNextKey);
    until_match();
    if (HasFatalFailure()) return;
  }
  // The second round's start order numbers the teams the other way round, so a colour kept from
  // the first round's views, or taken from the setup's order, would show somewhere.
  ASSERT_EQ(round_colours.size(), 2U);
  EXPECT_NE(round_colours[0], round_colours[1]);
  ASSERT_TRUE(app::series_outcome(*series()).decided);
  EXPECT_EQ(flow_->state().statistics.notice, "Team competition statistics saved.");

  // The full report's Tumbets tab over the whole game shows the counts.
  click_key(menu_results::kReportKey);
  click(harness_.node(
            ui::widget_id_with_index(ui::widget_id_from_key(menu_results_report::kReportScopeKey), 1)),
        "Whole game");
  ASSERT_TRUE(harness_.click_node(Role::RadioButton, "Tumbets"));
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
  const auto saved = team_library::decode_team_library(base::Bytes(library_bytes()));
  ASSERT_TRUE(saved.has_value()) << saved.error();
  ASSERT_EQ(saved->teams.size(), 2U);
  const CreditedStatistics human = credited_statistics_of(base::Bytes(saved->teams[0].record));
  const CreditedStatistics computer = credited_statistics_of(base::Bytes(saved->teams[1].record));
  EXPECT_EQ(human.played, 1);
  EXPECT_EQ(human.lost, 1);
  EXPECT_EQ(human.won, 0);
  EXPECT_EQ(computer.played, 1);
  EXPECT_EQ(computer.won, 1);
  EXPECT_EQ(computer.lost, 0);
  EXPECT_EQ(computer.kills, 2);
  EXPECT_EQ(human.killed, 2);

  // After a restart the original-style setup's team table shows the file's numbers for both teams.
  start();
  open_card("Play", MenuScreen::Play);
  if (HasFatalFailure()) return;
  desktop_->set_modern_menu(false);
  frames(3);
  for (std::size_t t = 0; t < 2; ++t) {
    const CreditedStatistics want = credited_statistics_of(base::Bytes(saved->teams[t].record));
    const std::string name = t == 0 ? "Blue Moons" : "Gold Stars";
    SCOPED_TRACE(name);
    EXPECT_EQ(classic_cell(name, "Played"), std::to_string(want.played));
    EXPECT_EQ(classic_cell(name, "Won"), std::to_string(want.won));
    EXPECT_EQ(classic_cell(name, "Lost"), std::to_string(want.lost));
    EXPECT_EQ(classic_cell(name, "Points"), std::to_string(want.points));
  }
  desktop_->set_modern_menu(true);

  // And, after another restart, the modern Teams → Statistics.
  start();
  open_card("Teams", MenuScreen::Teams);
  if (HasFatalFailure()) return;
  click_key(menu_teams::kTeamsStatsKey);
  frames(5);
  for (std::uint64_t id = 1; id <= 2; ++id) {
    const ui::AccessNode* row = harness_.node(ui::widget_id_from_key_index(menu_teams::kTeamsStatRowKey, id));
    ASSERT_NE(row, nullptr) << id;
    const CreditedStatistics want = credited_statistics_of(base::Bytes(saved->teams[id - 1].record));
    const std::string text = ui_testkit::node_name(*row);
    EXPECT_NE(text.find(fmt::format("Played {}", want.played)), std::string::npos) << text;
    EXPECT_NE(text.find(fmt::format("Won {}", want.won)), std::string::npos) << text;
    EXPECT_NE(text.find(fmt::format("Lost {}", want.lost)), std::string::npos) << text;
    EXPECT_NE(text.find(fmt::format("Points {}", want.points)), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace zk::frontend_root
