// The in-match menu on a desktop with a real running match, end to end through the UI test kit:
// Escape opens the original-style window over the immersive match and pauses the runtime, gameplay
// keys reach nothing while it is open, and "Draw game" with Yes ends the round as a draw.
#include "zk/match_menu_host/desktop_match_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_settings_desktop.h"
#include "menu_fixture.h"
#include "shell_arrangement.h"
#include "zk/match_menu/original_match_menu.h"
#include "zk/match_menu_modern/modern_match_cards.h"
#include "zk/match_normal/match_menu_record.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu_settings_pages/settings_rows.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/round_outcome.h"
#include "zk/ui/accessibility.h"

namespace zk::match_menu_host {
namespace {

using test::MenuDesktopTest;
using ui::Role;

constexpr int kEndFrameLimit = 600;

// The control presses and releases among the match's accepted commands from `from` on.
std::size_t key_commands(const runtime::LocalMatchRuntime& live, std::size_t from) {
  const std::vector<runtime::AcceptedCommand>& history = live.state().accepted_history;
  std::size_t count = 0;
  for (std::size_t i = from; i < history.size(); ++i) {
    const runtime::RuntimeCommand& command = history[i].command;
    if (command.kind == runtime::kControlEventKind &&
        (command.byte == static_cast<std::uint8_t>(runtime::ControlSubKind::kPress) ||
         command.byte == static_cast<std::uint8_t>(runtime::ControlSubKind::kRelease)))
      ++count;
  }
  return count;
}

class MenuKeysTest : public MenuDesktopTest {
 protected:
  // A few frames with the key held, then one with it up.
  void tap(ui::Key key) {
    harness_->push(ui::InputEvent::key_event(key, true, ui::Modifiers{}));
    for (int i = 0; i < 4; ++i) frame();
    harness_->push(ui::InputEvent::key_event(key, false, ui::Modifiers{}));
    frame();
  }
};

TEST_F(MenuKeysTest, EscapeOpensTheMenuAndADrawEndsTheRound) {
  start_match();
  shell::testing::arrange_match_fields(*desktop_).immersive_view = true;
  shell::testing::arrange_match_fields(*desktop_).gameplay_focus_request = true;
  for (int i = 0; i < 3; ++i) frame();
  runtime::LocalMatchRuntime& live = owner().live();
  for (int i = 0; i < kEndFrameLimit && !live.local_control_view(); ++i) frame();
  ASSERT_FALSE(live.state().pacing.requested_pause);
  // The match has its controls and the dispatch gives it the keyboard.
  ASSERT_TRUE(live.local_control_view().has_value());
  EXPECT_TRUE(desktop_->input_fields().gameplay_focus);
  EXPECT_FALSE(desktop_->match_menu_open());

  harness_->key(ui::Key::Escape);
  frame();
  frame();
  ASSERT_NE(harness_->find_node(Role::Button, match_menu::kReturnText), nullptr);
  EXPECT_TRUE(desktop_->match_menu_open());
  EXPECT_TRUE(live.state().pacing.requested_pause);
  EXPECT_TRUE(live.draw_available());

  // A gameplay key while the menu is open: the dispatch has taken the keyboard from the match, and
  // no control press or release reaches it.
  const std::size_t seen = live.state().accepted_history.size();
  tap(ui::Key::ArrowRight);
  EXPECT_FALSE(desktop_->input_fields().gameplay_focus);
  EXPECT_EQ(key_commands(live, seen), 0U);
  EXPECT_TRUE(live.state().pacing.requested_pause);

  ASSERT_TRUE(harness_->click_node(Role::Button, match_menu::kDrawGameText));
  frame();
  frame();
  ASSERT_NE(harness_->find_node(Role::Label, match_menu::kDrawQuestion), nullptr);
  ASSERT_TRUE(harness_->click_node(Role::Button, match_menu::kYesText));
  EXPECT_EQ(match_normal::match_menu_state(harness_->context(), *desktop_->current_match()).open, 0);
  EXPECT_EQ(desktop_->page_fields().status_line, "");
  for (int i = 0; i < kEndFrameLimit && shell::round_outcome(desktop_->match_fields()) == nullptr; ++i)
    frame();
  const runtime::RoundOutcome* outcome = shell::round_outcome(desktop_->match_fields());
  ASSERT_NE(outcome, nullptr) << "the round did not end";
  EXPECT_EQ(outcome->kind, runtime::OutcomeKind::kDraw);
  EXPECT_FALSE(outcome->winning_team.has_value());
}

// The same desktop with the modern look given to the menu; the options card's rows work on the
// Settings page's in-memory desktop.
class ModernMenuTest : public MenuKeysTest {
 protected:
  void SetUp() override {
    MenuKeysTest::SetUp();
    menu_pages_.modern = &cards_;
  }

  menu::MenuUiState menu_;
  menu_settings::FakeSettingsDesktop settings_desktop_;
  menu_settings_pages::SettingsFields settings_;
  match_menu_modern::ModernMatchFields fields_;
  match_menu_modern::ModernMatchCards cards_{
      menu_, settings_desktop_, settings_, fields_,
      match_menu_modern::ModernMatchLookChoices{.reduced_motion = true}};
};

TEST_F(ModernMenuTest, EscapeOpensTheModernCardsTheOptionsChangeMusicAndADrawEndsTheRound) {
  start_match();
  shell::testing::arrange_match_fields(*desktop_).immersive_view = true;
  shell::testing::arrange_match_fields(*desktop_).gameplay_focus_request = true;
  for (int i = 0; i < 3; ++i) frame();
  runtime::LocalMatchRuntime& live = owner().live();
  for (int i = 0; i < kEndFrameLimit && !live.local_control_view(); ++i) frame();
  ASSERT_FALSE(live.state().pacing.requested_pause);

  harness_->key(ui::Key::Escape);
  frame();
  frame();
  ASSERT_NE(harness_->find_node(Role::Button, "Options"), nullptr);
  EXPECT_NE(harness_->find_node(Role::Button, match_menu::kReturnText), nullptr);
  EXPECT_TRUE(desktop_->match_menu_open());
  EXPECT_TRUE(live.state().pacing.requested_pause);

  // The options card's first row is the music level: a step left lowers it by 5 %.
  ASSERT_TRUE(harness_->click_node(Role::Button, "Options"));
  frame();
  frame();
  ASSERT_NE(harness_->find_node(Role::Button, match_menu_modern::kOptionsDoneText), nullptr);
  harness_->key(ui::Key::ArrowLeft);
  frame();
  EXPECT_EQ(settings_desktop_.levels[0].level, 95);
  harness_->key(ui::Key::Escape);
  frame();
  frame();
  ASSERT_NE(harness_->find_node(Role::Button, match_menu::kDrawGameText), nullptr);
  EXPECT_TRUE(live.state().pacing.requested_pause);

  ASSERT_TRUE(harness_->click_node(Role::Button, match_menu::kDrawGameText));
  frame();
  frame();
  ASSERT_TRUE(harness_->click_node(Role::Button, match_menu::kYesText));
  EXPECT_EQ(match_normal::match_menu_state(harness_->context(), *desktop_->current_match()).open, 0);
  for (int i = 0; i < kEndFrameLimit && shell::round_outcome(desktop_->match_fields()) == nullptr; ++i)
    frame();
  const runtime::RoundOutcome* outcome = shell::round_outcome(desktop_->match_fields());
  ASSERT_NE(outcome, nullptr) << "the round did not end";
  EXPECT_EQ(outcome->kind, runtime::OutcomeKind::kDraw);
}

TEST_F(MenuDesktopTest, QuitLeavesTheMatchPage) {
  start_match();
  shell::testing::arrange_match_fields(*desktop_).immersive_view = true;
  frame();
  harness_->key(ui::Key::Escape);
  frame();
  frame();
  ASSERT_TRUE(harness_->click_node(Role::Button, match_menu::kQuitGameText));
  frame();
  frame();
  ASSERT_TRUE(harness_->click_node(Role::Button, match_menu::kYesText));
  EXPECT_NE(desktop_->page(), shell::ShellPage::Match);
}

}  // namespace
}  // namespace zk::match_menu_host
