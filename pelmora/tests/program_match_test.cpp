// The program's own way to a match, headless through the UI test kit over a new desktop with the
// root frame installed as the program installs it, on a fixture game folder written by our writers:
// the Title and the controls choice, the home page's Play, the play page's local setup, where the
// setup reads the game data's team file by itself and lists the supplied schemes; the user picks
// both schemes (each loaded on the data job), adds two teams of the pool and presses Start match,
// and the match runs over the game data's landscape, filling the window with the keys in the game. Nothing is set on
// the desktop by the test: everything goes through the pages and the data jobs.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_walk.h"
#include "pacing_doubles.h"
#include "program_folder.h"
#include "running_match_fixture.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/engine/match_engine.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/match_hosting/match_host.h"
#include "zk/match_menu/original_match_menu.h"
#include "zk/menu/menu_root.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/sim/roster.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_program_match_test {
namespace {

using shell::ShellPage;
using ui::Role;

constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 800;
constexpr runtime::Duration kFrame{0, 16'666'667};

using pelmora_program::write_program_folder;

class ProgramMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    write_program_folder(folder_);
    desktop_ = shell::DesktopState::new_desktop(folder_.root(), shell::DataFolderDiscovery::none());
    auto flow = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow->state().seed.next_match_seed = 0;
    frontend_root::install_frontend_root(*desktop_, frontend_root::RootFrameParts{.local_match = flow});
    harness_.set_app(desktop_.get());
    ui::set_text_layout(harness_.context(), std::make_shared<ui::FontTextLayout>());
    walk_.emplace(harness_, *desktop_, [this] { frames(1); });
  }

  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock_.advance(kFrame);
      static_cast<void>(harness_.frame());
    }
  }
  // Frames until the data job has ended and its answer was taken, as the program's frames come
  // while a job works; the wait is for the worker's own end, bounded in time.
  void settle() {
    ASSERT_TRUE(walk_->until_jobs_done()) << "the data job did not end: " << desktop_->data_status();
  }
  // Frames until the Title shows: it comes once the folder's start-up work has ended.
  void until_title() {
    ASSERT_TRUE(shell::testing::frames_until(
        [this] { return harness_.find_node(Role::Button, "Press any button") != nullptr; },
        [this] { static_cast<void>(harness_.frame()); }))
        << "the Title";
  }
  bool click(Role role, std::string_view name) {
    const bool clicked = harness_.click_node(role, name);
    frames(2);
    return clicked;
  }
  void pick_scheme(std::string_view selector, std::string_view row) {
    const std::optional<ui::WidgetId> id = harness_.find_node_id(Role::ComboBox, selector);
    ASSERT_TRUE(id.has_value()) << selector;
    harness_.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
    frames(2);
    ASSERT_TRUE(click(Role::ListBoxOption, row)) << selector << ": no row " << row;
    settle();
    const ui::AccessNode* chosen = harness_.find_node(Role::ComboBox, selector);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->value, std::optional<std::string>(std::string(row))) << desktop_->data_status();
  }

  testkit::GameFolder folder_;
  runtime::testing::FakeClock clock_;
  std::unique_ptr<shell::DesktopState> desktop_;
  ui_testkit::UiHarness harness_{nullptr, ui::Vec2{float{kWidth}, float{kHeight}}};
  std::optional<shell::testing::DesktopWalk> walk_;
};

TEST_F(ProgramMatch, FromTheTitleToARunningMatchThroughThePagesAlone) {
  settle();
  ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
  until_title();
  ASSERT_NE(harness_.find_node(Role::Button, "Press any button"), nullptr) << "the Title";
  harness_.key(ui::Key::Enter);
  frames(3);
  ASSERT_EQ(menu::menu_top(desktop_->menu()), menu::MenuScreen::ControlsChoice);
  harness_.key(ui::Key::Enter);
  frames(3);
  ASSERT_EQ(desktop_->page(), ShellPage::Home);
  // The hub's Play card opens the local setup.
  ASSERT_TRUE(harness_.click_node(Role::Button, "Play: Hotseat \u00B7 vs Computer \u00B7 up to 6 teams"));
  frames(1);
  ASSERT_EQ(desktop_->page(), ShellPage::Setup) << desktop_->page_fields().status_line;
  // The walk goes on through the original-style setup page, which the Setup page shows while the
  // modern menu is off; with it on, the menu's Play page stands there (its own walk covers it). The
  // menu goes off in the frame that opened the Setup: while it is on, the Play page reads the game
  // data's team file by itself in the first of its frames that finds the data job free (its first
  // frame starts the landscape's scene preview there), and that pool, with no team chosen, would
  // fill the setup before the team driver runs whenever the preview had ended by the next frame.
  desktop_->set_modern_menu(false);
  frames(1);

  // The empty setup receives the user's two human teams: with no saved library, the starter teams.
  settle();
  ASSERT_TRUE(desktop_->shell().team_pool.has_value()) << desktop_->data_status();
  EXPECT_EQ(desktop_->shell().team_pool->record_count(), 2U);
  EXPECT_EQ(desktop_->page_fields().team_library_status, "Two human teams selected. Open Teams to change them.");
  EXPECT_EQ(desktop_->shell().app->setup_draft().teams.size(), 2U);

  // The supplied schemes are listed; each pick is loaded on the data job.
  pick_scheme("Weapon scheme", "Tumbets");
  pick_scheme("Option scheme", "Tumbets");

  // Start match prepares the match over the game data's landscape and shows it.
  ASSERT_TRUE(click(Role::Button, "Start match")) << desktop_->page_fields().status_line;
  ASSERT_EQ(desktop_->page(), ShellPage::Match) << desktop_->page_fields().status_line;
  ASSERT_NE(desktop_->match_runtime(), nullptr);
  frames(120);
  EXPECT_TRUE(desktop_->immersive_match());
  EXPECT_NE(harness_.find_node(Role::Image, match_hosting::kGameplayWorldLabel), nullptr)
      << "the full-window view";
  EXPECT_EQ(harness_.find_node(Role::Label, "Local hotseat"), nullptr) << "the status page";
  EXPECT_EQ(desktop_->page(), ShellPage::Match);
}

// From the title to a quick match: on the original-style home page Quick 2 Player opens the local
// setup, which prepares the default match by itself (the two starter teams, the ordinary option
// scheme and the game data's supplied weapons, loaded on the data job) and then a fresh landscape,
// which it adopts; Start match starts it and the match fills the window and takes the players' keys
// at once: an arrow key walks the turn's tumbet without a click first. The in-match menu shows the
// status page and brings the full window back.
TEST_F(ProgramMatch, FromTheTitleQuickTwoPlayerStartsAReadyMatch) {
  settle();
  ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
  until_title();
  harness_.key(ui::Key::Enter);
  frames(3);
  harness_.key(ui::Key::Enter);
  frames(3);
  ASSERT_EQ(desktop_->page(), ShellPage::Home);
  // The original-style home page, which the Home page shows while the modern menu is off.
  desktop_->set_modern_menu(false);
  frames(2);
  ASSERT_TRUE(click(Role::Button, "Quick 2 Player"));
  ASSERT_EQ(desktop_->page(), ShellPage::Setup) << desktop_->page_fields().status_line;
  settle();
  EXPECT_EQ(
      desktop_->page_fields().quick_start_message,
      "Ordinary hotseat setup ready. Start validates the complete selected schemes; a diagnostic retains "
      "them unchanged.");
  EXPECT_EQ(desktop_->shell().app->setup_draft().teams.size(), 2U);
  // Once the preset applied, the setup prepares a fresh landscape on the data job and adopts it.
  EXPECT_TRUE(walk_->until([this] {
    return !desktop_->data_job_running() && desktop_->terrain_editor().terrain_job.none() &&
           !desktop_->page_fields().landscape_regeneration_requested;
  })) << desktop_->page_fields().status_line;
  EXPECT_EQ(desktop_->page_fields().status_line, "Terrain applied. Other setup choices retained.");
  EXPECT_TRUE(desktop_->terrain_editor().terrain_job.none());

  ASSERT_TRUE(click(Role::Button, "Start match")) << desktop_->page_fields().status_line;
  ASSERT_EQ(desktop_->page(), ShellPage::Match) << desktop_->page_fields().status_line;
  ASSERT_NE(desktop_->match_runtime(), nullptr);
  frames(120);
  EXPECT_TRUE(desktop_->immersive_match());
  EXPECT_EQ(harness_.find_node(Role::Label, "Local hotseat"), nullptr) << "the status page";

  // The turn's tumbet walks right while the key is held, with no click before.
  auto& owner = dynamic_cast<action_replay::ActionReplayOwner&>(*desktop_->match_runtime());
  const auto engine = [&owner]() -> engine::MatchEngine& { return *owner.live().state().engine; };
  const auto turn_owned = [&] {
    return engine().turn.owner_present != 0 && engine().turn.phase == sim::TurnPhase::Active;
  };
  for (int i = 0; i < 3000 && !turn_owned(); ++i) frames(1);
  ASSERT_TRUE(turn_owned()) << "no turn began";
  frames(30);
  const std::optional<std::uint64_t> slot = runtime::active_slot(engine());
  ASSERT_TRUE(slot.has_value());
  const std::int32_t start_x = engine().actors[*slot].movement.x;
  harness_.push(ui::InputEvent::key_event(ui::Key::ArrowRight, true));
  frames(10);
  harness_.push(ui::InputEvent::key_event(ui::Key::ArrowRight, false));
  frames(2);
  EXPECT_GT(engine().actors[*slot].movement.x, start_x) << "the key did not walk the turn's tumbet";

  // The in-match menu switches to the status page and back.
  harness_.key(ui::Key::Escape);
  frames(2);
  ASSERT_TRUE(click(Role::Button, match_menu::kPanelsViewText)) << "the in-match menu";
  EXPECT_FALSE(desktop_->immersive_match());
  EXPECT_NE(harness_.find_node(Role::Label, "Local hotseat"), nullptr) << "the status page";
  // Escape opens the menu from the status page too.
  harness_.key(ui::Key::Escape);
  frames(2);
  ASSERT_TRUE(click(Role::Button, match_menu::kFullWindowViewText))
      << "the in-match menu: " << walk_->buttons() << " / " << desktop_->page_fields().status_line;
  frames(2);
  EXPECT_TRUE(desktop_->immersive_match());
  EXPECT_EQ(desktop_->page(), ShellPage::Match);
  EXPECT_NE(desktop_->match_runtime(), nullptr);

  // The skip key ends the turn: it passes to the other team's tumbet.
  for (int i = 0; i < 3000 && !turn_owned(); ++i) frames(1);
  ASSERT_TRUE(turn_owned()) << "the turn did not go on";
  frames(30);
  const std::uint64_t epoch = owner.live().state().epoch;
  harness_.key(ui::Key::X);
  for (int i = 0; i < 3000 && owner.live().state().epoch == epoch; ++i) frames(1);
  EXPECT_NE(owner.live().state().epoch, epoch) << "the skip key did not end the turn";
}

}  // namespace
}  // namespace zk::pelmora_program_match_test
