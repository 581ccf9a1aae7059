// Pixel writes into GPU textures and the samplers the draw programs read them through.
#include "texture_upload.h"

#include <bit>

namespace zk::render {

// Copies image pixels into an existing texture and builds samplers from texture options. The two
// functions share nothing but the current OpenGL context. The size check matters because the pixel
// array can be passed to OpenGL straight from memory.
static_assert(sizeof(ui::Color32) == 4, "a pixel is four bytes, as the textures take them");

namespace {

GLint wrap_mode(std::uint8_t wrap) {
  switch (wrap) {
    case 1:
      return GL_REPEAT;
    case 2:
      return GL_MIRRORED_REPEAT;
    default:
      return GL_CLAMP_TO_EDGE;
  }
}

}  // namespace

void upload_texture_region(GLuint texture, std::uint32_t x, std::uint32_t y, const ui::ColorImage& image,
                           std::vector<std::uint8_t>& staging) {
  const auto width = static_cast<GLsizei>(image.size[0]);
  const auto height = static_cast<GLsizei>(image.size[1]);
  if (width == 0 || height == 0) return;
  const void* bytes = image.pixels.data();
  // The choice is made at compile time, so a little-endian build never touches `staging`.
  if constexpr (std::endian::native != std::endian::little) {
    staging.resize(image.pixels.size() * 4);
    std::uint8_t* out = staging.data();
    for (const auto& p : image.pixels) {
      out[0] = p.r();
      out[1] = p.g();
      out[2] = p.b();
      out[3] = p.a();
      out += 4;
    }
    bytes = staging.data();
  }
  // Unpack settings belong to the context and may have been changed elsewhere, so they are set
  // before each upload. A row length of 0 means that rows follow each other without gaps.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), width, height, GL_RGBA,
                  GL_UNSIGNED_BYTE, bytes);
  glBindTexture(GL_TEXTURE_2D, 0);
}

GlSampler create_texture_binding(ui::TextureOptions options) {
  GlSampler sampler = make_gl_sampler();
  const GLuint s = sampler.get();
  glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap_mode(options.wrap_mode));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap_mode(options.wrap_mode));
  glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, options.magnification == 1 ? GL_LINEAR : GL_NEAREST);
  // Neither filter uses mipmaps, so a texture with only level 0 can be sampled.
  glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, options.minification == 1 ? GL_LINEAR : GL_NEAREST);
  glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, 0.0F);
  glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, 32.0F);
  return sampler;
}

}  // namespace zk::render
