/*
 * Turns a pixel rectangle of a texture into texture coordinates and a world size. The rect is kept
 * as given and resolved against the texture at each call, so an empty one follows a texture whose
 * size changes later.
 */
#include "engine/render/Sprite.h"

#include <stdexcept>

#include "engine/render/Texture.h"

namespace engine {

Sprite::Sprite(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot, float pixelsPerUnit)
    : texture_(std::move(texture)), rect_(rect), pivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {
  if (!texture_) throw std::invalid_argument("a sprite needs a texture");
  // The negated comparison refuses NaN as well as zero and negatives; size() divides by this
  // value.
  if (!(pixelsPerUnit_ > 0))
    throw std::invalid_argument("a sprite's pixels per unit must be above 0");
}

Rect Sprite::rect() const {
  if (rect_.width > 0 && rect_.height > 0) return rect_;
  return {0, 0, static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
}

Vec2 Sprite::uvTopLeft() const {
  Rect r = rect();
  float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
  // The rect counts y up while v counts down. In a 100 x 200 texture, a rect at y 50 with height
  // 100 has its top at v = 1 - 150/200 = 0.25 and its bottom at 1 - 50/200 = 0.75.
  return {r.x / w, 1.0f - (r.y + r.height) / h};
}

Vec2 Sprite::uvBottomRight() const {
  Rect r = rect();
  float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
  return {(r.x + r.width) / w, 1.0f - r.y / h};
}

Vec2 Sprite::size() const {
  Rect r = rect();
  return {r.width / pixelsPerUnit_, r.height / pixelsPerUnit_};
}

}  // namespace engine
