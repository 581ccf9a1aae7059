// The hotseat status page over a desktop whose running match is a runtime double: the sub-page each
// state of the match shows, the status strip's texts, the replay taking over the page, and the end of
// the match through the page.
//
// Test doubles declared here: `StripRuntime` (the running match) and `RecordingStatusPages` (the
// series round-end flow, the mission round-end panel and the replay controls of other items).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "shell_arrangement.h"
#include "zk/hotseat/status_page.h"
#include "zk/hotseat_panels/hotseat_panels.h"
#include "zk/match_hosting/match_host.h"
#include "zk/match_hosting/replay_hosting.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/ui_testkit/harness.h"

namespace zk::hotseat {
namespace {

// A running match that draws nothing of its own and only counts how often the page asks it for its
// status panels. The count lets a test tell whether a frame reached the runtime at all, apart from
// the labels and buttons the frame left behind.
class StripRuntime final : public runtime::MatchRuntime {
 public:
  void draw_status_panels(ui::Ui&) override { ++status_panels; }
  [[nodiscard]] std::optional<runtime::LocalControlView> local_control_view() const override {
    // The optional is engaged, with a default-constructed view inside, so the page is told that
    // there is a local control view.
    return runtime::LocalControlView{};
  }
  int status_panels = 0;
};

// Stands in for the pages the status page hands over to. Each override counts its calls and draws
// nothing, so the labels the tests find come from elsewhere. The two flags are the only answers a
// test can steer: whether a mission is in progress and whether a replay claims the page.
class RecordingStatusPages final : public HotseatMatchPages {
 public:
  void series_round_end(shell::DesktopState&, ui::Ui&, const match_hosting::StatusPageArgs&) override {
    ++round_ends;
  }
  void mission_round_end(shell::DesktopState&, ui::Ui&) override { ++mission_panels; }
  [[nodiscard]] bool mission_in_progress(const shell::DesktopState&) const override { return mission; }
  // The offer is counted before the answer is given, so declined offers count too.
  [[nodiscard]] bool action_replays_popup(shell::DesktopState&, ui::Ui&) override {
    ++replay_offers;
    return replay_takes_page;
  }
  int round_ends = 0;
  int mission_panels = 0;
  int replay_offers = 0;
  bool mission = false;
  bool replay_takes_page = false;
};

// Builds a desktop with a two-team hotseat match and draws one frame of the status page over it.
// The harness callback captures this rig and reads `args` and `pages` on each run, so a test
// changes those fields and calls `frame()` to see the effect. The capture also means a rig must
// stay where it was constructed. The harness is declared last and is therefore destroyed before
// the desktop and pages its callback refers to.
struct StatusRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  // A borrowed pointer: the desktop owns the runtime once the match has begun. It must not be read
  // after the match is torn down.
  StripRuntime* runtime = nullptr;
  RecordingStatusPages pages;
  match_hosting::StatusPageArgs args;
  std::shared_ptr<runtime::TurnHud> hud = std::make_shared<runtime::TurnHud>();
  ui_testkit::UiHarness harness{[this](ui::Ui& root) { hotseat_status_page(*desktop, root, args, pages); }};

  // Without a session the desktop holds a match its application state does not know.
  explicit StatusRig(bool session = true) {
    shell::ShellState& shell = shell::testing::arrange_shell(*desktop);
    EXPECT_TRUE(shell::open_home_destination(shell, shell::kHomePlay).has_value());
    EXPECT_TRUE(shell::open_local_hotseat_setup(shell).has_value());
    // The draft is changed on a local copy and takes effect only when `edit_setup_draft` accepts
    // it.
    app::SetupDraft draft = shell.app->setup_draft();
    draft.teams = {app::SetupTeamEntry{std::nullopt, app::TeamId{1}},
                   app::SetupTeamEntry{std::nullopt, app::TeamId{2}}};
    EXPECT_TRUE(shell.app->edit_setup_draft(draft).has_value());
    if (session)
      EXPECT_TRUE(
          shell::start_setup_match(shell, app::MatchStartRequest{.token = 0, .seed = 7, .start_flag = 0}));
    auto owned = std::make_unique<StripRuntime>();
    // The raw pointer has to be taken before the move below empties `owned`.
    runtime = owned.get();
    desktop->begin_match(std::move(owned), 1);
    shell::testing::arrange_match_fields(*desktop).running_match.emplace();
    desktop->controls_page().applied.classic = 1;
    hud->clock_line = "0:42";
    hud->wind_text = "12% left";
    hud->aim_text = "45\u00b0";
    hud->tool_text = "60%";
    hud->fuse_text = "3 s";
    hud->team_rows = {{"Red Hats", 1, 200}, {"Blue Caps", 2, 150}};
    args.hud = hud;
    args.content_key = match_hosting::kHotseatMatchContentKey;
    // This frame runs inside the constructor, so the counters are not at zero when a test body
    // starts; one replay offer has already been made, for example. Tests therefore compare against
    // a noted count or include this frame in the number they expect.
    harness.frame();
  }
  [[nodiscard]] bool has(ui::Role role, std::string_view name) const {
    return harness.find_node(role, name) != nullptr;
  }
};

TEST(HotseatStatusPage, TheLiveMatchShowsTheStripOverThePanels) {
  StatusRig rig;
  EXPECT_GT(rig.runtime->status_panels, 0);
  EXPECT_TRUE(rig.has(ui::Role::Label, "Time: 0:42"));
  EXPECT_TRUE(rig.has(ui::Role::Label, "Wind: 12% left"));
  EXPECT_TRUE(rig.has(ui::Role::Label, "Aim: 45\u00b0"));
  // No weapon is selected in the rig's HUD, so the tool text appears under "Charge" rather than
  // "Shots".
  EXPECT_TRUE(rig.has(ui::Role::Label, "Charge: 60%"));
  const ui::AccessNode* fuse = rig.harness.find_node(ui::Role::Label, "Fuse: 3 s");
  // An assertion rather than an expectation, because the next line dereferences the node.
  ASSERT_NE(fuse, nullptr);
  EXPECT_EQ(fuse->live, ui::LiveRegion::Polite);
  EXPECT_TRUE(rig.has(ui::Role::Label, hotseat_panels::kHeadingText));
  EXPECT_TRUE(rig.has(ui::Role::Label, "Team 1: Red Hats \u00b7 Health: 200"));
  EXPECT_TRUE(rig.has(ui::Role::Button, hotseat_panels::kEndMatchText));
  EXPECT_EQ(rig.pages.replay_offers, 1);
}

TEST(HotseatStatusPage, ShotCountingWeaponsLabelTheThirdEntryShots) {
  runtime::TurnHud hud;
  EXPECT_EQ(charge_label(hud), "Charge");
  hud.weapon_selected = true;
  // Codes 9 to 12 are the whole range tested as shots; 13 below checks that the range ends there.
  // The code is widened to int in the message because a `uint8_t` would print as a character.
  for (const std::uint8_t weapon : {std::uint8_t{9}, std::uint8_t{10}, std::uint8_t{11}, std::uint8_t{12}}) {
    hud.weapon_code = weapon;
    EXPECT_EQ(charge_label(hud), "Shots") << int{weapon};
  }
  hud.weapon_code = 13;
  EXPECT_EQ(charge_label(hud), "Charge");
}

TEST(HotseatStatusPage, AnEndThatWasRefusedDropsTheStripAndKeepsThePanels) {
  StatusRig rig;
  // The match is marked finished while `results_present` stays false, so there is no recorded
  // round to show and the running match is still held.
  shell::testing::arrange_match_fields(*rig.desktop).running_match->match_finished = true;
  // Noted before the frame, so that an unchanged count proves the runtime's own panels were
  // skipped in it.
  const int panels = rig.runtime->status_panels;
  rig.harness.frame();
  EXPECT_EQ(rig.runtime->status_panels, panels);
  EXPECT_FALSE(rig.has(ui::Role::Label, "Time: 0:42"));
  EXPECT_TRUE(rig.has(ui::Role::Label, hotseat_panels::kHeadingText));
  EXPECT_TRUE(rig.has(ui::Role::Button, hotseat_panels::kEndMatchText));
}

TEST(HotseatStatusPage, ARecordedRoundGoesToTheRoundEndOrSaysTheSessionIsGone) {
  StatusRig rig;
  rig.args.results_present = true;
  rig.args.content_key = match_hosting::kHotseatResultsContentKey;
  rig.harness.frame();
  // Exactly one call also shows that the constructor's frame, drawn without results, did not go to
  // the round end.
  EXPECT_EQ(rig.pages.round_ends, 1);
  EXPECT_FALSE(rig.has(ui::Role::Label, hotseat_panels::kHeadingText));
  // The results stay as they were; the mission flag alone moves the frame from the series round
  // end to the mission panel, and `round_ends` stays at 1.
  rig.pages.mission = true;
  rig.harness.frame();
  EXPECT_EQ(rig.pages.mission_panels, 1);
  EXPECT_EQ(rig.pages.round_ends, 1);
}

TEST(HotseatStatusPage, ARecordedRoundWithoutItsSessionSaysSoAndNothingElse) {
  StatusRig rig(false);
  rig.args.results_present = true;
  rig.harness.frame();
  EXPECT_TRUE(rig.has(ui::Role::Label, kSessionAbsentText));
  EXPECT_EQ(rig.pages.round_ends, 0);
  EXPECT_FALSE(rig.has(ui::Role::Label, hotseat_panels::kHeadingText));
}

TEST(HotseatStatusPage, AReplayThatTakesThePageEndsTheFrame) {
  StatusRig rig;
  // The constructor's frame had already drawn the strip and the heading, so their absence after
  // the next frame is due to this flag.
  rig.pages.replay_takes_page = true;
  rig.harness.frame();
  EXPECT_FALSE(rig.has(ui::Role::Label, "Time: 0:42"));
  EXPECT_FALSE(rig.has(ui::Role::Label, hotseat_panels::kHeadingText));
  // A recorded round offers the replay only while one plays back.
  rig.args.results_present = true;
  const int offers = rig.pages.replay_offers;
  rig.harness.frame();
  // `replay_takes_page` is still true here. The round end is reached because the replay is not
  // offered at all, not because the offer was declined.
  EXPECT_EQ(rig.pages.replay_offers, offers);
  EXPECT_EQ(rig.pages.round_ends, 1);
}

TEST(HotseatStatusPage, EndMatchTearsTheMatchDownAndReturnsToTheSetup) {
  StatusRig rig;
  // The click ends the match and with it the runtime, so the checks below go through the desktop
  // and leave `rig.runtime` alone.
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, hotseat_panels::kEndMatchText));
  EXPECT_EQ(rig.desktop->match_runtime(), nullptr);
  EXPECT_FALSE(rig.desktop->match_fields().running_match.has_value());
  EXPECT_EQ(rig.desktop->page(), shell::ShellPage::Setup);
}

TEST(HotseatStatusPage, TheMatchHostReachesThePageThroughTheHotseatPages) {
  StatusRig rig;
  match_hosting::ReplayHosting replays(*rig.desktop, std::nullopt);
  // The real pages replace the recording double, so the replay controls come from `replays`, which
  // must be set before the first frame.
  HotseatMatchPages pages;
  pages.set_replays(&replays);
  rig.desktop->choose_full_window_matches(false);
  rig.harness.set_page(
      [&](ui::Ui& root) { match_hosting::host_match_frame(*rig.desktop, root, pages, replays); });
  // The constructor's frame already left the same heading and button, so only a new frame shows
  // that the host draws them too.
  rig.harness.frame();
  EXPECT_TRUE(rig.has(ui::Role::Label, hotseat_panels::kHeadingText));
  EXPECT_TRUE(rig.has(ui::Role::Button, hotseat_panels::kEndMatchText));
  EXPECT_EQ(pages.describe_match_event(shell::match_events::SuddenDeath{}), "Sudden death");
}

}  // namespace
}  // namespace zk::hotseat
