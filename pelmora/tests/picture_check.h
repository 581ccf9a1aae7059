// What the program's image tests share: an offscreen colour target of a picture's size, the PNG
// codec through zlib that keeps the committed references small, and the comparison of a drawn
// picture with its committed reference in pelmora/tests/data (or writing it as the reference when
// ZK_UPDATE_PICTURES=1 is set).
#pragma once

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gl_fixture.h"
#include "zk/render/renderer.h"
#include "zk/ui/context.h"
#include "zk/ui/text_layout.h"
#include "zk/ui_testkit/harness.h"

namespace zk::pelmora_pictures {

// A channel that differs by more than this from the reference counts its pixel as differing; at
// most one pixel in this many may differ, since the software rasteriser may round edges differently
// on another processor.
inline constexpr int kChannelTolerance = 4;
inline constexpr std::size_t kDifferingPixelsPerAllowed = 500;

// Whether two colours agree within the channel tolerance.
inline bool colours_near(const std::array<std::uint8_t, 3>& a, const std::array<std::uint8_t, 3>& b) {
  for (std::size_t c = 0; c < 3; ++c) {
    if (std::abs(int{a[c]} - int{b[c]}) > kChannelTolerance) return false;
  }
  return true;
}

// An offscreen colour target of the picture's size, bound while it lives.
class PictureTarget {
 public:
  PictureTarget(std::uint32_t width, std::uint32_t height) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  }
  PictureTarget(const PictureTarget&) = delete;
  PictureTarget& operator=(const PictureTarget&) = delete;
  ~PictureTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
  }
  // Binds the target again and fills it with opaque black.
  void clear() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
  }

 private:
  GLuint texture_ = 0;
  GLuint framebuffer_ = 0;
};

// The pictures' rows through zlib, so that a committed reference takes tens of kilobytes instead of
// megabytes.
inline std::vector<std::uint8_t> zlib_deflate(const std::vector<std::uint8_t>& raw, int level) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> z(size);
  const int status = compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level);
  EXPECT_EQ(status, Z_OK);
  z.resize(status == Z_OK ? size : 0);
  return z;
}

inline std::optional<std::vector<std::uint8_t>> zlib_inflate(const std::vector<std::uint8_t>& z,
                                                             std::size_t expected) {
  std::vector<std::uint8_t> raw(expected);
  uLongf size = static_cast<uLongf>(expected);
  if (uncompress(raw.data(), &size, z.data(), static_cast<uLong>(z.size())) != Z_OK || size != expected)
    return std::nullopt;
  return raw;
}

inline const render::testing::PngCodec& zlib_png_codec() {
  static const render::testing::PngCodec codec{
      [](const std::vector<std::uint8_t>& raw) { return zlib_deflate(raw, Z_BEST_COMPRESSION); },
      zlib_inflate};
  return codec;
}

// The same PNG written with zlib's fastest level, for the pictures a run writes into the build folder
// for a person to look at: the smallest files matter only for the committed references, and the
// strongest level costs a large share of a picture test's time.
inline const render::testing::PngCodec& fast_png_codec() {
  static const render::testing::PngCodec codec{
      [](const std::vector<std::uint8_t>& raw) { return zlib_deflate(raw, Z_BEST_SPEED); }, zlib_inflate};
  return codec;
}

// Writes the picture for a person to look at, without a reference: for a picture whose pixels depend
// on when it was taken. Its path in the build's test-picture folder.
inline std::string write_picture(const std::string& name, std::uint32_t width, std::uint32_t height,
                                 const std::vector<std::uint8_t>& pixels) {
  const std::string seen = render::testing::picture_path(name);
  render::testing::write_png(seen, width, height, pixels, &fast_png_codec());
  return seen;
}

// Whether the run was asked to write the drawn pictures as the references (ZK_UPDATE_PICTURES=1).
inline bool updating_pictures() {
  const char* update = std::getenv("ZK_UPDATE_PICTURES");
  return update != nullptr && std::string(update) == "1";
}

// The committed reference of that name in pelmora/tests/data; empty without ZK_SOURCE_DIR.
inline std::filesystem::path reference_path(const std::string& name) {
  const char* source = std::getenv("ZK_SOURCE_DIR");
  if (source == nullptr) return {};
  return std::filesystem::path(source) / "pelmora" / "tests" / "data" / name;
}

// The committed reference's pixels, when it can be read and has the given size.
inline std::optional<std::vector<std::uint8_t>> read_reference(const std::string& name, std::uint32_t width,
                                                               std::uint32_t height) {
  const std::filesystem::path reference = reference_path(name);
  if (reference.empty()) return std::nullopt;
  std::uint32_t read_width = 0;
  std::uint32_t read_height = 0;
  std::vector<std::uint8_t> expected;
  if (!render::testing::read_png(reference.string(), read_width, read_height, expected, &zlib_png_codec()) ||
      read_width != width || read_height != height)
    return std::nullopt;
  return expected;
}

// The number of pixels in which a channel differs by more than the tolerance between two pictures of
// the same size, counted until it passes `enough`. Most of two such pictures is the same byte for
// byte, so runs of bytes are compared at once and only a run that differs pixel by pixel.
inline std::size_t differing_pixels(const std::vector<std::uint8_t>& pixels,
                                    const std::vector<std::uint8_t>& expected,
                                    std::size_t enough = SIZE_MAX) {
  constexpr std::size_t kRun = 4096;
  const std::size_t size = std::min(pixels.size(), expected.size()) / 4 * 4;
  std::size_t differing = 0;
  for (std::size_t run = 0; run < size && differing <= enough; run += kRun) {
    const std::size_t end = std::min(size, run + kRun);
    if (std::memcmp(&pixels[run], &expected[run], end - run) == 0) continue;
    for (std::size_t p = run; p < end; p += 4) {
      bool differs = false;
      for (std::size_t c = 0; c < 4; ++c)
        differs |= std::abs(int{pixels[p + c]} - int{expected[p + c]}) > kChannelTolerance;
      differing += differs ? 1 : 0;
    }
  }
  return differing;
}

// Whether two pictures of the given size agree as a picture must agree with its reference.
inline bool pictures_agree(const std::vector<std::uint8_t>& pixels, const std::vector<std::uint8_t>& expected,
                           std::uint32_t width, std::uint32_t height) {
  const std::size_t allowed = std::size_t{width} * height / kDifferingPixelsPerAllowed;
  return pixels.size() == expected.size() && differing_pixels(pixels, expected, allowed) <= allowed;
}

// Writes the picture for a person to look at, and compares it with the committed reference (or
// writes it as the reference when ZK_UPDATE_PICTURES=1 is set).
inline void check_picture(const std::string& name, std::uint32_t width, std::uint32_t height,
                          const std::vector<std::uint8_t>& pixels) {
  const std::string seen = render::testing::picture_path(name);
  render::testing::write_png(seen, width, height, pixels, &fast_png_codec());
  const std::filesystem::path reference = reference_path(name);
  ASSERT_FALSE(reference.empty()) << "ZK_SOURCE_DIR names the source tree";
  if (updating_pictures()) {
    render::testing::write_png(reference.string(), width, height, pixels, &zlib_png_codec());
    return;
  }
  std::uint32_t read_width = 0;
  std::uint32_t read_height = 0;
  std::vector<std::uint8_t> expected;
  ASSERT_TRUE(
      render::testing::read_png(reference.string(), read_width, read_height, expected, &zlib_png_codec()))
      << reference << " is missing; look at " << seen << " and write it with ZK_UPDATE_PICTURES=1";
  ASSERT_EQ(read_width, width);
  ASSERT_EQ(read_height, height);
  ASSERT_EQ(expected.size(), pixels.size());
  const std::size_t differing = differing_pixels(pixels, expected);
  EXPECT_LE(differing, std::size_t{width} * height / kDifferingPixelsPerAllowed)
      << name << " differs from " << reference << " in " << differing << " pixels; see " << seen;
}

// Hands a frame's texture changes and freed textures to the renderer without drawing the frame, as a
// frame the program presents between two pictures leaves the textures.
inline void apply_frame_textures(render::NativeRenderer& renderer, const ui::FrameOutput& output) {
  for (const auto& [id, changes] : output.texture_changes.changes) {
    for (const ui::TextureChange& change : changes) renderer.apply_texture_change(id, change);
  }
  renderer.run_pending_expansions();
  for (const ui::TextureId& id : output.texture_changes.free_list)
    renderer.remove_texture(render::DrawTexture{id});
}

// Draws a frame's paint list into the bound target of the given size and reads it back: the frame's
// texture changes first, then its index expansions, the cleared target, the shapes; the textures the
// frame freed are removed afterwards.
inline std::vector<std::uint8_t> draw_frame_output(render::NativeRenderer& renderer,
                                                   const PictureTarget& target, const ui::FrameOutput& output,
                                                   std::uint32_t width, std::uint32_t height) {
  for (const auto& [id, changes] : output.texture_changes.changes) {
    for (const ui::TextureChange& change : changes) renderer.apply_texture_change(id, change);
  }
  renderer.run_pending_expansions();
  target.clear();
  renderer.prepare_frame(output.shapes, {width, height, 1.0F});
  renderer.draw_frame();
  auto pixels = render::testing::read_back(width, height);
  for (const ui::TextureId& id : output.texture_changes.free_list)
    renderer.remove_texture(render::DrawTexture{id});
  return pixels;
}

// An image test on the shared GL window: the program's renderer and an offscreen target of the
// picture's size, made in SetUp. A fixture that sets up more calls this SetUp first and returns when
// the test was skipped or has failed.
class PictureTest : public render::testing::GlTest {
 protected:
  PictureTest(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}

  void SetUp() override {
    render::testing::GlTest::SetUp();
    if (IsSkipped()) return;
    auto renderer = render::create_native_renderer(false);
    ASSERT_TRUE(renderer.has_value()) << renderer.error();
    renderer_ = *std::move(renderer);
    target_ = std::make_unique<PictureTarget>(width_, height_);
  }

  // Whether the fixture's own set-up should go on after this SetUp.
  [[nodiscard]] bool surface_ready() const { return !IsSkipped() && !HasFatalFailure(); }

  // A harness of the picture's size over the page, laying out its texts with the program's font
  // layout as the window does.
  [[nodiscard]] std::unique_ptr<ui_testkit::UiHarness> picture_harness(ui_testkit::Page page) const {
    auto harness = std::make_unique<ui_testkit::UiHarness>(
        std::move(page), ui::Vec2{static_cast<float>(width_), static_cast<float>(height_)});
    ui::set_text_layout(harness->context(), std::make_shared<ui::FontTextLayout>());
    return harness;
  }

  // The frame drawn into the target and read back.
  [[nodiscard]] std::vector<std::uint8_t> draw_output(const ui::FrameOutput& output) const {
    return draw_frame_output(*renderer_, *target_, output, width_, height_);
  }

  // The colour drawn at a point of a picture of the target's size, or none outside it.
  [[nodiscard]] std::optional<std::array<std::uint8_t, 3>> at(const std::vector<std::uint8_t>& pixels,
                                                              float x, float y) const;
  [[nodiscard]] std::optional<std::array<std::uint8_t, 3>> at(const std::vector<std::uint8_t>& pixels,
                                                              const ui::Vec2& p) const {
    return at(pixels, p.x, p.y);
  }

  std::uint32_t width_;
  std::uint32_t height_;
  std::unique_ptr<render::NativeRenderer> renderer_;
  std::unique_ptr<PictureTarget> target_;
};

// The colour drawn at a point of a picture of the given size, or none outside it.
inline std::optional<std::array<std::uint8_t, 3>> colour_at(const std::vector<std::uint8_t>& pixels,
                                                            std::uint32_t width, std::uint32_t height,
                                                            std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= static_cast<std::int32_t>(width) || y >= static_cast<std::int32_t>(height))
    return std::nullopt;
  const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
  if (i + 2 >= pixels.size()) return std::nullopt;
  return std::array<std::uint8_t, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
}

inline std::optional<std::array<std::uint8_t, 3>> PictureTest::at(const std::vector<std::uint8_t>& pixels,
                                                                  float x, float y) const {
  return colour_at(pixels, width_, height_, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
}

}  // namespace zk::pelmora_pictures
