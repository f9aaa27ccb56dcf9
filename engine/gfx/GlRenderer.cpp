#include "engine/gfx/GlRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"
#include "engine/gfx/GpuRenderTarget.h"
#include "engine/gfx/GpuTexture.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/backend/ContextLife.h"
#include "engine/gfx/backend/GlApi.h"
#include "engine/gfx/backend/GlPrograms.h"

namespace engine {

static_assert(sizeof(Vertex) == 24, "the vertex layout below streams Vertex as is");

// Per colour format (RGBA8, RGB565), measured at its first target: whether a clear was seen to
// store what drawing stores for every 8-bit level of every channel, and the colour to clear with
// for each (channel, level). Drivers differ in how they round a drawn colour into fewer bits
// (llvmpipe truncates into RGB565, clears round), so fills follow what drawing does here.
struct GlRenderer::Fills {
  bool measured = false, usable = false;
  std::array<std::array<float, 256>, 4> colour{};
};

struct GlRenderer::Buffers {
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::size_t vboBytes = 0, iboBytes = 0;
  GLuint nearest = 0;  // sampler for textures drawn texel for pixel
  Fills fills[2];
};

namespace {

void applyBlend(BlendMode mode) {
  if (mode == BlendMode::Opaque) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  switch (mode) {
    case BlendMode::Alpha:
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Premultiplied:
      glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Additive:
      glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
      break;
    case BlendMode::Opaque:
      break;
  }
}

void applyDepth(DepthMode mode) {
  if (mode == DepthMode::Off) {
    glDisable(GL_DEPTH_TEST);
    return;
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(mode == DepthMode::TestWrite ? GL_TRUE : GL_FALSE);
}

// Grows a stream buffer to fit, then replaces its contents; orphaning keeps the driver from
// waiting on the previous frame's use of the same buffer.
void stream(GLenum target, std::size_t& capacity, const void* data, std::size_t bytes) {
  if (bytes > capacity) capacity = bytes + bytes / 2;
  glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
  glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

void pointAttributes(std::uint32_t vertexOffset) {
  const auto base = static_cast<std::uintptr_t>(vertexOffset) * sizeof(Vertex);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(base + offsetof(Vertex, position)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(base + offsetof(Vertex, uv)));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                        reinterpret_cast<const void*>(base + offsetof(Vertex, color)));
}

// Whether the matrix keeps w at 1 (no perspective), so that corners map to pixels linearly.
bool affine(const Mat4& matrix) {
  return matrix.at(3, 0) == 0 && matrix.at(3, 1) == 0 && matrix.at(3, 2) == 0 &&
         matrix.at(3, 3) == 1;
}

// The four distinct vertices (list indices) of the six indices from `first`, or false when they
// are not a quad's two triangles over four corners.
bool quadCorners(const DrawList& list, std::uint32_t vertexBase, std::uint32_t first,
                 std::uint32_t (&corner)[4]) {
  const bool wide = list.indexType() == IndexType::U32;
  int corners = 0;
  for (std::uint32_t k = first; k < first + 6; ++k) {
    const std::uint32_t index = vertexBase + (wide ? list.indices32()[k] : list.indices16()[k]);
    if (std::find(corner, corner + corners, index) != corner + corners) continue;
    if (corners == 4) return false;
    corner[corners++] = index;
  }
  return corners == 4;
}

// Whether one quad (six indices) shows the texture texel for pixel: an axis-aligned rectangle on
// whole pixels whose uv span is exactly its pixel size, inside the texture. Linear filtering then
// samples texel centres with zero weights on the neighbours, so nearest sampling draws the same
// and costs a software rasteriser a quarter of the fetches.
bool texelForPixel(const DrawList& list, std::uint32_t vertexBase, std::uint32_t first,
                   const Mat4& matrix, const IntRect& viewport, const GpuTexture& texture) {
  std::uint32_t corner[4];
  if (!affine(matrix) || !quadCorners(list, vertexBase, first, corner)) return false;
  constexpr float kEps = 1e-3f;
  float x[4], y[4];
  for (int c = 0; c < 4; ++c) {
    const Vec3 ndc = matrix.transformPoint(list.vertices()[corner[c]].position);
    x[c] = viewport.x + (ndc.x * 0.5f + 0.5f) * viewport.width;
    y[c] = viewport.y + (ndc.y * 0.5f + 0.5f) * viewport.height;
  }
  const Vertex& a = list.vertices()[corner[0]];
  // The corner diagonal to the first: both its coordinates differ.
  int far = -1;
  for (int c = 1; c < 4; ++c)
    if (std::abs(x[c] - x[0]) > kEps && std::abs(y[c] - y[0]) > kEps) far = c;
  if (far < 0) return false;
  const Vertex& b = list.vertices()[corner[far]];
  const float w = static_cast<float>(texture.width()), h = static_cast<float>(texture.height());
  for (int c = 0; c < 4; ++c) {
    // Every corner sits on the rectangle's corners with the uv the rectangle implies.
    const bool left = std::abs(x[c] - x[0]) <= kEps, right = std::abs(x[c] - x[far]) <= kEps;
    const bool top = std::abs(y[c] - y[0]) <= kEps, bottom = std::abs(y[c] - y[far]) <= kEps;
    if (!(left || right) || !(top || bottom)) return false;
    const Vertex& v = list.vertices()[corner[c]];
    if (std::abs(v.uv.x - (left ? a.uv.x : b.uv.x)) * w > kEps) return false;
    if (std::abs(v.uv.y - (top ? a.uv.y : b.uv.y)) * h > kEps) return false;
    if (std::abs(x[c] - std::round(x[c])) > kEps || std::abs(y[c] - std::round(y[c])) > kEps)
      return false;
  }
  auto onTexelEdge = [&](float t, float size) {
    return t >= -kEps / size && t <= 1 + kEps / size &&
           std::abs(t * size - std::round(t * size)) <= kEps;
  };
  return std::abs(std::abs(b.uv.x - a.uv.x) * w - std::abs(x[far] - x[0])) <= kEps &&
         std::abs(std::abs(b.uv.y - a.uv.y) * h - std::abs(y[far] - y[0])) <= kEps &&
         onTexelEdge(a.uv.x, w) && onTexelEdge(a.uv.y, h) && onTexelEdge(b.uv.x, w) &&
         onTexelEdge(b.uv.y, h);
}

// Drawn targets are upside down in GL terms (row 0 is the picture's top), so the matrix that
// reaches GL has its y row negated; the window keeps GL's way up.
Mat4 targetMatrix(const Mat4& viewProjection, const GpuRenderTarget& target) {
  Mat4 matrix = viewProjection;
  if (!target.isWindow())
    for (int c = 0; c < 4; ++c) matrix.at(1, c) = -matrix.at(1, c);
  return matrix;
}

// Whether a command leaves its target as it was: a texture of alpha 0 everywhere through a
// shader whose alpha is the texture's times the colours', blended by that alpha (or, for the
// additive shader, whose colour is scaled by it, blended at all).
bool drawsNothing(const Material& mat, const GpuTexture& texture, BlendMode blend) {
  if (!texture.clear() || blend == BlendMode::Opaque) return false;
  switch (mat.shader) {
    case ShaderKind::Default:
    case ShaderKind::Light:
    case ShaderKind::Tone:
      return blend == BlendMode::Alpha;
    case ShaderKind::Additive:
      return true;
    case ShaderKind::SdfText:
      return false;
  }
  return false;
}

// The texture a command samples as mainTexture: its own, the material's, or none (white).
const GpuTexture* commandTexture(const DrawList& list, const DrawCommand& command) {
  if (command.texture) return command.texture.get();
  const auto& fromMaterial = list.materials()[command.material].texture(Material::kMainTexture);
  return fromMaterial ? fromMaterial.get() : nullptr;
}

// The 8-bit levels a quad of one colour writes where it covers the whole viewport, or none: two
// triangles of one axis-aligned rectangle containing the viewport, in one vertex colour, of a
// texture whose texels are all one colour, through the default shader. Drawn unblended and
// without depth that is a clear of the viewport in that colour, which a software rasteriser
// does without shading a pixel.
std::optional<std::array<std::uint8_t, 4>> solidFill(
    const DrawList& list, const DrawCommand& command, std::uint32_t count, const Mat4& matrix,
    const IntRect& viewport, const GpuTexture& texture, const Material& mat) {
  if (count != 6 || mat.shader != ShaderKind::Default || !texture.solid()) return std::nullopt;
  std::uint32_t corner[4];
  if (!affine(matrix) || !quadCorners(list, command.vertexOffset, command.indexOffset, corner))
    return std::nullopt;
  const Rgba8 colour = list.vertices()[corner[0]].color;
  Vec3 ndc[4];
  for (int c = 0; c < 4; ++c) {
    const Vertex& v = list.vertices()[corner[c]];
    ndc[c] = matrix.transformPoint(v.position);
    if (!(ndc[c].z >= -1 && ndc[c].z <= 1) || !(v.color == colour)) return std::nullopt;
  }
  float x0 = ndc[0].x, y0 = ndc[0].y, x1 = x0, y1 = y0;
  for (const Vec3& p : ndc)
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  // Every corner on the rectangle's corners, and the rectangle over the whole viewport.
  int placed = 0;
  for (const Vec3& p : ndc) {
    const bool right = p.x == x1, top = p.y == y1;
    if (!(right || p.x == x0) || !(top || p.y == y0)) return std::nullopt;
    placed |= 1 << ((right ? 1 : 0) + (top ? 2 : 0));
  }
  if (placed != 15 || x0 > -1 || y0 > -1 || x1 < 1 || y1 < 1 || viewport.empty())
    return std::nullopt;
  // As the shader multiplies: texel, vertex colour, tint, each channel clamped to [0, 1]. Only a
  // colour on an 8-bit level is filled: that is what the measured clears stand for.
  const Rgba8 texel = *texture.solid();
  const Color tint = mat.color(Material::kTint);
  std::array<std::uint8_t, 4> levels{};
  const std::uint8_t t[4] = {texel.r, texel.g, texel.b, texel.a};
  const std::uint8_t v[4] = {colour.r, colour.g, colour.b, colour.a};
  const float k[4] = {tint.r, tint.g, tint.b, tint.a};
  for (int c = 0; c < 4; ++c) {
    const float scaled =
        std::clamp(static_cast<float>(t[c]) / 255.0f * (static_cast<float>(v[c]) / 255.0f) * k[c],
                   0.0f, 1.0f) *
        255.0f;
    const float level = std::round(scaled);
    if (std::abs(scaled - level) > 1e-3f) return std::nullopt;
    levels[c] = static_cast<std::uint8_t>(level);
  }
  return levels;
}

void bindTexture(GLint unit, const GpuTexture& texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture.glName());
}

}  // namespace

GlRenderer::GlRenderer(GpuContext& context)
    : context_(&context), life_(context.life()), buffers_(std::make_unique<Buffers>()) {
  context.makeCurrent();
  glGenVertexArrays(1, &buffers_->vao);
  glGenBuffers(1, &buffers_->vbo);
  glGenBuffers(1, &buffers_->ibo);
  glBindVertexArray(buffers_->vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffers_->vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_->ibo);
  for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
  glBindVertexArray(0);
  glGenSamplers(1, &buffers_->nearest);
  glSamplerParameteri(buffers_->nearest, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(buffers_->nearest, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(buffers_->nearest, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(buffers_->nearest, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl::check("setting up the renderer");
}

GlRenderer::~GlRenderer() {
  ContextScope scope(life_);
  if (!scope.alive()) return;
  glDeleteVertexArrays(1, &buffers_->vao);
  glDeleteBuffers(1, &buffers_->vbo);
  glDeleteBuffers(1, &buffers_->ibo);
  glDeleteSamplers(1, &buffers_->nearest);
}

void GlRenderer::setTarget(GpuRenderTarget& target, std::optional<IntRect> viewport) {
  target_ = &target;
  viewport_ = viewport.value_or(IntRect{0, 0, target.width(), target.height()});
}

void GlRenderer::bindTarget() {
  if (target_ == nullptr) throw std::logic_error("renderer used before setTarget");
  if (life_.expired()) throw GpuError("renderer used after its GPU context was released");
  context_->makeCurrent();
  glBindFramebuffer(GL_FRAMEBUFFER, target_->glFramebuffer());
  // Offscreen targets are drawn upside down in GL terms so that their row 0 is the picture's
  // top, matching uploaded textures and readback; only the window keeps GL's way up.
  const int y =
      target_->isWindow() ? target_->height() - viewport_.y - viewport_.height : viewport_.y;
  glViewport(viewport_.x, y, viewport_.width, viewport_.height);
}

void GlRenderer::applyScissor(const std::optional<IntRect>& clip) {
  IntRect area = intersect(viewport_, {0, 0, target_->width(), target_->height()});
  if (clip) area = intersect(area, *clip);
  const int y = target_->isWindow() ? target_->height() - area.y - area.height : area.y;
  glEnable(GL_SCISSOR_TEST);
  glScissor(area.x, y, area.width, area.height);
}

bool GlRenderer::coversTarget() const {
  return viewport_.x <= 0 && viewport_.y <= 0 &&
         viewport_.x + viewport_.width >= target_->width() &&
         viewport_.y + viewport_.height >= target_->height();
}

bool GlRenderer::owesDepthClear() {
  // Every depth clear is to 1, so one owed over the whole target covers any later part of it;
  // a buffer not made yet will start cleared.
  if (target_->depthClearOwed_ || !target_->depthAttached()) return false;
  if (coversTarget()) {
    target_->depthClearOwed_ = true;
    return false;
  }
  return true;
}

void GlRenderer::payDepthClear() {
  if (!target_->depthClearOwed_) return;
  target_->depthClearOwed_ = false;
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearDepthf(1.0f);
  glClear(GL_DEPTH_BUFFER_BIT);
}

void GlRenderer::clear(Color color, bool alsoDepth) {
  bindTarget();
  if (GpuTexture* t = target_->colorTexture().get(); t && t->format() == ColorFormat::Rgba8) {
    if (coversTarget())
      t->opaque_ = color.a >= 1.0f;
    else if (color.a < 1.0f)
      t->opaque_ = false;
  }
  applyScissor(std::nullopt);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(color.r, color.g, color.b, color.a);
  GLbitfield bits = GL_COLOR_BUFFER_BIT;
  if (alsoDepth && target_->hasDepth() && owesDepthClear()) {
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  glClear(bits);
  glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::clearDepth() {
  bindTarget();
  if (!target_->hasDepth() || !owesDepthClear()) return;
  applyScissor(std::nullopt);
  glDepthMask(GL_TRUE);
  glClearDepthf(1.0f);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

const GpuTexture* GlRenderer::copiedTexture(const DrawList& list, const Mat4& viewProjection,
                                            const GpuRenderTarget& target) {
  if (target.isWindow()) return nullptr;
  const DrawCommand* only = nullptr;
  for (const DrawCommand& c : list.commands()) {
    const GpuTexture* t = commandTexture(list, c);
    if (c.indexCount == 0 || (t && drawsNothing(list.materials()[c.material], *t, c.blend)))
      continue;
    if (only) return nullptr;
    only = &c;
  }
  if (!only) return nullptr;
  const DrawCommand& command = *only;
  if (command.indexCount != 6 || command.depth != DepthMode::Off) return nullptr;
  const int width = target.width(), height = target.height();
  if (command.clip &&
      intersect(*command.clip, {0, 0, width, height}) != IntRect{0, 0, width, height})
    return nullptr;
  const Material& mat = list.materials()[command.material];
  if (mat.shader != ShaderKind::Default || mat.color(Material::kTint) != Color{}) return nullptr;
  const GpuTexture* texture = commandTexture(list, command);
  if (!texture || texture == target.colorTexture().get() || texture->width() != width ||
      texture->height() != height)
    return nullptr;
  if (command.blend == BlendMode::Additive ||
      (command.blend != BlendMode::Opaque && !texture->opaque()))
    return nullptr;
  const Mat4 matrix = targetMatrix(viewProjection, target);
  std::uint32_t corner[4];
  if (!affine(matrix) || !quadCorners(list, command.vertexOffset, command.indexOffset, corner))
    return nullptr;
  // Four corners, each on a corner of the target with the uv of that pixel position, so that
  // texel (x, y) lands on pixel (x, y); together they cover the target once.
  constexpr float kEps = 1e-3f;
  int placed = 0;
  for (const std::uint32_t index : corner) {
    const Vertex& v = list.vertices()[index];
    if (v.color.r != 255 || v.color.g != 255 || v.color.b != 255 || v.color.a != 255)
      return nullptr;
    const Vec3 ndc = matrix.transformPoint(v.position);
    if (!(ndc.z >= -1 && ndc.z <= 1)) return nullptr;
    const float x = (ndc.x * 0.5f + 0.5f) * static_cast<float>(width);
    const float y = (ndc.y * 0.5f + 0.5f) * static_cast<float>(height);
    const bool right = std::abs(x - static_cast<float>(width)) <= kEps;
    const bool bottom = std::abs(y - static_cast<float>(height)) <= kEps;
    if (!(right || std::abs(x) <= kEps) || !(bottom || std::abs(y) <= kEps)) return nullptr;
    if (std::abs(v.uv.x * static_cast<float>(width) - x) > kEps ||
        std::abs(v.uv.y * static_cast<float>(height) - y) > kEps)
      return nullptr;
    placed |= 1 << ((right ? 1 : 0) + (bottom ? 2 : 0));
  }
  return placed == 15 ? texture : nullptr;
}

const GlRenderer::Fills& GlRenderer::fillsFor(ColorFormat format) {
  Fills& f = buffers_->fills[format == ColorFormat::Rgb565 ? 1 : 0];
  // Marked first: the measurement's own drawing into a target of this format draws plainly.
  if (!f.measured) {
    f.measured = true;
    measureFills(format, f);
  }
  return f;
}

void GlRenderer::measureFills(ColorFormat format, Fills& f) {
  // The caller's target, viewport and counts come back however the measurement ends.
  struct Restore {
    GlRenderer& r;
    GpuRenderTarget* target;
    IntRect viewport;
    RenderStats stats;
    ~Restore() {
      r.target_ = target;
      r.viewport_ = viewport;
      r.stats_ = stats;
    }
  } restore{*this, target_, viewport_, stats_};
  // Row 0: every level drawn, texel for pixel; row 1: each pixel cleared to what row 0 holds.
  auto strip = context_->createRenderTarget({256, 2, format});
  std::vector<std::uint8_t> ramp(256 * 4);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i / 4);
  auto texture = context_->createTexture(256, 1, ramp, TextureFilter::Nearest, TextureWrap::Clamp);
  DrawList list;
  list.setTexture(texture);
  list.setBlend(BlendMode::Opaque);
  list.addRect(0, 0, 256, 1, {255, 255, 255, 255});
  setTarget(*strip);
  submit(list, Mat4::ortho(0, 256, 2, 0, -1, 1));
  const PixelImage drawn = strip->readPixels();
  for (int level = 0; level < 256; ++level) {
    const Rgba8 d = drawn.at(level, 0);
    const std::uint8_t stored[4] = {d.r, d.g, d.b, d.a};
    for (int c = 0; c < 4; ++c) f.colour[c][level] = static_cast<float>(stored[c]) / 255.0f;
    setTarget(*strip, IntRect{level, 1, 1, 1});
    clear({f.colour[0][level], f.colour[1][level], f.colour[2][level], f.colour[3][level]}, false);
  }
  const PixelImage cleared = strip->readPixels();
  f.usable = true;
  for (int level = 0; level < 256; ++level)
    f.usable = f.usable && cleared.at(level, 1) == drawn.at(level, 0);
  if (!f.usable)
    log::info(cat("gpu: clears do not store what drawing stores in ", colorFormatName(format),
                  " targets; quads of one colour are drawn"));
}

void GlRenderer::submit(const DrawList& list, const Mat4& viewProjection) {
  if (list.empty()) return;
  const GpuTexture* targetTexture = target_ ? target_->colorTexture().get() : nullptr;
  const Fills* fills = nullptr;
  if (targetTexture)
    if (const Fills& f = fillsFor(targetTexture->format()); f.usable) fills = &f;
  bindTarget();

  const Mat4 matrix = targetMatrix(viewProjection, *target_);

  const bool wide = list.indexType() == IndexType::U32;
  const std::size_t indexSize = wide ? 4 : 2;
  glBindVertexArray(buffers_->vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffers_->vbo);
  stream(GL_ARRAY_BUFFER, buffers_->vboBytes, list.vertices().data(),
         list.vertices().size() * sizeof(Vertex));
  stream(GL_ELEMENT_ARRAY_BUFFER, buffers_->iboBytes,
         wide ? static_cast<const void*>(list.indices32().data()) : list.indices16().data(),
         list.indexCount() * indexSize);

  glDisable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (target_->hasDepth())
    for (const DrawCommand& c : list.commands())
      if (c.depth != DepthMode::Off) {
        target_->attachDepth();
        payDepthClear();
        break;
      }

  GpuTexture* targetColor = target_->colorTexture().get();
  // The target's alpha is kept as known-1 only while it is an RGBA8 texture; every blend below
  // leaves an alpha of 1 at 1, so only unblended draws of a source that may be translucent lose it.
  const bool trackAlpha = targetColor && targetColor->format() == ColorFormat::Rgba8;
  const auto& vertices = list.vertices();
  // Whether a run of triangles comes out with alpha 1 everywhere: an opaque texture through a
  // shader that keeps its alpha, with a tint and vertex colours of alpha 1.
  auto opaqueSource = [&](const Material& mat, const GpuTexture& texture, std::uint32_t vertexBase,
                          std::uint32_t first, std::uint32_t count) {
    if (mat.shader != ShaderKind::Default && mat.shader != ShaderKind::Light &&
        mat.shader != ShaderKind::Tone)
      return false;
    if (!texture.opaque() || mat.color(Material::kTint).a < 1.0f) return false;
    for (std::uint32_t k = first; k < first + count; ++k) {
      const std::uint32_t index = wide ? list.indices32()[k] : list.indices16()[k];
      if (vertices[vertexBase + index].color.a != 255) return false;
    }
    return true;
  };
  const GlPrograms& programs = context_->programs();
  const GlProgram* program = nullptr;
  std::uint32_t material = UINT32_MAX;
  const GpuTexture* mainTexture = nullptr;
  std::optional<BlendMode> blend;
  std::optional<DepthMode> depth;
  std::optional<std::optional<IntRect>> scissor;
  std::uint32_t vertexOffset = UINT32_MAX;
  bool nearestBound = false;

  const auto& commands = list.commands();
  for (std::size_t i = 0; i < commands.size();) {
    const DrawCommand& command = commands[i];
    std::uint32_t count = command.indexCount;
    std::size_t next = i + 1;
    while (next < commands.size() && commands[next].sameState(command) &&
           commands[next].vertexOffset == command.vertexOffset &&
           commands[next].indexOffset == command.indexOffset + count) {
      count += commands[next].indexCount;
      ++next;
    }
    stats_.commands += next - i;
    i = next;
    if (count == 0) continue;
    if (command.clip && intersect(*command.clip, viewport_).empty()) continue;

    const Material& mat = list.materials()[command.material];
    const GlProgram& wanted = programs.get(mat.shader);
    if (program != &wanted) {
      program = &wanted;
      glUseProgram(program->id);
      glUniformMatrix4fv(program->viewProjection, 1, GL_FALSE, matrix.m);
      material = UINT32_MAX;
    }
    if (material != command.material) {
      material = command.material;
      for (const GlUniform& u : program->uniforms) {
        if (u.type == GL_FLOAT_VEC4) {
          const Color c = mat.color(u.name);
          glUniform4f(u.location, c.r, c.g, c.b, c.a);
        } else if (u.type == GL_FLOAT) {
          glUniform1f(u.location, mat.value(u.name, 1.0f));
        } else if (u.type == GL_SAMPLER_2D && u.unit > 0) {
          const auto& texture = mat.texture(u.name);
          bindTexture(u.unit, texture ? *texture : *context_->whiteTexture());
        }
      }
    }
    const GpuTexture* sampled = commandTexture(list, command);
    const GpuTexture* texture = sampled ? sampled : context_->whiteTexture().get();
    if (drawsNothing(mat, *texture, command.blend)) continue;
    if (texture == targetColor) {
      log::warning("gpu: a command samples the target it draws into; skipped");
      continue;
    }
    if (texture != mainTexture) {
      mainTexture = texture;
      bindTexture(0, *texture);
    }
    const bool nearest =
        count == 6 && texture->filter() == TextureFilter::Linear &&
        texelForPixel(list, command.vertexOffset, command.indexOffset, matrix, viewport_, *texture);
    if (nearest != nearestBound) {
      nearestBound = nearest;
      glBindSampler(0, nearest ? buffers_->nearest : 0);
    }
    // Blending an opaque source gives the source exactly; drawing it unblended spares reading
    // the target and lets the rasteriser drop whatever it fully covers.
    BlendMode wantedBlend = command.blend;
    const bool blends = wantedBlend == BlendMode::Alpha || wantedBlend == BlendMode::Premultiplied;
    if (blends || (wantedBlend == BlendMode::Opaque && trackAlpha && targetColor->opaque_)) {
      const bool solid =
          opaqueSource(mat, *texture, command.vertexOffset, command.indexOffset, count);
      if (blends && solid) wantedBlend = BlendMode::Opaque;
      if (!blends && !solid) targetColor->opaque_ = false;
    }
    if (fills && wantedBlend == BlendMode::Opaque && command.depth == DepthMode::Off)
      if (const auto levels = solidFill(list, command, count, matrix, viewport_, *texture, mat)) {
        applyScissor(*(scissor = command.clip));
        const auto& colour = fills->colour;
        glClearColor(colour[0][(*levels)[0]], colour[1][(*levels)[1]], colour[2][(*levels)[2]],
                     colour[3][(*levels)[3]]);
        glClear(GL_COLOR_BUFFER_BIT);
        if (trackAlpha && (*levels)[3] < 255) targetColor->opaque_ = false;
        ++stats_.fills;
        continue;
      }
    if (blend != wantedBlend) applyBlend(*(blend = wantedBlend));
    if (depth != command.depth) applyDepth(*(depth = command.depth));
    if (scissor != command.clip) {
      scissor = command.clip;
      applyScissor(command.clip);
    }
    if (vertexOffset != command.vertexOffset) {
      vertexOffset = command.vertexOffset;
      pointAttributes(vertexOffset);
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count),
                   wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(command.indexOffset) *
                                                 indexSize));
    ++stats_.drawCalls;
    stats_.triangles += count / 3;
  }
  stats_.vertices += list.vertices().size();

  if (nearestBound) glBindSampler(0, 0);
  glBindVertexArray(0);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
}

}  // namespace engine
