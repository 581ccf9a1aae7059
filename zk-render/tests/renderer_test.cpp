// The OpenGL renderer under Xvfb and Mesa's software rasteriser: drawn pixels, texture entries,
// the vertex buffer's growth, the indexed expansion against the processor expansion, text drawn
// through the renderer's own text tile cache (against a committed picture and against the
// processor's tile), and text tile eviction.
#include "zk/render/renderer.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "gl_fixture.h"
#include "test_colours.h"
#include "zk/render/text_raster.h"
#include "zk/ui/bitmap_font.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/font_files.h"

namespace zk::render {
namespace {

using testing::GlTest;
using ui::Color32;
using ui::Rect;
using ui::Vec2;

using test_support::kWhite;

// An offscreen colour target of the test's size, bound while it lives.
class Target {
 public:
  // Leaves its framebuffer bound, with the viewport set and the picture cleared to opaque black,
  // so that what the renderer draws next lands here. Needs a current OpenGL context.
  Target(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  ~Target() {
    // The default framebuffer is bound again before the objects go.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
  }
  // read_back is given a size and no framebuffer, so this must be called while this target is the
  // bound one. Tests with two targets read the first before they make the second.
  [[nodiscard]] std::vector<std::uint8_t> pixels() const { return testing::read_back(width_, height_); }
  // Rows count from the top, with four bytes to a pixel: (10, 2) in a target 64 wide starts at
  // byte (2 x 64 + 10) x 4 = 552. The coordinates are not checked against the size.
  [[nodiscard]] std::array<std::uint8_t, 4> at(const std::vector<std::uint8_t>& px, std::uint32_t x,
                                               std::uint32_t y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
  }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
};

// Returns null after recording the failure, so each caller asserts on the result before using it.
// ASSERT macros cannot be used here, as they return without a value.
std::unique_ptr<NativeRenderer> make_renderer() {
  auto created = create_native_renderer(false);
  EXPECT_TRUE(created.has_value()) << (created ? "" : created.error());
  return created ? std::move(*created) : nullptr;
}

// Builds a repeatable image from a seed: indices from a linear congruential generator, then a
// palette. `bits` is 8 or 16, and palette_size must not be 0, since the indices are taken modulo
// it.
std::shared_ptr<const ui::IndexedImage> indexed_image(std::uint64_t width, std::uint64_t height,
                                                      std::uint8_t bits, std::size_t palette_size,
                                                      std::uint32_t seed) {
  auto plane = std::make_shared<ui::IndexPlane>();
  plane->width = width;
  plane->height = height;
  plane->bits = bits;
  const std::size_t bytes = width * height * (bits / 8U);
  // The data is padded with zeros to whole 32-bit words: 13 x 11 pixels of 16 bits are 286 bytes,
  // stored as 288.
  plane->data.resize((bytes + 3) / 4 * 4, 0);
  std::uint32_t state = seed;
  for (std::size_t p = 0; p < width * height; ++p) {
    // Unsigned arithmetic wraps modulo 2^32, which is the generator's modulus. The shift below
    // drops the low bits, which repeat after short periods in such a generator.
    state = state * 1664525U + 1013904223U;
    const auto index = static_cast<std::uint32_t>((state >> 8) % palette_size);
    if (bits == 8) {
      plane->data[p] = static_cast<std::uint8_t>(index);
    } else {
      // Indices of 16 bits are stored low byte first: 700 would be 0xBC, 0x02.
      plane->data[2 * p] = static_cast<std::uint8_t>(index);
      plane->data[2 * p + 1] = static_cast<std::uint8_t>(index >> 8);
    }
  }
  // For 8 bits this is the largest value a byte can hold, even if the palette is shorter; the
  // indices themselves stay below palette_size.
  plane->largest_index = bits == 8 ? 255 : static_cast<std::uint32_t>(palette_size - 1);
  auto image = std::make_shared<ui::IndexedImage>();
  image->plane = plane;
  for (std::size_t i = 0; i < palette_size; ++i) {
    // The product is cut to 32 bits. Its factor is odd, so no two entries of a palette come out
    // equal, and a wrong index shows up as a wrong colour.
    const auto v = static_cast<std::uint32_t>(i * 2654435761U) + seed;
    image->palette.push_back(Color32{v});
  }
  return image;
}

// Reads the texture back from OpenGL itself, so it shows what the last upload or expansion left
// there. An unknown texture gives an empty list, which then fails the comparison. The
// two-dimensional binding is 0 afterwards.
std::vector<Color32> texture_pixels(const NativeRenderer& renderer, ui::TextureId id) {
  const auto info = renderer.texture_info(DrawTexture{id});
  if (!info) return {};
  std::vector<Color32> pixels(static_cast<std::size_t>(info->width) * info->height);
  glBindTexture(GL_TEXTURE_2D, info->texture_name);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Writes four bytes per pixel straight into the Color32 values, so the comparisons rest on
  // Color32 being laid out as red, green, blue, alpha.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return pixels;
}

// No position means that the image replaces the whole texture; a position makes the change a
// patch.
ui::TextureChange whole(std::shared_ptr<const ui::IndexedImage> image, ui::TextureOptions options = {}) {
  return {image, std::nullopt, options};
}
ui::TextureChange whole_colour(ui::ColorImage image, ui::TextureOptions options = {}) {
  return {std::make_shared<const ui::ColorImage>(std::move(image)), std::nullopt, options};
}

// Draws one frame with a sample of each kind of content, compares it with a stored picture, and
// then probes single pixels, so that a failure also tells which kind went wrong.
TEST_F(GlTest, FrameShowsFillsStrokesImagesClipsAndIndexedImages) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  constexpr std::uint32_t kW = 160;
  constexpr std::uint32_t kH = 120;
  Target target(kW, kH);
  // A 2 x 2 checker drawn with nearest sampling and an indexed 4 x 4 image of two colours.
  const Color32 blue = Color32::rgba(0, 0, 255, 255);
  const Color32 yellow = Color32::rgba(255, 255, 0, 255);
  renderer->apply_texture_change({0, 1},
                                 whole_colour(ui::color_image_new({2, 2}, {blue, yellow, yellow, blue})));
  auto indexed = std::make_shared<ui::IndexedImage>();
  auto plane = std::make_shared<ui::IndexPlane>();
  plane->width = 4;
  plane->height = 4;
  // Row by row, four indices to a row. Drawn 40 pixels wide, each index covers 10 x 10 pixels.
  plane->data = {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0};
  indexed->plane = plane;
  indexed->palette = {Color32::rgba(255, 0, 255, 255), Color32::rgba(0, 255, 255, 255)};
  renderer->apply_texture_change({0, 2}, whole(indexed));
  // The indexed image was queued by its change. Its colours reach the texture here, before the
  // frame that samples it.
  renderer->run_pending_expansions();

  const Rect screen{{0, 0}, {160, 120}};
  std::vector<ui::ClippedShape> shapes;
  shapes.push_back({screen, {ui::RectShape{{{10, 10}, {50, 40}}, {}, Color32::rgba(255, 0, 0, 255)}}});
  shapes.push_back(
      {screen, {ui::CircleShape{{100, 30}, {3.0F, kWhite}, 20.0F, Color32::rgba(0, 128, 0, 255)}}});
  auto image = std::make_shared<ui::Mesh>();
  image->texture = {0, 1};
  // Two texels across 40 pixels give squares of 20 pixels, which the probes at (15, 65), (45, 65)
  // and (15, 95) hit well inside their edges.
  ui::mesh_add_rect_with_uv(*image, {{10, 60}, {50, 100}}, {{0, 0}, {1, 1}}, kWhite);
  shapes.push_back({screen, {ui::MeshShape{image}}});
  // A green rectangle clipped to its left half.
  shapes.push_back(
      {{{60, 60}, {80, 100}}, {ui::RectShape{{{60, 60}, {100, 100}}, {}, Color32::rgba(0, 255, 0, 255)}}});
  auto expanded = std::make_shared<ui::Mesh>();
  expanded->texture = {0, 2};
  ui::mesh_add_rect_with_uv(*expanded, {{110, 60}, {150, 100}}, {{0, 0}, {1, 1}}, kWhite);
  shapes.push_back({screen, {ui::MeshShape{expanded}}});
  // Half-transparent white over the red rectangle's right part.
  shapes.push_back({screen, {ui::RectShape{{{40, 10}, {50, 40}}, {}, Color32::rgba(255, 255, 255, 128)}}});

  renderer->prepare_frame(shapes, {kW, kH, 1.0F});
  renderer->draw_frame();
  const auto px = target.pixels();
  // Written before the comparison, so that a failing run leaves its picture behind to look at.
  testing::write_png(testing::picture_path("render_frame.png"), kW, kH, px);
  // The committed reference, within a small tolerance for rasteriser rounding at edges.
  std::uint32_t rw = 0;
  std::uint32_t rh = 0;
  std::vector<std::uint8_t> reference;
  const char* source = std::getenv("ZK_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "ZK_SOURCE_DIR names the source tree";
  ASSERT_TRUE(
      testing::read_png(std::string(source) + "/zk-render/tests/data/render_frame.png", rw, rh, reference));
  // The sizes must agree before the loop below, which indexes the reference with the drawn
  // picture's length.
  ASSERT_EQ(rw, kW);
  ASSERT_EQ(rh, kH);
  // Counts channel bytes, not pixels: a pixel that differs in all four channels counts four times,
  // so the limit of 64 equals 16 such pixels.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < px.size(); ++i)
    differing += std::abs(int{px[i]} - int{reference[i]}) > 2 ? 1 : 0;
  EXPECT_LE(differing, 64U) << "see " << testing::picture_path("render_frame.png");

  using P = std::array<std::uint8_t, 4>;
  EXPECT_EQ(target.at(px, 20, 20), (P{255, 0, 0, 255}));       // filled rectangle
  EXPECT_EQ(target.at(px, 5, 5), (P{0, 0, 0, 255}));           // cleared background
  EXPECT_EQ(target.at(px, 100, 30), (P{0, 128, 0, 255}));      // circle fill
  EXPECT_EQ(target.at(px, 100, 10), (P{255, 255, 255, 255}));  // circle stroke at the top
  EXPECT_EQ(target.at(px, 15, 65), (P{0, 0, 255, 255}));       // checker top-left
  EXPECT_EQ(target.at(px, 45, 65), (P{255, 255, 0, 255}));     // checker top-right
  EXPECT_EQ(target.at(px, 15, 95), (P{255, 255, 0, 255}));     // checker bottom-left
  EXPECT_EQ(target.at(px, 70, 80), (P{0, 255, 0, 255}));       // inside the clip
  EXPECT_EQ(target.at(px, 90, 80), (P{0, 0, 0, 255}));         // clipped away
  // Column 0 of row 0 holds index 0, and column 3 of the same row holds index 1.
  EXPECT_EQ(target.at(px, 115, 65), (P{255, 0, 255, 255}));    // indexed, palette entry 0
  EXPECT_EQ(target.at(px, 145, 65), (P{0, 255, 255, 255}));    // indexed, palette entry 1
  // Row 3 begins with index 1, so the second palette colour shows here. An image drawn upside down
  // would show the first.
  EXPECT_EQ(target.at(px, 115, 95), (P{0, 255, 255, 255}));
  const auto blend = target.at(px, 45, 20);  // white at alpha 128 over red
  // Red is full in both layers and stays 255. Green and blue become 255 x 128 / 255 = 128 over 0,
  // give or take one for rounding.
  EXPECT_EQ(blend[0], 255);
  EXPECT_NEAR(blend[1], 128, 1);
  EXPECT_NEAR(blend[2], 128, 1);
}

TEST_F(GlTest, ScissorCountsRowsFromTheTop) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  Target target(64, 64);
  std::vector<ui::ClippedShape> shapes;
  // At two pixels per point the clip (0, 0)-(32, 8) points is the top 16 rows.
  shapes.push_back(
      {{{0, 0}, {32, 8}}, {ui::RectShape{{{0, 0}, {32, 32}}, {}, Color32::rgba(255, 0, 0, 255)}}});
  renderer->prepare_frame(shapes, {64, 64, 2.0F});
  ASSERT_EQ(renderer->draw_list().commands.size(), 1U);
  // The clip's 32 x 8 points become 64 x 16 pixels, in rows that count from the top.
  EXPECT_EQ(renderer->draw_list().commands[0].scissor, (Scissor{0, 0, 64, 16}));
  renderer->draw_frame();
  const auto px = target.pixels();
  // OpenGL's own scissor counts from the bottom edge. A box handed over without turning it round
  // would light row 60 and leave row 2 dark.
  EXPECT_EQ(target.at(px, 10, 2)[0], 255);
  EXPECT_EQ(target.at(px, 10, 15)[0], 255);
  // Row 15 is the last one inside and row 16 the first outside, so a shift by one row in either
  // direction is caught.
  EXPECT_EQ(target.at(px, 10, 16)[0], 0);
  EXPECT_EQ(target.at(px, 10, 60)[0], 0);
}

// The frame's draws merge runs of different clip rectangles by cutting one-coloured triangles on
// the processor; what a clip rectangle shows must still be exactly the unclipped drawing within its
// scissor, and nothing outside it.
TEST_F(GlTest, AClippedDrawingIsTheUnclippedOneWithinItsScissor) {
  // Draws the same shapes twice, under a clip of the full screen and under a small one, and builds
  // the expected picture from the first drawing and the scissor.
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  constexpr std::uint32_t kW = 200;
  constexpr std::uint32_t kH = 150;
  const Color32 blue = Color32::rgba(0, 0, 255, 255);
  const Color32 yellow = Color32::rgba(255, 255, 0, 255);
  // Linear sampling gives the checker soft transitions, so a textured triangle cut in the wrong
  // way would show shifted colours.
  renderer->apply_texture_change(
      {0, 1}, whole_colour(ui::color_image_new({2, 2}, {blue, yellow, yellow, blue}), {1, 1, 0}));
  // The clip is the one thing that differs between two calls; positions and colours follow from
  // the loop counter.
  const auto shapes_in = [&](const Rect& clip) {
    std::vector<ui::ClippedShape> shapes;
    for (int i = 0; i < 24; ++i) {
      // The remainders scatter the shapes so that they overlap, and the fractions put edges
      // between pixels: shape 1 starts at (37.3, 23.25).
      const float x = static_cast<float>((i * 37) % 110) + 0.3F * static_cast<float>(i % 3);
      const float y = static_cast<float>((i * 23) % 80) + 0.25F * static_cast<float>(i % 4);
      // The green value wraps at 256, so shape 9 gets 279 - 256 = 23. A third of the shapes are
      // translucent, which makes a wrong paint order or a pixel covered twice visible.
      const Color32 colour =
          Color32::rgba(static_cast<std::uint8_t>(40 + i * 9), static_cast<std::uint8_t>(i * 31),
                        static_cast<std::uint8_t>(200 - i * 5), i % 3 == 0 ? 140 : 255);
      switch (i % 4) {
        case 0:
          shapes.push_back(
              {clip, {ui::RectShape{{{x, y}, {x + 45, y + 27}}, {6, 0, 3, 9}, colour, {2.5F, kWhite}}}});
          break;
        case 1:
          shapes.push_back({clip, {ui::CircleShape{{x + 15, y + 12}, {1.5F, blue}, 17.0F, colour}}});
          break;
        case 2:
          shapes.push_back(
              {clip, {ui::LineSegmentShape{{Vec2{x, y}, Vec2{x + 60, y + 33}}, {3.0F, colour}}}});
          break;
        default:
          shapes.push_back({clip, {ui::RectShape{{{x, y}, {x + 52, y + 19}}, {}, colour}}});
          break;
      }
    }
    // A shaded mesh and a textured one, which keep the scissor where it cuts them.
    auto shaded = std::make_shared<ui::Mesh>();
    // Three different corner colours, so the triangle is not of one colour and its gradient must
    // survive the clip unchanged.
    shaded->vertices = {{{20, 90}, {}, Color32::rgba(255, 0, 0, 255)},
                        {{150, 70}, {}, Color32::rgba(0, 255, 0, 255)},
                        {{90, 140}, {}, Color32::rgba(0, 0, 255, 200)}};
    shaded->indices = {0, 1, 2};
    shapes.push_back({clip, {ui::MeshShape{shaded}}});
    auto textured = std::make_shared<ui::Mesh>();
    textured->texture = {0, 1};
    ui::mesh_add_rect_with_uv(*textured, {{95, 20}, {175, 110}}, {{0, 0}, {1, 1}}, kWhite);
    shapes.push_back({clip, {ui::MeshShape{textured}}});
    return shapes;
  };
  for (const float ppp : {1.0F, 1.5F}) {
    // The screen in points shrinks as the scale grows, so that it covers the whole target: 200 /
    // 1.5 is about 133.3 points.
    const Rect screen{{0, 0}, {kW / ppp, kH / ppp}};
    // Fractional edges make the result depend on how the clip is rounded to pixels. The expected
    // box comes from clip_to_scissor, the measure for both drawings.
    const Rect clip{{23.4F, 17.7F}, {101.2F, 83.9F}};
    const auto scissor = clip_to_scissor(clip, kW, kH, ppp);
    ASSERT_TRUE(scissor.has_value());
    // This target is read before the second one is made, because the second takes over the
    // framebuffer binding.
    Target whole_target(kW, kH);
    renderer->prepare_frame(shapes_in(screen), {kW, kH, ppp});
    renderer->draw_frame();
    const auto unclipped = whole_target.pixels();
    Target clipped_target(kW, kH);
    renderer->prepare_frame(shapes_in(clip), {kW, kH, ppp});
    renderer->draw_frame();
    const auto clipped = clipped_target.pixels();
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < kH; ++y) {
      for (std::uint32_t x = 0; x < kW; ++x) {
        const bool inside = x >= scissor->x && x < scissor->x + scissor->width && y >= scissor->y &&
                            y < scissor->y + scissor->height;
        // Outside the scissor the target must still have its clear colour, opaque black.
        const auto want =
            inside ? whole_target.at(unclipped, x, y) : std::array<std::uint8_t, 4>{0, 0, 0, 255};
        differing += clipped_target.at(clipped, x, y) == want ? 0 : 1;
      }
    }
    // No tolerance here: one rasteriser makes both pictures, so rounding is no excuse for a
    // difference.
    EXPECT_EQ(differing, 0U) << "at " << ppp << " pixels per point";
  }
}

TEST_F(GlTest, VertexBufferGrowsByPowersOfTwoAndNeverShrinks) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  Target target(32, 32);
  // The vertices sit on one point, so the triangles cover no pixel but still take up buffer space.
  // The counts used are multiples of three, giving whole triangles.
  const auto frame_of = [&](std::uint32_t vertices) {
    auto mesh = std::make_shared<ui::Mesh>();
    for (std::uint32_t i = 0; i < vertices; ++i) {
      mesh->vertices.push_back({{1, 1}, {}, kWhite});
      mesh->indices.push_back(i);
    }
    std::vector<ui::ClippedShape> shapes{{{{0, 0}, {32, 32}}, {ui::MeshShape{mesh}}}};
    renderer->prepare_frame(shapes, {32, 32, 1.0F});
  };
  renderer->prepare_frame({}, {32, 32, 1.0F});
  // A frame without shapes does not create a buffer, and drawing it issues no call.
  EXPECT_EQ(renderer->vertex_buffer_bytes(), 0U);
  renderer->draw_frame();
  EXPECT_EQ(renderer->draw_calls_last_frame(), 0U);
  frame_of(48);  // 48 whole triangles' worth of 20-byte vertices: 960 bytes
  EXPECT_EQ(renderer->vertex_buffer_bytes(), 1024U);
  frame_of(51);  // 1,020 bytes still fit
  EXPECT_EQ(renderer->vertex_buffer_bytes(), 1024U);
  // 1,080 bytes no longer fit in 1,024, so the next power of two is taken.
  frame_of(54);  // 1,080 bytes
  EXPECT_EQ(renderer->vertex_buffer_bytes(), 2048U);
  frame_of(3);
  // A small frame keeps the larger buffer, so sizes that go up and down do not allocate again and
  // again.
  EXPECT_EQ(renderer->vertex_buffer_bytes(), 2048U);
  // A zero-sized or unscaled screen draws nothing.
  frame_of(3);
  // The frame before had three vertices, so an empty list here also shows that the old frame's
  // contents were dropped.
  renderer->prepare_frame({}, {0, 32, 1.0F});
  EXPECT_TRUE(renderer->draw_list().vertices.empty());
  renderer->prepare_frame({}, {32, 32, NAN});
  EXPECT_TRUE(renderer->draw_list().commands.empty());
}

// A frame of many triangles goes out in several draws with flushes between them, so that a software
// rasteriser starts on its first part early; every triangle is still drawn once, in paint order.
TEST_F(GlTest, ALongRunIsDrawnInPiecesThatKeepEveryTriangleOnce) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  constexpr std::uint32_t kSide = 100;
  Target target(kSide, kSide);
  // Red and green are twice the column and the row, at most 198, so no two pixels share a colour
  // and a square in the wrong place is noticed.
  const auto colour_at = [](std::uint32_t x, std::uint32_t y) {
    return Color32::rgba(static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y * 2),
                         static_cast<std::uint8_t>((x + y) % 256), 255);
  };
  std::vector<ui::ClippedShape> shapes;
  const Rect screen{{0, 0}, {kSide, kSide}};
  // One pixel-sized square per pixel, 10,000 squares of six vertices each; then a second layer
  // over the first row, which must be drawn after the squares under it.
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const auto fx = static_cast<float>(x);
      const auto fy = static_cast<float>(y);
      shapes.push_back({screen, {ui::RectShape{{{fx, fy}, {fx + 1, fy + 1}}, {}, colour_at(x, y)}}});
    }
  }
  // White over row 0 tests the order across pieces: it belongs to the second piece, while the
  // squares beneath it are in the first.
  shapes.push_back({screen, {ui::RectShape{{{0, 0}, {kSide, 1}}, {}, kWhite}}});
  renderer->prepare_frame(shapes, {kSide, kSide, 1.0F});
  renderer->draw_frame();
  // 60,006 vertices in one run: two pieces of 32,766 and 27,240.
  EXPECT_EQ(renderer->draw_list().vertices.size(), 60006U);
  // 32,766 is a multiple of three (10,922 triangles), so the cut falls between two triangles and
  // not inside one. The rest is 60,006 - 32,766 = 27,240.
  EXPECT_EQ(renderer->draw_calls_last_frame(), 2U);
  const auto px = target.pixels();
  std::size_t wrong = 0;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      // Row 0 must show the later layer. In the other rows a lost square would leave the black
      // background, which differs from colour_at there because green is at least 2.
      const Color32 c = y == 0 ? kWhite : colour_at(x, y);
      if (target.at(px, x, y) != std::array<std::uint8_t, 4>{c.r(), c.g(), c.b(), c.a()}) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0U);
}

// Circles and rounded rectangles are filled by ears rather than by fans: the same pixels, exactly,
// at every size and fractional position tried, in a translucent colour that would show any pixel
// covered twice or missed.
TEST_F(GlTest, FillsByEarsCoverExactlyThePixelsOfFans) {
  // Collects 40 circles and 40 rounded rectangles as outlines, fills them once as fans and once by
  // ears, and compares the two pictures pixel by pixel.
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  constexpr std::uint32_t kW = 320;
  constexpr std::uint32_t kH = 240;
  const Color32 colour = Color32::rgba(200, 120, 40, 150);
  std::vector<std::vector<Vec2>> outlines;
  for (int i = 0; i < 40; ++i) {
    // Five rows of eight cells, each shape pushed on by a growing fraction so that its edges meet
    // the pixel grid differently from its neighbours.
    const float fx = static_cast<float>(i % 8) * 40.0F + static_cast<float>(i) * 0.137F;
    const float fy = static_cast<float>(i / 8) * 45.0F + static_cast<float>(i) * 0.291F;
    std::vector<Vec2> circle;
    // From 0.4 for the first circle, smaller than a pixel, up to 0.4 + 39 x 0.55 = 21.85.
    const float radius = 0.4F + static_cast<float>(i) * 0.55F;
    const ui::Shape shape{ui::CircleShape{{fx + 20.0F, fy + 22.0F}, {}, radius, colour}};
    // The tessellation's triangles go into this list and are thrown away; what is wanted is the
    // outline it leaves in `points`.
    DrawList scratch_list;
    std::vector<Vec2> points;
    TessellationTarget t{scratch_list, points, 1.0F};
    tessellate_shape(shape, Scissor{0, 0, kW, kH}, t);
    outlines.push_back(points);  // the circle's outline, as the tessellation built it
    std::vector<Vec2> rounded;
    // The corner radii run from 0 to 11, 0 to 4, 0, and 20 down to 1. The rectangles are 9.9 high,
    // so some radii are larger than the shape they round.
    const auto r = static_cast<std::uint8_t>(i % 12);
    rounded_rect_path({{fx + 1.3F, fy + 2.6F}, {fx + 8.0F + static_cast<float>(i), fy + 12.5F}},
                      {r, static_cast<std::uint8_t>(i % 5), 0, static_cast<std::uint8_t>(20 - i % 20)},
                      rounded);
    outlines.push_back(rounded);
  }
  // Both ways of filling end as a plain mesh that takes the same path through the renderer, so a
  // difference in the pictures can come only from the triangles.
  const auto draw = [&](bool ears) {
    Target target(kW, kH);
    auto mesh = std::make_shared<ui::Mesh>();
    DrawList list;
    for (const auto& outline : outlines) {
      if (ears) {
        append_convex_fill_by_ears(outline, colour, Scissor{0, 0, kW, kH}, list);
      } else {
        fill_convex_fan(outline, colour, Scissor{0, 0, kW, kH}, list);
      }
    }
    for (const auto& v : list.vertices) {
      // Every vertex gets its own index in the order of the list, so the triangles stay as they
      // were built.
      mesh->indices.push_back(static_cast<std::uint32_t>(mesh->vertices.size()));
      mesh->vertices.push_back(v);
    }
    std::vector<ui::ClippedShape> shapes{{{{0, 0}, {kW, kH}}, {ui::MeshShape{mesh}}}};
    renderer->prepare_frame(shapes, {kW, kH, 1.0F});
    renderer->draw_frame();
    return target.pixels();
  };
  const auto fan = draw(false);
  const auto ears = draw(true);
  std::size_t differing = 0;
  std::size_t drawn = 0;
  // Steps by whole pixels, so here `differing` counts pixels and not channels.
  for (std::size_t i = 0; i < fan.size(); i += 4) {
    if (std::memcmp(fan.data() + i, ears.data() + i, 4) != 0) ++differing;
    // The fill over black leaves a red of about 200 x 150 / 255 = 118, so a red of 0 means a pixel
    // that was not touched.
    if (fan[i] != 0) ++drawn;
  }
  EXPECT_EQ(differing, 0U);
  // Two empty pictures would also be equal; this makes sure that something was drawn.
  EXPECT_GT(drawn, 10000U);
}

// Triangles of one colour each are drawn with their colour taken flat: the same pixels as when
// a shaded triangle in their run has the whole run interpolated, whose gradient still shows.
TEST_F(GlTest, TrianglesOfOneColourDrawTheSameFlatAsInterpolated) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  constexpr std::uint32_t kW = 320;
  constexpr std::uint32_t kH = 120;
  const Rect screen{{0, 0}, {kW, kH}};
  std::vector<ui::ClippedShape> shapes;
  for (int i = 0; i < 24; ++i) {
    const float x = static_cast<float>(i % 8) * 32.0F + static_cast<float>(i) * 0.173F;
    const float y = static_cast<float>(i / 8) * 38.0F + static_cast<float>(i) * 0.311F;
    // The factors keep the channels within a byte for i up to 23: 40 + 207, 200 - 161, 253 and 90
    // + 138. The alpha values stay below 255, so the blending is compared too.
    const Color32 c =
        Color32::rgba(static_cast<std::uint8_t>(40 + i * 9), static_cast<std::uint8_t>(200 - i * 7),
                      static_cast<std::uint8_t>(i * 11), static_cast<std::uint8_t>(90 + i * 6));
    // Fill and stroke share one colour, so the circle stays a shape of one colour.
    shapes.push_back(
        {screen,
         {ui::CircleShape{{x + 12.0F, y + 12.0F}, {1.0F, c}, 3.0F + static_cast<float>(i) * 0.4F, c}}});
    shapes.push_back(
        {screen, {ui::RectShape{{{x + 2.5F, y + 20.25F}, {x + 29.0F, y + 35.0F}}, {3, 0, 5, 2}, c}}});
  }
  // A shaded triangle right of the shapes, first in their run.
  auto mesh = std::make_shared<ui::Mesh>();
  // It lies at x 290 and beyond, to the right of the shapes, so it can change the way its run is
  // drawn without covering any of them.
  mesh->vertices = {{{290, 10}, {}, Color32::rgba(255, 0, 0, 255)},
                    {{318, 10}, {}, Color32::rgba(0, 255, 0, 255)},
                    {{290, 110}, {}, Color32::rgba(0, 0, 255, 255)}};
  mesh->indices = {0, 1, 2};
  const auto draw = [&](bool shaded) {
    Target target(kW, kH);
    std::vector<ui::ClippedShape> frame;
    if (shaded) frame.push_back({screen, {ui::MeshShape{mesh}}});
    frame.insert(frame.end(), shapes.begin(), shapes.end());
    renderer->prepare_frame(frame, {kW, kH, 1.0F});
    renderer->draw_frame();
    // One call in both cases shows that the shaded triangle joined the run of the shapes. In a run
    // of its own it would leave them flat, and the comparison would prove nothing.
    EXPECT_EQ(renderer->draw_calls_last_frame(), 1U);
    return target.pixels();
  };
  const auto flat = draw(false);
  const auto interpolated = draw(true);
  std::size_t differing = 0;
  std::size_t drawn = 0;
  for (std::uint32_t y = 0; y < kH; ++y) {
    // Stops at column 288, short of the shaded triangle, which is in one picture only.
    for (std::uint32_t x = 0; x < 288; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 4;
      if (std::memcmp(flat.data() + i, interpolated.data() + i, 4) != 0) ++differing;
      if (flat[i] != 0) ++drawn;
    }
  }
  EXPECT_EQ(differing, 0U);
  EXPECT_GT(drawn, 3000U);
  // The shaded triangle is interpolated: red near its first corner, blue near its last.
  const auto at = [&](std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 4;
    return std::array<std::uint8_t, 3>{interpolated[i], interpolated[i + 1], interpolated[i + 2]};
  };
  // Near its corners the triangle must show almost the pure corner colour; a triangle drawn flat
  // would have one colour at both probes.
  EXPECT_GT(at(291, 12)[0], 200);
  EXPECT_GT(at(290, 100)[2], 200);
}

// Sends one texture through new options, patches and removal, with changes in between that must be
// ignored. The entry count and the pixels read back tell which changes took effect.
TEST_F(GlTest, TextureEntriesFollowTheirChanges) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  const ui::TextureId id{0, 7};
  std::vector<Color32> pixels(16, kWhite);
  renderer->apply_texture_change(id,
                                 whole_colour(ui::color_image_new({4, 4}, pixels), {kMagnifySharp, 0, 0}));
  const auto first = renderer->texture_info(DrawTexture{id});
  ASSERT_TRUE(first.has_value());
  // Linear options replace the sampler only.
  renderer->apply_texture_change(id, whole_colour(ui::color_image_new({4, 4}, pixels), {1, 1, 0}));
  const auto second = renderer->texture_info(DrawTexture{id});
  ASSERT_TRUE(second.has_value());
  // The texture object stays the same for an image of the same size, while the sampler is
  // exchanged for one with the new options.
  EXPECT_EQ(second->texture_name, first->texture_name);
  EXPECT_NE(second->sampler_name, first->sampler_name);
  EXPECT_EQ(second->options, (ui::TextureOptions{1, 1, 0}));
  // A patch reaching exactly the right and bottom edges applies; one pixel further is ignored.
  const Color32 red = Color32::rgba(255, 0, 0, 255);
  // A 2 x 2 patch at (2, 2) covers columns and rows 2 and 3 of the 4 x 4 image, which are pixels
  // 10, 11, 14 and 15.
  renderer->apply_texture_change(
      id, {std::make_shared<const ui::ColorImage>(ui::color_image_new({2, 2}, {red, red, red, red})),
           std::array<std::uint64_t, 2>{2, 2},
           {1, 1, 0}});
  // From column 3 a patch two wide would reach column 4, which does not exist. The patch is
  // dropped whole and not cut to fit, so pixel 3 stays white.
  renderer->apply_texture_change(
      id, {std::make_shared<const ui::ColorImage>(ui::color_image_new({2, 2}, {red, red, red, red})),
           std::array<std::uint64_t, 2>{3, 0},
           {1, 1, 0}});
  const auto got = texture_pixels(*renderer, id);
  ASSERT_EQ(got.size(), 16U);
  EXPECT_EQ(got[15], red);
  EXPECT_EQ(got[10], red);
  EXPECT_EQ(got[3], kWhite);
  // Empty, oversized and mis-sized images are ignored; so is a patch of an unknown texture.
  const std::size_t count = renderer->texture_count();
  // A width of 0 creates no entry.
  renderer->apply_texture_change({0, 8}, whole_colour(ui::color_image_new({0, 4}, {})));
  ui::ColorImage huge;
  // One texel wider than the largest side allowed, and with no pixels to go with the size.
  huge.size = {static_cast<std::uint64_t>(renderer->max_texture_side()) + 1, 1};
  renderer->apply_texture_change({0, 9}, whole_colour(huge));
  // A patch needs a texture to go onto; it does not create one.
  renderer->apply_texture_change({0, 10},
                                 {std::make_shared<const ui::ColorImage>(ui::color_image_new({1, 1}, {red})),
                                  std::array<std::uint64_t, 2>{0, 0},
                                  {}});
  EXPECT_EQ(renderer->texture_count(), count);
  // Removing an unknown texture changes nothing, so the two removals together lower the count by
  // one.
  renderer->remove_texture(DrawTexture{ui::TextureId{0, 99}});
  renderer->remove_texture(DrawTexture{id});
  EXPECT_EQ(renderer->texture_count(), count - 1);
  // White is always there.
  EXPECT_TRUE(renderer->texture_info(DrawTexture{WhiteTexture{}}).has_value());
}

TEST_F(GlTest, SharpTexturesDrawWithThePixelArtProgram) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  Target target(32, 32);
  renderer->apply_texture_change({0, 1},
                                 whole_colour(ui::color_image_new({1, 1}, {kWhite}), {kMagnifySharp, 0, 0}));
  // A sharp texture between two plain rectangles. Paint order must hold, so the rectangles cannot
  // be joined across it, and that makes three draws.
  std::vector<ui::ClippedShape> shapes;
  const Rect screen{{0, 0}, {32, 32}};
  auto sharp = std::make_shared<ui::Mesh>();
  sharp->texture = {0, 1};
  ui::mesh_add_rect_with_uv(*sharp, {{0, 0}, {8, 8}}, {{0, 0}, {1, 1}}, kWhite);
  shapes.push_back({screen, {ui::RectShape{{{0, 0}, {4, 4}}, {}, kWhite}}});
  shapes.push_back({screen, {ui::MeshShape{sharp}}});
  shapes.push_back({screen, {ui::RectShape{{{10, 0}, {14, 4}}, {}, kWhite}}});
  renderer->prepare_frame(shapes, {32, 32, 1.0F});
  renderer->draw_frame();
  EXPECT_EQ(renderer->draw_calls_last_frame(), 3U);
  // The programs run plain, sharp, plain, and the first one bound in the frame counts as a switch
  // too.
  EXPECT_EQ(renderer->program_switches_last_frame(), 3U);
  // (4, 4) lies just outside the first rectangle and inside the sharp mesh, so the white there
  // comes from the sharp program.
  EXPECT_EQ(target.at(target.pixels(), 4, 4)[0], 255);
}

TEST_F(GlTest, GpuExpansionEqualsTheProcessorExpansion) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  struct Case {
    std::uint64_t width, height;
    std::uint8_t bits;
    std::size_t palette;
  };
  // Sizes chosen around the 32-bit words of the index data: 9, 851, 286 and 2 bytes need padding
  // and 4,096 do not. Both index widths occur, as do palettes shorter than the index range.
  const Case cases[] = {{9, 1, 8, 256}, {37, 23, 8, 200}, {13, 11, 16, 700}, {1, 1, 16, 3}, {64, 64, 8, 256}};
  std::uint64_t index = 1;
  for (const auto& c : cases) {
    // The running number serves as the seed and, on the next line, as the texture's id, so the
    // cases share neither data nor texture.
    const auto image = indexed_image(c.width, c.height, c.bits, c.palette, static_cast<std::uint32_t>(index));
    const ui::TextureId id{0, index++};
    renderer->apply_texture_change(id, whole(image));
    renderer->run_pending_expansions();
    // The processor's expansion is the measure, and the match must be exact, since looking up a
    // palette involves no rounding.
    EXPECT_EQ(texture_pixels(*renderer, id), ui::expand_indexed_image(*image).pixels)
        << c.width << " x " << c.height;
  }
}

// Planes and palettes too large for a texel view are read from their storage buffers instead.
TEST_F(GlTest, ExpansionFromStorageBuffersEqualsTheProcessorExpansion) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  // Makes the limit small enough that both planes (851 and 286 bytes) and both palettes (200 and
  // 700 entries) exceed it. It is set before the images arrive.
  renderer->limit_texel_views(8);
  const auto wide = indexed_image(37, 23, 8, 200, 4);
  const auto deep = indexed_image(13, 11, 16, 700, 5);
  renderer->apply_texture_change({0, 1}, whole(wide));
  renderer->apply_texture_change({0, 2}, whole(deep));
  renderer->run_pending_expansions();
  EXPECT_EQ(texture_pixels(*renderer, {0, 1}), ui::expand_indexed_image(*wide).pixels);
  EXPECT_EQ(texture_pixels(*renderer, {0, 2}), ui::expand_indexed_image(*deep).pixels);
}

// Counts dispatches to show when an indexed image is expanded again: not for the same image twice,
// but after a patch and after a change of palette.
TEST_F(GlTest, UnchangedIndexedImagesAreNotExpandedAgain) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  const auto image = indexed_image(16, 16, 8, 256, 5);
  const ui::TextureId id{0, 1};
  renderer->apply_texture_change(id, whole(image));
  renderer->apply_texture_change(id, whole(image));
  renderer->run_pending_expansions();
  // The second change brought the same image, so one expansion is run for both.
  EXPECT_EQ(renderer->expansion_stats().dispatches, 1U);
  // A patch marks the texture overwritten: the same image expands again.
  const Color32 red = Color32::rgba(255, 0, 0, 255);
  renderer->apply_texture_change(id,
                                 {std::make_shared<const ui::ColorImage>(ui::color_image_new({1, 1}, {red})),
                                  std::array<std::uint64_t, 2>{3, 3},
                                  {}});
  // The patch at (3, 3) of an image 16 wide is pixel 3 x 16 + 3 = 51.
  EXPECT_EQ(texture_pixels(*renderer, id)[3 * 16 + 3], red);
  renderer->apply_texture_change(id, whole(image));
  renderer->run_pending_expansions();
  // Without the mark left by the patch, the image would be taken as unchanged and the red pixel
  // would stay.
  EXPECT_EQ(renderer->expansion_stats().dispatches, 2U);
  EXPECT_EQ(texture_pixels(*renderer, id), ui::expand_indexed_image(*image).pixels);
  // A palette-only change writes the palette and expands, without a new index buffer.
  auto recoloured = std::make_shared<ui::IndexedImage>(*image);
  recoloured->palette[0] = red;
  renderer->apply_texture_change(id, whole(recoloured));
  renderer->run_pending_expansions();
  EXPECT_EQ(renderer->expansion_stats().dispatches, 3U);
  // Still the buffer from the first change: indices depend on the plane, which has not changed.
  EXPECT_EQ(renderer->expansion_stats().index_buffers_created, 1U);
  EXPECT_EQ(texture_pixels(*renderer, id), ui::expand_indexed_image(*recoloured).pixels);
}

TEST_F(GlTest, TexturesOfOnePlaneShareOneIndexBuffer) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  const auto a = indexed_image(32, 8, 8, 256, 1);
  // A copied image points to the same plane, and sharing goes by plane. The palettes differ, so
  // each texture needs its own palette buffer.
  auto b = std::make_shared<ui::IndexedImage>(*a);
  b->palette[1] = Color32::rgba(1, 2, 3, 4);
  renderer->apply_texture_change({0, 1}, whole(a));
  renderer->apply_texture_change({0, 2}, whole(b));
  renderer->run_pending_expansions();
  const auto ia = renderer->texture_info(DrawTexture{ui::TextureId{0, 1}});
  const auto ib = renderer->texture_info(DrawTexture{ui::TextureId{0, 2}});
  ASSERT_TRUE(ia && ib);
  EXPECT_EQ(ia->index_buffer_name, ib->index_buffer_name);
  EXPECT_NE(ia->palette_buffer_name, ib->palette_buffer_name);
  EXPECT_EQ(renderer->expansion_stats().index_buffers_created, 1U);
  // Another plane of the same size for the second texture: its shared buffer is not touched.
  const auto c = indexed_image(32, 8, 8, 256, 9);
  // The first texture still reads the shared buffer, so the new plane cannot be written over it
  // even though the size fits. A second buffer is made instead.
  renderer->apply_texture_change({0, 2}, whole(c));
  renderer->run_pending_expansions();
  EXPECT_EQ(renderer->expansion_stats().index_buffers_created, 2U);
  // Had the shared buffer been rewritten, this texture would show the indices of `c`.
  EXPECT_EQ(texture_pixels(*renderer, {0, 1}), ui::expand_indexed_image(*a).pixels);
  EXPECT_EQ(texture_pixels(*renderer, {0, 2}), ui::expand_indexed_image(*c).pixels);
}

TEST_F(GlTest, AChangedPlaneRewritesOnlyTheChunksThatDiffer) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  const auto first = indexed_image(128, 128, 8, 256, 3);  // 16,384 bytes: four chunks
  renderer->apply_texture_change({0, 1}, whole(first));
  renderer->run_pending_expansions();
  // A new plane object with copied data, so the pointer alone does not tell that most of the
  // content is the same; the bytes have to be compared.
  auto plane = std::make_shared<ui::IndexPlane>(*first->plane);
  // Bytes 5,000 to 5,003 lie in the second chunk, 4,096 to 8,191. XOR with a value other than 0
  // changes each of them for certain.
  for (std::size_t i = 5000; i < 5004; ++i) plane->data[i] ^= 0x5A;
  auto second = std::make_shared<ui::IndexedImage>(*first);
  second->plane = plane;
  renderer->apply_texture_change({0, 1}, whole(second));
  renderer->run_pending_expansions();
  // One chunk of 4,096 bytes is the whole total, so the filling of the new buffer with the first
  // plane is not part of this count.
  EXPECT_EQ(renderer->expansion_stats().index_bytes_written, 4096U);
  EXPECT_EQ(renderer->expansion_stats().index_buffers_created, 1U);
  EXPECT_EQ(texture_pixels(*renderer, {0, 1}), ui::expand_indexed_image(*second).pixels);
  // Indexed changes at a position and oversized planes are ignored.
  const std::size_t count = renderer->texture_count();
  // An indexed image with a position is refused, even at (0, 0) where it would fit.
  renderer->apply_texture_change({0, 2}, {first, std::array<std::uint64_t, 2>{0, 0}, {}});
  auto wide = std::make_shared<ui::IndexedImage>(*first);
  auto wide_plane = std::make_shared<ui::IndexPlane>();
  // One index wider than the largest texture side; the data is rounded up to whole words as in
  // indexed_image.
  wide_plane->width = static_cast<std::uint64_t>(renderer->max_texture_side()) + 1;
  wide_plane->height = 1;
  wide_plane->data.resize((wide_plane->width + 3) / 4 * 4);
  wide->plane = wide_plane;
  renderer->apply_texture_change({0, 3}, whole(wide));
  EXPECT_EQ(renderer->texture_count(), count);
}

class FakeTextRaster final : public TextTileRaster {
 public:
  // Gives one and the same key for whatever text is asked for and makes no picture. A test that
  // uses it must store a texture under key 42 itself.
  std::optional<TextTileKey> raster_text_tile(const ui::TextShape&, const TextTileRequest&, float) override {
    return TextTileKey{42};
  }
  void remove_text_tile(TextTileKey key) override { removed.push_back(key); }
  // Keys in the order in which they were given back; the tests also use it to show that none was
  // returned too early.
  std::vector<TextTileKey> removed;
};

TEST_F(GlTest, TextTilesUnusedForSixHundredFramesAreRemoved) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  FakeTextRaster raster;
  renderer->set_text_raster(&raster);
  renderer->set_texture(TextTileKey{42}, ui::color_image_new({1, 1}, {kWhite}), {});
  // The galley has a rectangle and a text but no glyphs, which is enough because the fake raster
  // does not look at it.
  auto galley = std::make_shared<ui::Galley>();
  galley->rect = {{0, 0}, {40, 10}};
  auto job = std::make_shared<ui::LayoutJob>();
  job->text = "text";
  galley->job = job;
  const std::vector<ui::ClippedShape> text{
      {{{0, 0}, {64, 64}}, {ui::TextShape{std::nullopt, galley, {2, 2}, kWhite}}}};
  // Runs frames 1 to 99, so that the text is drawn in frame 100 and the ages below are easy to
  // follow.
  for (int frame = 1; frame < 100; ++frame) renderer->prepare_frame({}, {64, 64, 1.0F});
  renderer->prepare_frame(text, {64, 64, 1.0F});
  ASSERT_EQ(renderer->frame_counter(), 100U);
  ASSERT_EQ(renderer->draw_list().commands.size(), 1U);
  EXPECT_EQ(renderer->draw_list().commands[0].texture, DrawTexture{TextTileKey{42}});
  while (renderer->frame_counter() < 700) renderer->prepare_frame({}, {64, 64, 1.0F});
  // At frame 700 the tile has gone unused for exactly 600 frames and is still kept. Frame 701 is
  // the first to remove it.
  EXPECT_TRUE(renderer->texture_info(DrawTexture{TextTileKey{42}}).has_value());
  EXPECT_TRUE(raster.removed.empty());
  renderer->prepare_frame({}, {64, 64, 1.0F});
  EXPECT_FALSE(renderer->texture_info(DrawTexture{TextTileKey{42}}).has_value());
  // The raster is told as well, once, so that its record of the tile goes together with the
  // texture.
  EXPECT_EQ(raster.removed, (std::vector<TextTileKey>{TextTileKey{42}}));
}

TEST_F(GlTest, ReleasedObjectsAreBuiltAgainAndTextTilesLeaveTheirRaster) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  FakeTextRaster raster;
  renderer->set_text_raster(&raster);
  renderer->set_texture(TextTileKey{42}, ui::color_image_new({1, 1}, {kWhite}), {});
  renderer->apply_texture_change({0, 1}, whole_colour(ui::color_image_new({1, 1}, {kWhite})));
  // Its expansion is left waiting on purpose, to show that a release drops queued work too.
  renderer->apply_texture_change({0, 2}, whole(indexed_image(8, 8, 8, 16, 3)));
  const std::vector<ui::ClippedShape> rect{
      {{{0, 0}, {64, 64}}, {ui::RectShape{{{8, 8}, {24, 24}}, {}, Color32::rgba(255, 0, 0, 255)}}}};
  renderer->prepare_frame(rect, {64, 64, 1.0F});
  const std::uint32_t side = renderer->max_texture_side();

  // Released: no texture, no queued expansion, no vertex buffer; the tile leaves its raster.
  renderer->release_gpu_objects();
  EXPECT_EQ(renderer->texture_count(), 0U);
  EXPECT_EQ(renderer->vertex_buffer_bytes(), 0U);
  EXPECT_EQ(renderer->retained_index_buffers(), 0U);
  EXPECT_EQ(raster.removed, (std::vector<TextTileKey>{TextTileKey{42}}));
  renderer->run_pending_expansions();
  // An expansion that outlived the release would work on objects that no longer exist.
  EXPECT_EQ(renderer->expansion_stats().dispatches, 0U);

  // Built again: the white texture alone, and frames draw as before.
  ASSERT_TRUE(renderer->rebuild_gpu_objects().has_value());
  // The textures set before the release do not come back by themselves; their owner has to send
  // them again.
  EXPECT_EQ(renderer->texture_count(), 1U);
  EXPECT_TRUE(renderer->texture_info(DrawTexture{WhiteTexture{}}).has_value());
  EXPECT_EQ(renderer->max_texture_side(), side);
  // Made after the rebuild, so the frame below is drawn with the new objects alone.
  Target target(64, 64);
  renderer->prepare_frame(rect, {64, 64, 1.0F});
  renderer->draw_frame();
  const auto px = target.pixels();
  EXPECT_EQ(target.at(px, 16, 16), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(target.at(px, 40, 40), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

// Whether the proportional face is the DejaVu Sans of the committed picture.
bool proportional_face_is_dejavu_sans() {
  const auto face = ui::face_for_font(ui::FontId{}, false);
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  // The extra parentheses around the first argument keep the line from being read as the
  // declaration of a function.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  return face && !bytes.empty() && std::ranges::equal(face->bytes(), bytes);
}

// Draws five texts that differ in style, scale or clip, and checks them by tile count, against the
// processor's tile, by probes for clip and snapping, and last against the stored picture.
TEST_F(GlTest, TextIsDrawnFromRasterisedTiles) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  constexpr std::uint32_t kW = 240;
  constexpr std::uint32_t kH = 120;
  Target target(kW, kH);
  const Rect screen{{0, 0}, {240, 120}};
  std::vector<ui::ClippedShape> shapes;
  // 1. Plain white outline text over the cleared background.
  const auto plain = ui::layout_no_wrap("Pelmora text tiles", ui::FontId{{}, 20.0F}, kWhite);
  shapes.push_back({screen, {ui::TextShape{std::nullopt, plain, {4, 4}, kWhite}}});
  // 2. Sections with an underline, a strikethrough over a grey background and a blue background.
  ui::LayoutJob job;
  ui::TextFormat format;
  format.font_id = ui::FontId{{}, 16.0F};
  format.color = Color32::rgba(255, 255, 255, 255);
  format.underline = {1.0F, Color32::rgba(255, 220, 0, 255)};
  ui::layout_job_append(job, "under ", 0.0F, format);
  // The format is one object changed between the calls, so a decoration has to be cleared or it
  // would carry on into the next section.
  format.underline = {};
  format.strikethrough = {2.0F, Color32::rgba(255, 40, 40, 255)};
  format.background = Color32::rgba(80, 80, 80, 255);
  ui::layout_job_append(job, "strike", 0.0F, format);
  format.strikethrough = {};
  format.background = Color32::rgba(0, 60, 200, 255);
  format.color = Color32::rgba(255, 255, 160, 255);
  ui::layout_job_append(job, " back", 0.0F, format);
  const auto sections = ui::layout_job_galley(std::move(job));
  shapes.push_back({screen, {ui::TextShape{std::nullopt, sections, {4, 34}, kWhite}}});
  // 3. A highlighted shape: the override colour replaces every glyph's colour.
  const auto highlighted = ui::layout_no_wrap("highlight", ui::FontId{{}, 16.0F}, kWhite);
  shapes.push_back({screen, {ui::TextShape{Color32::rgba(255, 140, 0, 255), highlighted, {4, 60}, kWhite}}});
  // 4. Bitmap face text at twice its pixel size over a dark rectangle, its position snapped to
  // whole pixels.
  shapes.push_back({screen, {ui::RectShape{{{120, 58}, {236, 84}}, {}, Color32::rgba(30, 70, 60, 255)}}});
  // The bitmap face is chosen through a family name, which is derived from the face itself.
  const ui::FontId bitmap{
      {ui::FontFamilyKind::Named, ui::bitmap_family_name(ui::testing::patterned_bitmap_face(), false)},
      18.0F};
  const auto pixels = ui::layout_no_wrap("Zk \u20ac1252", bitmap, Color32::rgba(250, 200, 40, 255));
  // The fractions in the position are there on purpose: without snapping, the glyph pixels would
  // fall between screen pixels and mix with the background.
  shapes.push_back({screen, {ui::TextShape{std::nullopt, pixels, {124.4F, 62.7F}, kWhite}}});
  // 5. Text clipped by its clip rectangle at x = 90.
  const auto clipped =
      ui::layout_no_wrap("clipped by its rect", ui::FontId{{}, 20.0F}, Color32::rgba(120, 255, 120, 255));
  shapes.push_back({{{0, 86}, {90, 120}}, {ui::TextShape{std::nullopt, clipped, {4, 88}, kWhite}}});

  renderer->prepare_frame(shapes, {kW, kH, 1.0F});
  renderer->draw_frame();
  const auto px = target.pixels();
  testing::write_png(testing::picture_path("render_text.png"), kW, kH, px);
  const std::uint64_t rendered = renderer->text_tile_cache().rendered();
  EXPECT_EQ(rendered, 5U);  // one tile per text
  // Static text is not rendered again.
  renderer->prepare_frame(shapes, {kW, kH, 1.0F});
  // The same galleys at the same scale are found in the cache, so the count of rendered tiles
  // stands still.
  EXPECT_EQ(renderer->text_tile_cache().rendered(), rendered);
  EXPECT_EQ(renderer->text_tile_cache().size(), 5U);

  // The GPU shows the processor's tile of the plain text, blended over black.
  const PixelBox box{
      static_cast<std::int64_t>(std::floor(plain->rect.min.x)) - 1,
      static_cast<std::int64_t>(std::floor(std::fmin(plain->rect.min.y, plain->ink_rect.min.y))) - 1,
      static_cast<std::int64_t>(std::ceil(std::fmax(plain->rect.max.x, plain->ink_rect.max.x))) + 1,
      static_cast<std::int64_t>(std::ceil(std::fmax(plain->rect.max.y, plain->ink_rect.max.y))) + 1};
  const auto tile = render_text_tile(*plain, kWhite, std::nullopt, box, box, 1.0F);
  ASSERT_TRUE(tile.has_value());
  std::size_t inked = 0;
  for (std::int64_t y = tile->area.y0; y < tile->area.y1; ++y) {
    for (std::int64_t x = tile->area.x0; x < tile->area.x1; ++x) {
      // Pixels are stored row by row from the area's top-left corner, so both coordinates are
      // taken relative to it.
      const Color32 c = tile->image.pixels[static_cast<std::size_t>(
          (y - tile->area.y0) * (tile->area.x1 - tile->area.x0) + (x - tile->area.x0))];
      // The text was placed at (4, 4), a whole number of pixels at scale 1, so tile and screen
      // pixels match one to one after this shift.
      const auto got = target.at(px, static_cast<std::uint32_t>(x + 4), static_cast<std::uint32_t>(y + 4));
      // Colour times alpha, as blending over black gives it: 200 at alpha 128 becomes 100. The
      // tolerance of 1 below covers the rounding.
      const auto over_black = [&](std::uint8_t channel) {
        return static_cast<int>(std::lround(channel * (c.a() / 255.0)));
      };
      ASSERT_NEAR(got[0], over_black(c.r()), 1) << x << ", " << y;
      ASSERT_NEAR(got[1], over_black(c.g()), 1) << x << ", " << y;
      ASSERT_NEAR(got[2], over_black(c.b()), 1) << x << ", " << y;
      inked += c.a() != 0 ? 1 : 0;
    }
  }
  // Black against black would match everywhere; this shows that the tile holds visible text.
  EXPECT_GT(inked, 300U);
  // Nothing right of the clip, and the clipped text's left part is drawn.
  std::size_t left_ink = 0;
  // From row 86 down the clipped text is the only shape, so everything from column 90 on must
  // still be background.
  for (std::uint32_t y = 86; y < kH; ++y) {
    for (std::uint32_t x = 0; x < kW; ++x) {
      const auto p = target.at(px, x, y);
      if (x >= 90) {
        ASSERT_EQ(p, (std::array<std::uint8_t, 4>{0, 0, 0, 255})) << x << ", " << y;
      } else {
        left_ink += p[1] > 0 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(left_ink, 100U);
  // The snapped bitmap text lands on whole pixels: its glyph pixels are exactly its colour.
  std::size_t bitmap_ink = 0;
  // The loop covers the dark rectangle behind the bitmap text.
  for (std::uint32_t y = 58; y < 84; ++y) {
    for (std::uint32_t x = 120; x < 236; ++x) {
      const auto p = target.at(px, x, y);
      // An exact match is asked for, as a glyph pixel that straddled two screen pixels would be
      // mixed with the dark green behind it.
      if (p == std::array<std::uint8_t, 4>{250, 200, 40, 255}) ++bitmap_ink;
    }
  }
  EXPECT_GT(bitmap_ink, 100U);

  // The committed reference, within a small tolerance for rasteriser rounding. The picture is of
  // DejaVu Sans; with another proportional face only the checks above apply.
  if (!proportional_face_is_dejavu_sans()) GTEST_SKIP() << "the proportional face is not DejaVu Sans";
  std::uint32_t rw = 0;
  std::uint32_t rh = 0;
  std::vector<std::uint8_t> reference;
  const char* source = std::getenv("ZK_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "ZK_SOURCE_DIR names the source tree";
  ASSERT_TRUE(
      testing::read_png(std::string(source) + "/zk-render/tests/data/render_text.png", rw, rh, reference))
      << "copy " << testing::picture_path("render_text.png") << " there after checking it";
  ASSERT_EQ(rw, kW);
  ASSERT_EQ(rh, kH);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < px.size(); ++i)
    differing += std::abs(int{px[i]} - int{reference[i]}) > 2 ? 1 : 0;
  EXPECT_LE(differing, 64U) << "see " << testing::picture_path("render_text.png");
}

// A text field's selection as the renderer draws it: the selection fill behind the selected
// characters, which are drawn in the selection colour, the rest of the text in its own.
TEST_F(GlTest, SelectedCharactersAreDrawnInTheSelectionColour) {
  // Draws one galley twice with different selections and sorts the bright pixels of each character
  // by colour.
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  constexpr std::uint32_t kW = 280;
  constexpr std::uint32_t kH = 90;
  Target target(kW, kH);
  const Rect screen{{0, 0}, {280, 90}};
  constexpr Color32 kSelection = Color32::rgba(255, 200, 0, 255);
  constexpr Color32 kSelectionFill = Color32::rgba(0, 70, 130, 255);
  constexpr Color32 kOverride = Color32::rgba(0, 220, 255, 255);
  std::vector<ui::ClippedShape> shapes;
  // 1. "HHHHHHHH" with characters 2 to 5 selected over the selection fill.
  const auto field = ui::layout_no_wrap("HHHHHHHH", ui::FontId{{}, 28.0F}, kWhite);
  const Vec2 at{4, 4};
  // The fill runs from the left edge of character 2 to the end of character 5's advance, both
  // moved by the text's position.
  const float fill_x0 = at.x + field->glyphs.at(2).x;
  const float fill_x1 = at.x + field->glyphs.at(5).x + field->glyphs.at(5).advance;
  shapes.push_back(
      {screen,
       {ui::RectShape{{{fill_x0, at.y}, {fill_x1, at.y + field->rect.height()}}, {}, kSelectionFill}}});
  ui::TextShape text{std::nullopt, field, at, kWhite};
  // The end is exclusive: {2, 6} selects characters 2, 3, 4 and 5.
  text.selected_chars = std::array<std::uint64_t, 2>{2, 6};
  text.selected_color = kSelection;
  shapes.push_back({screen, {text}});
  // 2. The same text with an override colour: the unselected characters take the override.
  ui::TextShape over{kOverride, field, {4, 46}, kWhite};
  over.selected_chars = std::array<std::uint64_t, 2>{0, 3};
  over.selected_color = kSelection;
  shapes.push_back({screen, {over}});

  renderer->prepare_frame(shapes, {kW, kH, 1.0F});
  renderer->draw_frame();
  const auto px = target.pixels();
  testing::write_png(testing::picture_path("render_selection.png"), kW, kH, px);

  // Bright pixels within each glyph's advance (less a column on either side): yellow ones have almost no
  // blue, white and cyan ones a bright blue; cyan ones almost no red.
  const auto check_glyph = [&](float origin_x, std::uint32_t y0, std::size_t g, char expected) {
    const ui::Glyph& glyph = field->glyphs.at(g);
    // One column is left off at both ends, so that soft edges of a neighbouring character in
    // another colour are not counted.
    const auto x0 = static_cast<std::uint32_t>(std::ceil(origin_x + glyph.x)) + 1;
    const auto x1 = static_cast<std::uint32_t>(std::floor(origin_x + glyph.x + glyph.advance)) - 1;
    std::size_t bright = 0;
    for (std::uint32_t y = y0; y < y0 + 40; ++y) {
      for (std::uint32_t x = x0; x < x1; ++x) {
        const auto p = target.at(px, x, y);
        // Skips half-covered edge pixels, whose colour is a mixture, as well as the background and
        // the selection fill, whose brightest channel is 130.
        if (std::max({p[0], p[1], p[2]}) < 200) continue;
        ++bright;
        if (expected == 'y') {
          ASSERT_GE(p[0], 200) << g << " at " << x << ", " << y;
          ASSERT_LE(p[2], 60) << g << " at " << x << ", " << y;
        } else if (expected == 'w') {
          ASSERT_GE(p[0], 200) << g << " at " << x << ", " << y;
          ASSERT_GE(p[2], 200) << g << " at " << x << ", " << y;
        } else {
          ASSERT_LE(p[0], 60) << g << " at " << x << ", " << y;
          ASSERT_GE(p[2], 200) << g << " at " << x << ", " << y;
        }
      }
    }
    // Without bright pixels the checks in the loop would not run at all, so a character that was
    // not drawn has to fail here.
    EXPECT_GT(bright, 10U) << "glyph " << g << " of the text at y " << y0;
  };
  // One letter per character: w for white, y for the selection's yellow, c for the override's
  // cyan.
  const char first_row[] = "wwyyyyww";
  const char second_row[] = "yyyccccc";
  for (std::size_t g = 0; g < 8; ++g) {
    check_glyph(at.x, 2, g, first_row[g]);
    check_glyph(4.0F, 44, g, second_row[g]);
  }
  // The fill shows between the glyph strokes of the selection, and not left of it.
  const auto fill_probe = target.at(px, static_cast<std::uint32_t>(fill_x0) + 1, 6);
  EXPECT_EQ(fill_probe, (std::array<std::uint8_t, 4>{0, 70, 130, 255}));
  EXPECT_EQ(target.at(px, static_cast<std::uint32_t>(fill_x0) - 2, 6),
            (std::array<std::uint8_t, 4>{0, 0, 0, 255}));

  if (!proportional_face_is_dejavu_sans()) GTEST_SKIP() << "the proportional face is not DejaVu Sans";
  std::uint32_t rw = 0;
  std::uint32_t rh = 0;
  std::vector<std::uint8_t> reference;
  const char* source = std::getenv("ZK_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "ZK_SOURCE_DIR names the source tree";
  ASSERT_TRUE(testing::read_png(std::string(source) + "/zk-render/tests/data/render_selection.png", rw, rh,
                                reference))
      << "copy " << testing::picture_path("render_selection.png") << " there after checking it";
  ASSERT_EQ(rw, kW);
  ASSERT_EQ(rh, kH);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < px.size(); ++i)
    differing += std::abs(int{px[i]} - int{reference[i]}) > 2 ? 1 : 0;
  EXPECT_LE(differing, 64U) << "see " << testing::picture_path("render_selection.png");
}

TEST_F(GlTest, RasterisedTilesAgeOutOfTheCacheWithTheirTextures) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  Target target(64, 32);
  // Unlike the tests with the fake raster, this one uses the renderer's own raster, so the cache
  // and the textures have to age together.
  const auto text = ui::layout_no_wrap("age", ui::FontId{{}, 14.0F}, kWhite);
  const std::vector<ui::ClippedShape> shapes{
      {{{0, 0}, {64, 32}}, {ui::TextShape{std::nullopt, text, {1, 1}, kWhite}}}};
  renderer->prepare_frame(shapes, {64, 32, 1.0F});
  ASSERT_EQ(renderer->text_tile_cache().size(), 1U);
  // The key is taken from the draw list, as the cache chooses it; the texture is looked up by it
  // again once the tile has aged out.
  const DrawTexture tile = renderer->draw_list().commands.at(0).texture;
  ASSERT_TRUE(std::holds_alternative<TextTileKey>(tile));
  const auto info = renderer->texture_info(tile);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->options, kTextTileOptions);
  // A new scale makes a new tile; the old one stays until it has gone unused for 600 frames.
  renderer->prepare_frame(shapes, {64, 32, 2.0F});
  // The scale is part of what identifies a tile, so the same text now has two.
  EXPECT_EQ(renderer->text_tile_cache().size(), 2U);
  const std::uint64_t last_used = renderer->frame_counter();
  while (renderer->frame_counter() < last_used + 600) renderer->prepare_frame({}, {64, 32, 1.0F});
  // The loop ends at frame 602. The first tile was last used in frame 1, 601 frames ago, and is
  // gone; the second, from frame 2, is at exactly 600 and stays.
  EXPECT_EQ(renderer->text_tile_cache().size(), 1U);  // the first tile, unused since frame 1
  EXPECT_FALSE(renderer->texture_info(tile).has_value());
  // Frame 603 takes the second tile past the limit as well.
  renderer->prepare_frame({}, {64, 32, 1.0F});
  EXPECT_EQ(renderer->text_tile_cache().size(), 0U);
  // The byte count must return to 0 together with the number of tiles, or the cache would seem to
  // fill up over time.
  EXPECT_EQ(renderer->text_tile_cache().bytes(), 0U);
  EXPECT_EQ(renderer->texture_count(), 1U);  // White only
}

// Looks at the shader text alone, so it needs no OpenGL context and does not use the fixture.
TEST(DrawShader, SrgbTargetsConvertAndOthersPassThrough) {
  const auto linear = draw_fragment_source(false, false);
  const auto srgb = draw_fragment_source(true, true);
  // The name is a placeholder in the source that is replaced by `true` or `false`; finding it in
  // the result would mean that the replacement was missed.
  EXPECT_EQ(linear.find("TARGET_SRGB"), std::string::npos);
  EXPECT_NE(linear.find("if (false)"), std::string::npos);
  EXPECT_NE(srgb.find("if (true)"), std::string::npos);
  EXPECT_NE(srgb.find("#define SHARP 1"), std::string::npos);
}

}  // namespace
}  // namespace zk::render
