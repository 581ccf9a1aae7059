// The original-style in-match menu on its own: the entry point, the main page with the tally, the
// confirmations, the closing rules and the window's width.
#include "zk/match_menu/original_match_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_menu::original_match_menu_test {
namespace {

using match_normal::kMenuChoiceDraw;
using match_normal::kMenuChoiceNone;
using match_normal::kMenuChoiceQuit;
using match_normal::kMenuChoiceSuddenDeath;
using match_normal::match_menu_state;
using ui::Role;

constexpr std::uint64_t kMatch = 41;

// Plays the page that calls the menu: it sets the view flag, draws the menu and collects the
// choices that are not empty. Tests change its fields between frames to alter what the next frame
// sees.
struct MenuPage {
  OriginalMenuArgs args{
      .match = kMatch, .active = true, .draw_available = true, .sudden_death_available = true};
  bool immersive = false;
  // Every pass of a frame calls the menu; a set flag asks for a second pass of the frame.
  bool second_pass = false;
  std::vector<std::uint8_t> choices;
  std::uint64_t last_frame = 0;

  void draw(ui::Ui& ui) {
    {
      const ui::WidgetMemoryGuard guard(ui.context());
      // Written in every pass, also as 0, so a test can switch the view in either direction.
      ui::widget_state_put_byte(guard.memory(), ui::widget_id_from_key(kImmersiveMatchKey),
                                immersive ? 1 : 0);
    }
    const std::uint64_t frame = ui::frame_number(ui.context());
    // Asked for only in the first pass of a frame. Both passes have the same frame number, and
    // without the comparison each pass would ask for yet another.
    if (second_pass && frame != last_frame) ui::request_another_pass(ui.context());
    last_frame = frame;
    if (immersive) {
      // The match world view the root frame registers while the match fills the window.
      static_cast<void>(ui::ui_interact(
          ui, ui.max_rect(), ui::widget_id_from_choice(kMatch, kGameplayWorldKey), ui::kSenseFocusable));
    }
    // The outcome names the match even when it carries no choice, so the match is checked in every
    // pass.
    const MatchMenuOutcome outcome = original_match_menu(ui, args);
    EXPECT_EQ(outcome.match, kMatch);
    if (outcome.choice != kMenuChoiceNone) choices.push_back(outcome.choice);
  }
};

// Draws one `MenuPage` through the harness and reads the result from two sides: the stored record,
// and the accessibility tree with its roles, texts and focus.
class OriginalMatchMenuTest : public ::testing::Test {
 protected:
  explicit OriginalMatchMenuTest(ui::Vec2 screen = {640.0F, 480.0F})
      : harness_([this](ui::Ui& ui) { page_.draw(ui); }, screen) {}

  // Reads the stored record and not the drawn window, so it is already true after the frame in
  // which Escape opens the menu.
  [[nodiscard]] bool open() const { return match_menu_state(harness_.context(), kMatch).open != 0; }
  [[nodiscard]] const ui::AccessNode* label(std::string_view text) const {
    return harness_.find_node(Role::Label, text);
  }
  [[nodiscard]] const ui::AccessNode* button(std::string_view text) const {
    return harness_.find_node(Role::Button, text);
  }
  [[nodiscard]] bool focused_on(std::string_view text) const {
    const auto id = harness_.find_node_id(Role::Button, text);
    return id && harness_.tree().focus == *id;
  }
  void escape() {
    harness_.key(ui::Key::Escape);
    harness_.frame();
  }

  // Declared before the harness, whose callback draws it: members are built in this order and
  // destroyed in reverse, so the page exists for as long as the harness does.
  MenuPage page_;
  ui_testkit::UiHarness harness_;
};

// The title and the entry button share their text, and only the role tells them apart. The second
// Escape checks the way back: the record is closed at once, and the entry button has the focus one
// frame later.
TEST_F(OriginalMatchMenuTest, EscapeOpensTheWindowWithItsMainPage) {
  harness_.frame();
  ASSERT_NE(button(kMenuButtonText), nullptr);
  EXPECT_FALSE(open());
  escape();
  EXPECT_TRUE(open());
  harness_.frame();
  EXPECT_NE(label(kMenuButtonText), nullptr);
  EXPECT_NE(label(kRoundVictoriesText), nullptr);
  EXPECT_NE(label(kNoTallyText), nullptr);
  for (const std::string_view text : {kSuddenDeathText, kDrawGameText, kQuitGameText, kReturnText})
    EXPECT_NE(button(text), nullptr) << text;
  EXPECT_TRUE(focused_on(kReturnText));
  // The page's own button is disabled while the window is open.
  ASSERT_NE(button(kMenuButtonText), nullptr);
  EXPECT_TRUE(button(kMenuButtonText)->disabled);
  escape();
  EXPECT_FALSE(open());
  harness_.frame();
  EXPECT_TRUE(focused_on(kMenuButtonText));
}

// The entry button lies outside the window, so its click would count as a press beside it if the
// first frame were not exempt. The point (2, 2) is in the screen's corner, away from the centred
// window.
TEST_F(OriginalMatchMenuTest, TheClickThatOpensTheWindowDoesNotCloseIt) {
  harness_.frame();
  ASSERT_TRUE(harness_.click_node(Role::Button, kMenuButtonText));
  harness_.frames(3);
  EXPECT_TRUE(open());
  // A press beside the window in a later frame closes it.
  harness_.click_at({2.0F, 2.0F});
  harness_.frame();
  EXPECT_FALSE(open());
}

// Key 7 has a team and 2 wins. Key 9 has no team, yet keeps its row with 0 wins under the fixed
// name.
TEST_F(OriginalMatchMenuTest, TallyRowsNameTheirTeamsAndAMissingTeamHasTheFixedText) {
  const std::vector<MenuTally> tally{{7, 2}, {9, 0}};
  const std::vector<MenuTeam> teams{{"Red Rovers", 7}};
  page_.args.tally = std::span<const MenuTally>(tally);
  page_.args.teams = teams;
  harness_.frame();
  escape();
  harness_.frame();
  EXPECT_NE(label("Red Rovers: 2"), nullptr);
  EXPECT_NE(label("Team name unavailable: 0"), nullptr);
  EXPECT_EQ(label(kNoTallyText), nullptr);
}

TEST_F(OriginalMatchMenuTest, UnavailableActionsAreDisabledWithTheirReasons) {
  page_.args.draw_available = false;
  page_.args.sudden_death_available = false;
  harness_.frame();
  escape();
  harness_.frame();
  ASSERT_NE(button(kDrawGameText), nullptr);
  EXPECT_TRUE(button(kDrawGameText)->disabled);
  EXPECT_TRUE(button(kSuddenDeathText)->disabled);
  EXPECT_FALSE(button(kQuitGameText)->disabled);
  EXPECT_NE(label(kSuddenDeathUnavailable), nullptr);
  EXPECT_NE(label(kDrawUnavailable), nullptr);
  // The click finds the button although it is disabled; what matters is that no confirmation opens
  // from it.
  ASSERT_TRUE(harness_.click_node(Role::Button, kDrawGameText));
  harness_.frame();
  EXPECT_EQ(match_menu_state(harness_.context(), kMatch).confirm_kind, kMenuChoiceNone);
}

TEST_F(OriginalMatchMenuTest, OnlyTheDrawConfirmationExplainsItself) {
  struct Case {
    std::string_view button;
    std::string_view question;
    bool explained;
  };
  for (const Case& c :
       {Case{kSuddenDeathText, kSuddenDeathQuestion, false}, Case{kDrawGameText, kDrawQuestion, true},
        Case{kQuitGameText, kQuitQuestion, false}}) {
    harness_.frame();
    // No goes back to the main page with the window still open, so only the first round needs
    // Escape; in the later ones it would close the menu.
    if (!open()) escape();
    harness_.frame();
    ASSERT_TRUE(harness_.click_node(Role::Button, c.button)) << c.button;
    harness_.frames(2);
    EXPECT_NE(label(c.question), nullptr) << c.button;
    EXPECT_EQ(label(kDrawExplanation) != nullptr, c.explained) << c.button;
    // The focus starts on No, and after No it returns to the choice that led here.
    EXPECT_TRUE(focused_on(kNoText)) << c.button;
    ASSERT_TRUE(harness_.click_node(Role::Button, kNoText));
    harness_.frames(2);
    EXPECT_TRUE(focused_on(c.button)) << c.button;
  }
  EXPECT_TRUE(page_.choices.empty());
}

TEST_F(OriginalMatchMenuTest, TheSameYesSeenTwiceInOneFrameGivesOneChoice) {
  harness_.frame();
  escape();
  harness_.frame();
  ASSERT_TRUE(harness_.click_node(Role::Button, kDrawGameText));
  harness_.frames(2);
  // Set only now, so the steps before run in single passes and the Yes click alone is seen by two.
  // The first pass closes the menu and stores that, and the second must not add a choice.
  page_.second_pass = true;
  ASSERT_TRUE(harness_.click_node(Role::Button, kYesText));
  EXPECT_EQ(page_.choices, std::vector<std::uint8_t>{kMenuChoiceDraw});
  EXPECT_FALSE(open());
  harness_.frames(2);
  EXPECT_EQ(page_.choices.size(), 1u);
}

TEST_F(OriginalMatchMenuTest, YesGivesTheChoiceAndClosesTheWindow) {
  harness_.frame();
  escape();
  harness_.frame();
  ASSERT_TRUE(harness_.click_node(Role::Button, kQuitGameText));
  // The window takes its new size in the frame after the page changed.
  harness_.frames(2);
  ASSERT_TRUE(harness_.click_node(Role::Button, kYesText));
  EXPECT_EQ(page_.choices, std::vector<std::uint8_t>{kMenuChoiceQuit});
  EXPECT_FALSE(open());
}

// Escape over a question cancels only the question: the window stays open, no choice is given and
// the focus goes back to the quit button.
TEST_F(OriginalMatchMenuTest, EscapeOverAConfirmationGoesBackToTheMainPage) {
  harness_.frame();
  escape();
  harness_.frame();
  ASSERT_TRUE(harness_.click_node(Role::Button, kQuitGameText));
  harness_.frame();
  escape();
  EXPECT_TRUE(open());
  harness_.frame();
  EXPECT_NE(button(kReturnText), nullptr);
  EXPECT_TRUE(focused_on(kQuitGameText));
  EXPECT_TRUE(page_.choices.empty());
}

// The condition changes while its question is on screen. The menu must fall back to the main page
// without closing, whereas a quit question survives the loss of both other actions.
TEST_F(OriginalMatchMenuTest, ASuddenDeathConfirmationLeavesWhenSuddenDeathDoes) {
  harness_.frame();
  escape();
  harness_.frame();
  ASSERT_TRUE(harness_.click_node(Role::Button, kSuddenDeathText));
  harness_.frame();
  ASSERT_NE(label(kSuddenDeathQuestion), nullptr);
  page_.args.sudden_death_available = false;
  harness_.frames(2);
  EXPECT_EQ(label(kSuddenDeathQuestion), nullptr);
  EXPECT_TRUE(open());
  // The quit confirmation stays whatever the match does.
  page_.args.draw_available = false;
  ASSERT_TRUE(harness_.click_node(Role::Button, kQuitGameText));
  harness_.frames(2);
  EXPECT_NE(label(kQuitQuestion), nullptr);
}

TEST_F(OriginalMatchMenuTest, ASuppressedMenuClosesAndForgets) {
  harness_.frame();
  escape();
  ASSERT_TRUE(open());
  page_.args.active = false;
  harness_.frame();
  // Compares the whole record, so a leftover confirmation, focus request or cue would fail the
  // test too. The Escape that follows must not open a suppressed menu.
  EXPECT_EQ(match_menu_state(harness_.context(), kMatch), match_normal::default_match_menu_record(kMatch));
  escape();
  EXPECT_FALSE(open());
}

// With the match filling the window, Escape is the way in, and the world view takes the button's
// place as the widget that gets the focus back.
TEST_F(OriginalMatchMenuTest, TheImmersiveMatchHasNoButtonAndGetsTheFocusBack) {
  page_.immersive = true;
  harness_.frame();
  EXPECT_EQ(button(kMenuButtonText), nullptr);
  escape();
  EXPECT_TRUE(open());
  harness_.frame();
  ASSERT_TRUE(harness_.click_node(Role::Button, kReturnText));
  EXPECT_FALSE(open());
  const match_normal::MatchMenuRecord record = match_menu_state(harness_.context(), kMatch);
  // Closing keeps `return_focus` in the record, so it can still be read here.
  EXPECT_EQ(record.return_focus, ui::widget_id_from_choice(kMatch, kGameplayWorldKey));
  harness_.frame();
  EXPECT_EQ(ui::focused_widget(harness_.context()), record.return_focus);
}

TEST_F(OriginalMatchMenuTest, TheWindowRecordsItsRectanglePointerAndClickSound) {
  harness_.frame();
  escape();
  harness_.frame();
  const match_normal::MatchMenuRecord shown = match_menu_state(harness_.context(), kMatch);
  ASSERT_EQ(shown.window_rect_present, 1u);
  // Four units in from the top left corner: inside the frame but not on a button, so the window's
  // own sound is expected.
  const ui::Vec2 inside{shown.window_rect[0] + 4.0F, shown.window_rect[1] + 4.0F};
  harness_.click_at(inside);
  harness_.frame();
  const match_normal::MatchMenuRecord pressed = match_menu_state(harness_.context(), kMatch);
  EXPECT_EQ(pressed.pending_cue_present, 1u);
  EXPECT_EQ(pressed.pending_cue_sound, match_normal::kMenuWindowClickSound);
  EXPECT_EQ(pressed.cursor_layer_order, kMenuLayerOrder);
  EXPECT_FLOAT_EQ(pressed.cursor_x, inside.x);
  EXPECT_TRUE(open());
  ASSERT_TRUE(harness_.click_node(Role::Button, kQuitGameText));
  // The button's sound replaces the window's, as the record has room for one cue.
  EXPECT_EQ(match_menu_state(harness_.context(), kMatch).pending_cue_sound,
            match_normal::kMenuButtonClickSound);
}

TEST(OriginalMatchMenuWidth, TheBodyKeepsItsWidthRange) {
  EXPECT_EQ(menu_body_width(200.0F), kBodyMinWidth);
  // The inset takes 600 down to 560. The condition keeps the expectation right should the maximum
  // be lower than that.
  EXPECT_EQ(menu_body_width(600.0F), 560.0F > kBodyMaxWidth ? kBodyMaxWidth : 560.0F);
  EXPECT_EQ(menu_body_width(1920.0F), kBodyMaxWidth);
  for (const float width : {200.0F, 1920.0F}) {
    MenuPage page;
    // Each width gets its own harness, so it does not start from the size measured at the other
    // width.
    ui_testkit::UiHarness harness([&](ui::Ui& ui) { page.draw(ui); }, {width, 480.0F});
    harness.frame();
    harness.key(ui::Key::Escape);
    harness.frames(2);
    const ui::WidgetMemoryGuard guard(harness.context());
    // Builds the id with the same keys as `WindowIds`; a change there has to be followed here, or
    // no size is found.
    const ui::WidgetId modal =
        ui::widget_id_with_key(ui::widget_id_from_key(match_normal::kMatchMenuRecordKey), kModalKey);
    const auto size = ui::widget_state_get_vec2(guard.memory(), ui::widget_id_with_key(modal, kModalSizeKey));
    ASSERT_TRUE(size.has_value());
    // Holds only because the body takes its full width whatever the page's text, and because the
    // sum is neither below the smallest window width nor changed by rounding up to pixels.
    EXPECT_EQ(size->x, menu_body_width(width) + 2.0F * kContentMargin) << width;
  }
}

}  // namespace
}  // namespace zk::match_menu::original_match_menu_test
