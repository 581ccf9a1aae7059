// The play page's scheme rows: the step's wrap through the supplied files, "Custom", the lists of a
// changed folder, the value text's size, and the refusals while a data operation runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit_page.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_values.h"
#include "zk/setup_modern/modern_scheme_picker.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"

namespace zk::setup_modern {
namespace {

using ui::Key;

class FakePicker final : public SchemePickerDesktop {
 public:
  bool data_operation_busy() const override { return busy; }
  bool has_store() const override { return store; }
  std::uint64_t folder_identity() const override { return folder; }
  void list_scheme_files(SchemePickerLists& lists) override {
    // Counts the listings so that a test can tell whether the lists were reused or read again.
    // Both kinds receive the same files.
    ++listings;
    lists.options = files;
    lists.weapons = files;
  }
  std::string current_label(std::uint8_t) const override { return current.value_or("Custom"); }
  std::optional<std::string> current_file(std::uint8_t) const override { return current; }
  std::optional<std::string> start_scheme_load(std::uint8_t, const std::string& path) override {
    // Logged before the refusal is returned, so a refused load still shows up as asked for.
    loads.push_back(path);
    return refusal;
  }
  bool open_scheme_editor(std::uint8_t kind) override {
    // The request is logged even when the answer is false, which makes the row fall back to
    // stepping.
    editors.push_back(kind);
    return editor_shown;
  }
  std::vector<std::string> enabled_weapons() const override { return {}; }
  std::vector<std::string> saved_scheme_names(std::uint8_t) const override { return saved; }
  std::optional<std::string> select_saved_scheme(std::uint8_t, const std::string& name) override {
    selections.push_back(name);
    // Only an accepted selection becomes the current scheme, as the refusal check relies on the
    // old one staying.
    if (!selection_refusal) current = name;
    return selection_refusal;
  }

  bool busy = false;
  bool store = true;
  bool editor_shown = true;
  std::uint64_t folder = 1;
  std::vector<std::string> files{"Options/A.opt", "Options/B.opt", "Options/C.opt"};
  std::optional<std::string> current;
  std::optional<std::string> refusal;
  std::vector<std::string> loads;
  std::vector<std::uint8_t> editors;
  int listings = 0;
  std::vector<std::string> saved;
  std::vector<std::string> selections;
  std::optional<std::string> selection_refusal;
};

struct PickerPage {
  PickerPage()
      : page([this](menu::MenuFrame& frame) {
          modern_scheme_picker(frame, {{20.0F, 20.0F}, {420.0F, 64.0F}}, 0, lists, desktop);
        }) {
    // The row is drawn before the first key arrives. A test changes the fake after these frames,
    // and the frame drawn by the press is the first to see it.
    page.frames(2);
  }
  void press(Key key) {
    page.harness().key(key);
    (void)page.frame();
  }
  FakePicker desktop;
  SchemePickerLists lists;
  // Declared last because its drawing callback uses the desktop and the lists, which must already
  // exist when the page is constructed.
  menu::testing::KitPage page;
};

TEST(ModernSchemePicker, StepsWrapThroughTheSuppliedFiles) {
  struct Case {
    std::optional<std::string> current;
    Key key;
    std::string expected;
  };
  // With three files, Right from C goes past the end to A and Left from A goes to C. Without a
  // current file, Right enters at the first and Left at the last.
  for (const Case& c : {Case{"Options/B.opt", Key::ArrowRight, "Options/C.opt"},
                        Case{"Options/B.opt", Key::ArrowLeft, "Options/A.opt"},
                        Case{"Options/C.opt", Key::ArrowRight, "Options/A.opt"},
                        Case{"Options/A.opt", Key::ArrowLeft, "Options/C.opt"},
                        Case{std::nullopt, Key::ArrowRight, "Options/A.opt"},
                        Case{std::nullopt, Key::ArrowLeft, "Options/C.opt"}}) {
    PickerPage picker;
    picker.desktop.current = c.current;
    picker.press(c.key);
    ASSERT_EQ(picker.desktop.loads.size(), 1U);
    EXPECT_EQ(picker.desktop.loads[0], c.expected);
    EXPECT_EQ(std::ranges::count(picker.page.cues(), menu::kCueValueStepped + 0), 1);
  }
  // One supplied file that is current loads again.
  EXPECT_EQ(scheme_step_target({"X"}, std::string("X"), 1), "X");
}

// The saved schemes follow the supplied files in the steps: from the last file Right selects the
// first saved scheme at once (no load), from the last saved scheme it wraps to the first file, and
// Left from the first file reaches the last saved one. Without game data the saved schemes alone are
// stepped through; a refused selection is the notice and keeps the scheme.
TEST(ModernSchemePicker, StepsReachTheSavedSchemesAfterTheSuppliedFiles) {
  struct Case {
    std::optional<std::string> current;
    Key key;
    bool store;
    std::optional<std::string> load;
    std::optional<std::string> selection;
  };
  // Files and saved schemes form one ring of five: A, B, C, Cup, My_rules. Right from C, at index
  // 2, reaches Cup at 3; Right from My_rules, at 4, wraps to A at 0. Without the store the ring is
  // only Cup and My_rules, so My_rules wraps to Cup.
  for (const Case& c : {Case{"Options/C.opt", Key::ArrowRight, true, std::nullopt, "Cup"},
                        Case{"Cup", Key::ArrowRight, true, std::nullopt, "My_rules"},
                        Case{"My_rules", Key::ArrowRight, true, "Options/A.opt", std::nullopt},
                        Case{"Options/A.opt", Key::ArrowLeft, true, std::nullopt, "My_rules"},
                        Case{"Cup", Key::ArrowLeft, true, "Options/C.opt", std::nullopt},
                        Case{std::nullopt, Key::ArrowLeft, true, std::nullopt, "My_rules"},
                        Case{std::nullopt, Key::ArrowRight, false, std::nullopt, "Cup"},
                        Case{"My_rules", Key::ArrowRight, false, std::nullopt, "Cup"}}) {
    PickerPage picker;
    picker.desktop.saved = {"Cup", "My_rules"};
    picker.desktop.store = c.store;
    picker.desktop.current = c.current;
    picker.press(c.key);
    const std::string what = c.current.value_or("none");
    // Both logs are compared in full for each case, so a step that loaded a file and also selected
    // a saved scheme would fail.
    EXPECT_EQ(picker.desktop.loads, c.load ? std::vector<std::string>{*c.load} : std::vector<std::string>{})
        << what;
    EXPECT_EQ(picker.desktop.selections,
              c.selection ? std::vector<std::string>{*c.selection} : std::vector<std::string>{})
        << what;
    EXPECT_EQ(std::ranges::count(picker.page.cues(), menu::kCueValueStepped + 0), 1) << what;
  }
  PickerPage picker;
  picker.desktop.saved = {"Cup"};
  // With the store off, Cup is the only target left, so the one step is certain to meet the
  // refusal.
  picker.desktop.store = false;
  picker.desktop.selection_refusal = "Refused.";
  picker.press(Key::ArrowRight);
  EXPECT_EQ(picker.page.state().notice.title, kCantChangeScheme);
  EXPECT_EQ(picker.page.state().notice.message, "Refused.");
  EXPECT_FALSE(picker.desktop.current.has_value());
}

TEST(ModernSchemePicker, AnotherFolderListsItsOwnFiles) {
  PickerPage picker;
  picker.desktop.current = "Options/A.opt";
  picker.press(Key::ArrowRight);
  EXPECT_EQ(picker.desktop.loads.back(), "Options/B.opt");
  // The fake's current file is still A, so this press asks for B again. What matters is that the
  // listing count stays at 1, as the folder has not changed.
  picker.press(Key::ArrowRight);
  EXPECT_EQ(picker.desktop.listings, 1);
  // The folder changes: its files are listed afresh before the step.
  picker.desktop.folder = 2;
  picker.desktop.files = {"Options/New.opt"};
  picker.press(Key::ArrowRight);
  EXPECT_EQ(picker.desktop.listings, 2);
  // The current A is not among the new folder's files, so the step enters at the first one instead
  // of counting on from an old position.
  EXPECT_EQ(picker.desktop.loads.back(), "Options/New.opt");
}

TEST(ModernSchemePicker, RefusalsKeepTheScheme) {
  {
    PickerPage picker;
    picker.desktop.busy = true;
    picker.press(Key::ArrowRight);
    EXPECT_TRUE(picker.desktop.loads.empty());
    EXPECT_EQ(picker.page.state().notice.message, kWaitForLoadingScheme);
    // Activating while busy opens no editor.
    picker.press(Key::Enter);
    EXPECT_TRUE(picker.desktop.editors.empty());
    EXPECT_EQ(picker.page.state().notice.title, "Still loading");
    EXPECT_EQ(picker.page.state().notice.message, "Try again in a moment.");
  }
  {
    PickerPage picker;
    // Emptied after the page has drawn its first frames, and the step still finds no files, so the
    // lists are read when a step needs them and not while drawing.
    picker.desktop.files.clear();
    picker.press(Key::ArrowRight);
    EXPECT_EQ(picker.page.state().notice.message, kNoSuppliedSchemesHere);
    picker.desktop.store = false;
    // The missing store is reported ahead of the empty list: the files are still empty here, yet
    // the notice changes.
    picker.press(Key::ArrowRight);
    EXPECT_EQ(picker.page.state().notice.message, kChooseDataFirst);
  }
  {
    PickerPage picker;
    picker.press(Key::Enter);
    // The logged 0 is the kind that the page passes to the row when it draws it.
    EXPECT_EQ(picker.desktop.editors, std::vector<std::uint8_t>{0});
  }
}

// Without an editor to show, activating the row takes the next scheme; a click on the value's "‹"
// takes the previous one and on its "›" the next, as Left and Right do.
TEST(ModernSchemePicker, ClicksOnTheRowAndItsArrowsStepWithoutAnEditor) {
  PickerPage picker;
  picker.desktop.editor_shown = false;
  // B stays current throughout, because the fake does not act on loads. Each forward step below
  // therefore asks for C, and the one backward step asks for A.
  picker.desktop.current = "Options/B.opt";
  picker.press(Key::Enter);
  ASSERT_EQ(picker.desktop.loads, std::vector<std::string>{"Options/C.opt"});
  EXPECT_EQ(std::ranges::count(picker.page.cues(), menu::kCueValueStepped + 0), 1);

  // The caption side of the row is the row itself.
  picker.page.harness().click_at({30.0F, 42.0F});
  (void)picker.page.frame();
  ASSERT_EQ(picker.desktop.loads.size(), 2U);
  EXPECT_EQ(picker.desktop.loads.back(), "Options/C.opt");

  // The focused row shows "‹ B ›": its first glyph steps back, its last forward.
  std::optional<ui::Vec2> value_at;
  // The left arrow's position depends on how wide the value text is, so it is looked up among the
  // drawn shapes by the text's first characters.
  for (const ui::Shape& shape : menu::testing::shapes_of(picker.page.frame())) {
    const auto* text = std::get_if<ui::TextShape>(&shape.value);
    if (text != nullptr && text->galley->job->text.starts_with("\u2039 ")) value_at = text->pos;
  }
  ASSERT_TRUE(value_at.has_value()) << "the focused row shows its arrows";
  // Two points in from the start of the text falls on its first glyph, the left arrow.
  picker.page.harness().click_at({value_at->x + 2.0F, 42.0F});
  (void)picker.page.frame();
  ASSERT_EQ(picker.desktop.loads.size(), 3U);
  EXPECT_EQ(picker.desktop.loads.back(), "Options/A.opt");
  picker.page.harness().click_at({417.0F, 42.0F});
  (void)picker.page.frame();
  ASSERT_EQ(picker.desktop.loads.size(), 4U);
  EXPECT_EQ(picker.desktop.loads.back(), "Options/C.opt");
}

TEST(ModernSchemePicker, TheValueShrinksOnePointAtATime) {
  std::vector<float> tried;
  // The measured width stays at 1000 against the 100 available, so no size fits and the whole
  // series of attempts is recorded.
  const float size = scheme_value_size(12.0F, 100.0F, [&](float s) {
    tried.push_back(s);
    return 1000.0F;
  });
  const std::vector<float> expected{12.6F, 11.6F, 10.6F, 9.6F, 8.6F};
  ASSERT_EQ(tried.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(tried[i], expected[i], 1e-4F);
  // After five sizes, from 12.6 down to 8.6, the search ends and returns the next one down, 7.6,
  // without measuring it.
  EXPECT_NEAR(size, 7.6F, 1e-4F);
}

TEST(ModernSchemePicker, TheWeaponRowShowsTheWeaponsTheSchemeEnables) {
  std::vector<std::uint8_t> scheme = testkit::write_playable_weapon_scheme();
  ASSERT_EQ(scheme.size(), formats::kWeaponSchemeBytes);
  // Clears the first word of each row, so that the weapons already enabled in the written scheme
  // cannot reach the result.
  for (std::size_t row = 0; row < formats::kWeaponRowCount; ++row)
    formats::set_weapon_word(scheme, row, 0, 0);
  EXPECT_TRUE(enabled_menu_weapons(scheme).empty());
  // A word of 3 in rows 0 and 30 is enough to list both weapons, and the names come back in row
  // order.
  for (const std::size_t row : {std::size_t{0}, std::size_t{30}}) formats::set_weapon_word(scheme, row, 0, 3);
  EXPECT_EQ(enabled_menu_weapons(scheme), (std::vector<std::string>{"bazooka", "sheep"}));
  // Empty input gives an empty list, so the row can ask before any scheme is chosen.
  EXPECT_TRUE(enabled_menu_weapons({}).empty());
}

}  // namespace
}  // namespace zk::setup_modern
