// Pixel rearrangements applied after decoding: standing a photo upright from its EXIF
// orientation, and shrinking a large photo to the size it will be shown at.
#pragma once

#include <cstdint>

#include "engine/image/Image.h"

namespace engine {

// Returns the image as it is meant to be seen for EXIF orientation 1..8: 2 mirrors left-right,
// 3 turns 180 degrees, 4 mirrors top-bottom, 5 transposes, 6 turns 90 degrees clockwise,
// 7 transverses, 8 turns 90 degrees counter-clockwise. 5 to 8 swap width and height. Any other
// value leaves the image as it is.
Image applyOrientation(Image image, int orientation);

// Shrinks so that the longer side is at most maxSide, keeping the aspect ratio (each side
// rounded, at least 1). Every output pixel is the area average of the source pixels it covers,
// weighted by alpha so transparent pixels do not bleed their colour. Never enlarges; maxSide 0
// means no limit.
Image downscaleToFit(Image image, std::uint32_t maxSide);

}  // namespace engine
