// Comparison of rendered frames with the reference images beside these tests (reference/).
// Regenerate them only on purpose, and look at each one before committing:
//   ORVEL_UPDATE_REFERENCES=1 ctest --test-dir BUILD -R engine_effects_render
// Tolerance: every channel within 3, except at most 0.5 % of the pixels (triangle edges may
// round differently across rasteriser versions).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/GfxTypes.h"

namespace engine::test {

::testing::AssertionResult matchesReference(const PixelImage& image, const std::string& name);

// Pixels whose red, green or blue exceeds `threshold`.
int litPixels(const PixelImage& image, int threshold = 8);

}  // namespace engine::test
