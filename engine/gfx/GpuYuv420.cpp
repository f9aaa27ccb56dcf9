/*
 * Converts an RGBA picture to planar 4:2:0 by drawing one triangle whose fragment shader packs
 * four plane bytes into each target texel. targetDesc() sizes the target, convert() fills it and
 * planes() locates Y, U and V in the bytes read back. These three and the shader share one layout,
 * so a change to any of them has to be made in all. The program and vertex array are built once
 * and reused by each conversion.
 */
#include "engine/gfx/GpuYuv420.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuTexture.h"
#include "engine/gfx/backend/ContextLife.h"
#include "engine/gfx/backend/GlApi.h"
#include "engine/gfx/backend/GlPrograms.h"

namespace engine {

namespace {

// One triangle covering the target, from the vertex index alone.
constexpr const char* kVertex = R"(#version 300 es
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Each output texel is four bytes of the planes. Exact texel reads and float maths: the
// recorder's CPU conversion rounds once, at the end, and so does this.
constexpr const char* kFragment = R"(#version 300 es
precision highp float;
precision highp int;
uniform highp sampler2D mainTexture;
uniform int pictureWidth;
uniform int pictureHeight;
out vec4 fragColor;

const vec3 kY = vec3(0.2126, 0.7152, 0.0722) * (219.0 / 255.0);
const vec3 kU = vec3(-0.2126 / 1.8556, -0.7152 / 1.8556, 0.5) * (224.0 / 255.0);
const vec3 kV = vec3(0.5, -0.7152 / 1.5748, -0.0722 / 1.5748) * (224.0 / 255.0);

vec3 rgb(int x, int y) { return texelFetch(mainTexture, ivec2(x, y), 0).rgb; }
float luma(int x, int y) { return dot(rgb(x, y), kY) + 16.0 / 255.0; }
// The colour a chroma sample stands for: pixel pairs across, rows 2cy-1 .. 2cy+2 weighted 1-3-3-1.
vec3 chromaSource(int cx, int cy) {
  int x = cx * 2;
  int top = max(cy * 2 - 1, 0), bottom = min(cy * 2 + 2, pictureHeight - 1);
  vec3 a = rgb(x, top) + rgb(x + 1, top);
  vec3 b = rgb(x, cy * 2) + rgb(x + 1, cy * 2);
  vec3 c = rgb(x, cy * 2 + 1) + rgb(x + 1, cy * 2 + 1);
  vec3 d = rgb(x, bottom) + rgb(x + 1, bottom);
  return (a + 3.0 * (b + c) + d) / 16.0;
}

void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  if (p.y < pictureHeight) {
    int x = p.x * 4;
    fragColor = vec4(luma(x, p.y), luma(x + 1, p.y), luma(x + 2, p.y), luma(x + 3, p.y));
    return;
  }
  int cy = p.y - pictureHeight;
  int rowTexels = pictureWidth / 8;  // of one chroma row
  bool v = p.x >= rowTexels;
  int cx = (v ? p.x - rowTexels : p.x) * 4;
  vec3 k = v ? kV : kU;
  fragColor = vec4(dot(chromaSource(cx, cy), k), dot(chromaSource(cx + 1, cy), k),
                   dot(chromaSource(cx + 2, cy), k), dot(chromaSource(cx + 3, cy), k)) +
              128.0 / 255.0;
}
)";

}  // namespace

// A chroma row has width / 2 samples, four to a texel, so it fills width / 8 texels: 16 pixels
// give 2, but 12 would give one and a half. The height must be even because one chroma row covers
// two picture rows.
bool GpuYuv420::fits(int width, int height) {
  return width > 0 && height > 0 && width % 8 == 0 && height % 2 == 0;
}

RenderTargetDesc GpuYuv420::targetDesc(int width, int height) {
  if (!fits(width, height))
    throw std::invalid_argument(cat("no GPU conversion of ", width, " x ", height, " pictures"));
  RenderTargetDesc desc;
  // A 1280 x 720 picture gives 320 x 1080: 720 rows of luma and 360 of chroma, in all 1382400
  // bytes, which is 1280 x 720 x 1.5.
  desc.width = width / 4;
  desc.height = height + height / 2;
  desc.filter = TextureFilter::Nearest;
  return desc;
}

// The result points into read, so it is valid only as long as that buffer, which must hold tightly
// packed rows. U and V share rows, hence V begins half a row after U and all strides equal the
// width. For 16 x 4, U starts at byte 64 and V at 72, and their second rows at 80 and 88.
Yuv420Planes GpuYuv420::planes(const std::uint8_t* read, int width, int height) {
  Yuv420Planes p;
  const std::size_t luma = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  p.data[0] = read;
  p.data[1] = read + luma;
  p.data[2] = read + luma + static_cast<std::size_t>(width / 2);
  p.stride[0] = p.stride[1] = p.stride[2] = width;
  return p;
}

GpuYuv420::GpuYuv420(GpuContext& context) : life_(context.life()) {
  context.makeCurrent();
  GlProgram program = linkProgram("colour conversion", kFragment, kVertex);
  program_ = program.id;
  widthLocation_ = glGetUniformLocation(program_, "pictureWidth");
  heightLocation_ = glGetUniformLocation(program_, "pictureHeight");
  // The vertex shader works from gl_VertexID alone, so this array stays without attributes or
  // buffers.
  glGenVertexArrays(1, &vertexArray_);
  gl::check("setting up the colour conversion");
}

GpuYuv420::~GpuYuv420() {
  ContextScope scope(life_);
  if (!scope.alive()) return;
  glDeleteVertexArrays(1, &vertexArray_);
  glDeleteProgram(program_);
}

// The context must already be current: the lifetime test below only detects that it is gone and
// does not switch to it.
void GpuYuv420::convert(const GpuTexture& picture, GpuRenderTarget& planes) {
  // This also rejects a picture whose size does not fit, as targetDesc() throws for it.
  const RenderTargetDesc want = targetDesc(picture.width(), picture.height());
  if (planes.width() != want.width || planes.height() != want.height)
    throw std::invalid_argument(cat(
        "the conversion of a ", picture.width(), " x ", picture.height(), " picture needs a ",
        want.width, " x ", want.height, " target, not ", planes.width(), " x ", planes.height()));
  if (life_.expired()) throw GpuError("colour conversion used after its GPU context was released");
  // The renderer sets what it needs on every submit; this leaves the bindings it relies on
  // (vertex array, sampler and program) unbound.
  glBindFramebuffer(GL_FRAMEBUFFER, planes.glFramebuffer());
  // The shader takes the fragment's position as the address in the plane layout, so the viewport
  // has to start at 0, 0 and span the whole target.
  glViewport(0, 0, planes.width(), planes.height());
  // Alpha carries every fourth plane byte here, not coverage. Blending, a scissor or a masked
  // channel left over from earlier drawing would corrupt or drop samples.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glUseProgram(program_);
  glUniform1i(widthLocation_, picture.width());
  glUniform1i(heightLocation_, picture.height());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, picture.glName());
  // A sampler object bound to the unit would override the texture's own parameters.
  glBindSampler(0, 0);
  glBindVertexArray(vertexArray_);
  // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3), a triangle that contains the whole
  // clip square, so each texel is shaded once.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glUseProgram(0);
  gl::check("converting a picture for the recording");
}

}  // namespace engine
