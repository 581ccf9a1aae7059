// The modern Results screen end to end, headless through the UI test kit over the real desktop with
// the root frame installed as the program installs it, on the fixture game folder and a fake 60 Hz
// clock. From the Title the hub's Play card opens the Play screen, two teams of one tumbet each are
// added and the battle starts; each round is played to its end by the team in turn giving up. The
// finished round lands on the round outcome with "What next?": "Use seed" with 12345 prepares the
// rematch with exactly that seed, "Next round" the series' next round; Full report opens its tabs
// over the three retained rounds; Back to setup returns to the Play screen. With the modern menu off
// the results stay original-style.
//
// A follow-up round carries the surviving inventories over through the round series, which comes
// later: the continuing walk runs on a flow whose carry-over keeps the setup's stock, and over the
// desktop's own flow the continuation is refused with its sentence while the results stay.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hotseat_fixture.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/app/app_state.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/match_start.h"
#include "zk/hotseat/round_end_flow.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results/round_outcome_page.h"
#include "zk/menu_results_report/results_report.h"
#include "zk/results_controls/results_control_state.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/round_outcome.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/setup_rules.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using shell::ShellPage;
using ui::Key;
using ui::Role;

constexpr int kRoundFrameLimit = 20'000;

// The round series' carry-over, in the test only: the next round starts with the stock the setup
// gives, as a new match would.
class KeptStock final : public shell::InventoryCarryOver {
 public:
  [[nodiscard]] std::expected<shell::TeamInventories, std::string> carry_over_inventories(
      const shell::TeamInventories& current, std::span<const shell::SetupTeamEntry> /*teams*/,
      const formats::TeamPool& /*pool*/, const shell::PoolSlots& /*slots*/,
      const app::RetainedRound& /*last_round*/) const override {
    return current;
  }
};

// The flow's services with that carry-over, on the test's clock.
class CarryingServices final : public hotseat::HotseatServices {
 public:
  explicit CarryingServices(const runtime::MonotonicClock* clock) : clock_(clock) {}
  [[nodiscard]] runtime::MatchServices match_services() override {
    runtime::MatchServices services = HotseatServices::match_services();
    services.clock = clock_;
    return services;
  }
  [[nodiscard]] std::shared_ptr<const shell::InventoryCarryOver> inventory_carry_over() const override {
    return kept_;
  }

 private:
  const runtime::MonotonicClock* clock_;
  std::shared_ptr<const KeptStock> kept_ = std::make_shared<const KeptStock>();
};

class ResultsWalk : public ::testing::Test {
 protected:
  ResultsWalk() : d_(4) {}
  // The desktop's own flow, or one whose follow-up rounds carry the stock over.
  void walk_on(bool carrying) {
    ASSERT_TRUE(shell::apply_imported_team_pool(d_.desktop->shell(), d_.pool_service,
                                                shell::PoolSlots{-1, -1, -1, -1, -1, -1}));
    d_.store_seed(0);
    flow_ = carrying ? std::make_shared<hotseat::LocalMatchFlow>(std::make_unique<CarryingServices>(&clock_))
                     : desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings = d_.hotseat.settings;
    flow_->state().settings.tumbet_counts = {1, 1, 0, 0, 0, 0};
    // A long series, so that three rounds never decide it.
    flow_->state().settings.victories_required = 9;
    flow_->state().seed = d_.hotseat.seed;
    install_frontend_root(
        *d_.desktop, RootFrameParts{.match_host = hosted_match(std::nullopt, flow_), .local_match = flow_});
    harness_.set_app(d_.desktop.get());
  }

  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock_.advance_frame();
      harness_.frame();
    }
  }
  void key(Key k, int after = 3) {
    harness_.key(k);
    frames(after);
  }
  [[nodiscard]] const ui::AccessNode* node(std::string_view key) const {
    return harness_.node(ui::widget_id_from_key(key));
  }
  [[nodiscard]] std::string name_of(std::string_view key) const {
    const ui::AccessNode* found = node(key);
    return found == nullptr ? std::string("<none>") : ui_testkit::node_name(*found);
  }
  void click(const ui::AccessNode* target, std::string_view what) {
    ASSERT_NE(target, nullptr) << what;
    ASSERT_TRUE(target->bounds.has_value()) << what;
    const std::array<double, 4> b = *target->bounds;
    harness_.click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
    frames(3);
  }
  void click_key(std::string_view key) { click(node(key), key); }
  [[nodiscard]] menu::MenuScreen top() const { return menu::menu_top(d_.desktop->menu()); }
  [[nodiscard]] const app::RoundSeries* series() const {
    const auto& series = d_.desktop->shell().app->state().series;
    return series ? &*series : nullptr;
  }

  // From the Title through the hub's Play card to the Play screen, where two teams are added and the
  // battle starts.
  void start_from_the_title() {
    while (d_.desktop->page() != ShellPage::Home) {
      const ShellPage before = d_.desktop->page();
      d_.desktop->leave_current_page();
      ASSERT_NE(d_.desktop->page(), before);
    }
    frames(5);
    ASSERT_EQ(top(), menu::MenuScreen::Title);
    key(Key::Enter, 40);
    if (top() == menu::MenuScreen::ControlsChoice) key(Key::Escape, 40);
    ASSERT_EQ(top(), menu::MenuScreen::Home);
    click(harness_.node(ui::widget_id_from_key_pair("menu-hub-card", "Play")), "the hub's Play card");
    frames(5);
    ASSERT_EQ(d_.desktop->page(), ShellPage::Setup) << d_.desktop->page_fields().status_line;
    ASSERT_EQ(top(), menu::MenuScreen::Play);
    for (int added = 0; added < 2; ++added) {
      ASSERT_TRUE(harness_.click_node(Role::Button, "Add team"));
      frames(2);
      key(Key::Enter, 2);
    }
    ASSERT_EQ(d_.desktop->shell().pool_slots, (shell::PoolSlots{0, 1, -1, -1, -1, -1}));
    key(Key::F1);
    ASSERT_NE(harness_.find_node(Role::Button, "Start battle"), nullptr) << "the ready check";
    key(Key::Enter);
    ASSERT_EQ(d_.desktop->page(), ShellPage::Match) << d_.desktop->page_fields().status_line;
  }

  // Plays the running match until its round is recorded: the team in turn gives up, after the first
  // turn's tumbet fired its weapon when `fire_first`.
  void play_round(bool fire_first = false) {
    ASSERT_EQ(d_.desktop->page(), ShellPage::Match) << d_.desktop->page_fields().status_line;
    const auto act = [&](runtime::GameplayKind kind) {
      (void)d_.desktop->match_runtime()->submit_gameplay_action(runtime::GameplayAction{kind, 0, 0, {}});
    };
    const int give_up_from = fire_first ? 1200 : 0;
    for (int i = 0; i < kRoundFrameLimit && d_.desktop->page() == ShellPage::Match; ++i) {
      if (fire_first && i == 300) act(runtime::GameplayKind::kStartCharge);
      if (fire_first && i == 325) act(runtime::GameplayKind::kReleaseCharge);
      if (i >= give_up_from && i % 30 == 29 && d_.desktop->match_runtime() != nullptr) {
        (void)d_.desktop->match_runtime()->submit_gameplay_action(
            runtime::GameplayAction{runtime::GameplayKind::kSurrender, 0, 0, {}});
      }
      frames(1);
    }
    ASSERT_EQ(d_.desktop->page(), ShellPage::Results) << d_.desktop->page_fields().status_line;
    frames(3);
  }

  // The round outcome shows the finished round: its title names the winning team, its rows every
  // team with its health and round wins.
  void expect_round_outcome(std::size_t rounds) {
    ASSERT_EQ(top(), menu::MenuScreen::Results);
    const runtime::RoundOutcome* outcome = shell::round_outcome(d_.desktop->match_fields());
    ASSERT_NE(outcome, nullptr);
    ASSERT_EQ(outcome->kind, runtime::OutcomeKind::kWin);
    const std::string winner =
        *outcome->winning_team == d_.desktop->shell().app->setup_draft().teams[0].team_id.value ? "Team 1"
                                                                                                : "Team 2";
    EXPECT_EQ(name_of(menu_results::kOutcomeKey), winner + " wins!");
    ASSERT_NE(node(menu_results::kNextKey), nullptr);
    EXPECT_EQ(name_of(menu_results::kBackKey), "Back to setup");
    ASSERT_NE(series(), nullptr);
    EXPECT_EQ(series()->rounds.size(), rounds);
    // One row a team, with its round wins; the winner's row says so.
    int winners = 0;
    std::int32_t wins = 0;
    for (std::size_t i = 0; i < 2; ++i) {
      const ui::AccessNode* row = harness_.node(ui::widget_id_from_key_index(menu_results::kTeamRowKey, i));
      ASSERT_NE(row, nullptr) << "row " << i;
      const std::string label = ui_testkit::node_name(*row);
      EXPECT_TRUE(label.starts_with("Team ")) << label;
      const std::size_t at = label.find(" round wins");
      ASSERT_NE(at, std::string::npos) << label;
      const std::size_t from = label.rfind(", ", at) + 2;
      wins += std::stoi(label.substr(from, at - from));
      if (label.ends_with(", winner")) {
        ++winners;
        EXPECT_TRUE(label.starts_with(winner + ", ")) << label;
      }
    }
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(wins, static_cast<std::int32_t>(rounds)) << "every round was won by one team";
    EXPECT_EQ(harness_.find_node(Role::Button, "Statistics and rematch options"), nullptr)
        << "the original-style results are not drawn";
  }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  ui_testkit::UiHarness harness_{nullptr, ui::Vec2{1280.0F, 800.0F}};
};

TEST_F(ResultsWalk, AFinishedRoundLandsOnTheRoundOutcomeAndItsChoicesContinueTheSeries) {
  walk_on(true);
  start_from_the_title();
  play_round();
  expect_round_outcome(1);

  // Rematch with a typed seed: the next match is prepared with exactly that seed.
  click_key(menu_results::kSeedFieldKey);
  ASSERT_NE(series(), nullptr) << "after the field click";
  harness_.push(ui::InputEvent{.kind = ui::EventKind::Text, .text = "12345"});
  frames(2);
  ASSERT_NE(series(), nullptr) << "after typing";
  click_key(menu_results::kUseSeedKey);
  ASSERT_EQ(d_.desktop->page(), ShellPage::Match) << d_.desktop->page_fields().status_line;
  ASSERT_TRUE(d_.desktop->shell().app->state().session.has_value());
  EXPECT_EQ(d_.desktop->shell().app->state().session->resolved_seed, 12345U);
  play_round();
  expect_round_outcome(2);
  EXPECT_EQ(series()->rounds.back().resolved_seed, 12345U);

  // The next round of the series.
  click_key(menu_results::kNextKey);
  ASSERT_EQ(d_.desktop->page(), ShellPage::Match) << d_.desktop->page_fields().status_line;
  play_round();
  expect_round_outcome(3);

  // Full report opens over the outcome with its tabs. The round series does not provide its
  // statistics yet, so the Teams table is empty; the Rounds table lists the three rounds.
  click_key(menu_results::kReportKey);
  EXPECT_EQ(node(menu_results::kOutcomeKey), nullptr) << "the report stands in place of the outcome";
  for (const std::string_view tab : {"Teams", "Tumbets", "Awards", "Rounds"}) {
    ASSERT_NE(harness_.find_node(Role::RadioButton, tab), nullptr) << tab;
  }
  EXPECT_EQ(harness_.find_node(Role::RadioButton, "Supplies"), nullptr);
  EXPECT_EQ(harness_.node(ui::widget_id_from_key_index(menu_results_report::kReportRowKey, 0)), nullptr);
  ASSERT_TRUE(harness_.click_node(Role::RadioButton, "Rounds"));
  frames(3);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(harness_.node(ui::widget_id_from_key_index(menu_results_report::kReportRowKey, i)), nullptr)
        << "round " << i + 1;
  }
  EXPECT_EQ(harness_.node(ui::widget_id_from_key_index(menu_results_report::kReportRowKey, 3)), nullptr);
  for (const std::string_view tab : {"Awards", "Tumbets", "Teams"}) {
    ASSERT_TRUE(harness_.click_node(Role::RadioButton, tab)) << tab;
    frames(3);
  }
  // Back closes the report; the outcome shows again.
  key(Key::Escape);
  EXPECT_EQ(d_.desktop->page(), ShellPage::Results);
  ASSERT_NE(node(menu_results::kOutcomeKey), nullptr);

  // Back to setup returns to the Play screen.
  click_key(menu_results::kBackKey);
  frames(3);
  EXPECT_EQ(d_.desktop->page(), ShellPage::Setup) << d_.desktop->page_fields().status_line;
  EXPECT_EQ(top(), menu::MenuScreen::Play);
}

// Over the desktop's own flow the round series cannot carry the inventories over yet: Next round is
// refused with its sentence, which the outcome page shows, and the series keeps its one round.
TEST_F(ResultsWalk, WithoutTheSeriesCarryOverTheNextRoundIsRefusedAndTheResultsStay) {
  walk_on(false);
  start_from_the_title();
  play_round(true);
  expect_round_outcome(1);
  const std::optional<results_controls::RoundKey> owner = hotseat::finished_round_owner(*d_.desktop);
  ASSERT_TRUE(owner.has_value());
  click_key(menu_results::kNextKey);
  EXPECT_EQ(d_.desktop->page(), ShellPage::Results);
  EXPECT_EQ(d_.desktop->page_fields().status_line, hotseat::kNoRoundHistoryText);
  const results_controls::ResultsControlState control =
      results_controls::load_results_control(harness_.context(), *owner);
  const auto* failed = std::get_if<results_controls::phases::NextRoundFailed>(&control.phase);
  ASSERT_NE(failed, nullptr) << "the refusal is the control's failure";
  EXPECT_EQ(failed->message, hotseat::kNoRoundHistoryText);
  EXPECT_EQ(series()->rounds.size(), 1U);
  // The continuation may be asked for again.
  const ui::AccessNode* next = node(menu_results::kNextKey);
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(next->disabled);

  // The Rounds tab's "Watch last action" replays the match's last action behind its replay owner;
  // while the replay plays the Results section shows nothing and the match is shown instead.
  click_key(menu_results::kReportKey);
  ASSERT_TRUE(harness_.click_node(Role::RadioButton, "Rounds"));
  frames(3);
  const ui::AccessNode* watch = harness_.find_node(Role::Button, "Watch last action");
  ASSERT_NE(watch, nullptr);
  ASSERT_FALSE(watch->disabled) << "the finished match's last action can be replayed";
  click(watch, "Watch last action");
  frames(3);
  const auto* owner_runtime = dynamic_cast<action_replay::ActionReplayOwner*>(d_.desktop->match_runtime());
  ASSERT_NE(owner_runtime, nullptr);
  const std::shared_ptr<const runtime::ActionReplayStatus> replay = owner_runtime->action_replay_state();
  ASSERT_NE(replay, nullptr);
  EXPECT_TRUE(replay->replay_open || replay->preparing) << d_.desktop->match_fields().hotseat_action_status;
  EXPECT_EQ(harness_.find_node(Role::RadioButton, "Rounds"), nullptr) << "the section shows nothing";
  EXPECT_EQ(d_.desktop->page(), ShellPage::Results);
}

TEST_F(ResultsWalk, WithTheModernMenuOffTheResultsStayOriginalStyle) {
  walk_on(false);
  start_from_the_title();
  d_.desktop->set_modern_menu(false);
  play_round();
  EXPECT_EQ(top(), menu::MenuScreen::Play) << "the menu does not take the Results page";
  EXPECT_EQ(node(menu_results::kOutcomeKey), nullptr);
  EXPECT_TRUE(harness_.find_node(Role::ListBox, "Between-round teams") != nullptr ||
              harness_.find_node(Role::Button, "Statistics and rematch options") != nullptr)
      << "the original-style results";
}

}  // namespace
}  // namespace zk::frontend_root
