// The user bank picker through the UI test kit: the anchor's text and accessible name, a second
// row replacing the first choice while the list stays open, an empty library, a vanished current
// bank, and the anchor disabled while busy.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "zk/bank_frontend/user_bank_picker.h"
#include "zk/bank_library/bank_edit_history.h"
#include "zk/bank_library/bank_library.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_frontend {
namespace {

using ui::Role;

// The tests draw the picker alone in a UI harness, over a small library whose identities and names
// they choose. The picker does not switch banks itself: it writes a proposal into a chosen value,
// and the fixture plays the page by noting a proposal that differs from the current bank. The
// current bank stays the same throughout a test, which shows how the picker behaves before the
// page has acted. Checks read the noted choice, the popup state and the accessibility tree.
bank_library::BankEditHistory library_of(std::initializer_list<std::pair<std::uint64_t, const char*>> banks) {
  bank_library::BankLibrary library;
  for (const auto& [identity, name] : banks) {
    bank_library::SoundBank bank;
    bank.identity = identity;
    bank.name = name;
    library.banks.push_back(std::move(bank));
  }
  return bank_library::new_bank_edit_history(std::move(library));
}

// Holds everything the picker refers to, and the callback captures this object's address, so a
// Picker must not be copied or moved. The chosen value lasts one frame, while last_choice keeps a
// proposal until a test takes it.
struct Picker {
  // Neither the identities nor the names are in order, so a row's position cannot be mistaken for
  // its identity: "Alpha" is second and has identity 2, "Zulu" is third and has 9.
  bank_library::BankEditHistory history = library_of({{4, "Voices 2"}, {2, "Alpha"}, {9, "Zulu"}});
  std::optional<std::uint64_t> current = 2;
  std::optional<std::uint64_t> chosen;
  bool busy = false;
  dialog_geometry::DialogGeometry geometry;
  ui::Response anchor;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  // The picker adds its tab stop in each frame, so without
                                  // clearing the list it would grow and the count of one below
                                  // would fail.
                                  geometry.tab_stops.clear();
                                  // Every frame starts from the current bank, so a difference
                                  // after drawing means that a row was clicked in this very frame.
                                  chosen = current;
                                  UserBankPickerDesk desk{.current = current,
                                                          .history = history,
                                                          .busy = busy,
                                                          .geometry = geometry,
                                                          .chosen = chosen,
                                                          .anchor_response = &anchor};
                                  user_bank_picker(desk, ui);
                                  // What the page would switch to in that frame.
                                  if (chosen != current) last_choice = chosen;
                                },
                                ui::Vec2{400.0F, 300.0F}};
  std::optional<std::uint64_t> last_choice;
  // Taking the choice also empties it, so a second look finds nothing unless a new row was clicked
  // in between.
  [[nodiscard]] std::optional<std::uint64_t> take_choice() {
    return std::exchange(last_choice, std::nullopt);
  }
  // The accessible name is the fixed label; the bank's name is in the description, so this finds
  // the anchor whichever bank is current.
  [[nodiscard]] const ui::AccessNode* anchor_node() const {
    return harness.find_node(Role::ComboBox, kUserBankPickerLabel);
  }
};

TEST(UserBankPicker, TheAnchorNamesTheCurrentBankAndASecondRowReplacesTheFirstChoiceWithTheListOpen) {
  Picker p;
  p.harness.frames(2);
  const ui::AccessNode* anchor = p.anchor_node();
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->description.value_or(""), "Alpha");
  EXPECT_FALSE(anchor->disabled);
  ASSERT_EQ(p.geometry.tab_stops.size(), 1U);
  EXPECT_EQ(p.geometry.tab_stops[0].control_id, kUserBankPickerControl);

  ASSERT_TRUE(p.harness.click_node(Role::ComboBox, kUserBankPickerLabel));
  p.harness.frames(1);
  ASSERT_NE(p.harness.find_node(Role::ListBoxOption, "Zulu"), nullptr) << "the list opened";
  ASSERT_TRUE(p.harness.click_node(Role::ListBoxOption, "Zulu"));
  // Read without running another frame, so it relies on click_node having run the frame that
  // handled the click.
  EXPECT_EQ(p.take_choice(), 9U);
  p.harness.frames(1);
  EXPECT_TRUE(ui::is_popup_open(p.harness.context())) << "the list stays open after a choice";
  // The page has not switched yet (current stays 2); the next row replaces the first choice.
  ASSERT_TRUE(p.harness.click_node(Role::ListBoxOption, "Voices 2"));
  // The list is still the one opened before the first choice, and 4 takes the place of 9.
  EXPECT_EQ(p.take_choice(), 4U);
  // Clicking the current bank's row proposes nothing else.
  ASSERT_TRUE(p.harness.click_node(Role::ListBoxOption, "Alpha"));
  // "Alpha" is the current bank, so chosen equals current and nothing is noted. The 4 was already
  // taken above and cannot show up here.
  EXPECT_FALSE(p.take_choice().has_value());
  p.harness.frames(1);
  EXPECT_TRUE(ui::is_popup_open(p.harness.context()));
  // Escape closes it by the drop-down's own rules.
  p.harness.key(ui::Key::Escape);
  p.harness.frames(2);
  EXPECT_FALSE(ui::is_popup_open(p.harness.context()));
}

TEST(UserBankPicker, AnEmptyLibraryOrAVanishedBankReadsChooseAUserBank) {
  struct Case {
    const char* what;
    bank_library::BankEditHistory history;
    std::optional<std::uint64_t> current;
  };
  // The second case asks for bank 7 in a library that holds only 4. It must read like no bank at
  // all, without showing "Voices 2" in its place.
  for (const Case& c : std::initializer_list<Case>{{"empty library", library_of({}), std::nullopt},
                                                   {"vanished bank", library_of({{4, "Voices 2"}}), 7}}) {
    Picker p;
    // Set before the first frame that the test runs, so the anchor is checked against the replaced
    // library.
    p.history = c.history;
    p.current = c.current;
    p.harness.frames(2);
    const ui::AccessNode* anchor = p.anchor_node();
    ASSERT_NE(anchor, nullptr) << c.what;
    EXPECT_EQ(anchor->description.value_or(""), kChooseAUserBank) << c.what;
  }
}

TEST(UserBankPicker, WhileBusyTheAnchorIsDisabledAndTheListDoesNotOpen) {
  Picker p;
  p.busy = true;
  p.harness.frames(2);
  const ui::AccessNode* anchor = p.anchor_node();
  ASSERT_NE(anchor, nullptr);
  EXPECT_TRUE(anchor->disabled);
  // A disabled anchor gives no tab stop, so moving by Tab passes it by.
  EXPECT_TRUE(p.geometry.tab_stops.empty());
  (void)p.harness.click_node(Role::ComboBox, kUserBankPickerLabel);
  p.harness.frames(1);
  // The click is allowed to fail, so its result is ignored; what counts is that no list opened and
  // no choice was noted.
  EXPECT_FALSE(ui::is_popup_open(p.harness.context()));
  EXPECT_FALSE(p.take_choice().has_value());
}

}  // namespace
}  // namespace zk::bank_frontend
