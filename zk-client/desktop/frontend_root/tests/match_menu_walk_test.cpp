// The in-match menu end to end over a real desktop on the fixture game folder, headless through the
// UI test kit: from the modern menu's title the hub's Play card opens the Play screen, two teams are
// added by keys and the battle starts through the local match flow. In the match Escape opens the
// modern cards and the runtime pauses; the options card lowers the music level, which the desktop's
// audio record holds once the card is left; "Draw game" with Yes ends the round as a draw. With the
// modern menu off the same Escape opens the original-style window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "hotseat_fixture.h"
#include "result_handlers.h"
#include "zk/action_replay/action_replay_owner.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/match_menu/original_match_menu.h"
#include "zk/match_menu_modern/modern_match_cards.h"
#include "zk/match_normal/match_menu_record.h"
#include "zk/menu/menu_root.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/round_outcome.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu::MenuScreen;
using ui::Key;
using ui::Role;

constexpr int kFrameLimit = 600;
// Frames of a card's opening animation, and a few more.
constexpr int kCardOpening = 40;

class MatchMenuWalk : public ::testing::Test {
 protected:
  MatchMenuWalk() : d_(4) {}
  void SetUp() override {
    // The battle starts empty; the Play screen's keys add its teams from the pool.
    ASSERT_TRUE(
        d_.desktop->choose_retained_pool_teams(d_.pool_service, shell::PoolSlots{-1, -1, -1, -1, -1, -1}));
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow_->state().settings = d_.hotseat.settings;
    flow_->state().settings.tumbet_counts = {3, 3, 0, 0, 0, 0};
    flow_->state().seed = d_.hotseat.seed;
    auto root = std::make_unique<OriginalRootFrame>(RootFrameParts{
        .match_host = desktop_match::hosted_match(std::nullopt, flow_->match_end()), .local_match = flow_});
    d_.desktop->set_result_handlers(
        desktop_result_handlers(*d_.desktop, flow_, nullptr, nullptr, nullptr, root->play_terrain_job()));
    d_.desktop->set_frontend_root(std::move(root));
    // The desktop is the window's application, as in the program: its input handling (the in-match
    // dispatch and the match's input) runs before each frame's draw through the root frame.
    harness_ = std::make_unique<ui_testkit::UiHarness>(nullptr, ui::Vec2{1280.0F, 800.0F});
    harness_->set_app(d_.desktop.get());
  }
  void TearDown() override {
    harness_->set_app(nullptr);
    harness_.reset();
    d_.desktop->end_match();
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      clock_.advance_frame();
      harness_->frame();
    }
  }
  void key(Key k) {
    harness_->key(k);
    frames(2);
  }
  void settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (d_.desktop->data_job_running() && std::chrono::steady_clock::now() < deadline) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    frames(2);
  }
  void click_id(ui::WidgetId id) {
    const ui::AccessNode* node = harness_->node(id);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->bounds.has_value());
    const auto& b = *node->bounds;
    harness_->click_at({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    frames(2);
  }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(d_.desktop->menu()); }
  [[nodiscard]] runtime::LocalMatchRuntime& live() {
    auto* owner = dynamic_cast<action_replay::ActionReplayOwner*>(d_.desktop->match_runtime());
    EXPECT_NE(owner, nullptr);
    return owner->live();
  }

  // From the title to a running match whose player has the controls: the title's key, the hub's
  // Play card, two teams by keys, then the ready check's Start battle.
  void start_from_title() {
    while (d_.desktop->page() != shell::ShellPage::Home) d_.desktop->leave_current_page();
    settle();
    ASSERT_EQ(top(), MenuScreen::Title);
    for (int i = 0; i < 4 && top() != MenuScreen::Home; ++i) key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::Home);
    click_id(ui::widget_id_from_key_pair("menu-hub-card", "Play"));
    settle();
    ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Setup);
    ASSERT_EQ(top(), MenuScreen::Play);
    for (int i = 0; i < 4; ++i) key(Key::Enter);
    ASSERT_EQ(d_.desktop->shell().pool_slots, (shell::PoolSlots{0, 1, -1, -1, -1, -1}));
    key(Key::F1);
    ASSERT_NE(harness_->find_node(Role::Button, "Back to setup"), nullptr)
        << d_.desktop->page_fields().status_line;
    key(Key::Enter);
    frames(2);
    ASSERT_EQ(d_.desktop->page(), shell::ShellPage::Match) << d_.desktop->page_fields().status_line;
    ASSERT_NE(d_.desktop->match_runtime(), nullptr);
    for (int i = 0; i < kFrameLimit && !live().local_control_view(); ++i) frames(1);
    ASSERT_TRUE(live().local_control_view().has_value());
    ASSERT_FALSE(live().state().pacing.requested_pause);
  }

  hotseat::test::HotseatDesktop d_;
  hotseat::test::FakeClock clock_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
};

TEST_F(MatchMenuWalk, FromTheTitleTheModernCardsPauseChangeTheMusicAndDrawTheRound) {
  start_from_title();
  ASSERT_FALSE(HasFatalFailure());

  key(Key::Escape);
  // The card rises into place; it is clicked once it stands still.
  frames(kCardOpening);
  ASSERT_NE(harness_->find_node(Role::Button, match_menu_modern::kOptionsTitle), nullptr);
  EXPECT_NE(harness_->find_node(Role::Button, match_menu::kReturnText), nullptr);
  EXPECT_TRUE(d_.desktop->match_menu_open());
  EXPECT_TRUE(live().state().pacing.requested_pause);

  // The options card's first row is the music level: a step left lowers it by 5 %, at once for the
  // playing voices and in the record once the card is left.
  ASSERT_TRUE(harness_->click_node(Role::Button, match_menu_modern::kOptionsTitle));
  frames(kCardOpening);
  ASSERT_NE(harness_->find_node(Role::Button, match_menu_modern::kOptionsDoneText), nullptr);
  const std::uint8_t level = d_.desktop->audio_records().preferences.staged.levels[0].volume;
  ASSERT_GE(level, 5);
  key(Key::ArrowLeft);
  EXPECT_EQ(d_.desktop->audio_records().preferences.staged.levels[0].volume, level - 5);
  EXPECT_NE(harness_->find_node(Role::Slider, "Music: " + std::to_string(level - 5) + "%"), nullptr);
  key(Key::Escape);
  frames(kCardOpening);
  ASSERT_NE(harness_->find_node(Role::Button, match_menu::kDrawGameText), nullptr);
  EXPECT_EQ(d_.desktop->audio_records().applied.levels[0].volume, level - 5);
  EXPECT_TRUE(live().state().pacing.requested_pause);

  ASSERT_TRUE(harness_->click_node(Role::Button, match_menu::kDrawGameText));
  frames(kCardOpening);
  // The confirmation opens on No; the keys answer Yes.
  ASSERT_NE(harness_->find_node(Role::Button, match_menu::kYesText), nullptr);
  key(Key::ArrowRight);
  key(Key::Enter);
  EXPECT_EQ(match_normal::match_menu_state(harness_->context(), *d_.desktop->current_match()).open, 0);
  for (int i = 0; i < kFrameLimit && shell::round_outcome(d_.desktop->match_fields()) == nullptr; ++i)
    frames(1);
  const runtime::RoundOutcome* outcome = shell::round_outcome(d_.desktop->match_fields());
  ASSERT_NE(outcome, nullptr) << "the round did not end";
  EXPECT_EQ(outcome->kind, runtime::OutcomeKind::kDraw);
  EXPECT_FALSE(outcome->winning_team.has_value());
}

TEST_F(MatchMenuWalk, WithTheModernMenuOffEscapeOpensTheOriginalWindow) {
  start_from_title();
  ASSERT_FALSE(HasFatalFailure());
  d_.desktop->set_modern_menu(false);
  frames(2);
  key(Key::Escape);
  EXPECT_TRUE(d_.desktop->match_menu_open());
  EXPECT_TRUE(live().state().pacing.requested_pause);
  EXPECT_NE(harness_->find_node(Role::Button, match_menu::kReturnText), nullptr);
  EXPECT_EQ(harness_->find_node(Role::Button, match_menu_modern::kOptionsTitle), nullptr);
}

}  // namespace
}  // namespace zk::frontend_root
