// The flow object as the desktop's owner keeps it: the start and the poll through its own state
// and the stand-in services.
#include "zk/hotseat/local_match_flow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hotseat_fixture.h"
#include "zk/hotseat/match_start.h"
#include "zk/match_hosting/running_match.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::hotseat {
namespace {

TEST(LocalMatchFlow, StartsAndPollsWithTheStandInServices) {
  test::HotseatDesktop d;
  LocalMatchFlow flow;
  flow.state().settings = d.hotseat.settings;
  flow.state().seed = d.hotseat.seed;
  flow.state().background_preparation = true;
  ASSERT_TRUE(flow.begin(*d.desktop).has_value());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (flow.state().preparation && std::chrono::steady_clock::now() < deadline) {
    flow.poll(*d.desktop, nullptr);
    if (flow.state().preparation) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Match) << d.desktop->page_fields().status_line;
  EXPECT_NE(d.desktop->match_runtime(), nullptr);
  EXPECT_FALSE(d.desktop->match_fields().last_seed_text.empty());
}

}  // namespace
}  // namespace zk::hotseat

namespace zk::hotseat {
namespace {

// A match of the fixture started, then ended by a surrender and driven by the match host with the
// flow's match-end answers: the round is recorded and the active accounting takes it.
TEST(LocalMatchFlow, TheMatchHostsDriveReportsTheEndToTheStatistics) {
  test::HotseatDesktop d;
  auto owned = std::make_unique<test::RecordingServices>();
  test::RecordingServices& services = *owned;
  test::FakeClock clock;
  services.clock = &clock;
  LocalMatchFlow flow(std::move(owned));
  flow.state().settings = d.hotseat.settings;
  flow.state().seed = d.hotseat.seed;
  // The match start captures a credit, so the series keeps its accounting.
  services.credit = series_credit::SeriesCredit{};
  ASSERT_TRUE(flow.begin(*d.desktop).has_value());
  ASSERT_NE(d.desktop->match_runtime(), nullptr);
  ASSERT_TRUE(d.desktop->match_fields().running_match.has_value());
  EXPECT_TRUE(flow.state().statistics.accounting.has_value());

  // The window reports its root viewport focused, as a running program's does.
  ui::UiContext context;
  ui::with_input(context, [](ui::InputState& input) { input.viewports[0] = ui::ViewportInfo{}; });
  bool surrendered = false;
  for (int frame = 0; frame < 3000 && d.desktop->page() == shell::ShellPage::Match; ++frame) {
    // Each team ends its first turn, and the first team gives up in its second.
    runtime::MatchRuntime& match = *d.desktop->match_runtime();
    if (frame == 300 || frame == 960)
      EXPECT_TRUE(match.submit_gameplay_action({runtime::GameplayKind::kSkipTurn, 0, 0, {}}).has_value());
    if (frame == 1500)
      surrendered = match.submit_gameplay_action({runtime::GameplayKind::kSurrender, 0, 0, {}}).has_value();
    clock.advance_frame();
    match_hosting::drive_running_match(*d.desktop, context, flow.match_end());
  }
  EXPECT_TRUE(surrendered);
  EXPECT_EQ(d.desktop->page(), shell::ShellPage::Results) << d.desktop->page_fields().status_line;
  // The round reached the accounting, which the stand-in series leaves undecided, or refused it
  // with its sentence; either way the statistics notice says so.
  EXPECT_FALSE(flow.state().statistics.notice.empty());
}

TEST(LocalMatchFlow, TheHostsSnapshotCheckIsTheTeamCheck) {
  HotseatState state;
  HotseatServices services;
  HotseatMatchEnd end(state, services);
  app::MatchSession session;
  session.setup.teams = {{std::nullopt, app::TeamId{1}}, {std::nullopt, app::TeamId{2}}};
  runtime::TurnHud hud;
  hud.team_rows = {{"One", 1, 10}, {"Two", 2, 10}};
  EXPECT_TRUE(end.check_match_snapshot(session, hud).has_value());
  hud.team_rows[1].team = 3;
  EXPECT_EQ(end.check_match_snapshot(session, hud).error(), kTeamInformationText);
  const runtime::SurvivingHealth health{{{1, 30, 1}, {2, -4, 2}}};
  EXPECT_EQ(health_rows(&health), (std::vector<TumbetHealthRow>{{1, 30, 1}, {2, -4, 2}}));
  EXPECT_FALSE(health_rows(nullptr).has_value());
}

}  // namespace
}  // namespace zk::hotseat
