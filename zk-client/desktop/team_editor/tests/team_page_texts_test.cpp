// The team pages' shared pieces: the front-end text lookups by the language rule with their
// fallback, the two notices, and the labelled text field (its key, character limit, name, typing and
// scrolling into view).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/frontend_menu/menu_resources.h"
#include "zk/team_editor/team_page_texts.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widgets.h"
#include "zk/ui_testkit/harness.h"

namespace zk::team_editor {
namespace {

using frontend_menu::FrontendStringTables;
using frontend_menu::OriginalStringTable;

// One row of the lookup table. `imported` tells an absent table (`nullopt`) from one that is
// present but empty, and the two give different results: with base text for id 14, the first
// yields "Team name" and the second "Fallback".
struct TextCase {
  std::string_view name;
  OriginalStringTable base;
  std::optional<OriginalStringTable> imported;
  std::uint16_t id;
  std::string_view expected;
};

TEST(TeamPageTexts, FrontendTextsFollowTheLanguageRuleAndFallBack) {
  // Once an imported table is present, id 14 is looked up there alone: a missing or empty entry
  // goes straight to the fallback, never back to the base text. An empty base text is still
  // returned as it is. Id 3500 ignores the imported table in both directions.
  const TextCase cases[] = {
      {"no tables", {}, std::nullopt, 14, "Fallback"},
      {"base text", {{14, "Team name"}}, std::nullopt, 14, "Team name"},
      {"an empty base text is used", {{14, ""}}, std::nullopt, 14, ""},
      {"imported text", {{14, "Team name"}}, OriginalStringTable{{14, "Nom"}}, 14, "Nom"},
      {"imported table without the id", {{14, "Team name"}}, OriginalStringTable{}, 14, "Fallback"},
      {"an empty imported text counts as none",
       {{14, "Team name"}},
       OriginalStringTable{{14, ""}},
       14,
       "Fallback"},
      {"3500 from the base table", {{3500, "Base"}}, OriginalStringTable{{3500, "Imported"}}, 3500, "Base"},
      {"3500 missing from the base table", {}, OriginalStringTable{{3500, "Imported"}}, 3500, "Fallback"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const FrontendStringTables texts{c.base, c.imported};
    EXPECT_EQ(frontend_text_or_default(texts, c.id, "Fallback"), c.expected);
    // The pair form must agree with the three-argument form in each case, so both share one
    // expected value.
    EXPECT_EQ(frontend_text_for_pair(texts, {c.id, "Fallback"}), c.expected);
  }
}

TEST(TeamPageTexts, NoticesAreTheirFixedSentences) {
  EXPECT_EQ(team_edits_retained_notice(),
            "Team edits retained. Save the library to keep them after restarting.");
  EXPECT_EQ(lower_port_notice(), "Choose a lower port to host a room.");
}

TEST(TeamPageTexts, LabelledFieldIsKeyedLimitedNamedAndEditable) {
  std::string name = "Red";
  std::string bank = "Default";
  ui::Response name_field;
  ui::Response bank_field;
  // The lambda runs again on each frame and captures by reference, so the strings and responses
  // are declared before the harness and outlive it. The responses hold real ids only after a frame
  // has run.
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    name_field =
        labeled_team_text_field(ui, kTeamNameFieldLabel, kTeamNameFieldKey, name, kTeamNameFieldSize);
    bank_field =
        labeled_team_text_field(ui, kSpeechBankFieldLabel, kSpeechBankFieldKey, bank, kSpeechBankFieldSize);
  });
  harness.frames(2);
  EXPECT_EQ(name_field.id, ui::widget_id_from_key("team-name"));
  EXPECT_EQ(bank_field.id, ui::widget_id_from_key("team-bank"));

  const auto label = harness.find_node_id(ui::Role::Label, "Team name (up to 16 bytes)");
  // Stops the test here if the label is missing, because `*label` is dereferenced below.
  ASSERT_TRUE(label.has_value());
  const ui::AccessNode* field = harness.node(name_field.id);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->role, ui::Role::TextInput);
  ASSERT_EQ(field->labelled_by.size(), 1U);
  EXPECT_EQ(field->labelled_by[0], *label);
  ASSERT_TRUE(harness.find_node_id(ui::Role::Label, "Speech bank (up to 32 bytes)").has_value());
  // Searching for a text input by the label's wording finds the field, so its accessible name
  // comes from the label it is linked to.
  EXPECT_EQ(harness.find_node_id(ui::Role::TextInput, "Team name (up to 16 bytes)"), name_field.id);

  ui::request_focus(harness.context(), name_field.id);
  harness.frame();
  // The caret goes to the end first, so "dy" is appended to "Red" and gives "Reddy".
  harness.key(ui::Key::End);
  harness.push(ui::InputEvent::text_event("dy"));
  harness.frame();
  EXPECT_EQ(name, "Reddy");
  // Typed text reaches only the focused field.
  EXPECT_EQ(bank, "Default");

  // Typing stops at the field's character limit: 144 for the speech bank.
  ui::request_focus(harness.context(), bank_field.id);
  harness.frame();
  harness.key(ui::Key::End);
  harness.push(ui::InputEvent::text_event(std::string(200, 'b')));
  harness.frame();
  // An overlong insertion is cut, not refused: "Default" takes 7 characters, so 137 of the 200
  // typed ones fit.
  EXPECT_EQ(bank.size(), 144U);
  EXPECT_EQ(bank.substr(0, 7), "Default");
}

TEST(TeamPageTexts, LabelledFieldScrollsIntoViewWhenItTakesTheFocus) {
  std::string name = "Blue";
  ui::Response field;
  ui::Vec2 offset{};
  float top = 0.0F;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    // Field rectangles are compared in screen coordinates, so the top of the region is kept as the
    // origin for the viewport checks.
    top = ui.max_rect().min.y;
    offset = ui_testkit::test_scroll_area(ui, "scroll", {300.0F, 100.0F}, [&](ui::Ui& body) {
      (void)ui::ui_allocate_space(body, 280.0F, 600.0F);
      field = labeled_team_text_field(body, kTeamNameFieldLabel, kTeamNameFieldKey, name, kTeamNameFieldSize);
      (void)ui::ui_allocate_space(body, 280.0F, 600.0F);
    });
  });
  harness.frames(2);
  EXPECT_FLOAT_EQ(offset.y, 0.0F);
  ui::request_focus(harness.context(), field.id);
  harness.frames(3);
  // The field starts 600 points or more down the content, so centring it in a 100-point viewport
  // needs an offset above 500. The 600 points below it leave room to centre without reaching the
  // end of the scroll range.
  EXPECT_GT(offset.y, 500.0F);
  // Centred: the field's middle is at the middle of the 100-point viewport.
  EXPECT_NEAR(field.rect.center().y, top + 50.0F, 1.0F);

  // Scrolled away by the wheel while it keeps the focus, the page stays where the wheel put it.
  harness.move_to({50.0F, top + 50.0F});
  harness.wheel({0.0F, 400.0F});
  harness.frame();
  // Further frames give the still focused field the chance to pull the page back, which it must
  // not do: scrolling into view follows gaining the focus, not holding it.
  harness.frames(3);
  EXPECT_GT(field.rect.center().y, top + 300.0F);
  EXPECT_EQ(ui::focused_widget(harness.context()), std::optional<ui::WidgetId>(field.id));
}

}  // namespace
}  // namespace zk::team_editor
