// The in-match panels over a desktop with a running match double: what each state of the match
// shows, the turn and status notices as live regions, the control-tumbet mode through the desktop's
// in-match dispatch, the game controls window and the way back to the setup.
#include <gtest/gtest.h>

#include <string>

#include "panel_fakes.h"
#include "zk/controller_input/input_dispatch.h"
#include "zk/hotseat_panels/hotseat_panels.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::hotseat_panels {
namespace {

struct PanelsRig {
  test::MatchDesktop match;
  test::RecordingPanelServices services;
  runtime::TurnHud hud = test::two_team_hud();
  bool finished = false;
  bool results = false;
  ui_testkit::UiHarness harness;

  explicit PanelsRig(ui::Vec2 screen = {640.0F, 480.0F})
      : harness(
            [this](ui::Ui& root) { hotseat_panels(finished, *match.desktop, &hud, results, root, services); },
            screen) {
    match.desktop->controls_page().applied.classic = 1;
    harness.frame();
  }
  [[nodiscard]] bool has(ui::Role role, std::string_view name) const {
    return harness.find_node(role, name) != nullptr;
  }
};

TEST(HotseatPanels, ARunningMatchShowsEverySection) {
  PanelsRig rig;
  EXPECT_TRUE(rig.has(ui::Role::Button, kControlTumbetText));
  EXPECT_TRUE(rig.has(ui::Role::Button, kEditControlsText));
  EXPECT_GT(rig.match.runtime->presented, 0);
  EXPECT_TRUE(rig.has(ui::Role::Label, kHeadingText));
  EXPECT_TRUE(rig.has(ui::Role::Label, "Team 1: Red Hats \u00b7 Health: 300"));
  EXPECT_TRUE(rig.has(ui::Role::Label, "Team 2: Blue Caps \u00b7 Health: 250"));
  EXPECT_TRUE(rig.has(ui::Role::Label, "Active tumbet: Nibbles \u00b7 Team: Red Hats \u00b7 Health: 100"));
  EXPECT_TRUE(rig.has(ui::Role::Button, kEndMatchText));
  EXPECT_EQ(rig.services.menu_teams, 2U);
}

TEST(HotseatPanels, AFinishedMatchKeepsTheTeamsAndTheWayOutButNotThePicture) {
  PanelsRig rig;
  const int presented = rig.match.runtime->presented;
  rig.finished = true;
  rig.harness.frame();
  EXPECT_EQ(rig.match.runtime->presented, presented);
  EXPECT_FALSE(rig.has(ui::Role::Button, kControlTumbetText));
  EXPECT_FALSE(rig.has(ui::Role::Label, kNoGameplayControlsText));
  EXPECT_TRUE(rig.has(ui::Role::Label, kHeadingText));
  EXPECT_TRUE(rig.services.menu_finished);
  const ui::AccessNode* skip = rig.harness.find_node(ui::Role::Button, "Skip turn");
  ASSERT_NE(skip, nullptr);
  EXPECT_TRUE(skip->disabled);
  EXPECT_TRUE(rig.has(ui::Role::Button, kEndMatchText));
  // Once the results are recorded, the status line and the end button go too.
  rig.match.desktop->show_status_line("Recorded.");
  rig.results = true;
  rig.harness.frame();
  EXPECT_FALSE(rig.has(ui::Role::Button, kEndMatchText));
  EXPECT_FALSE(rig.has(ui::Role::Label, "Recorded."));
}

TEST(HotseatPanels, TheOpenMatchMenuHidesTheControlSectionAndTheEndButton) {
  PanelsRig rig;
  rig.match.desktop->set_match_presentation(false, false, true);
  rig.harness.frame();
  EXPECT_FALSE(rig.has(ui::Role::Button, kControlTumbetText));
  EXPECT_FALSE(rig.has(ui::Role::Label, kNoGameplayControlsText));
  EXPECT_FALSE(rig.has(ui::Role::Button, kEndMatchText));
  EXPECT_TRUE(rig.harness.find_node(ui::Role::Button, "Skip turn")->disabled);
}

TEST(HotseatPanels, WithoutAControlViewTheEngineTakesNoControls) {
  PanelsRig rig;
  rig.match.runtime->view.reset();
  rig.harness.frame();
  EXPECT_TRUE(rig.has(ui::Role::Label, kNoGameplayControlsText));
  EXPECT_FALSE(rig.has(ui::Role::Button, kControlTumbetText));
}

// A member of a network match whose turn it is not has no control view: in place of the controls
// it is told whose turn it is, naming the team and the player, and the line is read out when the
// turn passes on. The sentence that the engine takes no controls is kept for when no team holds the
// turn, and for a desktop that plays the turn but has no control view.
TEST(HotseatPanels, AWaitingMemberIsToldWhoseTurnItIs) {
  PanelsRig rig;
  rig.match.runtime->view.reset();
  rig.hud.turn_holder = runtime::HudTurnHolder{
      .team_name = "Blue Caps", .team = 0x1001, .computer = false, .local = false, .player = 2};
  rig.harness.frame();
  const ui::AccessNode* line = rig.harness.find_node(ui::Role::Label, "Blue Caps's turn (Player 2).");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->live, ui::LiveRegion::Polite);
  EXPECT_FALSE(rig.has(ui::Role::Label, kNoGameplayControlsText));
  EXPECT_FALSE(rig.has(ui::Role::Button, kControlTumbetText));
  // The computer's turn is no player's.
  rig.hud.turn_holder->computer = true;
  rig.hud.turn_holder->player.reset();
  rig.harness.frame();
  EXPECT_TRUE(rig.has(ui::Role::Label, "Blue Caps's turn (computer-controlled)."));

  rig.hud.turn_holder->local = true;
  rig.harness.frame();
  EXPECT_TRUE(rig.has(ui::Role::Label, kNoGameplayControlsText));
  rig.hud.turn_holder.reset();
  rig.harness.frame();
  EXPECT_TRUE(rig.has(ui::Role::Label, kNoGameplayControlsText));
  EXPECT_FALSE(rig.has(ui::Role::Label, "Blue Caps's turn (computer-controlled)."));
  // The turn coming back to this machine gives it its controls again.
  rig.hud.turn_holder = runtime::HudTurnHolder{
      .team_name = "Red Hats", .team = 0x1000, .computer = false, .local = true, .player = 1};
  rig.match.runtime->view = runtime::LocalControlView{60, 4, 0};
  rig.harness.frame();
  EXPECT_TRUE(rig.has(ui::Role::Button, kControlTumbetText));
  EXPECT_FALSE(rig.has(ui::Role::Label, "Red Hats's turn (Player 1)."));
}

TEST(HotseatPanels, TurnNoticeAndStatusLineAreLiveOnlyWhileTheyHoldText) {
  PanelsRig rig;
  EXPECT_FALSE(rig.has(ui::Role::Label, "Blue Caps"));
  shell::testing::arrange_match_fields(*rig.match.desktop).turn_team_name = "Blue Caps";
  rig.match.desktop->show_status_line("The weapon is not ready.");
  rig.harness.frame();
  const ui::AccessNode* turn = rig.harness.find_node(ui::Role::Label, "Blue Caps");
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->live, ui::LiveRegion::Polite);
  const ui::AccessNode* status = rig.harness.find_node(ui::Role::Label, "The weapon is not ready.");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->live, ui::LiveRegion::Polite);
}

TEST(HotseatPanels, TheBankSpeechLineNamesTheFallback) {
  PanelsRig rig;
  rig.services.speech = BankSpeechNotice{"Cockney", false};
  rig.harness.frame();
  EXPECT_TRUE(rig.has(ui::Role::Label, "Last committed bank speech: Cockney (selected)"));
  rig.services.speech = BankSpeechNotice{"Cockney", true};
  rig.harness.frame();
  EXPECT_TRUE(rig.has(ui::Role::Label, "Last committed bank speech: Cockney (default fallback)"));
}

TEST(HotseatPanels, ASnapshotWhoseActiveTumbetLeftTheTeamsDrawsTheTeamsWithoutIt) {
  PanelsRig rig;
  rig.hud.active_tumbet->team = 0x2000;
  rig.harness.frame();
  EXPECT_TRUE(rig.has(ui::Role::Label, "Team 1: Red Hats \u00b7 Health: 300"));
  EXPECT_FALSE(rig.has(ui::Role::Label, "Active tumbet: Nibbles \u00b7 Team: Red Hats \u00b7 Health: 100"));
  EXPECT_TRUE(rig.has(ui::Role::Button, kEndMatchText));
}

TEST(HotseatPanels, NoTeamRowsLeaveOnlyTheHeading) {
  PanelsRig rig;
  rig.hud = runtime::TurnHud{};
  rig.harness.frame();
  EXPECT_TRUE(rig.has(ui::Role::Label, kHeadingText));
  EXPECT_FALSE(rig.has(ui::Role::Label, "Team 1: Red Hats \u00b7 Health: 300"));
}

TEST(HotseatPanels, EndMatchLeavesForTheSetupWithoutARuntime) {
  PanelsRig rig;
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, kEndMatchText));
  EXPECT_EQ(rig.match.desktop->match_runtime(), nullptr);
  EXPECT_FALSE(rig.match.desktop->match_fields().running_match.has_value());
  EXPECT_EQ(rig.match.desktop->page(), shell::ShellPage::Setup);
}

TEST(HotseatPanels, ControlTumbetHandsTheBindingsToTheMatchUntilEscape) {
  PanelsRig rig;
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, kControlTumbetText));
  controller_input::MatchInputFields& fields = rig.match.desktop->input_fields();
  EXPECT_TRUE(fields.gameplay_focus);
  ASSERT_TRUE(fields.pointer_grab.has_value());
  EXPECT_EQ(rig.match.desktop->current_pointer_grab(), fields.pointer_grab);
  const auto dispatch = [&](std::vector<ui::InputEvent> events) {
    ui::FrameInput input;
    input.focused = true;
    input.events = std::move(events);
    controller_input::dispatch_desktop_input(*rig.match.desktop, rig.harness.context(), input);
  };
  // A game binding reaches the match as its control input.
  dispatch({});
  dispatch({ui::InputEvent::key_event(ui::Key::ArrowRight, true, {})});
  EXPECT_TRUE(fields.gameplay_focus);
  EXPECT_FALSE(rig.match.runtime->control_inputs.empty());
  dispatch({ui::InputEvent::key_event(ui::Key::ArrowRight, false, {})});
  dispatch({ui::InputEvent::key_event(ui::Key::Escape, true, {})});
  EXPECT_FALSE(fields.gameplay_focus);
  EXPECT_FALSE(rig.match.desktop->current_pointer_grab().has_value());
  // After Escape the bindings are the interface's again.
  const std::size_t given = rig.match.runtime->control_inputs.size();
  dispatch({ui::InputEvent::key_event(ui::Key::ArrowLeft, true, {})});
  EXPECT_EQ(rig.match.runtime->control_inputs.size(), given);
}

TEST(GameControlsWindow, OpensCentredAtItsDefaultSize) {
  EXPECT_EQ(default_controls_window_rect(ui::Rect{{0, 0}, {1280, 800}}),
            ui::Rect::from_min_size({440.0F, 160.0F}, {400.0F, 480.0F}));
  const ui::Rect narrow = default_controls_window_rect(ui::Rect{{0, 0}, {100, 300}});
  EXPECT_EQ(narrow.width(), 80.0F);
  EXPECT_EQ(narrow.height(), 180.0F);
  EXPECT_EQ(default_controls_window_rect(ui::Rect{{0, 0}, {640, 100}}).height(), 120.0F);
}

TEST(GameControlsWindow, EditOpensItAndTheCloseBoxDropsUnappliedEdits) {
  PanelsRig rig({1280.0F, 800.0F});
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, kControlTumbetText));
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, kEditControlsText));
  // Opening the editor ends the control-tumbet mode.
  EXPECT_FALSE(rig.match.desktop->input_fields().gameplay_focus);
  EXPECT_TRUE(controls_window_open(rig.harness.context()));
  rig.harness.frame();
  EXPECT_TRUE(rig.has(ui::Role::Label, kControlsWindowTitle));
  EXPECT_GT(rig.services.editors, 0);
  {
    const ui::WidgetMemoryGuard guard(rig.harness.context());
    const auto stored = guard.memory().get<ui::Rect>(
        ui::widget_id_with_key(ui::widget_id_from_text(kControlsWindowTitle), "window-geometry"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, ui::Rect::from_min_size({440.0F, 160.0F}, {400.0F, 480.0F}));
  }
  controller_input::GameplayControlsPage& page = rig.match.desktop->controls_page();
  page.working.classic = page.applied.classic == 0 ? 1 : 0;
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, kCloseBoxText));
  EXPECT_FALSE(controls_window_open(rig.harness.context()));
  EXPECT_EQ(page.working.classic, page.applied.classic);
  rig.harness.frame();
  EXPECT_FALSE(rig.has(ui::Role::Label, kControlsWindowTitle));
}

// Opens the controls window on a 1280 x 800 screen and drags from `from` to `to`.
ui::Rect dragged_window(ui::Vec2 from, ui::Vec2 to) {
  PanelsRig rig({1280.0F, 800.0F});
  EXPECT_TRUE(rig.harness.click_node(ui::Role::Button, kEditControlsText));
  rig.harness.frame();
  rig.harness.move_to(from);
  rig.harness.frame();
  rig.harness.press();
  rig.harness.frame();
  rig.harness.move_to(to);
  rig.harness.frame();
  rig.harness.release();
  rig.harness.frame();
  const ui::WidgetMemoryGuard guard(rig.harness.context());
  return guard.memory()
      .get<ui::Rect>(ui::widget_id_with_key(ui::widget_id_from_text(kControlsWindowTitle), "window-geometry"))
      .value_or(ui::Rect{});
}

TEST(GameControlsWindow, ResizingStopsAtTheSmallestWindow) {
  // The grip is the 16-point square at the bottom-right corner of the window at (440, 160).
  const ui::Rect rect = dragged_window({832.0F, 632.0F}, {300.0F, 200.0F});
  EXPECT_EQ(rect.min, (ui::Vec2{440.0F, 160.0F}));
  EXPECT_EQ(rect.width(), kWindowResizeMinWidth);
  EXPECT_EQ(rect.height(), kWindowResizeMinHeight);
}

TEST(GameControlsWindow, ADragPastTheTopLeftComesBackOntoTheScreen) {
  // The title row's drag handle lies between the title text and the close box.
  const ui::Rect rect = dragged_window({700.0F, 180.0F}, {100.0F, 20.0F});
  EXPECT_EQ(rect.min, (ui::Vec2{0.0F, 0.0F}));
  EXPECT_EQ(rect.width(), 400.0F);
  EXPECT_EQ(rect.height(), 480.0F);
}

}  // namespace
}  // namespace zk::hotseat_panels
