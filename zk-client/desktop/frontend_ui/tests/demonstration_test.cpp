// The automatic demonstration's idle timer and its phases, over a scripted desktop whose clock is
// the frame's input time: nothing here waits.
#include "zk/frontend_ui/demonstration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::frontend_ui {
namespace {

// The desktop's side, scripted: a launch parks nothing and goes to the setup page, a prepared
// landscape leaves the selected terrain file, a started match moves to the match page.
class ScriptedDesktop final : public DemonstrationServices {
 public:
  // Counts up from 1000, so the list of seeds shows both how many launches succeeded and that each
  // had a seed of its own.
  std::expected<std::uint32_t, std::string> clock_seed() override { return next_seed++; }
  std::expected<void, std::string> launch(std::uint32_t seed) override {
    // A refusal returns before anything is changed: no seed is recorded, and the page and the
    // running flag stay as they were.
    if (launch_refusal) return std::unexpected(*launch_refusal);
    seeds.push_back(seed);
    running = true;
    facts_.shell_page = kSetupShellPage;
    // A launch clears what the last game left behind. An alarm still marked as reached would end
    // the new game as soon as it ran.
    facts_.runtime_exists = false;
    facts_.alarm_reached = false;
    return {};
  }
  void stop() override {
    // Counted only while something runs, so a repeated stop does not raise the count and the tests
    // can expect exactly 1.
    if (running) ++stops;
    running = false;
    // After a stop the page is home again, where the idle timer can start a new wait.
    facts_.shell_page = kHomeShellPage;
    facts_.runtime_exists = false;
    facts_.preparation_exists = false;
  }
  DemonstrationFacts facts() override { return facts_; }
  void poll_landscape() override { ++landscape_polls; }
  std::expected<void, std::string> begin_match() override {
    // Beginning the match only marks a preparation as present; it is finished later by
    // poll_match_preparation.
    facts_.preparation_exists = true;
    return {};
  }
  void poll_match_preparation() override {
    // The test decides when the preparation ends. Until the flag is set a poll changes nothing,
    // which keeps the demonstration in its preparation phase.
    if (!preparation_done) return;
    // The three facts change together: the preparation goes, the match page comes and the runtime
    // exists. A preparation that goes without the other two is taken as a failure.
    facts_.preparation_exists = false;
    facts_.shell_page = kMatchShellPage;
    facts_.runtime_exists = true;
  }
  std::string preparation_failure() override { return "The landscape has no room for the teams."; }
  std::expected<void, std::string> store_saved_seed() override {
    ++seed_stores;
    return {};
  }
  std::string status_line() override { return status; }
  void set_status_line(std::string text) override { status = std::move(text); }

  // The defaults describe a home page with matching data, no job running and the selected terrain
  // file in place. With them the landscape phase has nothing to wait for and passes on at once.
  DemonstrationFacts facts_{.same_data = true,
                            .shell_page = kHomeShellPage,
                            .landscape_file = std::string(terrain::kSelectedUserTerrain)};
  std::uint32_t next_seed = 1000;
  std::vector<std::uint32_t> seeds;
  std::optional<std::string> launch_refusal;
  bool running = false;
  bool preparation_done = false;
  int stops = 0;
  int landscape_polls = 0;
  int seed_stores = 0;
  std::string status;
};

// All nine conditions hold, so the timer may run; a test then turns one of them off. The values
// are given by position, so a condition added to IdleConditions has to be added here too or it
// takes its default.
IdleConditions idle_home() {
  return {true, true, true, true, true, true, true, true, true};
}

TEST(DemonstrationIdle, TwoIdleMinutesOnHomeLaunchItAndItsLandscapePhaseFollowsAtOnce) {
  DemonstrationState state;
  ScriptedDesktop desktop;
  DemonstrationOutcome outcome = demonstration_frame(state, desktop, idle_home(), 10.0);
  EXPECT_EQ(outcome.turn, DemonstrationTurn::Continue);
  // The first idle frame starts the wait at 10.0 and asks to be woken a full 120 seconds later, at
  // 130.0.
  EXPECT_EQ(outcome.repaint_after, 120.0);
  outcome = demonstration_frame(state, desktop, idle_home(), 129.995);
  // Only 130 - 129.995 = 0.005 seconds are left, so the shortest allowed delay is returned instead
  // of that remainder.
  EXPECT_EQ(outcome.repaint_after, kShortestIdleRepaint);
  EXPECT_TRUE(desktop.seeds.empty());
  // The running job holds the demonstration in the landscape phase, so that the phase can be seen;
  // without it the same frame would go on to the match preparation.
  desktop.facts_.data_job_running = true;  // the landscape is being prepared
  outcome = demonstration_frame(state, desktop, idle_home(), 130.0);
  EXPECT_EQ(desktop.seeds, (std::vector<std::uint32_t>{1000}));
  EXPECT_EQ(state.phase, DemonstrationPhase::Landscape);
  // The poll comes in the same frame as the launch, not one frame later.
  EXPECT_EQ(desktop.landscape_polls, 1);
  EXPECT_EQ(outcome.turn, DemonstrationTurn::Overlay);
  EXPECT_EQ(outcome.repaint_after, kOverlayRepaint);
}

TEST(DemonstrationIdle, ADataJobOrLeavingHomeRestartsTheWait) {
  DemonstrationState state;
  ScriptedDesktop desktop;
  static_cast<void>(demonstration_frame(state, desktop, idle_home(), 0.0));
  IdleConditions busy = idle_home();
  busy.no_data_job = false;
  static_cast<void>(demonstration_frame(state, desktop, busy, 100.0));
  // A single frame with one condition off clears the start of the wait; the time already spent
  // idle is not kept.
  EXPECT_FALSE(state.idle_since.has_value());
  static_cast<void>(demonstration_frame(state, desktop, idle_home(), 110.0));
  // The wait began again at 110, so 200 is just 90 seconds in, although 200 seconds have passed
  // since the first frame.
  static_cast<void>(demonstration_frame(state, desktop, idle_home(), 200.0));
  EXPECT_TRUE(desktop.seeds.empty()) << "the 120 seconds count from the frame after the job";
  IdleConditions away = idle_home();
  away.on_home = false;
  static_cast<void>(demonstration_frame(state, desktop, away, 210.0));
  // Leaving home at 210 cleared the wait again and this frame restarts it, which makes the launch
  // due at 220 + 120 = 340. The frame at 339 is one second short.
  static_cast<void>(demonstration_frame(state, desktop, idle_home(), 220.0));
  static_cast<void>(demonstration_frame(state, desktop, idle_home(), 339.0));
  EXPECT_TRUE(desktop.seeds.empty());
  static_cast<void>(demonstration_frame(state, desktop, idle_home(), 340.0));
  EXPECT_EQ(desktop.seeds.size(), 1U);
}

TEST(DemonstrationIdle, ARefusedLaunchSaysSoAndWaitsAnotherFullPeriod) {
  DemonstrationState state;
  ScriptedDesktop desktop;
  desktop.launch_refusal = "no computer teams";
  static_cast<void>(demonstration_frame(state, desktop, idle_home(), 0.0));
  const DemonstrationOutcome outcome = demonstration_frame(state, desktop, idle_home(), 120.0);
  EXPECT_EQ(outcome.turn, DemonstrationTurn::Continue);
  EXPECT_EQ(desktop.status, "Automatic demonstration unavailable: no computer teams");
  // The wait restarts at the refusal, so the next attempt is due at 240 and not on the very next
  // frame.
  EXPECT_EQ(state.idle_since, 120.0);
  EXPECT_FALSE(demonstration_running(state));
}

// Runs the demonstration up to its running match.
void run_to_match(DemonstrationState& state, ScriptedDesktop& desktop) {
  static_cast<void>(demonstration_frame(state, desktop, idle_home(), 0.0));
  // This one frame launches, finds the landscape ready and begins the match, so it already ends in
  // the preparation phase.
  DemonstrationOutcome outcome = demonstration_frame(state, desktop, idle_home(), 120.0);
  ASSERT_EQ(state.phase, DemonstrationPhase::Preparation);
  ASSERT_EQ(outcome.turn, DemonstrationTurn::Overlay);
  // The match starts on the next frame's poll, at 121.
  desktop.preparation_done = true;
  outcome = demonstration_frame(state, desktop, idle_home(), 121.0);
  ASSERT_EQ(state.phase, DemonstrationPhase::Running);
  ASSERT_EQ(outcome.turn, DemonstrationTurn::Continue);
}

TEST(DemonstrationGames, TheUsersSeedIsStoredBackOnceTheMatchHasStarted) {
  DemonstrationState state;
  ScriptedDesktop desktop;
  run_to_match(state, desktop);
  // Stored at the change to the running phase. The frame at 122 below is an ordinary one in that
  // phase and must not store it again.
  EXPECT_EQ(desktop.seed_stores, 1);
  EXPECT_EQ(demonstration_frame(state, desktop, idle_home(), 122.0).turn, DemonstrationTurn::Continue);
  EXPECT_EQ(desktop.seed_stores, 1);
}

TEST(DemonstrationGames, TheResultsPageLaunchesTheNextGameWithANewSeedInTheSameFrame) {
  DemonstrationState state;
  ScriptedDesktop desktop;
  run_to_match(state, desktop);
  desktop.facts_.shell_page = kResultsShellPage;
  // Cleared so that the second game stops in its preparation; left true, a poll would carry it on
  // into its match.
  desktop.preparation_done = false;
  const DemonstrationOutcome outcome = demonstration_frame(state, desktop, idle_home(), 200.0);
  EXPECT_EQ(desktop.seeds, (std::vector<std::uint32_t>{1000, 1001}));
  // One stop, for the finished game; the second is still running when the frame ends.
  EXPECT_EQ(desktop.stops, 1);
  EXPECT_EQ(state.phase, DemonstrationPhase::Preparation);
  EXPECT_EQ(outcome.turn, DemonstrationTurn::Overlay);
}

TEST(DemonstrationGames, TheAlarmEndsAGameAndAFailedRelaunchStopsTheDemonstration) {
  DemonstrationState state;
  ScriptedDesktop desktop;
  run_to_match(state, desktop);
  desktop.facts_.alarm_reached = true;
  // The alarm asks for another game and the launch is refused, so there is nothing to go on with.
  // The message says "stopped" and not "unavailable" because a game had already been shown.
  desktop.launch_refusal = "the team library is empty";
  const DemonstrationOutcome outcome = demonstration_frame(state, desktop, idle_home(), 300.0);
  EXPECT_EQ(outcome.turn, DemonstrationTurn::EndFrame);
  EXPECT_FALSE(demonstration_running(state));
  EXPECT_EQ(desktop.status, "Automatic demonstration stopped: the team library is empty");
}

TEST(DemonstrationGames, LosingTheWindowFocusOrTheMatchOrTheDataEndsItAtOnce) {
  // The focus has a field of its own because it reaches the frame through the idle conditions,
  // while the other changes are made to the desktop's facts.
  struct Case {
    const char* name;
    void (*change)(DemonstrationFacts&);
    bool focused = true;
  };
  const std::vector<Case> cases{
      {"the window loses the focus", [](DemonstrationFacts&) {}, false},
      {"another game-data folder", [](DemonstrationFacts& f) { f.same_data = false; }},
      {"the match runtime is gone", [](DemonstrationFacts& f) { f.runtime_exists = false; }},
      {"the page left the match", [](DemonstrationFacts& f) { f.shell_page = kHomeShellPage; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemonstrationState state;
    ScriptedDesktop desktop;
    // Each case gets a fresh state and desktop, brought to a running match at 121, so the change
    // at 150 is the one thing that can end it.
    run_to_match(state, desktop);
    c.change(desktop.facts_);
    IdleConditions idle = idle_home();
    idle.window_focused = c.focused;
    const DemonstrationOutcome outcome = demonstration_frame(state, desktop, idle, 150.0);
    EXPECT_EQ(outcome.turn, DemonstrationTurn::EndFrame);
    EXPECT_FALSE(demonstration_running(state));
    EXPECT_EQ(desktop.stops, 1);
    // The wait starts from the stop at 150, so the next launch is due at 270 at the earliest.
    EXPECT_EQ(state.idle_since, 150.0) << "a new full wait begins at the stop";
  }
}

TEST(DemonstrationPreparation, AnUnpreparedLandscapeOrAFailedPreparationIsReported) {
  {
    DemonstrationState state;
    ScriptedDesktop desktop;
    // No job is running and the file in place is not the selected terrain, so the preparation has
    // ended without leaving its landscape.
    desktop.facts_.landscape_file = "Data/land.dat";
    desktop.status = "Landscape generation failed.";
    static_cast<void>(demonstration_frame(state, desktop, idle_home(), 0.0));
    EXPECT_EQ(demonstration_frame(state, desktop, idle_home(), 120.0).turn, DemonstrationTurn::EndFrame);
    // The reason is the status line as it stood before, so it has to be read before the new
    // message replaces it.
    EXPECT_EQ(desktop.status, "Automatic demonstration unavailable: Landscape generation failed.");
  }
  {
    DemonstrationState state;
    ScriptedDesktop desktop;
    static_cast<void>(demonstration_frame(state, desktop, idle_home(), 0.0));
    static_cast<void>(demonstration_frame(state, desktop, idle_home(), 120.0));
    // The preparation disappears while the page is still the setup page and there is no runtime,
    // so the frame at 121 reports the text from preparation_failure.
    desktop.facts_.preparation_exists = false;
    EXPECT_EQ(demonstration_frame(state, desktop, idle_home(), 121.0).turn, DemonstrationTurn::EndFrame);
    EXPECT_EQ(desktop.status,
              "Automatic demonstration unavailable: The landscape has no room for the teams.");
  }
}

}  // namespace
}  // namespace zk::frontend_ui
