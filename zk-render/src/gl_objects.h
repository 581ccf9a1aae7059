// Owning wrappers of OpenGL object names: each deletes its object when it goes, so that a texture
// entry, a retained buffer or a program never outlives its owner or leaks when replaced.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <utility>

namespace zk::render {

template <void (*Delete)(GLuint)>
class GlName {
 public:
  GlName() = default;
  explicit GlName(GLuint name) : name_(name) {}
  GlName(const GlName&) = delete;
  GlName& operator=(const GlName&) = delete;
  GlName(GlName&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
  GlName& operator=(GlName&& other) noexcept {
    if (this != &other) {
      reset();
      name_ = std::exchange(other.name_, 0);
    }
    return *this;
  }
  ~GlName() { reset(); }
  void reset() {
    if (name_ != 0) Delete(name_);
    name_ = 0;
  }
  [[nodiscard]] GLuint get() const { return name_; }

 private:
  GLuint name_ = 0;
};

inline void delete_gl_texture(GLuint name) {
  glDeleteTextures(1, &name);
}
inline void delete_gl_buffer(GLuint name) {
  glDeleteBuffers(1, &name);
}
inline void delete_gl_sampler(GLuint name) {
  glDeleteSamplers(1, &name);
}
inline void delete_gl_vertex_array(GLuint name) {
  glDeleteVertexArrays(1, &name);
}
inline void delete_gl_program(GLuint name) {
  glDeleteProgram(name);
}

using GlTexture = GlName<delete_gl_texture>;
using GlBuffer = GlName<delete_gl_buffer>;
using GlSampler = GlName<delete_gl_sampler>;
using GlVertexArray = GlName<delete_gl_vertex_array>;
using GlProgram = GlName<delete_gl_program>;

[[nodiscard]] inline GlTexture make_gl_texture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  return GlTexture{name};
}
[[nodiscard]] inline GlBuffer make_gl_buffer() {
  GLuint name = 0;
  glGenBuffers(1, &name);
  return GlBuffer{name};
}
[[nodiscard]] inline GlSampler make_gl_sampler() {
  GLuint name = 0;
  glGenSamplers(1, &name);
  return GlSampler{name};
}

// Compiles and links one program from its stages; the error names the stage that failed.
struct ShaderStage {
  GLenum kind;
  std::string source;
};
[[nodiscard]] GlProgram link_gl_program(std::initializer_list<ShaderStage> stages, std::string& error);

}  // namespace zk::render
