// The modern menu's Results section as a player sees it, drawn through the menu root with reduced
// motion over the section's desktop double (the fixture series of three rounds of Reds and Blues),
// rendered under Xvfb and read back at 1280 x 800: the round outcome with "What next?", the full
// report's Teams and Awards tabs, a won mission's card after its progress save failed and the host's
// network rounds panel between the rounds of a network series; and the
// round outcome as the program shows it after a real match on the fixture game folder, started from
// the Play screen with two teams of one tumbet and ended by the team in turn giving up; and after a
// first-to-two series of such rounds, the full report's Teams, Tumbets, Awards and Supplies tabs
// over the whole game and the original-style statistics view of the same series, all from one
// desktop; and a series of two rounds with different start orders, each round's in-match menu and
// round outcome, whose team colours agree. The
// pictures are compared with their committed references in pelmora/tests/data; after a change of
// the section's painting, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped.
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gl_fixture.h"
#include "hotseat_fixture.h"
#include "picture_check.h"
#include "results_test_desktop.h"
#include "shell_arrangement.h"
#include "zk/app/app_state.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_settings/comfort_display.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results/network_rounds_page.h"
#include "zk/menu_results/results_page.h"
#include "zk/menu_results/round_outcome_page.h"
#include "zk/menu_results_report/results_report.h"
#include "zk/preferences/menu_record.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"

namespace zk::pelmora_menu_results {
namespace {

using menu::MenuScreen;

// The Results screen over the section's double; every other screen has no page here.
class ResultsPages final : public menu::MenuScreenPages {
 public:
  ResultsPages(menu_results::ResultsDesktop& desktop, menu_results::ResultsMenuState& results)
      : desktop_(desktop), results_(results) {}
  bool screen_page(menu::MenuState& state, menu::MenuFrame& frame, const ui::Rect& content,
                   MenuScreen screen) override {
    if (screen != MenuScreen::Results) return false;
    menu_results::results_page(desktop_, results_, state, frame, content);
    return true;
  }
  void modal(menu::MenuState&, menu::MenuFrame&, const ui::Rect&, menu::HubModal) override {}

 private:
  menu_results::ResultsDesktop& desktop_;
  menu_results::ResultsMenuState& results_;
};

class MenuResultsImageTest : public pelmora_pictures::PictureTest {
 protected:
  MenuResultsImageTest() : pelmora_pictures::PictureTest(kWidth, kHeight) {}

  std::vector<std::uint8_t> picture() {
    menu::MenuState state = menu::new_menu_state(menu::menu_start_from("hub"));
    state.reduced_motion = true;
    const menu::MenuDesktopView view{
        .game_data_open = true,
        .shell_at_home = false,
        .pages = &pages_,
        .player_name = "Ann",
        .player_nation = 14,
        .results_to_show = menu_results::results_page_kind(desktop_).has_value()};
    auto harness = picture_harness([&](ui::Ui& ui) { (void)menu::menu_root_frame(state, view, ui); });
    for (int i = 0; i < 4; ++i) pelmora_pictures::apply_frame_textures(*renderer_, harness->frame());
    return draw_output(harness->frame());
  }

  static constexpr std::uint32_t kWidth = 1280;
  static constexpr std::uint32_t kHeight = 800;
  menu_results::testing::FakeResultsDesktop desktop_;
  menu_results::ResultsMenuState results_;
  ResultsPages pages_{desktop_, results_};
};

TEST_F(MenuResultsImageTest, TheRoundOutcomeWithWhatNext) {
  if (!surface_ready()) return;
  results_.seed_text = "12345";
  pelmora_pictures::check_picture("menu_results_outcome.png", kWidth, kHeight, picture());
}

TEST_F(MenuResultsImageTest, TheFullReportsTeamsAndAwardsTabs) {
  if (!surface_ready()) return;
  results_.full_report = {true, {77, 3}, 0.0};
  results_.report.tab = 0;
  pelmora_pictures::check_picture("menu_results_report_teams.png", kWidth, kHeight, picture());
  results_.report.tab = 2;
  pelmora_pictures::check_picture("menu_results_report_awards.png", kWidth, kHeight, picture());
}

TEST_F(MenuResultsImageTest, AWonMissionsCardAfterItsSaveFailed) {
  if (!surface_ready()) return;
  desktop_.mission = menu_results::MissionResultFacts{menu_results::kMissionWon,
                                                      true,
                                                      18,
                                                      17,
                                                      menu_results::ProgressSave::Failed,
                                                      true,
                                                      "The mission progress could not be written.",
                                                      false};
  pelmora_pictures::check_picture("menu_results_mission.png", kWidth, kHeight, picture());
}

// The network rounds panel of the host between the rounds of a series: two teams tied on most
// wins, one whose wins this machine missed, a chat, and settings the host changed but has not
// applied yet.
TEST_F(MenuResultsImageTest, TheNetworkRoundsPanelOfTheHost) {
  if (!surface_ready()) return;
  desktop_.page = menu_results::kShellMultiplayerPage;
  desktop_.session = menu_results::OnlineSessionState::Lobby;
  menu_results::NetworkRoundsFacts facts;
  facts.lobby.is_host = true;
  facts.lobby.ready_allowed = true;
  facts.lobby.own_ready = true;
  facts.lobby.setup_changed = true;
  facts.lobby.shared_replay_available = true;
  facts.lobby.chat_lines = {{"Ann: Good game!", "", true, net::ChatKind::Say},
                            {"Bob: One more, then I must go.", "", false, net::ChatKind::Say}};
  facts.roster = {{"The Reds", 0, 2}, {"Blue Berets", 0, 2}, {"Greens", 0, std::nullopt}, {"Yellows", 0, 0}};
  facts.series = menu_results_report::SeriesSummary{.wins_needed = 3, .rounds_played = 4};
  desktop_.rounds = std::move(facts);
  desktop_.chat_text = "Ready when you are";
  pelmora_pictures::check_picture("menu_network_rounds.png", kWidth, kHeight, picture());
}

// The host's panel once the member left between the rounds: Go! is grey and the line under the
// status says what it waits for.
TEST_F(MenuResultsImageTest, TheNetworkRoundsPanelOfAHostWhoseMemberLeft) {
  if (!surface_ready()) return;
  desktop_.page = menu_results::kShellMultiplayerPage;
  desktop_.session = menu_results::OnlineSessionState::Lobby;
  menu_results::NetworkRoundsFacts facts;
  facts.lobby.is_host = true;
  facts.lobby.ready_allowed = true;
  facts.lobby.own_ready = true;
  facts.lobby.start_blocker = "Waiting for another player to join.";
  facts.lobby.chat_lines = {{"Bob: Sorry, I must go now.", "", false, net::ChatKind::Say}};
  facts.roster = {{"The Reds", 0, 1}, {"Blue Berets", 0, 0}};
  facts.series = menu_results_report::SeriesSummary{.wins_needed = 2, .rounds_played = 1};
  desktop_.rounds = std::move(facts);
  pelmora_pictures::check_picture("menu_network_rounds_member_left.png", kWidth, kHeight, picture());
}

// The joiner's panel once the series is decided: the winner's sentence wraps inside the victories
// panel and a long status sentence fits the bottom bar, neither cut off.
TEST_F(MenuResultsImageTest, TheNetworkRoundsPanelOfAJoinerOnceTheSeriesIsWon) {
  if (!surface_ready()) return;
  desktop_.page = menu_results::kShellMultiplayerPage;
  desktop_.session = menu_results::OnlineSessionState::Lobby;
  menu_results::NetworkRoundsFacts facts;
  facts.lobby.ready_allowed = true;
  facts.roster = {{"The Magnificent Blue Berets", 0, 3}, {"The Reds", 0, 1}};
  facts.series = menu_results_report::SeriesSummary{
      .winner = std::string("The Magnificent Blue Berets"), .wins_needed = 3, .rounds_played = 4};
  facts.status_message =
      "The Magnificent Blue Berets won the series. The host can start a new series with the same "
      "teams, or change the setup first; everyone confirms it again.";
  desktop_.rounds = std::move(facts);
  pelmora_pictures::check_picture("menu_network_rounds_series_won.png", kWidth, kHeight, picture());
}

// The program's desktop with the root frame installed over its own local match flow, on the fixture
// game folder and a fake 60 Hz clock; the menu stands still (reduced motion, no live background).
class MenuResultsAfterAMatch : public pelmora_pictures::PictureTest {
 protected:
  MenuResultsAfterAMatch() : pelmora_pictures::PictureTest(kWidth, kHeight), d_(4) {}
  void SetUp() override {
    pelmora_pictures::PictureTest::SetUp();
    if (!surface_ready()) return;
    ASSERT_TRUE(
        d_.desktop->choose_retained_pool_teams(d_.pool_service, shell::PoolSlots{-1, -1, -1, -1, -1, -1}));
    d_.store_seed(0);
    {
      preferences::MenuPreferences changed = d_.desktop->menu_preferences();
      changed.live = false;
      d_.desktop->change_menu_preferences(changed);
    }
    shell::testing::arrange_comfort_display(*d_.desktop).comfort.reduced_motion = 1;
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings = d_.hotseat.settings;
    flow_->state().settings.tumbet_counts = {1, 1, 0, 0, 0, 0};
    flow_->state().seed = d_.hotseat.seed;
    frontend_root::install_frontend_root(
        *d_.desktop,
        frontend_root::RootFrameParts{.match_host = desktop_match::hosted_match(std::nullopt, flow_),
                                      .local_match = flow_});
    harness_ = picture_harness(nullptr);
    harness_->set_app(d_.desktop.get());
  }
  const ui::FrameOutput& frame() {
    clock_.advance_frame();
    const ui::FrameOutput& output = harness_->frame();
    pelmora_pictures::apply_frame_textures(*renderer_, output);
    return output;
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) (void)frame();
  }
  void key(ui::Key k) {
    harness_->key(k);
    frames(2);
  }
  void click_node(const ui::AccessNode* target, std::string_view what) {
    ASSERT_TRUE(target != nullptr && target->bounds.has_value()) << what;
    const auto& b = *target->bounds;
    harness_->click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
    frames(3);
  }
  // From the Play screen two teams of one tumbet start the battle.
  void start_battle() {
    frames(3);
    ASSERT_EQ(menu::menu_top(d_.desktop->menu()), MenuScreen::Play);
    for (int added = 0; added < 2; ++added) {
      ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Add team"));
      frames(2);
      key(ui::Key::Enter);
    }
    key(ui::Key::F1);
    key(ui::Key::Enter);
    ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Match) << d_.desktop->page_fields().status_line;
  }
  // The team in turn gives up until the round is recorded.
  void play_round() {
    for (int i = 0; i < 20'000 && d_.desktop->page() == shell::ShellPage::Match; ++i) {
      if (i % 30 == 29 && d_.desktop->match_runtime() != nullptr) {
        (void)d_.desktop->match_runtime()->submit_gameplay_action(
            runtime::GameplayAction{runtime::GameplayKind::kSurrender, 0, 0, {}});
      }
      (void)frame();
    }
    ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Results) << d_.desktop->page_fields().status_line;
    frames(20);
  }

  static constexpr std::uint32_t kWidth = 1280;
  static constexpr std::uint32_t kHeight = 800;
  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(MenuResultsAfterAMatch, TheRoundOutcomeOfAPlayedMatch) {
  if (!surface_ready()) return;
  start_battle();
  play_round();
  ASSERT_EQ(menu::menu_top(d_.desktop->menu()), MenuScreen::Results);
  ASSERT_NE(harness_->node(ui::widget_id_from_key(menu_results::kOutcomeKey)), nullptr);
  pelmora_pictures::check_picture("menu_results_after_match.png", kWidth, kHeight, draw_output(frame()));
}

// A first-to-two series of surrenders played to its end, then, over the same desktop, the modern
// report's Teams, Tumbets and Awards tabs over the whole game and its Supplies tab, and the
// original-style statistics view of the same series.
TEST_F(MenuResultsAfterAMatch, TheReportAndSuppliesOfADecidedSeries) {
  if (!surface_ready()) return;
  flow_->state().settings.victories_required = 2;
  start_battle();
  const auto decided = [&] {
    const auto& series = d_.desktop->shell().app->state().series;
    return series && app::series_outcome(*series).decided;
  };
  for (int round = 1; round <= 3; ++round) {
    play_round();
    if (HasFatalFailure() || decided()) break;
    click_node(harness_->node(ui::widget_id_from_key(menu_results::kNextKey)), "Next round");
    ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Match) << d_.desktop->page_fields().status_line;
  }
  ASSERT_TRUE(decided());

  click_node(harness_->node(ui::widget_id_from_key(menu_results::kReportKey)), "Full report");
  click_node(harness_->node(
                 ui::widget_id_with_index(ui::widget_id_from_key(menu_results_report::kReportScopeKey), 1)),
             "Whole game");
  frames(10);
  pelmora_pictures::check_picture("series_report_teams.png", kWidth, kHeight, draw_output(frame()));
  for (const auto& [tab, name] :
       {std::pair{"Tumbets", "series_report_tumbets.png"}, std::pair{"Awards", "series_report_awards.png"},
        std::pair{"Supplies", "series_report_supplies.png"}}) {
    ASSERT_TRUE(harness_->click_node(ui::Role::RadioButton, tab)) << tab;
    frames(10);
    pelmora_pictures::check_picture(name, kWidth, kHeight, draw_output(frame()));
  }

  // The same results drawn by the original-style front end.
  d_.desktop->set_modern_menu(false);
  frames(10);
  if (harness_->find_node(ui::Role::Button, "Statistics and rematch options") != nullptr) {
    ASSERT_TRUE(harness_->click_node(ui::Role::Button, "Statistics and rematch options"));
    frames(10);
  }
  pelmora_pictures::check_picture("series_original_statistics.png", kWidth, kHeight, draw_output(frame()));
}

// A series of two rounds whose start orders differ, round 2 started with a typed seed: in each
// round the match with its in-match menu open (the match bar's health bars and the menu's round
// victories) and then the round outcome show every team in one colour, its colour in that round's
// match.
TEST_F(MenuResultsAfterAMatch, TheTeamColoursOfTwoRoundsWithDifferentStartOrders) {
  if (!surface_ready()) return;
  start_battle();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 20'000 && d_.desktop->match_runtime() != nullptr &&
                    !d_.desktop->match_runtime()->local_control_view();
         ++i)
      (void)frame();
    key(ui::Key::Escape);
    frames(40);
    ASSERT_TRUE(d_.desktop->match_menu_open());
    pelmora_pictures::check_picture(fmt::format("series_colours_round{}_match.png", round), kWidth, kHeight,
                                    draw_output(frame()));
    key(ui::Key::Escape);
    frames(40);
    play_round();
    if (HasFatalFailure()) return;
    pelmora_pictures::check_picture(fmt::format("series_colours_round{}_results.png", round), kWidth, kHeight,
                                    draw_output(frame()));
    if (round == 2) break;
    click_node(harness_->node(ui::widget_id_from_key(menu_results::kSeedFieldKey)), "the seed field");
    harness_->push(ui::InputEvent{.kind = ui::EventKind::Text, .text = "1"});
    frames(2);
    click_node(harness_->node(ui::widget_id_from_key(menu_results::kUseSeedKey)), "Use seed");
    ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Match) << d_.desktop->page_fields().status_line;
  }
}

}  // namespace
}  // namespace zk::pelmora_menu_results
