// The effect drop-down: fifteen rows never selected, a choice with a bank selected asks for the
// import of that effect, and without a bank nothing happens.
#include "zk/bank_editor/effect_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_editor {
namespace {

using ui::Role;

// The harness callback captures this and draws with state, so a BankPage has to stay where it was
// built, and state is declared first so that it exists before the harness does. Fields set between
// frames are seen by the next frame.
struct BankPage {
  BankEffectChoiceState state;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { (void)bank_effect_dropdown(ui, state); }};
  void open() {
    (void)harness.frame();
    // A fatal assertion in a helper returns from the helper only; the calling test goes on after a
    // failed click.
    ASSERT_TRUE(harness.click_node(Role::ComboBox, "Add supported gameplay effect"));
  }
};

TEST(BankEffectChoice, ListsTheFifteenEffectsNoneSelected) {
  BankPage page;
  page.open();
  int rows = 0;
  for (const auto& [id, node] : page.harness.tree().nodes) {
    if (node.role != Role::ListBoxOption) continue;
    ++rows;
    // Comparing with an engaged false rejects a selected row and also a row that reports no toggle
    // state at all.
    EXPECT_EQ(node.toggled, std::optional<bool>(false));
  }
  EXPECT_EQ(rows, 15);
  EXPECT_NE(page.harness.find_node(Role::ListBoxOption, "TumbetDiePart5.wav"), nullptr);
}

// The closed drop-down is wide enough for its whole caption beside its arrow.
TEST(BankEffectChoice, TheCaptionEndsBeforeTheArrow) {
  BankPage page;
  const ui::FrameOutput& output = page.harness.frame();
  const ui::AccessNode* anchor = page.harness.find_node(Role::ComboBox, "Add supported gameplay effect");
  ASSERT_NE(anchor, nullptr);
  ASSERT_TRUE(anchor->bounds.has_value());
  // Stays empty if no shape carries exactly this caption, so a shortened or reworded caption fails
  // the test instead of passing unmeasured.
  std::optional<float> caption_end;
  for (const ui::ClippedShape& clipped : output.shapes) {
    const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value);
    if (text != nullptr && text->galley->job && text->galley->job->text == "Add supported gameplay effect")
      caption_end = text->pos.x + text->galley->rect.width();
  }
  ASSERT_TRUE(caption_end.has_value());
  const ui::Style style;
  // Index 2 of the bounds is the right edge. With an edge at 300, a padding of 4 and an icon of
  // 14, the caption may reach 282.
  const float arrow_start =
      static_cast<float>((*anchor->bounds)[2]) - style.button_padding.x - style.icon_width;
  EXPECT_LE(*caption_end, arrow_start);
}

// In an area narrower than the note, the note wraps onto several rows that end inside the area.
TEST(BankEffectChoice, TheNoteWrapsWithinItsArea) {
  constexpr float kAreaWidth = 300.0F;
  BankEffectChoiceState state;
  ui_testkit::UiHarness harness{[&](ui::Ui& ui) {
    ui::UiBuilder builder;
    // The height of 400 leaves room for wrapping, so only the width constrains the note.
    builder.max_rect = ui::Rect::from_min_size(ui.max_rect().min, {kAreaWidth, 400.0F});
    ui::Ui area = ui::ui_new_child(ui, builder);
    (void)bank_effect_dropdown(area, state);
  }};
  const ui::FrameOutput& output = harness.frame();
  const ui::Galley* note = nullptr;
  float left = 0.0F;
  for (const ui::ClippedShape& clipped : output.shapes) {
    const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value);
    if (text != nullptr && text->galley->job && text->galley->job->text.starts_with("Effects overlays")) {
      // This pointer borrows the galley from the shape in output, so no further frame should run
      // before its last use.
      note = text->galley.get();
      left = text->pos.x;
    }
  }
  ASSERT_NE(note, nullptr);
  EXPECT_GT(note->rows.size(), 1U);
  EXPECT_LE(left + note->rect.width(), kAreaWidth);
  // Wrapping must not split the accessible text: one label carries the whole note.
  EXPECT_NE(harness.find_node(Role::Label, std::string(note->job->text)), nullptr) << "read whole";
}

TEST(BankEffectChoice, AChoiceWithABankSelectedAsksForItsImport) {
  BankPage page;
  // Set before opening, because the request pairs the effect with the bank selected at the time of
  // the choice.
  page.state.selected_bank = 2;
  page.open();
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "Splash.wav", ui::kActionClick));
  // The request stays pending here because this page draws the drop-down only and never starts an
  // import.
  EXPECT_EQ(page.state.pending_import, (BankEffectImport{2, "Splash.wav"}));
  // The list closed.
  EXPECT_EQ(page.harness.find_node(Role::ListBoxOption, "Splash.wav"), nullptr);
}

TEST(BankEffectChoice, WithoutABankTheListClosesAndNothingChanges) {
  BankPage page;
  page.open();
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "Twang3.wav", ui::kActionClick));
  // selected_bank was left unset, so the click must leave no request that a bank selected later
  // could pick up.
  EXPECT_FALSE(page.state.pending_import.has_value());
  EXPECT_EQ(page.harness.find_node(Role::ListBoxOption, "Twang3.wav"), nullptr);
}

}  // namespace
}  // namespace zk::bank_editor
