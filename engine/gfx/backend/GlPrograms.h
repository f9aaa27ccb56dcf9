// Private to engine/gfx: the fixed shader set of one context, compiled once when it is made.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/GfxTypes.h"
#include "engine/gfx/backend/GlApi.h"

namespace engine {

// A uniform a material feeds, found by introspection so the binding follows the shader source.
struct GlUniform {
  std::string name;
  GLenum type = 0;  // GL_FLOAT, GL_FLOAT_VEC4 or GL_SAMPLER_2D
  GLint location = -1;
  GLint unit = -1;  // samplers only; mainTexture is unit 0
};

struct GlProgram {
  GLuint id = 0;
  GLint viewProjection = -1;
  std::vector<GlUniform> uniforms;
};

struct GlPrograms {
  std::array<GlProgram, 5> byKind;  // indexed by ShaderKind
  const GlProgram& get(ShaderKind kind) const { return byKind[static_cast<std::size_t>(kind)]; }
  // Deletes the programs; the context must be current.
  void release();
};

// Throws GpuError with the compiler's log when a shader does not build.
GlPrograms compilePrograms();
// One program of the two sources, its float, vec4 and sampler uniforms listed (mainTexture on
// unit 0). Throws GpuError as compilePrograms does. The context must be current.
GlProgram linkProgram(std::string_view what, const std::string& fragmentSource,
                      const char* vertexSource);

}  // namespace engine
