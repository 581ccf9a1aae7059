// The production forms of the flow's services: the series verdict the competition accounting reads,
// the series statistics of the results pages, the supply preview over the desktop's setup and whether
// a network game owns the rounds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

#include "hotseat_fixture.h"
#include "shell_arrangement.h"
#include "zk/hotseat/team_statistics.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"
#include "zk/results_views/report_context.h"
#include "zk/results_views/round_supplies_view.h"
#include "zk/shell/desktop_state.h"
#include "zk/team_editor_storage/team_editor_state.h"

namespace zk::hotseat {
namespace {

app::RoundSeries series_of(app::SeriesRule rule, std::int32_t first_wins, std::int32_t second_wins) {
  app::RoundSeries series;
  series.rule = rule;
  series.target = 3;
  series.tallies = {{app::TeamId{11}, first_wins}, {app::TeamId{22}, second_wins}};
  return series;
}

TEST(HotseatServicesVerdict, TheSeriesRuleDecidesTheAccountingsKind) {
  const HotseatServices services;
  const CompetitionSeries& verdict = services.competition_series();
  struct Case {
    const char* what;
    app::RoundSeries series;
    std::uint8_t kind;
    std::uint64_t winner;
  };
  const Case cases[] = {
      {"first to two, one win each", series_of(app::SeriesRule::FirstToTwo, 1, 1), kSeriesUndecided, 0},
      {"first to two, decided", series_of(app::SeriesRule::FirstToTwo, 1, 2), kSeriesWinner, 22},
      {"first to three, two wins", series_of(app::SeriesRule::FirstToTarget, 2, 0), kSeriesUndecided, 0},
      {"first to three, decided", series_of(app::SeriesRule::FirstToTarget, 3, 0), kSeriesWinner, 11},
      {"one win", series_of(app::SeriesRule::OneWin, 0, 1), kSeriesWinner, 22},
      {"no rule", series_of(app::SeriesRule::NotSettled, 5, 0), kSeriesNoThreshold, 0},
  };
  for (const Case& c : cases) {
    const SeriesOutcome outcome = verdict.series_outcome(c.series);
    EXPECT_EQ(outcome.kind, c.kind) << c.what;
    EXPECT_EQ(outcome.winner.value, c.winner) << c.what;
  }
  // Nothing to sum without a retained round.
  EXPECT_FALSE(verdict.sum_series_tumbet_statistics(series_of(app::SeriesRule::FirstToTwo, 2, 0)));
}

TEST(HotseatServicesStatistics, TheResultsPagesReadTheSeriesResults) {
  const HotseatServices services;
  const results_views::SeriesStatistics* statistics = services.series_statistics();
  ASSERT_NE(statistics, nullptr);
  EXPECT_EQ(statistics->format_hms(3725), " 1:02:05");
  EXPECT_EQ(statistics->format_hms(360000), "100:00:00");
}

TEST(HotseatServicesSupplies, TheSetupsTeamsWithTheStockOfTheirSlots) {
  test::HotseatDesktop d(2, 1);
  const HotseatServices services;
  const results_views::SupplyPreview preview = services.stockpile_supply_preview(*d.desktop);
  const auto* figures = std::get_if<results_views::SupplyFigures>(&preview);
  ASSERT_NE(figures, nullptr) << (std::holds_alternative<results_views::SupplyPreviewError>(preview)
                                      ? std::get<results_views::SupplyPreviewError>(preview).message
                                      : std::string("no preview"));
  ASSERT_EQ(figures->teams.size(), 2U);
  EXPECT_EQ(figures->teams[0].name, "Team 1");
  EXPECT_EQ(figures->teams[1].name, "Team 2");
  EXPECT_EQ(figures->teams[1].key, 1U) << "the key is the team's physical slot";
  // On the setup page a new match follows, and nothing was kept from a round.
  EXPECT_TRUE(figures->next_round_follows);
  EXPECT_FALSE(figures->teams[0].remaining.has_value());

  // Without a team pool there is nothing to show, and no sentence.
  shell::testing::arrange_shell(*d.desktop).team_pool.reset();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(services.stockpile_supply_preview(*d.desktop)));
}

// The base forms of the credit's capture and the statistics save, over the team pages a desktop
// services hands them.
class TeamPagesServices final : public HotseatServices {
 public:
  team_editor_storage::TeamEditorState* pages = nullptr;
  void edit_team_pages(shell::DesktopState&,
                       const std::function<void(team_editor_storage::TeamEditorState&)>& edit) override {
    if (pages != nullptr) edit(*pages);
  }
};

TEST(HotseatServicesCredit, WithoutTeamPagesNothingIsCapturedOrSaved) {
  test::HotseatDesktop d;
  TeamPagesServices services;
  d.hotseat.statistics.notice = "kept";
  services.load_team_library_for_match(*d.desktop, d.hotseat);
  EXPECT_EQ(d.hotseat.statistics.notice, "kept");
  d.hotseat.statistics.pending = PendingStatistics{{}, {{1, 0}, {2, 1}}, app::TeamId{1}};
  d.hotseat.statistics.series_credit = series_credit::SeriesCredit{};
  services.save_team_statistics(*d.desktop, d.hotseat.statistics);
  EXPECT_EQ(d.hotseat.statistics.notice, "kept");
  EXPECT_TRUE(d.hotseat.statistics.pending.has_value());
}

TEST(HotseatServicesCredit, TheTeamPagesLibraryIsCapturedAndCredited) {
  test::HotseatDesktop d;
  TeamPagesServices services;
  team_editor_storage::TeamEditorState pages;
  services.pages = &pages;
  d.hotseat.demonstration_marker = true;
  services.load_team_library_for_match(*d.desktop, d.hotseat);
  EXPECT_EQ(d.hotseat.statistics.notice,
            "Team statistics: Automatic demonstration games do not change saved team statistics.");
  EXPECT_FALSE(d.hotseat.statistics.series_credit.has_value());

  // A decided competition that is not the credit's is refused and stays staged for a retry.
  team_library::TeamLibrary library;
  library.teams = {{1, {}}, {2, {}}};
  library.next_team_id = 3;
  pages.library_state.current = library;
  d.hotseat.statistics.series_credit = *series_credit::capture_series_credit(
      library, std::vector<series_credit::CreditPair>{{app::TeamId{1}, 1}, {app::TeamId{2}, 2}}, 1);
  d.hotseat.statistics.pending = PendingStatistics{{}, {{1, 0}}, app::TeamId{1}};
  services.save_team_statistics(*d.desktop, d.hotseat.statistics);
  EXPECT_EQ(
      d.hotseat.statistics.notice,
      "Team statistics were not saved: The decided competition does not match its captured library roster.");
  EXPECT_TRUE(d.hotseat.statistics.pending.has_value());
  EXPECT_EQ(pages.library_state.current, library);
}

}  // namespace
}  // namespace zk::hotseat

namespace zk::hotseat {
namespace {

// A network game owns the rounds while the multiplayer state holds one, in its lobby, between its
// rounds or with its match running; without one the rounds are the hotseat's.
TEST(HotseatServicesNetwork, ANetworkSessionIsActiveWhileTheMultiplayerStateHoldsAGame) {
  test::HotseatDesktop d(2, 1);
  const HotseatServices services;
  multiplayer::MultiplayerState& state = d.desktop->own_multiplayer_state();
  EXPECT_FALSE(services.network_session_active(*d.desktop));
  state.game.lobby = network_host::make_host_lobby(nullptr, "Host");
  for (const network_host::OnlineState online :
       {network_host::OnlineState::LobbyOpen, network_host::OnlineState::MatchRunning,
        network_host::OnlineState::BetweenRounds}) {
    state.game.online = online;
    EXPECT_TRUE(services.network_session_active(*d.desktop)) << static_cast<int>(online);
  }
  multiplayer::leave_network_session(state);
  EXPECT_FALSE(services.network_session_active(*d.desktop));
}

}  // namespace
}  // namespace zk::hotseat
