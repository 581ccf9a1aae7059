// The world camera: fitting, zoom rounding, snapping, pan limits, focus bounds, screen mapping and
// the texture sampling that follows the zoom.
#include "zk/presentation/camera_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui_context.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::presentation::camera_step_test {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A camera on a world of 1920 x 696 pixels. The viewport is in points, and ppp is the number of
// physical pixels per point.
CameraView match_camera(double width, double height, double ppp = 1.0) {
  return new_camera_view(1920, 696, width, height, ppp);
}

// The fit takes the smaller ratio: 1280 / 1920 = 2/3 against 720 / 696 = 1.03. The world is then
// 464 points high, which leaves (720 - 464) / 2 = 128 above it. A fit below one keeps its
// fraction.
TEST(CameraStep, FitsTheLandscapeIntoAWideViewport) {
  CameraView camera = match_camera(1280, 720);
  EXPECT_NEAR(camera_effective_zoom(camera), 2.0 / 3.0, 1e-12);
  const CameraTransform t = camera_view_transform(camera);
  EXPECT_DOUBLE_EQ(t.origin_x, 0.0);
  EXPECT_DOUBLE_EQ(t.origin_y, 128.0);
  EXPECT_NEAR(t.width, 1280.0, 1e-9);
  EXPECT_NEAR(t.height, 464.0, 1e-9);
  // Nothing overhangs the viewport on either axis at this zoom, so any pan is pulled back to zero.
  camera.pan = {40.0, 30.0};
  clamp_camera_pan(camera);
  EXPECT_EQ(camera.pan, (std::array<double, 2>{0.0, 0.0}));
}

TEST(CameraStep, FitZoomOfOneOrMoreIsRoundedDown) {
  EXPECT_DOUBLE_EQ(camera_effective_zoom(match_camera(3840, 1392)), 2.0);
  // The ratios are about 2.03 and 2.01, and both the smaller one and the zoom come down to 2. The
  // spare 60 and 8 points are shared between opposite margins, 30 and 4 each.
  CameraView camera = match_camera(3900, 1400);
  EXPECT_DOUBLE_EQ(camera_effective_zoom(camera), 2.0);
  const CameraTransform t = camera_view_transform(camera);
  EXPECT_DOUBLE_EQ(t.origin_x, 30.0);
  EXPECT_DOUBLE_EQ(t.origin_y, 4.0);
}

TEST(CameraStep, ZoomFactorMultipliesTheFitZoom) {
  CameraView camera = match_camera(3840, 1392);
  camera.zoom_factor = 1.5;
  EXPECT_DOUBLE_EQ(camera_effective_zoom(camera), 3.0);
  // The fit is 3 and the product 4.5, so the result of 4 shows that rounding down comes after the
  // multiplication and not only before it.
  camera = match_camera(5760, 2088);
  camera.zoom_factor = 1.5;
  EXPECT_DOUBLE_EQ(camera_effective_zoom(camera), 4.0);
}

TEST(CameraStep, SetZoomClampsAndIgnoresUnusableRequests) {
  struct Case {
    double request;
    bool extended;
    double stored;
  };
  // The upper limit is 16, or 255 with extended zoom, and the lower limit 0.25. A request of 100
  // is cut to 16 or kept whole depending on that flag alone.
  for (const Case c : {Case{100, false, 16}, Case{300, true, 255}, Case{100, true, 100},
                       Case{0.1, false, 0.25}, Case{3, false, 3}}) {
    CameraView camera = match_camera(1280, 720);
    camera.extended_zoom = c.extended;
    set_camera_zoom(camera, c.request);
    EXPECT_EQ(camera.zoom_mode, CameraZoomMode::fixed(c.stored)) << c.request;
  }
  // Zero, negative and non-finite requests are ignored, not clamped: infinity does not turn into
  // the largest zoom. The whole camera is compared, so the pan must stay as it was too.
  for (const double bad : {0.0, -1.0, kInf, kNan}) {
    CameraView camera = match_camera(1280, 720);
    const CameraView before = camera;
    set_camera_zoom(camera, bad);
    EXPECT_EQ(camera, before) << bad;
  }
}

TEST(CameraStep, FixedZoomRoundingFollowsTheFlags) {
  CameraView camera = match_camera(1280, 720);
  camera.zoom_mode = CameraZoomMode::fixed(2.5);
  EXPECT_DOUBLE_EQ(camera_effective_zoom(camera), 2.0);
  camera.smooth_zoom = true;
  EXPECT_DOUBLE_EQ(camera_effective_zoom(camera), 2.5);
  // Smoothing is switched off first, so that extended zoom alone is seen to keep the fraction of
  // 2.5.
  camera.smooth_zoom = false;
  camera.extended_zoom = true;
  EXPECT_DOUBLE_EQ(camera_effective_zoom(camera), 2.5);
  camera = match_camera(1280, 720);
  // A zoom below one is kept even with both flags off; rounding 0.6 down would leave a zoom of
  // zero.
  camera.zoom_mode = CameraZoomMode::fixed(0.6);
  EXPECT_DOUBLE_EQ(camera_effective_zoom(camera), 0.6);
}

TEST(CameraStep, OriginSnapsToPhysicalPixelsUnlessSmooth) {
  // A world of 10 x 10 at zoom 3 (2 points per world pixel) in a viewport 1000 points wide, panned
  // so that the unsnapped origin is 10.4 points.
  CameraView camera = new_camera_view(10, 10, 1000, 1000, 1.5);
  camera.zoom_mode = CameraZoomMode::fixed(3.0);
  camera.focus_bounds = FocusBounds{0, 0, 10, 10};
  // The pan is an offset from the centred origin, (1000 - 20) / 2 = 490, so 10.4 - 490 puts the
  // origin at 10.4 points.
  const double unsnapped_centre = (1000.0 - 20.0) / 2.0;
  camera.pan = {10.4 - unsnapped_centre, 0.0};
  // 10.4 points are 15.6 physical pixels at 1.5 per point. They snap to 16, which is 16 / 1.5 or
  // about 10.67 points.
  EXPECT_NEAR(camera_view_transform(camera).origin_x, 16.0 / 1.5, 1e-12);
  camera.smooth_zoom = true;
  EXPECT_NEAR(camera_view_transform(camera).origin_x, 10.4, 1e-12);
}

TEST(CameraStep, PanIsLimitedToTheWorldOverhang) {
  CameraView camera = new_camera_view(2000, 100, 1000, 100, 1.0);
  // The fit zoom would be 0.5 and show the whole world, leaving nothing to pan. At zoom 1 the
  // world is 1000 points wider than the view, so the pan may reach half of that, 500, either way.
  set_camera_zoom(camera, 1.0);
  camera.pan = {900.0, 0.0};
  clamp_camera_pan(camera);
  EXPECT_DOUBLE_EQ(camera.pan[0], 500.0);
  camera.pan = {-900.0, 0.0};
  clamp_camera_pan(camera);
  EXPECT_DOUBLE_EQ(camera.pan[0], -500.0);
}

TEST(CameraStep, NarrowFocusBoundsHoldTheCentre) {
  CameraView camera = match_camera(1280, 720);
  set_camera_zoom(camera, 1.0);
  // The bounds are 200 x 100 world pixels while the view shows 1280 x 720, so there is no room to
  // move. The centre is held at the middle of the bounds, (900, 350), whatever pan was asked for.
  camera.focus_bounds = FocusBounds{800, 300, 1000, 400};
  for (const double pan : {-700.0, 0.0, 650.0}) {
    camera.pan = {pan, pan};
    clamp_camera_pan(camera);
    const auto centre = camera_view_centre(camera);
    EXPECT_NEAR(centre[0], 900.0, 1e-9);
    EXPECT_NEAR(centre[1], 350.0, 1e-9);
  }
}

TEST(CameraStep, ScreenToWorldEdgesAreInclusive) {
  CameraView camera = match_camera(1280, 600);
  // The explicit zoom matters: the fit of 2/3 would leave margins above and below, and the corner
  // point would then miss the world.
  set_camera_zoom(camera, 1.0);  // the world covers the whole viewport
  EXPECT_TRUE(camera_screen_to_world(camera, {1280.0, 600.0}).has_value());
  EXPECT_FALSE(camera_screen_to_world(camera, {1280.001, 10.0}).has_value());
  EXPECT_FALSE(camera_screen_to_world(camera, {10.0, 600.001}).has_value());
  EXPECT_FALSE(camera_screen_to_world(camera, {-1.0, 10.0}).has_value());
  // A NaN coordinate gives no world point, like one outside the viewport.
  EXPECT_FALSE(camera_screen_to_world(camera, {kNan, 10.0}).has_value());
  const CameraView fitted = match_camera(1280, 720);
  EXPECT_FALSE(camera_screen_to_world(fitted, {100.0, 50.0}).has_value());  // the margin above
  // The origin is subtracted before dividing by the zoom: 640 / (2/3) = 960 and (360 - 128) /
  // (2/3) = 348, the middle of the world.
  const auto world = camera_screen_to_world(fitted, {640.0, 360.0});
  ASSERT_TRUE(world.has_value());
  EXPECT_NEAR((*world)[0], 960.0, 1e-9);
  EXPECT_NEAR((*world)[1], 348.0, 1e-9);
}

TEST(CameraStep, ViewportChangesKeepFitOrZoom) {
  CameraView fitted = match_camera(1280, 720);
  set_camera_viewport(fitted, 1280, 720, 2.0);
  EXPECT_EQ(fitted.zoom_mode, CameraZoomMode::fit());
  EXPECT_EQ(fitted.pan, (std::array<double, 2>{0.0, 0.0}));

  CameraView fixed = match_camera(1280, 720);
  set_camera_zoom(fixed, 3.0);
  // This point is far enough from the world's edges for both densities. At zoom 3 half a view is
  // about 213 x 120 world pixels with one pixel per point, and 427 x 240 with two, so the pan
  // limits do not move the centre.
  focus_camera_on_point(fixed, {500.0, 300.0});
  const auto centre = camera_view_centre(fixed);
  set_camera_viewport(fixed, 1280, 720, 2.0);
  EXPECT_EQ(fixed.zoom_mode, CameraZoomMode::fixed(3.0));
  const auto after = camera_view_centre(fixed);
  // Snapping the origin to physical pixels may shift the centre slightly, so half a world pixel is
  // allowed.
  EXPECT_NEAR(after[0], centre[0], 0.5);
  EXPECT_NEAR(after[1], centre[1], 0.5);
}

TEST(CameraStep, SmoothingToggleKeepsFitOrEffectiveZoom) {
  CameraView fitted = match_camera(3900, 1400);
  // Passing true turns smooth zoom on, and a camera in fit mode stays in fit mode.
  set_camera_integral_zoom(fitted, true);
  EXPECT_EQ(fitted.zoom_mode, CameraZoomMode::fit());
  EXPECT_TRUE(fitted.smooth_zoom);

  CameraView fixed = match_camera(1280, 720);
  set_camera_zoom(fixed, 2.5);
  set_camera_integral_zoom(fixed, true);
  // What is stored is the zoom in effect before the switch, 2.5 rounded down to 2, so the scale on
  // screen does not jump when smoothing starts.
  EXPECT_EQ(fixed.zoom_mode, CameraZoomMode::fixed(2.0));
}

TEST(CameraStep, ActiveTumbetFocusNeedsAUsablePoint) {
  // A 16.16 world position: column 100.5, row 10.
  const std::array<std::int32_t, 2> tumbet = {100 * 65536 + 32768, 10 * 65536};
  CameraView free_camera = match_camera(1280, 720);
  const CameraView before = free_camera;
  // Without focus bounds the call leaves the camera untouched, zoom included, even though the
  // point itself is usable.
  focus_camera_on_active_tumbet(free_camera, tumbet);
  EXPECT_EQ(free_camera, before);
  focus_camera_on_active_tumbet(free_camera, std::nullopt);
  EXPECT_EQ(free_camera, before);

  CameraView bounded = match_camera(1280, 720);
  bounded.focus_bounds = FocusBounds{-100, -100, 2020, 796};
  focus_camera_on_active_tumbet(bounded, tumbet);
  // With bounds the focus also fixes the zoom at 4, so the view covers 320 x 180 world pixels. The
  // centre may go no further left than -100 + 160 = 60, which leaves column 100.5 reachable.
  EXPECT_EQ(bounded.zoom_mode, CameraZoomMode::fixed(4.0));
  const auto centre = camera_view_centre(bounded);
  EXPECT_NEAR(centre[0], 100.5, 1e-9);
  EXPECT_NEAR(centre[1], -10.0, 1e-9);  // as far up as the bounds allow: -100 + 90 half view
}

TEST(CameraStep, TextureFilterFollowsSmoothingAndWholeZoom) {
  CameraView camera = match_camera(1280, 720);
  // The fit zoom here is 2/3, yet sampling stays nearest because smoothing is off; the zoom
  // matters only once it is on.
  EXPECT_EQ(camera_texture_filter(camera), TextureFilter::Nearest);
  camera.smooth_zoom = true;
  struct Case {
    double zoom;
    TextureFilter filter;
  };
  // Wholeness is judged with a small tolerance, so 2.0000004 still counts as 2 and keeps sharp
  // texels.
  for (const Case c : {Case{2.0000004, TextureFilter::Nearest}, Case{2.5, TextureFilter::Linear},
                       Case{0.75, TextureFilter::Linear}, Case{1.0, TextureFilter::Nearest}}) {
    camera.zoom_mode = CameraZoomMode::fixed(c.zoom);
    EXPECT_EQ(camera_texture_filter(camera), c.filter) << c.zoom;
  }
}

// An app that does nothing, so a frame run with it adds no drawing of its own to the changes
// already waiting in the context.
class IdleApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui&, const ui::FrameEnvironment&) override {}
};

// The texture changes the frame hands to the GPU side.
[[nodiscard]] ui::TexturesDelta take_texture_changes(const ui::UiContext& context) {
  // Running a frame hands over the waiting changes, so each call returns only what was queued
  // since the last one. The tests rely on this to count updates.
  IdleApp app;
  bool first = true;
  const ui::FrameEnvironment environment;
  return ui::run_ui_frame(context, ui::FrameInput{}, ui::AppBundle{first, app, environment}).texture_changes;
}

TEST(CameraStep, SamplersSendAnUpdateOnlyWhenTheFilterChanges) {
  ui::UiContext context;
  const ui::TextureHandle texture = ui::load_ui_texture(
      context, "match-terrain", ui::color_image_new({2, 1}, {ui::Color32{7}, ui::Color32{9}}), {});
  (void)take_texture_changes(context);
  CameraView camera = match_camera(1280, 720);

  // The colour passed is that of the texture's first texel. The filter change travels as a partial
  // update at (0, 0), and writing the same colour there leaves the image as it was. The second
  // call has the same options and adds nothing.
  presentation_camera_samplers(context, texture, ui::Color32{7}, camera);
  presentation_camera_samplers(context, texture, ui::Color32{7}, camera);
  ui::TexturesDelta delta = take_texture_changes(context);
  ASSERT_EQ(delta.changes[texture.id()].size(), 1u);
  // This refers into delta, so it has to be read before delta is assigned again below.
  const ui::TextureChange& change = delta.changes[texture.id()][0];
  // The renderer's own filter bytes: 2 samples the nearest texel, 1 linearly.
  const ui::TextureOptions nearest{2, 2, 0};
  EXPECT_EQ(change.options, nearest);
  EXPECT_EQ(change.position, (std::optional<std::array<std::uint64_t, 2>>{{0, 0}}));

  // Both settings are needed for linear sampling: without smoothing the filter stays nearest, and
  // at a whole zoom it would too.
  camera.smooth_zoom = true;
  camera.zoom_mode = CameraZoomMode::fixed(2.5);
  presentation_camera_samplers(context, texture, ui::Color32{7}, camera);
  presentation_camera_samplers(context, texture, ui::Color32{7}, camera);
  delta = take_texture_changes(context);
  ASSERT_EQ(delta.changes[texture.id()].size(), 1u);
  const ui::TextureOptions linear{1, 1, 0};
  EXPECT_EQ(delta.changes[texture.id()][0].options, linear);
}

TEST(CameraStep, UnregisteredTextureIsAlwaysSentItsOptions) {
  ui::UiContext context;
  const CameraView camera = match_camera(1280, 720);
  // A handle whose id the texture manager has never registered, with no entry in the record.
  const ui::TextureHandle unknown = ui::texture_handle_new(context, ui::TextureId{0, 999});
  presentation_camera_samplers(context, unknown, ui::Color32{3}, camera);
  ui::TexturesDelta delta = take_texture_changes(context);
  ASSERT_EQ(delta.changes[unknown.id()].size(), 1u);
  EXPECT_EQ(delta.changes[unknown.id()][0].options, (ui::TextureOptions{2, 2, 0}));
  {
    // The guard lives in its own block, so it is released before the samplers are called again and
    // use the same widget memory.
    ui::WidgetMemoryGuard guard(context);
    const auto record = guard.memory().get<AppliedCameraSamplers>(ui::widget_id_from_key(kCameraSamplersKey));
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->options.contains(unknown.id()));
  }
  // The update registered it; the same camera sends nothing more.
  presentation_camera_samplers(context, unknown, ui::Color32{3}, camera);
  delta = take_texture_changes(context);
  // The index operator adds an empty list for an absent id, so this also holds when the frame
  // carries no entry for the texture.
  EXPECT_TRUE(delta.changes[unknown.id()].empty());
}

TEST(CameraStep, SamplersForgetFreedTextures) {
  ui::UiContext context;
  const CameraView camera = match_camera(1280, 720);
  const ui::TextureHandle kept =
      ui::load_ui_texture(context, "kept", ui::color_image_new({1, 1}, {ui::Color32{1}}), {});
  ui::TextureId freed_id;
  {
    const ui::TextureHandle freed =
        ui::load_ui_texture(context, "freed", ui::color_image_new({1, 1}, {ui::Color32{2}}), {});
    // The id is copied out because the handle ends with this block, and the check below still has
    // to name the freed texture.
    freed_id = freed.id();
    presentation_camera_samplers(context, freed, ui::Color32{2}, camera);
  }
  // A call for another texture is what drops the stale entry, with no frame run in between.
  // Without that clean-up the record would keep growing as textures come and go.
  presentation_camera_samplers(context, kept, ui::Color32{1}, camera);
  ui::WidgetMemoryGuard guard(context);
  const auto record = guard.memory().get<AppliedCameraSamplers>(ui::widget_id_from_key(kCameraSamplersKey));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->options.size(), 1u);
  EXPECT_TRUE(record->options.contains(kept.id()));
  EXPECT_FALSE(record->options.contains(freed_id));
}

}  // namespace
}  // namespace zk::presentation::camera_step_test
