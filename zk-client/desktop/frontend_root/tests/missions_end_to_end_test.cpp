// The missions end to end, headless through the UI test kit over the real desktop with the root frame
// installed and its own local match flow on a fake 60 Hz clock: the fixture folder with mission 1
// and a user folder of the test's own. The setup's human team opens the missions; the missions page
// is drawn by the root frame on Play; "Start mission 1" prepares the mission on the data job and
// starts it when the pump applies the preparation; the match (no input: the computer side loses its
// only tumbet of 1 health) runs to the human side's win with its committed digest; the result dialog
// says the progress is saved once the save has answered, and the progress file on disk has mission
// 2 next.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "desktop_walk.h"
#include "mission_start_fixture.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/base/sha256.h"
#include "zk/data_source/data_source_state.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/desktop_match/missions_hosting.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat_panels/hotseat_panels.h"
#include "zk/match_hosting/match_host.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_results/results_page.h"
#include "zk/mission_progress/mission_progress.h"
#include "zk/missions/mission_desk.h"
#include "zk/replay/runtime_projection.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/round_outcome.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

// The state digest at the end of the match as the desktop runs it, behind its action replay owner
// with the root frame's drive.
constexpr std::string_view kMissionOneDigest =
    "8ea0a9c04f661f6a51572f6d4a3bdc63bfe72d349615f93e3fa207616b3788ff";

struct MissionsWalk {
  mission_start::test::MissionDesktop d;
  hotseat::test::FakeClock clock;
  std::shared_ptr<hotseat::LocalMatchFlow> flow;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};

  MissionsWalk() {
    flow = desktop_match::desktop_local_match_flow(d.user_folder(), &clock);
    RootFrameParts parts;
    parts.local_match = flow;
    parts.match_host = desktop_match::hosted_match(d.user_folder(), flow);
    install_frontend_root(*d.desktop, std::move(parts));
    // The original-style missions page: with the modern menu on, the menu's Missions screen stands
    // for the shell's mission menu instead.
    d.desktop->set_modern_menu(false);
    // The status page's view, where no pointer or key reaches the match unless asked: the mission
    // plays out on its own, the same every run.
    d.desktop->choose_full_window_matches(false);
    harness.set_app(d.desktop.get());
  }
  void frame() {
    clock.advance_frame();
    harness.frame();
  }
  // Frames until the data job has ended and its answer was taken, bounded in time.
  void until_jobs_done() {
    EXPECT_TRUE(
        shell::testing::frames_until([this] { return d.desktop->data().slot.empty(); }, [this] { frame(); }))
        << "the data job did not end: " << d.desktop->data().status_line();
    frame();
  }
  [[nodiscard]] const ui::AccessNode* find(ui::Role role, std::string_view name) const {
    return harness.find_node(role, name);
  }
  [[nodiscard]] missions::MissionDesk* flow_missions_desk() {
    const std::optional<desktop_match::FlowMissions> found = desktop_match::flow_missions(*flow);
    return found ? found->desk : nullptr;
  }
  void click(ui::Role role, std::string_view name) {
    const ui::AccessNode* found = find(role, name);
    ASSERT_NE(found, nullptr) << name;
    ASSERT_TRUE(found->bounds.has_value());
    const auto& b = *found->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    frame();
  }
};

// The way in by the page itself: the local setup page shows "Missions" in place of "Start match"
// once its roster holds only the human "Team 1", and clicking it opens the missions page on Play
// with that team and the progress loaded from the user folder.
TEST(MissionsEndToEnd, TheSetupPagesMissionsButtonOpensTheMissionsPage) {
  MissionsWalk w;
  ASSERT_EQ(w.d.desktop->page(), shell::ShellPage::Setup);
  w.frame();
  // The setup reads the user's saved schemes on entry; its buttons wait for that read.
  w.until_jobs_done();
  ASSERT_NE(w.find(ui::Role::Button, "Start match"), nullptr) << "three teams are on the roster";
  EXPECT_EQ(w.find(ui::Role::Button, "Missions"), nullptr);
  w.click(ui::Role::ListBoxOption, "Remove team Team 2");
  w.click(ui::Role::ListBoxOption, "Remove team Team 3");
  ASSERT_NE(w.find(ui::Role::ListBoxOption, "Remove team Team 1"), nullptr);

  w.click(ui::Role::Button, "Missions");
  ASSERT_EQ(w.d.desktop->page(), shell::ShellPage::Play) << w.d.desktop->page_fields().status_line;
  EXPECT_TRUE(w.d.desktop->mission_return().missions_open);
  w.until_jobs_done();
  EXPECT_NE(w.find(ui::Role::Label, "0 of 45 missions completed"), nullptr);
  EXPECT_NE(w.find(ui::Role::Label, "Team 1"), nullptr);
  const ui::AccessNode* start = w.find(ui::Role::Button, "Start mission 1");
  ASSERT_NE(start, nullptr);
  EXPECT_FALSE(start->disabled);
  EXPECT_EQ(w.find(ui::Role::Button, "Missions"), nullptr) << "the setup page is no longer drawn";
}

TEST(MissionsEndToEnd, MissionOneIsPlayedToTheWinAndItsProgressSaved) {
  MissionsWalk w;
  auto& services = w.flow->services();
  ASSERT_EQ(
      services.open_missions_for_team(*w.d.desktop, mission_start::test::MissionDesktop::human_record()),
      std::nullopt);
  ASSERT_EQ(w.d.desktop->page(), shell::ShellPage::Play);
  w.until_jobs_done();
  ASSERT_NE(w.find(ui::Role::Label, "0 of 45 missions completed"), nullptr);
  ASSERT_NE(w.find(ui::Role::Label, "Team 1"), nullptr);
  w.click(ui::Role::Button, "Start mission 1");
  w.until_jobs_done();
  ASSERT_EQ(w.d.desktop->page(), shell::ShellPage::Match) << w.d.desktop->data().mission_status();

  // A local match runs behind its action replay owner.
  auto* owner = dynamic_cast<action_replay::ActionReplayOwner*>(w.d.desktop->match_runtime());
  ASSERT_NE(owner, nullptr);
  runtime::LocalMatchRuntime* match = &owner->live();
  std::string digest;
  for (int i = 0; i < 40'000 && digest.empty(); ++i) {
    w.frame();
    if (const auto outcome = match->winning_team();
        outcome && outcome->kind != runtime::OutcomeKind::kNotSettled) {
      auto projected = replay::project_runtime_state(match->state(), nullptr);
      ASSERT_TRUE(projected.has_value());
      digest = base::lower_hex_digest(replay::projection_digest(projected->buffer));
    }
  }
  EXPECT_EQ(digest, kMissionOneDigest);
  w.until_jobs_done();
  w.frame();
  EXPECT_NE(w.find(ui::Role::Label, "Mission completed."), nullptr);
  EXPECT_NE(w.find(ui::Role::Label, "Mission 2 is unlocked."), nullptr);
  EXPECT_NE(w.find(ui::Role::Label, "Your progress is saved."), nullptr);
  std::ifstream file(w.d.progress_path(), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  const auto saved = mission_progress::decode_mission_progress(bytes);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->completed, 1u);
  EXPECT_EQ(saved->next.value(), 2);
}

// A mission started with the view every user starts with fills the window, with the keys in the
// game: no status page stands around it.
TEST(MissionsEndToEnd, AMissionStartedWithTheDefaultViewFillsTheWindow) {
  MissionsWalk w;
  w.d.desktop->choose_full_window_matches(true);
  auto& services = w.flow->services();
  ASSERT_EQ(
      services.open_missions_for_team(*w.d.desktop, mission_start::test::MissionDesktop::human_record()),
      std::nullopt);
  w.until_jobs_done();
  w.click(ui::Role::Button, "Start mission 1");
  w.until_jobs_done();
  ASSERT_EQ(w.d.desktop->page(), shell::ShellPage::Match) << w.d.desktop->data().mission_status();
  for (int i = 0; i < 3; ++i) w.frame();
  EXPECT_TRUE(w.d.desktop->immersive_match());
  EXPECT_NE(w.find(ui::Role::Image, match_hosting::kGameplayWorldLabel), nullptr) << "the full-window view";
  EXPECT_EQ(w.find(ui::Role::Label, hotseat_panels::kHeadingText), nullptr) << "the status page";
}

// The same mission through the modern menu: the Missions screen follows the shell's mission menu,
// selects the current mission, asks for its preparation once the selection has been still, and
// "Play mission" starts the same match.
TEST(MissionsEndToEnd, TheModernMissionsScreenPlaysMissionOne) {
  MissionsWalk w;
  w.d.desktop->set_modern_menu(true);
  auto& services = w.flow->services();
  ASSERT_EQ(
      services.open_missions_for_team(*w.d.desktop, mission_start::test::MissionDesktop::human_record()),
      std::nullopt);
  w.until_jobs_done();
  ASSERT_EQ(w.d.desktop->page(), shell::ShellPage::Play);
  EXPECT_EQ(menu::menu_top(w.d.desktop->menu()), menu::MenuScreen::Missions);
  EXPECT_EQ(w.find(ui::Role::Button, "Start mission 1"), nullptr) << "the original page is not drawn";
  ASSERT_NE(w.find(ui::Role::Button, "Play mission"), nullptr);
  // Browsing starts no preparation; a still selection asks for one after 0.35 s.
  for (int i = 0; i < 40; ++i) w.frame();
  w.until_jobs_done();
  w.click(ui::Role::Button, "Play mission");
  w.until_jobs_done();
  ASSERT_EQ(w.d.desktop->page(), shell::ShellPage::Match) << w.d.desktop->data().mission_status();

  auto* owner = dynamic_cast<action_replay::ActionReplayOwner*>(w.d.desktop->match_runtime());
  ASSERT_NE(owner, nullptr);
  runtime::LocalMatchRuntime* match = &owner->live();
  std::string digest;
  for (int i = 0; i < 40'000 && digest.empty(); ++i) {
    w.frame();
    if (const auto outcome = match->winning_team();
        outcome && outcome->kind != runtime::OutcomeKind::kNotSettled) {
      auto projected = replay::project_runtime_state(match->state(), nullptr);
      ASSERT_TRUE(projected.has_value());
      digest = base::lower_hex_digest(replay::projection_digest(projected->buffer));
    }
  }
  EXPECT_EQ(digest, kMissionOneDigest);
}

// The won mission on the modern Results screen: its card says the progress is being saved, and a
// save that fails (a folder stands where the progress file goes) says the progress has not been
// saved yet beside the retry; once the way is clear the retry saves it, the card says so, and "Next
// mission" goes back to the Missions screen on mission 2. The original-style result dialog is not
// drawn over the card.
TEST(MissionsEndToEnd, AWonMissionShowsItsCardAndAFailedSaveIsRetried) {
  MissionsWalk w;
  w.d.desktop->set_modern_menu(true);
  auto& services = w.flow->services();
  ASSERT_EQ(
      services.open_missions_for_team(*w.d.desktop, mission_start::test::MissionDesktop::human_record()),
      std::nullopt);
  w.until_jobs_done();
  for (int i = 0; i < 40; ++i) w.frame();
  w.until_jobs_done();
  w.click(ui::Role::Button, "Play mission");
  w.until_jobs_done();
  ASSERT_EQ(w.d.desktop->page(), shell::ShellPage::Match) << w.d.desktop->data().mission_status();
  std::filesystem::create_directories(w.d.progress_path() + "/blocked");

  for (int i = 0; i < 40'000 && w.d.desktop->page() == shell::ShellPage::Match; ++i) w.frame();
  ASSERT_EQ(w.d.desktop->page(), shell::ShellPage::Results);
  w.until_jobs_done();
  w.frame();
  ASSERT_EQ(menu::menu_top(w.d.desktop->menu()), menu::MenuScreen::Results);
  const auto card = [&] {
    const ui::AccessNode* title = w.harness.node(ui::widget_id_from_key("menu-results-mission-title"));
    return title == nullptr ? std::string("<none>") : ui_testkit::node_name(*title);
  };
  EXPECT_EQ(card(), "Mission complete!. Mission 2 is unlocked. Your progress has not been saved yet.");
  EXPECT_EQ(w.find(ui::Role::Label, "Mission completed."), nullptr) << "the original dialog is not drawn";
  const ui::AccessNode* retry = w.harness.node(ui::widget_id_from_key(menu_results::kRetrySaveKey));
  ASSERT_NE(retry, nullptr) << "the failed save offers the retry";
  EXPECT_FALSE(retry->disabled);
  EXPECT_FALSE(std::filesystem::is_regular_file(w.d.progress_path()));

  std::filesystem::remove_all(w.d.progress_path());
  w.click(ui::Role::Button, "Retry saving progress");
  w.until_jobs_done();
  w.frame();
  EXPECT_EQ(card(), "Mission complete!. Mission 2 is unlocked. Your progress is saved.");
  EXPECT_EQ(w.harness.node(ui::widget_id_from_key(menu_results::kRetrySaveKey)), nullptr);
  std::ifstream file(w.d.progress_path(), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};
  const auto saved = mission_progress::decode_mission_progress(bytes);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->next.value(), 2);

  w.click(ui::Role::Button, "Next mission");
  for (int i = 0; i < 5; ++i) w.frame();
  EXPECT_EQ(w.d.desktop->page(), shell::ShellPage::Play);
  EXPECT_TRUE(w.d.desktop->page_fields().missions_open);
  EXPECT_EQ(menu::menu_top(w.d.desktop->menu()), menu::MenuScreen::Missions);
  ASSERT_TRUE(w.flow_missions_desk() != nullptr);
  EXPECT_EQ(w.flow_missions_desk()->selected_mission(), 2);
}

// From the hub: the Missions card opens the screen, which takes the shell to Play, loads the user's
// teams and progress (the starter teams without a library file) and plays mission 1 with the first
// human team.
TEST(MissionsEndToEnd, TheHubsMissionsCardPlaysMissionOne) {
  MissionsWalk w;
  w.d.desktop->set_modern_menu(true);
  while (w.d.desktop->page() != shell::ShellPage::Home) {
    const shell::ShellPage before = w.d.desktop->page();
    w.d.desktop->leave_current_page();
    ASSERT_NE(w.d.desktop->page(), before);
  }
  // The title's Start, and the controls choice skipped.
  for (int i = 0; i < 5; ++i) w.frame();
  w.harness.key(ui::Key::Enter);
  for (int i = 0; i < 40; ++i) w.frame();
  if (menu::menu_top(w.d.desktop->menu()) == menu::MenuScreen::ControlsChoice) {
    w.harness.key(ui::Key::Escape);
    for (int i = 0; i < 40; ++i) w.frame();
  }
  ASSERT_EQ(menu::menu_top(w.d.desktop->menu()), menu::MenuScreen::Home);
  const ui::AccessNode* card = w.harness.node(ui::widget_id_from_key_pair("menu-hub-card", "Missions"));
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(card->bounds.has_value());
  const auto& b = *card->bounds;
  w.harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
  w.frame();
  w.until_jobs_done();
  ASSERT_EQ(w.d.desktop->page(), shell::ShellPage::Play);
  ASSERT_EQ(menu::menu_top(w.d.desktop->menu()), menu::MenuScreen::Missions);
  // The loads wait while another job holds the slot and are asked for again a second later.
  for (int i = 0; i < 3 && w.find(ui::Role::Button, "Play mission")->disabled; ++i) {
    w.harness.advance_time(1.1);
    w.frame();
    w.until_jobs_done();
  }
  const ui::AccessNode* team = w.harness.node(ui::widget_id_from_key("menu-mission-team"));
  ASSERT_NE(team, nullptr);
  EXPECT_FALSE(team->disabled) << "the starter teams are human; " << w.d.desktop->data().mission_status()
                               << w.d.desktop->data().status_line();
  // Back leaves the missions for the hub, and the card opens them again.
  w.harness.key(ui::Key::Escape);
  for (int i = 0; i < 5; ++i) w.frame();
  ASSERT_EQ(w.d.desktop->page(), shell::ShellPage::Home);
  ASSERT_EQ(menu::menu_top(w.d.desktop->menu()), menu::MenuScreen::Home);
  EXPECT_FALSE(w.d.desktop->page_fields().missions_open);
  w.harness.click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
  w.frame();
  w.until_jobs_done();
  ASSERT_EQ(menu::menu_top(w.d.desktop->menu()), menu::MenuScreen::Missions);
  ASSERT_EQ(w.d.desktop->page(), shell::ShellPage::Play);
  // A still selection asks for the preparation after 0.35 s.
  w.harness.advance_time(0.4);
  w.frame();
  w.until_jobs_done();
  w.click(ui::Role::Button, "Play mission");
  w.until_jobs_done();
  EXPECT_EQ(w.d.desktop->page(), shell::ShellPage::Match) << w.d.desktop->data().mission_status();
}

}  // namespace
}  // namespace zk::frontend_root
