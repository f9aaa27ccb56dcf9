/*
 * Builds the geometry of a UI image. populate() makes a Quad that pairs the corners on the canvas
 * with those in the texture, shrinks it to keep the sprite's aspect if asked, and adds it whole or
 * cut by the fill amount. Fills work in normalised coordinates, 0 to 1 across the quad with y up.
 * Quad maps these to both position and texture coordinates, so a partial fill crops the image and
 * does not squeeze it.
 */
#include "engine/render/UiImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Canvas.h"
#include "engine/render/CanvasScaler.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/scene/Object.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/TypeBuilder.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// The rect shown and the texture rectangle over it.
struct Quad {
  Vec2 bl, tr;
  Vec2 uvTL, uvBR;
  Vec2 posAt(Vec2 n) const { return {lerp(bl.x, tr.x, n.x), lerp(bl.y, tr.y, n.y)}; }
  // n: 0..1 across the rect, y up; uv has v = 0 at the top.
  Vec2 uvAt(Vec2 n) const { return {lerp(uvTL.x, uvBR.x, n.x), lerp(uvBR.y, uvTL.y, n.y)}; }
};

// The point where a ray from the centre at `angle` (radians, 0 = right, counter-clockwise)
// leaves the unit square [0, 1]^2, in square coordinates: the sweep is measured in the rect's
// own normalised space, so its corners sit at 45-degree steps whatever the aspect.
Vec2 squareEdge(float angle) {
  float dx = std::cos(angle), dy = std::sin(angle);
  // Dividing by the larger component pushes the point out to the edge. It is at least about 0.707,
  // so the division is sound; at 45 degrees both components equal it and the result is the corner
  // (1, 1).
  float m = std::max(std::abs(dx), std::abs(dy));
  return {0.5f + 0.5f * dx / m, 0.5f + 0.5f * dy / m};
}

// Fans triangles from the centre to points on the outline: the start, each corner passed, and the
// end. The outline is straight between them, so no more points are needed. Clockwise from the
// bottom with amount 0.25, the points are (0.5, 0), (0, 0) and (0, 0.5), which gives two
// triangles.
void addRadial360(GraphicContext& ctx, const Quad& q, Color color, int origin, float amount,
                  bool clockwise) {
  static constexpr float kStart[4] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
  float start = kStart[std::clamp(origin, 0, 3)];
  float dir = clockwise ? -1.0f : 1.0f;
  float sweep = amount * 2 * kPi;
  std::vector<float> angles{0};
  // Corners lie at 45 + 90k degrees; list those strictly inside the sweep, in sweep order.
  for (int k = -8; k <= 8; ++k) {
    // The range of k spans more than a full turn either way from each start angle, so no corner of
    // the sweep is missed.
    float corner = kPi / 4 + k * kPi / 2;
    float along = (corner - start) * dir;
    // The margins drop a corner that falls on an end of the sweep, as with amount 0.125, where it
    // would add a triangle of no area.
    if (along > 1e-5f && along < sweep - 1e-5f) angles.push_back(along);
  }
  // Clockwise sweeps find their corners in falling order, and the fan needs them rising. The
  // leading 0 is the start and stays in front.
  std::sort(angles.begin() + 1, angles.end());
  angles.push_back(sweep);
  std::vector<UiVertex> v;
  std::vector<std::uint32_t> idx;
  Vec2 centre{0.5f, 0.5f};
  v.push_back({q.posAt(centre), q.uvAt(centre), color});
  for (float a : angles) {
    Vec2 n = squareEdge(start + dir * a);
    v.push_back({q.posAt(n), q.uvAt(n), color});
  }
  for (std::uint32_t i = 1; i + 1 < v.size(); ++i) {
    idx.push_back(0);
    idx.push_back(i);
    idx.push_back(i + 1);
  }
  if (!idx.empty()) ctx.addMesh(v, idx);
}

}  // namespace

void UiImage::setNativeSize() {
  if (!sprite) return;
  Rect r = sprite->rect();
  float ppu = 100;
  if (Canvas* c = canvas())
    if (auto* s = c->rootCanvas()->getComponent<CanvasScaler>()) ppu = s->referencePixelsPerUnit;
  // With the fallback of 100, a 200 x 100 sprite at 50 pixels per unit gets k = 2 and a rect of
  // 400 x 200.
  float k = ppu / sprite->pixelsPerUnit();
  transform().setRectSize({r.width * k, r.height * k});
}

void UiImage::populate(GraphicContext& ctx) {
  Rect r = transform().rect();
  Quad q{{r.x, r.y}, {r.x + r.width, r.y + r.height}, {0, 0}, {1, 1}};
  if (sprite) {
    q.uvTL = sprite->uvTopLeft();
    q.uvBR = sprite->uvBottomRight();
    if (preserveAspect) {
      Rect sr = sprite->rect();
      if (sr.width > 0 && sr.height > 0 && r.width > 0 && r.height > 0) {
        float spriteAspect = sr.width / sr.height, rectAspect = r.width / r.height;
        Vec2 p = transform().pivot();
        // The side that limits the fit is kept and the other shrinks. In a 200 x 200 rect, a 200 x
        // 100 sprite keeps the width and gets height 100; the spare 100 is shared out by the
        // pivot, so 0.5 centres it and 0 puts it at the bottom.
        if (spriteAspect > rectAspect) {
          float h = r.width / spriteAspect;
          q.bl.y = r.y + (r.height - h) * p.y;
          q.tr.y = q.bl.y + h;
        } else {
          float w = r.height * spriteAspect;
          q.bl.x = r.x + (r.width - w) * p.x;
          q.tr.x = q.bl.x + w;
        }
      }
    }
  }
  ctx.setMaterial(material.get());
  ctx.setTexture(sprite ? sprite->texture().get() : nullptr);
  if (type == ImageType::Simple) {
    ctx.addRect(q.bl, q.tr, color, q.uvTL, q.uvBR);
    return;
  }
  float a = std::clamp(fillAmount, 0.0f, 1.0f);
  // Negated so that a NaN amount draws nothing either.
  if (!(a > 0)) return;
  switch (fillMethod) {
    case FillMethod::Horizontal: {
      Vec2 n0{0, 0}, n1{1, 1};
      // Origin 1 with amount 0.25 keeps x from 0.75 to 1; other origin values fill from the left.
      if (fillOrigin == 1)
        n0.x = 1 - a;
      else
        n1.x = a;
      // n0 is the bottom-left and n1 the top-right, but addRect() wants the texture's top-left and
      // bottom-right, so each is put together from one coordinate of both points.
      ctx.addRect(q.posAt(n0), q.posAt(n1), color, {q.uvAt(n0).x, q.uvAt(n1).y},
                  {q.uvAt(n1).x, q.uvAt(n0).y});
      break;
    }
    case FillMethod::Vertical: {
      Vec2 n0{0, 0}, n1{1, 1};
      // Origin 1 hangs the fill from the top; other values grow it from the bottom.
      if (fillOrigin == 1)
        n0.y = 1 - a;
      else
        n1.y = a;
      ctx.addRect(q.posAt(n0), q.posAt(n1), color, {q.uvAt(n0).x, q.uvAt(n1).y},
                  {q.uvAt(n1).x, q.uvAt(n0).y});
      break;
    }
    case FillMethod::Radial360:
      addRadial360(ctx, q, color, fillOrigin, a, fillClockwise);
      break;
  }
}

void UiImage::reflect(TypeBuilder<UiImage>& b) {
  b.field("sprite", &UiImage::sprite)
      .field("type", &UiImage::type)
      .field("fillMethod", &UiImage::fillMethod)
      .field("fillOrigin", &UiImage::fillOrigin)
      .field("fillAmount", &UiImage::fillAmount)
      .field("fillClockwise", &UiImage::fillClockwise)
      .field("preserveAspect", &UiImage::preserveAspect);
  b.method("SetNativeSize", &UiImage::setNativeSize);
}

}  // namespace engine
