// The row flow that the Settings page and the in-match options card share: the rows opened in their
// clip and closed with the outer clip, the open mark and the content height; a row that took the
// focus scrolled into view (above, below, at the end of the content, or not at all when it is
// visible or the focus did not move); and the footer's text.
#include <gtest/gtest.h>

#include "zk/menu/menu_focus.h"
#include "zk/menu_settings_pages/settings_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu_settings_pages {
namespace {

// A viewport 100 high from y = 50 at u = 10, so the margin of a scrolled row is 4.
constexpr ui::Rect kViewport{{0.0F, 50.0F}, {200.0F, 150.0F}};
constexpr float kUnit = 10.0F;

TEST(RowFlow, TheRowsDrawInTheirClipAndGiveBackTheOuterOne) {
  struct Case {
    bool opened;
    bool row_takes_the_focus;
    bool opened_after;
  };
  for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, false, false}}) {
    ui_testkit::UiHarness harness([&](ui::Ui& ui) {
      const ui::Rect outer = ui.clip_rect();
      bool opened = c.opened;
      MenuRowRecord record = begin_menu_rows(ui, kViewport, 30.0F, opened, kUnit);
      EXPECT_EQ(record.outer_clip, outer);
      EXPECT_EQ(ui.clip_rect(), menu_rows_clip(kViewport, outer, kUnit));
      EXPECT_FLOAT_EQ(record.start, 20.0F);  // the viewport's top less the offset
      EXPECT_EQ(record.focus_once, c.opened);
      (void)next_row_rect(record, kUnit);
      (void)next_row_rect(record, kUnit);
      if (c.row_takes_the_focus) record.focus_once = false;
      EXPECT_FLOAT_EQ(end_menu_rows(ui, record, opened), 2.0F * (kRowHeight + kRowGap) * kUnit);
      EXPECT_EQ(ui.clip_rect(), outer);
      EXPECT_EQ(opened, c.opened_after);
    });
    (void)harness.frame();
  }
}

TEST(RowFlow, AFocusedRowOutsideTheViewportIsScrolledIntoView) {
  const ui::WidgetId row = ui::widget_id_from_key("row");
  const ui::WidgetId other = ui::widget_id_from_key("other");
  struct Case {
    const char* name;
    float offset;
    float row_top;  // on the screen, with the offset applied
    std::optional<ui::WidgetId> last_focus;
    float content_height;
    float expected;
  };
  const Case cases[] = {
      {"above the viewport: its top 4 below the edge", 80.0F, 30.0F, other, 400.0F, 56.0F},
      {"above, near the start: never before it", 10.0F, 42.0F, other, 400.0F, 0.0F},
      {"below the viewport: its bottom 4 above the edge", 0.0F, 140.0F, other, 400.0F, 21.0F},
      {"below, near the end: never beyond the content", 0.0F, 140.0F, other, 115.0F, 15.0F},
      {"visible: the offset stays", 20.0F, 60.0F, other, 400.0F, 20.0F},
      {"the focus did not move: the offset stays", 0.0F, 140.0F, row, 400.0F, 0.0F},
      {"nothing was focused before: the row counts as newly focused", 0.0F, 140.0F, std::nullopt, 400.0F,
       21.0F},
  };
  for (const Case& c : cases) {
    MenuRowRecord record = menu_row_record(kViewport, c.offset, false);
    record.focused_rect = ui::Rect{{0.0F, c.row_top}, {200.0F, c.row_top + 27.0F}};
    menu::MenuFocus focus;
    focus.focused = row;
    menu::MenuScroll scroll;
    scroll.content_height = c.content_height;
    std::optional<ui::WidgetId> last_focus = c.last_focus;
    keep_focused_row_in_view(record, focus, last_focus, kViewport, c.offset, scroll, kUnit);
    EXPECT_FLOAT_EQ(scroll.offset, c.expected) << c.name;
    EXPECT_EQ(last_focus, row) << c.name;
  }
}

TEST(RowFlow, WithoutAFocusedRowTheOffsetStaysAndTheFocusIsRemembered) {
  MenuRowRecord record = menu_row_record(kViewport, 30.0F, false);
  menu::MenuFocus focus;
  menu::MenuScroll scroll;
  std::optional<ui::WidgetId> last_focus = ui::widget_id_from_key("row");
  keep_focused_row_in_view(record, focus, last_focus, kViewport, 30.0F, scroll, kUnit);
  EXPECT_FLOAT_EQ(scroll.offset, 30.0F);
  EXPECT_EQ(last_focus, std::nullopt);
}

TEST(RowFlow, TheFooterShowsThePagesMessageElseTheFocusedRowsExplanation) {
  MenuRowRecord record;
  EXPECT_EQ(menu_rows_footer("", record), "");
  record.focused_text = "Fill the screen.";
  EXPECT_EQ(menu_rows_footer("", record), "Fill the screen.");
  EXPECT_EQ(menu_rows_footer("Audio settings saved.", record), "Audio settings saved.");
}

}  // namespace
}  // namespace zk::menu_settings_pages
