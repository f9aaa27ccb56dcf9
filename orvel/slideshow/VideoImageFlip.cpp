/*
 * Copies one UI image's sprite to the image on the component's own object.
 */
#include "orvel/slideshow/VideoImageFlip.h"

#include "engine/render/UiImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"

namespace orvel {

void VideoImageFlip::reflect(engine::TypeBuilder<VideoImageFlip>& t) {
  t.field("imgDuplicate", &VideoImageFlip::imgDuplicate);
}

void VideoImageFlip::lateUpdate() {
  const engine::UiImage* from = imgDuplicate.get();
  if (!from) return;
  // Nothing is copied when this object has no image or is its own source.
  if (auto* own = object().getComponent<engine::UiImage>(); own && own != from)
    own->sprite = from->sprite;
}

}  // namespace orvel
