// The menu's shape primitives: outline generators, the fringed polygon fill, the soft shadow, the
// closed stroke and the paper card, read back from a frame's paint list.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <variant>
#include <vector>

#include "zk/menu/menu_paint.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

// The card is 200 × 100 with its centre at (110, 70). The expected numbers in the tests below are
// worked out from these sizes.
constexpr Rect kCard{{10.0F, 20.0F}, {210.0F, 120.0F}};

// The shapes one frame of `paint` leaves in the paint list.
std::vector<ui::Shape> painted(const std::function<void(const ui::Painter&)>& paint) {
  // The harness lives just for this call, so the shapes are copied out of its frame before it
  // goes. The clip rectangles are dropped.
  ui_testkit::UiHarness harness([&](ui::Ui& ui) { paint(ui.painter()); });
  std::vector<ui::Shape> shapes;
  for (const ui::ClippedShape& clipped : harness.frame().shapes) shapes.push_back(clipped.shape);
  return shapes;
}

// Throws when the shape is not a mesh, so a wrong kind of shape fails the test. The reference is
// into the shape's own mesh, so the shape has to stay alive while it is used.
const ui::Mesh& mesh_of(const ui::Shape& shape) {
  return *std::get<ui::MeshShape>(shape.value).mesh;
}

TEST(MenuOutlines, RoundedRectanglesUseBetweenOneAndTwelveSegmentsPerCorner) {
  struct Case {
    float radius;
    std::size_t points;
  };
  // k = ceil(r / 2) clamped to 1..12, and 4 (k + 1) points.
  for (const Case c : {Case{0.0F, 8}, Case{1.0F, 8}, Case{5.0F, 16}, Case{30.0F, 52}}) {
    // Radius 0 gives ceil(0) = 0, raised to 1 segment and 8 points; radius 5 gives ceil(2.5) = 3
    // and 16 points; radius 30 gives 15, cut to 12, and 52 points. The rectangle is 80 high, so a
    // radius of 30 is not shortened first.
    EXPECT_EQ(rounded_rect_points(Rect{{0.0F, 0.0F}, {100.0F, 80.0F}}, c.radius).size(), c.points)
        << c.radius;
  }
}

TEST(MenuOutlines, ARadiusOfZeroRepeatsEachCornerAndALargeOneMakesAStadium) {
  const std::vector<Vec2> square = rounded_rect_points(kCard, 0.0F);
  ASSERT_EQ(square.size(), 8U);
  // One segment per corner means two points per corner, and with radius 0 both fall on the corner
  // itself. Corner n is at the indices 2n and 2n + 1, so index 0 is the top left and index 4 the
  // bottom right.
  for (std::size_t corner = 0; corner < 4; ++corner) {
    EXPECT_NEAR(square[2 * corner].x, square[2 * corner + 1].x, 1e-4F);
    EXPECT_NEAR(square[2 * corner].y, square[2 * corner + 1].y, 1e-4F);
  }
  EXPECT_NEAR(square[0].x, kCard.min.x, 1e-4F);
  EXPECT_NEAR(square[0].y, kCard.min.y, 1e-4F);
  EXPECT_NEAR(square[4].x, kCard.max.x, 1e-4F);
  EXPECT_NEAR(square[4].y, kCard.max.y, 1e-4F);

  // The radius is cut to half the height (50): the left end is a half circle around (60, 70).
  const std::vector<Vec2> stadium = rounded_rect_points(kCard, 500.0F);
  ASSERT_EQ(stadium.size(), 52U);
  // Each corner has 12 segments and 13 points. The first corner therefore runs from index 0, the
  // left end at mid-height, to index 12 at the top, above the half circle's centre.
  EXPECT_NEAR(stadium.front().x, 10.0F, 1e-3F);
  EXPECT_NEAR(stadium.front().y, 70.0F, 1e-3F);
  EXPECT_NEAR(stadium[12].x, 60.0F, 1e-3F);
  EXPECT_NEAR(stadium[12].y, 20.0F, 1e-3F);
  for (const Vec2 p : stadium) {
    EXPECT_GE(p.x, kCard.min.x - 1e-3F);
    EXPECT_LE(p.y, kCard.max.y + 1e-3F);
  }
}

TEST(MenuOutlines, TheRoughOutlineIsTheSameForTheSameSeedAndKeepsItsCountForAnother) {
  const std::vector<Vec2> first = rough_outline_points(kCard, 20.0F, 5.0F, 5);
  const std::vector<Vec2> again = rough_outline_points(kCard, 20.0F, 5.0F, 5);
  const std::vector<Vec2> other = rough_outline_points(kCard, 20.0F, 5.0F, 6);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, again);
  // The seed moves the points but does not change how many there are, so both outlines have the
  // same length and differ in their positions.
  ASSERT_EQ(first.size(), other.size());
  EXPECT_NE(first, other);
  // Each point moves at most the amplitude from the smooth outline's resampling.
  const Vec2 c = kCard.center();
  for (const Vec2 p : first) {
    // Half the card's width plus the amplitude gives 100 + 5 = 105 points as the limit, and 50 + 5
    // = 55 vertically.
    EXPECT_LE(std::fabs(p.x - c.x), kCard.width() / 2.0F + 5.0F + 1e-3F);
    EXPECT_LE(std::fabs(p.y - c.y), kCard.height() / 2.0F + 5.0F + 1e-3F);
  }
  // The resampling step is max(1.6 amplitude, 3): a smaller amplitude samples more points.
  EXPECT_GT(rough_outline_points(kCard, 20.0F, 1.0F, 5).size(), first.size());
}

TEST(MenuFills, GradientsRoundTheirChannelsAndNeverDivideByLessThanOne) {
  const Color32 top = Color32::rgba(0, 0, 0, 0);
  const Color32 bottom = Color32::rgba(255, 100, 11, 255);
  const Rect tall{{0.0F, 0.0F}, {10.0F, 10.0F}};
  // Halfway down t is 0.5: 255 gives 127.5, rounded to 128, and 11 gives 5.5, rounded to 6. Alpha
  // is blended like the colour channels.
  EXPECT_EQ(menu_fill_at(VerticalGradientFill{top, bottom}, {5.0F, 5.0F}, tall).color,
            Color32::rgba(128, 50, 6, 128));
  // 0.5 points tall: t = 0.25 / 1, not 0.25 / 0.5.
  const Rect flat{{0.0F, 0.0F}, {10.0F, 0.5F}};
  // With t = 0.25 the channels are 63.75, 25 and 2.75, rounded to 64, 25 and 3. Dividing by the
  // real height would give t = 0.5 and the colours of the case above.
  EXPECT_EQ(menu_fill_at(VerticalGradientFill{top, bottom}, {0.0F, 0.25F}, flat).color,
            Color32::rgba(64, 25, 3, 64));
  // The point lies at twice the width, so t is held at 1 and the end colour comes back unchanged.
  EXPECT_EQ(menu_fill_at(HorizontalGradientFill{top, bottom}, {20.0F, 0.0F}, tall).color, bottom);
  const FillSample textured = menu_fill_at(
      TextureFill{
          ui::TextureId{1, 2}, Rect{{10.0F, 10.0F}, {30.0F, 20.0F}}, {{0.0F, 0.0F}, {1.0F, 0.5F}}, bottom},
      {20.0F, 15.0F}, tall);
  EXPECT_EQ(textured.color, bottom);
  // The point is the middle of the texture's own rectangle, so it maps to the middle of the uv
  // range: 0.5 of 1 and 0.5 of 0.5. The shape's bounds play no part; the point is outside them.
  EXPECT_FLOAT_EQ(textured.uv.x, 0.5F);
  EXPECT_FLOAT_EQ(textured.uv.y, 0.25F);
}

TEST(MenuFills, APolygonFillIsOneMeshWithAFanAndATransparentFringe) {
  const Color32 red = Color32::rgba(200, 10, 10, 255);
  const std::vector<Vec2> square{{0.0F, 0.0F}, {10.0F, 0.0F}, {10.0F, 10.0F}, {0.0F, 10.0F}};
  const std::vector<ui::Shape> shapes = painted([&](const ui::Painter& p) {
    fill_convex_polygon(p, square, SolidFill{red});
    fill_convex_polygon(p, std::span(square).first(2), SolidFill{red});
  });
  // The second call has two points, which enclose no area, and adds no shape.
  ASSERT_EQ(shapes.size(), 1U);
  const ui::Mesh& mesh = mesh_of(shapes[0]);
  // One centre, four inner and four outer vertices make 9. Each of the four edges adds a body
  // triangle and a fringe quad, 3 + 6 indices, which makes 36.
  ASSERT_EQ(mesh.vertices.size(), 9U);
  ASSERT_EQ(mesh.indices.size(), 36U);
  EXPECT_EQ(mesh.vertices[0].pos, (Vec2{5.0F, 5.0F}));
  EXPECT_EQ(mesh.vertices[0].color, red);
  // The inner ring sits half a point inside each corner, the outer ring half a point outside.
  const float half_diagonal = 0.5F / std::sqrt(2.0F);
  EXPECT_NEAR(mesh.vertices[1].pos.x, half_diagonal, 1e-5F);
  EXPECT_NEAR(mesh.vertices[5].pos.x, -half_diagonal, 1e-5F);
  EXPECT_EQ(mesh.vertices[1].color, red);
  // The fringe keeps the fill's red, green and blue and drops alpha alone, so the edge fades
  // without shifting towards black.
  EXPECT_EQ(mesh.vertices[5].color, Color32::rgba(200, 10, 10, 0));
  // The last body triangle wraps to the first inner vertex, and so does its fringe quad.
  const std::vector<std::uint32_t> last(mesh.indices.end() - 9, mesh.indices.end());
  EXPECT_EQ(last, (std::vector<std::uint32_t>{0, 4, 1, 4, 8, 5, 4, 5, 1}));
}

TEST(MenuFills, TheSoftShadowFeathersFromHalfAWidthInsideToAWholeWidthOutside) {
  const std::vector<Vec2> square{{0.0F, 0.0F}, {10.0F, 0.0F}, {10.0F, 10.0F}, {0.0F, 10.0F}};
  const Color32 shade = Color32::rgba(0, 0, 0, 90);
  const std::vector<ui::Shape> shapes = painted([&](const ui::Painter& p) {
    paint_soft_shadow(p, square, 2.0F, 4.0F, shade);
    paint_soft_shadow(p, std::span(square).first(2), 2.0F, 4.0F, shade);
  });
  ASSERT_EQ(shapes.size(), 1U);
  const ui::Mesh& mesh = mesh_of(shapes[0]);
  ASSERT_EQ(mesh.vertices.size(), 9U);
  // The whole shadow is moved down by 2, which puts the centre at (5, 7) instead of (5, 5).
  EXPECT_EQ(mesh.vertices[0].pos, (Vec2{5.0F, 7.0F}));
  const float step = 1.0F / std::sqrt(2.0F);
  // The feather is 4 wide: the inner ring goes 2 inwards along the diagonal, 1.414 per axis, and
  // the outer ring 4 outwards, 2.828 per axis. The vertical check adds the shift of 2.
  EXPECT_NEAR(mesh.vertices[1].pos.x, 2.0F * step, 1e-5F);
  EXPECT_NEAR(mesh.vertices[1].pos.y, 2.0F + 2.0F * step, 1e-5F);
  EXPECT_NEAR(mesh.vertices[5].pos.x, -4.0F * step, 1e-5F);
  EXPECT_EQ(mesh.vertices[5].color.a(), 0);
}

TEST(MenuFills, AClosedStrokeRepeatsItsFirstPointAndNeedsTwoPointsAndAWidth) {
  const std::vector<Vec2> line{{0.0F, 0.0F}, {10.0F, 0.0F}, {10.0F, 10.0F}};
  const Color32 ink = Color32::rgba(58, 26, 8, 255);
  const std::vector<ui::Shape> shapes = painted([&](const ui::Painter& p) {
    stroke_closed_path(p, line, 2.0F, ink);
    stroke_closed_path(p, std::span(line).first(1), 2.0F, ink);
    stroke_closed_path(p, line, 0.0F, ink);
  });
  // The single point and the zero width paint nothing, so one shape comes from three calls.
  ASSERT_EQ(shapes.size(), 1U);
  const auto& path = std::get<ui::PathShape>(shapes[0].value);
  EXPECT_EQ(path.points, (std::vector<Vec2>{{0.0F, 0.0F}, {10.0F, 0.0F}, {10.0F, 10.0F}, {0.0F, 0.0F}}));
  EXPECT_EQ(path.stroke, (ui::Stroke{2.0F, ink}));
  EXPECT_EQ(path.fill, ui::kTransparent);
}

TEST(MenuPaperCard, TheNormalLookIsShadowLipAndAFlatFaceWithoutThePaperArtwork) {
  const std::vector<ui::Shape> shapes = painted([](const ui::Painter& p) {
    paint_paper_card(p, kCard, 20.0F, 5, PaperCardLook{16.0F, false, {}});
  });
  // The order is the stacking order: shadow at the bottom, then the lip, then the face over both.
  // The indices below rely on it.
  ASSERT_EQ(shapes.size(), 3U);
  EXPECT_EQ(mesh_of(shapes[0]).vertices[0].color, Color32::rgba(0, 0, 0, 90));
  EXPECT_EQ(mesh_of(shapes[1]).vertices[0].color, Color32::rgba(58, 26, 8, 140));
  EXPECT_EQ(mesh_of(shapes[2]).vertices[0].color, kPaperFace);
  // Without artwork the face keeps the default texture id and its colour comes from the vertices.
  EXPECT_EQ(mesh_of(shapes[2]).texture, ui::TextureId{});
  // The lip is the face's outline moved down by 0.35 u.
  EXPECT_NEAR(mesh_of(shapes[1]).vertices[0].pos.y - mesh_of(shapes[2]).vertices[0].pos.y, 0.35F * 16.0F,
              1e-3F);
}

TEST(MenuPaperCard, ThePaperArtworkCoversTheCardAndHighContrastIsFlatWithAnOutline) {
  const MenuArt paper{ui::TextureId{1, 7}, {100.0F, 100.0F}};
  const std::vector<ui::Shape> textured = painted([&](const ui::Painter& p) {
    paint_paper_card(p, kCard, 20.0F, 5, PaperCardLook{16.0F, false, paper});
  });
  ASSERT_EQ(textured.size(), 3U);
  const ui::Mesh& face = mesh_of(textured[2]);
  EXPECT_EQ(face.texture, paper.texture);
  // White vertices leave the artwork's own colours unchanged; the paper colour here would tint it.
  EXPECT_EQ(face.vertices[0].color, Color32::rgba(255, 255, 255, 255));
  // A 200 × 100 card over 100 × 100 paper: scale 2, the paper 200 × 200 centred, so the centre maps to
  // the middle of the texture.
  EXPECT_NEAR(face.vertices[0].uv.x, 0.5F, 0.02F);
  EXPECT_NEAR(face.vertices[0].uv.y, 0.5F, 0.02F);

  const std::vector<ui::Shape> contrast = painted([](const ui::Painter& p) {
    paint_paper_card(p, kCard, 20.0F, 5, PaperCardLook{16.0F, true, {}});
  });
  // High contrast drops the shadow and the lip, leaving the flat face and a stroke of width 3
  // painted over it.
  ASSERT_EQ(contrast.size(), 2U);
  EXPECT_EQ(mesh_of(contrast[0]).vertices[0].color, kPaperFace);
  EXPECT_EQ(std::get<ui::PathShape>(contrast[1].value).stroke, (ui::Stroke{3.0F, kPaperInk}));
}

}  // namespace
}  // namespace zk::menu
