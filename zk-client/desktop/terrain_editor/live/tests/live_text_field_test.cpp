// The live editor's text field: editable, it is the menu field that edits its text up to 32
// characters; read-only, it is painted only (no accessibility node, a click changes nothing), with
// the text or the placeholder in the field's text colour, centred on the field's height.
#include "zk/terrain_editor_live/live_text_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_editor_live {
namespace {

// The field is 40 points high, so half its height is 20, just above the 19.2-point text size
// checked below; a lower field could change that size.
constexpr ui::Rect kField{{100.0F, 100.0F}, {400.0F, 140.0F}};
constexpr ui::Color32 kText = ui::Color32::rgba(58, 26, 8, 255);

ui::WidgetId field_id() {
  return ui::widget_id_from_key("live-field");
}

// Holds what the field needs from frame to frame. The harness callback captures this page's
// address and reads `text` and `editable` anew on each frame, so a test may set them before
// calling `frame()`, but the page must not be copied or moved. `harness` is declared last so that
// the members its callback uses are built before it and destroyed after it.
struct FieldPage {
  std::string text;
  bool editable = true;
  menu::MenuUiState menu;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  menu::begin_menu_input_frame(menu, ui.context());
                                  // The unit is 16 points here, which gives the 0.7 × 16 = 11.2
                                  // inset and the 1.2 × 16 = 19.2 text size expected below.
                                  menu::MenuFrame frame{ui,        menu.focus,  menu.motion,
                                                        menu.cues, menu.notice, 16.0F};
                                  live_text_field(frame, field_id(), kField, text, "Terrain name", editable);
                                },
                                ui::Vec2{640.0F, 480.0F}};
};

// Text may sit inside nested lists, so this descends into each list. The pointers it gathers refer
// into the given shape and last only as long as it does.
void collect_texts(const ui::Shape& shape, std::vector<const ui::TextShape*>& out) {
  if (const auto* text = std::get_if<ui::TextShape>(&shape.value)) out.push_back(text);
  if (const auto* list = std::get_if<ui::ListShape>(&shape.value))
    for (const ui::Shape& inner : list->shapes) collect_texts(inner, out);
}

std::vector<const ui::TextShape*> painted_texts(const ui::FrameOutput& output) {
  std::vector<const ui::TextShape*> texts;
  for (const ui::ClippedShape& clipped : output.shapes) collect_texts(clipped.shape, texts);
  return texts;
}

TEST(LiveTextField, AnEditableFieldEditsItsTextUpTo32Characters) {
  FieldPage page;
  page.harness.frame();
  ASSERT_NE(page.harness.node(field_id()), nullptr);
  page.harness.click_at(kField.center());
  page.harness.frame();
  // The event is queued under the field's id and takes effect in the next frame, replacing the
  // whole text.
  page.harness.push(ui::InputEvent::set_value_text(field_id(), "Island 2"));
  page.harness.frame();
  EXPECT_EQ(page.text, "Island 2");
  // Text that is too long is cut, not refused: of 40 characters the first 32 stay.
  page.harness.push(ui::InputEvent::set_value_text(field_id(), std::string(40, 'x')));
  page.harness.frame();
  EXPECT_EQ(page.text, std::string(kLiveTextFieldChars, 'x'));
}

TEST(LiveTextField, AReadOnlyFieldIsOnlyPaintedWithItsTextOrPlaceholderInTheTextColour) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {{"", "Terrain name"}, {"Island 2", "Island 2"}};
  for (const Case& c : cases) {
    FieldPage page;
    page.editable = false;
    page.text = c.text;
    page.harness.frame();
    EXPECT_EQ(page.harness.node(field_id()), nullptr) << c.shown;
    page.harness.click_at(kField.center());
    // Sent to the id although it has no node, to show that a read-only field also ignores a direct
    // text change.
    page.harness.push(ui::InputEvent::set_value_text(field_id(), "typed"));
    const ui::FrameOutput& output = page.harness.frame();
    EXPECT_EQ(page.text, c.text);
    // These pointers refer into `output`, so no further frame should run before the checks below
    // are done.
    const std::vector<const ui::TextShape*> texts = painted_texts(output);
    const ui::TextShape* shown = nullptr;
    for (const ui::TextShape* text : texts)
      if (text->galley->job->text == c.shown) shown = text;
    ASSERT_NE(shown, nullptr) << c.shown;
    for (const ui::LayoutSection& section : shown->galley->job->sections)
      EXPECT_EQ(section.format.color, kText) << c.shown;
    // 0.7 units from the left edge, centred on the field's height, at 1.2 units (19.2 points, below
    // half the field's height).
    EXPECT_FLOAT_EQ(shown->pos.x, kField.min.x + 0.7F * 16.0F);
    const float height = shown->galley->rect.height();
    // The galley's own top offset is added to its position to get the real top edge. A galley 24
    // points high would have to start at 100 + (40 - 24) / 2 = 108.
    EXPECT_NEAR(shown->pos.y + shown->galley->rect.min.y, kField.min.y + (kField.height() - height) / 2.0F,
                0.5F);
    EXPECT_FLOAT_EQ(shown->galley->job->sections.front().format.font_id.size, 19.2F);
  }
}

}  // namespace
}  // namespace zk::terrain_editor_live
