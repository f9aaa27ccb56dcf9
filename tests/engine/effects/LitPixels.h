// Counting what a rendered frame lights up, for checks beside the reference images.
#pragma once

#include "engine/gfx/GfxTypes.h"

namespace engine::test {

// Pixels whose red, green or blue exceeds `threshold`.
int litPixels(const PixelImage& image, int threshold = 8);

}  // namespace engine::test
