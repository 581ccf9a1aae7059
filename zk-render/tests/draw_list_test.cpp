// Tessellation on known cases: circle segment counts, rounded corners, strokes, meshes,
// scissors and the merging of runs.
#include "zk/render/draw_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "test_colours.h"

namespace zk::render {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

using test_support::kRed;
// The tests feed small shapes to the tessellator and compare vertices, commands and leftover path
// points with figures that can be worked out by hand. Most go through Tess, which pairs a draw
// list with the scratch path the tessellator builds; others call the path, stroke, fill and tile
// planning functions directly. Two counts recur: a fan of n points has n - 2 triangles, and a quad
// or stroked segment has 6 vertices. Commands are checked as vertex ranges that grow while texture
// and scissor stay the same.
constexpr Scissor kFull{0, 0, 640, 480};

// target works on the list and scratch beside it, so both are declared first and can be read after
// run. The list accumulates over several runs, while scratch shows the last path built.
struct Tess {
  DrawList list;
  std::vector<Vec2> scratch;
  TessellationTarget target{list, scratch, 1.0F, nullptr, nullptr};
  void run(ui::Shape shape, Scissor scissor = kFull) { tessellate_shape(shape, scissor, target); }
};

// Scissor holds x, y, width and height in pixels. At 2 pixels per point, x from 10 to 30.5 becomes
// 20 to 61, a width of 41. A clip that starts beyond the 640-pixel width or has no width yields
// nothing, and a NaN edge counts as the screen's edge.
TEST(ClipToScissor, RoundsOutwardsAndDropsWhatIsOffScreen) {
  struct Case {
    Rect clip;
    float ppp;
    std::optional<Scissor> want;
  };
  const Case cases[] = {
      {{{0.2F, 0.2F}, {0.4F, 0.4F}}, 1.0F, Scissor{0, 0, 1, 1}},
      {{{10.0F, 20.0F}, {30.5F, 40.0F}}, 2.0F, Scissor{20, 40, 41, 40}},
      {{{-50.0F, -50.0F}, {1000.0F, 1000.0F}}, 1.0F, Scissor{0, 0, 640, 480}},
      {{{700.0F, 10.0F}, {800.0F, 20.0F}}, 1.0F, std::nullopt},
      {{{10.0F, 10.0F}, {10.0F, 20.0F}}, 1.0F, std::nullopt},
      {{{NAN, 0.0F}, {10.0F, 10.0F}}, 1.0F, Scissor{0, 0, 10, 10}},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_to_scissor(c.clip, 640, 480, c.ppp), c.want);
}

TEST(Tessellation, CircleSegmentCountFollowsTheRadius) {
  // The counts are exact expectations, so a change to the segment rule has to change them too. A
  // negative radius is drawn like its positive counterpart.
  const std::pair<float, std::size_t> cases[] = {{10.0F, 16}, {100.0F, 75}, {200.0F, 96}, {-100.0F, 75}};
  for (const auto& [radius, points] : cases) {
    Tess t;
    t.run({ui::CircleShape{{100.0F, 100.0F}, {}, radius, kRed}});
    EXPECT_EQ(t.scratch.size(), points) << radius;
    // For radius 100 the 75 points give 73 triangles, which is 219 vertices.
    EXPECT_EQ(t.list.vertices.size(), 3 * (points - 2)) << radius;
  }
}

TEST(Tessellation, RoundedRectWithInsideStrokeShrinksThePath) {
  Tess t;
  // The radii run clockwise from the top left, so just the two upper corners are round: 7 + 7 + 1
  // + 1 = 16 points.
  ui::RectShape rect{
      {{10.0F, 10.0F}, {50.0F, 30.0F}}, {4, 4, 0, 0}, kRed, {2.0F, kRed}, ui::StrokeKind::Inside};
  // The fill path alone: two rounded corners of 7 points and two sharp ones.
  rounded_rect_path(rect.rect, rect.corner_radius, t.scratch);
  ASSERT_EQ(t.scratch.size(), 16U);
  EXPECT_FLOAT_EQ(t.scratch[0].x, 10.0F);  // top-left starts on the left edge at angle pi
  EXPECT_FLOAT_EQ(t.scratch[0].y, 14.0F);
  EXPECT_NEAR(t.scratch[6].x, 14.0F, 1e-5);  // and ends on the top edge
  EXPECT_NEAR(t.scratch[6].y, 10.0F, 1e-5);
  EXPECT_EQ(t.scratch[14], (Vec2{50.0F, 30.0F}));  // bottom-right, sharp
  EXPECT_EQ(t.scratch[15], (Vec2{10.0F, 30.0F}));  // bottom-left, sharp
  t.run({rect});
  // The stroke path is the last one built: shrunk by one point with the same radii.
  ASSERT_EQ(t.scratch.size(), 16U);
  EXPECT_FLOAT_EQ(t.scratch[0].x, 11.0F);
  EXPECT_FLOAT_EQ(t.scratch[0].y, 15.0F);
  EXPECT_EQ(t.scratch[14], (Vec2{49.0F, 29.0F}));
  // Fill fan of 16 points plus 16 stroke quads.
  EXPECT_EQ(t.list.vertices.size(), 3U * 14 + 16U * 6);
  // Fill and stroke are both untextured and share the scissor, so they end up in one command.
  ASSERT_EQ(t.list.commands.size(), 1U);
}

TEST(Tessellation, RadiiAreLimitedToHalfTheShorterSide) {
  std::vector<Vec2> points;
  // The shorter side is 4, so each radius of 8 is cut to 2. Four corners of 7 points make 28, and
  // the third corner begins at index 14.
  rounded_rect_path({{0.0F, 0.0F}, {10.0F, 4.0F}}, {8, 8, 8, 8}, points);
  ASSERT_EQ(points.size(), 28U);
  EXPECT_FLOAT_EQ(points[0].x, 0.0F);
  EXPECT_FLOAT_EQ(points[0].y, 2.0F);
  // South-east corner (the third one) uses radius 2 around (8, 2), starting at angle 0.
  EXPECT_FLOAT_EQ(points[14].x, 10.0F);
  EXPECT_FLOAT_EQ(points[14].y, 2.0F);
  // The same vector is passed again to show that the old path is replaced, not extended. A radius
  // of 0 gives one point per corner.
  rounded_rect_path({{0.0F, 0.0F}, {10.0F, 4.0F}}, {0, 0, 0, 0}, points);
  EXPECT_EQ(points, (std::vector<Vec2>{{0, 0}, {10, 0}, {10, 4}, {0, 4}}));
}

TEST(Tessellation, SquareRectIsOneQuadAndEmptyRectNothing) {
  Tess t;
  t.run({ui::RectShape{{{0.0F, 0.0F}, {10.0F, 5.0F}}, {}, kRed}});
  ASSERT_EQ(t.list.vertices.size(), 6U);
  // The quad is split as corners 0, 1, 2 and 0, 2, 3, so vertex 2 is the bottom right and vertex 5
  // the bottom left.
  EXPECT_EQ(t.list.vertices[2].pos, (Vec2{10.0F, 5.0F}));
  EXPECT_EQ(t.list.vertices[2].uv, (Vec2{1.0F, 1.0F}));
  EXPECT_EQ(t.list.vertices[5].uv, (Vec2{0.0F, 1.0F}));
  // These runs add to the same list, so a count that stays at 6 proves that neither the zero-width
  // nor the transparent rectangle emitted anything.
  t.run({ui::RectShape{{{0.0F, 0.0F}, {0.0F, 5.0F}}, {}, kRed}});
  t.run({ui::RectShape{{{0.0F, 0.0F}, {10.0F, 5.0F}}, {}, ui::kTransparent}});
  EXPECT_EQ(t.list.vertices.size(), 6U);
}

TEST(Tessellation, StrokesAreIndependentQuads) {
  const std::vector<Vec2> triangle{{0, 0}, {10, 0}, {0, 10}};
  DrawList closed;
  stroke_polyline(triangle, true, {2.0F, kRed}, kFull, closed);
  // Closing the line adds the segment from the last point back to the first: 3 segments of 6
  // vertices, against 2 segments and 12 vertices when open.
  EXPECT_EQ(closed.vertices.size(), 18U);
  DrawList open;
  stroke_polyline(triangle, false, {2.0F, kRed}, kFull, open);
  ASSERT_EQ(open.vertices.size(), 12U);
  // The first quad (q + n, r + n, r - n, q - n) with n = (0, 1).
  EXPECT_EQ(open.vertices[0].pos, (Vec2{0.0F, 1.0F}));
  EXPECT_EQ(open.vertices[1].pos, (Vec2{10.0F, 1.0F}));
  EXPECT_EQ(open.vertices[2].pos, (Vec2{10.0F, -1.0F}));
  DrawList none;
  stroke_polyline(triangle, true, {0.0F, kRed}, kFull, none);
  stroke_polyline(triangle, true, {2.0F, ui::kTransparent}, kFull, none);
  // Two equal points have no direction, so there is no normal to widen the segment along, and it
  // is dropped.
  stroke_polyline(std::vector<Vec2>{{1, 1}, {1, 1}}, false, {2.0F, kRed}, kFull, none);
  EXPECT_TRUE(none.vertices.empty());
  // Calls that draw nothing must not leave an empty command behind either.
  EXPECT_TRUE(none.commands.empty());
}

TEST(Tessellation, OpenPathIsOnlyStrokedAndClosedConcavePathIsAFan) {
  // The point (5, 2) makes a notch. The fill does not treat it specially: five points still give a
  // plain fan of three triangles, each starting at the first point.
  const std::vector<Vec2> concave{{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}};
  Tess open;
  open.run({ui::PathShape{concave, {}, kRed, false}});
  EXPECT_TRUE(open.list.vertices.empty());
  Tess closed;
  closed.run({ui::PathShape{concave, {}, kRed, true}});
  ASSERT_EQ(closed.list.vertices.size(), 9U);
  for (std::size_t i = 0; i < 9; i += 3) EXPECT_EQ(closed.list.vertices[i].pos, (Vec2{0, 0}));
}

TEST(Tessellation, MeshCopiesCompleteValidTriples) {
  auto mesh = std::make_shared<ui::Mesh>();
  for (int i = 0; i < 10; ++i) mesh->vertices.push_back({{static_cast<float>(i), 0.0F}, {}, kRed});
  // Seven indices hold two whole triples; the leftover 6 is ignored, leaving 6 vertices.
  mesh->indices = {0, 1, 2, 3, 4, 5, 6};
  Tess t;
  t.run({ui::MeshShape{mesh}});
  EXPECT_EQ(t.list.vertices.size(), 6U);
  ASSERT_EQ(t.list.commands.size(), 1U);
  EXPECT_EQ(t.list.commands[0].texture, DrawTexture{WhiteTexture{}});
  // The mesh has 10 vertices, so index 10 is one past the end and drops its whole triple. The
  // triple 7, 8, 9 after it must survive, which shows that one bad triple does not end the mesh.
  mesh->indices = {0, 1, 10, 7, 8, 9};
  mesh->texture = {0, 3};
  // A fresh Tess is needed, since the first list already holds the earlier triangles.
  Tess u;
  u.run({ui::MeshShape{mesh}});
  ASSERT_EQ(u.list.vertices.size(), 3U);
  EXPECT_EQ(u.list.vertices[0].pos.x, 7.0F);
  EXPECT_EQ(u.list.commands[0].texture, (DrawTexture{ui::TextureId{0, 3}}));
}

TEST(Tessellation, RunsMergeBySameTextureAndScissor) {
  DrawList list;
  const DrawTexture image{ui::TextureId{0, 1}};
  const Rect r{{0, 0}, {4, 4}};
  const Rect uv{{0, 0}, {1, 1}};
  textured_quad(r, uv, kRed, image, kFull, list);
  textured_quad(r, uv, kRed, image, kFull, list);
  ASSERT_EQ(list.commands.size(), 1U);
  // first and end count vertices, with end exclusive: two quads of 6 make one run from 0 to 12.
  EXPECT_EQ(list.commands[0].end, 12U);
  textured_quad(r, uv, kRed, image, Scissor{0, 0, 10, 10}, list);
  ASSERT_EQ(list.commands.size(), 2U);
  const std::vector<Vec2> tri{{0, 0}, {1, 0}, {0, 1}};
  // The scissor matches the previous quad's, but the fan is untextured, so the texture alone
  // forces a third run. It covers vertices 18 to 21, after three quads.
  fill_convex_fan(tri, kRed, Scissor{0, 0, 10, 10}, list);
  ASSERT_EQ(list.commands.size(), 3U);
  EXPECT_EQ(list.commands[2].texture, DrawTexture{WhiteTexture{}});
  EXPECT_EQ(list.commands[2].first, 18U);
  EXPECT_EQ(list.commands[2].end, 21U);
}

// Each round joins neighbouring kept points and leaves out the one between them. With 7 points the
// first round cuts 0-1-2, 2-3-4 and 4-5-6, leaving 0, 2, 4, 6; the next cuts 0-2-4, and 0-4-6
// remains. The order of triangles is part of the expectation.
TEST(Tessellation, FillsByEarsCutEveryOtherPointEachRound) {
  // The points' places in the polygon, three to a triangle, for polygons of 3 to 9 points.
  const std::vector<std::vector<int>> cases[] = {
      {{0, 1, 2}},
      {{0, 1, 2}, {0, 2, 3}},
      {{0, 1, 2}, {2, 3, 4}, {0, 2, 4}},
      {{0, 1, 2}, {2, 3, 4}, {0, 2, 4}, {0, 4, 5}},
      {{0, 1, 2}, {2, 3, 4}, {4, 5, 6}, {0, 2, 4}, {0, 4, 6}},
      {{0, 1, 2}, {2, 3, 4}, {4, 5, 6}, {0, 2, 4}, {4, 6, 7}, {0, 4, 7}},
      {{0, 1, 2}, {2, 3, 4}, {4, 5, 6}, {6, 7, 8}, {0, 2, 4}, {4, 6, 8}, {0, 4, 8}},
  };
  for (const auto& triangles : cases) {
    // A polygon of n points always splits into n - 2 triangles, so the size of the table row gives
    // the point count.
    const std::size_t n = triangles.size() + 2;
    std::vector<Vec2> points;
    for (std::size_t i = 0; i < n; ++i) {
      const float theta = static_cast<float>(i) * 6.2831853F / static_cast<float>(n);
      // Points on a circle are convex and all different, so a vertex position identifies the point
      // it came from.
      points.push_back({10.0F * std::cos(theta), 10.0F * std::sin(theta)});
    }
    DrawList list;
    append_convex_fill_by_ears(points, kRed, kFull, list);
    ASSERT_EQ(list.vertices.size(), 3 * triangles.size()) << n;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(list.vertices[3 * t + k].pos, points[static_cast<std::size_t>(triangles[t][k])]) << n;
        EXPECT_EQ(list.vertices[3 * t + k].color, kRed);
      }
    }
    ASSERT_EQ(list.commands.size(), 1U);
    EXPECT_EQ(list.commands[0].texture, DrawTexture{WhiteTexture{}});
  }
  // Nothing for fewer than three points or a transparent colour; a fan past 128 points.
  DrawList list;
  append_convex_fill_by_ears(std::vector<Vec2>{{0, 0}, {1, 0}}, kRed, kFull, list);
  append_convex_fill_by_ears(std::vector<Vec2>{{0, 0}, {1, 0}, {0, 1}}, ui::kTransparent, kFull, list);
  EXPECT_TRUE(list.vertices.empty());
  std::vector<Vec2> many;
  // Points on a parabola keep the polygon convex, and 129 is the smallest count past the limit.
  // The list is still empty here, so its 127 triangles can be compared with the fan's from index
  // 0.
  for (int i = 0; i < 129; ++i) many.push_back({static_cast<float>(i), static_cast<float>(i * i)});
  append_convex_fill_by_ears(many, kRed, kFull, list);
  DrawList fan;
  fill_convex_fan(many, kRed, kFull, fan);
  ASSERT_EQ(list.vertices.size(), fan.vertices.size());
  for (std::size_t i = 0; i < fan.vertices.size(); ++i) EXPECT_EQ(list.vertices[i].pos, fan.vertices[i].pos);
}

TEST(Tessellation, ListsTessellateEveryElementInOrder) {
  Tess t;
  ui::ListShape list;
  list.shapes.push_back({ui::RectShape{{{0, 0}, {1, 1}}, {}, kRed}});
  list.shapes.push_back({ui::NoopShape{}});
  list.shapes.push_back({ui::LineSegmentShape{{Vec2{0, 0}, Vec2{5, 0}}, {1.0F, kRed}}});
  t.run({list});
  // The rectangle and the segment give 6 vertices each and the no-op none; with a common scissor
  // and no texture they share one command.
  EXPECT_EQ(t.list.vertices.size(), 12U);
  EXPECT_EQ(t.list.commands.size(), 1U);
}

TEST(DrawTextureOrder, WhiteThenUiTexturesThenTextTiles) {
  const DrawTexture white{WhiteTexture{}};
  const DrawTexture first{ui::TextureId{0, 9}};
  const DrawTexture second{ui::TextureId{1, 0}};
  const DrawTexture tile{TextTileKey{0}};
  // The kind of texture decides before its value, and between two UI textures the first number
  // outranks the second: {0, 9} sorts before {1, 0}.
  EXPECT_LT(white, first);
  EXPECT_LT(first, second);
  EXPECT_LT(second, tile);
}

TEST(TextTiles, OnlyTheVisibleColumnsAreRequested) {
  // A galley 1,200 pixels wide at p = 1 whose middle third (400..800) is visible.
  const Rect galley{{0.0F, 0.0F}, {1200.0F, 20.0F}};
  const auto plan = plan_text_tiles(galley, {0.0F, 0.0F}, 1.0F, Scissor{400, 0, 400, 100});
  ASSERT_TRUE(plan.has_value());
  // PixelBox holds left, top, right and bottom, unlike Scissor. The box is the galley grown by one
  // pixel on each side.
  EXPECT_EQ(plan->box, (PixelBox{-1, -1, 1201, 21}));
  ASSERT_EQ(plan->requests.size(), 2U);  // columns 0 (-1..511) and 1 (511..1023)
  EXPECT_EQ(plan->requests[0].tile, (PixelBox{-1, -1, 511, 21}));
  // A window is its tile widened by one pixel, but never past the box: the first grows only on the
  // right, to 512, while the second grows on both sides, to 510 and 1024.
  EXPECT_EQ(plan->requests[0].window, (PixelBox{-1, -1, 512, 21}));
  EXPECT_EQ(plan->requests[1].tile, (PixelBox{511, -1, 1023, 21}));
  EXPECT_EQ(plan->requests[1].window, (PixelBox{510, -1, 1024, 21}));
  const auto right = plan_text_tiles(galley, {0.0F, 0.0F}, 1.0F, Scissor{1100, 0, 100, 100});
  ASSERT_TRUE(right.has_value());
  ASSERT_EQ(right->requests.size(), 1U);
  // The last column is narrower than 512 because it ends with the box at 1201.
  EXPECT_EQ(right->requests[0].tile, (PixelBox{1023, -1, 1201, 21}));
  // No plan at all results when the scissor misses the box, as here with rows 200 to 300 against a
  // box ending at 21, when the scale is 0, or when the galley's size is infinite.
  EXPECT_FALSE(plan_text_tiles(galley, {0.0F, 0.0F}, 1.0F, Scissor{0, 200, 100, 100}).has_value());
  EXPECT_FALSE(plan_text_tiles(galley, {0.0F, 0.0F}, 0.0F, Scissor{0, 0, 100, 100}).has_value());
  EXPECT_FALSE(
      plan_text_tiles({{0, 0}, {INFINITY, 1}}, {0.0F, 0.0F}, 1.0F, Scissor{0, 0, 100, 100}).has_value());
}

}  // namespace
}  // namespace zk::render
