// Comparison of rendered frames with reference images: tests/reference/<name>.png (a name may
// hold a folder, as "effects/light_on_image"). Regenerate references only on purpose, and look at
// each one before committing:
//   ORVEL_UPDATE_REFERENCES=1 ctest --test-dir BUILD -L render
// On AArch64 a reference under tests/reference/aarch64/ takes the place of the shared one.
// Tolerance: every channel within kReferenceTolerance, except at most kReferenceOutlierShare of
// the pixels (edge coverage of sloped triangle edges may round differently across rasteriser
// versions).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/GfxTypes.h"

namespace engine::test {

inline constexpr int kReferenceTolerance = 3;
inline constexpr double kReferenceOutlierShare = 0.005;

// Writes the reference instead when ORVEL_UPDATE_REFERENCES=1.
::testing::AssertionResult matchesReference(const PixelImage& image, const std::string& name);

}  // namespace engine::test
