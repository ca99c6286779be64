/*
 * Compiles a vertex and a fragment shader, links them into one GL program and returns its id. Any
 * failing step deletes what was created before it, puts the driver's log into `error` and yields
 * 0, so callers test for 0. A GL context must be current.
 */
#include "frontend/gl_util.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

namespace hl {
namespace {

GLuint Compile(GLenum kind, const char* source, std::string& log) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[2048] = {};
    glGetShaderInfoLog(s, sizeof buffer, nullptr, buffer);
    log = buffer;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

unsigned LinkProgram(const char* name, const char* vertex, const char* fragment, std::string& error) {
  std::string log;
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
  if (!vs) {
    error = fmt::format("the {} vertex shader did not compile: {}", name, log);
    return 0;
  }
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, log);
  if (!fs) {
    glDeleteShader(vs);
    error = fmt::format("the {} fragment shader did not compile: {}", name, log);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // While attached, the shaders are only marked for deletion; they go away with the program, so
  // later code has a single id to delete.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buffer[2048] = {};
    glGetProgramInfoLog(p, sizeof buffer, nullptr, buffer);
    error = fmt::format("the {} shaders did not link: {}", name, buffer);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace hl
