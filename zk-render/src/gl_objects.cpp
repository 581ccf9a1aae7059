// Shader compilation and program linking with the driver's log kept for the error.
#include "gl_objects.h"

#include <vector>

namespace zk::render {
namespace {

// The driver's log of a shader or a program, read through the pair of queries for that kind.
std::string info_log(GLuint name, void (*length_query)(GLuint, GLenum, GLint*),
                     void (*log_query)(GLuint, GLsizei, GLsizei*, GLchar*)) {
  GLint length = 0;
  length_query(name, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) log_query(name, length, nullptr, log.data());
  return log;
}

}  // namespace

GlProgram link_gl_program(std::initializer_list<ShaderStage> stages, std::string& error) {
  GlProgram program{glCreateProgram()};
  std::vector<GLuint> shaders;
  bool ok = true;
  for (const auto& stage : stages) {
    const GLuint shader = glCreateShader(stage.kind);
    const char* text = stage.source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == 0) {
      error = "A shader failed to compile: " + info_log(shader, glGetShaderiv, glGetShaderInfoLog);
      ok = false;
    }
    glAttachShader(program.get(), shader);
    shaders.push_back(shader);
  }
  if (ok) {
    glLinkProgram(program.get());
    GLint linked = 0;
    glGetProgramiv(program.get(), GL_LINK_STATUS, &linked);
    if (linked == 0) {
      error =
          "A shader program failed to link: " + info_log(program.get(), glGetProgramiv, glGetProgramInfoLog);
      ok = false;
    }
  }
  for (const GLuint shader : shaders) {
    glDetachShader(program.get(), shader);
    glDeleteShader(shader);
  }
  if (!ok) program.reset();
  return program;
}

}  // namespace zk::render
