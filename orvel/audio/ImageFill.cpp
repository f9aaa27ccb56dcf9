/*
 * Shows a row of objects in step with a UI image's fill: start gives each object a fixed threshold
 * and update compares them all with the image every frame.
 */
#include "orvel/audio/ImageFill.h"

#include "engine/core/Guard.h"
#include "engine/render/UiImage.h"
#include "engine/scene/Object.h"
#include "engine/scene/TypeBuilder.h"
#include "orvel/audio/SyncEase.h"

namespace orvel {

void ImageFill::reflect(engine::TypeBuilder<ImageFill>& t) {
  t.field("_Object", &ImageFill::_Object).field("_value", &ImageFill::_value);
}

void ImageFill::start() {
  const std::size_t n = _Object.size();
  _value.resize(n);
  // Four objects get 0.25, 0.5, 0.75 and 1, so a fill of 0.6 shows the first two.
  for (std::size_t i = 0; i < n; ++i) _value[i] = static_cast<float>(i + 1) / static_cast<float>(n);
}

void ImageFill::update() {
  engine::guarded("Image fill meter failed", [&] {
    const float amount = sync::need<engine::UiImage>(*this, "UI image").fillAmount;
    // Both sizes are checked because the object list may have changed length since start.
    for (std::size_t i = 0; i < _Object.size() && i < _value.size(); ++i)
      if (engine::Object* o = _Object[i].get()) o->setActive(_value[i] < amount);
  });
}

}  // namespace orvel
