// The target cursor: when a target shows, where the ring and cross land, the girder footprint, the
// view plane's failure, and targets far outside the world.
#include "zk/presentation/target_cursor.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>
#include <vector>

#include "targeting_test_support.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation::target_cursor_test {
namespace {

using targeting_test::facts_with_weapon;
using targeting_test::kPixel;

// Team 1's first tumbet aims the weapon at (x, y).
TargetingEngineFacts aimed(std::uint64_t weapon, sim::FixedPair target) {
  // Team 1, member 1 is slot 0, which is why the tests below edit slots[0] directly.
  TargetingEngineFacts facts = facts_with_weapon(1, 1, weapon);
  facts.slots[0].target_flags = 1;
  facts.slots[0].target = target;
  return facts;
}

// The shapes painted by one frame of `paint`.
std::vector<ui::Shape> painted(const std::function<void(const ui::Painter&)>& paint) {
  // A new harness for each call, so no shapes or widget memory carry over between calls. The
  // callback is captured by reference, which holds because the harness ends with this function.
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    paint(ui::layer_painter(ui.context(), ui::LayerId{ui::widget_id_from_key("target-cursor-test"), 1}));
  });
  std::vector<ui::Shape> shapes;
  // Keeps the paint order and drops the clip rectangles. The tests pick shapes by index, so a
  // change in paint order changes what they read.
  for (const ui::ClippedShape& s : harness.frame().shapes) shapes.push_back(s.shape);
  return shapes;
}

std::vector<ui::Shape> cursor_shapes(const TargetingEngineFacts& facts, float ox, float oy, float scale,
                                     const std::optional<ViewPlane>& plane = {}) {
  return painted([&](const ui::Painter& painter) {
    // Painting must succeed even when nothing shows, so an empty list means a hidden cursor and
    // not an error.
    EXPECT_TRUE(paint_target_cursor(painter, facts, ox, oy, scale, plane).has_value());
  });
}

// The first check proves that the base facts do show a target. Without it, the hidden cases could
// pass for a reason other than the one change they make.
TEST(TargetCursor, CurrentTargetNeedsAnAimingTumbetWithATargetedWeaponInTheActivePhase) {
  const sim::FixedPair at{10 * kPixel, 20 * kPixel};
  EXPECT_EQ(current_world_target(aimed(targeting_test::kTeleportIndex, at)), at);
  struct Case {
    const char* what;
    std::function<void(TargetingEngineFacts&)> change;
  };
  // The flags value 2 counts as no target, so being nonzero is not enough. Team 0 and member 9
  // name no slot, and must hide the cursor without a slot being read.
  const std::vector<Case> hidden{
      {"no turn", [](auto& f) { f.turn_active = false; }},
      {"retreat phase", [](auto& f) { f.turn_phase = 2; }},
      {"no target", [](auto& f) { f.slots[0].target_flags = 2; }},
      {"no weapon", [](auto& f) { f.slots[0].weapon_selected = false; }},
      {"vacant slot", [](auto& f) { f.slots[0].occupied = false; }},
      {"untargeted weapon", [](auto& f) { f.slots[0].weapon_index = targeting_test::kPlainWeapon; }},
      {"walking (mode 100)", [](auto& f) { f.slots[0].movement_mode = 100; }},
      {"charging (mode 104)", [](auto& f) { f.slots[0].movement_mode = 104; }},
      {"suppressed", [](auto& f) { f.slots[0].target_suppressed = true; }},
      {"team 0", [](auto& f) { f.team = 0; }},
      {"member 9", [](auto& f) { f.member = 9; }},
  };
  for (const Case& c : hidden) {
    // Starts again from facts that show a target, so one case's change cannot hide the next.
    TargetingEngineFacts facts = aimed(targeting_test::kTeleportIndex, at);
    c.change(facts);
    EXPECT_FALSE(current_world_target(facts).has_value()) << c.what;
    // The painter must agree with the query: no target means no shapes at all.
    EXPECT_TRUE(cursor_shapes(facts, 0, 0, 1).empty()) << c.what;
  }
  // The air strike is used here, so modes 101 and 102 are accepted with a second targeted weapon
  // as well.
  for (std::uint32_t mode : {101u, 102u}) {
    TargetingEngineFacts facts = aimed(targeting_test::kAirStrikeIndex, at);
    facts.slots[0].movement_mode = mode;
    EXPECT_EQ(current_world_target(facts), at) << mode;
  }
}

TEST(TargetCursor, TeleportShowsRingAndCrossAtTheTargetsScreenPoint) {
  const auto shapes =
      cursor_shapes(aimed(targeting_test::kTeleportIndex, {10 * kPixel + 0x8000, 20 * kPixel}), 100, 50, 2);
  // The ring and the two strokes of the cross, in that order.
  ASSERT_EQ(shapes.size(), 3u);
  const auto& ring = std::get<ui::CircleShape>(shapes[0].value);
  // The half pixel is kept on this path: x = 10.5 x 2 + 100 = 121 and y = 20 x 2 + 50 = 90. A
  // whole-pixel target would land on 120.
  EXPECT_EQ(ring.center, (ui::Vec2{121, 90}));
  EXPECT_EQ(ring.radius, 6.0F);
  EXPECT_EQ(ring.stroke, (ui::Stroke{2.0F, ui::Color32::rgba(255, 255, 0, 255)}));
  EXPECT_EQ(ring.fill, ui::Color32{});
  const auto& across = std::get<ui::LineSegmentShape>(shapes[1].value);
  // The cross reaches 10 screen units to either side of the ring's centre, from 111 to 131, and so
  // passes beyond the ring's radius of 6.
  EXPECT_EQ(across.points[0], (ui::Vec2{111, 90}));
  EXPECT_EQ(across.points[1], (ui::Vec2{131, 90}));
  const auto& down = std::get<ui::LineSegmentShape>(shapes[2].value);
  EXPECT_EQ(down.points[0], (ui::Vec2{121, 80}));
  EXPECT_EQ(down.points[1], (ui::Vec2{121, 100}));
}

TEST(TargetCursor, GirderAddsItsFootprintCentredOnTheTarget) {
  TargetingEngineFacts facts = aimed(targeting_test::kGirderIndex, {100 * kPixel + 0x4000, 50 * kPixel});
  // 17 is the last valid variant, so this also covers the upper end of the image table.
  facts.slots[0].girder_variant = 17;
  std::array<GirderImageExtent, kGirderVariantCount> sizes{};
  sizes[17] = {69, 21};
  facts.girder_images = sizes;
  auto shapes = cursor_shapes(facts, 10, 20, 2);
  // The footprint is painted before the ring and cross, which moves the ring to index 1.
  ASSERT_EQ(shapes.size(), 4u);
  const auto& outline = std::get<ui::RectShape>(shapes[0].value);
  // Left = (100 - 34) x 2 + 10, top = (50 - 10) x 2 + 20; the size scales with the view.
  EXPECT_EQ(outline.rect, (ui::Rect{{142, 100}, {280, 142}}));
  EXPECT_EQ(outline.fill, ui::Color32{});
  EXPECT_EQ(outline.stroke.width, 2.0F);
  // The ring keeps the quarter pixel, 100.25 x 2 + 10 = 210.5, while the outline starts from the
  // whole pixel 100.
  EXPECT_EQ(std::get<ui::CircleShape>(shapes[1].value).center, (ui::Vec2{210.5F, 120}));

  // Without the bank, or with a variant outside 0..17, only the footprint goes.
  facts.girder_images.reset();
  EXPECT_EQ(cursor_shapes(facts, 10, 20, 2).size(), 3u);
  facts.girder_images = sizes;
  facts.slots[0].girder_variant = 18;
  EXPECT_EQ(cursor_shapes(facts, 10, 20, 2).size(), 3u);
}

TEST(TargetCursor, ViewPlaneProjectsTheWholePixelTargetAndItsFailureDrawsNothing) {
  const TargetingEngineFacts facts =
      aimed(targeting_test::kTeleportIndex, {10 * kPixel + 0x8000, 20 * kPixel});
  // d / (d - n) = 2 around the origin (0, 0): the whole pixel (10, 20) lands on (20, 40).
  auto shapes = cursor_shapes(facts, 0, 0, 1, ViewPlane{0, 0, 50, 100});
  ASSERT_EQ(shapes.size(), 3u);
  // Had the fraction been kept as it is without a plane, 10.5 would land on 21.
  EXPECT_EQ(std::get<ui::CircleShape>(shapes[0].value).center, (ui::Vec2{20, 40}));

  const auto failed = painted([&](const ui::Painter& painter) {
    // Here d and n are both 100, so d - n is zero and there is no projection. The call reports an
    // error and must do so before it paints anything.
    const auto result = paint_target_cursor(painter, facts, 0, 0, 1, ViewPlane{0, 0, 100, 100});
    // A fatal assertion leaves only this lambda, so the empty check after it still runs.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "The normal world view plane is ineligible.");
  });
  EXPECT_TRUE(failed.empty());
}

TEST(TargetCursor, TargetsFarOutsideTheWorldDrawWithoutHarm) {
  // The extremes of the fixed-point range, about 32768 pixels right and 32768 pixels up. At scale
  // 8 the ring lands near x = 257000 and y = -257000, well past the limits checked below.
  TargetingEngineFacts facts = aimed(targeting_test::kGirderIndex, {INT32_MAX, INT32_MIN});
  std::array<GirderImageExtent, kGirderVariantCount> sizes{};
  // Gives all variants an image, so the footprint is drawn whichever valid variant the slot holds,
  // and its arithmetic meets the extreme values too.
  sizes.fill({69, 21});
  facts.girder_images = sizes;
  const auto shapes = cursor_shapes(facts, -5000, 5000, 8);
  ASSERT_EQ(shapes.size(), 4u);
  const auto& ring = std::get<ui::CircleShape>(shapes[1].value);
  EXPECT_GT(ring.center.x, 100000.0F);
  EXPECT_LT(ring.center.y, -100000.0F);
}

}  // namespace
}  // namespace zk::presentation::target_cursor_test
