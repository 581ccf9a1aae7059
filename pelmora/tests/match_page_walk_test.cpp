// The match page end to end, headless through the UI test kit at 1280 x 800 over the program's desktop
// with the root frame installed as the program installs it, on the program tests' game folder and the
// window's fonts, in both front ends and with both sets of game controls: from the title a battle of
// two of the folder's teams starts (the hub's Play card, two teams and the rules by keys and the ready
// check's Start battle; or, with the classic menus, the home page's Play, the supplied schemes, two
// teams of the list and Start match), and the hotseat status page shows the live match, whose picture
// fills the page's view, with its panels below. The page's last button, "End match and return to
// setup", starts below the fold: the mouse wheel over the picture scrolls the page until it shows and
// back; with the classic controls it still does once "Control tumbet" has handed the controls to the
// match and holds the keyboard focus, and then one Escape takes the controls back without opening the
// in-match menu, whose wheel leaves the page alone; a drag of the page's scroll bar shows the button
// too (its press never reaches the match's controls), and the pointer's click on it ends the match
// and goes back to the setup.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "desktop_walk.h"
#include "pacing_doubles.h"
#include "program_folder.h"
#include "zk/controller_input/gameplay_input.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat_panels/hotseat_panels.h"
#include "zk/menu/menu_root.h"
#include "zk/presentation/view_controls.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_match_page_walk {
namespace {

using menu::MenuScreen;
using shell::ShellPage;
using ui::Key;
using ui::Role;

constexpr float kWidth = 1280.0F;
constexpr float kHeight = 800.0F;
constexpr runtime::Duration kFrame{0, 16'666'667};
// More wheel steps than the page can take: each one moves it by a good part of a line.
constexpr int kWheelLimit = 400;
constexpr float kWheelStep = 40.0F;
// Frames of the in-match menu's opening animation, and a few more.
constexpr int kMenuOpening = 40;

class MatchPageWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv(std::string(shell::kFirstPageVariable).c_str());
    pelmora_program::write_program_folder(folder_);
    desktop_ = shell::DesktopState::new_desktop(folder_.root(), shell::DataFolderDiscovery::none());
    // The walks go through the status page's panels, the view the user chose here.
    desktop_->choose_full_window_matches(false);
    auto flow = desktop_match::desktop_local_match_flow(std::nullopt, &clock_);
    flow->state().seed.next_match_seed = 0;
    frontend_root::install_frontend_root(*desktop_, frontend_root::RootFrameParts{.local_match = flow});
    harness_.set_app(desktop_.get());
    ui::set_text_layout(harness_.context(), std::make_shared<ui::FontTextLayout>());
    steps_.emplace(harness_, *desktop_, [this] {
      clock_.advance(kFrame);
      static_cast<void>(harness_.frame());
    });
  }
  void TearDown() override {
    harness_.set_app(nullptr);
    desktop_->end_match();
  }

  void frames(int count) { steps_->frames(count); }
  void key(Key k) { steps_->key(k); }
  // Frames until no data job runs, as the program's frames come while a job works.
  void settle() { ASSERT_TRUE(steps_->until_jobs_done()) << "the data job has not answered within 30 s"; }
  [[nodiscard]] static ui::Vec2 centre(const ui::AccessNode& node) {
    return *shell::testing::node_centre(node);
  }
  // A press and its release by the pointer at the node's centre, in frames of their own.
  void click(const ui::AccessNode* node) { ASSERT_TRUE(steps_->click(node)); }
  [[nodiscard]] MenuScreen top() const { return menu::menu_top(desktop_->menu()); }
  [[nodiscard]] const ui::AccessNode* end_button() const {
    return harness_.find_node(Role::Button, hotseat_panels::kEndMatchText);
  }
  // Whether the whole node lies inside the window.
  [[nodiscard]] bool in_window(const ui::AccessNode* node) const {
    if (node == nullptr || !node->bounds) return false;
    const auto& b = *node->bounds;
    return b[0] >= 0.0 && b[1] >= 0.0 && b[2] <= kWidth && b[3] <= kHeight;
  }

  // The button whose accessible name begins with `prefix`, as the cards name themselves with their
  // description.
  [[nodiscard]] const ui::AccessNode* button_starting(std::string_view prefix) const {
    return steps_->button_starting(prefix);
  }
  [[nodiscard]] std::string focused() const { return steps_->focused(); }

  // The Title's key and the controls choice's card `controls` ("Classic controls." or "Modern
  // controls."), clicked.
  void to_home(std::string_view controls) {
    settle();
    if (HasFatalFailure()) return;
    ASSERT_NE(desktop_->asset_store(), nullptr) << desktop_->data_status();
    for (int i = 0; i < 200 && harness_.find_node(Role::Button, "Press any button") == nullptr; ++i)
      frames(1);
    ASSERT_NE(harness_.find_node(Role::Button, "Press any button"), nullptr) << "the Title";
    key(Key::Enter);
    ASSERT_EQ(top(), MenuScreen::ControlsChoice);
    // The cards rise into place before they take the pointer.
    frames(60);
    click(button_starting(controls));
    for (int i = 0; i < 60 && top() != MenuScreen::Home; ++i) frames(1);
    ASSERT_EQ(top(), MenuScreen::Home);
    ASSERT_EQ(desktop_->page(), ShellPage::Home);
  }
  // The hub's Play card, two of the folder's teams by keys and the ready check's Start battle.
  void start_modern(std::string_view controls) {
    to_home(controls);
    if (HasFatalFailure()) return;
    click(harness_.node(ui::widget_id_from_key_pair("menu-hub-card", "Play")));
    settle();
    if (HasFatalFailure()) return;
    ASSERT_EQ(desktop_->page(), ShellPage::Setup) << desktop_->page_fields().status_line;
    ASSERT_EQ(top(), MenuScreen::Play);
    for (int i = 0; i < 4; ++i) key(Key::Enter);
    ASSERT_EQ(desktop_->shell().app->setup_draft().teams.size(), 2U);
    // The rules column's scheme rows step to the folder's schemes with Right.
    key(Key::ArrowUp);
    for (int i = 0; i < 5; ++i) key(Key::ArrowRight);
    for (int i = 0; i < 8 && !focused().starts_with("Options: "); ++i) key(Key::ArrowUp);
    ASSERT_TRUE(focused().starts_with("Options: ")) << focused();
    key(Key::ArrowRight);
    settle();
    if (HasFatalFailure()) return;
    for (int i = 0; i < 8 && !focused().starts_with("Weapons: "); ++i) key(Key::ArrowDown);
    ASSERT_TRUE(focused().starts_with("Weapons: ")) << focused();
    if (focused().find("Tumbets") == std::string::npos) {
      key(Key::ArrowRight);
      settle();
      if (HasFatalFailure()) return;
    }
    key(Key::F1);
    ASSERT_NE(harness_.find_node(Role::Button, "Back to setup"), nullptr)
        << desktop_->page_fields().status_line;
    key(Key::Enter);
    frames(2);
  }
  // With the classic menus: the home page's Play, its supplied schemes and Start match with the two
  // teams the setup chose.
  void start_classic(std::string_view controls) {
    to_home(controls);
    if (HasFatalFailure()) return;
    desktop_->set_modern_menu(false);
    frames(2);
    click(harness_.find_node(Role::Button, "Play"));
    for (int i = 0; i < 3 && desktop_->page() != ShellPage::Setup; ++i) {
      // The shell's play page leads on to the local setup.
      click(harness_.find_node(Role::Button, "Local hotseat setup"));
    }
    ASSERT_EQ(desktop_->page(), ShellPage::Setup) << desktop_->page_fields().status_line;
    settle();
    if (HasFatalFailure()) return;
    for (const std::string_view selector : {"Weapon scheme", "Option scheme"}) {
      click(harness_.find_node(Role::ComboBox, selector));
      click(harness_.find_node(Role::ListBoxOption, "Tumbets"));
      settle();
      if (HasFatalFailure()) return;
    }
    // The setup's team driver gave the empty setup the user's two human teams.
    ASSERT_EQ(desktop_->shell().app->setup_draft().teams.size(), 2U);
    click(harness_.find_node(Role::Button, "Start match"));
    frames(2);
  }

  [[nodiscard]] const ui::AccessNode* picture() const {
    return harness_.find_node(Role::Image, presentation::kMatchCameraLabel);
  }
  // The wheel at `at`, a step at a time, until the end button shows or the steps run out.
  void wheel_until_the_end_button_shows(ui::Vec2 at) {
    harness_.move_to(at);
    frames(1);
    for (int i = 0; i < kWheelLimit && !in_window(end_button()); ++i) {
      harness_.wheel({0.0F, -kWheelStep});
      frames(1);
    }
  }
  // The wheel the other way until the picture stands where the page showed it first.
  void wheel_back_to_the_top(ui::Vec2 at) {
    harness_.move_to(at);
    frames(1);
    const auto top = [&] { return picture() != nullptr ? (*picture()->bounds)[1] : 0.0; };
    for (int i = 0; i < kWheelLimit && top() < picture_top_; ++i) {
      harness_.wheel({0.0F, kWheelStep});
      frames(1);
    }
    frames(2);
    ASSERT_EQ(top(), picture_top_) << "the wheel scrolled the page back to its top";
    ASSERT_FALSE(in_window(end_button()));
  }

  // On the hotseat status page during the player's turn: the end button starts below the fold.
  void until_the_players_turn() {
    ASSERT_EQ(desktop_->page(), ShellPage::Match) << desktop_->page_fields().status_line;
    ASSERT_NE(desktop_->match_runtime(), nullptr);
    for (int i = 0; i < 600 && !desktop_->match_runtime()->local_control_view(); ++i) frames(1);
    ASSERT_TRUE(desktop_->match_runtime()->local_control_view().has_value());
    frames(2);
    ASSERT_NE(end_button(), nullptr);
    EXPECT_FALSE(in_window(end_button())) << "the live picture fills the view";
    ASSERT_NE(picture(), nullptr);
    picture_top_ = (*picture()->bounds)[1];
  }
  // The end button's click by the pointer ends the match and shows the setup again.
  void click_the_end_button() {
    ASSERT_TRUE(in_window(end_button()));
    click(end_button());
    frames(2);
    EXPECT_EQ(desktop_->match_runtime(), nullptr);
    EXPECT_EQ(desktop_->page(), ShellPage::Setup);
  }

  double picture_top_ = 0.0;
  testkit::GameFolder folder_;
  runtime::testing::FakeClock clock_;
  std::unique_ptr<shell::DesktopState> desktop_;
  ui_testkit::UiHarness harness_{nullptr, ui::Vec2{kWidth, kHeight}};
  std::optional<shell::testing::DesktopWalk> steps_;
};

constexpr std::string_view kModernControls = "Modern controls.";
constexpr std::string_view kClassicControls = "Classic controls.";

struct Walk {
  bool modern_menus;
  std::string_view controls;
};
void PrintTo(const Walk& walk, std::ostream* out) {
  *out << (walk.modern_menus ? "modern menus, " : "classic menus, ") << walk.controls;
}

// The page's ways to its end, in each front end and with each set of game controls.
class MatchPageWalks : public MatchPageWalk, public ::testing::WithParamInterface<Walk> {};

TEST_P(MatchPageWalks, TheWheelAndTheScrollBarBringTheEndButtonIntoViewAndItsClickEndsTheMatch) {
  const Walk walk = GetParam();
  if (walk.modern_menus) {
    start_modern(walk.controls);
  } else {
    start_classic(walk.controls);
  }
  ASSERT_FALSE(HasFatalFailure());
  until_the_players_turn();
  ASSERT_FALSE(HasFatalFailure());
  const ui::Vec2 over_picture = centre(*picture());
  // The page's scroll bar runs down the right edge of its view, over the picture's last points.
  const auto& shown = *picture()->bounds;
  const ui::Vec2 on_bar{static_cast<float>(shown[2]) - 4.0F, static_cast<float>(shown[1]) + 12.0F};

  // Before the player takes the controls the wheel over the picture scrolls the page.
  wheel_until_the_end_button_shows(over_picture);
  ASSERT_TRUE(in_window(end_button())) << "the wheel scrolled the page to its last button";
  EXPECT_EQ(desktop_->page(), ShellPage::Match) << "the wheel only scrolls";
  wheel_back_to_the_top(over_picture);
  ASSERT_FALSE(HasFatalFailure());

  // With the classic controls the player takes the controls; the button keeps the keyboard focus,
  // and the page still scrolls away from it by the wheel over the picture and by the scroll bar.
  // (With the modern controls the wheel and the buttons over the picture are the match's then.)
  if (walk.controls == kClassicControls) {
    click(harness_.find_node(Role::Button, "Control tumbet"));
    ASSERT_TRUE(desktop_->input_fields().gameplay_focus) << "the match has the controls";
    wheel_until_the_end_button_shows(over_picture);
    ASSERT_TRUE(in_window(end_button())) << "the wheel scrolled the page in control mode";
    EXPECT_TRUE(desktop_->input_fields().gameplay_focus) << "the wheel leaves the controls with the match";
    wheel_back_to_the_top(over_picture);
    ASSERT_FALSE(HasFatalFailure());

    // One Escape takes the controls back and does nothing more; the next one opens the in-match
    // menu, and the wheel over the menu leaves the page behind it where it stands.
    key(Key::Escape);
    EXPECT_FALSE(desktop_->input_fields().gameplay_focus);
    EXPECT_FALSE(desktop_->match_menu_open()) << "the Escape that took the controls back opened the menu too";
    key(Key::Escape);
    ASSERT_TRUE(desktop_->match_menu_open());
    frames(kMenuOpening);
    // The page stands still under the menu's wheel, wherever the opening left it.
    ASSERT_NE(picture(), nullptr);
    const double opened_top = (*picture()->bounds)[1];
    for (int i = 0; i < 10; ++i) steps_->wheel_at({kWidth / 2.0F, kHeight / 2.0F}, -kWheelStep);
    frames(2);
    ASSERT_NE(picture(), nullptr);
    EXPECT_EQ((*picture()->bounds)[1], opened_top) << "the wheel over the menu scrolled the page behind it";
    key(Key::Escape);
    frames(kMenuOpening);
    ASSERT_FALSE(desktop_->match_menu_open());
  }

  // A drag of the scroll bar's thumb to the bottom of the view shows the end of the page too.
  harness_.move_to(on_bar);
  frames(1);
  harness_.press();
  frames(1);
  // The press on the bar is the bar's: the match's controls never see it, although with the modern
  // controls a press over the picture is a shot.
  const std::pair primary{controller_input::InputDevice::kMouse,
                          static_cast<std::uint8_t>(ui::PointerButton::Primary)};
  EXPECT_EQ(std::ranges::count(desktop_->gameplay_input().held_inputs, primary), 0)
      << "the press on the scroll bar reached the match";
  for (int step = 1; step <= 20; ++step) {
    harness_.move_to({on_bar.x, on_bar.y + (kHeight - on_bar.y) * static_cast<float>(step) / 20.0F});
    frames(1);
  }
  harness_.release();
  frames(2);
  ASSERT_TRUE(in_window(end_button())) << "the scroll bar's drag scrolled the page to its last button";
  click_the_end_button();
}

INSTANTIATE_TEST_SUITE_P(FrontEndsAndControls, MatchPageWalks,
                         ::testing::Values(Walk{true, kModernControls}, Walk{true, kClassicControls},
                                           Walk{false, kModernControls}, Walk{false, kClassicControls}));

}  // namespace
}  // namespace zk::pelmora_match_page_walk
