// The match view's camera steps and page controls through a headless UI: the window multiple, the
// display choice and its one-time application, the engine's focus bounds, following the action,
// edge scrolling and its frame-step cap, pointer-motion panning and its threshold, the player's
// moves that re-anchor the followed point, the Visual detail rows, the "Focus active tumbet" button,
// the compact frame's missing controls and the visible extent.
#include "zk/presentation/view_controls.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <string>
#include <string_view>

#include "targeting_test_support.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation::view_controls_test {
namespace {

using targeting_test::control_node;

// One world pixel in the engine's 16.16 fixed-point coordinates. Test values are written as whole
// pixels times this, whereas the camera works in plain doubles.
constexpr std::int32_t kPx = 0x10000;

// The multiple is how many times 640 x 480 fits into the window, taken from the tighter side,
// rounded down and kept between 1 and 255. For 1920 x 1080 the sides give 3 and 2.25, so the
// result is 2.
TEST(ViewControlRules, WindowMultipleOfTheClassicScreen) {
  struct Case {
    double width;
    double height;
    double multiple;
  };
  const Case cases[] = {
      {1920.0, 1080.0, 2.0},
      {640.0, 480.0, 1.0},
      {100.0, 0.0, 1.0},
      {1280.0, 2000.0, 2.0},
      {640.0 * 300, 480.0 * 300, 255.0},
      {1919.6, 1439.6, 3.0},
  };
  for (const Case& c : cases) EXPECT_EQ(window_multiple(c.width, c.height), c.multiple) << c.width;
  EXPECT_EQ(display_choice_zoom(0), 1.0);
  EXPECT_EQ(display_choice_zoom(1), 0.75);
  EXPECT_EQ(display_choice_zoom(2), 0.5);
}

// The band is 5% of the shorter side, held between 12 and 40 points: 600 gives 30, 150 would give
// 7.5 and is raised to 12, and 1000 would give 50 and is cut to 40.
TEST(ViewControlRules, EdgeBandAndEdgeScrollRates) {
  EXPECT_EQ(edge_band(800.0F, 600.0F), 30.0F);
  EXPECT_EQ(edge_band(200.0F, 150.0F), 12.0F);
  EXPECT_EQ(edge_band(2000.0F, 1000.0F), 40.0F);
  const ui::Rect view{{0.0F, 0.0F}, {800.0F, 600.0F}};
  const std::array<float, 2> left = edge_scroll_rates(view, {10.0F, 300.0F});
  // The rate grows with depth into the band: 10 points from the left edge gives (30 - 10) / 30.
  // The left edge is positive and the right and bottom edges are negative, matching the sign of
  // the pan they cause.
  EXPECT_FLOAT_EQ(left[0], 20.0F / 30.0F);
  EXPECT_EQ(left[1], 0.0F);
  const std::array<float, 2> corner = edge_scroll_rates(view, {795.0F, 590.0F});
  EXPECT_FLOAT_EQ(corner[0], -25.0F / 30.0F);
  EXPECT_FLOAT_EQ(corner[1], -20.0F / 30.0F);
  EXPECT_EQ(edge_scroll_rates(view, {400.0F, 300.0F}), (std::array<float, 2>{0.0F, 0.0F}));
  // A pointer 30 points outside the view would compute to 60 / 30 = 2; the rate is capped at 1.
  EXPECT_EQ(edge_scroll_rates(view, {-30.0F, 300.0F})[0], 1.0F);
}

TEST(ViewControlRules, CameraRegionBoundsAreUsedOnlyWhenFiniteAndOrdered) {
  // The arguments are left, top and bottom. The right edge mirrors the left one across the
  // 1920-pixel world, so a left edge of 10 gives 1920 - 10 = 1910. A left edge of 960 therefore
  // meets its own mirror image and leaves no width.
  EXPECT_EQ(camera_region_bounds(10 * kPx, -100 * kPx, 700 * kPx),
            (FocusBounds{10.0, -100.0, 1910.0, 700.0}));
  EXPECT_EQ(camera_region_bounds(10 * kPx, 700 * kPx, 700 * kPx), std::nullopt);  // empty height
  EXPECT_EQ(camera_region_bounds(960 * kPx, 0, 700 * kPx), std::nullopt);         // empty width
  // The left edge itself fits in 32 bits, but its mirror is 1920 + 32000 = 33920 pixels, more than
  // signed 16.16 can hold. At -30000 the mirror is 31920 and still fits.
  EXPECT_EQ(camera_region_bounds(-32000 * kPx, 0, 700 * kPx), std::nullopt);      // right edge too far
  EXPECT_TRUE(camera_region_bounds(-30000 * kPx, 0, 700 * kPx).has_value());
}

TEST(ViewControlRules, DiagnosticsLineShowsMillisecondsWithTwoDecimals) {
  // Each pair is whole seconds and nanoseconds. The second one is 2 s plus 5000 ns, or 2000.005
  // ms, which checks that the seconds are included and that the text is rounded to 2000.01.
  const PresentationDiagnostics diagnostics{{0, 1'500'000}, {2, 5'000}};
  EXPECT_EQ(presentation_diagnostics_text(diagnostics),
            "Input \u2192 work 1.50 ms \u00b7 work \u2192 frame 2000.01 ms (CPU; excludes GPU/display)");
}

TEST(ViewControlRules, ReanchoringPutsAllFivePointsOnTheViewCentreAndHolds) {
  CameraView camera = new_camera_view(1920, 696, 800.0, 600.0, 1.0);
  set_camera_zoom(camera, 4.0);
  focus_camera_on_point(camera, {100.25, 200.75});
  FollowedPoint followed;
  reanchor_followed_point(followed, camera);
  // Expected values come from the camera's actual centre and not from the requested point, so the
  // test does not depend on the camera keeping that point exactly.
  const std::array<double, 2> centre = camera_view_centre(camera);
  const sim::FixedPair expected{static_cast<std::int32_t>(std::round(centre[0] * kPx)),
                                static_cast<std::int32_t>(std::round(centre[1] * kPx))};
  for (const sim::FixedPair& p : followed.points) EXPECT_EQ(p, expected);
  EXPECT_EQ(followed.hold, kPlayerMoveHold);
  EXPECT_EQ(followed.mode, kPlayerMoveMode);
}

// Runs the real `match_view_controls` against state the tests own. A test changes `presentation`,
// `engine` or the stored options, calls `harness.frame()`, and reads the result back from the same
// members.
class ViewControls : public ::testing::Test {
 protected:
  explicit ViewControls(ui::Vec2 screen = {800.0F, 600.0F}) : harness_size(screen) {
    presentation.terrain_image.width = 1920;
    presentation.terrain_image.height = 696;
    presentation.camera = new_camera_view(1920, 696, 800.0, 600.0, 1.0);
  }

  // Members are initialised in declaration order. `harness` comes last because it takes
  // `harness_size` and its callback uses the members above it; it is also destroyed first, before
  // anything the callback refers to.
  ui::Vec2 harness_size;
  MatchPresentation presentation;
  ViewControlsEngine engine;
  // This set of values gives the compact frame; `PageControls` replaces it to get the buttons.
  MatchViewControls controls{false, true, {800.0, 600.0, 1.0}};
  std::optional<MatchViewport> viewport;
  std::optional<float> time_step;

  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) {
        // The override is written inside the frame, before the controls run, so that they read
        // this step in place of the harness's own.
        if (time_step) {
          ui::with_input(ui.context(), [&](ui::InputState& input) { input.time_step = *time_step; });
        }
        auto result = match_view_controls(ui, presentation, engine, controls);
        ASSERT_TRUE(result.has_value());
        viewport = *result;
      },
      harness_size};

  // Turns a stored option on directly under its key, without needing a control to click. The
  // guard's scope ends with the function, so the widget memory is released before the next frame
  // runs.
  void store_flag(std::string_view key, bool value) {
    const ui::WidgetMemoryGuard guard(harness.context());
    guard.memory().put<bool>(ui::widget_id_from_key(key), value);
  }

  // Returns a reference into the presentation, so changes made through it are what the next frame
  // sees. To compare with an earlier state, take a copy first.
  CameraView& camera() { return *presentation.camera; }

  // The pointer's raw motion of the next frame, in points.
  void raw_motion(float dx, float dy) {
    // Raw motion is a separate event from a change of pointer position. `harness.move_to` is the
    // way to place the pointer for edge scrolling and drags.
    ui::InputEvent event;
    event.kind = ui::EventKind::RawMotion;
    event.delta = {dx, dy};
    harness.push(event);
  }

  // Zoom 4 on the world's middle, with room to pan every way.
  void zoom_in() {
    set_camera_zoom(camera(), 4.0);
    // 960 and 348 are half of the 1920 x 696 terrain set in the constructor.
    focus_camera_on_point(camera(), {960.0, 348.0});
  }

  // Valid only after a frame has run, since `viewport` is empty until the callback fills it.
  [[nodiscard]] ui::Rect rect() const { return viewport->response.rect; }
};

class LargeWindowViewControls : public ViewControls {
 protected:
  // Only the harness window grows; `controls` still says 800 x 600. The multiple of 2 expected in
  // the next test therefore shows that the harness window is the one measured, as 800 x 600 would
  // give 1.
  LargeWindowViewControls() : ViewControls({1920.0F, 1080.0F}) {}
};

TEST_F(LargeWindowViewControls, DisplayChoiceZoomsByTheWindowMultipleOnceUntilItChanges) {
  // Choice 1 stands for 0.75, and a 1920 x 1080 window has the multiple 2, so the effective zoom
  // becomes 1.5. Choice 2 below gives 0.5 * 2 = 1.
  store_display_choice(harness.context(), DisplayChoice{0, 1, 0});
  harness.frame();
  EXPECT_TRUE(camera().extended_zoom);
  EXPECT_DOUBLE_EQ(camera_effective_zoom(camera()), 1.5);
  // Choice and multiple are both recorded when applied. The next frame finds the same pair and
  // must leave a zoom set in the meantime alone.
  EXPECT_EQ(presentation.applied_display_choice, 1);
  EXPECT_EQ(presentation.applied_window_multiple, 2.0);

  // A zoom the player set later survives while the choice and the window stay.
  set_camera_zoom(camera(), 3.0);
  harness.frame();
  EXPECT_DOUBLE_EQ(camera_effective_zoom(camera()), 3.0);

  // Another choice applies again.
  store_display_choice(harness.context(), DisplayChoice{0, 2, 0});
  harness.frame();
  EXPECT_DOUBLE_EQ(camera_effective_zoom(camera()), 1.0);
}

TEST_F(ViewControls, NoStoredDisplayChoiceLeavesTheCameraAlone) {
  store_display_choice(harness.context(), DisplayChoice{});
  // A copy, because `camera()` would otherwise show the state after the frame.
  const CameraView before = camera();
  harness.frame();
  EXPECT_FALSE(camera().extended_zoom);
  EXPECT_EQ(camera().zoom_mode, before.zoom_mode);
  EXPECT_EQ(presentation.applied_display_choice, kNoAppliedDisplayChoice);
}

TEST_F(ViewControls, TheEnginesCameraRegionBecomesTheFocusBounds) {
  // Left 0 mirrors to a right edge of 1920. The second region has its top, 800, below its bottom,
  // 696, so it yields no bounds and the earlier ones stay.
  engine.camera_region = {0, -100 * kPx, 696 * kPx};
  harness.frame();
  EXPECT_EQ(camera().focus_bounds, (FocusBounds{0.0, -100.0, 1920.0, 696.0}));
  // Unusable bounds leave the last ones.
  engine.camera_region = {0, 800 * kPx, 696 * kPx};
  harness.frame();
  EXPECT_EQ(camera().focus_bounds, (FocusBounds{0.0, -100.0, 1920.0, 696.0}));
}

TEST_F(ViewControls, FollowActionMovesTheCameraBetweenTheTicksUnlessMotionIsReduced) {
  zoom_in();
  // Points 1 and 2 are the two ends of the movement between ticks. At fraction 0.5 the camera
  // should be halfway: 400 to 600 gives 500, and 200 to 300 gives 250.
  presentation.followed_point.points[1] = {400 * kPx, 200 * kPx};
  presentation.followed_point.points[2] = {600 * kPx, 300 * kPx};
  presentation.follow_action = true;
  presentation.smooth_motion = true;
  presentation.motion.tick_fraction = 0.5;
  // Set for the first frame to show that following stops entirely under reduced motion: the centre
  // stays at 960, where `zoom_in` put it.
  presentation.reduced_motion = true;
  harness.frame();
  std::array<double, 2> centre = camera_view_centre(camera());
  EXPECT_NEAR(centre[0], 960.0, 0.5);

  presentation.reduced_motion = false;
  harness.frame();
  centre = camera_view_centre(camera());
  EXPECT_NEAR(centre[0], 500.0, 0.5);
  EXPECT_NEAR(centre[1], 250.0, 0.5);

  // A fraction that is not finite, and no smoothing, go the whole way.
  presentation.motion.tick_fraction = std::nan("");
  // Interpolating with NaN would spoil the camera's pan, so the full step to point 2, x = 600, is
  // expected instead.
  harness.frame();
  EXPECT_NEAR(camera_view_centre(camera())[0], 600.0, 0.5);
  // Following is not a player's move.
  EXPECT_EQ(presentation.followed_point.hold, 0);
}

TEST_F(ViewControls, EdgeScrollingPansTowardsTheEdgeAndCapsTheFrameStep) {
  zoom_in();
  // This frame fills `viewport`, which `rect()` needs for the pointer position and the band below.
  harness.frame();
  store_flag(kMousePlayKey, true);
  const ui::Vec2 near_left{rect().min.x + 10.0F, rect().center().y};
  const float e = edge_band(rect().width(), rect().height());
  const double rate = static_cast<double>((e - 10.0F) / e);

  double before = camera().pan[0];
  harness.move_to(near_left);
  harness.frame();
  // Full rate is 900 points per second. With a band of 30 the rate is 20 / 30, and one frame of
  // 1/60 s pans 10 points.
  EXPECT_NEAR(camera().pan[0] - before, rate * 900.0 / 60.0, 1e-3);
  EXPECT_EQ(presentation.followed_point.hold, kPlayerMoveHold);

  time_step = 0.5F;
  before = camera().pan[0];
  harness.frame();
  // A step of 0.5 s counts as 0.1 s, so one slow frame cannot throw the view far: at the same rate
  // it pans 60 points and not 300.
  EXPECT_NEAR(camera().pan[0] - before, rate * 900.0 * 0.1, 1e-3);

  // Away from the edges nothing moves.
  before = camera().pan[0];
  harness.move_to(rect().center());
  harness.frame();
  EXPECT_EQ(camera().pan[0], before);
}

TEST_F(ViewControls, PointerMotionPansOnceItAddsUpToSixteenPoints) {
  zoom_in();
  store_flag(kMouseCameraKey, true);
  harness.frame();
  const std::array<double, 2> pan = camera().pan;

  // The threshold compares the sum of the absolute motions: 10 + 5 = 15 stays below 16. The motion
  // is kept in the accumulator, and neither the pan nor the hold changes yet.
  raw_motion(10.0F, -5.0F);
  harness.frame();
  EXPECT_EQ(camera().pan, pan);
  EXPECT_EQ(presentation.motion_pan_accumulator, (std::array<float, 2>{10.0F, -5.0F}));
  EXPECT_EQ(presentation.followed_point.hold, 0);

  // One more point brings the sum to 11 + 5 = 16, and the whole collected motion is applied at
  // once, so nothing below the threshold is lost.
  raw_motion(1.0F, 0.0F);
  harness.frame();
  const double s = camera_scale(camera());
  // Motion to the right lowers the pan, as it turns the view towards that side. A drag to the
  // right, tested further down, raises it, because it takes the map along.
  EXPECT_NEAR(camera().pan[0], pan[0] - 11.0 * s, 1e-6);
  EXPECT_NEAR(camera().pan[1], pan[1] + 5.0 * s, 1e-6);
  EXPECT_EQ(presentation.motion_pan_accumulator, (std::array<float, 2>{0.0F, 0.0F}));
  EXPECT_EQ(presentation.followed_point.hold, kPlayerMoveHold);

  // While the hold runs a pointer at rest is no move; any motion pans at once.
  presentation.followed_point.hold = 50;
  harness.frame();
  EXPECT_EQ(presentation.followed_point.hold, 50);
  raw_motion(1.0F, 0.0F);
  harness.frame();
  EXPECT_EQ(presentation.followed_point.hold, kPlayerMoveHold);
}

TEST_F(ViewControls, ChoosingOnTheMapStopsPointerMotionPanning) {
  zoom_in();
  store_flag(kMouseCameraKey, true);
  presentation.targeting.targeting_available = true;
  presentation.targeting.choose_on_map = true;
  harness.frame();
  // 40 points are well over the threshold and would pan if no map choice were active.
  raw_motion(40.0F, 0.0F);
  harness.frame();
  EXPECT_EQ(presentation.followed_point.hold, 0);
}

TEST_F(ViewControls, AnArrowKeyOnTheFocusedViewportAndADragAreThePlayersMoves) {
  zoom_in();
  harness.frame();
  // The click gives the viewport keyboard focus, which the arrow key needs. The click alone must
  // not count as a move, as the zero hold confirms.
  harness.click_at(rect().center());
  harness.frame();
  ASSERT_TRUE(viewport->focused);
  EXPECT_EQ(presentation.followed_point.hold, 0);
  harness.key(ui::Key::ArrowLeft, ui::Modifiers{false, false, true, false, false});
  harness.frame();
  EXPECT_EQ(presentation.followed_point.hold, 0);  // with Shift it is not the camera's key
  harness.key(ui::Key::ArrowLeft);
  harness.frame();
  EXPECT_EQ(presentation.followed_point.hold, kPlayerMoveHold);
  const std::array<double, 2> centre = camera_view_centre(camera());
  EXPECT_EQ(presentation.followed_point.points[2].x, static_cast<std::int32_t>(std::round(centre[0] * kPx)));

  // A drag of the viewport pans it when neither pointer option is on.
  presentation.followed_point.hold = 0;
  const std::array<double, 2> pan = camera().pan;
  harness.move_to(rect().center());
  // Press, movement and release each get their own frame, so the UI sees a drag with a distance
  // and not a click.
  harness.press();
  harness.frame();
  harness.move_to({rect().center().x + 30.0F, rect().center().y});
  harness.frame();
  harness.release();
  harness.frame();
  EXPECT_GT(camera().pan[0], pan[0]);
  EXPECT_EQ(presentation.followed_point.hold, kPlayerMoveHold);
}

TEST_F(ViewControls, TheCompactFrameHasOnlyTheViewport) {
  harness.frame();
  EXPECT_NE(control_node(harness, kMatchCameraLabel), nullptr);
  EXPECT_EQ(control_node(harness, kFocusActiveTumbetText), nullptr);
  EXPECT_EQ(control_node(harness, kDetailAccessibleLabel), nullptr);
  EXPECT_EQ(control_node(harness, kFitMatchText), nullptr);
  // The visible extent: the viewport's points in world pixels.
  const double s = camera_scale(camera());
  EXPECT_EQ(presentation.followed_point.visible_extent[0],
            static_cast<std::int32_t>(std::round(rect().width() / s)));
  EXPECT_EQ(presentation.followed_point.visible_extent[1],
            static_cast<std::int32_t>(std::round(rect().height() / s)));
}

class PageControls : public ViewControls {
 protected:
  // The body replaces `controls` after the base class has built the harness. That is early enough,
  // because the callback reads the member anew in each frame.
  PageControls() : ViewControls({1000.0F, 1400.0F}) { controls = {true, false, {1000.0, 1400.0, 1.0}}; }

  // Finds a control by its accessible name and clicks the middle of its bounds, so a frame showing
  // it must have run before. The frame at the end lets the caller check the effect at once. A
  // failed ASSERT leaves only this helper, not the test that called it.
  void click(std::string_view name) {
    const ui::AccessNode* node = control_node(harness, name);
    ASSERT_NE(node, nullptr) << name;
    const auto& b = *node->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
    harness.frame();
  }

  // Counts rows in the current tree, so the list must be open. Seven is the minimal row plus six
  // levels; the match default adds the eighth.
  [[nodiscard]] int detail_rows() const {
    int rows = 0;
    for (const auto& [id, node] : harness.tree().nodes) {
      const std::string name = ui_testkit::node_name(node);
      if (name == kMinimalVisualsText || name == kMatchDefaultText || name.starts_with("Detail ")) ++rows;
    }
    return rows;
  }
};

TEST_F(PageControls, VisualDetailShowsSevenRowsOrEightWithTheMatchDefault) {
  harness.frame();
  click(kDetailAccessibleLabel);
  EXPECT_EQ(detail_rows(), 7);
  click("Detail 3");
  // Labels count from one and stored levels from zero, so "Detail 3" stores 2.
  EXPECT_EQ(presentation.environment_detail, std::optional<std::uint32_t>(2));
  EXPECT_EQ(read_environment_detail(harness.context()), (EnvironmentDetailSetting{false, 2}));

  engine.match_default_detail = 4;
  harness.frame();
  click(kDetailAccessibleLabel);
  EXPECT_EQ(detail_rows(), 8);
  click(kMatchDefaultText);
  EXPECT_EQ(presentation.environment_detail, std::optional<std::uint32_t>(4));

  // Minimal visuals keeps the level the setting had.
  click(kDetailAccessibleLabel);
  click(kMinimalVisualsText);
  // The minimal setting shows as no level in the presentation, while the stored setting keeps 4
  // next to its flag, so the level can be restored later.
  EXPECT_EQ(presentation.environment_detail, std::nullopt);
  EXPECT_EQ(read_environment_detail(harness.context()), (EnvironmentDetailSetting{true, 4}));
}

TEST_F(PageControls, VisualDetailCountsTheLevelFromOneWithoutWrapping) {
  // A match default far above the six levels is still offered, and the anchor shows it plus 1.
  auto anchor_value = [&] {
    const ui::AccessNode* anchor = control_node(harness, kDetailAccessibleLabel);
    // A missing anchor gives an empty optional, which fails the comparison instead of
    // dereferencing null.
    return anchor == nullptr ? std::optional<std::string>{} : anchor->value;
  };
  engine.match_default_detail = 255;
  presentation.environment_detail = 255;
  store_environment_detail(harness.context(), {false, 255});
  harness.frame();
  EXPECT_EQ(anchor_value(), std::optional<std::string>("Detail 256"));
  // The largest 32-bit level is 4294967295. Adding 1 in 32 bits would wrap to 0, so the label has
  // to be computed in a wider type.
  presentation.environment_detail = std::numeric_limits<std::uint32_t>::max();
  store_environment_detail(harness.context(), {false, std::numeric_limits<std::uint32_t>::max()});
  harness.frame();
  EXPECT_EQ(anchor_value(), std::optional<std::string>("Detail 4294967296"));
}

TEST_F(PageControls, VisualDetailShowsTheDefaultRowAndItsLevelBothSelected) {
  // Level 2 is both the match default and the chosen level, so two rows describe the same state
  // and both must be marked. "Detail 2" is level 1 and stays unmarked.
  engine.match_default_detail = 2;
  presentation.environment_detail = 2;
  store_environment_detail(harness.context(), {false, 2});
  harness.frame();
  click(kDetailAccessibleLabel);
  const ui::AccessNode* level = control_node(harness, "Detail 3");
  const ui::AccessNode* own = control_node(harness, kMatchDefaultText);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(level->toggled, std::optional<bool>(true));
  EXPECT_EQ(own->toggled, std::optional<bool>(true));
  EXPECT_EQ(control_node(harness, "Detail 2")->toggled, std::optional<bool>(false));
  // Choosing the row already selected changes nothing.
  click("Detail 3");
  EXPECT_EQ(read_environment_detail(harness.context()), (EnvironmentDetailSetting{false, 2}));
}

TEST_F(PageControls, FocusActiveTumbetZoomsOnItAndCountsAsThePlayersMove) {
  engine.active_tumbet = std::array<std::int32_t, 2>{500 * kPx, 300 * kPx};
  harness.frame();
  click(kFocusActiveTumbetText);
  EXPECT_DOUBLE_EQ(camera_effective_zoom(camera()), kActiveTumbetZoom);
  const std::array<double, 2> centre = camera_view_centre(camera());
  EXPECT_NEAR(centre[0], 500.0, 0.5);
  // The view is centred 32 world pixels above the given point: 300 - 32 = 268. The horizontal
  // position is used as it is.
  EXPECT_NEAR(centre[1], 268.0, 0.5);
  EXPECT_EQ(presentation.followed_point.hold, kPlayerMoveHold);
}

TEST_F(PageControls, NoticesTheRedrawRateAndTheZoomStyles) {
  presentation.camera_framing_error = "the image is too small";
  presentation.presentation_diagnostics = PresentationDiagnostics{{0, 2'000'000}, {0, 250'000}};
  presentation.detail_notice = "Detail 6 needs the theme artwork.";
  harness.frame();
  EXPECT_TRUE(targeting_test::shows_label(harness, "Camera framing retained: the image is too small"));
  EXPECT_TRUE(targeting_test::shows_label(
      harness, "Input \u2192 work 2.00 ms \u00b7 work \u2192 frame 0.25 ms (CPU; excludes GPU/display)"));
  EXPECT_TRUE(targeting_test::shows_label(harness, "Detail 6 needs the theme artwork."));
  EXPECT_TRUE(targeting_test::shows_label(harness, kRedrawRateText));

  // The clicks act on one camera in turn. Fit comes last because it replaces the zoom mode and
  // resets the pan that the earlier choices may have left.
  click(kFollowActionText);
  EXPECT_TRUE(presentation.follow_action);
  click(kAdaptiveZoomText);
  EXPECT_TRUE(camera().smooth_zoom);
  click(kOnePixelText);
  EXPECT_DOUBLE_EQ(camera_effective_zoom(camera()), 1.0);
  click(kFitMatchText);
  EXPECT_EQ(camera().zoom_mode, CameraZoomMode::fit());
  EXPECT_EQ(camera().pan, (std::array<double, 2>{0.0, 0.0}));
}

}  // namespace
}  // namespace zk::presentation::view_controls_test
