/*
 * Holds the GLSL sources of the fixed shaders and builds them into programs, each with a table of
 * the uniforms to feed. compilePrograms picks the sources for each kind and hands them to
 * linkProgram, which compiles both stages, links them and asks GL which float, vec4 and sampler
 * uniforms are active. Sampler units are written into the program at that point, and the table
 * records where each texture must be bound. If one kind fails, the programs already stored are
 * deleted and the exception passes on.
 */
#include "engine/gfx/backend/GlPrograms.h"

#include <string_view>

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/Material.h"

namespace engine {

namespace {

// Fixes the attribute locations at 0, 1 and 2, so vertex data must be laid out to match. The
// distance-field vertex shader repeats the same locations.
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

// The #version line has to come first in a GLSL ES 3.00 source, so the bodies below carry none and
// are appended to this head. Uniforms declared here are shared by those bodies.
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

// Multiplies colour by alpha in the shader: rgb (1, 0.5, 0) at alpha 0.5 leaves as (0.5, 0.25, 0),
// alpha still 0.5.
constexpr const char* kAdditiveBody = R"(
void main() {
  vec4 c = texture(mainTexture, vUv) * vColor * tint;
  fragColor = vec4(c.rgb * c.a, c.a);
}
)";

// Light scales the colour only. Alpha passes through, so intensity 0 gives black at the texture's
// own coverage, not a transparent pixel.
constexpr const char* kLightBody = R"(
uniform vec4 lightColor;
uniform float lightIntensity;
void main() {
  vec4 c = texture(mainTexture, vUv) * vColor * tint;
  fragColor = vec4(c.rgb * lightColor.rgb * lightIntensity, c.a);
}
)";

// The default shader followed by a tone: grey (toneMode 0), sepia (1) or negative (2), blended in
// by toneLevel 0..1. Both are always set by whoever picks this shader: a missing float reads as 1.
constexpr const char* kToneBody = R"(
uniform float toneMode;
uniform float toneLevel;
void main() {
  vec4 c = texture(mainTexture, vUv) * vColor * tint;
  float y = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  vec3 toned = toneMode < 0.5 ? vec3(y)
             : toneMode < 1.5 ? vec3(min(1.0, y * 1.07), y * 0.74, y * 0.43)
                              : vec3(1.0) - c.rgb;
  fragColor = vec4(mix(c.rgb, toned, clamp(toneLevel, 0.0, 1.0)), c.a);
}
)";

// Distance-field text. The material values it reads (colours as vec4, the rest floats; every
// one should be set, since a missing float reads as 1):
//   faceColor, faceDilate (-1..1, fractions of the field spread; > 0 bolder), faceTexture,
//   faceMapU/faceMapV (texture u and v as dot(map, vec4(position, 1)): the face picture's
//   placement in the list's position units), outlineColor, outlineWidth (0..1 of the spread),
//   outlineSoftness (0..1), underlayColor, underlayDilate, underlaySoftness, glowColor,
//   glowInner, glowOuter (0..1 of the spread), glowOffset (-1..1), glowPower (> 0), glowOn
//   (0 or 1), sdfPass (0: face, outline and glow; 1: the underlay, drawn as its own quads).
// The field's edge is 0.5; 1 is `spread` texels inside, 0 as far outside.
constexpr const char* kSdfVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 viewProjection;
uniform vec4 faceMapU;
uniform vec4 faceMapV;
out vec2 vUv;
out vec4 vColor;
out vec2 vFaceUv;
void main() {
  vUv = aUv;
  vColor = aColor;
  vFaceUv = vec2(dot(faceMapU, vec4(aPosition, 1.0)), dot(faceMapV, vec4(aPosition, 1.0)));
  gl_Position = viewProjection * vec4(aPosition, 1.0);
}
)";

// Output is premultiplied. w is half the field's change across a pixel, which makes edges about
// one pixel soft at any scale; its floor keeps the two smoothstep edges apart, as equal ones are
// undefined. Dilate and width count in half units of the field: faceDilate 0.2 puts the face edge
// at 0.4, and outlineWidth 0.4 then puts the outer edge at 0.2. Glow outside its edge goes beneath
// the text through (1 - c.a); inside, it is mixed over it.
constexpr const char* kSdfFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec2 vFaceUv;
uniform sampler2D mainTexture;
uniform sampler2D faceTexture;
uniform vec4 tint;
uniform vec4 faceColor;
uniform float faceDilate;
uniform vec4 outlineColor;
uniform float outlineWidth;
uniform float outlineSoftness;
uniform vec4 underlayColor;
uniform float underlayDilate;
uniform float underlaySoftness;
uniform vec4 glowColor;
uniform float glowInner;
uniform float glowOuter;
uniform float glowOffset;
uniform float glowPower;
uniform float glowOn;
uniform float sdfPass;
out vec4 fragColor;
void main() {
  float d = texture(mainTexture, vUv).a;
  float w = max(0.5 * fwidth(d), 0.0005);
  vec4 base = vColor * tint;
  if (sdfPass > 0.5) {
    float e = 0.5 - underlayDilate * 0.5;
    float s = w + underlaySoftness * 0.5;
    float a = smoothstep(e - s, e + s, d) * underlayColor.a * base.a;
    fragColor = vec4(underlayColor.rgb * a, a);
    return;
  }
  float faceEdge = 0.5 - faceDilate * 0.5;
  float outerEdge = faceEdge - max(outlineWidth, 0.0) * 0.5;
  float soft = max(outlineSoftness, 0.0) * 0.5;
  vec4 face = faceColor * texture(faceTexture, vFaceUv) * base;
  face.rgb *= face.a;
  vec4 line = vec4(outlineColor.rgb * outlineColor.a, outlineColor.a) * base.a;
  float inFace = smoothstep(faceEdge - w, faceEdge + w, d);
  float inAll = smoothstep(outerEdge - w - soft, outerEdge + w + soft, d);
  vec4 c = (outlineWidth > 0.0 ? mix(line, face, inFace) : face) * inAll;
  if (glowOn > 0.5) {
    float ge = 0.5 - glowOffset * 0.5;
    float p = max(glowPower, 0.01);
    vec4 gp = vec4(glowColor.rgb * glowColor.a, glowColor.a) * base.a;
    if (d < ge) {
      float g = pow(1.0 - clamp((ge - d) / max(glowOuter * 0.5, 0.0001), 0.0, 1.0), p);
      c = c + gp * g * (1.0 - c.a);
    } else {
      float g = pow(1.0 - clamp((d - ge) / max(glowInner * 0.5, 0.0001), 0.0, 1.0), p);
      c = mix(c, vec4(glowColor.rgb, 1.0) * c.a, glowColor.a * g);
    }
  }
  fragColor = c;
}
)";

// Returns a shader the caller must delete. On failure the log is read before the shader is
// deleted, because it goes with the object.
GLuint compile(GLenum stage, const std::string& source, std::string_view what) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    // Longer logs are cut to 1023 characters and a terminator.
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw GpuError(cat("compiling the ", what, " shader: ", log));
  }
  return shader;
}

}  // namespace

GlProgram linkProgram(std::string_view what, const std::string& fragmentSource,
                      const char* vertexSource) {
  const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, what);
  GLuint fs = 0;
  try {
    fs = compile(GL_FRAGMENT_SHADER, fragmentSource, what);
  } catch (...) {
    // Shader names are plain integers that no destructor frees, so the vertex shader must be
    // deleted by hand before the error goes on.
    glDeleteShader(vs);
    throw;
  }
  GlProgram program;
  program.id = glCreateProgram();
  glAttachShader(program.id, vs);
  glAttachShader(program.id, fs);
  glLinkProgram(program.id);
  // Attached shaders are only marked for deletion here; GL frees them together with the program,
  // so the failure path below needs to delete just the program.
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
  // This is -1 if the shader does not use the matrix; GL silently ignores writes to location -1.
  program.viewProjection = glGetUniformLocation(program.id, "viewProjection");

  GLint count = 0;
  glGetProgramiv(program.id, GL_ACTIVE_UNIFORMS, &count);
  // Unit 0 is kept for mainTexture whatever order GL lists the uniforms in. For distance-field
  // text, mainTexture gets 0 and faceTexture 1.
  GLint nextUnit = 1;
  // glUniform1i writes to the program in use, so this must come before the loop.
  glUseProgram(program.id);
  for (GLint i = 0; i < count; ++i) {
    char name[128] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program.id, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type,
                       name);
    // The matrix has its own field and is not a material value.
    if (std::string_view(name) == "viewProjection") continue;
    // Uniforms of other types are left out of the table, so a shader that gains a vec2 or an int
    // needs this filter and the code that feeds the table extended.
    if (type != GL_FLOAT && type != GL_FLOAT_VEC4 && type != GL_SAMPLER_2D) continue;
    GlUniform uniform{name, type, glGetUniformLocation(program.id, name), -1};
    if (type == GL_SAMPLER_2D) {
      uniform.unit = uniform.name == Material::kMainTexture ? 0 : nextUnit++;
      glUniform1i(uniform.location, uniform.unit);
    }
    program.uniforms.push_back(std::move(uniform));
  }
  // Leaves no program bound; whatever was in use before the call is not restored.
  glUseProgram(0);
  // One check serves the setup calls above, since GL holds an error flag until it is read.
  gl::check(cat("setting up the ", what, " shader"));
  return program;
}

// Zeroing the id makes a second call harmless. The uniform tables stay, but their locations mean
// nothing once the program is gone.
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
    programs.byKind[static_cast<std::size_t>(ShaderKind::Default)] =
        linkProgram("default", head + kDefaultBody, kVertex);
    programs.byKind[static_cast<std::size_t>(ShaderKind::Additive)] =
        linkProgram("additive", head + kAdditiveBody, kVertex);
    programs.byKind[static_cast<std::size_t>(ShaderKind::Light)] =
        linkProgram("light", head + kLightBody, kVertex);
    programs.byKind[static_cast<std::size_t>(ShaderKind::Tone)] =
        linkProgram("tone", head + kToneBody, kVertex);
    // Both sources are complete here, without the shared head: this shader needs high precision
    // and a vertex stage that also outputs vFaceUv.
    programs.byKind[static_cast<std::size_t>(ShaderKind::SdfText)] =
        linkProgram("distance-field text", kSdfFragment, kSdfVertex);
  } catch (...) {
    // Kinds not reached still have id 0 and are skipped: if the light shader fails, default and
    // additive are deleted.
    programs.release();
    throw;
  }
  return programs;
}

}  // namespace engine
