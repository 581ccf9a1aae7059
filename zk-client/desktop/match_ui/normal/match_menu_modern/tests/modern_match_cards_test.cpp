// The in-match menu's modern cards over the menu's frame, a runtime and a host that record what they
// are asked, and the Settings page's in-memory desktop for the options card's rows.
//
// Test doubles declared here: `CardsRuntime` (a match runtime that records the pause, cues and
// gameplay actions, and can refuse the pause as during action replay) and `CardsHost` (the desktop as
// the menu sees it, selecting the modern look).
#include "zk/match_menu_modern/modern_match_cards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "fake_settings_desktop.h"
#include "zk/match_menu/match_menu_frame.h"
#include "zk/match_normal/match_menu_record.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu_settings_pages/settings_rows.h"
#include "zk/runtime/match_runtime.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_menu_modern {
namespace {

using match_normal::match_menu_state;
using ui::Key;
using ui::Role;

// Any number would do; the last test uses the next one as a different match.
constexpr std::uint64_t kMatch = 31;

// Calls are kept in order, so a test can compare the whole history and would notice a doubled
// call. The flags are read at each query, which lets a test change what is available while the
// menu is open.
class CardsRuntime final : public runtime::MatchRuntime {
 public:
  [[nodiscard]] bool sudden_death_available() const override { return sudden_death; }
  [[nodiscard]] bool draw_available() const override { return draw; }
  [[nodiscard]] std::expected<void, base::TextError> set_match_menu_open(bool open) override {
    // The request is recorded before it may be refused, so a refused attempt is in the list as
    // well.
    pauses.push_back(open);
    if (refuse_pause) return std::unexpected(base::TextError{std::string(runtime::kReplayMenuSuppressed)});
    return {};
  }
  void queue_audio_cue(const engine::CueRequest& request) override { cues.push_back(request.sound); }
  [[nodiscard]] std::expected<void, base::TextError> submit_gameplay_action(
      const runtime::GameplayAction& action) override {
    actions.push_back(action.kind);
    return {};
  }

  [[nodiscard]] bool is_network_match() const override { return network; }

  bool sudden_death = true;
  bool draw = true;
  bool refuse_pause = false;
  bool network = false;
  std::vector<bool> pauses;
  std::vector<std::uint32_t> cues;
  std::vector<runtime::GameplayKind> actions;
};

// Holds the look only by reference, so the cards must outlive it. The menu's frame asks this host
// for the look and reaches the cards that way.
class CardsHost final : public match_menu::MatchMenuHost {
 public:
  explicit CardsHost(match_menu::ModernMatchLook& look) : look_(look) {}
  [[nodiscard]] runtime::MatchRuntime* match_runtime() override { return &runtime; }
  [[nodiscard]] std::optional<std::uint64_t> current_match() const override { return match; }
  [[nodiscard]] bool on_match_page() const override { return true; }
  [[nodiscard]] bool round_over() const override { return false; }
  [[nodiscard]] std::optional<std::vector<match_menu::MenuTally>> series_tally() const override {
    return tally;
  }
  void set_status_line(std::string text) override { status.push_back(std::move(text)); }
  void leave_current_page() override { ++leaves; }
  void step_music_playlist() override { ++music_steps; }
  [[nodiscard]] match_menu::ModernMatchLook* modern_look() override { return &look_; }

  CardsRuntime runtime;
  std::uint64_t match = kMatch;
  // Empty by default, which stands for a match without a local series; a test that wants rows
  // assigns a list.
  std::optional<std::vector<match_menu::MenuTally>> tally;
  std::vector<std::string> status;
  int leaves = 0;
  int music_steps = 0;

 private:
  match_menu::ModernMatchLook& look_;
};

// The order of the members matters. The cards refer to the four state objects above them, the host
// refers to the cards, and the harness calls back into all of these, so it is built last and
// destroyed first.
class ModernMatchCardsTest : public ::testing::Test {
 protected:
  // The callback reads the teams and the suppression flag anew in each frame, so a change made by
  // a test counts from the next frame.
  ModernMatchCardsTest()
      : harness_([this](ui::Ui& ui) { match_menu::modern_match_menu(host_, ui, teams_, suppressed_); },
                 {1280.0F, 800.0F}) {}

  [[nodiscard]] bool open() const { return match_menu_state(harness_.context(), kMatch).open != 0; }
  void press(Key key) {
    harness_.key(key);
    harness_.frame();
  }
  // Needs a closed menu, since Escape on an open main card closes it. The card is first drawn in
  // the frame after the press, which is why more frames follow.
  void open_menu() {
    harness_.frame();
    press(Key::Escape);
    harness_.frames(2);
  }
  // Looks through everything played since the list was last cleared. Tests clear it after opening
  // the menu when they ask about a later cue.
  [[nodiscard]] bool sounded(std::uint8_t cue) const {
    return std::ranges::find(desktop_.sounds, cue) != desktop_.sounds.end();
  }
  [[nodiscard]] bool button(std::string_view label) const {
    return harness_.find_node(Role::Button, label) != nullptr;
  }
  // Compares the whole text of each painted piece in the latest frame, so a part of a longer text
  // does not count as found.
  [[nodiscard]] bool painted(std::string_view text) const {
    for (const ui::ClippedShape& clipped : harness_.output().shapes) {
      const auto* shape = std::get_if<ui::TextShape>(&clipped.shape.value);
      if (shape != nullptr && shape->galley->job->text == text) return true;
    }
    return false;
  }

  menu::MenuUiState menu_;
  menu_settings::FakeSettingsDesktop desktop_;
  menu_settings_pages::SettingsFields settings_;
  ModernMatchFields fields_;
  ModernMatchCards cards_{menu_, desktop_, settings_, fields_,
                          ModernMatchLookChoices{.reduced_motion = true}};
  CardsHost host_{cards_};
  std::vector<match_menu::MenuTeam> teams_;
  bool suppressed_ = false;
  ui_testkit::UiHarness harness_;
};

TEST(ModernMatchCardSizes, UnitAndMainCardHeight) {
  struct Case {
    float width, height, scale, unit;
  };
  // The four cases cover the formula, both limits and the scale: 3000 x 2000 gives 31.5 + 7 =
  // 38.5, which is cut to 22, and the last case shows that the scale is applied after the limit.
  for (const Case& c : {Case{1280.0F, 800.0F, 1.0F, 16.24F}, Case{640.0F, 480.0F, 1.0F, 13.0F},
                        Case{3000.0F, 2000.0F, 1.0F, 22.0F}, Case{640.0F, 480.0F, 1.5F, 19.5F}})
    EXPECT_NEAR(match_menu_unit(c.width, c.height, c.scale), c.unit, 1e-3F) << c.width << " x " << c.height;
  // A series with no tally entries gives 26.3 u; without a series the message takes one row.
  EXPECT_NEAR(main_card_height(std::size_t{0}), 26.3F, 1e-4F);
  EXPECT_NEAR(main_card_height(std::nullopt), 28.0F, 1e-4F);
  EXPECT_NEAR(main_card_height(std::size_t{3}), 31.4F, 1e-4F);
}

TEST_F(ModernMatchCardsTest, EscapeOpensTheClosedMenuAndPausesTheMatch) {
  harness_.frame();
  EXPECT_FALSE(open());
  EXPECT_FALSE(button("Return to match"));
  press(Key::Escape);
  EXPECT_TRUE(open());
  EXPECT_EQ(host_.runtime.pauses, std::vector<bool>{true});
  EXPECT_TRUE(sounded(menu::kCueModalOpened));
  // The buttons are looked for one frame later, because the frame that takes Escape only marks the
  // menu as open.
  harness_.frame();
  for (const std::string_view label :
       {"Return to match", "Options", "Force sudden death", "Draw game", "Quit game"})
    EXPECT_TRUE(button(label)) << label;
}

TEST_F(ModernMatchCardsTest, TallyRowsAreNamedFromTheTeamListOrTeam) {
  teams_ = {{"Red Fangs", 5}};
  // Team 5 is in the list and team 9 is not, so one row shows the listed name and the other the
  // fallback.
  host_.tally = std::vector<match_menu::MenuTally>{{5, 2}, {9, 1}};
  open_menu();
  EXPECT_NE(harness_.find_node(Role::Label, "Red Fangs: 2 round wins"), nullptr);
  // The card's buttons are counted in their order from 0.
  EXPECT_EQ(fields_.focus_order.counter, 5U);
  EXPECT_EQ(fields_.focus_order.by_index.at(0), ui::widget_id_from_key(kReturnKey));
  EXPECT_EQ(fields_.focus_order.by_index.at(4), ui::widget_id_from_key_pair(kChoiceKey, "Quit game"));
  EXPECT_NE(harness_.find_node(Role::Label, "Team: 1 round wins"), nullptr);
}

// Without a local series the card says where round victories show: a network game's series counts
// its teams between its rounds, not in the local tally.
TEST_F(ModernMatchCardsTest, WithoutALocalSeriesTheCardSaysWhereRoundVictoriesShow) {
  // Both passes share one fixture, so each must leave the menu closed. Otherwise the Escape in the
  // second opening would close it and the text checks would look at the wrong state.
  for (const bool network : {false, true}) {
    SCOPED_TRACE(network ? "network match" : "local match");
    host_.runtime.network = network;
    open_menu();
    EXPECT_EQ(painted(kNoSeriesText), !network);
    EXPECT_EQ(painted(kNetworkSeriesText), network);
    press(Key::Escape);
    harness_.frames(2);
    ASSERT_FALSE(open());
  }
}

TEST_F(ModernMatchCardsTest, BackClosesTheMainCardAndResumes) {
  open_menu();
  desktop_.sounds.clear();
  press(Key::Escape);
  EXPECT_FALSE(open());
  // The full list shows one pause on opening and one resume on closing, with no repeats in the
  // frames between.
  EXPECT_EQ(host_.runtime.pauses, (std::vector<bool>{true, false}));
  EXPECT_TRUE(sounded(menu::kCueBack));
  harness_.frame();
  EXPECT_FALSE(button("Return to match"));
  // "Return to match" closes as well.
  open_menu();
  ASSERT_TRUE(harness_.click_node(Role::Button, "Return to match"));
  EXPECT_FALSE(open());
}

TEST_F(ModernMatchCardsTest, BackReturnsFromTheOptionsCardAndSavesChangedAudio) {
  open_menu();
  ASSERT_TRUE(harness_.click_node(Role::Button, "Options"));
  harness_.frames(2);
  EXPECT_TRUE(fields_.options_page);
  EXPECT_TRUE(button("Back to match menu"));
  // Opening the options card emptied the main card's focus order.
  EXPECT_EQ(fields_.focus_order.counter, 1U);
  EXPECT_EQ(fields_.focus_order.by_index.at(0), ui::widget_id_from_key(kOptionsDoneKey));
  // The first row (the music level) has the focus: a step left changes it.
  press(Key::ArrowLeft);
  EXPECT_EQ(desktop_.levels[0].level, 95);
  // Set by hand, so that the save on leaving is tested whether or not the step above marked a
  // change.
  settings_.audio_changed = true;
  const int saves = desktop_.audio_saves;
  press(Key::Escape);
  EXPECT_TRUE(open());
  EXPECT_FALSE(fields_.options_page);
  EXPECT_EQ(desktop_.audio_saves, saves + 1);
  // The focus request made on leaving is applied only when the main card is next drawn, so the
  // check needs this frame.
  harness_.frame();
  EXPECT_TRUE(button("Return to match"));
  EXPECT_EQ(menu_.focus.focused, ui::widget_id_from_key(kOptionsKey));
}

TEST_F(ModernMatchCardsTest, OptionsCardListsTheSharedRows) {
  open_menu();
  ASSERT_TRUE(harness_.click_node(Role::Button, "Options"));
  harness_.frames(2);
  for (const std::string_view label :
       {"Fullscreen", "Censor chat", "Battle captions", "Follow action", "Smooth motion", "Reduce flashing"})
    EXPECT_NE(harness_.find_node_id(Role::CheckBox, label), std::nullopt) << label;
  EXPECT_NE(harness_.find_node_id(Role::Slider, "Battle framing: Original"), std::nullopt);
  ASSERT_TRUE(harness_.click_node(Role::CheckBox, "Battle captions"));
  EXPECT_EQ(desktop_.comfort_record.captions, 1);
  // The match view: the full window, switched to the status page and saved with the menu choices.
  ASSERT_NE(harness_.find_node_id(Role::CheckBox, "Full-window battles"), std::nullopt);
  const int saves = desktop_.menu_saves;
  // The switch is worked through its accessibility action and not by a pointer click, so the test
  // does not depend on where the row lies in the scroll region.
  ASSERT_TRUE(harness_.act_on_node(Role::CheckBox, "Full-window battles", ui::kActionClick));
  harness_.frames(2);
  EXPECT_TRUE(desktop_.menu.panels);
  EXPECT_EQ(desktop_.menu_saves, saves + 1);
  ASSERT_TRUE(harness_.click_node(Role::Button, "Back to match menu"));
  EXPECT_FALSE(fields_.options_page);
}

TEST_F(ModernMatchCardsTest, DrawGameWithYesEndsTheRoundAsADraw) {
  open_menu();
  ASSERT_TRUE(harness_.click_node(Role::Button, "Draw game"));
  harness_.frames(2);
  EXPECT_EQ(fields_.confirm_kind, 1);
  EXPECT_TRUE(button("No"));
  EXPECT_EQ(menu_.focus.focused, ui::widget_id_from_key(kNoKey));
  ASSERT_TRUE(harness_.click_node(Role::Button, "Yes"));
  EXPECT_FALSE(open());
  // The cards only return the kind, here 1. That it becomes one draw action and one step of the
  // music list shows that the menu's frame acted on the result.
  EXPECT_EQ(host_.runtime.actions, std::vector<runtime::GameplayKind>{runtime::GameplayKind::kDraw});
  EXPECT_EQ(host_.music_steps, 1);
  EXPECT_TRUE(sounded(menu::kCueActivated));
}

TEST_F(ModernMatchCardsTest, NoOrBackReturnsToTheChoiceThatAsked) {
  open_menu();
  ASSERT_TRUE(harness_.click_node(Role::Button, "Quit game"));
  harness_.frames(2);
  // Back on a confirmation leaves only the confirmation: the menu stays open, and nothing was
  // asked of the host.
  press(Key::Escape);
  EXPECT_TRUE(open());
  EXPECT_EQ(fields_.confirm_kind, kNoConfirmation);
  harness_.frame();
  EXPECT_EQ(menu_.focus.focused, ui::widget_id_from_key_pair(kChoiceKey, "Quit game"));
  EXPECT_EQ(host_.leaves, 0);
  // Quit with Yes leaves the match page.
  ASSERT_TRUE(harness_.click_node(Role::Button, "Quit game"));
  harness_.frames(2);
  ASSERT_TRUE(harness_.click_node(Role::Button, "Yes"));
  EXPECT_EQ(host_.leaves, 1);
}

TEST_F(ModernMatchCardsTest, ADisabledChoiceIsRefusedWithANotice) {
  host_.runtime.draw = false;
  open_menu();
  desktop_.sounds.clear();
  ASSERT_TRUE(harness_.click_node(Role::Button, "Draw game"));
  // The button is disabled and still answers, so the player hears the refusal and sees the notice,
  // while no confirmation opens.
  EXPECT_TRUE(sounded(menu::kCueRefused));
  EXPECT_EQ(menu_.notice.title, "Draw game");
  EXPECT_EQ(menu_.notice.message, kNotAvailableText);
  EXPECT_EQ(fields_.confirm_kind, kNoConfirmation);
  EXPECT_TRUE(host_.runtime.actions.empty());
  // The confirm key on the focused disabled choice is refused the same way, with one cue.
  menu_.notice = {};
  // The notice and the sounds are emptied first, so what is found afterwards can only come from
  // the key. The count must be exactly one, since both the kit and the card could queue this cue.
  desktop_.sounds.clear();
  press(Key::Enter);
  EXPECT_EQ(std::ranges::count(desktop_.sounds, menu::kCueRefused), 1);
  EXPECT_EQ(menu_.notice.title, "Draw game");
  EXPECT_EQ(fields_.confirm_kind, kNoConfirmation);
}

TEST_F(ModernMatchCardsTest, SuddenDeathConfirmationGoesWhenItStopsBeingAvailable) {
  open_menu();
  ASSERT_TRUE(harness_.click_node(Role::Button, "Force sudden death"));
  // Zero is a real confirmation here, not "none", so the field can't be tested as true or false.
  EXPECT_EQ(fields_.confirm_kind, 0);
  // The action goes away while its question is on screen. The cards drop the question before
  // drawing, so the main card is back without any input.
  host_.runtime.sudden_death = false;
  harness_.frames(2);
  EXPECT_EQ(fields_.confirm_kind, kNoConfirmation);
  EXPECT_TRUE(button("Return to match"));
}

TEST_F(ModernMatchCardsTest, RefusedPauseDuringActionReplayClosesWithTheRefusalCue) {
  host_.runtime.refuse_pause = true;
  harness_.frame();
  press(Key::Escape);
  // One frame is enough: the cards mark the menu as open, the runtime refuses the pause, and the
  // menu is closed again before the frame ends. The refusal sounds through the runtime's cues, not
  // through the desktop's.
  EXPECT_FALSE(open());
  EXPECT_EQ(host_.runtime.cues, std::vector<std::uint32_t>{match_menu::kRefusalSound});
  ASSERT_FALSE(host_.status.empty());
  EXPECT_EQ(host_.status.back(), runtime::kReplayMenuSuppressed);
  harness_.frame();
  EXPECT_FALSE(button("Return to match"));
}

TEST_F(ModernMatchCardsTest, SuppressedOrAnotherMatchClosesTheMenu) {
  open_menu();
  ASSERT_TRUE(harness_.click_node(Role::Button, "Options"));
  // Suppression comes while the options card is showing, so this also checks that the page is
  // forgotten and not just hidden.
  suppressed_ = true;
  harness_.frame();
  EXPECT_FALSE(open());
  EXPECT_FALSE(fields_.options_page);
  suppressed_ = false;
  open_menu();
  ASSERT_TRUE(harness_.click_node(Role::Button, "Quit game"));
  // The match changes under an open question. The fields must then belong to the new match and
  // hold no confirmation, or a Yes could reach the wrong game.
  host_.match = kMatch + 1;
  harness_.frame();
  EXPECT_EQ(fields_.owner, kMatch + 1);
  EXPECT_EQ(fields_.confirm_kind, kNoConfirmation);
}

}  // namespace
}  // namespace zk::match_menu_modern
