// Pixel writes into GPU textures and the samplers that bind them for drawing, under Xvfb: a region
// lands where it is written and nowhere else, an empty image writes nothing, and each option byte
// sets its sampler parameter.
#include "texture_upload.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "gl_fixture.h"
#include "zk/ui/texture_filter.h"

namespace zk::render {
namespace {

using testing::GlTest;
using ui::Color32;

// Storage from glTexStorage2D starts with undefined contents, so zeros are uploaded to give the
// tests a known background. Rows of four-byte pixels always meet the default unpack alignment of
// 4.
GlTexture blank_texture(GLsizei width, GLsizei height) {
  GlTexture texture = make_gl_texture();
  glBindTexture(GL_TEXTURE_2D, texture.get());
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
  const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(width) * height * 4, 0);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// `pixels` must be the texture's width times its height: glGetTexImage writes the whole level and
// is given no buffer size, so a smaller count would overrun `out`.
std::vector<Color32> read_texture(const GlTexture& texture, std::size_t pixels) {
  std::vector<Color32> out(pixels);
  glBindTexture(GL_TEXTURE_2D, texture.get());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

TEST_F(GlTest, AnUploadedRegionLandsAtItsOriginOnly) {
  const GlTexture texture = blank_texture(4, 3);
  const Color32 red = Color32::rgba(255, 0, 0, 255);
  const Color32 green = Color32::rgba(0, 255, 0, 128);
  std::vector<std::uint8_t> staging;
  // In a texture 4 wide, a 2 by 2 region at (1, 1) covers indices 5, 6, 9 and 10. Mirroring the
  // pattern along one axis would swap red and green, and the alpha of 128 shows that alpha arrives
  // unchanged.
  upload_texture_region(texture.get(), 1, 1, ui::color_image_new({2, 2}, {red, green, green, red}), staging);
  const Color32 none{};
  EXPECT_EQ(read_texture(texture, 12),
            (std::vector<Color32>{none, none, none, none, none, red, green, none, none, green, red, none}));
  // A region up to the right and bottom edges is written too.
  upload_texture_region(texture.get(), 3, 2, ui::color_image_new({1, 1}, {green}), staging);
  // Column 3 of row 2 is index 2 * 4 + 3 = 11, the last pixel. The staging buffer still comes from
  // the larger upload, so reusing it must not affect the result.
  EXPECT_EQ(read_texture(texture, 12)[11], green);
  // GL keeps an error until it is read, so one check at the end covers all the calls before it.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlTest, AnUploadOfAnEmptyImageWritesNothing) {
  const GlTexture texture = blank_texture(2, 2);
  // The nines are a marker: if they survive, the upload returned before it touched the staging
  // buffer.
  std::vector<std::uint8_t> staging{9, 9, 9, 9};
  upload_texture_region(texture.get(), 0, 0, ui::color_image_new({0, 10}, {}), staging);
  // Either side being zero counts as empty. A width of 10 doesn't fit this texture, so passing the
  // call on to GL would also raise an error.
  upload_texture_region(texture.get(), 0, 0, ui::color_image_new({10, 0}, {}), staging);
  EXPECT_EQ(staging, (std::vector<std::uint8_t>{9, 9, 9, 9}));
  EXPECT_EQ(read_texture(texture, 4), std::vector<Color32>(4));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The option bytes are, in order, magnification, minification and wrap; one wrap value is expected
// on both S and T.
struct BindingCase {
  ui::TextureOptions options;
  GLint magnification;
  GLint minification;
  GLint wrap;
};

TEST_F(GlTest, TheBindingFollowsEachOptionByte) {
  // The case {1, 0, 7} has different filters for magnification and minification, so swapping the
  // two bytes would be noticed.
  const std::vector<BindingCase> cases{
      {{0, 0, 0}, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE},
      {{1, 1, 1}, GL_LINEAR, GL_LINEAR, GL_REPEAT},
      {{2, 0, 2}, GL_NEAREST, GL_NEAREST, GL_MIRRORED_REPEAT},  // the pixel-art filter samples nearest
      {{1, 0, 7}, GL_LINEAR, GL_NEAREST, GL_CLAMP_TO_EDGE},     // an unknown wrap clamps
      // The filter choices as the pages make them reach the sampler as chosen.
      {ui::texture_filter_options(ui::TextureFilter::Nearest), GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE},
      {ui::texture_filter_options(ui::TextureFilter::Linear, 1), GL_LINEAR, GL_LINEAR, GL_REPEAT},
  };
  for (const auto& c : cases) {
    const GlSampler sampler = create_texture_binding(c.options);
    // Zero is no sampler name in GL, and the queries below need a real sampler object.
    ASSERT_NE(sampler.get(), 0U);
    const auto parameter = [&](GLenum name) {
      GLint value = 0;
      glGetSamplerParameteriv(sampler.get(), name, &value);
      return value;
    };
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), c.magnification);
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), c.minification);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), c.wrap);
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), c.wrap);
    // GL's default here is GL_REPEAT, so clamping in every case shows that the binding sets it
    // itself, whatever the wrap byte.
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_R), GL_CLAMP_TO_EDGE);
    // Starting at -1 keeps a query that wrote nothing from passing as 0. GL's own defaults are
    // -1000 and 1000, so 0 and 32 must have been set explicitly.
    GLfloat lod[2] = {-1.0F, -1.0F};
    glGetSamplerParameterfv(sampler.get(), GL_TEXTURE_MIN_LOD, &lod[0]);
    glGetSamplerParameterfv(sampler.get(), GL_TEXTURE_MAX_LOD, &lod[1]);
    EXPECT_EQ(lod[0], 0.0F);
    EXPECT_EQ(lod[1], 32.0F);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace zk::render
