// The named option words' drop-downs: a custom value in a loaded file, choosing a named row, the
// current row changing nothing, and the rows of each word.
#include "zk/scheme_editor/option_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/frontend_menu/menu_resources.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/focus_cue.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_editor {
namespace {

using ui::Role;

using ui_testkit::cue_squares_inside;

// Draws one drop-down in a test harness. The harness is declared last because its callback uses
// the two members above it, and the constructor runs a first frame so that the control can be
// found at once. The callback holds this page's address, so the page must stay where it was built.
struct OptionsPage {
  OptionWordChoice choice;
  int edits = 0;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    // Reset before each draw, so the counter rises only in a frame where the drop-down itself
    // reported an edit.
    choice.edited = false;
    (void)option_word_dropdown(ui, kFrictionControl, ui::Rect{{20, 20}, {140, 43}}, "Friction", choice);
    if (choice.edited) ++edits;
  }};
  explicit OptionsPage(OptionWordChoice start) : choice(start) { (void)harness.frame(); }
  [[nodiscard]] const ui::AccessNode* anchor() const { return harness.find_node(Role::ComboBox, "Friction"); }
};

TEST(OptionWordDropdown, ACustomValueShowsItsNumberAndChoosingMediumStoresThree) {
  OptionsPage page({kFrictionWord, 9, 0, 5});
  ASSERT_NE(page.anchor(), nullptr);
  EXPECT_EQ(page.anchor()->value, std::optional<std::string>("9 (custom)"));
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Friction"));
  // Counts the rows marked as current. The value 9 matches no named row, so none may be marked,
  // not even the nearest one.
  int selected = 0;
  for (const auto& [id, node] : page.harness.tree().nodes)
    if (node.role == Role::ListBoxOption && node.toggled == std::optional<bool>(true)) ++selected;
  EXPECT_EQ(selected, 0);
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "Medium", ui::kActionClick));
  EXPECT_EQ(page.choice.value, 3);
  EXPECT_EQ(page.edits, 1);
  (void)page.harness.frame();
  // The extra frame above is needed because the text is produced while drawing: the new value
  // shows only when the control is drawn again.
  EXPECT_EQ(page.anchor()->value, std::optional<std::string>("Medium"));
  // The anchor is as wide as the template control.
  ASSERT_TRUE(page.anchor()->bounds.has_value());
  // The expected width comes from the rectangle given to the drop-down: 140 - 20 = 120.
  EXPECT_DOUBLE_EQ((*page.anchor()->bounds)[2] - (*page.anchor()->bounds)[0], 120.0);
}

TEST(OptionWordDropdown, ChoosingTheCurrentRowChangesNothing) {
  OptionsPage page({kFrictionWord, 2, 0, 5});
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Friction"));
  // Value 2 is already Low-medium, so choosing that row must not report an edit, which would mark
  // an unchanged scheme as changed.
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "Low-medium", ui::kActionClick));
  EXPECT_EQ(page.choice.value, 2);
  EXPECT_EQ(page.edits, 0);
}

TEST(OptionValueNames, EachWordHasItsNamesAndOthersNone) {
  struct Case {
    std::uint64_t word;
    std::int32_t value;
    std::optional<std::string_view> name;
  };
  // Covers both ends of the named ranges: word 8 has a name for 5 but none for 6, word 19 has none
  // for 3 or -1, and word 7 has no names at all.
  const Case cases[] = {
      {8, 0, "Default"},         {8, 5, "High"},        {8, 6, std::nullopt},   {19, 0, "No choice"},
      {19, 2, "Player decides"}, {19, 3, std::nullopt}, {19, -1, std::nullopt}, {7, 0, std::nullopt}};
  for (const Case& c : cases)
    EXPECT_EQ(option_value_name(c.word, c.value), c.name) << c.word << " " << c.value;
  EXPECT_EQ(option_value_text({19, 1, 0, 2}), "CPU decides");
  // A value without a name keeps its number, sign included, so the user can see what the file
  // holds.
  EXPECT_EQ(option_value_text({19, -4, 0, 2}), "-4 (custom)");
}

TEST(OptionWordDropdown, TheFocusedDropDownShowsTheDottedCue) {
  OptionsPage page({kFrictionWord, 3, 0, 5});
  const std::optional<ui::WidgetId> anchor = page.harness.find_node_id(Role::ComboBox, "Friction");
  ASSERT_TRUE(anchor);
  EXPECT_EQ(cue_squares_inside(page.harness.output(), page.anchor()), 0);
  // Focus changes what is painted only in the next frame, so the cue is counted again after one
  // more.
  ui::request_focus(page.harness.context(), *anchor);
  (void)page.harness.frame();
  EXPECT_GT(cue_squares_inside(page.harness.output(), page.anchor()), 4);
}

}  // namespace

// An option word's caption: the front-end string of its caption control (the language's table when
// one is imported), else the built-in label, and "Oil drums" for word 31.
TEST(OptionCaption, TheTablesStringReplacesTheBuiltInLabelAndAMissingOneFallsBack) {
  frontend_menu::FrontendStringTables tables;
  // Captions are looked up by control id, not by word: 2031 belongs to word 0 and 2246 to word 30.
  // Word 1 finds no entry here and keeps its built-in label.
  tables.base = {{2031, "Round length"}, {2049, "Barrels"}, {2246, "Base only"}};
  struct Case {
    std::uint64_t word;
    bool language;
    std::string caption;
  };
  const std::vector<Case> cases{
      {0, false, "Round length"},
      {31, false, "Barrels"},
      {1, false, "Turn time"},
      {30, false, "Base only"},
      {0, true, "Rundenzeit"},
      {31, true, "Oil drums"},
      {30, true, "Turn off user selection"},
      {40, false, ""},
  };
  for (const Case& c : cases) {
    if (c.language) {
      // An imported table takes the place of the base one and is not merged with it. It has no
      // 2246, so word 30 falls back to its built-in label and not to "Base only".
      tables.imported = frontend_menu::OriginalStringTable{{2031, "Rundenzeit"}, {2049, ""}};
    } else {
      tables.imported.reset();
    }
    EXPECT_EQ(option_caption(c.word, tables), c.caption) << "word " << c.word;
  }
  EXPECT_EQ(option_caption_id(0), 2031);
  // The ids are not the word number plus a fixed offset: word 0 has 2031, but word 8 has 2055 and
  // not 2039.
  EXPECT_EQ(option_caption_id(8), 2055);
  EXPECT_EQ(option_caption_id(31), 2049);
}

}  // namespace zk::scheme_editor
