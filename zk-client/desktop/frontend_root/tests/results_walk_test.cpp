// The modern Results screen end to end, headless through the UI test kit over the real desktop with
// the root frame installed as the program installs it, on the fixture game folder and a fake 60 Hz
// clock. From the Title the hub's Play card opens the Play screen, two teams of one tumbet each are
// added and the battle starts; each round is played to its end by the team in turn giving up. The
// finished round lands on the round outcome with "What next?": "Use seed" with 12345 prepares the
// rematch with exactly that seed, "Next round" the series' next round with the stock each team kept;
// Full report opens its tabs over the three retained rounds, whose rows are the ones the match's
// statistics collected; Back to setup returns to the Play screen. A first-to-two series played by
// surrenders ends decided, with the standings and awards of a table written here from what the
// surrenders do, and its refusals (a decided series, a malformed seed, a retained inventory that no
// longer fits the slots, a selection that names one team twice) each show their sentence and leave
// the series as it was. A second first-to-two series is played by a committed round script whose
// first turn throws a Grenade at the thrower's own feet: its rows, standings and awards match a
// table written here from the script's hits. With the modern menu off the results stay original-style and
// play the same series through "Start next round".
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "folder_panel_arrangement.h"
#include "hotseat_fixture.h"
#include "runtime_test_support.h"
#include "shell_arrangement.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/app/app_state.h"
#include "zk/base/bytes.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/engine/match_engine.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/match_start.h"
#include "zk/hotseat/round_end_flow.h"
#include "zk/hotseat/team_statistics.h"
#include "zk/match_menu_modern/modern_match_cards.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_play/play_page.h"
#include "zk/menu_results/round_outcome_page.h"
#include "zk/menu_results_report/results_report.h"
#include "zk/results_controls/results_control_state.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/round_outcome.h"
#include "zk/runtime/turn_hud.h"
#include "zk/settings_file/temporary_sibling.h"
#include "zk/shell/app_model.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/setup_rules.h"
#include "zk/shell/shell_state.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using shell::ShellPage;
using ui::Key;
using ui::Role;

constexpr int kRoundFrameLimit = 20'000;

class ResultsWalk : public ::testing::Test {
 protected:
  ResultsWalk() : d_(4) {}
  // The desktop's own flow; a long series unless `victories` says otherwise, so that three rounds
  // never decide it.
  void walk_on(std::uint8_t victories = 9) {
    ASSERT_TRUE(
        d_.desktop->choose_retained_pool_teams(d_.pool_service, shell::PoolSlots{-1, -1, -1, -1, -1, -1}));
    d_.store_seed(0);
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings = d_.hotseat.settings;
    flow_->state().settings.tumbet_counts = {1, 1, 0, 0, 0, 0};
    flow_->state().settings.victories_required = victories;
    flow_->state().seed = d_.hotseat.seed;
    install_frontend_root(
        *d_.desktop,
        RootFrameParts{.match_host = desktop_match::hosted_match(std::nullopt, flow_), .local_match = flow_});
    harness_.set_app(d_.desktop.get());
  }

  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock_.advance_frame();
      harness_.frame();
    }
  }
  // Frames until the data job slot is empty; its worker is a real thread, so the wait is bounded in
  // time.
  void until_jobs_done() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!d_.desktop->data().slot.empty() && std::chrono::steady_clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    frames(3);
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

  // Whether a node of the page shows `text` as its name, label or value.
  [[nodiscard]] bool text_shown(std::string_view text) const {
    for (const auto& [id, found] : harness_.tree().nodes) {
      if (found.label == text || found.value == text || ui_testkit::node_name(found) == text) return true;
    }
    return false;
  }
  // The accessible label of the report's row `i`, or "<none>".
  [[nodiscard]] std::string report_row(std::size_t i) const {
    const ui::AccessNode* row =
        harness_.node(ui::widget_id_from_key_index(menu_results_report::kReportRowKey, i));
    return row == nullptr ? std::string("<none>") : ui_testkit::node_name(*row);
  }
  // The application model with its round series replaced, as a damaged history would leave it.
  void replace_series(const app::RoundSeries& series) {
    app::AppState state = d_.desktop->shell().app->state();
    state.series = series;
    shell::testing::arrange_shell(*d_.desktop).app =
        shell::AppModelHandle(shell::new_app_model(std::move(state)));
  }
  [[nodiscard]] std::uint64_t team_id(std::size_t index) const {
    return d_.desktop->shell().app->setup_draft().teams[index].team_id.value;
  }
  // The finished round's winner as the match reports it.
  [[nodiscard]] std::uint64_t round_winner() const {
    const runtime::RoundOutcome* outcome = shell::round_outcome(d_.desktop->match_fields());
    EXPECT_TRUE(outcome != nullptr && outcome->winning_team.has_value());
    return outcome != nullptr ? outcome->winning_team.value_or(0) : 0;
  }
  // The retained round keeps the report rows and tumbet statistics that the finished match's
  // collectors give.
  void expect_rows_from_the_collectors() const {
    ASSERT_NE(series(), nullptr);
    ASSERT_FALSE(series()->rounds.empty());
    const app::RetainedRound& last = series()->rounds.back();
    runtime::MatchRuntime* match = d_.desktop->match_runtime();
    ASSERT_NE(match, nullptr);
    const std::shared_ptr<const runtime::RoundReport> report = match->round_results();
    const std::shared_ptr<const runtime::RoundStatistics> statistics = match->round_statistics();
    ASSERT_NE(report, nullptr) << "the collectors answer once the match is over";
    ASSERT_NE(statistics, nullptr);
    // The series keeps them in the session's team order.
    ASSERT_TRUE(last.report.has_value());
    EXPECT_EQ(last.report->time_known, report->time_known);
    EXPECT_EQ(last.report->time_seconds, report->time_seconds);
    EXPECT_EQ(by_team(last.report->rows), by_team(report->rows));
    ASSERT_EQ(last.report->rows.size(), 2U) << "one row a tumbet";
    ASSERT_TRUE(last.statistics.has_value());
    EXPECT_EQ(by_team(*last.statistics), by_team(*statistics));
  }
  template <typename Row>
  [[nodiscard]] static std::vector<Row> by_team(std::vector<Row> rows) {
    std::ranges::sort(rows, [](const Row& a, const Row& b) {
      return std::pair(a.team_id.value, a.member) < std::pair(b.team_id.value, b.member);
    });
    return rows;
  }

  // The swatch colours of the menus' team rows, by their index in the six team colours.
  static constexpr std::array<ui::Color32, 6> kSwatchColours{
      ui::Color32::rgba(232, 49, 63, 255),  ui::Color32::rgba(47, 127, 230, 255),
      ui::Color32::rgba(63, 178, 75, 255),  ui::Color32::rgba(232, 181, 31, 255),
      ui::Color32::rgba(162, 79, 224, 255), ui::Color32::rgba(34, 184, 184, 255)};
  // The colour index of the swatch painted inside `bounds` in the last frame, or -1: a filled
  // shape whose centre lies in the bounds and whose colour is one of the six.
  [[nodiscard]] int swatch_in(const std::array<double, 4>& bounds) const {
    for (const ui::ClippedShape& clipped : harness_.output().shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&clipped.shape.value);
      if (mesh == nullptr || mesh->mesh == nullptr || mesh->mesh->vertices.empty()) continue;
      const ui::Vertex& centre = mesh->mesh->vertices.front();
      if (centre.pos.x < bounds[0] || centre.pos.x > bounds[2] || centre.pos.y < bounds[1] ||
          centre.pos.y > bounds[3])
        continue;
      const auto found = std::ranges::find(kSwatchColours, centre.color);
      if (found != kSwatchColours.end()) return static_cast<int>(found - kSwatchColours.begin());
    }
    return -1;
  }
  // The team id named first in an accessible row label ("Team 1, health …", "Team 2: 1 round wins").
  [[nodiscard]] std::uint64_t team_named(std::string_view label) const {
    for (std::size_t t = 0; t < 2; ++t) {
      if (label.starts_with(fmt::format("Team {}", t + 1))) return team_id(t);
    }
    ADD_FAILURE() << "no team in " << label;
    return 0;
  }
  // The colour index of every team by the rows `key` of the last frame: team id to colour.
  [[nodiscard]] std::map<std::uint64_t, int> row_colours(std::string_view key) const {
    std::map<std::uint64_t, int> colours;
    for (std::size_t i = 0; i < 6; ++i) {
      const ui::AccessNode* row = harness_.node(ui::widget_id_from_key_index(key, i));
      if (row == nullptr || !row->bounds) break;
      colours[team_named(ui_testkit::node_name(*row))] = swatch_in(*row->bounds);
    }
    return colours;
  }
  // The colour index of every team in the running match: its team number less one, the palette of
  // its name and health bar in the match bar and over its tumbets.
  [[nodiscard]] std::map<std::uint64_t, int> match_colours() const {
    std::map<std::uint64_t, int> colours;
    auto* owner = dynamic_cast<action_replay::ActionReplayOwner*>(d_.desktop->match_runtime());
    EXPECT_NE(owner, nullptr);
    if (owner == nullptr) return colours;
    const auto& teams = owner->live().state().engine->configuration.teams;
    for (std::size_t k = 0; k < teams.size(); ++k) colours[teams[k].app_id] = static_cast<int>(k);
    return colours;
  }
  // Opens the in-match menu once the match can be played, reads its tally's swatches and closes
  // it again; empty while the series has no tally yet.
  [[nodiscard]] std::map<std::uint64_t, int> match_menu_colours() {
    auto* owner = dynamic_cast<action_replay::ActionReplayOwner*>(d_.desktop->match_runtime());
    EXPECT_NE(owner, nullptr);
    for (int i = 0; i < kRoundFrameLimit && owner != nullptr && !owner->local_control_view(); ++i) frames(1);
    key(Key::Escape, 40);
    EXPECT_TRUE(d_.desktop->match_menu_open());
    std::map<std::uint64_t, int> colours = row_colours(match_menu_modern::kWinsKey);
    key(Key::Escape, 40);
    EXPECT_FALSE(d_.desktop->match_menu_open());
    return colours;
  }

  // From the Title through the hub's Play card to the Play screen, where two teams are added and the
  // battle starts. With `through_teams` the hub's Teams card comes first, whose Teams screen reads
  // the saved team library into the run's working library.
  void start_from_the_title(bool through_teams = false) {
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
    if (through_teams) {
      click(harness_.node(ui::widget_id_from_key_pair("menu-hub-card", "Teams")), "the hub's Teams card");
      ASSERT_EQ(top(), menu::MenuScreen::Teams);
      until_jobs_done();
      ASSERT_TRUE(d_.desktop->team_editor().library_loaded) << d_.desktop->data().status_line();
      key(Key::Escape);
      ASSERT_EQ(top(), menu::MenuScreen::Home);
    }
    click(harness_.node(ui::widget_id_from_key_pair("menu-hub-card", "Play")), "the hub's Play card");
    frames(5);
    until_jobs_done();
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
  // The committed round script's table, written from the script: in round 1 the thrower's Grenade
  // takes kScriptedBlast from itself (the one number taken from the match, the blast's falloff on
  // that round's landscape), a shot that did damage; in round 2 the Grenade settles out of its own
  // reach, a shot without damage, so a miss. The other tumbet has nothing at all.
  struct TableRow {
    std::int32_t received, kills, damage, own_damage, shots, missed;
  };
  static constexpr std::int32_t kScriptedBlast = 11;
  // Per round: Team 1's tumbet, then Team 2's.
  static constexpr std::array<std::array<TableRow, 2>, 2> kScriptedTable{{
      {{{kScriptedBlast, 0, 0, kScriptedBlast, 1, 0}, {0, 0, 0, 0, 0, 0}}},
      {{{0, 0, 0, 0, 1, 1}, {0, 0, 0, 0, 0, 0}}},
  }};
  // The last retained round's winner and report rows against the script's table for `round`.
  void expect_the_scripted_table(std::size_t round) {
    EXPECT_EQ(round_winner(), team_id(0)) << "the team that begins wins";
    for (const app::RoundReportRow& row : series()->rounds.back().report->rows) {
      const TableRow& want = kScriptedTable[round][row.team_id.value == team_id(0) ? 0 : 1];
      EXPECT_EQ(row.columns[3], (app::StatColumn{1, want.received})) << row.name << ": damage received";
      EXPECT_EQ(row.columns[4], (app::StatColumn{1, want.kills})) << row.name << ": kills";
      EXPECT_EQ(row.columns[5], (app::StatColumn{1, want.damage})) << row.name << ": damage";
      EXPECT_EQ(row.columns[7], (app::StatColumn{1, want.own_damage})) << row.name << ": own damage";
      EXPECT_EQ(row.columns[9], (app::StatColumn{1, want.shots})) << row.name << ": shots";
      EXPECT_EQ(row.columns[10], (app::StatColumn{1, want.missed})) << row.name << ": missed";
    }
  }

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

  // Every weapon in stock from the first turn on, so that the first turn of a round can throw.
  void stock_every_weapon() {
    testkit::WeaponRows rows = testkit::playable_weapon_rows();
    for (auto& row : rows) {
      row[0] = 3;  // the stock
      row[1] = 0;  // the delay in turns
    }
    const std::vector<std::uint8_t> weapons = testkit::write_weapon_scheme(rows);
    ASSERT_TRUE(d_.desktop->choose_setup_weapons(base::Bytes(weapons)));
  }

  // Plays the running match by the committed round script until its round is recorded: the tumbet
  // of the first turn drops a Grenade with a one-second fuse at its own feet (a throw charged for
  // two ticks) and stays where it is; once the turn has passed, the other team gives up in its turn.
  void play_scripted_round() {
    ASSERT_EQ(d_.desktop->page(), ShellPage::Match) << d_.desktop->page_fields().status_line;
    std::optional<std::uint8_t> thrower;
    std::optional<std::uint64_t> turn_tick;
    std::size_t next = 0;
    for (int i = 0; i < kRoundFrameLimit && d_.desktop->page() == ShellPage::Match; ++i) {
      auto* owner = dynamic_cast<action_replay::ActionReplayOwner*>(d_.desktop->match_runtime());
      const std::optional<runtime::LocalControlView> view =
          owner != nullptr ? owner->local_control_view() : std::nullopt;
      if (view) {
        const engine::MatchEngine& engine = *owner->live().state().engine;
        const bool owned = engine.turn.owner_present != 0 && engine.turn.phase == sim::TurnPhase::Active;
        if (!turn_tick && owned) {
          turn_tick = view->tick;
          thrower = engine.turn.owner_team;
        }
        while (turn_tick && next < round_script().size() &&
               view->tick - *turn_tick >= round_script()[next].tick) {
          const ScriptStep& step = round_script()[next++];
          if (step.kind == ScriptStep::kAction) {
            const auto done = owner->submit_gameplay_action(runtime::GameplayAction{step.action, step.code});
            EXPECT_TRUE(done.has_value()) << "at " << step.tick << ": " << done.error().message();
            continue;
          }
          const auto done = owner->submit_control_input(runtime::ControlInput{
              view->tick, view->epoch, ++ordinal_, static_cast<std::uint8_t>(step.kind), step.code});
          EXPECT_TRUE(done.has_value()) << "at " << step.tick << ": " << done.error().message();
        }
        if (next == round_script().size() && owned && engine.turn.owner_team != *thrower && i % 30 == 29) {
          (void)owner->submit_gameplay_action(
              runtime::GameplayAction{runtime::GameplayKind::kSurrender, 0, 0, {}});
        }
      }
      frames(1);
    }
    ASSERT_EQ(d_.desktop->page(), ShellPage::Results) << d_.desktop->page_fields().status_line;
    frames(3);
  }

  // One step of the round script, in ticks into the round's first turn.
  struct ScriptStep {
    static constexpr int kAction = -1;  // a gameplay action; otherwise the control input's sub-kind
    std::uint64_t tick = 0;
    int kind = kAction;
    std::uint8_t code = 0;
    runtime::GameplayKind action = runtime::GameplayKind::kSelectWeapon;
  };
  static const std::vector<ScriptStep>& round_script() {
    constexpr std::uint8_t kThrowCharge = 9;  // the charge control
    static const std::vector<ScriptStep> script{
        {40, ScriptStep::kAction, runtime::testing::kGrenadeCode, runtime::GameplayKind::kSelectWeapon},
        {80, static_cast<int>(runtime::ControlSubKind::kShortcutKey), 1},
        {90, static_cast<int>(runtime::ControlSubKind::kPress), kThrowCharge},
        {92, static_cast<int>(runtime::ControlSubKind::kRelease), kThrowCharge},
    };
    return script;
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

  // The competition words of a library team, in the order of the credit's arithmetic.
  struct TeamStatistics {
    std::int32_t played, won, lost, kills, killed, difference, points;
    friend bool operator==(const TeamStatistics&, const TeamStatistics&) = default;
  };
  static constexpr std::array<std::size_t, 7> kStatisticsOffsets{
      team_library::kTeamPlayedOffset, team_library::kTeamWonOffset,    team_library::kTeamLostOffset,
      team_library::kTeamKillsOffset,  team_library::kTeamKilledOffset, team_library::kTeamDifferenceOffset,
      team_library::kTeamPointsOffset};
  [[nodiscard]] static TeamStatistics statistics_of(const team_library::TeamRecord& record) {
    std::array<std::int32_t, 7> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
      words[i] = base::read_i32_le(base::Bytes(record), kStatisticsOffsets[i]);
    return {words[0], words[1], words[2], words[3], words[4], words[5], words[6]};
  }

  // The desktop on a user folder whose saved team library holds the two teams "Team 1" and "Team 2"
  // (ids 1 and 2, tumbets "T{t}-{m}", credited by a series, with the statistics of earlier series
  // given); the setup's team pool holds the same two records, as the Teams screen gives them to Play.
  void use_saved_library(const std::array<TeamStatistics, 2>& earlier) {
    std::filesystem::create_directories(d_.user_folder());
    team_library::TeamLibrary library;
    for (std::uint64_t t = 1; t <= 2; ++t) {
      testkit::TeamRecordContent content{.name = fmt::format("Team {}", t), .speech_bank = "Default"};
      for (std::size_t m = 0; m < content.tumbets.size(); ++m)
        content.tumbets[m] = fmt::format("T{}-{}", t, m + 1);
      const std::vector<std::uint8_t> bytes = testkit::write_team_record(content);
      team_library::LibraryTeam team{.id = t};
      std::ranges::copy(bytes, team.record.begin());
      base::put_u32_le(base::MutableBytes(team.record), team_library::kTeamActivityOffset, 1);
      const TeamStatistics& given = earlier[t - 1];
      const std::array<std::int32_t, 7> words{given.played, given.won,        given.lost,  given.kills,
                                              given.killed, given.difference, given.points};
      for (std::size_t i = 0; i < words.size(); ++i)
        base::put_u32_le(base::MutableBytes(team.record), kStatisticsOffsets[i],
                         static_cast<std::uint32_t>(words[i]));
      library.teams.push_back(team);
    }
    library.next_team_id = 3;
    write_library_file(team_library::encode_team_library(library));
    shell::DataFolderDiscovery discovery = shell::DataFolderDiscovery::none();
    discovery.user_folder = d_.user_folder();
    d_.desktop = shell::DesktopState::new_desktop(std::nullopt, discovery);
    shell::ShellState& shell = shell::testing::arrange_shell(*d_.desktop);
    ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay));
    ASSERT_TRUE(shell::open_local_hotseat_setup(shell));
    const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
    ASSERT_TRUE(shell::apply_options_file_to_setup(shell, base::Bytes(options)));
    std::vector<std::uint8_t> pool_bytes;
    for (const team_library::LibraryTeam& team : library.teams)
      pool_bytes.insert(pool_bytes.end(), team.record.begin(), team.record.end());
    auto pool = formats::retain_team_pool(base::Bytes(pool_bytes));
    ASSERT_TRUE(pool.has_value());
    ASSERT_TRUE(shell::apply_team_pool_to_setup(shell, d_.pool_service, *pool,
                                                shell::PoolSlots{-1, -1, -1, -1, -1, -1}));
    data_source::test_support::open_folder_fields(d_.desktop->edit_data_source()).asset_store =
        d_.folder.store;
  }
  [[nodiscard]] std::string library_path() const {
    return d_.user_folder() + "/" + std::string(team_library::kTeamLibraryFileName);
  }
  void write_library_file(const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(library_path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  [[nodiscard]] std::vector<std::uint8_t> library_bytes() const {
    std::ifstream in(library_path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The library file's identity on its device: a save replaces the file, so a new one means a write.
  [[nodiscard]] std::pair<std::uint64_t, std::uint64_t> library_identity() const {
    struct stat info {};
    EXPECT_EQ(::stat(library_path().c_str(), &info), 0);
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  }
  // Keeps the library from being written: a folder stands in each of the eight temporary files a
  // save writes before it replaces the library, so that every save finds its slots taken. Unlike a
  // read-only file or folder this holds for every user, root included, and a read-only library
  // file would not stop the replace on this system at all.
  void block_library_writes(bool blocked) const {
    for (std::uint32_t slot = 0; slot < 8; ++slot) {
      const std::string path =
          d_.user_folder() + "/" +
          settings_file::temporary_sibling_name(team_library::kTeamLibraryFileName, slot);
      if (blocked) {
        ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
      } else {
        ASSERT_TRUE(std::filesystem::remove(path)) << path;
      }
    }
  }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  ui_testkit::UiHarness harness_{nullptr, ui::Vec2{1280.0F, 800.0F}};
  // The desktop's own input refresh numbers its inputs from the start; the script's stay above.
  std::uint64_t ordinal_ = std::uint64_t{1} << 40;
};

TEST_F(ResultsWalk, AFinishedRoundLandsOnTheRoundOutcomeAndItsChoicesContinueTheSeries) {
  walk_on();
  start_from_the_title();
  play_round();
  expect_round_outcome(1);
  expect_rows_from_the_collectors();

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
  expect_rows_from_the_collectors();
  EXPECT_EQ(series()->rounds.back().resolved_seed, 12345U);

  // The next round of the series, with the stock the teams kept.
  click_key(menu_results::kNextKey);
  ASSERT_EQ(d_.desktop->page(), ShellPage::Match) << d_.desktop->page_fields().status_line;
  play_round();
  expect_round_outcome(3);
  expect_rows_from_the_collectors();

  // Full report opens over the outcome with its tabs: the Teams table ranks the round's two teams,
  // the Rounds table lists the three rounds, and the supplies of the next round have their tab.
  click_key(menu_results::kReportKey);
  EXPECT_EQ(node(menu_results::kOutcomeKey), nullptr) << "the report stands in place of the outcome";
  for (const std::string_view tab : {"Teams", "Tumbets", "Awards", "Rounds", "Supplies"}) {
    ASSERT_NE(harness_.find_node(Role::RadioButton, tab), nullptr) << tab;
  }
  EXPECT_TRUE(report_row(0).starts_with("Team: Team ")) << report_row(0);
  EXPECT_TRUE(report_row(1).starts_with("Team: Team ")) << report_row(1);
  EXPECT_EQ(report_row(2), "<none>");
  ASSERT_TRUE(harness_.click_node(Role::RadioButton, "Rounds"));
  frames(3);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(report_row(i), "<none>") << "round " << i + 1;
  EXPECT_EQ(report_row(3), "<none>");
  for (const std::string_view tab : {"Supplies", "Awards", "Tumbets", "Teams"}) {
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

// A first-to-two series played by surrenders: in every round the team in turn gives up, nobody
// fires, so the other team wins and every tumbet ends with no kills, no damage and no shots. The
// table below is written from that: the standings rank the teams by the wins counted here from each
// round's winner, and the one award with a unique leader is the time, which the tumbet that gave up
// least often survived longest: the champion's.
TEST_F(ResultsWalk, AFirstToTwoSeriesOfSurrendersEndsDecidedWithItsStandings) {
  walk_on(2);
  start_from_the_title();
  std::array<int, 2> wins{};
  for (int round = 1; round <= 3; ++round) {
    play_round();
    if (HasFatalFailure()) return;
    expect_rows_from_the_collectors();
    const std::uint64_t winner = round_winner();
    wins[winner == team_id(0) ? 0 : 1] += 1;
    for (const app::RoundReportRow& row : series()->rounds.back().report->rows) {
      EXPECT_EQ(row.columns[4], (app::StatColumn{1, 0})) << row.name << ": kills";
      EXPECT_EQ(row.columns[5], (app::StatColumn{1, 0})) << row.name << ": damage";
      EXPECT_EQ(row.columns[9], (app::StatColumn{1, 0})) << row.name << ": shots";
    }
    if (wins[0] == 2 || wins[1] == 2) break;
    click_key(menu_results::kNextKey);
    ASSERT_EQ(d_.desktop->page(), ShellPage::Match) << d_.desktop->page_fields().status_line;
  }
  const std::size_t champion = wins[0] == 2 ? 0 : 1;
  ASSERT_EQ(wins[champion], 2) << "the series is decided within three rounds";
  const std::string champion_name = champion == 0 ? "Team 1" : "Team 2";
  const std::string runner_up_name = champion == 0 ? "Team 2" : "Team 1";

  // The series is complete: continuing it is refused with its sentence and changes nothing.
  const app::RoundSeries decided = *series();
  EXPECT_EQ(app::series_outcome(decided).decided, true);
  EXPECT_EQ(app::series_outcome(decided).winner.value, team_id(champion));
  const auto refused = app::next_round_readiness(decided);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, app::RoundSeriesError::Kind::SeriesComplete);
  click_key(menu_results::kNextKey);
  EXPECT_EQ(d_.desktop->page(), ShellPage::Results);
  EXPECT_EQ(d_.desktop->menu().ui.notice.message,
            "The series winner is decided. Return to setup to start a new series.");
  EXPECT_EQ(*series(), decided);

  // The whole game's standings and awards, against the table written from the surrenders.
  click_key(menu_results::kReportKey);
  click(harness_.node(
            ui::widget_id_with_index(ui::widget_id_from_key(menu_results_report::kReportScopeKey), 1)),
        "Whole game");
  EXPECT_TRUE(report_row(0).starts_with("Team: " + champion_name + ", ")) << report_row(0);
  EXPECT_TRUE(report_row(1).starts_with("Team: " + runner_up_name + ", ")) << report_row(1);
  for (std::size_t i = 0; i < 2; ++i)
    EXPECT_NE(report_row(i).find("Kills: 0, Damage: 0"), std::string::npos) << report_row(i);
  ASSERT_TRUE(harness_.click_node(Role::RadioButton, "Awards"));
  frames(3);
  EXPECT_TRUE(report_row(0).starts_with("Award: Time, Winner: T" + std::to_string(champion + 1) +
                                        "-1  \u00B7  " + champion_name + ", Value: "))
      << report_row(0);
  EXPECT_EQ(report_row(1), "<none>") << "no other award has a unique leader";
}

// A first-to-two series played by the committed round script: in every round the tumbet of the
// first turn drops a Grenade at its own feet, which can hurt nobody but itself, and the other team
// gives up in its turn, so the team that begins, Team 1, wins both rounds and the series 2 to 0.
// Each round's rows are the script's table (kScriptedTable). No kill and no damage to the other
// team in either round: over the series Team 1 has two shots, one miss and kScriptedBlast of damage
// to itself and received, Team 2 nothing; the standings follow the wins, kills and damage being 0
// for both. Of the awards only the time has a leader above 0 that no other team equals: the tumbet
// that played both rounds' long turns, Team 1's.
TEST_F(ResultsWalk, AFirstToTwoSeriesOfScriptedHitsEndsDecidedWithTheTableWrittenFromTheScript) {
  stock_every_weapon();
  walk_on(2);
  start_from_the_title();
  for (std::size_t round = 0; round < kScriptedTable.size(); ++round) {
    SCOPED_TRACE(round + 1);
    play_scripted_round();
    if (HasFatalFailure()) return;
    expect_rows_from_the_collectors();
    expect_the_scripted_table(round);
    if (round + 1 < kScriptedTable.size()) {
      click_key(menu_results::kNextKey);
      ASSERT_EQ(d_.desktop->page(), ShellPage::Match) << d_.desktop->page_fields().status_line;
    }
  }
  // Two wins decide the series: continuing it is refused.
  const app::RoundSeries decided = *series();
  ASSERT_EQ(decided.rounds.size(), 2U);
  EXPECT_TRUE(app::series_outcome(decided).decided);
  EXPECT_EQ(app::series_outcome(decided).winner.value, team_id(0));
  const auto refused = app::next_round_readiness(decided);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, app::RoundSeriesError::Kind::SeriesComplete);

  // The whole game's standings, tumbets and awards, against the table.
  click_key(menu_results::kReportKey);
  click(harness_.node(
            ui::widget_id_with_index(ui::widget_id_from_key(menu_results_report::kReportScopeKey), 1)),
        "Whole game");
  // Each round starts both tumbets at full health; Team 1's lost the blast once.
  constexpr std::int32_t kFullHealth = 100;
  const std::string team1 = fmt::format("Health: {}, Kills: 0, Damage: 0, Own kills: 0, Own damage: {}",
                                        2 * kFullHealth - kScriptedBlast, kScriptedBlast);
  const std::string team2 =
      fmt::format("Health: {}, Kills: 0, Damage: 0, Own kills: 0, Own damage: 0", 2 * kFullHealth);
  EXPECT_EQ(report_row(0), "Team: Team 1, " + team1);
  EXPECT_EQ(report_row(1), "Team: Team 2, " + team2);
  EXPECT_EQ(report_row(2), "<none>");
  // The tumbets ranked by remaining health: Team 2's, which nothing hurt, first.
  ASSERT_TRUE(harness_.click_node(Role::RadioButton, "Tumbets"));
  frames(3);
  EXPECT_EQ(report_row(0), "Tumbet: T2-1  \u00B7  Team 2, " + team2);
  EXPECT_EQ(report_row(1), "Tumbet: T1-1  \u00B7  Team 1, " + team1);
  EXPECT_EQ(report_row(2), "<none>");
  // With no kill and no damage to another team every score is 0 or below; the time alone leads.
  ASSERT_TRUE(harness_.click_node(Role::RadioButton, "Awards"));
  frames(3);
  EXPECT_TRUE(report_row(0).starts_with("Award: Time, Winner: T1-1  \u00B7  Team 1, Value: "))
      << report_row(0);
  EXPECT_EQ(report_row(1), "<none>") << "no other award has a unique leader above its threshold";
}

// The same scripted first-to-two series between the two teams of the user's saved team library,
// which the Teams screen has read before the Play screen adds them from the setup's pool. By the
// script Team 1 wins both rounds and no tumbet is killed (the Grenade only hurts its thrower, and
// giving up leaves the other tumbet standing), so each team's observed kills and killed are 0. The
// decided series credits both teams once over the statistics of their earlier series:
//   Team 1, the winner: played 4 + 1 = 5, won 3 + 1 = 4, lost 1, kills 7 + 0, killed 2 + 0,
//     difference 7 - 2 = 5, points 5 x 7 + 15 x 4 - 10 x 1 - 3 x 2 = 79;
//   Team 2: played 4 + 1 = 5, won 1, lost 3 + 1 = 4, kills 2, killed 7, difference 2 - 7 = -5,
//     points 5 x 2 + 15 x 1 - 10 x 4 - 3 x 7 = -36.
// With the library's writes blocked before the last round the decided series is not saved and says
// why; the report's retry once they can be written again saves the credit once, and a second retry
// writes nothing.
TEST_F(ResultsWalk, ADecidedSeriesCreditsTheSavedLibraryTeamsOnceThroughItsRetry) {
  // The earlier series' statistics, their points by the same rule.
  constexpr std::array<TeamStatistics, 2> kEarlier{{{4, 3, 1, 7, 2, 5, 64}, {4, 1, 3, 2, 7, -5, -26}}};
  constexpr std::array<TeamStatistics, 2> kCredited{{{5, 4, 1, 7, 2, 5, 79}, {5, 1, 4, 2, 7, -5, -36}}};
  use_saved_library(kEarlier);
  if (HasFatalFailure()) return;
  stock_every_weapon();
  walk_on(2);
  start_from_the_title(true);
  if (HasFatalFailure()) return;
  const hotseat::TeamStatisticsState& statistics = flow_->state().statistics;
  ASSERT_TRUE(statistics.series_credit.has_value()) << statistics.notice;
  const std::vector<std::uint8_t> before = library_bytes();
  const auto library_before = team_library::decode_team_library(base::Bytes(before));
  ASSERT_TRUE(library_before.has_value()) << library_before.error();

  play_scripted_round();
  if (HasFatalFailure()) return;
  ASSERT_FALSE(app::series_outcome(*series()).decided);
  EXPECT_EQ(library_bytes(), before) << "an undecided series credits nothing";
  click_key(menu_results::kNextKey);
  ASSERT_EQ(d_.desktop->page(), ShellPage::Match) << d_.desktop->page_fields().status_line;

  // The last round, with the library's writes blocked.
  block_library_writes(true);
  if (HasFatalFailure()) return;
  play_scripted_round();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(app::series_outcome(*series()).decided);
  EXPECT_EQ(app::series_outcome(*series()).winner.value, team_id(0));
  EXPECT_EQ(statistics.notice,
            "Team statistics were not saved: Profile temporary slots are occupied; previous save retained.");
  EXPECT_EQ(library_bytes(), before);
  EXPECT_EQ(d_.desktop->team_editor().library_state.current, *library_before)
      << "the working library waits for the save too";
  ASSERT_TRUE(statistics.pending.has_value()) << "the decided series waits for its retry";

  // The report's retry, once the library can be written again.
  block_library_writes(false);
  if (HasFatalFailure()) return;
  click_key(menu_results::kReportKey);
  // The retry stands in the footer of the report's Rounds tab.
  ASSERT_TRUE(harness_.click_node(Role::RadioButton, "Rounds"));
  frames(3);
  ASSERT_TRUE(harness_.click_node(Role::Button, "Retry saving statistics")) << statistics.notice;
  frames(3);
  EXPECT_EQ(statistics.notice, "Team competition statistics saved.");
  const std::vector<std::uint8_t> credited = library_bytes();
  const auto saved = team_library::decode_team_library(base::Bytes(credited));
  ASSERT_TRUE(saved.has_value()) << saved.error();
  ASSERT_EQ(saved->teams.size(), 2U);
  for (std::size_t t = 0; t < 2; ++t) {
    SCOPED_TRACE(t + 1);
    EXPECT_EQ(saved->teams[t].id, t + 1);
    EXPECT_EQ(statistics_of(saved->teams[t].record), kCredited[t]) << "credited once";
  }
  EXPECT_EQ(saved->next_competition_id, library_before->next_competition_id + 1);
  EXPECT_EQ(d_.desktop->team_editor().library_state.current, *saved) << "the working library is credited too";
  EXPECT_EQ(harness_.find_node(Role::Button, "Retry saving statistics"), nullptr) << "nothing waits";

  // A second retry, as the series score panel's would run it, writes nothing.
  const std::pair<std::uint64_t, std::uint64_t> written = library_identity();
  flow_->services().save_team_statistics(*d_.desktop, flow_->state().statistics);
  frames(3);
  EXPECT_EQ(library_bytes(), credited);
  EXPECT_EQ(library_identity(), written) << "the file was not replaced";
  EXPECT_EQ(statistics.notice, "Team competition statistics saved.");
}

// A refused continuation, a refused inventory and a refused selection each show their sentence and
// leave the series, the setup and the tallies as they were.
TEST_F(ResultsWalk, RefusedContinuationsShowTheirSentenceAndLeaveTheSeries) {
  walk_on();
  start_from_the_title();
  play_round();
  expect_round_outcome(1);
  const app::RoundSeries before = *series();
  const app::SetupDraft draft = d_.desktop->shell().app->setup_draft();
  const shell::PoolSlots slots = d_.desktop->shell().pool_slots;
  const auto unchanged = [&](std::string_view what) {
    EXPECT_EQ(d_.desktop->page(), ShellPage::Results) << what;
    EXPECT_EQ(*series(), before) << what;
    EXPECT_EQ(d_.desktop->shell().app->setup_draft(), draft) << what;
    EXPECT_EQ(d_.desktop->shell().pool_slots, slots) << what;
  };

  // The retained inventory names a team twice: the carry-over refuses the next round's rules.
  app::RoundSeries tampered = before;
  ASSERT_TRUE(tampered.rounds.back().inventory.has_value());
  ASSERT_EQ(tampered.rounds.back().inventory->size(), 2U);
  (*tampered.rounds.back().inventory)[1].team_id = (*tampered.rounds.back().inventory)[0].team_id;
  replace_series(tampered);
  click_key(menu_results::kNextKey);
  EXPECT_EQ(d_.desktop->page(), ShellPage::Results);
  EXPECT_NE(d_.desktop->page_fields().status_line.find(
                "The completed inventory does not match the retained physical team slots."),
            std::string::npos)
      << d_.desktop->page_fields().status_line;
  EXPECT_EQ(*series(), tampered);
  replace_series(before);

  // Both slots name the first pool record: the selection refuses the second with its sentence.
  shell::testing::arrange_shell(*d_.desktop).pool_slots = shell::PoolSlots{0, 0, -1, -1, -1, -1};
  click_key(menu_results::kNextKey);
  EXPECT_EQ(d_.desktop->page(), ShellPage::Results);
  EXPECT_NE(d_.desktop->page_fields().status_line.find(
                "Selected team names must be distinct (original byte comparison)"),
            std::string::npos)
      << d_.desktop->page_fields().status_line;
  shell::testing::arrange_shell(*d_.desktop).pool_slots = slots;
  unchanged("a selection of one team twice");

  // A malformed seed: the rematch is not started.
  click_key(menu_results::kSeedFieldKey);
  harness_.push(ui::InputEvent{.kind = ui::EventKind::Text, .text = "x"});
  frames(2);
  click_key(menu_results::kUseSeedKey);
  EXPECT_EQ(d_.desktop->menu().ui.notice.message, menu_results::kSeedRefusedText);
  unchanged("a malformed seed");

  // With everything restored the next round starts.
  click_key(menu_results::kSeedFieldKey);
  harness_.key(Key::Backspace);
  frames(2);
  click_key(menu_results::kNextKey);
  EXPECT_EQ(d_.desktop->page(), ShellPage::Match) << d_.desktop->page_fields().status_line;
}

// A team keeps one colour in every view of a round: the match colours a team by its team number,
// which the start order gives, and the in-match menu's round victories and the round outcome's
// rows show it in that colour too. Round 2 is started with a seed whose start order differs from
// round 1's, so that a colour taken from the setup's order would show in one of the rounds.
TEST_F(ResultsWalk, ATeamKeepsItsMatchColourInTheMatchMenuAndTheResultsOfEveryRound) {
  walk_on();
  start_from_the_title();
  std::vector<std::uint64_t> firsts;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    const std::map<std::uint64_t, int> in_match = match_colours();
    ASSERT_EQ(in_match.size(), 2U);
    firsts.push_back(std::ranges::find(in_match, 0, &std::pair<const std::uint64_t, int>::second)->first);
    const std::map<std::uint64_t, int> menu = match_menu_colours();
    if (round > 1) EXPECT_EQ(menu.size(), 2U) << "the series' tally lists both teams";
    for (const auto& [team, colour] : menu)
      EXPECT_EQ(colour, in_match.at(team)) << "match menu, team " << team;
    play_round();
    expect_round_outcome(static_cast<std::size_t>(round));
    const std::map<std::uint64_t, int> results = row_colours(menu_results::kTeamRowKey);
    EXPECT_EQ(results, in_match) << "the round outcome's rows";
    if (round == 2) break;
    // Round 2 with a seed whose start order puts the other team first.
    const std::string seed = firsts.front() == team_id(0) ? "1" : "2";
    click_key(menu_results::kSeedFieldKey);
    harness_.push(ui::InputEvent{.kind = ui::EventKind::Text, .text = seed});
    frames(2);
    click_key(menu_results::kUseSeedKey);
    ASSERT_EQ(d_.desktop->page(), ShellPage::Match) << d_.desktop->page_fields().status_line;
  }
  ASSERT_EQ(firsts.size(), 2U);
  EXPECT_NE(firsts[0], firsts[1]) << "the two rounds' start orders differ "
                                  << series()->rounds[0].resolved_seed;
}

// The Rounds tab's "Watch last action" replays the match's last action behind its replay owner;
// while the replay plays the Results section shows nothing and the match is shown instead.
TEST_F(ResultsWalk, WatchLastActionReplaysTheFinishedMatchBehindTheResults) {
  walk_on();
  start_from_the_title();
  play_round(true);
  expect_round_outcome(1);
  expect_rows_from_the_collectors();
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
  walk_on();
  start_from_the_title();
  d_.desktop->set_modern_menu(false);
  play_round();
  EXPECT_EQ(top(), menu::MenuScreen::Play) << "the menu does not take the Results page";
  EXPECT_EQ(node(menu_results::kOutcomeKey), nullptr);
  EXPECT_TRUE(harness_.find_node(Role::ListBox, "Between-round teams") != nullptr ||
              harness_.find_node(Role::Button, "Statistics and rematch options") != nullptr)
      << "the original-style results";
}

// The original-style results play the same scripted first-to-two series through "Start next
// round": each round's rows are the collectors' and the script's table, and the series ends decided,
// 2 to 0 for the team that begins.
TEST_F(ResultsWalk, TheOriginalStyleResultsPlayTheScriptedSeriesToItsEnd) {
  stock_every_weapon();
  walk_on(2);
  start_from_the_title();
  d_.desktop->set_modern_menu(false);
  for (std::size_t round = 0; round < kScriptedTable.size(); ++round) {
    SCOPED_TRACE(round + 1);
    play_scripted_round();
    if (HasFatalFailure()) return;
    expect_rows_from_the_collectors();
    expect_the_scripted_table(round);
    if (round + 1 == kScriptedTable.size()) break;
    ASSERT_TRUE(harness_.click_node(Role::Button, "Start next round")) << "round " << round + 1;
    frames(3);
    ASSERT_EQ(d_.desktop->page(), ShellPage::Match) << d_.desktop->page_fields().status_line;
  }
  const app::SeriesOutcome outcome = app::series_outcome(*series());
  EXPECT_TRUE(outcome.decided);
  EXPECT_EQ(outcome.winner.value, team_id(0));
  EXPECT_EQ(series()->rounds.size(), kScriptedTable.size());
  const auto refused = app::next_round_readiness(*series());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, app::RoundSeriesError::Kind::SeriesComplete);
}

}  // namespace
}  // namespace zk::frontend_root
namespace zk::frontend_root {
namespace {

// Back on the Play screen after a round of a series, the finished match holds nothing up: "New
// terrain" starts the next landscape instead of asking to wait for one.
TEST_F(ResultsWalk, NewTerrainAfterARoundStartsTheLandscapeOnThePlayScreen) {
  walk_on();
  start_from_the_title();
  play_round();
  expect_round_outcome(1);
  click_key(menu_results::kBackKey);
  frames(3);
  ASSERT_EQ(d_.desktop->page(), ShellPage::Setup) << d_.desktop->page_fields().status_line;
  ASSERT_EQ(top(), menu::MenuScreen::Play);
  until_jobs_done();
  click_key(menu_play::kNewTerrainKey);
  EXPECT_NE(d_.desktop->menu().ui.notice.title, "Can't make terrain") << d_.desktop->menu().ui.notice.message;
  until_jobs_done();
  EXPECT_NE(d_.desktop->menu().ui.notice.title, "Can't make terrain") << d_.desktop->menu().ui.notice.message;
}

}  // namespace
}  // namespace zk::frontend_root
