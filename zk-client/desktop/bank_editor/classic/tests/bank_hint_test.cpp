// The hint line through the UI test kit: the description set at once, hovered or not; the box only
// after half a second of rest, restarted when the pointer comes back; nothing without the tool's
// hint table, for the numbers outside 2 to 12, or for a string the table lacks; the text keeps its
// ampersand.
#include <gtest/gtest.h>

#include <string>

#include "zk/bank_frontend/bank_hint.h"
#include "zk/bank_frontend/bank_tool_resources.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"
#include "zk/ui_testkit/harness.h"

namespace zk::bank_frontend {
namespace {

using ui::Role;

struct Hinted {
  BankToolCache tool;
  std::uint8_t hint = 6;
  bool with_tool = true;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  ui::ButtonParams params;
                                  params.text.text = "Play";
                                  const ui::Response play = ui::ui_button(ui, params);
                                  show_bank_hint(with_tool ? &tool : nullptr, ui, play, hint);
                                },
                                ui::Vec2{300.0F, 200.0F}};
  Hinted() {
    tool.resources.emplace();
    tool.resources->hint_texts =
        frontend_menu::OriginalStringTable{{1007, "Play && listen"}, {1010, "Pick a bank"}};
  }
  [[nodiscard]] std::string description() const {
    const ui::AccessNode* node = harness.find_node(Role::Button, "Play");
    return node != nullptr ? node->description.value_or("") : std::string("no node");
  }
  // Whether this frame painted the hint box.
  [[nodiscard]] bool box_shown() const {
    for (const ui::ClippedShape& shape : harness.output().shapes) {
      const auto* rect = std::get_if<ui::RectShape>(&shape.shape.value);
      if (rect != nullptr && rect->fill == ui::Color32::rgba(255, 255, 225, 255)) return true;
    }
    return false;
  }
  void hover_play() {
    const ui::AccessNode* node = harness.find_node(Role::Button, "Play");
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->bounds.has_value());
    const auto& b = *node->bounds;
    harness.move_to({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
  }
};

TEST(BankHint, TheDescriptionIsSetAtOnceAndTheBoxShowsAfterHalfASecondOfRest) {
  Hinted h;
  h.harness.frames(2);
  EXPECT_EQ(h.description(), "Play && listen") << "the text is taken as stored, ampersands and all";
  EXPECT_FALSE(h.box_shown());
  h.hover_play();
  (void)h.harness.frame();
  EXPECT_FALSE(h.box_shown()) << "the rest has only begun";
  h.harness.advance_time(0.3);
  (void)h.harness.frame();
  EXPECT_FALSE(h.box_shown());
  h.harness.advance_time(0.25);
  (void)h.harness.frame();
  EXPECT_TRUE(h.box_shown());
  // Away and back: the half second starts again.
  h.harness.move_to({290.0F, 190.0F});
  (void)h.harness.frame();
  EXPECT_FALSE(h.box_shown());
  EXPECT_EQ(h.description(), "Play && listen") << "the description stays while the pointer is elsewhere";
  h.hover_play();
  (void)h.harness.frame();
  EXPECT_FALSE(h.box_shown());
}

TEST(BankHint, NoTableNoNumberOrNoStringShowsNothing) {
  struct Case {
    const char* what;
    bool with_tool;
    bool hint_table;
    std::uint8_t hint;
  };
  for (const Case& c :
       {Case{"no tool", false, true, 6}, Case{"no hint table", true, false, 6}, Case{"hint 1", true, true, 1},
        Case{"hint 13", true, true, 13}, Case{"a string the table lacks", true, true, 7}}) {
    Hinted h;
    h.with_tool = c.with_tool;
    h.hint = c.hint;
    if (!c.hint_table) h.tool.resources->hint_texts.reset();
    h.harness.frames(2);
    EXPECT_EQ(h.description(), "") << c.what;
    h.hover_play();
    h.harness.advance_time(1.0);
    h.harness.frames(2);
    EXPECT_FALSE(h.box_shown()) << c.what;
  }
  EXPECT_EQ(bank_hint_string_id(2), 1010U);
  EXPECT_EQ(bank_hint_string_id(12), 1016U);
  EXPECT_FALSE(bank_hint_string_id(0).has_value());
}

}  // namespace
}  // namespace zk::bank_frontend
