// The accessible texts by the language rule: the language table alone once a language is imported,
// string 3500 always from the base table, the fallback of control 2121, the controls without a hint,
// empty texts, and the description and help a control gets.
#include "zk/hints/accessible_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "zk/frontend_menu/menu_resources.h"
#include "zk/hints/hint_footer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::hints {
namespace {

using frontend_menu::FrontendStringTables;

// Strings 620 and 3500 differ between the tables, so a result shows which table it came from.
// Strings 111 and 371 exist only in the base table, while 700 is empty there and 800 is empty in
// the language table.
FrontendStringTables tables(bool language) {
  FrontendStringTables texts;
  texts.base = {{620, "Base 620"}, {3500, "Base 3500"}, {111, "Base 111"}, {371, "Base 371"}, {700, ""}};
  if (language)
    texts.imported =
        frontend_menu::OriginalStringTable{{620, "Langue 620"}, {3500, "Langue 3500"}, {800, ""}};
  return texts;
}

TEST(OriginalString, FollowsTheLanguageRule) {
  struct Case {
    bool language;
    std::uint16_t id;
    std::optional<std::string> text;
  };
  // With a language, string 111 gives nothing although the base table has it, and the empty string
  // 800 counts as missing. The empty string 700 of the base table comes back as an empty text, not
  // as none.
  const Case cases[] = {
      {false, 620, "Base 620"},   {true, 620, "Langue 620"}, {true, 3500, "Base 3500"},
      {false, 3500, "Base 3500"}, {true, 111, std::nullopt}, {true, 800, std::nullopt},
      {false, 700, ""},           {false, 9, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(original_string(tables(c.language), c.id), c.text) << c.id << c.language;
}

// One control described from its template id, with a hint footer to show its help.
struct DescribedControl {
  FrontendStringTables texts;
  std::uint16_t control = 120;
  std::optional<ui::Response> button;
  // The callback captures this, so the struct must stay where it was built. It reads texts and
  // control whenever it runs, so a test sets them before the frame that should use them.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
    (void)hint_footer(ui, ui::Rect{{0, 440}, {600, 470}}, "original-settings-help", "Page line",
                      ui::FontId{});
    button = ui_testkit::test_button(ui, "Apply");
    describe_from_source(ui, *button, texts, control);
  }};
  // Needs one frame first, because button is empty until the callback has run.
  [[nodiscard]] std::optional<std::string> description() const {
    const ui::AccessNode* node = harness.node(button->id);
    return node == nullptr ? std::nullopt : node->description;
  }
  // Puts the pointer on the button, then reads the footer's value from the one node marked polite.
  [[nodiscard]] std::optional<std::string> help() {
    harness.move_to(button->rect.center());
    harness.frames(2);
    std::optional<std::string> value;
    for (const auto& [id, n] : harness.tree().nodes)
      if (n.live == ui::LiveRegion::Polite) value = n.value;
    return value;
  }
};

TEST(DescribeFromSource, ControlsTakeStringNPlus500) {
  struct Case {
    bool language;
    std::uint16_t control;
    std::optional<std::string> text;
  };
  // Control 3000 maps to string 3500 and so gets the base text even with a language. Control 2121
  // maps to 2621, which neither table has, and falls back to 111; with a language that is missing
  // too. Control 65036 is one past the limit.
  const Case cases[] = {
      {true, 120, "Langue 620"}, {false, 120, "Base 620"},   {true, 3000, "Base 3500"},
      {false, 2121, "Base 111"}, {true, 2121, std::nullopt}, {false, 65036, std::nullopt},
  };
  for (const Case& c : cases) {
    DescribedControl page;
    page.texts = tables(c.language);
    page.control = c.control;
    (void)page.harness.frame();
    // Checked before help() moves the pointer, so the description does not depend on that hover.
    EXPECT_EQ(page.description(), c.text) << c.control;
    // A control without a text leaves the page's own line in the footer.
    EXPECT_EQ(page.help(), c.text ? c.text : std::optional<std::string>("Page line")) << c.control;
  }
}

TEST(DescribeFromSource, AnEmptyTextShowsThePageLine) {
  DescribedControl page;
  page.texts = tables(false);
  page.control = 200;  // string 700 is empty in the base table
  (void)page.harness.frame();
  // The lookup does find a text here, but an empty one, which is not written to the node.
  EXPECT_EQ(page.description(), std::nullopt);
  EXPECT_EQ(page.help(), std::optional<std::string>("Page line"));
}

TEST(String371Hint, ShownOnlyWhenAsked) {
  for (const bool show : {false, true}) {
    const FrontendStringTables texts = tables(false);
    std::optional<ui::Response> button;
    // No footer is drawn in this page, so the test covers the description alone. The callback
    // holds references to texts and button, which are declared before the harness and so outlive
    // it.
    ui_testkit::UiHarness harness([&](ui::Ui& ui) {
      button = ui_testkit::test_button(ui, "Preview");
      string_371_hint(ui, *button, texts, show);
    });
    (void)harness.frame();
    EXPECT_EQ(harness.node(button->id)->description,
              show ? std::optional<std::string>("Base 371") : std::nullopt);
  }
}

}  // namespace
}  // namespace zk::hints
