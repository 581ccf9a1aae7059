// The image viewport panel through a headless UI: the smallest view, the arrow keys once per frame,
// Alt and the wheel, the Ctrl-click and its refusals, the picked pixel's rules, the status line in
// both filtering modes, the view controls and the sampler lookup.
#include "zk/presentation/image_viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation::image_viewport_test {
namespace {

constexpr ui::Color32 kBackground = ui::Color32::rgba(18, 29, 46, 255);
constexpr std::string_view kLabel = "Picture view";

TEST(ImagePixelAt, PicksInsideThePictureAndTheVisibleArea) {
  // 200 points over 100 pixels and 100 over 50 make two points a pixel. The inside case works out
  // as (31 - 10) / 2 = 10.5 and (45 - 20) / 2 = 12.5, rounded down to (10, 12).
  const ui::Rect picture{{10.0F, 20.0F}, {210.0F, 120.0F}};  // 100 × 50 pixels drawn twice their size
  const ui::Rect visible{{0.0F, 0.0F}, {400.0F, 300.0F}};
  struct Case {
    const char* name;
    ui::Vec2 point;
    std::optional<std::array<std::uint16_t, 2>> pixel;
  };
  // The near edges belong to the picture and the far edges do not: x = 210 would be pixel 100, one
  // past the last. At 9.9 the quotient is -0.05, which a plain cast would turn into pixel 0, so
  // the bounds have to be checked on the point. A NaN compares false with each bound and must
  // still end up refused.
  const Case cases[] = {
      {"the corner", {10.0F, 20.0F}, std::array<std::uint16_t, 2>{0, 0}},
      {"inside", {31.0F, 45.0F}, std::array<std::uint16_t, 2>{10, 12}},
      {"the right edge", {210.0F, 50.0F}, std::nullopt},
      {"the bottom edge", {50.0F, 120.0F}, std::nullopt},
      {"left of the picture", {9.9F, 50.0F}, std::nullopt},
      {"not finite", {std::nanf(""), 50.0F}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(image_pixel_at(picture, visible, 100, 50, c.point), c.pixel) << c.name;
  // Outside the visible area, and beyond 32,767 pixels.
  EXPECT_EQ(image_pixel_at(picture, ui::Rect{{0.0F, 0.0F}, {30.0F, 300.0F}}, 100, 50, {31.0F, 45.0F}),
            std::nullopt);
  // One point a pixel, so the point's whole part is the pixel. 32767 is the last index accepted;
  // 32768 is refused although the picture is 40,000 wide and the value would fit an unsigned
  // 16-bit integer.
  const ui::Rect wide{{0.0F, 0.0F}, {40000.0F, 10.0F}};
  EXPECT_EQ(image_pixel_at(wide, wide, 40000, 10, {32767.5F, 1.0F}),
            (std::array<std::uint16_t, 2>{32767, 1}));
  EXPECT_EQ(image_pixel_at(wide, wide, 40000, 10, {32768.5F, 1.0F}), std::nullopt);
  // A picture of no width has no points per pixel to divide by, so it yields no pixel even for a
  // point on its edge.
  EXPECT_EQ(image_pixel_at(ui::Rect{{0.0F, 0.0F}, {0.0F, 10.0F}}, visible, 1, 1, {0.0F, 1.0F}), std::nullopt);
}

TEST(ImageViewStatus, ClassicShowsTheWholeFittedZoomAndSmoothItsFraction) {
  // A 100 pixel picture in a 270 point view fits at 2.7. Classic mode shows the whole part, 2.00.
  CameraView camera = new_camera_view(100, 100, 270.0, 270.0, 1.0);
  EXPECT_EQ(image_view_status_text(camera), "Display scale: 100% \u00b7 Pixel scale: 2.00\u00d7");
  // Passing true is what switches the status from the whole 2.00 to the fractional 2.70, so here
  // true means smooth.
  set_camera_integral_zoom(camera, true);
  EXPECT_EQ(image_view_status_text(camera), "Display scale: 100% \u00b7 Pixel scale: 2.70\u00d7");
  // A scale of zero is shown as 100%. The rfind call with position 0 tests for a prefix, which
  // leaves the pixel scale part of the text out of the comparison.
  camera.pixels_per_point = 0.0;
  EXPECT_EQ(image_view_status_text(camera).rfind("Display scale: 100% ", 0), 0u);
  camera.pixels_per_point = 1.5;
  EXPECT_EQ(image_view_status_text(camera).rfind("Display scale: 150% ", 0), 0u);
}

// A page that draws the painted view filling the screen (or of a fixed size).
class ImageViewport : public ::testing::Test {
 protected:
  // The camera starts with a height of 480, but each painted frame gives it the size of the view,
  // so it has 640 × 400 after the first one.
  CameraView camera = new_camera_view(400, 300, 640.0, 480.0, 1.0);
  std::optional<float> size;
  bool smooth = false;
  // Replaced on each frame, so it describes the latest frame only.
  std::optional<PaintedImageViewport> painted;
  std::function<void(ui::Ui&)> before;
  // The page lambda reads the members above through `this`. The harness is declared after them so
  // that they are built before it and destroyed after it.
  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) {
        if (before) before(ui);
        const float w = size.value_or(640.0F);
        const float h = size.value_or(400.0F);
        painted = paint_image_viewport(ui, smooth, camera, ui::TextureId{0, 7}, w, h, kBackground, kLabel);
      },
      {640.0F, 480.0F}};

  // The frame runs first so that the camera has its painted viewport before it is focused. (200,
  // 150) is the middle of the picture, and at zoom 4 its 1600 × 1200 points exceed the view, which
  // leaves room to pan in all directions.
  void zoom_in() {
    harness.frame();
    set_camera_zoom(camera, 4.0);
    focus_camera_on_point(camera, {200.0, 150.0});
  }
  // The arrow keys act on the view once it has the keyboard focus, which the click gives it. The
  // click carries no Ctrl, so it picks no pixel.
  void focus_view() {
    harness.click_at({300.0F, 200.0F});
    harness.frame();
    harness.frame();
  }
};

TEST_F(ImageViewport, AZeroSizeAllocatesOnePoint) {
  size = 0.0F;
  harness.frame();
  ASSERT_TRUE(painted.has_value());
  // The requested zero is raised to one point, and the camera's viewport follows the raised size.
  // The view also stays in the accessibility tree.
  EXPECT_EQ(painted->response.rect.width(), 1.0F);
  EXPECT_EQ(painted->response.rect.height(), 1.0F);
  EXPECT_EQ(camera.viewport_width, 1.0);
  EXPECT_NE(harness.find_node(ui::Role::Image, kLabel), nullptr);
}

TEST_F(ImageViewport, TheViewKeepsTheCameraViewportAndDrawsThePictureFitted) {
  harness.frame();
  EXPECT_EQ(camera.viewport_width, 640.0);
  EXPECT_EQ(camera.viewport_height, 400.0);
  // 400 × 300 fitted into 640 × 400 in classic mode: one pixel per point, centred.
  EXPECT_EQ(painted->picture, (ui::Rect{{120.0F, 50.0F}, {520.0F, 350.0F}}));
}

TEST_F(ImageViewport, LeftAndRightInOneFrameNetNoPanAndEachArrowMoves32Points) {
  zoom_in();
  focus_view();
  const std::array<double, 2> start = camera.pan;
  harness.push(ui::InputEvent::key_event(ui::Key::ArrowLeft, true));
  harness.push(ui::InputEvent::key_event(ui::Key::ArrowRight, true));
  harness.frame();
  // The two moves must cancel exactly, hence the comparison without a tolerance.
  EXPECT_EQ(camera.pan, start);
  // Two presses of one key in a frame still move once.
  harness.push(ui::InputEvent::key_event(ui::Key::ArrowLeft, true));
  harness.push(ui::InputEvent::key_event(ui::Key::ArrowLeft, true));
  harness.frame();
  // Left raises the horizontal pan, and Up below raises the vertical one. The step is 32 points
  // whatever the zoom: at 4 it covers 8 picture pixels.
  EXPECT_EQ(camera.pan[0], start[0] + 32.0);
  harness.key(ui::Key::ArrowUp);
  harness.frame();
  EXPECT_EQ(camera.pan[1], start[1] + 32.0);
  // With a modifier held the keys do nothing.
  harness.key(ui::Key::ArrowDown, ui::Modifiers{.shift = true});
  harness.frame();
  EXPECT_EQ(camera.pan[1], start[1] + 32.0);
}

TEST_F(ImageViewport, AltAndTheWheelMultiplyTheZoomByEAndStopAtTheCap) {
  // Smooth mode lets the effective zoom keep its fraction; the first turn of the wheel below ends
  // on about 10.87.
  smooth = true;
  zoom_in();
  harness.move_to({300.0F, 200.0F});
  harness.frame();
  // The held modifiers arrive as an event of their own, pushed before the wheel event, which
  // carries its modifiers as well.
  const auto modifiers = [&](ui::Modifiers held) {
    ui::InputEvent event;
    event.kind = ui::EventKind::ModifiersChanged;
    event.modifiers = held;
    harness.push(event);
  };
  modifiers({.alt = true});
  // 200 points of wheel travel multiply the zoom by e: 4 × 2.718 = 10.87. The second turn would
  // give 29.56 and stops at 16.
  harness.push(ui::InputEvent::wheel({0.0F, 200.0F}, ui::WheelUnit::Point, ui::Modifiers{.alt = true}));
  harness.frame();
  EXPECT_NEAR(camera_effective_zoom(camera), 4.0 * std::exp(1.0), 1e-9);
  modifiers({.alt = true});
  harness.push(ui::InputEvent::wheel({0.0F, 200.0F}, ui::WheelUnit::Point, ui::Modifiers{.alt = true}));
  harness.frame();
  EXPECT_EQ(camera_effective_zoom(camera), 16.0);
  // Without Alt, or with Ctrl beside it, the wheel leaves the zoom.
  harness.push(ui::InputEvent::wheel({0.0F, -200.0F}, ui::WheelUnit::Point));
  harness.push(
      ui::InputEvent::wheel({0.0F, -200.0F}, ui::WheelUnit::Point, ui::Modifiers{.alt = true, .ctrl = true}));
  harness.frame();
  EXPECT_EQ(camera_effective_zoom(camera), 16.0);
}

TEST_F(ImageViewport, ACtrlClickPicksThePixelAndOtherClicksDoNot) {
  harness.frame();
  // The picture spans (120, 50) to (520, 350), one point a pixel.
  const auto click = [&](ui::Vec2 at, ui::Modifiers modifiers) {
    harness.move_to(at);
    harness.push(ui::InputEvent::pointer_button(at, ui::PointerButton::Primary, true, modifiers));
    harness.push(ui::InputEvent::pointer_button(at, ui::PointerButton::Primary, false, modifiers));
    harness.frame();
    return painted->pixel;
  };
  // (130.5 - 120, 60.5 - 50) = (10.5, 10.5), which is pixel (10, 10). Of the refused clicks below,
  // x = 520 is the picture's exclusive right edge and x = 100 lies in the view but left of the
  // picture.
  EXPECT_EQ(click({130.5F, 60.5F}, ui::Modifiers{.ctrl = true}), (std::array<std::uint16_t, 2>{10, 10}));
  EXPECT_EQ(click({130.5F, 60.5F}, ui::Modifiers{}), std::nullopt);
  EXPECT_EQ(click({130.5F, 60.5F}, ui::Modifiers{.ctrl = true, .shift = true}), std::nullopt);
  EXPECT_EQ(click({520.0F, 60.5F}, ui::Modifiers{.ctrl = true}), std::nullopt);
  EXPECT_EQ(click({100.0F, 60.5F}, ui::Modifiers{.ctrl = true}), std::nullopt);
}

TEST_F(ImageViewport, DraggingPansLikeTheArrowKeysClamped) {
  zoom_in();
  const std::array<double, 2> start = camera.pan;
  harness.move_to({300.0F, 200.0F});
  // The pointer moves in steps with a frame after each, so the view sees a drag in progress and
  // not a jump between press and release.
  harness.press();
  harness.frame();
  harness.move_to({320.0F, 210.0F});
  harness.frame();
  harness.move_to({340.0F, 220.0F});
  harness.frame();
  harness.release();
  harness.frame();
  EXPECT_GT(camera.pan[0], start[0]);
  EXPECT_GT(camera.pan[1], start[1]);
  // A drag far beyond the picture stops where the clamp holds it.
  CameraView clamped = camera;
  clamped.pan = {1e6, 1e6};
  clamp_camera_pan(clamped);
  harness.move_to({300.0F, 200.0F});
  harness.press();
  harness.frame();
  // The last step lies 29 × 20 = 580 points right and down of the press, and the pan has to end
  // exactly on the limit.
  for (int i = 0; i < 30; ++i) {
    harness.move_to({300.0F + 20.0F * float(i), 200.0F + 20.0F * float(i)});
    harness.frame();
  }
  harness.release();
  harness.frame();
  EXPECT_EQ(camera.pan, clamped.pan);
}

// The controls above a small view.
class ImageViewControls : public ::testing::Test {
 protected:
  CameraView camera = new_camera_view(100, 100, 270.0, 270.0, 1.0);
  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) { image_view_controls(ui, camera, "Fit scene", "Classic", "Smooth"); },
      {640.0F, 480.0F}};
  // Controls are worked through their accessibility nodes, so no test depends on where they are
  // laid out. A failed ASSERT leaves this helper only, and the calling test goes on.
  void click(ui::Role role, std::string_view name) {
    const ui::AccessNode* node = harness.find_node(role, name);
    ASSERT_NE(node, nullptr) << name;
    const auto id = harness.find_node_id(role, name);
    harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
    harness.frame();
  }
};

TEST_F(ImageViewControls, EveryControlIsANodeAndEachDoesItsPart) {
  harness.frame();
  EXPECT_NE(harness.find_node(ui::Role::Label, "Display scale: 100% \u00b7 Pixel scale: 2.00\u00d7"),
            nullptr);
  EXPECT_NE(harness.find_node(ui::Role::Label, "Pixel scale"), nullptr);
  click(ui::Role::Button, "1\u00d7 pixels");
  EXPECT_EQ(camera_effective_zoom(camera), 1.0);
  // A pan away from zero, so that the reset by the fit button can be seen.
  camera.pan = {10.0, 10.0};
  click(ui::Role::Button, "Fit scene");
  EXPECT_EQ(camera.zoom_mode, CameraZoomMode::fit());
  EXPECT_EQ(camera.pan, (std::array<double, 2>{0.0, 0.0}));
  EXPECT_EQ(camera.zoom_factor, 1.0);
  EXPECT_FALSE(camera.smooth_zoom);
  const ui::AccessNode* smooth = nullptr;
  for (const auto& [id, node] : harness.tree().nodes)
    if (node.label == std::optional<std::string>("Smooth")) smooth = &node;
  ASSERT_NE(smooth, nullptr);
  // The action goes to each node labelled Smooth, whatever its role.
  for (const auto& [id, node] : harness.tree().nodes) {
    if (node.label != std::optional<std::string>("Smooth")) continue;
    harness.push(ui::InputEvent::accessibility_action(id, ui::kActionClick));
  }
  // The second frame draws the controls again after the mode has changed, so that the status label
  // checked below shows the new scale.
  harness.frame();
  harness.frame();
  EXPECT_TRUE(camera.smooth_zoom);
  EXPECT_NE(harness.find_node(ui::Role::Label, "Display scale: 100% \u00b7 Pixel scale: 2.70\u00d7"),
            nullptr);
}

TEST_F(ImageViewControls, ThePixelScaleSliderStepsAndJumpsToItsEnds) {
  harness.frame();
  std::optional<ui::WidgetId> slider;
  for (const auto& [id, node] : harness.tree().nodes)
    if (node.label == std::optional<std::string>(kPixelScaleLabel)) slider = id;
  ASSERT_TRUE(slider.has_value());
  harness.push(ui::InputEvent::accessibility_action(*slider, ui::kActionIncrement));
  harness.frame();
  // The slider moves the explicit zoom; classic mode still shows it whole.
  EXPECT_EQ(camera.zoom_mode.kind, CameraZoomMode::Kind::Fixed);
  // One increment is a hundredth of the range from 0.25 to 16, which is 0.1575. It starts from the
  // whole 2.0 on display and not from the fitted 2.7, and gives 2.1575.
  EXPECT_NEAR(camera.zoom_mode.zoom, 2.0 + (16.0 - 0.25) / 100.0, 1e-9);
  EXPECT_EQ(camera_effective_zoom(camera), 2.0);
  // End and Home are key presses, so the slider needs the keyboard focus first.
  harness.push(ui::InputEvent::accessibility_action(*slider, ui::kActionFocus));
  harness.frame();
  harness.key(ui::Key::End);
  harness.frame();
  EXPECT_EQ(camera_effective_zoom(camera), 16.0);
  harness.key(ui::Key::Home);
  harness.frame();
  // Classic mode cuts a zoom to its whole part, but a value below one stays as it is and does not
  // become zero.
  EXPECT_EQ(camera_effective_zoom(camera), 0.25);
}

TEST(TextureSamplerOptions, TheRegistryThenTheCameraSamplersThenNone) {
  ui_testkit::UiHarness harness{[](ui::Ui&) {}, {640.0F, 480.0F}};
  harness.frame();
  EXPECT_EQ(texture_sampler_options(harness.context(), ui::TextureId{0, 991}), std::nullopt);
  {
    // The inner scope ends the guard's hold on the widget memory before the next lookup reads the
    // same memory.
    const ui::WidgetMemoryGuard guard(harness.context());
    AppliedCameraSamplers applied;
    applied.options[ui::TextureId{0, 991}] = ui::TextureOptions{2, 2, 0};
    guard.memory().put(ui::widget_id_from_key(kCameraSamplersKey), applied);
  }
  EXPECT_EQ(texture_sampler_options(harness.context(), ui::TextureId{0, 991}), (ui::TextureOptions{2, 2, 0}));
  // The stored samplers are looked up by texture id, so an entry for 991 says nothing about 992.
  EXPECT_EQ(texture_sampler_options(harness.context(), ui::TextureId{0, 992}), std::nullopt);
}

}  // namespace
}  // namespace zk::presentation::image_viewport_test
