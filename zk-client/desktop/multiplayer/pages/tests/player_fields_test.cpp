// The player block driven headless: the canonical name, the save that waits for typing to rest or
// the focus to leave, a refused save, the nation chosen again or anew, the address shown, the
// create-game password, and action buttons kept apart by their labels.
#include "zk/multiplayer_pages/player_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_pages {
namespace {

using ui::Role;
using ui_testkit::UiHarness;

// Runs the player block in a headless UI and checks what it draws, which changes it asks for and
// when it saves. Each harness frame calls player_fields on the page's record; the actions it gives
// are applied to that record at once or, with apply off, collected in held. The desk's save
// callback writes every attempt into saves and answers with refusal, so a test sees both the
// timing of a save and the handling of a refused one. The closures capture this, so a page must
// stay where it was built. Tests push input, run frames, then compare the record, the saves and
// the accessibility nodes.
struct PlayerPage {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  std::vector<std::pair<std::string, std::uint8_t>> saves;
  std::optional<std::string> refusal;
  // state, saves and refusal are declared above the desk because its initializer and callback use
  // them; a refusal set later by a test still counts, since the callback reads it at each save.
  PlayerFieldsDesk desk{.state = state, .save_settings = [this](std::string_view name, std::uint8_t nation) {
                          // The attempt is recorded before the answer is given, so a refused save
                          // also counts in saves.
                          saves.emplace_back(std::string(name), nation);
                          return refusal;
                        }};
  // The owner applies the block's changes after each frame unless a test holds them back.
  bool apply = true;
  PlayerFieldsActions held;
  UiHarness harness{[this](ui::Ui& ui) {
    PlayerFieldsActions actions = player_fields(desk, ui, {0.0F, 0.0F});
    if (apply) {
      apply_player_fields_actions(state, actions);
    } else {
      // Appended rather than replaced, because one click_node call drives frames of its own and
      // their actions must stay in the order they were asked.
      held.insert(held.end(), actions.begin(), actions.end());
    }
  }};

  PlayerPage() { state.local_ip_text = "10.0.0.7"; }
  void focus_name() {
    (void)harness.frame();
    // A failed ASSERT leaves this helper but not the test that called it, so the later checks of
    // that test still run.
    ASSERT_TRUE(harness.click_node(Role::TextInput, "Player name"));
  }
  // One byte and one frame for each character, so typing takes time on the harness clock; the text
  // must be ASCII, as a longer UTF-8 character would be cut into pieces.
  void type(std::string_view text) {
    for (const char c : text) {
      harness.push(ui::InputEvent::text_event(std::string(1, c)));
      (void)harness.frame();
    }
  }
};

TEST(PlayerFields, TheNameTakesItsCanonicalFormAtOnce) {
  PlayerPage page;
  (void)page.harness.frame();
  // A new record has an empty name, which is what brings up this label.
  EXPECT_NE(page.harness.find_node(Role::Label, kNeededNameLabel), nullptr);
  EXPECT_NE(page.harness.find_node(Role::Label, "Your IP address: 10.0.0.7"), nullptr);
  page.focus_name();
  page.type("Ann Lee");
  EXPECT_EQ(page.state.player_name, "Ann.Lee");
  // Twenty more letters after the seven of Ann.Lee would make 27, but the name stops at 16, so
  // nine of them are taken.
  page.type("abcdefghijklmnopqrst");
  EXPECT_EQ(page.state.player_name.size(), 16U);
  EXPECT_EQ(page.harness.find_node(Role::Label, kNeededNameLabel), nullptr);
}

TEST(PlayerFields, TenKeysTypedWithinAQuarterSecondSaveOnce) {
  PlayerPage page;
  page.focus_name();
  page.type("Zoe1234567");  // ten frames of 1/60 s
  // Ten frames come to about 0.17 s, and each key starts the wait again, so no save is due yet.
  EXPECT_TRUE(page.saves.empty());
  // Only the clock moves here; the save itself is made by the next frame, which finds that the
  // delay has passed.
  page.harness.advance_time(kNameSaveDelaySeconds);
  (void)page.harness.frame();
  ASSERT_EQ(page.saves.size(), 1U);
  EXPECT_EQ(page.saves[0].first, "Zoe1234567");
  (void)page.harness.frame();
  // A further frame without typing shows that the waiting save was cleared when it was made.
  EXPECT_EQ(page.saves.size(), 1U);
}

TEST(PlayerFields, LeavingTheFieldOrFlushingSavesAtOnce) {
  PlayerPage page;
  page.focus_name();
  page.type("Kim");
  EXPECT_TRUE(page.saves.empty());
  // The focus moves on to the nation.
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Nation \u2014"));
  (void)page.harness.frame();
  ASSERT_EQ(page.saves.size(), 1U);
  EXPECT_EQ(page.saves[0].first, "Kim");

  // Escape closes the nation list that the click opened, so that the next click reaches the name
  // field.
  page.harness.key(ui::Key::Escape);
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::TextInput, "Player name"));
  // The click may put the caret inside the name; End moves it behind Kim, on which the expected
  // Kimo depends.
  page.harness.key(ui::Key::End);
  page.type("o");
  // The flush needs no frame and no delay: it saves the waiting name directly and returns its
  // actions for the caller to apply.
  apply_player_fields_actions(page.state, flush_player_settings(page.desk, page.harness.context()));
  ASSERT_EQ(page.saves.size(), 2U);
  EXPECT_EQ(page.saves[1].first, "Kimo");
  apply_player_fields_actions(page.state, flush_player_settings(page.desk, page.harness.context()));
  EXPECT_EQ(page.saves.size(), 2U);  // nothing waits any more
}

TEST(PlayerFields, ARefusedSaveShowsItsSentenceAndKeepsTheValue) {
  PlayerPage page;
  page.refusal = "Multiplayer settings not saved: the disk is full.";
  page.focus_name();
  page.type("Bo");
  apply_player_fields_actions(page.state, flush_player_settings(page.desk, page.harness.context()));
  // The refusal comes back as an action, and applying it puts the sentence in the status line
  // while the typed name stays.
  EXPECT_EQ(page.state.status_text, "Multiplayer settings not saved: the disk is full.");
  EXPECT_EQ(page.state.player_name, "Bo");
}

TEST(PlayerFields, ChoosingTheNationInForceSavesNothingAndAnotherSavesOnce) {
  PlayerPage page;
  page.state.nation = 3;
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Nation 3"));
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::ListBoxOption, "Nation 3"));
  (void)page.harness.frame();
  // Choosing 3 while 3 is in force is no change, so the callback is not reached.
  EXPECT_TRUE(page.saves.empty());
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Nation 3"));
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::ListBoxOption, "Nation 7"));
  (void)page.harness.frame();
  EXPECT_EQ(page.state.nation, 7);
  ASSERT_EQ(page.saves.size(), 1U);
  EXPECT_EQ(page.saves[0].second, 7);
}

TEST(PlayerFields, TheBlockChangesNothingItselfAndGivesItsChangesInOrder) {
  PlayerPage page;
  page.apply = false;
  page.refusal = "Multiplayer settings not saved: the disk is full.";
  multiplayer::request_player_name_focus(page.state);
  (void)page.harness.frame();
  // With apply off the request stays set in the record: the block reads it but leaves its clearing
  // to the TakeNameFocus action.
  EXPECT_TRUE(page.state.focus_player_name);
  ASSERT_FALSE(page.held.empty());
  EXPECT_TRUE(std::holds_alternative<TakeNameFocus>(page.held[0]));
  apply_player_fields_actions(page.state, page.held);
  EXPECT_FALSE(page.state.focus_player_name);
  // Emptied so that the count of two below covers the nation choice alone.
  page.held.clear();

  // Actions are applied while the list opens, so none of that step lands in held.
  page.apply = true;
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Nation \u2014"));
  (void)page.harness.frame();
  page.apply = false;
  ASSERT_TRUE(page.harness.click_node(Role::ListBoxOption, "Nation 7"));
  // The save sees the nation chosen in the same frame, before the record has it.
  EXPECT_EQ(page.state.nation, 0);
  ASSERT_EQ(page.saves.size(), 1U);
  EXPECT_EQ(page.saves[0].second, 7);
  // The choice comes first and the refusal of its save second; applying both shows that a refused
  // save does not take the nation back.
  ASSERT_EQ(page.held.size(), 2U);
  ASSERT_TRUE(std::holds_alternative<ChooseNation>(page.held[0]));
  EXPECT_EQ(std::get<ChooseNation>(page.held[0]).nation, 7);
  ASSERT_TRUE(std::holds_alternative<ShowSaveRefusal>(page.held[1]));
  apply_player_fields_actions(page.state, page.held);
  EXPECT_EQ(page.state.nation, 7);
  EXPECT_EQ(page.state.status_text, "Multiplayer settings not saved: the disk is full.");
}

TEST(CreatePasswordField, SpacesAloneSwitchThePasswordOffAndOtherTextIsKeptAsTyped) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  UiHarness harness([&](ui::Ui& ui) { create_password_field(state.drafts, ui, 0.0F, 100.0F, 20.0F); });
  (void)harness.frame();
  ASSERT_TRUE(harness.click_node(Role::TextInput, "Password for the game you create (optional)"));
  harness.push(ui::InputEvent::text_event("   "));
  (void)harness.frame();
  // Three spaces give no password at all rather than a password of spaces.
  EXPECT_EQ(state.drafts.room_password_field, std::nullopt);
  harness.push(ui::InputEvent::text_event(" a b "));
  (void)harness.frame();
  // The result has no spaces from the earlier input in front, so the field started from empty
  // again.
  EXPECT_EQ(state.drafts.room_password_field, std::optional<std::string>(" a b "));
  (void)harness.frame();
  EXPECT_EQ(state.drafts.room_password_field,
            std::optional<std::string>(" a b "));  // an unchanged field keeps it
}

TEST(MultiplayerActionButton, ButtonsOfDifferentLabelsAreSeparateWidgets) {
  std::string label = "Host";
  std::vector<bool> activated;
  UiHarness harness([&](ui::Ui& ui) {
    // The rectangle is the same for both labels, so different ids can come from the label alone.
    activated.push_back(multiplayer_action_button(ui, ui::Rect{{10.0F, 10.0F}, {110.0F, 35.0F}}, label, true,
                                                  "Host a game."));
  });
  (void)harness.frame();
  const std::optional<ui::WidgetId> host = harness.find_node_id(Role::Button, "Host");
  label = "Join";
  (void)harness.frame();
  const std::optional<ui::WidgetId> join = harness.find_node_id(Role::Button, "Join");
  ASSERT_TRUE(host && join);
  EXPECT_NE(*host, *join);
  activated.clear();
  ASSERT_TRUE(harness.click_node(Role::Button, "Join"));
  // The click runs several passes and each adds an entry, so the test looks for a true among them
  // rather than at a fixed place.
  EXPECT_TRUE(std::ranges::find(activated, true) != activated.end());
}

}  // namespace
}  // namespace zk::multiplayer_pages
