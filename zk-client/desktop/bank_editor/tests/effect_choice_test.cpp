// The effect drop-down: fifteen rows never selected, a choice with a bank selected asks for the
// import of that effect, and without a bank nothing happens.
#include "zk/bank_editor/effect_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_editor {
namespace {

using ui::Role;

struct BankPage {
  BankEffectChoiceState state;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { (void)bank_effect_dropdown(ui, state); }};
  void open() {
    (void)harness.frame();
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
  std::optional<float> caption_end;
  for (const ui::ClippedShape& clipped : output.shapes) {
    const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value);
    if (text != nullptr && text->galley->job && text->galley->job->text == "Add supported gameplay effect")
      caption_end = text->pos.x + text->galley->rect.width();
  }
  ASSERT_TRUE(caption_end.has_value());
  const ui::Style style;
  const float arrow_start =
      static_cast<float>((*anchor->bounds)[2]) - style.button_padding.x - style.icon_width;
  EXPECT_LE(*caption_end, arrow_start);
}

TEST(BankEffectChoice, AChoiceWithABankSelectedAsksForItsImport) {
  BankPage page;
  page.state.selected_bank = 2;
  page.open();
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "Splash.wav", ui::kActionClick));
  EXPECT_EQ(page.state.pending_import, (BankEffectImport{2, "Splash.wav"}));
  // The list closed.
  EXPECT_EQ(page.harness.find_node(Role::ListBoxOption, "Splash.wav"), nullptr);
}

TEST(BankEffectChoice, WithoutABankTheListClosesAndNothingChanges) {
  BankPage page;
  page.open();
  ASSERT_TRUE(page.harness.act_on_node(Role::ListBoxOption, "Twang3.wav", ui::kActionClick));
  EXPECT_FALSE(page.state.pending_import.has_value());
  EXPECT_EQ(page.harness.find_node(Role::ListBoxOption, "Twang3.wav"), nullptr);
}

}  // namespace
}  // namespace zk::bank_editor
