#include "engine/gfx/backend/GlPrograms.h"

#include <string_view>

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/Material.h"

namespace engine {

namespace {

constexpr const char* kVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 viewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = viewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kFragmentHead = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D mainTexture;
uniform vec4 tint;
out vec4 fragColor;
)";

constexpr const char* kDefaultBody = R"(
void main() { fragColor = texture(mainTexture, vUv) * vColor * tint; }
)";

constexpr const char* kAdditiveBody = R"(
void main() {
  vec4 c = texture(mainTexture, vUv) * vColor * tint;
  fragColor = vec4(c.rgb * c.a, c.a);
}
)";

constexpr const char* kLightBody = R"(
uniform vec4 lightColor;
uniform float lightIntensity;
void main() {
  vec4 c = texture(mainTexture, vUv) * vColor * tint;
  fragColor = vec4(c.rgb * lightColor.rgb * lightIntensity, c.a);
}
)";

GLuint compile(GLenum stage, const std::string& source, std::string_view what) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw GpuError(cat("compiling the ", what, " shader: ", log));
  }
  return shader;
}

GlProgram link(std::string_view what, const std::string& fragmentSource) {
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertex, what);
  GLuint fs = 0;
  try {
    fs = compile(GL_FRAGMENT_SHADER, fragmentSource, what);
  } catch (...) {
    glDeleteShader(vs);
    throw;
  }
  GlProgram program;
  program.id = glCreateProgram();
  glAttachShader(program.id, vs);
  glAttachShader(program.id, fs);
  glLinkProgram(program.id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[1024] = {};
    glGetProgramInfoLog(program.id, sizeof log, nullptr, log);
    glDeleteProgram(program.id);
    throw GpuError(cat("linking the ", what, " shader: ", log));
  }
  program.viewProjection = glGetUniformLocation(program.id, "viewProjection");

  GLint count = 0;
  glGetProgramiv(program.id, GL_ACTIVE_UNIFORMS, &count);
  GLint nextUnit = 1;
  glUseProgram(program.id);
  for (GLint i = 0; i < count; ++i) {
    char name[128] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program.id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
    if (std::string_view(name) == "viewProjection") continue;
    if (type != GL_FLOAT && type != GL_FLOAT_VEC4 && type != GL_SAMPLER_2D) continue;
    GlUniform uniform{name, type, glGetUniformLocation(program.id, name), -1};
    if (type == GL_SAMPLER_2D) {
      uniform.unit = uniform.name == Material::kMainTexture ? 0 : nextUnit++;
      glUniform1i(uniform.location, uniform.unit);
    }
    program.uniforms.push_back(std::move(uniform));
  }
  glUseProgram(0);
  gl::check(cat("setting up the ", what, " shader"));
  return program;
}

}  // namespace

void GlPrograms::release() {
  for (GlProgram& program : byKind) {
    if (program.id != 0) glDeleteProgram(program.id);
    program.id = 0;
  }
}

GlPrograms compilePrograms() {
  GlPrograms programs;
  const std::string head = kFragmentHead;
  try {
    programs.byKind[static_cast<std::size_t>(ShaderKind::Default)] = link("default", head + kDefaultBody);
    programs.byKind[static_cast<std::size_t>(ShaderKind::Additive)] = link("additive", head + kAdditiveBody);
    programs.byKind[static_cast<std::size_t>(ShaderKind::Light)] = link("light", head + kLightBody);
  } catch (...) {
    programs.release();
    throw;
  }
  return programs;
}

}  // namespace engine
