// The desktop of the walks and pictures of the series against a computer team, and the readers of
// what its front ends show of the series.
#include "computer_series_desktop.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <utility>

#include "hotseat_fixture.h"
#include "running_match_fixture.h"
#include "shell_arrangement.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/app/app_state.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/engine/match_engine.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_settings/comfort_display.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_teams/teams_page.h"
#include "zk/preferences/menu_record.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root::testing {
namespace {

// Runs a whole desktop through a series against a computer team on a fake clock, then checks what
// was counted. start() wires desktop, match flow and harness over the game and user folders; the
// input helpers send a key or click and then run frames, so the readers see a tree that has taken
// the input. A match must be open before play_round() or match_colours(). The free functions at
// the end compare the round report, the saved library and the two front ends' tables. The limit
// here bounds one round: a round still running after 30,000 frames fails play_round() with the
// turn's trace.
constexpr int kComputerRoundFrameLimit = 30'000;

}  // namespace

// The values are given by position, so their order has to follow the fields of CreditedStatistics;
// swapping two lines would compile and mix up the counts.
CreditedStatistics credited_statistics_of(base::Bytes record) {
  const auto at = [&](std::size_t offset) { return base::read_i32_le(record, offset); };
  return {at(team_library::kTeamPlayedOffset), at(team_library::kTeamWonOffset),
          at(team_library::kTeamLostOffset),   at(team_library::kTeamKillsOffset),
          at(team_library::kTeamKilledOffset), at(team_library::kTeamDifferenceOffset),
          at(team_library::kTeamPointsOffset)};
}

// Each file is in place before start() opens a desktop on the folders, and the clock exists by
// then because the match flow takes a plain pointer to it.
ComputerSeriesDesktop::ComputerSeriesDesktop(Options options)
    : options_(std::move(options)), clock_(std::make_unique<hotseat::test::FakeClock>()) {
  const testkit::MatchDataFixture& data = view_assembly::test::shown_theme_data();
  game_.add_match_data(data);
  game_.add_file("Data/land.dat", data.landscape);
  game_.add_file("Weapons/Tumbets.wep", every_weapon_stocked());
  game_.add_file("Options/Tumbets.opt", testkit::write_quick_ending_option_scheme(kWalkStartingHealth));
  user_.add_file(team_library::kTeamLibraryFileName, human_and_computer_library());
  start();
}

// The harness holds a plain pointer to the desktop, so it lets go before the members are
// destroyed.
ComputerSeriesDesktop::~ComputerSeriesDesktop() {
  if (harness_) harness_->set_app(nullptr);
}

// Can be called again to restart the program: desktop, flow and harness are new, while both
// folders and the clock stay, so the next desktop finds what the last one saved.
void ComputerSeriesDesktop::start() {
  // Detach first: the next line destroys the desktop that an earlier harness still points to.
  if (harness_) harness_->set_app(nullptr);
  desktop_.reset();
  ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
  shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
  discovery.user_folder = user_.root();
  desktop_ = shell::DesktopState::new_desktop(game_.root(), discovery);
  // Both switches are set before the harness exists, so they already hold for the first frame.
  if (options_.still_menu) {
    {
      preferences::MenuPreferences changed = desktop_->menu_preferences();
      changed.live = false;
      desktop_->change_menu_preferences(changed);
    }
    shell::testing::arrange_comfort_display(*desktop_).comfort.reduced_motion = 1;
  }
  flow_ = desktop_match::desktop_local_match_flow(user_.root(), clock_.get());
  // A constant in place of real time keeps the seed source the same from run to run.
  flow_->state().seed.clock = [] { return kWalkSeedClock; };
  flow_->state().settings.victories_required = 2;
  // One tumbet for each of the two teams, so a single kill decides a round; with two victories
  // required, a series the computer wins without losing a round ends at two kills, the number
  // expect_series_credited() asks for.
  flow_->state().settings.tumbet_counts = {1, 1, 0, 0, 0, 0};
  // The host and the setup pages get the same flow, so settings changed here are the ones the
  // match is prepared from.
  install_frontend_root(
      *desktop_,
      RootFrameParts{.match_host = desktop_match::hosted_match(user_.root(), flow_), .local_match = flow_});
  harness_ = options_.make_harness
                 ? options_.make_harness()
                 : std::make_unique<ui_testkit::UiHarness>(nullptr, ui::Vec2{1280.0F, 800.0F});
  harness_->set_app(desktop_.get());
  until_jobs_done();
}

// The clock moves before the frame is drawn, so each frame made here sees a later time than the
// one before; after_frame then gets that frame's output.
const ui::FrameOutput& ComputerSeriesDesktop::frame() {
  clock_->advance_frame();
  const ui::FrameOutput& output = harness_->frame();
  if (options_.after_frame) options_.after_frame(output);
  return output;
}

void ComputerSeriesDesktop::frames(int count) {
  for (int i = 0; i < count; ++i) (void)frame();
}

// Waits for both the data job and the team editor's storage. One finished job can lead to another,
// so an idle moment is not enough: three more frames run, and only if nothing is busy after them
// does it return. After 30 seconds it returns as well, without an assertion of its own, and the
// caller's next check shows what is missing.
void ComputerSeriesDesktop::until_jobs_done() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const auto busy = [this] {
    return !desktop_->data().slot.empty() || team_editor_storage::storage_pending(desktop_->team_editor());
  };
  // These frames let a job asked for by the last input start before busy() is first read.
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

void ComputerSeriesDesktop::key(ui::Key k) {
  harness_->key(k);
  frames(2);
}

// Clicks the middle of the node's bounds, held as left, top, right, bottom: {100, 40, 300, 80}
// gives (200, 60). A failed ASSERT leaves only this method, so a caller goes on unless it checks
// for itself.
void ComputerSeriesDesktop::click(const ui::AccessNode* target, std::string_view what) {
  ASSERT_NE(target, nullptr) << what;
  ASSERT_TRUE(target->bounds.has_value()) << what;
  const auto& b = *target->bounds;
  harness_->click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
  frames(3);
}

void ComputerSeriesDesktop::click_key(std::string_view key) {
  click(harness_->node(ui::widget_id_from_key(key)), key);
}

menu::MenuScreen ComputerSeriesDesktop::top() const {
  return menu::menu_top(desktop_->menu());
}

// Null while no series is kept. The pointer leads into the app's state, so read it afresh after
// running frames.
const app::RoundSeries* ComputerSeriesDesktop::series() const {
  const auto& series = desktop_->shell().app->state().series;
  return series ? &*series : nullptr;
}

// Presses Enter at most four times to get past the screens before Home, and not at all when Home
// is already on top. The jobs are waited for before the last check, since the opened screen may
// depend on them.
void ComputerSeriesDesktop::open_card(std::string_view card, menu::MenuScreen screen) {
  for (int i = 0; i < 4 && top() != menu::MenuScreen::Home; ++i) key(ui::Key::Enter);
  ASSERT_EQ(top(), menu::MenuScreen::Home);
  click(harness_->node(ui::widget_id_from_key_pair("menu-hub-card", card)), card);
  until_jobs_done();
  ASSERT_EQ(top(), screen);
}

// Picks the team by keyboard focus, moving down at most 12 times. Labels are matched by their
// beginning, so one may carry more text after the name. The check before Enter keeps a wrong entry
// from being added when the name was not reached.
void ComputerSeriesDesktop::add_modern(std::string_view name) {
  ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Add team"));
  frames(2);
  const auto focused_label = [this]() -> std::string {
    const std::optional<ui::WidgetId> focus = desktop_->menu().ui.focus.focused;
    const ui::AccessNode* found = focus ? harness_->node(*focus) : nullptr;
    return found != nullptr && found->label ? *found->label : std::string();
  };
  for (int i = 0; i < 12 && !focused_label().starts_with(name); ++i) key(ui::Key::ArrowDown);
  ASSERT_TRUE(focused_label().starts_with(name)) << focused_label();
  key(ui::Key::Enter);
  until_jobs_done();
}

// Hands over the same scheme contents the constructor wrote to the game folder, directly as bytes
// and without a file import.
void ComputerSeriesDesktop::use_schemes() {
  const std::vector<std::uint8_t> options = testkit::write_quick_ending_option_scheme(kWalkStartingHealth);
  ASSERT_TRUE(desktop_->choose_setup_options(base::Bytes(options)));
  const std::vector<std::uint8_t> weapons = every_weapon_stocked();
  ASSERT_TRUE(desktop_->choose_setup_weapons(base::Bytes(weapons)));
}

// Call it once preparation has begun. The loop ends when the match page shows, when the
// preparation is gone, or after 60 seconds; in the last two cases the assertion reports the status
// line, so a refused match fails quickly instead of using up the time.
void ComputerSeriesDesktop::until_match() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (desktop_->page() != shell::ShellPage::Match && flow_->state().preparation.has_value() &&
         std::chrono::steady_clock::now() < deadline) {
    frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  frames(2);
  ASSERT_EQ(desktop_->page(), shell::ShellPage::Match) << desktop_->page_fields().status_line;
}

void ComputerSeriesDesktop::until_first_match() {
  until_match();
  // A fatal failure in until_match() returns only from that method, so it has to be asked for
  // here.
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(flow_->state().statistics.series_credit.has_value()) << flow_->state().statistics.notice;
}

// Plays from an open match page to the results. The turn driver is restarted for each round and
// acts before each frame, so its input is taken by the frame that follows. The round must end on
// the results page and the driver must have finished its script; each failure prints the trace of
// its steps.
void ComputerSeriesDesktop::play_round() {
  ASSERT_EQ(desktop_->page(), shell::ShellPage::Match) << desktop_->page_fields().status_line;
  turn_.restart();
  for (int i = 0; i < kComputerRoundFrameLimit && desktop_->page() == shell::ShellPage::Match; ++i) {
    turn_.before_frame(*desktop_, *harness_);
    (void)frame();
  }
  ASSERT_EQ(desktop_->page(), shell::ShellPage::Results) << desktop_->page_fields().status_line << "\n"
                                                         << ::testing::PrintToString(turn_.trace());
  ASSERT_TRUE(turn_.done()) << ::testing::PrintToString(turn_.trace());
  EXPECT_TRUE(turn_.slot().has_value() && turn_.trace().back() == "stopped the Drill")
      << ::testing::PrintToString(turn_.trace());
  frames(3);
}

// Maps each team's name to its position in the engine's configuration. The check that raw_team is
// k + 1 ties the two numberings together: raw team 1 has value 0, raw team 2 has value 1. Without
// a running match of the expected kind the map is empty and the test is marked failed.
std::map<std::string, int> ComputerSeriesDesktop::match_colours() const {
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

// Reads the file on disk and not the desktop's own copy, so it shows what was really saved. A file
// that can't be opened gives an empty vector.
std::vector<std::uint8_t> ComputerSeriesDesktop::library_bytes() const {
  std::ifstream in(user_.root() + "/" + std::string(team_library::kTeamLibraryFileName), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ComputerSeriesDesktop::classic_cell(std::string_view team, std::string_view column) const {
  const std::string label = fmt::format("Saved team {}: {}", team, column);
  for (const auto& [id, node] : harness_->tree().nodes)
    if (node.label == label) return node.value.value_or("");
  return "<none>";
}

std::string ComputerSeriesDesktop::name_of(std::string_view key) const {
  const ui::AccessNode* found = harness_->node(ui::widget_id_from_key(key));
  return found == nullptr ? std::string("<none>") : ui_testkit::node_name(*found);
}

// The human's row is known by its name's beginning, and any other row is taken as the computer's.
// The human's counts are exact because the turn is scripted; the computer chooses its own shots,
// so only bounds are checked for them. With 3 shots, column 10 may be 2 at most, as the killing
// one hit.
void expect_rope_drill_and_killing_shot_counted(const app::RetainedRound& round) {
  ASSERT_TRUE(round.report.has_value());
  for (const app::RoundReportRow& row : round.report->rows) {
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
}

// Expects the human's team first and the computer's second in the library. Played, won and lost
// count the series once, not each round, while kills add up over its rounds: one played, two
// kills. The values read are returned even if an expectation fails, for comparison with the shown
// tables.
std::vector<CreditedStatistics> expect_series_credited(base::Bytes library) {
  std::vector<CreditedStatistics> credited;
  const auto saved = team_library::decode_team_library(library);
  EXPECT_TRUE(saved.has_value()) << saved.error();
  if (!saved) return credited;
  EXPECT_EQ(saved->teams.size(), 2U);
  for (const team_library::LibraryTeam& team : saved->teams)
    credited.push_back(credited_statistics_of(base::Bytes(team.record)));
  // Guards the two indexed reads below, since EXPECT_EQ does not stop the function.
  if (credited.size() != 2) return credited;
  const CreditedStatistics& human = credited[0];
  const CreditedStatistics& computer = credited[1];
  EXPECT_EQ(human.played, 1);
  EXPECT_EQ(human.lost, 1);
  EXPECT_EQ(human.won, 0);
  EXPECT_EQ(computer.played, 1);
  EXPECT_EQ(computer.won, 1);
  EXPECT_EQ(computer.lost, 0);
  EXPECT_EQ(computer.kills, 2);
  EXPECT_EQ(human.killed, 2);
  return credited;
}

// The entries of want are matched to kSeriesTeamNames by position, so pass them in library order,
// as expect_series_credited() returns them.
void expect_classic_table_shows(const ComputerSeriesDesktop& desktop,
                                const std::vector<CreditedStatistics>& want) {
  ASSERT_EQ(want.size(), kSeriesTeamNames.size());
  for (std::size_t t = 0; t < want.size(); ++t) {
    const std::string_view name = kSeriesTeamNames[t];
    SCOPED_TRACE(name);
    EXPECT_EQ(desktop.classic_cell(name, "Played"), std::to_string(want[t].played));
    EXPECT_EQ(desktop.classic_cell(name, "Won"), std::to_string(want[t].won));
    EXPECT_EQ(desktop.classic_cell(name, "Lost"), std::to_string(want[t].lost));
    EXPECT_EQ(desktop.classic_cell(name, "Points"), std::to_string(want[t].points));
  }
}

void expect_modern_statistics_show(const ComputerSeriesDesktop& desktop,
                                   const std::vector<CreditedStatistics>& want) {
  ASSERT_EQ(want.size(), kSeriesTeamNames.size());
  // Row keys use team ids that start at 1, so id 1 is compared with want[0].
  for (std::uint64_t id = 1; id <= want.size(); ++id) {
    const ui::AccessNode* row =
        desktop.harness().node(ui::widget_id_from_key_index(menu_teams::kTeamsStatRowKey, id));
    ASSERT_NE(row, nullptr) << id;
    const CreditedStatistics& credited = want[id - 1];
    const std::string text = ui_testkit::node_name(*row);
    EXPECT_NE(text.find(fmt::format("Played {}", credited.played)), std::string::npos) << text;
    EXPECT_NE(text.find(fmt::format("Won {}", credited.won)), std::string::npos) << text;
    EXPECT_NE(text.find(fmt::format("Lost {}", credited.lost)), std::string::npos) << text;
    EXPECT_NE(text.find(fmt::format("Points {}", credited.points)), std::string::npos) << text;
  }
}

}  // namespace zk::frontend_root::testing
