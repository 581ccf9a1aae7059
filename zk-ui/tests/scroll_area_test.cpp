// The scroll area through headless frames: viewport and shrinking, the first frame's bar, the wheel
// (24 points a line, clipped parts and nested areas, horizontal areas), bar geometry in both styles,
// arrow and track clicks and drags, scroll requests that act for two frames and never move a
// visible rectangle, nested areas bringing a focused widget into view, and `Always` bars; the bar's
// strip is the bar's alone, and the wheel over a window above the area is not the area's.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zk/ui/context.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::UiHarness;

constexpr float kRowHeight = 20.0F;

// Rows of 20 points without spacing, each a focusable widget.
std::vector<Response> add_rows(Ui& content, int count, float width = 50.0F) {
  ui_spacing_mut(content) = {0.0F, 0.0F};
  std::vector<Response> rows;
  for (int i = 0; i < count; ++i) {
    rows.push_back(allocate_sized_response(content, width, kRowHeight, kSenseClickFocusable).second);
  }
  return rows;
}

// One area at the root's top-left corner: at most 200 x 100, `rows` rows of content.
struct AreaPage {
  ScrollArea area = [] {
    ScrollArea a;
    a.id_salt = widget_id_from_key("list").value;
    a.max_width = 200.0F;
    a.max_height = 100.0F;
    return a;
  }();
  int rows = 20;
  ScrollAreaOutput<std::vector<Response>> out{};
  UiHarness harness{[this](Ui& ui) {
    out = scroll_area_show(ui, area, [&](Ui& content) { return add_rows(content, rows); });
  }};
  ScrollAreaIds ids() const {
    return scroll_area_ids(
        widget_id_with_index(widget_id_from_key("root"), widget_id_from_key("list").value));
  }
  bool vertical_bar_drawn() const {
    const std::optional<Response> bar = lookup_widget_rect(harness.context(), ids().vertical_bar);
    return bar.has_value();
  }
};

TEST(ScrollArea, ContentSmallerThanTheViewportDoesNotScroll) {
  AreaPage page;
  page.rows = 3;
  (void)page.harness.frame();
  page.harness.move_to({10, 10});
  page.harness.wheel({0, -3}, WheelUnit::Line);
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset, (Vec2{0, 0}));
  EXPECT_EQ(page.out.state.content_size, (Vec2{50, 60}));
  EXPECT_FALSE(page.vertical_bar_drawn());
  // Shrinking on both axes: the area takes only its content's size.
  EXPECT_EQ(page.out.rect, (Rect{{0, 0}, {50, 60}}));
}

TEST(ScrollArea, WithoutShrinkingTheAreaTakesItsWholeViewport) {
  AreaPage page;
  page.rows = 3;
  page.area.auto_shrink_x = false;
  page.area.auto_shrink_y = false;
  (void)page.harness.frame();
  EXPECT_EQ(page.out.rect, (Rect{{0, 0}, {200, 100}}));
}

TEST(ScrollArea, TheFirstFrameAlreadyShowsTheBar) {
  AreaPage page;
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 0.0F);
  EXPECT_EQ(page.out.state.content_size.y, 400.0F);
  EXPECT_TRUE(page.vertical_bar_drawn());
  EXPECT_EQ(page.out.id, page.ids().area);
  // The content region's clip is the viewport: the rows below it are laid out but cut off.
  EXPECT_EQ(page.out.inner[10].rect.min.y, 200.0F);
  EXPECT_EQ(page.out.inner[10].interact_rect.height(), 0.0F);
}

TEST(ScrollArea, AWheelLineIs24Points) {
  AreaPage page;
  (void)page.harness.frame();
  page.harness.move_to({10, 10});
  page.harness.wheel({0, -5}, WheelUnit::Line);  // towards the user: the content moves up
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 120.0F);
  page.harness.wheel({0, 1}, WheelUnit::Line);
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 96.0F);
  // The rows moved with the content.
  EXPECT_EQ(page.out.inner[0].rect.min.y, -96.0F);
  page.harness.wheel({0, 10}, WheelUnit::Line);
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 0.0F);
  page.harness.wheel({0, -100}, WheelUnit::Line);
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 300.0F);
}

TEST(ScrollArea, TheWheelOutsideTheViewportDoesNothing) {
  AreaPage page;
  (void)page.harness.frame();
  page.harness.move_to({300, 50});
  page.harness.wheel({0, -2}, WheelUnit::Line);
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 0.0F);
}

// An outer area of 200 x 100 holding, after 40 points of other content, an inner area of 150 x 60
// with its own rows: wheel over the part of the inner viewport that the outer one hides does
// nothing; over the visible part both areas move.
struct NestedPage {
  ScrollAreaOutput<std::monostate> outer{};
  ScrollAreaOutput<std::vector<Response>> inner{};
  UiHarness harness{[this](Ui& ui) {
    ScrollArea outer_area;
    outer_area.id_salt = 1;
    outer_area.max_width = 200.0F;
    outer_area.max_height = 100.0F;
    outer = scroll_area_show(ui, outer_area, [&](Ui& content) {
      ui_spacing_mut(content) = {0.0F, 0.0F};
      (void)ui_allocate_space(content, 200.0F, 80.0F);
      ScrollArea inner_area;
      inner_area.id_salt = 2;
      inner_area.max_width = 150.0F;
      inner_area.max_height = 60.0F;
      inner = scroll_area_show(content, inner_area, [&](Ui& rows) { return add_rows(rows, 10); });
      (void)ui_allocate_space(content, 200.0F, 200.0F);
    });
  }};
};

TEST(ScrollArea, TheWheelMovesEveryAreaUnderThePointerButNotThroughAClip) {
  NestedPage page;
  (void)page.harness.frame();
  // The inner viewport runs from 80 to 140; the outer shows 0 to 100.
  page.harness.move_to({10, 120});
  page.harness.wheel({0, -1}, WheelUnit::Line);
  (void)page.harness.frame();
  EXPECT_EQ(page.outer.state.offset.y, 0.0F);
  EXPECT_EQ(page.inner.state.offset.y, 0.0F);
  page.harness.move_to({10, 90});
  page.harness.wheel({0, -1}, WheelUnit::Line);
  (void)page.harness.frame();
  EXPECT_EQ(page.outer.state.offset.y, 24.0F);
  EXPECT_EQ(page.inner.state.offset.y, 24.0F);
}

TEST(ScrollArea, ANestedAreaSeesTheEnclosingViewportsHeight) {
  NestedPage page;
  (void)page.harness.frame();
  // Asked for 60 of the 100 that the outer viewport offers.
  EXPECT_EQ(page.inner.rect.height(), 60.0F);
  EXPECT_EQ(page.outer.state.content_size.y, 340.0F);
}

TEST(ScrollArea, AHorizontalAreaFollowsTheVerticalWheelToo) {
  ScrollAreaOutput<std::vector<Response>> out{};
  UiHarness harness([&](Ui& ui) {
    ScrollArea area;
    area.max_width = 100.0F;
    area.max_height = 40.0F;
    area.scroll_x = true;
    area.scroll_y = false;
    out = scroll_area_show(ui, area, [&](Ui& content) { return add_rows(content, 1, 500.0F); });
  });
  (void)harness.frame();
  harness.move_to({10, 10});
  harness.wheel({0, -1}, WheelUnit::Line);
  (void)harness.frame();
  EXPECT_EQ(out.state.offset.x, 24.0F);
  Modifiers shift;
  shift.shift = true;
  harness.push(InputEvent::wheel({-1, -1}, WheelUnit::Line, shift));
  (void)harness.frame();
  EXPECT_EQ(out.state.offset.x, 72.0F);
  EXPECT_EQ(out.state.offset.y, 0.0F);
}

TEST(ScrollBar, HandleAndArrowLengths) {
  struct Case {
    float thickness;
    float track;
    float content;
    float arrow;
    float track_length;
    float handle;
  };
  const Case cases[] = {
      {8, 200, 400, 0, 200, 100},     {8, 200, 100'000, 0, 200, 16}, {8, 10, 400, 0, 10, 10},
      {16, 200, 400, 16, 168, 84},    {8, 200, 100, 0, 200, 200},    {14, 20, 400, 10, 0, 0},
      {13.9F, 200, 400, 0, 200, 100},
  };
  for (const Case& c : cases) {
    const Rect bar{{0, 0}, {c.thickness, c.track}};
    const ScrollBarGeometry g = scroll_bar_geometry(bar, true, c.thickness, c.track, c.content, 0, 0);
    EXPECT_FLOAT_EQ(g.arrow, c.arrow) << c.thickness << " " << c.track << " " << c.content;
    EXPECT_FLOAT_EQ(g.track_length, c.track_length) << c.thickness << " " << c.track << " " << c.content;
    EXPECT_FLOAT_EQ(g.handle_length, c.handle) << c.thickness << " " << c.track << " " << c.content;
  }
  // The handle travels over the track in proportion to the offset.
  const ScrollBarGeometry half = scroll_bar_geometry({{0, 0}, {16, 200}}, true, 16, 200, 400, 200, 100);
  EXPECT_FLOAT_EQ(half.handle_start, 16 + (168 - 84) / 2.0F);
}

// Calls the bar directly with a made-up response.
struct BarCall {
  UiContext context;
  Ui ui = ui_new(context, widget_id_from_key("bar-test"), UiBuilder{});
  float call(const Rect& bar, float thickness, bool clicked, bool dragged, Vec2 pointer, float offset,
             float max_offset, float content) {
    Response response;
    response.context = context;
    response.rect = bar;
    response.interact_rect = bar;
    response.clicked = clicked;
    response.dragged = dragged;
    response.hover_pos = pointer;
    return scroll_bar(ui, response, bar, true, thickness, bar.height(), content, max_offset, offset);
  }
};

TEST(ScrollBar, ArrowClicksStepBy16WithinTheRange) {
  BarCall call;
  const Rect bar{{0, 0}, {16, 200}};
  EXPECT_EQ(call.call(bar, 16, true, false, {8, 8}, 10, 200, 400), 0.0F);
  EXPECT_EQ(call.call(bar, 16, true, false, {8, 8}, 50, 200, 400), 34.0F);
  EXPECT_EQ(call.call(bar, 16, true, false, {8, 192}, 190, 200, 400), 200.0F);
  EXPECT_EQ(call.call(bar, 16, true, false, {8, 192}, 20, 200, 400), 36.0F);
  // Edges belong to the boxes.
  EXPECT_EQ(call.call(bar, 16, true, false, {16, 16}, 50, 200, 400), 34.0F);
  // Nothing happened: the offset stays.
  EXPECT_EQ(call.call(bar, 16, false, false, {8, 8}, 50, 200, 400), 50.0F);
}

TEST(ScrollBar, TrackClicksAndDragsPutTheHandleCentreUnderThePointer) {
  BarCall call;
  const Rect thin{{0, 0}, {8, 200}};
  // Track 200, handle 100: the centre travels from 50 to 150.
  EXPECT_EQ(call.call(thin, 8, true, false, {4, 0}, 120, 200, 400), 0.0F);
  EXPECT_EQ(call.call(thin, 8, true, false, {4, 200}, 0, 200, 400), 200.0F);
  EXPECT_EQ(call.call(thin, 8, true, false, {4, 100}, 0, 200, 400), 100.0F);
  EXPECT_EQ(call.call(thin, 8, false, true, {400, 75}, 0, 200, 400), 50.0F);
  EXPECT_EQ(call.call(thin, 8, false, true, {-50, 900}, 0, 200, 400), 200.0F);
  // A classic bar's track click between the arrows works the same on its shorter track.
  const Rect classic{{0, 0}, {16, 200}};
  EXPECT_EQ(call.call(classic, 16, true, false, {8, 100}, 0, 200, 400), 100.0F);
  // Without a known pointer nothing moves.
  Response response;
  response.context = call.context;
  response.clicked = true;
  EXPECT_EQ(scroll_bar(call.ui, response, thin, true, 8, 200, 400, 200, 33), 33.0F);
}

TEST(ScrollBar, ThinAndClassicPaint) {
  struct Case {
    float thickness;
    std::size_t rects;
    std::size_t lines;
    std::size_t paths;
  };
  // Thin: track and handle. Classic: track, two arrow boxes with bevels and triangles, the handle
  // with its bevel.
  for (const Case c : {Case{8, 2, 0, 0}, Case{16, 4, 24, 2}}) {
    UiHarness harness([&](Ui& ui) {
      Response response;
      response.context = ui.context();
      (void)scroll_bar(ui, response, Rect{{0, 0}, {c.thickness, 200}}, true, c.thickness, 200, 400, 200, 0);
    });
    const FrameOutput& output = harness.frame();
    std::size_t rects = 0;
    std::size_t lines = 0;
    std::size_t paths = 0;
    for (const ClippedShape& shape : output.shapes) {
      rects += std::holds_alternative<RectShape>(shape.shape.value) ? 1 : 0;
      lines += std::holds_alternative<LineSegmentShape>(shape.shape.value) ? 1 : 0;
      paths += std::holds_alternative<PathShape>(shape.shape.value) ? 1 : 0;
    }
    EXPECT_EQ(rects, c.rects) << c.thickness;
    EXPECT_EQ(lines, c.lines) << c.thickness;
    EXPECT_EQ(paths, c.paths) << c.thickness;
    if (c.thickness == 8) {
      const auto& track = std::get<RectShape>(output.shapes[0].shape.value);
      const auto& handle = std::get<RectShape>(output.shapes[1].shape.value);
      EXPECT_EQ(track.fill, Color32::rgba(40, 40, 40, 255));
      EXPECT_EQ(handle.fill, Color32::rgba(255, 255, 255, 255));
      EXPECT_EQ(handle.rect, (Rect{{0, 0}, {8, 100}}));
    } else {
      const auto& up = std::get<PathShape>(output.shapes[1 + 1 + 8].shape.value);
      EXPECT_EQ(up.points[0], (Vec2{8, 8 - 2}));
      EXPECT_EQ(up.fill, Color32::rgba(0, 0, 0, 255));
    }
  }
}

TEST(ScrollArea, DraggingTheBarFollowsThePointerOutsideIt) {
  AreaPage page;
  (void)page.harness.frame();
  // The thin bar lies on x 192..200 over y 0..100; its handle is 25 long.
  page.harness.move_to({196, 5});
  page.harness.press();
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 0.0F);
  page.harness.move_to({500, 50});
  (void)page.harness.frame();
  EXPECT_FLOAT_EQ(page.out.state.offset.y, (50.0F - 12.5F) / 75.0F * 300.0F);
  page.harness.move_to({500, 400});
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 300.0F);
  page.harness.release();
  (void)page.harness.frame();
  page.harness.move_to({500, 0});
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 300.0F);
}

// Content as wide as the viewport lies under the bar's strip: there the pointer is the bar's, so a
// press drags the bar and neither hovers, presses nor clicks a row below; beside the strip the row
// is hit.
TEST(ScrollArea, TheBarsStripIsTheBarsAndNotTheContentsBelowIt) {
  AreaPage page;
  int row_clicks = 0;
  bool row_hovered = false;
  bool row_pressed = false;
  page.harness.set_page([&](Ui& ui) {
    page.out =
        scroll_area_show(ui, page.area, [&](Ui& content) { return add_rows(content, page.rows, 200.0F); });
    row_hovered = false;
    row_pressed = false;
    for (const Response& row : page.out.inner) {
      row_clicks += row.clicked ? 1 : 0;
      row_hovered = row_hovered || row.hovered;
      row_pressed = row_pressed || row.pressed;
    }
  });
  page.harness.frames(2);
  page.harness.click_at({150, 5});
  (void)page.harness.frame();
  EXPECT_EQ(row_clicks, 1) << "beside the strip the row takes the click";

  page.harness.move_to({196, 5});
  (void)page.harness.frame();
  EXPECT_FALSE(row_hovered) << "the row under the bar's strip";
  page.harness.press();
  (void)page.harness.frame();
  EXPECT_FALSE(row_pressed);
  page.harness.move_to({196, 60});
  (void)page.harness.frame();
  page.harness.release();
  (void)page.harness.frame();
  EXPECT_GT(page.out.state.offset.y, 0.0F) << "the press dragged the bar";
  EXPECT_EQ(row_clicks, 1);
}

// A window on a layer above the area, and a modal one: the wheel over either moves the window's own
// content or nothing, never the area behind it; beside the window the area scrolls.
TEST(ScrollArea, TheWheelOverAWindowAboveTheAreaIsNotTheAreas) {
  const LayerId window_layer{widget_id_from_key("window-layer"), 2};
  const Rect window{{20, 20}, {120, 80}};
  for (const bool modal : {false, true}) {
    AreaPage page;
    page.harness.set_page([&](Ui& ui) {
      page.out = scroll_area_show(ui, page.area, [&](Ui& content) { return add_rows(content, page.rows); });
      if (modal) set_modal_layer(ui.context(), window_layer);
      set_layer_rect(ui.context(), window_layer, window);
      UiBuilder builder;
      builder.layer = window_layer;
      builder.max_rect = window;
      Ui window_ui = ui_new_child(ui, builder);
      (void)allocate_sized_response(window_ui, 100.0F, 60.0F, kSenseClickFocusable);
    });
    page.harness.frames(2);
    page.harness.move_to({60, 50});
    page.harness.wheel({0, -2}, WheelUnit::Line);
    (void)page.harness.frame();
    EXPECT_EQ(page.out.state.offset.y, 0.0F) << (modal ? "modal" : "above");
    page.harness.move_to({160, 50});
    page.harness.wheel({0, -2}, WheelUnit::Line);
    (void)page.harness.frame();
    EXPECT_EQ(page.out.state.offset.y, modal ? 0.0F : 48.0F) << (modal ? "modal" : "above");
  }
}

TEST(ScrollArea, AlwaysShowsABarThatCannotMoveAnything) {
  AreaPage page;
  page.rows = 2;
  page.area.bar_visibility = ScrollBarVisibility::Always;
  (void)page.harness.frame();
  EXPECT_TRUE(page.vertical_bar_drawn());
  const ScrollBarGeometry g = scroll_bar_geometry({{192, 0}, {200, 100}}, true, 8, 100, 40, 0, 0);
  EXPECT_EQ(g.handle_length, 100.0F);
  page.harness.click_at({196, 90});
  (void)page.harness.frame();
  page.harness.move_to({196, 95});
  page.harness.press();
  page.harness.move_to({196, 300});
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 0.0F);
  page.harness.release();
  (void)page.harness.frame();
  page.area.bar_visibility = ScrollBarVisibility::Hidden;
  page.rows = 20;
  (void)page.harness.frame();
  (void)page.harness.frame();
  EXPECT_FALSE(page.vertical_bar_drawn());
}

TEST(ScrollArea, ARequestActsForTwoFramesAndNeverMovesAVisibleRectangle) {
  AreaPage page;
  (void)page.harness.frame();
  const UiContext& context = page.harness.context();
  const auto put = [&](Rect target, std::uint64_t frame, std::uint8_t align) {
    WidgetMemoryGuard guard(context);
    guard.memory().put(page.ids().request, ScrollRequest{target, frame, align});
  };
  const std::uint64_t now = frame_number(context);
  // Already visible: nothing moves, not even to centre it.
  put({{0, 20}, {50, 40}}, now, static_cast<std::uint8_t>(Align::Center));
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 0.0F);
  // Made in the previous frame: still applied, centred.
  put({{0, 200}, {50, 220}}, frame_number(context), static_cast<std::uint8_t>(Align::Center));
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 160.0F);
  // Two frames old: ignored.
  put({{0, 0}, {50, 20}}, frame_number(context) - 1, kAlignNone);
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 160.0F);
  // No alignment: the least movement; Max puts the end at the viewport's end.
  put({{0, 300}, {50, 320}}, frame_number(context), kAlignNone);
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 220.0F);
  put({{0, 100}, {50, 120}}, frame_number(context), static_cast<std::uint8_t>(Align::Max));
  (void)page.harness.frame();
  EXPECT_EQ(page.out.state.offset.y, 20.0F);
}

TEST(ScrollArea, AFocusedWidgetHiddenInNestedAreasIsBroughtIntoView) {
  NestedPage page;
  (void)page.harness.frame();
  // Row 8 of the inner area: 160..180 in its content, hidden in both viewports.
  request_focus_and_scroll(page.inner.inner[8]);
  {
    WidgetMemoryGuard guard(page.harness.context());
    const ScrollAreaIds inner = scroll_area_ids(widget_id_with_index(page.outer.id, 2));
    const ScrollAreaIds outer = scroll_area_ids(widget_id_with_index(widget_id_from_key("root"), 1));
    // The inner request keeps the rectangle in its content coordinates (screen 240..260 less the
    // inner origin 80); the outer one has it moved by the inner area's movement, up by 260 - 140.
    EXPECT_EQ(scroll_request_get(guard.memory(), inner.area)->target, (Rect{{0, 160}, {50, 180}}));
    EXPECT_EQ(scroll_request_get(guard.memory(), outer.area)->target, (Rect{{0, 120}, {50, 140}}));
  }
  (void)page.harness.frame();
  EXPECT_EQ(page.inner.state.offset.y, 120.0F);
  EXPECT_EQ(page.outer.state.offset.y, 40.0F);
  const Rect row = page.inner.inner[8].rect;
  EXPECT_GE(row.min.y, 0.0F);
  EXPECT_LE(row.max.y, 100.0F);
}

}  // namespace
