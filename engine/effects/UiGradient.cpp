/*
 * Tints UI vertices by projecting each one's place in the graphic's rect onto the gradient
 * direction and blending the two nearest colours. Only vertices are sampled.
 */
#include "engine/effects/UiGradient.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/TypeBuilder.h"

namespace engine {

Color UiGradient::colorAt(Vec2 point, const Rect& rect) const {
  if (colors.empty()) return {};
  if (colors.size() == 1) return colors[0];
  const float a = rotation * kDegToRad;
  const Vec2 dir{std::cos(a), std::sin(a)};
  // The point in the rect's unit square, centred: -0.5 .. 0.5 each way.
  const Vec2 n{rect.width != 0 ? (point.x - rect.x) / rect.width - 0.5f : 0,
               rect.height != 0 ? (point.y - rect.y) / rect.height - 0.5f : 0};
  // The square's corners project onto the direction within +-extent / 2.
  const float extent = std::abs(dir.x) + std::abs(dir.y);
  const Vec2 d = n - offset2;
  // Dividing by extent makes the gradient span corner to corner: at 45 degrees the far corner
  // projects to 0.707 of 1.414, giving t = 1.
  float t = (d.x * dir.x + d.y * dir.y) / extent + 0.5f - offset;
  t = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(colors.size() - 1);
  // Capped so that i + 1 stays valid at the very end: with three colours, t = 2 gives i = 1 and a
  // full blend to the last.
  const auto i = std::min(static_cast<std::size_t>(t), colors.size() - 2);
  return lerp(colors[i], colors[i + 1], t - static_cast<float>(i));
}

void UiGradient::modifyMesh(std::span<UiVertex> vertices, const Rect& rect) const {
  for (UiVertex& v : vertices) v.color = v.color * colorAt(v.position, rect);
}

void UiGradient::reflect(TypeBuilder<UiGradient>& t) {
  t.field("colors", &UiGradient::colors)
      .field("rotation", &UiGradient::rotation)
      .field("offset", &UiGradient::offset)
      .field("offset2", &UiGradient::offset2);
}

}  // namespace engine
