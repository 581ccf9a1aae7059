// The kit's test screen driven headless as a person would, by keys, by the keys a gamepad is turned
// into and by the pointer, read back through the focus and the accessibility tree: each focused
// item's node is present under its own name and covers the item, the controls change their values,
// the dialog makes the page inert until it closes, the 100-row list scrolls, and Enter in the text
// field reaches `enter_key_pressed`.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit_screen.h"
#include "zk/menu/menu_prompts.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu {
namespace {

using testing::kit_button_id;
using testing::kit_id;
using testing::kit_row_id;
using testing::KitScreen;
using ui::Key;

class KitEndToEnd : public ::testing::Test {
 protected:
  KitEndToEnd() : harness_([this](ui::Ui& ui) { screen_.frame(ui); }, {1280.0F, 800.0F}) {
    harness_.frames(2);
  }

  void key(Key k) {
    harness_.key(k);
    harness_.frame();
  }
  [[nodiscard]] std::optional<ui::WidgetId> focused() const { return screen_.state.focus.focused; }

  // The focused item's node: present, named `name`, covering the item's rectangle's centre.
  void expect_focus_node(std::string_view name) {
    ASSERT_TRUE(focused().has_value());
    const ui::AccessNode* node = harness_.node(*focused());
    ASSERT_NE(node, nullptr) << name;
    EXPECT_EQ(ui_testkit::node_name(*node), name);
    for (const MenuFocusEntry& entry : screen_.state.focus.items) {
      if (entry.id != *focused()) continue;
      ASSERT_TRUE(node->bounds.has_value());
      const auto& b = *node->bounds;
      const ui::Vec2 c = entry.rect.center();
      EXPECT_TRUE(c.x >= b[0] && c.x <= b[2] && c.y >= b[1] && c.y <= b[3]) << name;
    }
  }

  KitScreen screen_;
  ui_testkit::UiHarness harness_;
};

TEST_F(KitEndToEnd, KeysWalkTheButtonsAndTheValuesAndEachFocusedNodeFollows) {
  EXPECT_EQ(focused(), kit_button_id(0));
  expect_focus_node("Primary");
  for (std::size_t i = 1; i < testing::kKitButtonLabels.size(); ++i) {
    key(Key::ArrowDown);
    EXPECT_EQ(focused(), kit_button_id(i));
    expect_focus_node(testing::kKitButtonLabels[i]);
  }
  // Across to the value card: the music toggle sits level with the top buttons.
  for (int i = 0; i < 6; ++i) key(Key::ArrowUp);
  key(Key::ArrowRight);
  EXPECT_EQ(focused(), kit_id("kit-music"));
  expect_focus_node("Music");
  key(Key::Enter);
  EXPECT_FALSE(screen_.music);
  key(Key::ArrowDown);
  expect_focus_node("Turn time: 45 s");
  key(Key::ArrowRight);
  EXPECT_EQ(screen_.turn_time, 50);
  harness_.frame();
  expect_focus_node("Turn time: 50 s");
  key(Key::ArrowDown);
  key(Key::ArrowLeft);
  EXPECT_EQ(screen_.rounds, 2);
  key(Key::ArrowDown);
  expect_focus_node("Wind: Breeze");
  key(Key::D);
  EXPECT_EQ(screen_.wind, 3);
  // The tab strip follows Q and E wherever the focus is.
  key(Key::E);
  EXPECT_EQ(screen_.tab, 1U);
  key(Key::Q);
  key(Key::Q);
  EXPECT_EQ(screen_.tab, 2U);
}

TEST_F(KitEndToEnd, GamepadKeysMoveTheFocusAndThePromptsShowThePadsGlyphs) {
  // The desktop turns pad buttons into menu keys and reports the pad's glyph family.
  const auto pad_key = [&](Key k) {
    screen_.state.focus.pending_input_mode = kInputSymbolPad;
    key(k);
  };
  pad_key(Key::ArrowDown);
  EXPECT_EQ(focused(), kit_button_id(1));
  EXPECT_EQ(screen_.state.focus.input_mode, kInputSymbolPad);
  expect_focus_node("Large");
  pad_key(Key::ArrowUp);
  pad_key(Key::ArrowRight);
  EXPECT_EQ(focused(), kit_id("kit-music"));
  expect_focus_node("Music");
  pad_key(Key::Enter);
  EXPECT_FALSE(screen_.music);
  const ui::FrameOutput& out = harness_.frame();
  bool cross = false;
  for (const ui::ClippedShape& s : out.shapes) {
    if (const auto* t = std::get_if<ui::TextShape>(&s.shape.value))
      cross = cross || t->galley->job->text == prompt_glyph_text(0, kInputSymbolPad);
  }
  EXPECT_TRUE(cross) << "the confirm prompt shows the pad's cross";
}

TEST_F(KitEndToEnd, TheDialogMakesThePageInertUntilItClosesAndFocusComesBack) {
  key(Key::Enter);
  ASSERT_TRUE(screen_.dialog_open);
  harness_.frame();
  EXPECT_EQ(focused(), kit_id("kit-close"));
  expect_focus_node("Close");
  // Arrow keys stay in the dialog; a click on a page button does nothing.
  key(Key::ArrowDown);
  EXPECT_EQ(focused(), kit_id("kit-close"));
  EXPECT_TRUE(harness_.click_node(ui::Role::Button, "Hero"));
  EXPECT_EQ(screen_.activated_buttons.size(), 1U);
  ASSERT_TRUE(harness_.click_node(ui::Role::Button, "Close"));
  EXPECT_FALSE(screen_.dialog_open);
  harness_.frames(2);
  EXPECT_EQ(focused(), kit_button_id(0));
}

TEST_F(KitEndToEnd, TheHundredRowListScrollsByWheelAndItsRowsTakeTheFocusAndClicks) {
  ASSERT_TRUE(harness_.click_node(ui::Role::Button, "Row 2"));
  EXPECT_EQ(screen_.activated_rows, (std::vector<std::size_t>{1}));
  EXPECT_EQ(focused(), kit_row_id(1));
  EXPECT_EQ(harness_.find_node(ui::Role::Button, "Row 100"), nullptr);
  const ui::Vec2 inside = screen_.viewport.center();
  for (int i = 0; i < 200 && harness_.find_node(ui::Role::Button, "Row 100") == nullptr; ++i) {
    harness_.move_to(inside);
    harness_.wheel({0.0F, -400.0F});
    harness_.frame();
  }
  EXPECT_NE(harness_.find_node(ui::Role::Button, "Row 100"), nullptr);
  ASSERT_TRUE(screen_.scroll.thumb.has_value());
  EXPECT_FLOAT_EQ(screen_.scroll.offset, screen_.scroll.content_height - screen_.viewport.height());
  ASSERT_TRUE(harness_.click_node(ui::Role::Button, "Row 100"));
  EXPECT_EQ(screen_.activated_rows.back(), 99U);
  // Keys walk up the list from there.
  key(Key::ArrowUp);
  expect_focus_node("Row 99");
}

TEST_F(KitEndToEnd, EnterInTheTextFieldReachesEnterKeyPressedAndTheTypedTextStays) {
  ASSERT_TRUE(harness_.click_node(ui::Role::TextInput, "Your name") ||
              harness_.click_node(ui::Role::TextInput, "Player"));
  harness_.frame();
  ASSERT_EQ(screen_.state.focus.text_in_edit, kit_id("kit-name"));
  harness_.push(ui::InputEvent::text_event("!"));
  harness_.frame();
  EXPECT_EQ(screen_.name, "Player!");
  EXPECT_FALSE(screen_.enter_in_field);
  key(Key::Enter);
  EXPECT_TRUE(screen_.enter_in_field);
}

}  // namespace
}  // namespace zk::menu
