// The pointer steps of the world view driven through a headless viewport: the screen-to-world
// mappings and their edges, the map click with its weapon rules and the frame's claim, the pointer's
// aim and turn, the manual selection and mode flags, the hover preview's clamps, and one target
// reached both by the pointer and by the keys of the targeting panel.
#include "zk/presentation/pointer_targeting.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "targeting_test_support.h"
#include "zk/presentation/target_choice.h"
#include "zk/presentation/targeting_panel.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation::pointer_targeting_test {
namespace {

using targeting_test::facts_with_weapon;
using targeting_test::kPixel;
using targeting_test::ResolverDouble;

constexpr float kViewWidth = 640.0F;
constexpr float kViewHeight = 480.0F;
constexpr ui::Sense kViewSense{ui::Sense::kClick | ui::Sense::kDrag | ui::Sense::kFocusable};

// A fitted camera over a 640 x 480 world in a 640 x 480 viewport: zoom 1, world point = screen
// point minus the viewport's corner.
[[nodiscard]] CameraView one_to_one_camera() {
  return new_camera_view(640, 480, kViewWidth, kViewHeight, 1.0);
}

// Aims snap to whole multiples of 1024, so that the snap is seen.
std::int32_t snap_to_1024(std::int32_t, std::uint32_t, std::int32_t aim) {
  return aim / 1024 * 1024;
}

class PointerTargeting : public ::testing::Test {
 protected:
  PointerTargeting() {
    engine.targeting = facts_with_weapon(1, 1, targeting_test::kHomingMissileIndex);
    engine.targeting.world_width = 640;
    engine.targeting.world_height = 480;
    engine.slots[0].position = {100 * kPixel, 200 * kPixel};
    engine.slots[0].health_positive = true;
    engine.slots[0].action_word = 1;
    state.targeting_available = true;
    state.choose_on_map = true;
    state.awaiting_target = true;
    state.weapon_known = true;
    state.weapon_id = kHomingMissileWeapon;
  }

  PointerTargetingFacts engine;
  TargetingState state;
  CameraView camera = one_to_one_camera();
  ResolverDouble resolver;
  std::optional<ZoomViewTransform> transform;
  MatchViewport view;
  // Runs inside every frame after the viewport; a claim of the frame before it when set.
  std::function<void()> step;
  bool panel_claims_first = false;

  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  auto [rect, response] =
                                      ui::allocate_sized_response(ui, kViewWidth, kViewHeight, kViewSense);
                                  view = MatchViewport{response, ui::response_has_focus(response)};
                                  if (panel_claims_first)
                                    static_cast<void>(claim_targeting_frame(state, ui.context()));
                                  if (step) step();
                                },
                                {800.0F, 600.0F}};

  // The screen point of a world point (whole world pixels) through the one-to-one camera.
  [[nodiscard]] ui::Vec2 screen(float x, float y) const {
    return {view.response.rect.min.x + x, view.response.rect.min.y + y};
  }

  ChosenTarget click_world(float x, float y) {
    ChosenTarget chosen;
    step = [&] { chosen = apply_map_target_click(state, view, camera, engine, resolver, transform); };
    harness.click_at(screen(x, y));
    harness.frame();
    step = nullptr;
    return chosen;
  }

  PointerAimInput aim_at(ui::Vec2 point, bool possible = true, std::int32_t current = 0) {
    PointerAimInput input;
    step = [&] { input = pointer_aim_input(state, view, camera, engine, transform, possible, current); };
    harness.move_to(point);
    harness.frame();
    step = nullptr;
    return input;
  }

  std::optional<sim::FixedPair> hover_at(ui::Vec2 point) {
    std::optional<sim::FixedPair> hover;
    step = [&] { hover = hover_target_point(state, view, camera, engine, transform); };
    harness.move_to(point);
    harness.frame();
    step = nullptr;
    return hover;
  }

  void SetUp() override { harness.frame(); }
};

TEST(PointerMappings, ViewPlaneToWorldSnapsTheCentreAndScalesByTheZoom) {
  ZoomViewTransform plane;
  plane.centre_x = 100 * kPixel + 0x8000;  // a half pixel rounds up
  plane.centre_y = 50 * kPixel + 0x7FFF;   // just below a half rounds down
  plane.zoom_low = 0;
  plane.zoom_high = 7;
  plane.view_width = 641;  // halves truncate: 320
  plane.view_height = 480;
  plane.origin_x = 10.0F;
  plane.origin_y = 20.0F;
  plane.scale = 2.0F;
  // Zoom 1: the centre plus the offset from the view's centre in view pixels.
  EXPECT_EQ(view_plane_to_world(plane, {10.0F + 640.0F + 10.0F, 20.0F + 480.0F - 6.0F}),
            (sim::FixedPair{106 * kPixel, 47 * kPixel}));

  struct Case {
    std::int32_t low;
    std::int32_t high;
    float scale;
    std::optional<sim::FixedPair> expected;
  };
  const Case cases[] = {
      {1, 2, 2.0F, sim::FixedPair{104 * kPixel, 50 * kPixel - kPixel * 3 / 2}},  // zoom 2 halves the offset
      {3, 3, 2.0F, std::nullopt},                                                // zero denominator
      {4, 3, 2.0F, std::nullopt},                                                // inverted zoom
      {0, 0, 2.0F, std::nullopt},                                                // a zoom of 0
      {0, 7, 0.0F, std::nullopt},                                                // no points per pixel
  };
  for (const Case& c : cases) {
    ZoomViewTransform t = plane;
    t.zoom_low = c.low;
    t.zoom_high = c.high;
    t.scale = c.scale;
    EXPECT_EQ(view_plane_to_world(t, {10.0F + 640.0F + 12.0F, 20.0F + 480.0F - 6.0F}), c.expected)
        << c.low << " " << c.high << " " << c.scale;
  }
  // An offset too large for 16.16 names no point.
  EXPECT_EQ(view_plane_to_world(plane, {1.0e7F, 0.0F}), std::nullopt);
}

TEST(PointerMappings, TheViewRectangleIncludesItsEdgesAndTheTerrainExcludesItsFarEdge) {
  const CameraView camera = one_to_one_camera();
  const ui::Rect view{{10.0F, 20.0F}, {650.0F, 500.0F}};
  EXPECT_EQ(view_point_to_world(camera, view, {650.0F, 500.0F}),
            (sim::FixedPair{640 * kPixel, 480 * kPixel}));
  EXPECT_EQ(view_point_to_world(camera, view, {10.0F, 20.0F}), (sim::FixedPair{0, 0}));
  EXPECT_EQ(view_point_to_world(camera, view, {650.5F, 30.0F}), std::nullopt);
  EXPECT_EQ(view_point_to_world(camera, view, {10.25F, 20.5F}), (sim::FixedPair{kPixel / 4, kPixel / 2}));
  EXPECT_EQ(view_point_to_world_in_bounds(camera, view, {650.0F, 30.0F}, 640, 480), std::nullopt);
  EXPECT_EQ(view_point_to_world_in_bounds(camera, view, {649.0F, 30.0F}, 640, 480),
            (sim::FixedPair{639 * kPixel, 10 * kPixel}));
  EXPECT_EQ(view_point_to_world_in_bounds(camera, view, {20.0F, 30.0F}, 0, 480), std::nullopt);
}

TEST(PointerMappings, StrictClampClampsAndRefusesAnEmptyRange) {
  EXPECT_EQ(strict_clamp(-5, 0, 10), 0);
  EXPECT_EQ(strict_clamp(15, 0, 10), 10);
  EXPECT_EQ(strict_clamp(7, 0, 10), 7);
  EXPECT_DEATH(static_cast<void>(strict_clamp(0, 1, 0)), "");
}

TEST_F(PointerTargeting, AClickOnTheLandscapeResolvesAndTakesTheTarget) {
  resolver.answer = sim::FixedPair{300 * kPixel, 120 * kPixel};
  const ChosenTarget chosen = click_world(301.0F, 121.0F);
  EXPECT_EQ(chosen, (ChosenTarget{1, 300 * kPixel, 120 * kPixel}));
  ASSERT_EQ(resolver.calls.size(), 1u);
  EXPECT_EQ(resolver.calls[0], (targeting_test::ResolverCall{301 * kPixel, 121 * kPixel, false, false}));
  EXPECT_EQ(state.target_x, 300);
  EXPECT_EQ(state.target_y, 120);
  EXPECT_FALSE(state.choose_on_map);
  EXPECT_FALSE(state.awaiting_target);
}

TEST_F(PointerTargeting, AClickOnTheViewsFarEdgeIsInsideTheViewButOutsideTheTerrain) {
  resolver.answer = sim::FixedPair{0, 0};
  // Homing weapons need a point inside the terrain: the far edge is outside it.
  EXPECT_FALSE(click_world(640.0F, 480.0F).present());
  EXPECT_TRUE(resolver.calls.empty());
  // The Girder takes any point of the view, the far edge included.
  state.weapon_id = kGirderWeapon;
  EXPECT_TRUE(click_world(640.0F, 480.0F).present());
  ASSERT_EQ(resolver.calls.size(), 1u);
  EXPECT_EQ(resolver.calls[0], (targeting_test::ResolverCall{640 * kPixel, 480 * kPixel, false, true}));
}

TEST_F(PointerTargeting, TheTeleportIsPulledIntoItsBandAndOtherWeaponsOutsideTheTerrainChooseNothing) {
  // A view plane at zoom 1 over the viewport whose centre shows the world's (320, 0): the view's top
  // shows world row -240, so a click reaches above the terrain.
  ZoomViewTransform plane;
  plane.centre_x = 320 * kPixel;
  plane.centre_y = 0;
  plane.zoom_low = 0;
  plane.zoom_high = 1;
  plane.view_width = 640;
  plane.view_height = 480;
  plane.origin_x = view.response.rect.min.x;
  plane.origin_y = view.response.rect.min.y;
  transform = plane;
  resolver.answer = sim::FixedPair{632 * kPixel, -256 * kPixel};

  // The Teleport without a roof: x 640 is pulled to 632 and y -200 stays, since the band reaches
  // 256 pixels above the terrain.
  state.weapon_id = kTeleportWeapon;
  ChosenTarget chosen = click_world(640.0F, 40.0F);  // world (640, -200)
  ASSERT_EQ(resolver.calls.size(), 1u);
  EXPECT_EQ(resolver.calls[0], (targeting_test::ResolverCall{632 * kPixel, -200 * kPixel, true, false}));
  EXPECT_TRUE(chosen.present());
  EXPECT_EQ(state.target_x, 632);
  EXPECT_EQ(state.target_y, 0);  // a target above the terrain is stored at row 0

  // Below a roof the band starts at row 0.
  engine.roof = true;
  state.choose_on_map = true;
  state.awaiting_target = true;
  chosen = click_world(640.0F, 40.0F);
  ASSERT_EQ(resolver.calls.size(), 2u);
  EXPECT_EQ(resolver.calls[1].y, 0);

  // A homing weapon's point above the terrain chooses nothing.
  state.weapon_id = kHomingMissileWeapon;
  state.choose_on_map = true;
  EXPECT_FALSE(click_world(100.0F, 40.0F).present());
  EXPECT_EQ(resolver.calls.size(), 2u);

  // Pulled far above: y -300 becomes -256.
  transform->centre_y = -60 * kPixel;  // the view's top shows world y -300
  state.weapon_id = kTeleportWeapon;
  engine.roof = false;
  chosen = click_world(100.0F, 0.0F);
  ASSERT_EQ(resolver.calls.size(), 3u);
  EXPECT_EQ(resolver.calls[2], (targeting_test::ResolverCall{100 * kPixel, -256 * kPixel, true, false}));
}

TEST_F(PointerTargeting, ClicksNeedAvailabilityAChoiceModeAndTheFramesClaim) {
  resolver.answer = sim::FixedPair{1 * kPixel, 1 * kPixel};
  state.targeting_available = false;
  EXPECT_FALSE(click_world(10.0F, 10.0F).present());
  state.targeting_available = true;
  state.choose_on_map = false;
  EXPECT_FALSE(click_world(10.0F, 10.0F).present());
  EXPECT_TRUE(resolver.calls.empty());

  // Choosing on the map with the toggle works whether or not a target is awaited.
  state.choose_on_map = true;
  state.awaiting_target = false;
  EXPECT_TRUE(click_world(10.0F, 10.0F).present());

  // A change the panel claimed in the same frame wins.
  state.choose_on_map = true;
  panel_claims_first = true;
  EXPECT_FALSE(click_world(10.0F, 10.0F).present());
  EXPECT_EQ(resolver.calls.size(), 1u);

  // A refusal leaves its sentence for the runtime and chooses nothing.
  panel_claims_first = false;
  resolver.answer.reset();
  EXPECT_FALSE(click_world(10.0F, 10.0F).present());
  EXPECT_EQ(state.pending_refusal, resolver.refusal_text);
  EXPECT_TRUE(state.choose_on_map);
}

TEST_F(PointerTargeting, AnImmersiveClickAfterTheTargetWasTakenOnlyRecordsTheWeapon) {
  resolver.answer = sim::FixedPair{1 * kPixel, 1 * kPixel};
  state.choose_on_map = false;
  state.immersive = true;
  state.awaiting_target = false;
  EXPECT_FALSE(click_world(10.0F, 10.0F).present());
  EXPECT_TRUE(resolver.calls.empty());
  EXPECT_EQ(state.pointer_weapon_known, 1);
  EXPECT_EQ(state.pointer_weapon_id, kHomingMissileWeapon);

  // Each condition on the tumbet keeps the weapon unrecorded.
  const std::function<void()> breaks[] = {
      [&] { engine.targeting.turn_active = false; },    [&] { engine.targeting.slots[0].occupied = false; },
      [&] { engine.slots[0].health_positive = false; }, [&] { engine.slots[0].blocking_word = 1; },
      [&] { engine.slots[0].action_word = 0; },         [&] { state.weapon_id = 0; },
  };
  for (const auto& breaking : breaks) {
    const PointerTargetingFacts kept = engine;
    const TargetingState before = state;
    state.pointer_weapon_known = 0;
    state.pointer_weapon_id = 0;
    breaking();
    static_cast<void>(click_world(10.0F, 10.0F));
    EXPECT_EQ(state.pointer_weapon_known, 0);
    engine = kept;
    state = before;
  }

  // While a target is awaited the immersive click takes it.
  state.awaiting_target = true;
  EXPECT_TRUE(click_world(10.0F, 10.0F).present());
}

TEST_F(PointerTargeting, ThePointersDirectionBecomesAimStepsAndATurn) {
  const ui::Vec2 tumbet = screen(100.0F, 200.0F);
  struct Case {
    ui::Vec2 offset;
    std::int32_t current;
    std::int32_t steps;
    std::int8_t turn;
  };
  // Straight above 65536, level 32768, straight below 0; 9 pixels behind a tumbet facing right
  // asks to turn, 8 do not.
  const Case cases[] = {
      {{0.0F, -50.0F}, 0, 128, 0},         {{50.0F, 0.0F}, 0, 64, 0},     {{0.0F, 50.0F}, 0, 0, 0},
      {{50.0F, 0.0F}, 32768 - 1000, 1, 0}, {{-9.0F, 0.0F}, 32768, 0, -1}, {{-8.0F, 0.0F}, 32768, 0, 0},
      {{0.0F, -50.0F}, 65536 + 511, 0, 0},
  };
  for (const Case& c : cases) {
    const PointerAimInput input = aim_at({tumbet.x + c.offset.x, tumbet.y + c.offset.y}, true, c.current);
    EXPECT_EQ(input.aiming, 1);
    EXPECT_TRUE(input.pointer_over_view);
    EXPECT_EQ(input.aim_steps, c.steps) << c.offset.x << "," << c.offset.y;
    EXPECT_EQ(input.turn, c.turn) << c.offset.x << "," << c.offset.y;
  }
  // Facing left, the pointer is behind on the right.
  engine.slots[0].facing = -1;
  EXPECT_EQ(aim_at({tumbet.x + 9.0F, tumbet.y}).turn, 1);
  EXPECT_EQ(aim_at({tumbet.x - 9.0F, tumbet.y}).turn, 0);

  // The weapon's aim domain snaps the aim: 40 right and 43 up is 49906, snapped to 49152.
  engine.aim_domain = &snap_to_1024;
  EXPECT_EQ(aim_at({tumbet.x + 40.0F, tumbet.y - 43.0F}, true, 0).aim_steps, 49152 / 512);
  // Without a selected weapon the angle is used as it is.
  engine.targeting.slots[0].weapon_selected = false;
  EXPECT_EQ(aim_at({tumbet.x + 40.0F, tumbet.y - 43.0F}, true, 0).aim_steps, 49906 / 512);
}

TEST_F(PointerTargeting, NoAimWithoutThePointerOverTheViewAnAimingTumbetOrATurn) {
  const ui::Vec2 above = screen(100.0F, 100.0F);
  PointerAimInput input = aim_at({700.0F, 590.0F});  // outside the viewport
  EXPECT_FALSE(input.pointer_over_view);
  EXPECT_EQ(input.aiming, 0);
  input = aim_at(above, false);
  EXPECT_TRUE(input.pointer_over_view);
  EXPECT_EQ(input.aiming, 0);
  EXPECT_EQ(input.aim_steps, 0);
  engine.targeting.turn_active = false;
  EXPECT_EQ(aim_at(above).aiming, 0);
  engine.targeting.turn_active = true;
  engine.targeting.slots[0].occupied = false;
  EXPECT_EQ(aim_at(above).aiming, 0);
}

TEST_F(PointerTargeting, TheAimReportsTheMapTargetTheManualSelectionAndMode120) {
  const ui::Vec2 point = screen(10.0F, 10.0F);
  engine.selection_mode = kManualSelectionMode;
  engine.manual_selection_present = true;
  PointerAimInput input = aim_at(point);
  EXPECT_TRUE(input.awaiting_map_target);
  EXPECT_TRUE(input.manual_selection_ready);
  EXPECT_FALSE(input.mode_120);

  const std::function<void()> breaks[] = {
      [&] { engine.targeting.turn_phase = 2; },
      [&] { engine.slots[0].health_positive = false; },
      [&] { engine.selection_mode = 1; },
      [&] { engine.manual_selection_locked = true; },
      [&] { engine.slots[0].blocking_word = 3; },
      [&] { engine.manual_selection_present = false; },
      [&] { engine.targeting.turn_active = false; },
  };
  for (const auto& breaking : breaks) {
    const PointerTargetingFacts kept = engine;
    breaking();
    EXPECT_FALSE(aim_at(point).manual_selection_ready);
    engine = kept;
  }

  engine.targeting.slots[0].movement_mode = kPointerMode120;
  EXPECT_TRUE(aim_at(point).mode_120);
  state.awaiting_target = false;
  EXPECT_FALSE(aim_at(point).awaiting_map_target);
}

TEST_F(PointerTargeting, TheHoverPointFollowsThePointerWithinTheWeaponsBand) {
  // Off the view the preview starts 32 pixels above the tumbet.
  EXPECT_EQ(hover_at({700.0F, 590.0F}), (sim::FixedPair{100 * kPixel, 168 * kPixel}));
  // Over the view it is the pointer's point, kept 8 pixels from the right and 24 from the bottom.
  EXPECT_EQ(hover_at(screen(300.0F, 100.0F)), (sim::FixedPair{300 * kPixel, 100 * kPixel}));
  EXPECT_EQ(hover_at(screen(639.0F, 470.0F)), (sim::FixedPair{632 * kPixel, 456 * kPixel}));
  // The Girder keeps its rectangle, centred on the point, inside the world.
  state.weapon_id = kGirderWeapon;
  std::array<GirderImageExtent, kGirderVariantCount> girders{};
  girders[5] = GirderImageExtent{60, 20};
  engine.targeting.girder_images = girders;
  engine.targeting.slots[0].girder_variant = 5;
  EXPECT_EQ(hover_at(screen(5.0F, 100.0F)), sim::clamp_to_world_rect(5 * kPixel, 100 * kPixel, 60, 20));
  engine.targeting.slots[0].girder_variant = 18;
  EXPECT_EQ(hover_at(screen(5.0F, 100.0F)), std::nullopt);
  engine.targeting.slots[0].girder_variant = 5;
  engine.targeting.girder_images.reset();
  EXPECT_EQ(hover_at(screen(5.0F, 100.0F)), std::nullopt);
}

TEST_F(PointerTargeting, TheHoverPointNeedsAnAwaitedMapTargetAndAnActiveTumbet) {
  const ui::Vec2 point = screen(300.0F, 100.0F);
  state.awaiting_target = false;
  EXPECT_EQ(hover_at(point), std::nullopt);
  state.awaiting_target = true;
  state.choose_on_map = false;
  EXPECT_EQ(hover_at(point), std::nullopt);
  state.immersive = true;
  EXPECT_TRUE(hover_at(point).has_value());
  engine.targeting.turn_active = false;
  EXPECT_EQ(hover_at(point), std::nullopt);
  engine.targeting.turn_active = true;
  engine.targeting.slots[0].occupied = false;
  EXPECT_EQ(hover_at(point), std::nullopt);
}

// Accepts every target where it was asked for.
class EchoResolver final : public TargetResolver {
 public:
  std::optional<sim::FixedPair> resolve_target(std::optional<std::string>&, std::int32_t x, std::int32_t y,
                                               bool, bool) const override {
    return sim::FixedPair{x, y};
  }
};

// The targeting panel above the world view and the map click after it, as the frame runs them.
class PointerVersusKeys : public ::testing::Test {
 protected:
  PointerVersusKeys() {
    engine.targeting = facts_with_weapon(1, 1, targeting_test::kHomingMissileIndex);
    engine.slots[0].position = {960 * kPixel, 400 * kPixel};
    engine.slots[0].health_positive = true;
    engine.slots[0].action_word = 1;
    set_camera_zoom(camera, 1.0);
    focus_camera_on_point(camera, {960.0, 348.0});
  }

  PointerTargetingFacts engine;
  TargetingState state;
  EchoResolver resolver;
  CameraView camera = new_camera_view(1920, 696, kViewWidth, kViewHeight, 1.0);
  MatchViewport view;
  ChosenTarget chosen;

  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) {
        chosen = present_target_choice(ui, state, TargetChoiceInput{engine.targeting, resolver, true});
        auto [rect, response] = ui::allocate_sized_response(ui, kViewWidth, kViewHeight, kViewSense);
        view = MatchViewport{response, ui::response_has_focus(response)};
        const ChosenTarget clicked =
            apply_map_target_click(state, view, camera, engine, resolver, std::nullopt);
        if (clicked.present()) chosen = clicked;
      },
      {1600.0F, 1400.0F}};

  // Gives the control the keyboard focus through its accessibility action, then presses Enter.
  void press_with_keys(std::string_view name) {
    std::optional<ui::WidgetId> id;
    for (const auto& [node_id, node] : harness.tree().nodes) {
      if (node.role != ui::Role::Label && ui_testkit::node_name(node) == name) id = node_id;
    }
    ASSERT_TRUE(id.has_value()) << name;
    harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionFocus));
    harness.frame();
    harness.key(ui::Key::Enter);
    harness.frame();
  }
};

TEST_F(PointerVersusKeys, TheSameTargetIsReachedByAClickOnTheMapAndByTheKeys) {
  harness.frames(2);
  ASSERT_TRUE(state.targeting_available);

  // By the keys: one nudge right and one up from the world's centre, then the world target.
  press_with_keys(kTargetRightText);
  press_with_keys(kTargetUpText);
  press_with_keys(kUseWorldTargetText);
  const ChosenTarget by_keys = chosen;
  ASSERT_TRUE(by_keys.present());
  EXPECT_EQ(by_keys, (ChosenTarget{1, (960 + kTargetNudge) * kPixel, (348 - kTargetNudge) * kPixel}));

  // By the pointer: choose on the map, then click the landscape at the same world point.
  harness.frame();
  const ui::AccessNode* toggle = targeting_test::control_node(harness, kChooseOnMapText);
  ASSERT_NE(toggle, nullptr);
  const auto& b = *toggle->bounds;
  harness.click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
  harness.frame();
  ASSERT_TRUE(state.choose_on_map);
  const CameraTransform t = camera_view_transform(camera);
  const ui::Vec2 point{view.response.rect.min.x + static_cast<float>(t.origin_x) + 960.0F + kTargetNudge,
                       view.response.rect.min.y + static_cast<float>(t.origin_y) + 348.0F - kTargetNudge};
  harness.click_at(point);
  harness.frame();
  EXPECT_EQ(chosen, by_keys);
  EXPECT_FALSE(state.choose_on_map);
}

}  // namespace
}  // namespace zk::presentation::pointer_targeting_test
