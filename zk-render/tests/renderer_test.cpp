// The OpenGL renderer under Xvfb and Mesa's software rasteriser: drawn pixels, texture entries,
// the vertex buffer's growth, the indexed expansion against the processor expansion, and text tile
// eviction.
#include "zk/render/renderer.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "gl_fixture.h"
#include "zk/ui/text.h"

namespace zk::render {
namespace {

using testing::GlTest;
using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr Color32 kWhite = Color32::rgba(255, 255, 255, 255);

// An offscreen colour target of the test's size, bound while it lives.
class Target {
 public:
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
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
  }
  [[nodiscard]] std::vector<std::uint8_t> pixels() const { return testing::read_back(width_, height_); }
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

std::unique_ptr<NativeRenderer> make_renderer() {
  auto created = NativeRenderer::create(false);
  EXPECT_TRUE(created.has_value()) << (created ? "" : created.error());
  return created ? std::move(*created) : nullptr;
}

std::shared_ptr<const ui::IndexedImage> indexed_image(std::uint64_t width, std::uint64_t height,
                                                      std::uint8_t bits, std::size_t palette_size,
                                                      std::uint32_t seed) {
  auto plane = std::make_shared<ui::IndexPlane>();
  plane->width = width;
  plane->height = height;
  plane->bits = bits;
  const std::size_t bytes = width * height * (bits / 8U);
  plane->data.resize((bytes + 3) / 4 * 4, 0);
  std::uint32_t state = seed;
  for (std::size_t p = 0; p < width * height; ++p) {
    state = state * 1664525U + 1013904223U;
    const auto index = static_cast<std::uint32_t>((state >> 8) % palette_size);
    if (bits == 8) {
      plane->data[p] = static_cast<std::uint8_t>(index);
    } else {
      plane->data[2 * p] = static_cast<std::uint8_t>(index);
      plane->data[2 * p + 1] = static_cast<std::uint8_t>(index >> 8);
    }
  }
  plane->largest_index = bits == 8 ? 255 : static_cast<std::uint32_t>(palette_size - 1);
  auto image = std::make_shared<ui::IndexedImage>();
  image->plane = plane;
  for (std::size_t i = 0; i < palette_size; ++i) {
    const auto v = static_cast<std::uint32_t>(i * 2654435761U) + seed;
    image->palette.push_back(Color32{v});
  }
  return image;
}

std::vector<Color32> texture_pixels(const NativeRenderer& renderer, ui::TextureId id) {
  const auto info = renderer.texture_info(DrawTexture{id});
  if (!info) return {};
  std::vector<Color32> pixels(static_cast<std::size_t>(info->width) * info->height);
  glBindTexture(GL_TEXTURE_2D, info->texture_name);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return pixels;
}

ui::TextureChange whole(std::shared_ptr<const ui::IndexedImage> image, ui::TextureOptions options = {}) {
  return {image, std::nullopt, options};
}
ui::TextureChange whole_colour(ui::ColorImage image, ui::TextureOptions options = {}) {
  return {std::make_shared<const ui::ColorImage>(std::move(image)), std::nullopt, options};
}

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
  plane->data = {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0};
  indexed->plane = plane;
  indexed->palette = {Color32::rgba(255, 0, 255, 255), Color32::rgba(0, 255, 255, 255)};
  renderer->apply_texture_change({0, 2}, whole(indexed));
  renderer->run_pending_expansions();

  const Rect screen{{0, 0}, {160, 120}};
  std::vector<ui::ClippedShape> shapes;
  shapes.push_back({screen, {ui::RectShape{{{10, 10}, {50, 40}}, {}, Color32::rgba(255, 0, 0, 255)}}});
  shapes.push_back(
      {screen, {ui::CircleShape{{100, 30}, {3.0F, kWhite}, 20.0F, Color32::rgba(0, 128, 0, 255)}}});
  auto image = std::make_shared<ui::Mesh>();
  image->texture = {0, 1};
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
  testing::write_png(testing::picture_path("render_frame.png"), kW, kH, px);
  // The committed reference, within a small tolerance for rasteriser rounding at edges.
  std::uint32_t rw = 0;
  std::uint32_t rh = 0;
  std::vector<std::uint8_t> reference;
  const char* source = std::getenv("ZK_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "ZK_SOURCE_DIR names the source tree";
  ASSERT_TRUE(
      testing::read_png(std::string(source) + "/zk-render/tests/data/render_frame.png", rw, rh, reference));
  ASSERT_EQ(rw, kW);
  ASSERT_EQ(rh, kH);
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
  EXPECT_EQ(target.at(px, 115, 65), (P{255, 0, 255, 255}));    // indexed, palette entry 0
  EXPECT_EQ(target.at(px, 145, 65), (P{0, 255, 255, 255}));    // indexed, palette entry 1
  EXPECT_EQ(target.at(px, 115, 95), (P{0, 255, 255, 255}));
  const auto blend = target.at(px, 45, 20);  // white at alpha 128 over red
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
  EXPECT_EQ(renderer->draw_list().commands[0].scissor, (Scissor{0, 0, 64, 16}));
  renderer->draw_frame();
  const auto px = target.pixels();
  EXPECT_EQ(target.at(px, 10, 2)[0], 255);
  EXPECT_EQ(target.at(px, 10, 15)[0], 255);
  EXPECT_EQ(target.at(px, 10, 16)[0], 0);
  EXPECT_EQ(target.at(px, 10, 60)[0], 0);
}

TEST_F(GlTest, VertexBufferGrowsByPowersOfTwoAndNeverShrinks) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  Target target(32, 32);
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
  EXPECT_EQ(renderer->vertex_buffer_bytes(), 0U);
  renderer->draw_frame();
  EXPECT_EQ(renderer->draw_calls_last_frame(), 0U);
  frame_of(48);  // 48 whole triangles' worth of 20-byte vertices: 960 bytes
  EXPECT_EQ(renderer->vertex_buffer_bytes(), 1024U);
  frame_of(51);  // 1,020 bytes still fit
  EXPECT_EQ(renderer->vertex_buffer_bytes(), 1024U);
  frame_of(54);  // 1,080 bytes
  EXPECT_EQ(renderer->vertex_buffer_bytes(), 2048U);
  frame_of(3);
  EXPECT_EQ(renderer->vertex_buffer_bytes(), 2048U);
  // A zero-sized or unscaled screen draws nothing.
  frame_of(3);
  renderer->prepare_frame({}, {0, 32, 1.0F});
  EXPECT_TRUE(renderer->draw_list().vertices.empty());
  renderer->prepare_frame({}, {32, 32, NAN});
  EXPECT_TRUE(renderer->draw_list().commands.empty());
}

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
  EXPECT_EQ(second->texture_name, first->texture_name);
  EXPECT_NE(second->sampler_name, first->sampler_name);
  EXPECT_EQ(second->options, (ui::TextureOptions{1, 1, 0}));
  // A patch reaching exactly the right and bottom edges applies; one pixel further is ignored.
  const Color32 red = Color32::rgba(255, 0, 0, 255);
  renderer->apply_texture_change(
      id, {std::make_shared<const ui::ColorImage>(ui::color_image_new({2, 2}, {red, red, red, red})),
           std::array<std::uint64_t, 2>{2, 2},
           {1, 1, 0}});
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
  renderer->apply_texture_change({0, 8}, whole_colour(ui::color_image_new({0, 4}, {})));
  ui::ColorImage huge;
  huge.size = {static_cast<std::uint64_t>(renderer->max_texture_side()) + 1, 1};
  renderer->apply_texture_change({0, 9}, whole_colour(huge));
  renderer->apply_texture_change({0, 10},
                                 {std::make_shared<const ui::ColorImage>(ui::color_image_new({1, 1}, {red})),
                                  std::array<std::uint64_t, 2>{0, 0},
                                  {}});
  EXPECT_EQ(renderer->texture_count(), count);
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
  EXPECT_EQ(renderer->program_switches_last_frame(), 3U);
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
  const Case cases[] = {{9, 1, 8, 256}, {37, 23, 8, 200}, {13, 11, 16, 700}, {1, 1, 16, 3}, {64, 64, 8, 256}};
  std::uint64_t index = 1;
  for (const auto& c : cases) {
    const auto image = indexed_image(c.width, c.height, c.bits, c.palette, static_cast<std::uint32_t>(index));
    const ui::TextureId id{0, index++};
    renderer->apply_texture_change(id, whole(image));
    renderer->run_pending_expansions();
    EXPECT_EQ(texture_pixels(*renderer, id), image->expand().pixels) << c.width << " x " << c.height;
  }
}

TEST_F(GlTest, UnchangedIndexedImagesAreNotExpandedAgain) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  const auto image = indexed_image(16, 16, 8, 256, 5);
  const ui::TextureId id{0, 1};
  renderer->apply_texture_change(id, whole(image));
  renderer->apply_texture_change(id, whole(image));
  renderer->run_pending_expansions();
  EXPECT_EQ(renderer->expansion_stats().dispatches, 1U);
  // A patch marks the texture overwritten: the same image expands again.
  const Color32 red = Color32::rgba(255, 0, 0, 255);
  renderer->apply_texture_change(id,
                                 {std::make_shared<const ui::ColorImage>(ui::color_image_new({1, 1}, {red})),
                                  std::array<std::uint64_t, 2>{3, 3},
                                  {}});
  EXPECT_EQ(texture_pixels(*renderer, id)[3 * 16 + 3], red);
  renderer->apply_texture_change(id, whole(image));
  renderer->run_pending_expansions();
  EXPECT_EQ(renderer->expansion_stats().dispatches, 2U);
  EXPECT_EQ(texture_pixels(*renderer, id), image->expand().pixels);
  // A palette-only change writes the palette and expands, without a new index buffer.
  auto recoloured = std::make_shared<ui::IndexedImage>(*image);
  recoloured->palette[0] = red;
  renderer->apply_texture_change(id, whole(recoloured));
  renderer->run_pending_expansions();
  EXPECT_EQ(renderer->expansion_stats().dispatches, 3U);
  EXPECT_EQ(renderer->expansion_stats().index_buffers_created, 1U);
  EXPECT_EQ(texture_pixels(*renderer, id), recoloured->expand().pixels);
}

TEST_F(GlTest, TexturesOfOnePlaneShareOneIndexBuffer) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  const auto a = indexed_image(32, 8, 8, 256, 1);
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
  renderer->apply_texture_change({0, 2}, whole(c));
  renderer->run_pending_expansions();
  EXPECT_EQ(renderer->expansion_stats().index_buffers_created, 2U);
  EXPECT_EQ(texture_pixels(*renderer, {0, 1}), a->expand().pixels);
  EXPECT_EQ(texture_pixels(*renderer, {0, 2}), c->expand().pixels);
}

TEST_F(GlTest, AChangedPlaneRewritesOnlyTheChunksThatDiffer) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  const auto first = indexed_image(128, 128, 8, 256, 3);  // 16,384 bytes: four chunks
  renderer->apply_texture_change({0, 1}, whole(first));
  renderer->run_pending_expansions();
  auto plane = std::make_shared<ui::IndexPlane>(*first->plane);
  for (std::size_t i = 5000; i < 5004; ++i) plane->data[i] ^= 0x5A;
  auto second = std::make_shared<ui::IndexedImage>(*first);
  second->plane = plane;
  renderer->apply_texture_change({0, 1}, whole(second));
  renderer->run_pending_expansions();
  EXPECT_EQ(renderer->expansion_stats().index_bytes_written, 4096U);
  EXPECT_EQ(renderer->expansion_stats().index_buffers_created, 1U);
  EXPECT_EQ(texture_pixels(*renderer, {0, 1}), second->expand().pixels);
  // Indexed changes at a position and oversized planes are ignored.
  const std::size_t count = renderer->texture_count();
  renderer->apply_texture_change({0, 2}, {first, std::array<std::uint64_t, 2>{0, 0}, {}});
  auto wide = std::make_shared<ui::IndexedImage>(*first);
  auto wide_plane = std::make_shared<ui::IndexPlane>();
  wide_plane->width = static_cast<std::uint64_t>(renderer->max_texture_side()) + 1;
  wide_plane->height = 1;
  wide_plane->data.resize((wide_plane->width + 3) / 4 * 4);
  wide->plane = wide_plane;
  renderer->apply_texture_change({0, 3}, whole(wide));
  EXPECT_EQ(renderer->texture_count(), count);
}

class FakeTextRaster final : public TextTileRaster {
 public:
  std::optional<TextTileKey> raster_text_tile(const ui::TextShape&, const TextTileRequest&, float) override {
    return TextTileKey{42};
  }
  void remove_text_tile(TextTileKey key) override { removed.push_back(key); }
  std::vector<TextTileKey> removed;
};

TEST_F(GlTest, TextTilesUnusedForSixHundredFramesAreRemoved) {
  auto renderer = make_renderer();
  ASSERT_TRUE(renderer);
  FakeTextRaster raster;
  renderer->set_text_raster(&raster);
  renderer->set_texture(TextTileKey{42}, ui::color_image_new({1, 1}, {kWhite}), {});
  auto galley = std::make_shared<ui::Galley>();
  galley->rect = {{0, 0}, {40, 10}};
  auto job = std::make_shared<ui::LayoutJob>();
  job->text = "text";
  galley->job = job;
  const std::vector<ui::ClippedShape> text{
      {{{0, 0}, {64, 64}}, {ui::TextShape{std::nullopt, galley, {2, 2}, kWhite}}}};
  for (int frame = 1; frame < 100; ++frame) renderer->prepare_frame({}, {64, 64, 1.0F});
  renderer->prepare_frame(text, {64, 64, 1.0F});
  ASSERT_EQ(renderer->frame_counter(), 100U);
  ASSERT_EQ(renderer->draw_list().commands.size(), 1U);
  EXPECT_EQ(renderer->draw_list().commands[0].texture, DrawTexture{TextTileKey{42}});
  while (renderer->frame_counter() < 700) renderer->prepare_frame({}, {64, 64, 1.0F});
  EXPECT_TRUE(renderer->texture_info(DrawTexture{TextTileKey{42}}).has_value());
  EXPECT_TRUE(raster.removed.empty());
  renderer->prepare_frame({}, {64, 64, 1.0F});
  EXPECT_FALSE(renderer->texture_info(DrawTexture{TextTileKey{42}}).has_value());
  EXPECT_EQ(raster.removed, (std::vector<TextTileKey>{TextTileKey{42}}));
}

TEST(DrawShader, SrgbTargetsConvertAndOthersPassThrough) {
  const auto linear = draw_fragment_source(false, false);
  const auto srgb = draw_fragment_source(true, true);
  EXPECT_EQ(linear.find("TARGET_SRGB"), std::string::npos);
  EXPECT_NE(linear.find("if (false)"), std::string::npos);
  EXPECT_NE(srgb.find("if (true)"), std::string::npos);
  EXPECT_NE(srgb.find("#define SHARP 1"), std::string::npos);
}

}  // namespace
}  // namespace zk::render
