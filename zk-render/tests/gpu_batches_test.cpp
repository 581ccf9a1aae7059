// The frame's GPU draws on known draw lists: runs whose scissors cut nothing or only one-coloured
// untextured triangles become one draw without a scissor, triangles outside their scissor are left
// out, and textured or shaded triangles that a scissor cuts keep it.
#include "gpu_batches.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_colours.h"

namespace zk::render {
namespace {

using ui::Color32;
using ui::Vec2;

using test_support::kBlue;
using test_support::kRed;
constexpr ScreenDescriptor kScreen{100, 80, 1.0F};

void triangle(DrawList& list, Vec2 a, Vec2 b, Vec2 c, Color32 colour, const DrawTexture& texture,
              const Scissor& scissor, Color32 last = Color32{}) {
  const std::size_t before = list.vertices.size();
  const Color32 third = last == Color32{} ? colour : last;
  list.vertices.push_back({a, {0, 0}, colour});
  list.vertices.push_back({b, {1, 0}, colour});
  list.vertices.push_back({c, {1, 1}, third});
  record_run(list, texture, scissor, before);
}

struct Built {
  std::vector<std::uint8_t> bytes;
  std::vector<GpuDraw> draws;
  std::size_t count = 0;
  // Vertex i's position in points.
  [[nodiscard]] Vec2 position(std::size_t i, const ScreenDescriptor& screen = kScreen) const {
    float xy[2];
    std::memcpy(xy, bytes.data() + i * kGpuVertexBytes, 8);
    const float w = static_cast<float>(screen.width) / screen.pixels_per_point;
    const float h = static_cast<float>(screen.height) / screen.pixels_per_point;
    return {(xy[0] + 1.0F) / 2.0F * w, (1.0F - xy[1]) / 2.0F * h};
  }
};

Built build(const DrawList& list, const ScreenDescriptor& screen = kScreen) {
  Built b;
  b.count = build_gpu_draws(list, screen, b.bytes, b.draws);
  return b;
}

TEST(GpuDraws, RunsThatTheirScissorsDoNotCutBecomeOneDraw) {
  DrawList list;
  const Scissor full{0, 0, 100, 80};
  triangle(list, {10, 10}, {20, 10}, {20, 20}, kRed, WhiteTexture{}, Scissor{5, 5, 20, 20});
  triangle(list, {30, 30}, {40, 30}, {40, 40}, kBlue, WhiteTexture{}, full);
  // Within a quarter pixel of its scissor's edge: it covers no pixel outside.
  triangle(list, {49.8F, 50}, {60, 50}, {60, 60.2F}, kRed, WhiteTexture{}, Scissor{50, 50, 10, 10});
  ASSERT_EQ(list.commands.size(), 3U);
  const auto b = build(list);
  EXPECT_EQ(b.count, 9U);
  ASSERT_EQ(b.draws.size(), 1U);
  EXPECT_EQ(b.draws[0].first, 0U);
  EXPECT_EQ(b.draws[0].end, 9U);
  EXPECT_FALSE(b.draws[0].scissor.has_value());
  // Unchanged positions, converted to clip space and back.
  EXPECT_NEAR(b.position(3).x, 30.0F, 1e-4F);
  EXPECT_NEAR(b.position(3).y, 30.0F, 1e-4F);
}

TEST(GpuDraws, TrianglesOutsideTheirScissorAreLeftOut) {
  DrawList list;
  triangle(list, {10, 10}, {20, 10}, {20, 20}, kRed, WhiteTexture{}, Scissor{50, 50, 10, 10});
  // Textured, but wholly outside: left out as well.
  triangle(list, {0, 0}, {50.2F, 0}, {50.2F, 40}, kRed, ui::TextureId{0, 3}, Scissor{50, 50, 10, 10});
  const auto b = build(list);
  EXPECT_EQ(b.count, 0U);
  EXPECT_TRUE(b.draws.empty());
}

TEST(GpuDraws, OneColouredUntexturedTrianglesAreCutToTheirScissor) {
  DrawList list;
  const Scissor scissor{20, 10, 30, 20};  // x 20..50, y 10..30
  triangle(list, {0, 0}, {80, 0}, {0, 60}, kRed, WhiteTexture{}, scissor);
  const auto b = build(list);
  ASSERT_EQ(b.draws.size(), 1U);
  EXPECT_FALSE(b.draws[0].scissor.has_value());
  ASSERT_GE(b.count, 3U);
  EXPECT_EQ(b.count % 3, 0U);
  for (std::size_t i = 0; i < b.count; ++i) {
    const Vec2 p = b.position(i);
    EXPECT_GE(p.x, 20.0F - 1e-3F);
    EXPECT_LE(p.x, 50.0F + 1e-3F);
    EXPECT_GE(p.y, 10.0F - 1e-3F);
    EXPECT_LE(p.y, 30.0F + 1e-3F);
  }
}

TEST(GpuDraws, TexturedOrShadedTrianglesThatTheScissorCutsKeepIt) {
  const Scissor scissor{20, 10, 30, 20};
  const struct {
    const char* what;
    DrawTexture texture;
    Color32 last;
  } cases[] = {{"textured", ui::TextureId{0, 3}, Color32{}}, {"shaded", WhiteTexture{}, kBlue}};
  for (const auto& c : cases) {
    DrawList list;
    triangle(list, {30, 15}, {35, 15}, {35, 20}, kRed, c.texture, scissor);  // inside
    triangle(list, {0, 0}, {80, 0}, {0, 60}, kRed, c.texture, scissor, c.last);
    const auto b = build(list);
    ASSERT_EQ(b.draws.size(), 1U) << c.what;
    EXPECT_EQ(b.count, 6U) << c.what;
    EXPECT_EQ(b.draws[0].scissor, scissor) << c.what;
  }
}

TEST(GpuDraws, TheScreensEdgesCutNothing) {
  DrawList list;
  // A scissor along the left and top edges of the screen; the triangle runs off both.
  triangle(list, {-30, -30}, {30, -30}, {30, 30}, kRed, ui::TextureId{0, 3}, Scissor{0, 0, 40, 40});
  const auto b = build(list);
  ASSERT_EQ(b.draws.size(), 1U);
  EXPECT_EQ(b.count, 3U);
  EXPECT_FALSE(b.draws[0].scissor.has_value());
  EXPECT_NEAR(b.position(0).x, -30.0F, 1e-3F);
}

TEST(GpuDraws, TexturesAndScissorsSeparateDrawsInPaintOrder) {
  DrawList list;
  const Scissor a{20, 10, 30, 20};
  const Scissor b_scissor{25, 10, 30, 20};
  triangle(list, {30, 15}, {35, 15}, {35, 20}, kRed, WhiteTexture{}, a);
  triangle(list, {0, 0}, {80, 0}, {0, 60}, kRed, ui::TextureId{0, 3}, a);  // keeps its scissor
  triangle(list, {30, 15}, {35, 15}, {35, 20}, kRed, ui::TextureId{0, 3}, b_scissor);
  triangle(list, {30, 15}, {35, 15}, {35, 20}, kRed, WhiteTexture{}, a);
  const auto b = build(list);
  ASSERT_EQ(b.draws.size(), 4U);
  EXPECT_TRUE(std::holds_alternative<WhiteTexture>(b.draws[0].texture));
  EXPECT_EQ(b.draws[1].scissor, a);
  EXPECT_FALSE(b.draws[2].scissor.has_value());
  EXPECT_TRUE(std::holds_alternative<WhiteTexture>(b.draws[3].texture));
  EXPECT_EQ(b.draws[3].first, 9U);
}

TEST(GpuDraws, ScissorsInPhysicalPixelsMeetPositionsInPoints) {
  DrawList list;
  // At two pixels per point the scissor (20, 20)-(40, 40) pixels is (10, 10)-(20, 20) points.
  triangle(list, {12, 12}, {18, 12}, {18, 18}, kRed, ui::TextureId{0, 3}, Scissor{20, 20, 20, 20});
  triangle(list, {0, 0}, {18, 0}, {18, 18}, kRed, WhiteTexture{}, Scissor{20, 20, 20, 20});
  const ScreenDescriptor screen{100, 80, 2.0F};
  const auto b = build(list, screen);
  ASSERT_EQ(b.draws.size(), 2U);
  EXPECT_FALSE(b.draws[0].scissor.has_value());
  for (std::size_t i = 3; i < b.count; ++i) {
    EXPECT_GE(b.position(i, screen).x, 10.0F - 1e-3F);
    EXPECT_GE(b.position(i, screen).y, 10.0F - 1e-3F);
  }
}

// Untextured draws whose triangles each have one colour may take it flat; a shaded triangle in
// the run, or a texture, makes the draw interpolate, and the two kinds are not merged.
TEST(GpuDraws, DrawsOfOneColouredTrianglesSaySo) {
  DrawList list;
  const Scissor full{0, 0, 100, 80};
  triangle(list, {10, 10}, {20, 10}, {20, 20}, kRed, WhiteTexture{}, full);
  triangle(list, {30, 10}, {40, 10}, {40, 20}, kBlue, WhiteTexture{}, full);
  // Cut by its scissor on the processor: the pieces keep its one colour.
  triangle(list, {0, 0}, {60, 0}, {60, 60}, kRed, WhiteTexture{}, Scissor{10, 10, 20, 20});
  triangle(list, {50, 50}, {60, 50}, {60, 60}, kRed, ui::TextureId{0, 3}, full);
  triangle(list, {70, 10}, {80, 10}, {80, 20}, kRed, WhiteTexture{}, Scissor{1, 1, 98, 78}, kBlue);
  const auto b = build(list);
  ASSERT_EQ(b.draws.size(), 3U);
  EXPECT_TRUE(b.draws[0].one_colour);
  EXPECT_FALSE(b.draws[0].scissor.has_value());
  EXPECT_FALSE(b.draws[1].one_colour);  // textured
  EXPECT_FALSE(b.draws[2].one_colour);  // shaded
}

// Repeated vertices are kept once, in the order they first appear, and every place names the
// vertex that stood there; vertices that differ in any byte stay apart.
TEST(GpuDraws, RepeatedVerticesAreSharedAndEveryPlaceKeepsItsVertex) {
  DrawList list;
  const Scissor full{0, 0, 100, 80};
  // A quad as two triangles (four distinct corners) and a triangle that repeats one corner in
  // another colour, which is another vertex.
  triangle(list, {10, 10}, {20, 10}, {20, 20}, kRed, WhiteTexture{}, full);
  list.vertices.push_back(list.vertices[0]);
  list.vertices.push_back(list.vertices[2]);
  list.vertices.push_back({{10, 20}, {0, 1}, kRed});
  record_run(list, WhiteTexture{}, full, 3);
  triangle(list, {10, 10}, {30, 10}, {30, 30}, kBlue, WhiteTexture{}, full);
  auto b = build(list);
  ASSERT_EQ(b.count, 9U);
  const std::vector<std::uint8_t> written(b.bytes.begin(), b.bytes.begin() + 9 * kGpuVertexBytes);
  std::vector<std::uint32_t> indices;
  EXPECT_EQ(share_gpu_vertices(b.bytes, b.count, indices), 7U);
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
  for (std::size_t i = 0; i < indices.size(); ++i) {
    EXPECT_EQ(std::memcmp(b.bytes.data() + indices[i] * kGpuVertexBytes, written.data() + i * kGpuVertexBytes,
                          kGpuVertexBytes),
              0)
        << i;
  }
  // Nothing written, nothing kept; a count past the bytes is cut to them.
  std::vector<std::uint8_t> none;
  EXPECT_EQ(share_gpu_vertices(none, 0, indices), 0U);
  EXPECT_TRUE(indices.empty());
  std::vector<std::uint8_t> one(kGpuVertexBytes, 7);
  EXPECT_EQ(share_gpu_vertices(one, 5, indices), 1U);
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{0}));
}

}  // namespace
}  // namespace zk::render
