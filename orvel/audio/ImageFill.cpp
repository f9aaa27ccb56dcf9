#include "orvel/audio/ImageFill.h"

#include "engine/scene/Object.h"

namespace orvel {

void ImageFill::reflect(engine::TypeBuilder<ImageFill>& t) { t.field("_Object", &ImageFill::_Object); }

void ImageFill::start() {}
void ImageFill::update() {}

}  // namespace orvel
