// The full landscape viewport: its offset arithmetic and overview mapping, the keys, the drag, the
// wheel, the bars and the overview, every order of them in one frame, a picture narrower than the
// view, the edited drawing, the disabled viewport while a data operation runs, and what it registers.

#include "zk/terrain_frontend_viewport/landscape_viewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_frontend_viewport/landscape_viewport.h"
#include "zk/terrain_frontend_viewport/terrain_appearance_preview.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::terrain_frontend_viewport {
namespace {

// Uploads a one-colour picture. The pixel count has to equal width times height so that size,
// source size and data agree; the tests depend only on the dimensions, which decide how far the
// view can move.
[[nodiscard]] ui::TextureHandle plain_texture(const ui::UiContext& context, std::uint64_t width,
                                              std::uint64_t height, const char* name) {
  ui::ColorImage image;
  image.size = {width, height};
  image.source_size = {static_cast<float>(width), static_cast<float>(height)};
  image.pixels.assign(width * height, ui::Color32::rgba(90, 120, 60, 255));
  return ui::load_ui_texture(context, name, std::move(image), {});
}

// Runs the preview and the viewport together on each harness frame. A test changes the public
// fields or queues input, calls frame(), then reads the editor state, the nodes or the tab stops.
// The harness is the last member because its callback captures this and uses the others: they are
// constructed before it and destroyed after it. For the same reason a rig must stay where it was
// built and not be copied or moved.
struct ViewportRig {
  terrain_editor::TerrainEditorState editor;
  // A view of 400 x 200 points (the area less the 15-point bars) at (20, 20).
  ui::Rect area{{20.0F, 20.0F}, {435.0F, 235.0F}};
  // 192 x 70 points, so a picture of 1920 x 696 is shown at a tenth of its size and the expected
  // numbers stay easy to work out.
  ui::Rect overview{{20.0F, 300.0F}, {212.0F, 370.0F}};
  // Read anew on each frame, so a test can switch it while a drag is in progress.
  bool busy = false;
  bool draw_preview = true;
  dialog_geometry::DialogGeometry geometry;
  // The scroll still in the input after the viewport has run: zero if the viewport took the wheel,
  // otherwise what the page would receive.
  ui::Vec2 wheel_left{};
  ui_testkit::UiHarness harness;

  // The picture size sets the range of the offset: the default 1920 x 696 less the 400 x 200 view
  // gives at most (1520, 496).
  explicit ViewportRig(std::uint64_t width = 1920, std::uint64_t height = 696)
      : harness([this](ui::Ui& ui) {
          // Emptied before each drawing so that the list holds the stops of the latest frame only;
          // otherwise a second frame would add to those of the first.
          geometry.tab_stops.clear();
          // Drawn into the same rectangle that the viewport receives as its overview. The preview
          // may also bring the mask texture up to date, so switching it off leaves the viewport
          // without that help.
          if (draw_preview) terrain_appearance_preview(editor, ui, overview);
          landscape_viewport(editor, busy, ui, area, overview, geometry);
          // Has to come after the viewport call, since it records what that call left over.
          wheel_left = ui::with_input(ui.context(), [](ui::InputState& input) { return input.raw_scroll; });
        }) {
    // Done in the body rather than in an initializer because the upload needs the context of the
    // finished harness.
    editor.appearance_texture = plain_texture(harness.context(), width, height, "terrain-editor-appearance");
  }

  [[nodiscard]] LandscapeViewPoint offset() const { return editor.landscape_view.view_offset; }
  // Searches what an earlier frame registered, so a test runs at least one frame before asking; an
  // empty result means that no such node was registered.
  [[nodiscard]] std::optional<ui::WidgetId> node(ui::Role role, std::string_view label) const {
    return harness.find_node_id(role, label);
  }
  // Moves the focus by an accessibility request, without a pointer press that could itself move
  // the view. A failed ASSERT_TRUE leaves only this helper, and the calling test carries on.
  void focus(ui::Role role, std::string_view label) {
    const std::optional<ui::WidgetId> id = node(role, label);
    ASSERT_TRUE(id.has_value()) << label;
    harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionFocus));
    harness.frame();
  }
  // One key in a frame of its own. Tests that need several keys in the same frame call harness.key
  // directly and run the frame afterwards.
  void key(ui::Key key) {
    harness.key(key);
    harness.frame();
  }
  // Only queues the request and runs no frame, so that it can be combined with other input. The
  // value is a double and may lie far outside the range of a 32-bit offset.
  void set_value(ui::WidgetId id, double value) {
    ui::InputEvent event = ui::InputEvent::accessibility_action(id, ui::kActionSetValue);
    event.data = ui::ActionData::Number;
    event.number = value;
    harness.push(std::move(event));
  }
};

using ui::Key;
using ui::Role;
using ui::Vec2;

// The ends of the offset's number type, used to show that the arithmetic saturates instead of
// wrapping around.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
// 1920 x 696 in a 400 x 200 view.
constexpr LandscapeViewPoint kFarCorner{1520, 496};

TEST(LandscapeViewportArithmetic, TheLargestOffsetIsTheContentLessTheViewAndClampsSaturate) {
  struct Case {
    LandscapeViewPoint content;
    LandscapeViewPoint visible;
    LandscapeViewPoint max_offset;
  };
  // In the last row kMin less kMax does not fit in 32 bits; it has to stay negative and so become
  // 0, where a wrapped difference could turn into a positive range. The row with kMax less 1 shows
  // that large valid ranges are kept exactly.
  const Case cases[] = {
      {{1920, 696}, {400, 200}, {1520, 496}},
      {{300, 696}, {400, 200}, {0, 496}},  // narrower than the view
      {{0, 0}, {1, 1}, {0, 0}},
      {{kMax, kMax}, {1, 1}, {kMax - 1, kMax - 1}},
      {{kMin, 5}, {kMax, 1}, {0, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(landscape_max_offset(c.content, c.visible), c.max_offset) << c.content.x << " " << c.visible.x;
  }
  // Each axis is clamped on its own: -5 rises to 0 while 9000 falls to 496.
  EXPECT_EQ(clamp_view_offset({-5, 9000}, {1520, 496}), (LandscapeViewPoint{0, 496}));
  EXPECT_EQ(clamp_view_offset({kMax, kMin}, {0, 0}), (LandscapeViewPoint{0, 0}));
  EXPECT_EQ(clamp_view_offset({12, 34}, {-3, 100}), (LandscapeViewPoint{0, 34}))
      << "a negative range gives 0";
  // 400.7 is cut to 400, and 0.2, which would be cut to 0, is raised to 1, so a visible size is at
  // least one pixel each way.
  EXPECT_EQ(visible_texture_size({{0.0F, 0.0F}, {400.7F, 0.2F}}), (LandscapeViewPoint{400, 1}));
}

TEST(LandscapeViewportArithmetic, TheLayoutLeavesFifteenPointBarsAndTheOverviewMapsInWholeNumbers) {
  // The area is 415 x 215, which leaves a 400 x 200 view. Each bar ends where the view ends, so
  // the 15 x 15 corner at (420, 220) belongs to neither bar.
  const LandscapeViewportLayout layout = landscape_viewport_layout({{20.0F, 20.0F}, {435.0F, 235.0F}});
  EXPECT_EQ(layout.view, (ui::Rect{{20.0F, 20.0F}, {420.0F, 220.0F}}));
  EXPECT_EQ(layout.horizontal_bar, (ui::Rect{{20.0F, 220.0F}, {420.0F, 235.0F}}));
  EXPECT_EQ(layout.vertical_bar, (ui::Rect{{420.0F, 20.0F}, {435.0F, 220.0F}}));

  struct Case {
    LandscapeViewPoint offset;
    ui::Rect rect;
  };
  // A 192 x 70 overview picture of 1920 x 696 with a 400 x 200 view: a tenth across, 70/696 down.
  const OverviewMapping mapping{{10.0F, 20.0F}, {192, 70}, {1920, 696}, {400, 200}};
  // Second row: 1520 * 192 / 1920 = 152, and 496 * 70 / 696 = 49.9 is cut to 49, which gives (162,
  // 69) after adding the picture's corner. Third row: an offset of 9 comes to about 0.9 on both
  // axes and so does not move the outline.
  const Case cases[] = {
      {{0, 0}, ui::Rect::from_min_size({10.0F, 20.0F}, {40.0F, 20.0F})},
      {{1520, 496}, ui::Rect::from_min_size({162.0F, 69.0F}, {40.0F, 20.0F})},
      {{9, 9}, ui::Rect::from_min_size({10.0F, 20.0F}, {40.0F, 20.0F})},  // truncated toward zero
  };
  for (const Case& c : cases) EXPECT_EQ(overview_view_rect(mapping, c.offset), c.rect) << c.offset.x;
  // A tiny view still shows an outline one point each way; a content without size divides by one.
  EXPECT_EQ(overview_view_rect({{0.0F, 0.0F}, {192, 70}, {1920, 696}, {1, 1}}, {0, 0}).width(), 1.0F);
  // With the content counted as 1, the width is 5 * 1 / 1 = 5.
  EXPECT_EQ(overview_view_rect({{0.0F, 0.0F}, {1, 1}, {0, 0}, {5, 5}}, {0, 0}).width(), 5.0F);

  // 1920 x 696 fitted into 192 x 70: the width decides; the picture is centred vertically.
  const OverviewPicture fitted =
      overview_picture({{20.0F, 300.0F}, {212.0F, 370.0F}}, {1920, 696}, {400, 200});
  // The scale is 0.1, which makes the drawn picture 69.6 points high, while the mapping works with
  // the whole number 70. The overview tests below depend on this difference.
  EXPECT_EQ(fitted.mapping.picture, (LandscapeViewPoint{192, 70}));
  // About 0.2 points remain above and below the picture.
  EXPECT_NEAR(fitted.rect.min.y - 300.0F, 370.0F - fitted.rect.max.y, 1e-4);
}

// The steps form one continuous walk: each row starts from the offset the row before it left, so
// inserting or moving a row changes the expected values after it.
TEST(LandscapeViewport, ArrowsMoveTenPixelsPagesOneViewAndEndWinsOverHome) {
  ViewportRig rig;
  rig.harness.frame();
  rig.focus(Role::Image, kViewportLabel);
  struct Step {
    std::vector<Key> keys;
    LandscapeViewPoint after;
  };
  // A page is the height of the view: 10 + 200 = 210. In the rows with both Home and End the far
  // corner results in either order, so the outcome does not depend on which key came first.
  const Step steps[] = {
      {{Key::ArrowRight}, {10, 0}},
      {{Key::ArrowDown}, {10, 10}},
      {{Key::PageDown}, {10, 210}},
      {{Key::ArrowRight, Key::ArrowRight}, {20, 210}},  // each key once a frame
      {{Key::ArrowLeft, Key::ArrowRight}, {20, 210}},
      {{Key::PageUp}, {20, 10}},
      {{Key::ArrowUp, Key::ArrowUp}, {20, 0}},
      {{Key::End, Key::Home}, kFarCorner},
      {{Key::Home}, {0, 0}},
      {{Key::Home, Key::End}, kFarCorner},
      {{Key::PageDown, Key::ArrowRight}, kFarCorner},
  };
  for (const Step& step : steps) {
    // All keys of a step are queued before the single frame that handles them, which is what makes
    // the rows with two keys meaningful.
    for (const Key key : step.keys) rig.harness.key(key);
    rig.harness.frame();
    EXPECT_EQ(rig.offset(), step.after) << static_cast<int>(step.keys.front());
  }
}

// 300 less 400 is negative, so the horizontal range is 0 and keys and drags can change only y.
TEST(LandscapeViewport, APictureNarrowerThanTheViewKeepsItsHorizontalOffsetAtZero) {
  ViewportRig rig(300, 696);
  rig.harness.frame();
  rig.focus(Role::Image, kViewportLabel);
  rig.key(Key::ArrowRight);
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{0, 0}));
  rig.key(Key::End);
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{0, 496}));
  rig.harness.move_to({300.0F, 200.0F});
  rig.harness.press();
  rig.harness.frame();
  rig.harness.move_to({100.0F, 100.0F});
  rig.harness.frame();
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{0, 496})) << "the drag keeps x at 0; y is already at its end";
  // Each drag step is measured from the last pointer position, even if the step before it was
  // clamped: moving down from 100 to 150 takes 50 from 496 and gives 446. Measured from the press
  // at 200, the view would have stayed at its end.
  rig.harness.move_to({100.0F, 150.0F});
  rig.harness.frame();
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{0, 446}));
  rig.harness.release();
  rig.harness.frame();
}

TEST(LandscapeViewport, ThePictureFollowsADragUntilTheButtonIsReleased) {
  ViewportRig rig;
  rig.harness.frame();
  rig.harness.move_to({300.0F, 200.0F});
  rig.harness.press();
  rig.harness.frame();
  EXPECT_EQ(rig.editor.landscape_view.viewport_drag_active, 1U);
  EXPECT_EQ(rig.editor.landscape_view.viewport_drag_last, (LandscapeViewPoint{300, 200}));
  // The press also gives the viewport the focus, so the keys work right after a drag.
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), rig.node(Role::Image, kViewportLabel));
  EXPECT_EQ(rig.harness.output().cursor_icon, ui::CursorIcon::Move);
  // The pointer is cut to whole points before the subtraction: 300 - 250 = 50 and 200 - 160 = 40.
  // Cutting the difference instead would give 49 and 39.
  rig.harness.move_to({250.5F, 160.9F});
  rig.harness.frame();
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{50, 40}));
  // The pointer is now outside the viewport, yet the drag goes on because the button is still
  // down.
  rig.harness.move_to({900.0F, 900.0F});
  rig.harness.frame();
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{0, 0})) << "clamped";
  rig.harness.release();
  rig.harness.frame();
  EXPECT_EQ(rig.editor.landscape_view.viewport_drag_active, 0U);
}

TEST(LandscapeViewport, TheWheelMovesTheViewAndScrollsNothingElse) {
  ViewportRig rig;
  rig.harness.frame();
  rig.harness.move_to({200.0F, 100.0F});
  // The offset moves against the sign of the wheel and is rounded to the nearest pixel: 30.4
  // becomes 30 and 60.6 becomes 61, unlike the drag, which truncates.
  rig.harness.wheel({-30.4F, -60.6F});
  rig.harness.frame();
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{30, 61}));
  // Both axes are used up, so nothing behind the viewport scrolls as well.
  EXPECT_EQ(rig.wheel_left, (Vec2{0.0F, 0.0F}));
  // Beside the viewport the wheel is left to the page.
  rig.harness.move_to({500.0F, 400.0F});
  rig.harness.wheel({0.0F, -20.0F});
  rig.harness.frame();
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{30, 61}));
  EXPECT_EQ(rig.wheel_left, (Vec2{0.0F, -20.0F}));
}

TEST(LandscapeViewport, TheBarsSetTheirCoordinateByPointerKeysAndAccessibilityRequests) {
  ViewportRig rig;
  rig.harness.frame();
  const std::optional<ui::WidgetId> horizontal = rig.node(Role::Slider, kHorizontalBarLabel);
  const std::optional<ui::WidgetId> vertical = rig.node(Role::Slider, kVerticalBarLabel);
  ASSERT_TRUE(horizontal && vertical);
  // The vertical bar: a press halfway down its 200 points.
  rig.harness.click_at({427.0F, 120.0F});
  rig.harness.frame();
  // (120 - 20) / 200 is half of the bar, and half of 496 is 248.
  EXPECT_EQ(rig.offset().y, 248);
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), vertical);
  // The click left the focus on the vertical bar, so the following keys go to it.
  rig.key(Key::ArrowDown);
  EXPECT_EQ(rig.offset().y, 258);
  rig.key(Key::End);
  EXPECT_EQ(rig.offset().y, 496);
  rig.key(Key::Home);
  EXPECT_EQ(rig.offset().y, 0);
  // The accessibility increment uses the same step of ten as the arrow key.
  rig.harness.push(ui::InputEvent::accessibility_action(*vertical, ui::kActionIncrement));
  rig.harness.frame();
  EXPECT_EQ(rig.offset().y, 10);
  // The number is far beyond a 32-bit offset and has to end at the limit of 496 rather than
  // overflow on conversion.
  rig.set_value(*vertical, 1e12);
  rig.harness.frame();
  EXPECT_EQ(rig.offset().y, 496);
  // The horizontal bar steps by ten as well and is clamped.
  rig.harness.push(ui::InputEvent::accessibility_action(*horizontal, ui::kActionIncrement));
  rig.harness.frame();
  EXPECT_EQ(rig.offset().x, 10);
  rig.set_value(*horizontal, -1e12);
  rig.harness.frame();
  EXPECT_EQ(rig.offset().x, 0);
  // x = 420 is exactly the right edge of the bar, which still counts as a press on it and stands
  // for the full range.
  rig.harness.click_at({420.0F, 227.0F});
  rig.harness.frame();
  EXPECT_EQ(rig.offset().x, 1520) << "a press at the slider's right end";
  const ui::AccessNode* node = rig.harness.node(*vertical);
  ASSERT_NE(node, nullptr);
  // The node reports the offset and its limit as they are now, so assistive technology sees the
  // same range the bar enforces.
  EXPECT_EQ(node->numeric_value, 496.0);
  EXPECT_EQ(node->max_numeric_value, 496.0);
  EXPECT_EQ(node->numeric_step, 10.0);
}

// Keys, wheel, a drag step and both bars' requests in one frame, in every order of their events:
// the result is the same whatever the order and always within range.
TEST(LandscapeViewport, EveryOrderOfInputsInOneFrameKeepsTheOffsetInRange) {
  // Repeated with the 300-pixel picture, whose horizontal range is 0, so that every horizontal
  // input has to be clamped away.
  for (const bool narrow : {false, true}) {
    // next_permutation stops after the last order in sorted sequence, so the list has to start
    // sorted for all 120 orders to be tried.
    std::vector<int> order{0, 1, 2, 3, 4};
    // Set anew for each picture width, because the two widths end at different offsets.
    std::optional<LandscapeViewPoint> first;
    do {
      // A fresh rig for each order, so that no offset, focus or drag carries over from the one
      // before.
      ViewportRig rig(narrow ? 300 : 1920, 696);
      rig.harness.frame();
      rig.harness.move_to({300.0F, 200.0F});
      // The press gets a frame of its own, so the pointer movement below is a step of a running
      // drag.
      rig.harness.press();
      rig.harness.frame();
      const std::optional<ui::WidgetId> horizontal = rig.node(Role::Slider, kHorizontalBarLabel);
      const std::optional<ui::WidgetId> vertical = rig.node(Role::Slider, kVerticalBarLabel);
      ASSERT_TRUE(horizontal && vertical);
      for (const int input : order) {
        switch (input) {
          case 0:
            rig.harness.key(Key::End);
            rig.harness.key(Key::Home);
            rig.harness.key(Key::ArrowRight);
            break;
          case 1:
            rig.harness.wheel({-1e9F, 1e9F});
            break;
          case 2:
            // Outside the viewport, (290, -190) away as a drag step, so the offset is pushed
            // towards opposite ends on the two axes.
            rig.harness.move_to({10.0F, 390.0F});
            break;
          case 3:
            rig.set_value(*horizontal, 1e15);
            break;
          default:
            rig.set_value(*vertical, -1e15);
            break;
        }
      }
      rig.harness.frame();
      const LandscapeViewPoint offset = rig.offset();
      const LandscapeViewPoint max_offset{narrow ? 0 : 1520, 496};
      EXPECT_TRUE(offset.x >= 0 && offset.x <= max_offset.x && offset.y >= 0 && offset.y <= max_offset.y)
          << offset.x << " " << offset.y;
      if (!first) first = offset;
      // The first order serves as the reference for the others; on a failure the digits printed
      // name the order that differed.
      EXPECT_EQ(offset, *first) << order[0] << order[1] << order[2] << order[3] << order[4];
      rig.harness.release();
      rig.harness.frame();
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST(LandscapeViewport, WhileADataOperationRunsNothingMovesTheViewAndADragEnds) {
  ViewportRig rig;
  rig.harness.frame();
  rig.focus(Role::Image, kViewportLabel);
  // Moves the view to (0, 200), away from both ends, so that any input that still worked would
  // show as a change.
  rig.key(Key::PageDown);
  rig.harness.move_to({300.0F, 150.0F});
  rig.harness.press();
  rig.harness.frame();
  ASSERT_EQ(rig.editor.landscape_view.viewport_drag_active, 1U);
  const LandscapeViewPoint before = rig.offset();
  // Set while the button is still down: the drag has to end in the next frame without waiting for
  // a release.
  rig.busy = true;
  rig.harness.move_to({100.0F, 50.0F});
  rig.harness.frame();
  EXPECT_EQ(rig.editor.landscape_view.viewport_drag_active, 0U);
  const std::optional<ui::WidgetId> vertical = rig.node(Role::Slider, kVerticalBarLabel);
  ASSERT_TRUE(vertical.has_value());
  // From here each way of moving the view is tried in turn: keys, wheel, a bar request, a click on
  // the bar and a click on the overview.
  rig.harness.key(Key::End);
  rig.harness.key(Key::ArrowRight);
  rig.harness.wheel({-50.0F, -50.0F});
  rig.set_value(*vertical, 0.0);
  rig.harness.frame();
  rig.harness.release();
  rig.harness.click_at({427.0F, 200.0F});
  rig.harness.frame();
  // Inside the overview but right of the outline, which at this offset spans x from 20 to 60, so
  // an enabled overview would recentre here.
  rig.harness.click_at({100.0F, 340.0F});
  rig.harness.frame();
  EXPECT_EQ(rig.offset(), before);
  const ui::AccessNode* node = rig.harness.node(*rig.node(Role::Image, kViewportLabel));
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->disabled);
  EXPECT_TRUE(rig.geometry.tab_stops.empty()) << "disabled controls take no tab stop";
}

TEST(LandscapeViewportOverview, APressOutsideTheOutlineCentresThereAndADragMovesTheOutline) {
  ViewportRig rig;
  rig.harness.frame();
  // The overview picture: 192 x 69.6 centred in 192 x 70 at (20, 300), so its top lies at 300.2; its
  // whole-point size is 192 x 70, a tenth of the content across.
  rig.harness.move_to({40.0F, 310.0F});  // inside the outline at (20, 300) 40 x 20
  rig.harness.press();
  rig.harness.frame();
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{0, 0})) << "a press inside the outline does not recentre";
  rig.harness.move_to({50.0F, 320.0F});
  rig.harness.frame();
  // 10 * 1920 / 192 = 100 across, and 10 * 696 / 70 = 99.4 is cut to 99 down.
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{100, 99})) << "10 points across and 10 down, truncated";
  rig.harness.release();
  rig.harness.frame();
  EXPECT_EQ(rig.editor.landscape_view.overview_drag_active, 0U);

  // At offset (100, 99) the outline spans about x 30 to 70 and y 309 to 329, so this press lies
  // outside it and recentres. The distance down from the picture's top is 335 - 300.2 = 34.8, cut
  // to 34.
  rig.harness.move_to({120.0F, 335.0F});
  rig.harness.press();
  rig.harness.frame();
  EXPECT_EQ(rig.editor.landscape_view.overview_drag_active, 1U);
  // q = (100, 34): x = 1920 * 100 / 192 - 200, y = 696 * 34 / 70 - 100.
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{800, 238}));
  EXPECT_EQ(ui::focused_widget(rig.harness.context()), rig.node(Role::Image, kOverviewLabel));
  rig.harness.release();
  rig.harness.frame();
}

TEST(LandscapeViewportOverview, ActivatingTheFocusedOverviewCentresTheWholeView) {
  // An odd range on both axes, so that halving it shows the rounding.
  ViewportRig rig(1921, 697);
  rig.harness.frame();
  rig.focus(Role::Image, kOverviewLabel);
  rig.key(Key::Enter);
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{760, 248})) << "half of (1521, 497), rounded down";
  // Returns to the corner first, so that the click request below has to move the view to pass.
  rig.key(Key::Home);
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{0, 0})) << "the overview pans by the keys too";
  const std::optional<ui::WidgetId> overview = rig.node(Role::Image, kOverviewLabel);
  ASSERT_TRUE(overview.has_value());
  rig.harness.push(ui::InputEvent::accessibility_action(*overview, ui::kActionClick));
  rig.harness.frame();
  EXPECT_EQ(rig.offset(), (LandscapeViewPoint{760, 248}));
}

TEST(LandscapeViewport, TheControlsRegisterTheirTabStopsAndNodes) {
  ViewportRig rig;
  rig.harness.frame();
  // The second frame shows that the stops are registered once per frame and do not pile up.
  rig.harness.frame();
  std::vector<std::uint32_t> controls;
  for (const dialog_geometry::TabStop& stop : rig.geometry.tab_stops) controls.push_back(stop.control_id);
  // The comparison covers order and repetition: control ids need not be unique, and three of the
  // four stops share 1042.
  EXPECT_EQ(controls, (std::vector<std::uint32_t>{1042, 1043, 1042, 1042}));
  const ui::AccessNode* viewport = rig.harness.node(*rig.node(Role::Image, kViewportLabel));
  ASSERT_NE(viewport, nullptr);
  EXPECT_EQ(viewport->description, std::string(kViewportDescription));
  const ui::AccessNode* overview = rig.harness.node(*rig.node(Role::Image, kOverviewLabel));
  ASSERT_NE(overview, nullptr);
  EXPECT_EQ(overview->description, std::string(kOverviewDescription));
}

TEST(LandscapeViewport, TheEditedDrawingIsShownWhileItIsNewerAndWithoutItsTextureNothingIsDrawn) {
  ViewportRig rig;
  // The preview would bring the mask texture up to date itself; without it the viewport meets a
  // newer drawing that has no texture.
  rig.draw_preview = false;
  terrain_editor::TerrainChoice terrain;
  terrain.request = terrain_editor::initial_request_draft();
  // edited_drawing_newer needs three things together: drawing mode 1, a stale entry and an
  // appearance revision that differs from the document's, here 4 against 5.
  terrain.request.drawing_mode = 1;
  terrain.stale = 1;
  rig.editor.document.current = terrain;
  rig.editor.document.revision = 5;
  rig.editor.appearance_revision = 4;
  rig.harness.frame();
  EXPECT_FALSE(rig.node(Role::Image, kViewportLabel).has_value()) << "no mask texture yet";
  EXPECT_TRUE(rig.geometry.tab_stops.empty());
  // Equal revisions are enough to end the newer state, although the entry is still stale and in
  // drawing mode 1.
  rig.editor.appearance_revision = 5;
  rig.harness.frame();
  EXPECT_TRUE(rig.node(Role::Image, kViewportLabel).has_value()) << "the appearance again";
  rig.editor.appearance_texture.reset();
  rig.harness.frame();
  EXPECT_FALSE(rig.node(Role::Image, kViewportLabel).has_value());
}

}  // namespace
}  // namespace zk::terrain_frontend_viewport
